// The developer keys of the quiz, the older quiz, the main menu and the lobby act only in a developer's game
// (the command line's --developer); a player pressing them, beside the answer keys 1 to 4, changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "quiz/GameControllerScript.h"
#include "quiz/MultiPlayerGameController.h"
#include "quiz/QuestionStore.h"
#include "quiz/WorkingCopy.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

// One row of the table below. The name becomes part of a test name, so it has to be unique and
// made of letters and digits. What the key changes is read as text, so that a label, a row count
// and a log count can all be compared the same way.
struct KeyCase {
    const char* name;
    // Opens the screen whose key it is.
    std::function<void(test::GameApp&)> open;
    engine::Key key;
    // What the key changes, read before and after.
    std::function<std::string(test::GameApp&)> read;
};

// Mode and category are stored before the scene loads, so the quiz opens with them in place.
void Quiz(test::GameApp& game) {
    game.StandIn("Result", 3);
    game.app.GetPrefs().SetString("GameMode", "Solo");
    game.app.GetPrefs().SetString("SelectedCategory", "Velorian");
    game.player.Load("Level1");
    game.player.Frames(2);
}

void OlderQuiz(test::GameApp& game) {
    game.StandIn("Result", 3);
    game.player.Load("SinglePlayer");
    game.player.Frames(1);
}

// The click that leaves the name panel is needed: a D pressed while the name is being typed does
// not delete the stored values.
void Menu(test::GameApp& game) {
    game.player.Load("MainMenu");
    game.player.Type("nameField", "Ada");
    game.player.Click("ContinueAsGuestButton");
}

void Lobby(test::GameApp& game) {
    game.player.Load("Lobby2Scene");
    game.player.Frames(2);
}

std::string Shown(const char* name, test::GameApp& game) {
    return game.player.Text(name);
}

// The controller type is a parameter because both quizzes keep a RandomIndexes list. The
// controller must be in the current scene, since the result of the lookup is used unchecked.
template <class Controller>
std::string Order(test::GameApp& game) {
    std::string order;
    for (int index : game.app.GetSceneManager().FindObjectOfType<Controller>()->RandomIndexes) {
        // The space after each number keeps different orders apart: 1, 12 gives "1 12 " and 11, 2
        // gives "11 2 ".
        order += std::to_string(index) + " ";
    }
    return order;
}

// Counts the rows through a second store opened on the working copy, so an inserted row shows only
// if it reached that file.
std::string Rows(test::GameApp& game) {
    QuestionStore store(game.app.GetLog());
    store.Open(game.app.DataDir() / WorkingCopy::kFileName);
    return std::to_string(store.ExecuteQuery("SELECT * FROM quiz").rows.size());
}

// A row added here is picked up by the suite below and runs twice, once per kind of game. Each
// read must give another text after its key: the wipe, for instance, turns HasKey from "1" to "0".
const KeyCase kKeys[] = {
    {"QuizCSkipsAQuestion", Quiz, engine::Key::C,
     [](auto& game) { return Shown("Remaining_Questions", game); }},
    {"QuizFShowsTheFirstRow", Quiz, engine::Key::F, [](auto& game) { return Shown("Question", game); }},
    {"QuizDShowsTheOrder", Quiz, engine::Key::D, [](auto& game) { return Shown("Question", game); }},
    {"QuizIInsertsARow", Quiz, engine::Key::I, Rows},
    {"QuizGDrawsANewOrder", Quiz, engine::Key::G, Order<MultiPlayerGameController>},
    {"QuizPTakesAScreenshot", Quiz, engine::Key::P,
     [](auto& game) { return std::to_string(std::filesystem::exists(game.app.DataDir() / "screenshots")); }},
    {"OlderQuizCSkipsAQuestion", OlderQuiz, engine::Key::C,
     [](auto& game) { return Shown("Question", game); }},
    {"OlderQuizGDoublesTheOrder", OlderQuiz, engine::Key::G, Order<GameControllerScript>},
    {"MenuDWipesTheStoredValues", Menu, engine::Key::D,
     [](auto& game) { return std::to_string(game.app.GetPrefs().HasKey("playerHighScore")); }},
    {"LobbyFRebuildsTheRoomList", Lobby, engine::Key::F,
     [](auto& game) { return std::to_string(game.app.GetLog().Count("F is Pressed")); }},
    {"MenuPPostsTwentyFive", Menu, engine::Key::P,
     [](auto& game) { return std::to_string(game.app.GetLog().Count("Tallyra.UpdateStat")); }},
};

// The parameter is a row number in kKeys and whether the game is a developer's.
class DeveloperKey : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(DeveloperKey, ActsOnlyInADevelopersGame) {
    const KeyCase& c = kKeys[std::get<0>(GetParam())];
    const bool developer = std::get<1>(GetParam());
    GameSettings settings;
    // The switch is set before the game is built, because the settings are handed over in its
    // constructor.
    settings.developerKeys = developer;
    test::GameApp game(540, 960, settings);
    // Gives the menu's D key something to delete; without it the value would be absent both before
    // and after the key.
    game.app.GetPrefs().SetInt("playerHighScore", 40);
    c.open(game);
    const std::string before = c.read(game);
    game.player.Key(c.key);
    game.player.Frames(1);
    // One comparison covers both games: a developer's must show a change, a player's must show
    // none.
    EXPECT_EQ(c.read(game) != before, developer) << before << " -> " << c.read(game);
}

// The eleven rows times the two kinds of game make 22 tests.
INSTANTIATE_TEST_SUITE_P(Keys, DeveloperKey,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(kKeys)), ::testing::Bool()),
                         [](const auto& info) {
                             // Row and game together make the name unique, as in
                             // QuizCSkipsAQuestion_Player.
                             return std::string(kKeys[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_Developer" : "_Player");
                         });

}  // namespace
}  // namespace tallyra
