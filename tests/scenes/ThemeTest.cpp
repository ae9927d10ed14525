// The quiz and the lobby wear the account manager's look as they start, like the menus and the results.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/GameControllerMainMenu.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

std::shared_ptr<engine::Sprite> Picture(int side) {
    return engine::Sprite::Create(std::make_shared<engine::Texture>(side, side));
}

// Dresses the account manager in pictures and a text colour made here before a test loads its
// scene, since a screen takes the look as it starts. A screen that kept its own pictures would
// then fail the comparisons.
struct Themed : testing::Test {
    Themed() : game(540, 960, Settings()) {
        look.genericButtonImage = Picture(6);
        look.genericTimerButtonImage = Picture(8);
        look.genericLoadingImage = Picture(9);
        look.genericButtonText->color = {0.4f, 0.5f, 0.6f, 1};
    }
    GameSettings Settings() {
        GameSettings settings;
        settings.roomTransports = rooms.Transports();
        return settings;
    }
    // Gives the sprite pointer itself, so the tests compare identity: a panel passes only when it
    // holds the very sprite the manager holds, not one of equal size.
    std::shared_ptr<engine::Sprite> PictureOf(const std::string& name) {
        return game.player.Element(name).GetComponent<engine::Image>()->sprite;
    }

    // The order of these three members matters. Settings() runs while game is being built and
    // reads rooms, so rooms must come first; look is bound to the manager inside game.app, so it
    // must come last.
    sdk::room::InMemoryRoomServer rooms;
    test::GameApp game;
    FacebookAndPlayFabManager& look = FacebookAndPlayFabManager::Instance(game.app);
};

TEST_F(Themed, TheQuizPanelsTakeTheButtonAndTimerPicturesAndTheButtonTextColour) {
    game.StandIn("Result", 3);
    game.app.GetPrefs().SetString("GameMode", "Vs4");
    game.app.GetPrefs().SetString("SelectedCategory", "Wind");
    game.player.Load("Level1");
    // The quiz makes its canvas only as it starts, so the panels need these frames before they can
    // be found by name.
    game.player.Frames(3);
    EXPECT_EQ(PictureOf("TimerImage"), look.genericTimerButtonImage);
    for (const char* panel : {"RemainingImage", "Player1Background", "Player2Background", "Player3Background",
                              "Player4Background"}) {
        EXPECT_EQ(PictureOf(panel), look.genericButtonImage) << panel;
    }
    for (const char* text : {"RemainingText", "TimerImageText", "Player1BackgroundText",
                             "Player2BackgroundText", "Player3BackgroundText", "Player4BackgroundText"}) {
        EXPECT_EQ(game.player.Tint(text), look.genericButtonText->color) << text;
    }
}

TEST_F(Themed, TheLobbyButtonsAndSpinnersTakeTheButtonAndLoadingPictures) {
    // Without a name set the lobby opens on its name panel, where ConnectButton is.
    game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag = false;
    game.player.Load("Lobby2Scene");
    game.player.Frames(2);
    for (const char* button : {"ConnectButton", "CancelButton"}) {
        EXPECT_EQ(PictureOf(button), look.genericButtonImage) << button;
    }
    for (const char* button : {"ConnectButton", "CancelButton"}) {
        // The colour is read from the button's label, a component apart from the image checked
        // above.
        EXPECT_EQ(game.player.Element(button).GetComponent<engine::Button>()->Label()->color,
                  look.genericButtonText->color)
            << button;
    }
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(PictureOf("loadingButton" + std::to_string(i)), look.genericLoadingImage) << i;
    }
}

}  // namespace
}  // namespace tallyra
