// The results screen's review of the quiz just played, in every mode: each question in the order asked with
// what the player chose, marked right or wrong, "No answer" after a time-out, and the right answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "support/BankAnswers.h"
#include "support/OnlineDevice.h"
#include "tests/online/DuelFixture.h"

namespace tallyra::test {
namespace {

const char* const kLetters[] = {"A", "B", "C", "D"};

// What the player did with one question, in the order asked.
struct Played {
    std::string question;
    std::string chosen;  // empty: the countdown ran out
    std::string right;
};

bool Answerable(OnlineDevice& device) {
    try {
        return device.Scene() == "Level1" && !device.player.Shown("GameSettingCanvas") &&
               device.player.Interactable("ButtonA") && !device.player.Text("Question").empty();
    } catch (const engine::PlayerError&) {
        return false;
    }
}

// Plays the quiz on the first device to its results, the others running beside it: the first question
// answered right, the second wrong, the third left to run out, every later one right.
std::vector<Played> PlayToResults(Devices devices, const std::string& key) {
    OnlineDevice& device = *devices.front();
    const auto answers = RightAnswers(key);
    std::vector<Played> played;
    std::string last;
    const double end = device.app.GetTime().Now() + 1200;
    while (device.Scene() != "Result") {
        if (device.app.GetTime().Now() > end) {
            ADD_FAILURE() << "the quiz never ended; " << played.size() << " questions played";
            return played;
        }
        if (device.Scene() == "Level1" && device.player.Shown("AdvertPanel")) {
            device.player.Click("CloseAdButton");
            continue;
        }
        if (!Answerable(device) || device.player.Text("Question") == last) {
            FrameEach(devices);
            continue;
        }
        last = device.player.Text("Question");
        const std::string right = answers.at(last);
        std::string chosen;
        if (played.size() != 2) {
            const bool answerRight = played.size() != 1;
            for (const char* letter : kLetters) {
                const std::string option = device.player.Text(std::string("Option") + letter);
                if ((option == right) == answerRight) {
                    chosen = option;
                    device.player.Click(std::string("Button") + letter);
                    break;
                }
            }
        }
        played.push_back({last, chosen, right});
    }
    return played;
}

std::string MarkOf(OnlineDevice& device, int row) {
    engine::Object& mark = device.player.Element("ReviewMark" + std::to_string(row));
    if (!mark.ActiveInHierarchy()) {
        return "none";
    }
    const auto& sprite = mark.GetComponent<engine::Image>()->sprite;
    return sprite != nullptr ? sprite->name : "no picture";
}

// Opens the review on the device's results and checks every row against what was played.
void CheckReview(OnlineDevice& device, const std::vector<Played>& played) {
    ASSERT_GE(played.size(), 3u);
    device.player.Click("ReviewAnswersButton");
    ASSERT_TRUE(device.player.Shown("AnswerReviewPanel"));
    for (size_t i = 0; i < played.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const std::string n = std::to_string(row);
        SCOPED_TRACE("row " + n);
        EXPECT_EQ(device.player.Text("ReviewQuestion" + n), n + ". " + played[i].question);
        EXPECT_EQ(device.player.Text("ReviewRight" + n), "Right answer: " + played[i].right);
        if (played[i].chosen.empty()) {
            EXPECT_EQ(device.player.Text("ReviewChosen" + n), "No answer");
            EXPECT_EQ(MarkOf(device, row), "none");
        } else {
            EXPECT_EQ(device.player.Text("ReviewChosen" + n), "Your answer: " + played[i].chosen);
            EXPECT_EQ(MarkOf(device, row),
                      played[i].chosen == played[i].right ? "images/tick.png" : "images/cross.png");
        }
    }
    EXPECT_THROW(device.player.Element("ReviewRow" + std::to_string(played.size() + 1)), engine::PlayerError);
    // The first three rows are the right, the wrong and the timed-out answer.
    EXPECT_EQ(played[0].chosen, played[0].right);
    EXPECT_NE(played[1].chosen, played[1].right);
    EXPECT_TRUE(played[2].chosen.empty());

    // Escape closes the review; the results are as they were.
    device.player.Key(engine::Key::Escape);
    EXPECT_FALSE(device.player.Shown("AnswerReviewPanel"));
    EXPECT_EQ(device.Scene(), "Result");
}

struct ModeCase {
    const char* name;
    std::function<std::vector<Played>(sdk::room::InMemoryRoomServer&, OnlineDevice&)> play;
    friend void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<Played> PlayOffline(OnlineDevice& device, const char* mode) {
    device.app.GetPrefs().SetString("GameMode", mode);
    device.app.GetPrefs().SetString("SelectedCategory", "Geeology");
    device.app.GetSceneManager().LoadScene("Level1");
    return PlayToResults({&device}, "Geeology");
}

const ModeCase kModes[] = {
    {"Solo", [](auto&, OnlineDevice& a) { return PlayOffline(a, "Solo"); }},
    {"Vs1", [](auto&, OnlineDevice& a) { return PlayOffline(a, "Vs1"); }},
    {"Vs4", [](auto&, OnlineDevice& a) { return PlayOffline(a, "Vs4"); }},
    // The online search finds nobody and the quiz is played against the computer.
    {"Fallback",
     [](auto&, OnlineDevice& a) {
         a.EnterLobby();
         return PlayToResults({&a}, "QuickStart");
     }},
    // A live opponent who never answers.
    {"Duel",
     [](sdk::room::InMemoryRoomServer& server, OnlineDevice& a) {
         OnlineDevice b(server, "Bram");
         a.EnterLobby();
         RunBoth({&a, &b}, 3);
         b.EnterLobby();
         EXPECT_TRUE(RunBothUntil(
             {&a, &b}, [&] { return Duel::Playing(a) && Duel::Playing(b); }, 30));
         EXPECT_TRUE(a.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
         return PlayToResults({&a, &b}, "QuickStart");
     }},
};

class AnswerReviewModes : public testing::TestWithParam<ModeCase> {};

TEST_P(AnswerReviewModes, ShowsEachQuestionAsItWasAnswered) {
    sdk::room::InMemoryRoomServer server;
    OnlineDevice a(server, "Ayla");
    const std::vector<Played> played = GetParam().play(server, a);
    ASSERT_EQ(a.Scene(), "Result");
    CheckReview(a, played);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, AnswerReviewModes, testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys and the wheel scroll the list; the back button closes it.
TEST(AnswerReview, ScrollsByKeysAndWheelAndClosesByItsBackButton) {
    sdk::room::InMemoryRoomServer server;
    OnlineDevice a(server, "Ayla");
    const auto played = PlayOffline(a, "Solo");
    ASSERT_EQ(a.Scene(), "Result");
    a.player.Click("ReviewAnswersButton");
    auto* list = a.player.Element("ReviewScrollView").GetComponent<engine::ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->VerticalNormalizedPosition(), 1);
    a.player.Key(engine::Key::Down);
    const float afterRow = list->VerticalNormalizedPosition();
    EXPECT_LT(afterRow, 1);
    a.player.Key(engine::Key::PageDown);
    const float afterPage = list->VerticalNormalizedPosition();
    EXPECT_LT(afterPage, afterRow);
    a.player.Key(engine::Key::PageUp);
    a.player.Key(engine::Key::Up);
    EXPECT_FLOAT_EQ(list->VerticalNormalizedPosition(), 1);

    a.app.GetInput().PointerMove(list->ViewRect().Center());
    a.app.GetInput().Wheel(-1);
    a.player.Frames(1);
    EXPECT_LT(list->VerticalNormalizedPosition(), 1);
    a.player.Key(engine::Key::End);  // no key of the list: nothing moves, nothing closes
    EXPECT_TRUE(a.player.Shown("AnswerReviewPanel"));

    a.player.Click("ReviewBackButton");
    EXPECT_FALSE(a.player.Shown("AnswerReviewPanel"));
    EXPECT_EQ(a.Scene(), "Result");
    // The results' own buttons take presses again.
    a.player.Click("ReviewAnswersButton");
    EXPECT_TRUE(a.player.Shown("AnswerReviewPanel"));
}

}  // namespace
}  // namespace tallyra::test
