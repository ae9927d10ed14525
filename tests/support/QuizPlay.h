#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/App.h"
#include "engine/Player.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"

namespace tallyra::test {

// Answers the shown question right, as a player who knows the answers would.
inline void AnswerRight(engine::Player& player, const std::map<std::string, std::string>& answers) {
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
    engine::Player& player = game.player;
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

}  // namespace tallyra::test
