// One online duel end to end: the real tallyra-server on 127.0.0.1 and two game programs, headless and paced
// to the wall clock, each playing a script from the main menu's online button to the results screen; over
// plain TCP and over TLS.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"
#include "support/ServerProcess.h"
#include "support/TcpProxy.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

namespace fs = std::filesystem;

// The game program built beside the tests; its room link goes to the server's own port unless given another.
class GameProcess : public tallyra::test::GameProcess {
public:
    GameProcess(const fs::path& folder, const std::string& script, const ServerProcess& server)
        : GameProcess(folder, script, server, server.Host(), server.RoomPort()) {}
    GameProcess(const fs::path& folder, const std::string& script, const ServerProcess& server,
                const std::string& roomHost, int roomPort)
        : tallyra::test::GameProcess(std::string(TALLYRA_BINARY_DIR) + "/app/tallyra", folder, script, server,
                                     roomHost, roomPort) {}
};

// Both programs ran their scripts to the results, and each shows for its opponent the score the other
// shows for itself.
void ExpectBothResultsAgree(GameProcess& ada, GameProcess& bo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    const int adaExit = ada.Wait(deadline);
    const int boExit = bo.Wait(deadline);
    ASSERT_EQ(adaExit, 0) << ada.Out() << ada.Err();
    ASSERT_EQ(boExit, 0) << bo.Out() << bo.Err();

    // "NAME-> SCORE": each device's own line, and the line it shows for its opponent.
    const std::string adaOwn = ada.Printed("ScoreTextPlayer1");
    const std::string boOwn = bo.Printed("ScoreTextPlayer1");
    EXPECT_TRUE(std::regex_match(adaOwn, std::regex("Ada-> -?[0-9]+"))) << adaOwn;
    EXPECT_TRUE(std::regex_match(boOwn, std::regex("Bo-> -?[0-9]+"))) << boOwn;
    // The players did answer: the scores moved.
    EXPECT_FALSE(adaOwn == "Ada-> 0" && boOwn == "Bo-> 0");
    EXPECT_EQ(bo.Printed("ScoreTextPlayer2"), adaOwn);
    EXPECT_EQ(ada.Printed("ScoreTextPlayer2"), boOwn);
}

enum class Wire { Tcp, Tls };

class OnlineDuel : public ::testing::TestWithParam<Wire> {
protected:
    std::vector<std::string> ServerArgs() const {
        return GetParam() == Wire::Tls ? certificate.ServerArgs() : std::vector<std::string>{};
    }

    TestCertificate certificate;
};

TEST_P(OnlineDuel, EachDevicesScoreIsTheScoreTheOtherShowsForItsOpponent) {
    ServerProcess server(ServerArgs());
    ASSERT_NE(server.RoomPort(), 0);
    TempDir dir;
    GameProcess ada(dir.Path() / "ada", DuelScript("Ada", 1, 1.3), server);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    GameProcess bo(dir.Path() / "bo", DuelScript("Bo", 2, 1.7), server);
    ExpectBothResultsAgree(ada, bo);
}

INSTANTIATE_TEST_SUITE_P(Wires, OnlineDuel, ::testing::Values(Wire::Tcp, Wire::Tls),
                         [](const auto& info) { return info.param == Wire::Tls ? "Tls" : "Tcp"; });

// Bo reaches the server through a proxy that, in the middle of the quiz, holds everything the server sends
// Bo for 5 seconds, and later breaks Bo's connection and lets no new one through for 5 seconds, while both
// keep answering: Bo's game takes its seat back by itself, and both finish on the same scores.
TEST(OnlineDuelOnABadLink, AStallAndADropOfOneDevicesLinkLeaveBothResultsAlike) {
    ServerProcess server;
    ASSERT_NE(server.RoomPort(), 0);
    TcpProxy proxy(server.Host(), server.RoomPort());
    TempDir dir;
    GameProcess ada(dir.Path() / "ada", DuelScript("Ada", 1, 1.3), server);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    GameProcess bo(dir.Path() / "bo", DuelScript("Bo", 2, 1.7), server, proxy.Host(), proxy.Port());

    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (bo.Log().find("During quiz with Multiplayer player count == 2") == std::string::npos &&
           std::chrono::steady_clock::now() < started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));
    proxy.Stall(TcpProxy::Direction::ToClient);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    proxy.Resume(TcpProxy::Direction::ToClient);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    proxy.Refuse(true);
    proxy.Cut();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    proxy.Refuse(false);
    ExpectBothResultsAgree(ada, bo);
    EXPECT_NE(bo.Log().find("took back the seat"), std::string::npos);
}

}  // namespace
}  // namespace tallyra::test
