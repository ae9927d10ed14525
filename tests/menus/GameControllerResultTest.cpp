// The results screen as a player meets it after a quiz: counts, ranked slots, the duel's outcome, the high
// score, and every way on.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Web.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/GameControllerResult.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "scenes/Assets.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/ConnectedGame.h"
#include "support/GameApp.h"
#include "support/ServerProcess.h"

namespace tallyra {
namespace {

using Event = sdk::analytics::RecordingAnalytics::Event;
using Events = std::vector<Event>;

// A blank square whose side tells it apart: PictureSide reads the width back, and two calls never
// give the same sprite object.
std::shared_ptr<engine::Sprite> Picture(int side) {
    return engine::Sprite::Create(std::make_shared<engine::Texture>(side, side));
}

// The results screen gets its input from stored values and shared state, not from a quiz that was
// played. Finish and FinishDuel fill these in first and load the screen last.
class ResultTest : public ::testing::Test {
protected:
    ResultTest() {
        game.StandIn("Categories", 1);
        auto& r = Results();
        r.Player1Name = "Ada";
        r.Bot2Name = "Bruno";
        r.Bot3Name = "Clara";
        r.Bot4Name = "Dmitri";
        // Bots get sides of 2, 3 and 4, none of which can be taken for the opponent's downloaded
        // picture, which is 100 wide.
        r.Bot2Sprite = Picture(2);
        r.Bot3Sprite = Picture(3);
        r.Bot4Sprite = Picture(4);
    }

    // Lives as long as the game and so outlasts each scene load. What a test puts here stays for a
    // second Finish unless it is overwritten.
    MultiPlayerGameController::Shared& Results() {
        return game.app.Statics<MultiPlayerGameController::Shared>();
    }
    // Gives a reference, so a test can set the flag as well as read it.
    bool& Online() { return game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate; }

    // A finished offline quiz in `mode` (none: the key is absent), then the results screen.
    void Finish(const char* mode, int player, int bot2 = 0, int bot3 = 0, int bot4 = 0) {
        // Leaving the key unwritten differs from storing an empty text. It is absent only if
        // nothing in the same test stored a mode before.
        if (mode != nullptr) {
            game.app.GetPrefs().SetString("GameMode", mode);
        }
        // All four scores are written every time, so a bot left out of the call scores 0 and keeps
        // nothing from an earlier quiz.
        auto& r = Results();
        r.Player1Score = player;
        r.Bot2Score = bot2;
        r.Bot3Score = bot3;
        r.Bot4Score = bot4;
        Open();
    }

    // A finished online duel against "Zed", whose picture is at `photoUrl`.
    void FinishDuel(int player, int opponent, const std::string& photoUrl = "") {
        game.app.GetPrefs().SetString("GameMode", "Vs1");
        // The flag and a player count of 2 belong together: a count of 1 with the flag off is the
        // lonely lobby, which shows the bots.
        Online() = true;
        game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = 2;
        // The opponent's name is kept in two shared records, this one and the quiz's results; both
        // are filled in so that they agree.
        auto& names = game.app.Statics<GetNameScript::Shared>();
        names.Username = "Ada";
        names.Player2Name = "Zed";
        auto& r = Results();
        r.Player2Name = "Zed";
        r.Player1Score = player;
        r.Player2Score = opponent;
        r.player2PhotoUrl = photoUrl;
        Open();
    }

    // Must come after the scores, names and flags are set; the frame lets the screen run once
    // before it is read.
    void Open() {
        player.Load("Result");
        player.Frames(1);
    }

