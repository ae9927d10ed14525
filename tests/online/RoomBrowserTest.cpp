// The immediate-mode room browser and the spawner, in their own lobby on the in-memory room service.
#include <gtest/gtest.h>

#include <string>

#include "engine/Gui.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "menus/LoaderScene.h"
#include "online/LobbyScript.h"
#include "online/NetworkManager.h"
#include "support/OnlineDevice.h"

namespace tallyra::test {
namespace {

struct Browser {
    Browser() { device.app.GetSceneManager().LoadScene("RoomBrowser"); }

    void Run(double seconds) { RunBoth({&device, &other}, seconds); }
    bool Drew(const std::string& text) { return device.app.GetGui().Drew(text); }
    LobbyScript& Script(OnlineDevice& on) {
        return *on.app.GetSceneManager().FindObjectOfType<LobbyScript>();
    }

    sdk::room::InMemoryRoomServer server;
    OnlineDevice device{server, "Ayla"};
    OnlineDevice other{server, "Bram"};
};

// Connected with its own version and inside "MainLobby", it lists each room with its count, mode and map.
TEST(RoomBrowser, ListsTheRoomsOfItsLobbyWithModeAndMap) {
    Browser browser;
    browser.Run(0.5);
    EXPECT_TRUE(browser.Drew("JoinedLobby"));
    EXPECT_TRUE(browser.Drew("ROOM LIST"));
    EXPECT_FALSE(browser.device.Client().AutomaticallySyncScene());

    browser.other.app.GetSceneManager().LoadScene("RoomBrowser");
    browser.Run(0.5);
    ASSERT_TRUE(browser.Script(browser.other).CreateRoom("Arena", LobbyScript::GameMode::TM, Map::Gotham));
    browser.Run(0.5);
    for (const char* text : {"Arena", "1/0", "MODE TM", "MAP Gotham", "ENTER"}) {
        EXPECT_TRUE(browser.Drew(text)) << text;
    }
}

// "Create Room" makes "Room" and a digit, listed in the browser's lobby without mode or map.
TEST(RoomBrowser, CreateRoomMakesARoomOfItsOwnLobby) {
    Browser browser;
    browser.other.app.GetSceneManager().LoadScene("RoomBrowser");
    browser.Run(0.5);
    browser.other.player.Click("Create Room");
    browser.Run(0.5);
    const sdk::room::Room* made = browser.other.Client().CurrentRoom();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->name.size() == 5 && made->name.rfind("Room", 0) == 0 && made->name[4] >= '1' &&
                made->name[4] <= '9')
        << made->name;
    EXPECT_TRUE(browser.Drew(made->name));
    EXPECT_TRUE(browser.Drew("MODE -"));
}

// "ENTER" joins the room and loads its map's scene in the background, drawing the bar meanwhile.
TEST(RoomBrowser, EnterJoinsAndLoadsTheRoomsMap) {
    Browser browser;
    browser.other.app.GetSceneManager().LoadScene("RoomBrowser");
    browser.Run(0.5);
    browser.Script(browser.other).CreateRoom("Arena", LobbyScript::GameMode::DM, Map::SouthPark);
    browser.Run(0.5);
    browser.device.player.Click("ENTER");
    EXPECT_TRUE(LoaderScene::isLoading(browser.device.app) || browser.device.Scene() == "Level1");
    EXPECT_EQ(LoaderScene::mapLoading(browser.device.app), Map::SouthPark);
    ASSERT_TRUE(RunBothUntil(
        {&browser.device, &browser.other}, [&] { return browser.device.Scene() == "Level1"; }, 5));
    browser.Run(0.2);
    ASSERT_NE(browser.device.Client().CurrentRoom(), nullptr);
    EXPECT_EQ(browser.device.Client().CurrentRoom()->name, "Arena");
}

// Games of the lobby's version and of the browser's never see each other's rooms.
TEST(RoomBrowser, TheMatchmakingLobbysRoomsAreNotListed) {
    Browser browser;
    browser.other.EnterLobby();
    browser.Run(3);
    ASSERT_NE(browser.other.Client().CurrentRoom(), nullptr);
    EXPECT_FALSE(browser.Drew(browser.other.Client().CurrentRoom()->name));
    EXPECT_TRUE(browser.Drew("ROOM LIST"));
}

// The spawner makes its networked object near the first spawn point, in the room.
TEST(NetworkManager, MakesItsObjectNearTheFirstSpawnPoint) {
    Browser browser;
    browser.other.app.GetSceneManager().LoadScene("RoomBrowser");
    browser.Run(0.5);
    browser.other.player.Click("Create Room");
    browser.Run(0.5);
    NetworkManager* spawner = nullptr;
    browser.other.app.GetSceneManager().CurrentScene().CreateObject("Spawner");
    spawner = &browser.other.app.GetSceneManager().Find("Spawner")->AddComponent<NetworkManager>();
    spawner->PlayerPrefabName = "Player";
    spawner->SpawnPoint1 = {100, 0, 200};
    browser.Run(0.2);
    EXPECT_TRUE(spawner->SpawnPoint1_Occupied);
    EXPECT_TRUE(browser.other.Logged("Car Instantiate at Spawn Point 1"));
    const sdk::room::NetworkObject* made = browser.other.Client().FindNetworkObject(1001);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->prefab, "Player");
    EXPECT_GE(made->position.x, 105);
    EXPECT_LE(made->position.x, 129);
    EXPECT_GE(made->position.z, 205);
    EXPECT_LE(made->position.z, 229);
}

}  // namespace
}  // namespace tallyra::test
