#pragma once

// Lists seen full, on the real tallyra-server on 127.0.0.1: a leaderboard of players with long names and
// large scores, with friends of the player, and rooms held open by other players' room clients, for the
// lobby's room list and for the room browser. A test program that uses it calls
// tallyra_test_uses_server(tests_AREA) in its CMakeLists.txt.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/ScriptedPlayer.h"
#include "online/Lobby2ManagerScript.h"
#include "scenes/GameSettings.h"
#include "sdk/room/RoomClient.h"
#include "sdk/room/TcpTransport.h"
#include "sdk/social/Social.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/ServerWorld.h"
#include "services/TestLoginDialog.h"
#include "support/GameApp.h"
#include "support/ServerProcess.h"
#include "support/UntilAnswered.h"
#include "tests/sdk/room/RoomDevice.h"

namespace tallyra::test {

// The longest names the services take: 64 bytes, in wide letters, with no space to break at.
inline const std::string kLongestName(64, 'W');
// The longest name the game's own fields take.
inline const std::string kLongFieldName(24, 'W');

// The one server of the test program, started by the first case that needs it.
inline ServerProcess& SharedServer() {
    static ServerProcess server;
    return server;
}

// The game on that server, for services and rooms alike.
inline GameSettings OnServer(const ServerProcess& server) {
    GameSettings settings;
    settings.serverHost = server.Host();
    settings.serverPort = server.HttpPort();
    settings.roomServerHost = server.Host();
    settings.roomServerPort = server.RoomPort();
    return settings;
}

// The board, made once: twelve players and the game's own player, the first with the longest name and
// the largest score the services take (one quiz's best), the last with the widest (its worst), and three of
// them the player's friends.
struct Board {
    static constexpr const char* kPlayerEmail = "player@example.org";
    // The daily quiz's board holds the same players and scores on this day; a game showing it sets its clock
    // to kDailyAt, noon of that day in UTC.
    static constexpr const char* kDailyBoard = "Daily-2026-12-25";
    static constexpr std::time_t kDailyAt = 1798200000;

    static void MakeOnce(ServerProcess& server) {
        static bool made = false;
        if (made) {
            return;
        }
        made = true;
        ServerWorld world(server);
        const std::string player = world.Player("Ann Lee", kPlayerEmail, 500, {{kDailyBoard, 500}});
        const std::vector<std::pair<std::string, int>> others = {
            {kLongestName, 3750},   {"Maximilian Alexander Featherstonehaugh-Worthington", 3749},
            {kLongFieldName, 3748}, {"Bob Ray", 3330},
            {"Cy Fox", 2880},       {"Dee Oak", 2440},
            {"Eve Ash", 1990},      {"Finn Elm", 1550},
            {"Gus Yew", 1110},      {"Hal Fir", 880},
            {"Ivy Bay", 660},       {"Jo Lime", -1500},
        };
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < others.size(); ++i) {
            ids.push_back(world.Player(others[i].first, "p" + std::to_string(i) + "@example.org",
                                       others[i].second, {{kDailyBoard, others[i].second}}));
        }
        for (std::size_t i : {0u, 1u, 4u}) {
            world.Befriend(player, ids[i]);
        }
    }

    // The game's player logs in through the login button, the dialog answering for them, and the menu's
    // profile corner fills in.
    static void LogIn(GameApp& game) {
        auto dialog = std::make_unique<TestLoginDialog>();
        dialog->answer = TestLoginDialog::Credentials{kPlayerEmail, ServerWorld::kPassword};
        game.app.Service<sdk::social::Social>().SetLoginDialog(std::move(dialog));
        game.player.Load("MainMenu");
        game.player.Frames(1);
        if (game.player.Shown("GameStartNamePanel")) {
            game.player.Click("ContinueAsGuestButton");
        }
        game.player.Click("LogInButton");
        FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(game.app);
        ASSERT_TRUE(UntilAnswered(game.app, [&] {
            return manager.IsLoggedOnPlayFab && manager.FacebookUserPictureSprite != nullptr &&
                   game.player.Shown("NameButton");
        }));
    }

    // Whether the rows of the page are in with their names and pictures from the social network.
    static bool RowsFilled(GameApp& game, int rows) {
        for (int n = 1; n <= rows; ++n) {
            try {
                if (game.player.Text("UserNameText" + std::to_string(n)) == "Player") {
                    return false;
                }
            } catch (const engine::PlayerError&) {
                return false;
            }
        }
        return true;
    }
};