    // "name / score" of every shown slot, top rank first.
    std::vector<std::string> Slots() {
        // Hidden slots are skipped, so the list is as long as the number of slots on screen and
        // stays empty when a mode shows none.
        std::vector<std::string> shown;
        for (int n = 1; n <= 4; ++n) {
            const std::string slot = "Position" + std::to_string(n);
            if (player.Shown(slot)) {
                shown.push_back(player.Text(slot + "NameText") + " / " + player.Text(slot + "ScoreText"));
            }
        }
        return shown;
    }
    std::shared_ptr<engine::Sprite> SlotPicture(int n) {
        return player.Element("Position" + std::to_string(n) + "Image").GetComponent<engine::Image>()->sprite;
    }
    int PictureSide(int n) {
        // An image without a sprite counts as width 0, so waiting for a picture can poll this
        // before there is one.
        auto sprite = SlotPicture(n);
        return sprite ? sprite->GetTexture()->Width() : 0;
    }
    const Events& Logged() { return game.Analytics().Events(); }

    // Frames until `done`, for at most `seconds` of wall time: a download takes real time, however fast the
    // virtual clock runs.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 15) {
        // Measured on the steady clock, so a change of the system time cannot shorten or stretch
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tried before the deadline, so one that already holds needs no frame.
        // Running out of time gives false, which the callers turn into a failure.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            player.Frames(1);
            // Gives the download some real time between frames; without it the loop would only
            // burn the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Declared before the reference below, which is bound to a part of it.
    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
};

// The scores stand in the order player, second, third and fourth participant; the slots are the
// expected texts from the top rank down.
struct LayoutCase {
    const char* name;
    const char* mode;
    int scores[4];
    std::vector<std::string> slots;
};

class ResultLayouts : public ResultTest, public ::testing::WithParamInterface<LayoutCase> {};

// The score line keeps the player's own score whatever rank they have, and the online parts of the
// screen stay hidden in each of these cases.
TEST_P(ResultLayouts, RanksTheParticipantsIntoConsecutiveSlots) {
    const LayoutCase& c = GetParam();
    Finish(c.mode, c.scores[0], c.scores[1], c.scores[2], c.scores[3]);
    EXPECT_EQ(Slots(), c.slots);
    EXPECT_EQ(player.Text("ScoreTextPlayer1"), "Score: " + std::to_string(c.scores[0]));
    EXPECT_FALSE(player.Shown("ScoreTextPlayer2"));
    EXPECT_FALSE(player.Shown("WinOrLostText"));
    EXPECT_TRUE(player.Shown("TryAgainButton"));
    EXPECT_TRUE(player.Shown("OfflineMainMenuButton"));
    EXPECT_FALSE(player.Shown("OnlineMainMenuButton"));
}

// Equal scores keep the order of the participants. With 5, 5, 3, 5 Ada comes before Bruno and
// Dmitri, and Clara's 3 goes last; with four times -6 the order is unchanged. A score outside the
// mode is ignored: the 50 in the case without a mode gets no slot, as solo shows just the player.
// The mode must match letter for letter, so "vs4" shows nobody.
INSTANTIATE_TEST_SUITE_P(
    Modes, ResultLayouts,
    ::testing::Values(
        LayoutCase{"Solo", "Solo", {35, 0, 0, 0}, {"Ada / Score: 35"}},
        LayoutCase{"AbsentModeIsSolo", nullptr, {12, 50, 0, 0}, {"Ada / Score: 12"}},
        LayoutCase{"Vs1PlayerAhead", "Vs1", {20, 10, 0, 0}, {"Ada / Score: 20", "Bruno / Score: 10"}},
        LayoutCase{"Vs1BotAhead", "Vs1", {10, 20, 0, 0}, {"Bruno / Score: 20", "Ada / Score: 10"}},
        LayoutCase{
            "Vs1TieKeepsThePlayerOnTop", "Vs1", {15, 15, 0, 0}, {"Ada / Score: 15", "Bruno / Score: 15"}},
        LayoutCase{"Vs4",
                   "Vs4",
                   {4, 9, 1, 6},
                   {"Bruno / Score: 9", "Dmitri / Score: 6", "Ada / Score: 4", "Clara / Score: 1"}},
        LayoutCase{"Vs4TiesEachOnceThePlayerFirst",
                   "Vs4",
                   {5, 5, 3, 5},
                   {"Ada / Score: 5", "Bruno / Score: 5", "Dmitri / Score: 5", "Clara / Score: 3"}},
        LayoutCase{"Vs4AllEqual",
                   "Vs4",
                   {-6, -6, -6, -6},
                   {"Ada / Score: -6", "Bruno / Score: -6", "Clara / Score: -6", "Dmitri / Score: -6"}},
        LayoutCase{"AModeInOtherLettersShowsNoSlot", "vs4", {4, 9, 1, 6}, {}},
        LayoutCase{"AnUnknownModeShowsNoSlot", "Duel", {4, 9, 1, 6}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultTest, Vs4LogsTheSortedScoresAndShowsEachBotsPicture) {
    Finish("Vs4", 4, 9, 1, 6);
    const auto lines = game.app.GetLog().Lines();
    std::vector<std::string> sorted;
    for (const auto& line : lines) {
        // rfind with position 0 can match only at the start of the line, which makes it a test for
        // the prefix.
        if (line.text.rfind("arr [", 0) == 0) {
            sorted.push_back(line.text);
        }
    }
    // The log runs from the lowest score to the highest, the opposite of the slots, where the 9 is
    // on top.
    EXPECT_EQ(sorted, (std::vector<std::string>{"arr [0] ->1", "arr [1] ->4", "arr [2] ->6", "arr [3] ->9"}));
    // With 4, 9, 1 and 6 the ranks are Bruno, Dmitri, Ada, Clara, so slot 1 holds the second
    // participant's picture, slot 2 the fourth's and slot 4 the third's.
    EXPECT_EQ(SlotPicture(1), Results().Bot2Sprite);
    EXPECT_EQ(SlotPicture(2), Results().Bot4Sprite);
    EXPECT_EQ(SlotPicture(4), Results().Bot3Sprite);
    // Not logged in, the player keeps the scene's portrait.
    EXPECT_NE(SlotPicture(3), nullptr);
    EXPECT_NE(SlotPicture(3), Results().Bot2Sprite);
}

TEST_F(ResultTest, ShowsTheCountsAsWholeNumbers) {
    // Finish writes scores but not these counters, so they are set before it.
    Results().CorrectAnswersCounter = 0;
    Results().WrongAnswersCounter = 3;
    Finish("Solo", -6);
    EXPECT_EQ(player.Text("CorrectText"), "Correct: 0");
    EXPECT_EQ(player.Text("IncorrectText"), "Incorrect: 3");
    // Only this counter changes between the two quizzes, and the screen is loaded again to show
    // it.
    Results().CorrectAnswersCounter = 7;
    Finish("Solo", 120);
    EXPECT_EQ(player.Text("CorrectText"), "Correct: 7");
}

TEST_F(ResultTest, KeepsTheBestScoreOnTheDevice) {
    Finish("Solo", 12);
    EXPECT_EQ(game.app.GetPrefs().GetInt("playerHighScore"), 12);
    Finish("Solo", 5);
    EXPECT_EQ(game.app.GetPrefs().GetInt("playerHighScore"), 12);
    // A bot wins this one with 40, yet 30 is kept: what counts is the player's own score, and in
    // any mode.
    Finish("Vs4", 30, 40);
    EXPECT_EQ(game.app.GetPrefs().GetInt("playerHighScore"), 30);
}

TEST_F(ResultTest, AnOfflineQuizLogsItsEvents) {
    Finish("Solo", 10);
    // The whole list is compared, so an extra event or another order fails as well.
    EXPECT_EQ(Logged(), (Events{{"Results Screen", "16"},
                                {"Multiplayer Results with playerCountAtLevelExecution is 0", "18"},
                                {"Single Player Results Screen", "19"}}));
}

TEST_F(ResultTest, AfterALonelyLobbyOnlyTheOnlineWayBackIsOffered) {
    // One player in the lobby means nobody joined. The online flag stays off, so the quiz counts
    // as offline and still ends with bots in the slots.
    game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = 1;
    Finish("Vs1", 10, 25);
    // The first three events are those of any offline quiz; the lonely lobby adds a fourth.
    EXPECT_EQ(Logged(), (Events{{"Results Screen", "16"},
                                {"Multiplayer Results with playerCountAtLevelExecution is 0", "18"},
                                {"Single Player Results Screen", "19"},
                                {"Multiplayer Results with playerCountAtLevelExecution is 1", "20"}}));
    EXPECT_EQ(Slots(), (std::vector<std::string>{"Bruno / Score: 25", "Ada / Score: 10"}));
    EXPECT_TRUE(player.Shown("OnlineMainMenuButton"));
    EXPECT_FALSE(player.Shown("TryAgainButton"));
    EXPECT_FALSE(player.Shown("OfflineMainMenuButton"));
    player.Click("OnlineMainMenuButton");
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
    // The flag that the menu sets once a name was given, so the player is not taken for a
    // newcomer.
    EXPECT_TRUE(game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag);
}

TEST_F(ResultTest, HidesTheChangeTopicButtonWhileTheModesAreHidden) {
    Finish("Solo", 1);
    EXPECT_TRUE(player.Shown("changeTopicButton"));
    // Normally the outcome of the menu's day count, set here by hand. The screen is loaded a
    // second time because the button's state is settled as it starts.
    FacebookAndPlayFabManager::Instance(game.app).modesHidden = true;
    Finish("Solo", 1);
    EXPECT_FALSE(player.Shown("changeTopicButton"));
}

// Besides the scores and texts, a case names the slot, 1 or 2, in which the opponent's picture
// must arrive.
struct DuelCase {
    const char* name;
    int player;
    int opponent;
    const char* outcome;
    std::vector<std::string> slots;
    int opponentSlot;
};

// The address of a player's picture on the social network, as a duel records the opponent's.
std::string PictureAddress(const test::ServerProcess& server, int side) {
    // The picture belongs to an account, so one is created first and its id goes into the address.
    httplib::Client client(server.Host(), server.HttpPort());
    auto made = client.Post("/social/accounts",
                            R"({"name":"Zed","email":"zed@example.org","password":"zed-secret-1"})",
                            "application/json");
    EXPECT_TRUE(made && made->status == 201) << (made ? made->body : "no answer");
    // A request that got no answer must not be read, so the id stays empty then. The failure is
    // already recorded by the line above.
    const std::string id = made ? nlohmann::json::parse(made->body).value("user_id", "") : "";
    // The size asked for is the width the tests later look for.
    return server.BaseUrl() + "/social/pictures/" + id + "?size=" + std::to_string(side);
}

// Each case runs its own server, which lasts for the whole test, because the picture is fetched
// after the screen is already showing.
class ResultDuels : public ResultTest, public ::testing::WithParamInterface<DuelCase> {
protected:
    test::ServerProcess server;
};

TEST_P(ResultDuels, ShowsTheOutcomeAndFetchesTheOpponentsPictureIntoTheirSlot) {
    const DuelCase& c = GetParam();
    FinishDuel(c.player, c.opponent, PictureAddress(server, 100));
    EXPECT_EQ(player.Text("WinOrLostText"), c.outcome);
    EXPECT_EQ(Slots(), c.slots);
    EXPECT_EQ(player.Text("ScoreTextPlayer1"), "Ada-> " + std::to_string(c.player));
    EXPECT_EQ(player.Text("ScoreTextPlayer2"), "Zed-> " + std::to_string(c.opponent));
    EXPECT_TRUE(player.Shown("OnlineMainMenuButton"));
    EXPECT_FALSE(player.Shown("TryAgainButton"));
    EXPECT_FALSE(player.Shown("OfflineMainMenuButton"));
    EXPECT_TRUE(game.app.GetLog().Contains("Player 2 name first ->Zed"));
    EXPECT_TRUE(game.app.GetLog().Contains("Player 2 name Second ->Zed"));
    // Exactly two events: the ones for an offline quiz and for a single player must not appear
    // after a duel.
    EXPECT_EQ(Logged(), (Events{{"Results Screen", "16"},
                                {"Multiplayer Results with playerCountAtLevelExecution is 2", "17"}}));

    // Texts and slots are right from the first frame; the picture follows later and is waited for
    // in real time.
    ASSERT_TRUE(FramesUntil([&] { return PictureSide(c.opponentSlot) == 100; }))
        << "the opponent's picture never arrived";
    // 3 minus the slot gives the other one, 1 for 2 and 2 for 1: the picture must not land on the
    // player.
    EXPECT_NE(PictureSide(3 - c.opponentSlot), 100);
}

// In a draw the player stays on top, so the opponent is in slot 2, as after a win; only a defeat
// moves them to slot 1.
INSTANTIATE_TEST_SUITE_P(
    Scores, ResultDuels,
    ::testing::Values(DuelCase{"Draw", 7, 7, "DRAW", {"Ada / Score: 7", "Zed / Score: 7"}, 2},
                      DuelCase{"Lost", 3, 9, "LOSSER", {"Zed / Score: 9", "Ada / Score: 3"}, 1},
                      DuelCase{"Won", 9, 3, "WINNER", {"Ada / Score: 9", "Zed / Score: 3"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultTest, WithoutAPictureAddressTheOpponentKeepsTheGenericPortrait) {
    // Without a third argument the picture's address is empty, so the slot must keep its portrait.
    FinishDuel(7, 7);
    player.Wait(1);
    // Compared as pointers, so this also relies on LoadSprite giving the same sprite again for the
    // same path.
    EXPECT_EQ(SlotPicture(2), LoadSprite(game.app, "images/opponents/generic.png"));
    EXPECT_NE(SlotPicture(1), SlotPicture(2));
}

TEST_F(ResultTest, AFailedPictureDownloadLeavesTheGenericPortrait) {
    test::ServerProcess server;
    // No account was made on this new server, so the address leads to no picture and the download
    // fails.
    FinishDuel(3, 9, server.BaseUrl() + "/social/pictures/42");
    // Waiting for the logged message makes sure the download has ended; checked earlier, the
    // portrait would prove nothing.
    ASSERT_TRUE(
        FramesUntil([&] { return game.app.GetLog().Contains("The opponent's picture was not shown"); }));
    EXPECT_EQ(SlotPicture(1), LoadSprite(game.app, "images/opponents/generic.png"));
    player.Click("OnlineMainMenuButton");
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
}

TEST_F(ResultTest, APictureThatNeverComesLeavesTheScreenUsable) {
    // A port that takes connections and never answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one. A fixed number could clash with
    // another program.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Once the socket listens, the system completes incoming connections by itself, although
    // accept is never called. The download therefore connects and then waits.
    ASSERT_EQ(listen(silent, 4), 0);
    // Reads back the port the system chose, needed for the address below.
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);

    // The port is stored in network byte order and has to be turned round before it is printed.
    FinishDuel(7, 7, "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/picture.png");
    // Lets the screen run on with the download still pending, then the outcome and the way back
    // must work as usual.
    player.Wait(2);
    EXPECT_EQ(player.Text("WinOrLostText"), "DRAW");
    player.Click("OnlineMainMenuButton");
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
    EXPECT_FALSE(Online());
    // Closed only at the end: closing it earlier would end the connection and turn the silence
    // into an ordinary failure.
    close(silent);
}

TEST_F(ResultTest, TheScreenWearsTheAccountManagersLook) {
    auto& look = FacebookAndPlayFabManager::Instance(game.app);
    // Three different sprites, so an element wearing the wrong one is noticed.
    look.genericTitleButtonImage = Picture(5);
    look.genericButtonImage = Picture(6);
    look.genericRateUsButtonImage = Picture(7);
    look.genericTitleButtonText->color = {0.1f, 0.2f, 0.3f, 1};
    look.genericButtonText->color = {0.4f, 0.5f, 0.6f, 1};
    // Comes after the look is set, since the screen copies it from the manager.
    Finish("Solo", 10);
    auto picture = [&](const std::string& name) {
        return player.Element(name).GetComponent<engine::Image>()->sprite;
    };
    EXPECT_EQ(picture("titleButton"), look.genericTitleButtonImage);
    EXPECT_EQ(player.Tint("titleButtonText"), look.genericTitleButtonText->color);
    EXPECT_EQ(picture("RateUsButton"), look.genericRateUsButtonImage);
    // This button has a picture of its own but shares the text colour of the ordinary buttons.
    EXPECT_EQ(player.Tint("rateUsButtonText"), look.genericButtonText->color);
    for (const char* pair :
         {"Player1Background", "Player2Background", "Player3Background", "Player4Background", "shareButton",
          "OnlineMainMenuButton", "OfflineMainMenuButton", "TryAgainButton", "changeTopicButton"}) {
        EXPECT_EQ(picture(pair), look.genericButtonImage) << pair;
    }
    for (const char* label : {"Player1BackgroundText", "shareButtonText", "onlineMainMenuButtonText",
                              "offlineMainMenuButtonText", "tryAgainButtonText", "changeTopicButtonText"}) {
        EXPECT_EQ(player.Tint(label), look.genericButtonText->color) << label;
    }
    // The review's buttons and the report's wear it too.
    for (const char* button : {"ReviewAnswersButton", "ReviewBackButton", "ReportReason_wrong_answer",
                               "ReportReason_typo", "ReportCancelButton", "ReportSendButton"}) {
        EXPECT_EQ(picture(button), look.genericButtonImage) << button;
        // These buttons are checked through their own label, not by the name of a separate text
        // element.
        EXPECT_EQ(player.Element(button).GetComponent<engine::Button>()->Label()->color,
                  look.genericButtonText->color)
            << button;
    }
}

TEST_F(ResultTest, RateOpensTheGamesStorePage) {
    Finish("Solo", 10);
    // Forgets the sounds of the screen's start, so exactly one click remains to be counted.
    game.app.GetAudio().ClearPlays();
    player.Click("RateUsButton");
    EXPECT_EQ(game.app.GetWeb().OpenedUrls(), (std::vector<std::string>{GameSettings().storeUrl}));
    EXPECT_EQ(Logged().back(), (Event{"RateUs Result Button Clicked", "24"}));
    ASSERT_EQ(game.app.GetAudio().Plays().size(), 1u);
    EXPECT_EQ(game.CurrentScene(), "Result");
}

// One way off the screen, with what must hold afterwards: the scene, the events, a click sound,
// the online flag, the flag for a known name and the advert.
struct WayCase {
    const char* name;
    bool online;
    const char* button;  // null: the Escape key
    const char* scene;
    std::vector<Event> events;  // logged after the screen's own
    bool clicks;
    bool onlineAfter;
    bool nameFlag;
    bool advert;
};

class ResultWays : public ResultTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ResultWays, EachWayOnLoadsItsSceneAndSetsItsFlags) {
    const WayCase& c = GetParam();
    if (c.online) {
        FinishDuel(5, 5);
    } else {
        Finish("Solo", 5);
    }
    // Cleared after the screen has opened, so a true value at the end can come only from the way
    // that was taken.
    game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag = false;
    // Marks where the screen's own events end; everything logged from here on belongs to the way
    // that was taken.
    const size_t before = Logged().size();
    game.app.GetAudio().ClearPlays();
    if (c.button != nullptr) {
        player.Click(c.button);
    } else {
        player.Key(engine::Key::Escape);
    }
    EXPECT_EQ(game.CurrentScene(), c.scene);
    EXPECT_EQ(Events(Logged().begin() + static_cast<long>(before), Logged().end()), c.events);
    bool clicked = false;
    for (const auto& play : game.app.GetAudio().Plays()) {
        // Looks for a clip with "click" in its name instead of counting sounds, so other sounds
        // after the change of scene don't disturb it.
        clicked = clicked || play.clip.find("click") != std::string::npos;
    }
    EXPECT_EQ(clicked, c.clicks);
    EXPECT_EQ(Online(), c.onlineAfter);
    EXPECT_EQ(game.app.Statics<GameControllerMainMenu::Shared>().setNameFlag, c.nameFlag);
    EXPECT_EQ(player.Shown("AdvertPanel"), c.advert);
}

// The ways to the main menu set the name flag and show no advert; trying again and changing the
// topic do the reverse. Changing the topic is the one way without a click sound. Escape clicks
// like a button but logs no event, and the online flag ends up off in all six cases.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ResultWays,
    ::testing::Values(WayCase{"TryAgain",
                              false,
                              "TryAgainButton",
                              "Level1",
                              {{"Results Try Again Button Clicked", "21"}},
                              true,
                              false,
                              false,
                              true},
                      WayCase{"OfflineMainMenu",
                              false,
                              "OfflineMainMenuButton",
                              "MainMenu",
                              {{"Results Offline Main Menu Button Clicked", "22"}},
                              true,
                              false,
                              true,
                              false},
                      WayCase{"OnlineMainMenu",
                              true,
                              "OnlineMainMenuButton",
                              "MainMenu",
                              {{"Results Online Main Menu Button Clicked", "23"}},
                              true,
                              false,
                              true,
                              false},
                      WayCase{"ChangeTopic",
                              false,
                              "changeTopicButton",
                              "Categories",
                              {{"Change Topic Button Click", "240"}},
                              false,
                              false,
                              false,
                              true},
                      WayCase{"EscapeOffline", false, nullptr, "MainMenu", {}, true, false, true, false},
                      WayCase{"EscapeOnline", true, nullptr, "MainMenu", {}, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the quiz was a duel, how the player leaves, and whether the room connection must still
// be open afterwards.
struct ConnectionCase {
    const char* name;
    bool online;
    const char* button;  // null: the Escape key
    bool connectedAfter;
};

class ResultConnection : public ::testing::TestWithParam<ConnectionCase> {};

// Only the online ways back end the room connection; after a lonely lobby's quiz the offline key leaves it
// for the main menu to close.
TEST_P(ResultConnection, OnlyTheOnlineWaysBackDisconnect) {
    const ConnectionCase& c = GetParam();
    test::ConnectedGame game;
    // The menu itself closes the connection as it starts; here it is a bare scene.
    game.app.GetSceneManager().Register("MainMenu", 0, [](engine::Scene&) {});
    // The connection has to be open before the screen loads, or its end would prove nothing.
    ASSERT_TRUE(game.Connect());
    game.app.GetPrefs().SetString("GameMode", "Vs1");
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = c.online;
    // A duel counts two players and a lonely lobby one. Both offer the online button, though the
    // flag is on only after the duel.
    game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = c.online ? 2 : 1;
    game.player.Load("Result");
    game.player.Frames(1);
    if (c.button != nullptr) {
        game.player.Click(c.button);
    } else {
        game.player.Key(engine::Key::Escape);
    }
    EXPECT_EQ(game.app.GetSceneManager().CurrentSceneName(), "MainMenu");
    if (c.connectedAfter) {
        // Closing takes some frames, so thirty go by before the connection is taken to have stayed
        // open; a check right after the key could pass too early.
        game.player.Frames(30);
        EXPECT_TRUE(game.Client().IsConnected());
    } else {
        EXPECT_TRUE(game.FramesUntil([&] { return !game.Client().IsConnected(); }));
    }
    // Holds for each way, also where the connection is kept: leaving the room and ending online
    // play are separate steps.
    EXPECT_FALSE(game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
}

// After a lonely lobby the two ways differ: the online button disconnects, while Escape follows
// the offline way and keeps the connection.
INSTANTIATE_TEST_SUITE_P(
    Ways, ResultConnection,
    ::testing::Values(ConnectionCase{"OnlineButtonAfterADuel", true, "OnlineMainMenuButton", false},
                      ConnectionCase{"EscapeAfterADuel", true, nullptr, false},
                      ConnectionCase{"OnlineButtonAfterALonelyLobby", false, "OnlineMainMenuButton", false},
                      ConnectionCase{"EscapeAfterALonelyLobby", false, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyra
