// The quiz canvas's wiring, checked as the quiz starts.
#include "engine/Check.h"
#include "quiz/MultiPlayerGameController.h"

namespace tallyra {

// Every quiz canvas (the offline one and a duel's) wires all of these. The music buttons are left out: no
// canvas has them. So are the sounds and pictures, which may be missing from the assets (logged where they
// are loaded), and AudioSound, which Start finds on the canvas itself.
void MultiPlayerGameController::CheckWiring() const {
    // Each entry pairs a field with its name as text. The compiler does not compare the two, so
    // renaming a field means changing its text by hand, and spellings such as
    // "Player1NameContaniner" follow the member exactly. A field added to the controller is not
    // checked until it gets an entry here. The list covers the fields of every seat, whatever the
    // mode: Player2NameText stands beside Bot2NameText, and the bot3 and bot4 fields are listed
    // although a Vs1 quiz lets only bot2 answer. NameOpponent and OpponentTries still test their
    // own pointers for null and do not rely on this check.
    engine::CheckWired(GetObject(), "MultiPlayerGameController",
                       {{"Question", Question},
                        {"OptionA", OptionA},
                        {"OptionB", OptionB},
                        {"OptionC", OptionC},
                        {"OptionD", OptionD},
                        {"Correct_Answers", Correct_Answers},
                        {"Wrong_Answers", Wrong_Answers},
                        {"Remaining_Questions", Remaining_Questions},
                        {"Timer", Timer},
                        {"Player1ScoreText", Player1ScoreText},
                        {"Player2ScoreText", Player2ScoreText},
                        {"Player3ScoreText", Player3ScoreText},
                        {"Player4ScoreText", Player4ScoreText},
                        {"Player1NameText", Player1NameText},
                        {"Player2NameText", Player2NameText},
                        {"Bot2NameText", Bot2NameText},
                        {"Bot3NameText", Bot3NameText},
                        {"Bot4NameText", Bot4NameText},
                        {"RemainingText", RemainingText},
                        {"TimerImageText", TimerImageText},
                        {"Player1BackgroundText", Player1BackgroundText},
                        {"Player2BackgroundText", Player2BackgroundText},
                        {"Player3BackgroundText", Player3BackgroundText},
                        {"Player4BackgroundText", Player4BackgroundText},
                        {"ButtonA", ButtonA},
                        {"ButtonB", ButtonB},
                        {"ButtonC", ButtonC},
                        {"ButtonD", ButtonD},
                        {"Player2Panel", Player2Panel},
                        {"Player3Panel", Player3Panel},
                        {"Player4Panel", Player4Panel},
                        {"Player1NameContaniner", Player1NameContaniner},
                        {"Player2NameContaniner", Player2NameContaniner},
                        {"Bot2NameContaniner", Bot2NameContaniner},
                        {"Bot3NameContaniner", Bot3NameContaniner},
                        {"Bot4NameContaniner", Bot4NameContaniner},
                        {"soloAddon", soloAddon},
                        {"ActivityScroll", ActivityScroll},
                        {"PlayerImage", PlayerImage},
                        {"Bot2Image", Bot2Image},
                        {"Bot3Image", Bot3Image},
                        {"Bot4Image", Bot4Image},
                        {"RemainingImage", RemainingImage},
                        {"TimerImage", TimerImage},
                        {"Player1Background", Player1Background},
                        {"Player2Background", Player2Background},
                        {"Player3Background", Player3Background},
                        {"Player4Background", Player4Background},
                        {"belowPanel", belowPanel},
                        {"GameCanvas", GameCanvas},
                        {"ScrollingAdjuster", ScrollingAdjuster}});
}

}  // namespace tallyra