// Other players' room clients, each holding a room on the server for as long as this lives. Rooms of one
// case would meet the same names left over from the last case on a shared server, so rooms come on a
// server of their own.
class RoomHolders {
public:
    ServerProcess& Server() {
        if (server_ == nullptr) {
            server_ = std::make_unique<ServerProcess>();
        }
        return *server_;
    }

    struct Room {
        std::string name;
        bool full = false;
        bool open = true;
        sdk::room::Properties properties;
    };

    // Rooms of the matchmaking lobby (the lobby's game version, the default lobby), made in this order, on a
    // server of their own that holds no more rooms than these. The first open one should be full: the
    // lobby's automatic search asks for it, the server has no other room to seat the search in and refuses
    // it, and the lobby shows the list.
    void Lobby(const std::vector<Room>& rooms) {
        if (server_ == nullptr) {
            server_ = std::make_unique<ServerProcess>(
                std::vector<std::string>{"--room-max-rooms", std::to_string(rooms.size())});
        }
        Hold(*server_, Lobby2ManagerScript::Version, sdk::room::LobbyId{}, rooms);
    }
    // Rooms of the room browser (version "1.0v", its lobby "MainLobby").
    void Browser(const std::vector<Room>& rooms) {
        Hold(Server(), "1.0v", sdk::room::LobbyId{"MainLobby", sdk::room::LobbyType::SqlFilter}, rooms);
    }

private:
    void Hold(ServerProcess& server, const std::string& version, const sdk::room::LobbyId& lobby,
              const std::vector<Room>& rooms) {
        int n = 0;
        for (const Room& room : rooms) {
            sdk::room::RoomOptions options;
            options.maxPlayers = 2;
            options.lobby = lobby;
            options.properties = room.properties;
            for (const auto& [key, value] : room.properties) {
                options.listedProperties.push_back(key);
            }
            RoomDevice& maker = Device(server, "Maker" + std::to_string(++n));
            ASSERT_TRUE(Connected(maker, version));
            ASSERT_TRUE(maker.client.CreateRoom(room.name, options));
            ASSERT_TRUE(Until([&] { return maker.client.InRoom(); })) << room.name;
            if (room.full) {
                RoomDevice& second = Device(server, "Second" + std::to_string(n));
                ASSERT_TRUE(Connected(second, version));
                ASSERT_TRUE(second.client.JoinRoom(room.name));
                ASSERT_TRUE(Until([&] { return second.client.InRoom(); })) << room.name;
            }
            // Closed once its players are in, as a room whose quiz has started.
            if (!room.open) {
                ASSERT_TRUE(maker.client.SetRoomOpen(false));
                ASSERT_TRUE(Until([&] { return !maker.client.CurrentRoom()->open; })) << room.name;
            }
        }
    }

    RoomDevice& Device(ServerProcess& server, const std::string& name) {
        devices_.push_back(
            std::make_unique<RoomDevice>(sdk::room::TcpTransportTo(server.Host(), server.RoomPort()), name));
        return *devices_.back();
    }
    bool Connected(RoomDevice& device, const std::string& version) {
        return device.client.Connect(version) && Until([&] { return device.client.IsConnected(); });
    }
    bool Until(const std::function<bool()>& done) {
        return UntilAnswered(
            [this] {
                for (auto& device : devices_) {
                    device->Frame();
                }
            },
            done, 10);
    }

    // The devices go before their server.
    std::unique_ptr<ServerProcess> server_;
    std::vector<std::unique_ptr<RoomDevice>> devices_;
};

// The rows a list shows now: its parent's children that are active and not on their way out.
inline std::vector<engine::Object*> ShownRows(GameApp& game, const char* parent) {
    std::vector<engine::Object*> rows;
    for (engine::Object* row : game.player.Element(parent).Children()) {
        if (row->ActiveSelf() && !row->DestroyRequested()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The lobby's list as the layout check and the scrolling test see it: twelve rooms, more than the list
// shows at once, with the longest names, full, open and playing rooms.
inline std::vector<RoomHolders::Room> LobbyRooms() {
    std::vector<RoomHolders::Room> rooms = {
        {kLongFieldName, true, true, {}},
        {kLongestName, false, false, {}},
        {"Room42", false, true, {}},
        {"Friday quiz night", true, false, {}},
    };
    for (int i = 1; rooms.size() < 12; ++i) {
        rooms.push_back({"Room" + std::to_string(50 + i), i % 3 == 0, i % 4 != 0, {}});
    }
    return rooms;
}

}  // namespace tallyra::test
