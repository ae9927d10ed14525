// Duels on a fleet of two room processes that share one lobby through Redis: the game programs, headless and
// paced to the wall clock, each reach one room process; the HTTP backend is a server of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/GameProcess.h"
#include "support/RedisServer.h"
#include "support/RoomProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace tallyra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class GameProcess : public tallyra::test::GameProcess {
public:
    GameProcess(const fs::path& folder, const std::string& script, const ServerProcess& backend,
                const RoomProcess& rooms)
        : tallyra::test::GameProcess(std::string(TALLYRA_BINARY_DIR) + "/app/tallyra", folder, script,
                                     backend, rooms.Host(), rooms.Port()) {}
};

constexpr const char* kInDuel = "During quiz with Multiplayer player count == 2";

// Whether the program's log says it plays a duel, within the bound.
bool InDuel(const GameProcess& game, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (game.Log().find(kInDuel) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Into a duel, a few answers, then a long look at the screen: whether the connection-failure panel is up.
std::string WatchedDuelScript(const std::string& name, int answerKey) {
    std::ostringstream script;
    script << IntoDuelScript(name);
    for (int i = 0; i < 5; ++i) {
        script << "wait 1.5\nkey " << answerKey << "\n";
    }
    script << "wait 40\n"
           << "shown ConnectionFailedPanel\n";
    return script.str();
}

// Ada reaches the first room process and Bo the second: they meet through the shared lobby (Bo's search
// is sent to Ada's room) and play to the results. Cy and Di then meet on the second process, which is
// killed in the middle of their duel: both see the failure panel, and Ada and Bo play on to the same
// results on each side.
TEST(FleetDuel, PlayersOfTwoProcessesMeetAndADuelOnOneOutlivesTheOther) {
    if (!RedisServer::Available()) {
        GTEST_SKIP() << "redis-server is not installed (tools/install-deps.sh installs it)";
    }
    RedisServer redis;
    ServerProcess backend;
    RoomProcess first(redis.Url());
    RoomProcess second(redis.Url());
    TempDir dir;

    GameProcess ada(dir.Path() / "ada", DuelScript("Ada", 1, 1.3), backend, first);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    GameProcess bo(dir.Path() / "bo", DuelScript("Bo", 2, 1.7), backend, second);
    ASSERT_TRUE(InDuel(ada, std::chrono::seconds(90))) << ada.Log() << first.Log() << second.Log();

    GameProcess cy(dir.Path() / "cy", WatchedDuelScript("Cy", 1), backend, second);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    GameProcess di(dir.Path() / "di", WatchedDuelScript("Di", 2), backend, second);
    ASSERT_TRUE(InDuel(cy, std::chrono::seconds(90))) << cy.Log();
    ASSERT_TRUE(InDuel(di, std::chrono::seconds(30))) << di.Log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    second.Kill();

    const auto deadline = Clock::now() + std::chrono::seconds(200);
    for (GameProcess* watched : {&cy, &di}) {
        ASSERT_EQ(watched->Wait(deadline), 0) << watched->Out() << watched->Err();
        EXPECT_NE(watched->Out().find("ConnectionFailedPanel: shown"), std::string::npos) << watched->Out();
    }
    ASSERT_EQ(ada.Wait(deadline), 0) << ada.Out() << ada.Err();
    ASSERT_EQ(bo.Wait(deadline), 0) << bo.Out() << bo.Err();
    const std::string adaOwn = ada.Printed("ScoreTextPlayer1");
    const std::string boOwn = bo.Printed("ScoreTextPlayer1");
    EXPECT_TRUE(std::regex_match(adaOwn, std::regex("Ada-> -?[0-9]+"))) << adaOwn;
    EXPECT_TRUE(std::regex_match(boOwn, std::regex("Bo-> -?[0-9]+"))) << boOwn;
    EXPECT_EQ(bo.Printed("ScoreTextPlayer2"), adaOwn);
    EXPECT_EQ(ada.Printed("ScoreTextPlayer2"), boOwn);
    // Bo's search went through the second process to the first.
    EXPECT_NE(bo.Log().find("is at " + first.Address()), std::string::npos);
}

}  // namespace
}  // namespace tallyra::test
