/*
 * Checks how the lobby scene settles the player's network name, resets its shared state on
 * starting and is left with Escape. Tests that depend on earlier state write it into the app's
 * statics before loading the scene, because the scene acts on it as it starts. They then drive the
 * panels as a player would and read the outcome from the statics, the panels or the loaded scene.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "menus/GameControllerMainMenu.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/GameApp.h"

namespace tallyra::test {
namespace {

// "Guest" followed by a whole number from 1 to 89.
bool IsLobbyGuestName(const std::string& name) {
    std::smatch match;
    // The whole name has to match, so "Guest" alone and "Guest12x" fail here, and the conversion
    // below gets digits only.
    if (!std::regex_match(name, match, std::regex("Guest([0-9]+)"))) {
        return false;
    }
    const int number = std::stoi(match[1]);
    // "Guest89" passes, while "Guest0" and "Guest90" match the pattern but fall outside the range.
    return number >= 1 && number <= 89;
}

struct Lobby : GameApp {
    Lobby() { StandIn("MainMenu", 10); }
    GetNameScript::Shared& Names() { return app.Statics<GetNameScript::Shared>(); }
};

struct NameCase {
    const char* menuName;
    const char* expected;  // null: a lobby guest name
};

class LobbyName : public testing::TestWithParam<NameCase> {};

// A name given on the main menu skips the name panel; exactly "Guest" gets a number, any other is kept.
TEST_P(LobbyName, TheMenuNameBecomesTheNetworkName) {
    Lobby game;
    auto& menu = game.app.Statics<GameControllerMainMenu::Shared>();
    // Flag and name are set together before the load, standing in for a visit to the main menu.
    menu.setNameFlag = true;
    menu.mainMenuPlayerName = GetParam().menuName;
    game.player.Load("Lobby2Scene");
    game.player.Frames(2);
    EXPECT_FALSE(game.player.Shown("NamePanel"));
    // The number in a guest name isn't fixed in advance, so only its form and range can be
    // checked.
    if (GetParam().expected == nullptr) {
        EXPECT_TRUE(IsLobbyGuestName(game.Names().Username)) << game.Names().Username;
    } else {
        EXPECT_EQ(game.Names().Username, GetParam().expected);
    }
}

// "guest" beside "Guest" pins down that the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, LobbyName,
                         testing::Values(NameCase{"Guest", nullptr}, NameCase{"guest", "guest"},
                                         NameCase{"Ayla", "Ayla"}));

TEST(Lobby, WithoutANameThePanelWaitsAndAnEmptyNameBecomesAGuest) {
    Lobby game;
    game.player.Load("Lobby2Scene");
    game.player.Frames(2);
    EXPECT_TRUE(game.player.Shown("NamePanel"));
    EXPECT_FALSE(game.player.Shown("ConnectingPanel"));
    // Nothing has been typed, so this connects with the field empty.
    game.player.Click("ConnectButton");
    EXPECT_TRUE(IsLobbyGuestName(game.Names().Username)) << game.Names().Username;
    EXPECT_FALSE(game.player.Shown("NamePanel"));
}

// Connect, or Return in the field, connects with the name as typed.
TEST(Lobby, ATypedNameIsUsedAsItIs) {
    for (bool withReturn : {false, true}) {
        // A new app for each pass, so the name stored by the button pass can't satisfy the Return
        // pass.
        Lobby game;
        game.player.Load("Lobby2Scene");
        game.player.Type("NameStartingPanel", "guest");
        if (withReturn) {
            game.player.Key(engine::Key::Return);
        } else {
            game.player.Click("ConnectButton");
        }
        EXPECT_EQ(game.Names().Username, "guest") << (withReturn ? "Return" : "Connect");
        EXPECT_FALSE(game.player.Shown("NamePanel"));
    }
}

TEST(Lobby, StartingClearsTheCountAndTheInProgressFlag) {
    Lobby game;
    auto& shared = game.app.Statics<Lobby2ManagerScript::Shared>();
    // Both start away from their reset values, so the checks below can't pass unless the scene
    // clears them.
    shared.playerCountAtLevelExecution = 2;
    shared.GameInProgressFlag = true;
    game.player.Load("Lobby2Scene");
    game.player.Frames(1);
    EXPECT_EQ(shared.playerCountAtLevelExecution, 0);
    EXPECT_FALSE(shared.GameInProgressFlag);
    EXPECT_FALSE(game.player.Shown("GameInProgressPanel"));
}

TEST(Lobby, EscapeLeavesForTheMainMenuAndEndsOnlinePlay) {
    Lobby game;
    // Set beforehand so that finding it false in the menu shows that leaving cleared it.
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = true;
    game.player.Load("Lobby2Scene");
    game.player.Key(engine::Key::Escape);
    game.player.UntilScene("MainMenu", 5);
    EXPECT_FALSE(game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
}

}  // namespace
}  // namespace tallyra::test
