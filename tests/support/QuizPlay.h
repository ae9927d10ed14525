#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/ScriptedPlayer.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"

namespace tallyra::test {

// Answers the shown question right, as a player who knows the answers would.
inline void AnswerRight(engine::ScriptedPlayer& player, const std::map<std::string, std::string>& answers) {
    const std::string& right = answers.at(player.Text("Question"));
    for (const char* letter : {"A", "B", "C", "D"}) {
        if (player.Text(std::string("Option") + letter) == right) {
            player.Click(std::string("Button") + letter);
            return;
        }
    }
    ADD_FAILURE() << "no option shows " << right;
}

// From the main menu (a name given): a quiz of the Geology set against three computer opponents, its first
// five questions each answered at once, up to the advert of the question change after the fifth.
inline void PlayVs4ToTheHalfwayAdvert(GameApp& game) {
    engine::ScriptedPlayer& player = game.player;
    player.Click("gameModesButton");
    player.Click("VS4Button");
    player.Frames(1);
    player.Click("GeologyButton");
    player.UntilScene("Level1");
    const auto answers = RightAnswers("Geeology");
    for (int q = 0; q < 5; ++q) {
        ASSERT_TRUE(game.app.RunUntil(
            [&] { return answers.count(player.Text("Question")) > 0 && player.Interactable("ButtonA"); }, 5));
        AnswerRight(player, answers);
        player.Wait(1.1);
    }
}

// Plays the quiz on screen to its results, closing the advert that comes: each question, as soon as it can be
// answered, is answered with the button `choose` names (given the question's number from 0 and its text).
inline void AnswerToResults(GameApp& game,
                            const std::function<std::string(int, const std::string&)>& choose) {
    engine::ScriptedPlayer& player = game.player;
    std::string last;
    int asked = 0;
    while (game.CurrentScene() != "Result") {
        ASSERT_TRUE(game.app.RunUntil(
            [&] {
                return game.CurrentScene() == "Result" || player.Shown("AdvertPanel") ||
                       (player.Interactable("ButtonA") && !player.Shown("GameSettingCanvas") &&
                        player.Text("Question") != last);
            },
            40))
            << "no question came after " << asked;
        if (game.CurrentScene() == "Result") {
            break;
        }
        if (player.Shown("AdvertPanel")) {
            player.Click("CloseAdButton");
            continue;
        }
        last = player.Text("Question");
        player.Click(choose(asked++, last));
    }
}

// Plays a quiz of that mode and topic from its start to its results, as AnswerToResults does.
inline void PlayToResults(GameApp& game, const std::string& mode, const std::string& key,
                          const std::function<std::string(int, const std::string&)>& choose) {
    game.app.GetPrefs().SetString("GameMode", mode);
    game.app.GetPrefs().SetString("SelectedCategory", key);
    game.player.Load("Level1");
    AnswerToResults(game, choose);
}

}  // namespace tallyra::test
