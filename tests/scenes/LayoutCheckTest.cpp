// Every screen on every window shape: 9:16, 3:4 and 2:3 portrait phones and a 1280 x 720 desktop window.
// Each case brings a scene to a state a player meets, renders it headless with the software renderer
// (the pictures stay under the build folder, layout/<scene>-<state>-<w>x<h>.png, for a person to look at)
// and checks what is on screen: every visible element lies inside the window, every text fits its box at
// the size it is drawn with the real font, and no two controls a player can press overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/internal/HeadlessPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/DailyQuiz.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/LoadingPanel.h"
#include "menus/TopicProgress.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "quiz/QuestionBank.h"
#include "scenes/Assets.h"
#include "sdk/room/InMemoryRoomServer.h"
#include "sdk/room/RoomClient.h"
#include "services/FacebookAndPlayFabManager.h"
#include "support/GameApp.h"
#include "support/ScrollTo.h"
#include "tests/scenes/FilledLists.h"

namespace tallyra {
namespace {

namespace fs = std::filesystem;
using engine::Rect;

// The longest question and the four longest options of the whole bank: what the quiz's boxes must hold.
struct LongestTexts {
    std::string question;
    std::vector<std::string> options;
};

const LongestTexts& Longest() {
    static const LongestTexts longest = [] {
        static const std::regex kQuoted(R"('((?:[^']|'')*)')");
        LongestTexts found;
        std::vector<std::string> options;
        for (const BankCategory& category : QuestionBank::Categories()) {
            for (std::string_view statement : QuestionBank::StatementsFor(category.key)) {
                const std::string line(statement);
                std::vector<std::string> values;
                for (auto it = std::sregex_iterator(line.begin(), line.end(), kQuoted);
                     it != std::sregex_iterator(); ++it) {
                    values.push_back(std::regex_replace((*it)[1].str(), std::regex("''"), "'"));
                }
                if (values.size() != 6) {
                    continue;
                }
                if (values[1].size() > found.question.size()) {
                    found.question = values[1];
                }
                options.insert(options.end(), values.begin() + 2, values.end());
            }
        }
        std::sort(options.begin(), options.end(),
                  [](const auto& a, const auto& b) { return a.size() > b.size(); });
        options.resize(4);
        found.options = options;
        return found;
    }();
    return longest;
}

// The longest name a player can give (the name field takes 24 characters), in wide letters.
constexpr const char* kLongName = "WWWWWWWWWWWWWWWWWWWWWWWW";

struct Shape {
    int width;
    int height;
};

struct Screen {
    const char* scene;
    const char* state;
    std::function<void(test::GameApp&)> open;
    // The other players a filled list shows, made on the real server whose address it gives; the game then
    // plays on that server instead of the in-memory rooms.
    std::function<test::ServerProcess&(test::RoomHolders&)> world = nullptr;
    // What this screen must show beyond the checks of every screen, one line a fault.
    std::function<std::vector<std::string>(test::GameApp&)> shows = nullptr;
};

test::ServerProcess& BoardWorld(test::RoomHolders&) {
    test::ServerProcess& server = test::SharedServer();
    test::Board::MakeOnce(server);
    return server;
}

// The leaderboard with every row of its page named and pictured.
void FillBoard(test::GameApp& game, int rows) {
    ASSERT_TRUE(test::UntilAnswered(game.app, [&] { return test::Board::RowsFilled(game, rows); }))
        << "the rows never filled in";
    // The pictures answer after the names; a few more frames of the wall clock for them.
    test::UntilAnswered(
        game.app, [] { return false; }, 0.5);
}

test::ServerProcess& LobbyWorld(test::RoomHolders& holders) {
    holders.Lobby(test::LobbyRooms());
    return holders.Server();
}

test::ServerProcess& BrowserWorld(test::RoomHolders& holders) {
    std::vector<test::RoomHolders::Room> rooms;
    const std::vector<std::string> names = {test::kLongestName, test::kLongFieldName, "Room3", "Room7",
                                            "Room9"};
    for (int i = 0; i < 8; ++i) {
        rooms.push_back({i < 5 ? names[i] : "Arena" + std::to_string(i),
                         i % 3 == 1,
                         true,
                         {{"mode", std::int32_t{i % 3}}, {"map", std::int32_t{i % 4}}}});
    }
    holders.Browser(rooms);
    return holders.Server();
}

// The quiz is ready for an answer: its set-up overlay has gone and the options can be pressed.
bool ReadyToAnswer(test::GameApp& game) {
    try {
        return !game.player.Shown("GameSettingCanvas") && game.player.Interactable("ButtonA");
    } catch (const engine::PlayerError&) {
        return false;  // the quiz canvas comes a frame after the scene
    }
}

void ShowQuestion(test::GameApp& game, const char* mode, bool longest) {
    game.StandIn("Result", 3);
    game.app.GetPrefs().SetString("GameMode", mode);
    game.app.GetPrefs().SetString("SelectedCategory", "Geeology");
    game.app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName = kLongName;
    game.player.Load("Level1");
    ASSERT_TRUE(game.app.RunUntil([&] { return ReadyToAnswer(game); }, 10));
    if (longest) {
        // The bank's longest texts, as the controller would show them.
        auto& question = game.player.Element("Question").GetComponent<engine::Text>()->text;
        question = Longest().question;
        const char* letters[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            game.player.Element(std::string("Option") + letters[i]).GetComponent<engine::Text>()->text =
                Longest().options[i];
        }
    }
}

void ShowResults(test::GameApp& game, const char* mode, bool online = false, int playersInTheRoom = 0) {
    game.StandIn("Categories", 1);
    game.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = online;
    game.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = playersInTheRoom;
    game.app.Statics<GetNameScript::Shared>().Username = kLongName;
    game.app.Statics<GetNameScript::Shared>().Player2Name = kLongName;
    game.app.GetPrefs().SetString("GameMode", mode);
    auto& results = game.app.Statics<MultiPlayerGameController::Shared>();
    results.Player1Name = kLongName;
    results.Bot2Name = kLongName;
    results.Player2Name = kLongName;
    results.Player2Score = 55;
    results.Bot3Name = "Clara";
    results.Bot4Name = "Dmitri";
    results.Bot2Sprite = LoadSprite(game.app, "images/opponents/male_1.png");
    results.Bot3Sprite = LoadSprite(game.app, "images/opponents/female_2.png");
    results.Bot4Sprite = LoadSprite(game.app, "images/opponents/male_3.png");
    results.Player1Score = -1230;
    results.Bot2Score = 12345;
    results.Bot3Score = 150;
    results.Bot4Score = 0;
    results.CorrectAnswersCounter = 10;
    results.WrongAnswersCounter = 10;
    game.player.Load("Result");
    game.player.Frames(1);
}

// Ten asked questions of the bank's longest texts: right, wrong and timed-out answers in turn.
void AskLongest(test::GameApp& game) {
    auto& asked = game.app.Statics<MultiPlayerGameController::Shared>().Asked;
    asked.clear();
    for (int i = 0; i < 10; ++i) {
        const std::string& right = Longest().options[static_cast<size_t>(i % 4)];
        const std::string& other = Longest().options[static_cast<size_t>((i + 1) % 4)];
        asked.push_back({i, "geeology", std::to_string(100 + i), Longest().question, right, i % 3 != 2,
                         i % 3 == 0 ? right : other, i % 3 == 0});
    }
}

// Progress in the topics with the longest names and the widest figures a quiz gives.
void PlayedLongTopics(test::GameApp& game) {
    TopicProgress progress = TopicProgress::Load(game.app);
    const char* keys[] = {"Classification of Folds and Miscellaneous Types",
                          "Geological Joints Classification and Terminology",
                          "Mass Movements, Dams and Geological Characteristics", "Geeology"};
    for (int i = 0; i < 25; ++i) {
        progress.Add(keys[i % 4], i % 2 == 0 ? "Online" : "Solo", i % 3 == 0 ? -1500 : 3750, 7, 9,
                     "2026-12-25");
    }
    progress.Save(game.app);
}

void OpenMenu(test::GameApp& game) {
    game.app.GetSceneManager().LoadScene(0);
    game.player.Frames(2);
}

void OpenNamedMenu(test::GameApp& game) {
    OpenMenu(game);
    game.player.Type("nameField", kLongName);
    game.player.Click("ContinueAsGuestButton");
}

// Where an element shows: its rectangle in pixels, cut to the masks above it (empty when masked away).
Rect Shown(const engine::Object& object, engine::Vec2 screen) {
    Rect rect = engine::Canvas::ReferenceToScreen(engine::RectTransform::Place(object).rect, screen);
    for (const engine::Object* above = object.Parent(); above != nullptr; above = above->Parent()) {
        if (above->GetComponent<engine::RectMask>() == nullptr) {
            continue;
        }
        const Rect mask =
            engine::Canvas::ReferenceToScreen(engine::RectTransform::Place(*above).rect, screen);
        const float left = std::max(rect.x, mask.x);
        const float top = std::max(rect.y, mask.y);
        const float right = std::min(rect.x + rect.width, mask.x + mask.width);
        const float bottom = std::min(rect.y + rect.height, mask.y + mask.height);
        rect = {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
    return rect;
}

bool Draws(const engine::Object& object) {
    const auto* image = object.GetComponent<engine::Image>();
    const auto* text = object.GetComponent<engine::Text>();
    return (image != nullptr && image->enabled && image->DrawColor().a > 0) ||
           (text != nullptr && text->enabled && !text->text.empty() && text->color.a > 0);
}

bool IsAncestor(const engine::Object& above, const engine::Object& object) {
    for (const engine::Object* up = object.Parent(); up != nullptr; up = up->Parent()) {
        if (up == &above) {
            return true;
        }
    }
    return false;
}

bool Covers(const Rect& outer, const Rect& inner) {
    constexpr float kSlack = 1;
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kSlack = 1;
    return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > kSlack &&
           std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > kSlack;
}

std::string Describe(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

// ---- What particular screens must show ----

Rect LayoutOf(test::GameApp& game) {
    return engine::Canvas::ReferenceToScreen(engine::Canvas::ReferenceRect(), game.app.ScreenSize());
}

Rect ShownRect(test::GameApp& game, const std::string& name) {
    return Shown(game.player.Element(name), game.app.ScreenSize());
}

// Every drawn element of the screen with its rectangle, in draw order, but for pictures over the whole
// layout (backgrounds and backdrops).
std::vector<std::pair<const engine::Object*, Rect>> DrawnParts(test::GameApp& game) {
    const engine::Vec2 screen = game.app.ScreenSize();
    const Rect layout = LayoutOf(game);
    std::vector<std::pair<const engine::Object*, Rect>> parts;
    for (const engine::Object* object : game.app.GetEventSystem().ElementsInDrawOrder()) {
        if (object->GetComponent<engine::RectTransform>() == nullptr || !Draws(*object)) {
            continue;
        }
        const Rect rect = Shown(*object, screen);
        if (rect.width > 0 && rect.height > 0 && !Covers(rect, layout)) {
            parts.push_back({object, rect});
        }
    }
    return parts;
}

// The results: no band of the layout between two shown rows is left empty, the player's score is written
// once, and each row of buttons sits in the middle of the screen, with no hole where a hidden button was.
std::vector<std::string> ResultShows(test::GameApp& game) {
    std::vector<std::string> faults;
    const Rect layout = LayoutOf(game);
    auto parts = DrawnParts(game);

    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return a.second.y < b.second.y; });
    // A gap a tenth of the layout tall reads as a hole in the screen.
    const float kLongestGap = layout.height * 0.1f;
    float reached = parts.empty() ? 0 : parts.front().second.y + parts.front().second.height;
    for (const auto& [object, rect] : parts) {
        if (rect.y - reached > kLongestGap) {
            faults.push_back("an empty band of " + std::to_string(int(rect.y - reached)) + " px above " +
                             object->Name());
        }
        reached = std::max(reached, rect.y + rect.height);
    }

    const std::string score =
        "Score: " + std::to_string(game.app.Statics<MultiPlayerGameController::Shared>().Player1Score);
    int written = 0;
    for (const auto& part : parts) {
        const auto* text = part.first->GetComponent<engine::Text>();
        written += text != nullptr && text->text == score ? 1 : 0;
    }
    if (written != 1) {
        faults.push_back("\"" + score + "\" is written " + std::to_string(written) + " times");
    }

    // The shown buttons by rows (a row is the buttons whose middles are at one height).
    std::vector<std::pair<float, std::pair<float, float>>> rows;  // middle height, then left and right edge
    for (const auto& [object, rect] : parts) {
        if (object->GetComponent<engine::Button>() == nullptr) {
            continue;
        }
        const float middle = rect.y + rect.height / 2;
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const auto& r) { return std::abs(r.first - middle) < 2; });
        if (row == rows.end()) {
            rows.push_back({middle, {rect.x, rect.x + rect.width}});
        } else {
            row->second = {std::min(row->second.first, rect.x),
                           std::max(row->second.second, rect.x + rect.width)};
        }
    }
    for (const auto& [middle, edges] : rows) {
        const float off = (edges.first + edges.second) / 2 - (layout.x + layout.width / 2);
        // The rate button's jolt moves it by up to 20 layout units.
        if (std::abs(off) > layout.width * 0.03f) {
            faults.push_back("the buttons at " + std::to_string(int(middle)) + " px down sit " +
                             std::to_string(int(off)) + " px off the middle");
        }
    }
    return faults;
}

// The versus panel: each player's name shows under their portrait, and the two portraits keep equal
// margins to the sides of the layout.
std::vector<std::string> VersusShows(test::GameApp& game) {
    std::vector<std::string> faults;
    const Rect layout = LayoutOf(game);
    for (const char* name : {"PlayerNameText", "OpponentNameText"}) {
        if (!game.player.Shown(name) || game.player.Text(name).empty()) {
            faults.push_back(std::string(name) + " shows no name");
        }
    }
    const Rect opponent = ShownRect(game, "OpponentImage");
    const Rect player = ShownRect(game, "PlayerImage");
    const float left = opponent.x - layout.x;
    const float right = layout.x + layout.width - (player.x + player.width);
    if (std::abs(left - right) > 2 || left < layout.width * 0.03f) {
        faults.push_back("the portraits sit " + std::to_string(left) + " px and " + std::to_string(right) +
                         " px from the sides");
    }
    return faults;
}

// The profile corner: one of "Log in" and "Log out", the one that fits the login, and the menu greeting
// the account's name while logged in.
std::vector<std::string> CornerShows(test::GameApp& game) {
    std::vector<std::string> faults;
    const auto& manager = FacebookAndPlayFabManager::Instance(game.app);
    const bool in = game.player.Shown("LogoutButton");
    if (in == game.player.Shown("LogInButton")) {
        faults.push_back(in ? "both \"Log in\" and \"Log out\" show"
                            : "neither \"Log in\" nor \"Log out\" shows");
    }
    if (in != manager.IsLoggedOnPlayFab) {
        faults.push_back(std::string(in ? "\"Log out\"" : "\"Log in\"") + " shows while " +
                         (manager.IsLoggedOnPlayFab ? "logged in" : "logged out"));
    }
    if (manager.IsLoggedOnFacebook && game.player.Shown("welcomeTextGameObject") &&
        game.player.Text("welcomeTextGameObject") != "Welcome: " + manager.FacebookUserName) {
        faults.push_back("the menu greets \"" + game.player.Text("welcomeTextGameObject") +
                         "\" under the account " + manager.FacebookUserName);
    }
    return faults;
}

// The lobby's name panel, a name given and connected; the quiz the lobby starts stands in.
void ConnectFromTheLobby(test::GameApp& game) {
    game.StandIn("Level1", 2);
    game.player.Load("Lobby2Scene");
    game.player.Frames(2);
    game.player.Type("NameStartingPanel", kLongName);
    game.player.Click("ConnectButton");
}

test::ServerProcess& VersusWorld(test::RoomHolders& holders) {
    // One open room, which the automatic search joins: its maker is the opponent.
    holders.Lobby({{test::kLongFieldName, false, true, {}}});
    return holders.Server();
}

// A year of daily quizzes of a five-digit score, the last on `last`.
void PlayedDailyQuizzes(test::GameApp& game, long long last) {
    DailyRecord record = DailyRecord::Load(game.app);
    for (long long day = last - 364; day <= last; ++day) {
        record.Add(day, 12345);
    }
    record.Save(game.app);
}

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"MainMenu", "name", OpenMenu},
        {"MainMenu", "menu", OpenNamedMenu},
        {"MainMenu", "modes",
         [](test::GameApp& game) {
             OpenNamedMenu(game);
             game.player.Click("gameModesButton");
         }},
        {"MainMenu", "settings",
         [](test::GameApp& game) {
             OpenNamedMenu(game);
             game.player.Click("settings");
         }},
        // The knobs at both ends of their tracks.
        {"MainMenu", "volumes",
         [](test::GameApp& game) {
             OpenNamedMenu(game);
             game.player.Click("settings");
             game.player.Slide("musicVolumeSlider", 0);
             game.player.Slide("soundVolumeSlider", 1);
             game.player.Frames(1);
         }},
        {"MainMenu", "stats",
         [](test::GameApp& game) {
             PlayedLongTopics(game);
             game.app.GetPrefs().SetInt("playerHighScore", 3750);
             OpenNamedMenu(game);
             game.player.Click("yourStatsButton");
         }},
        // A run of a year of daily quizzes up to yesterday: the daily button's longest label.
        {"MainMenu", "streak",
         [](test::GameApp& game) {
             PlayedDailyQuizzes(game, DailyQuiz::Today(game.app) - 1);
             OpenNamedMenu(game);
         }},
        // The day's quiz played already: its result panel.
        {"MainMenu", "daily",
         [](test::GameApp& game) {
             PlayedDailyQuizzes(game, DailyQuiz::Today(game.app));
             OpenNamedMenu(game);
             game.player.Click("dailyQuizButton");
         }},
        {"MainMenu", "about",
         [](test::GameApp& game) {
             OpenNamedMenu(game);
             game.player.Click("aboutUs");
         }},
        {"Level1", "advert",
         [](test::GameApp& game) {
             game.StandIn("Result", 3);
             OpenNamedMenu(game);
             game.player.Click("quickStartButton");
             ASSERT_TRUE(game.app.RunUntil([&] { return game.player.Shown("AdvertPanel"); }, 10));
         }},
        {"Categories", "top",
         [](test::GameApp& game) {
             game.player.Load("Categories");
             game.player.Frames(1);
         }},
        {"Categories", "end",
         [](test::GameApp& game) {
             game.player.Load("Categories");
             game.player.Frames(1);
             test::ScrollTo(game.app, "HalloweenButton");
         }},
        {"Categories", "progress",
         [](test::GameApp& game) {
             PlayedLongTopics(game);
             game.player.Load("Categories");
             game.player.Frames(1);
             test::ScrollTo(game.app, "MassMovementsDamsAndGeologicalCharacteristicsButton");
         }},
        {"GameModes", "modes",
         [](test::GameApp& game) {
             game.player.Load("GameModes");
             game.player.Frames(1);
         }},
        {"Level1", "solo", [](test::GameApp& game) { ShowQuestion(game, "Solo", true); }},
        {"Level1", "vs4", [](test::GameApp& game) { ShowQuestion(game, "Vs4", true); }},
        {"Level1", "answered",
         [](test::GameApp& game) {
             ShowQuestion(game, "Vs1", false);
             game.player.Click("ButtonA");
         }},
        {"Result", "solo", [](test::GameApp& game) { ShowResults(game, "Solo"); }, nullptr, ResultShows},
        {"Result", "vs4", [](test::GameApp& game) { ShowResults(game, "Vs4"); }, nullptr, ResultShows},
        {"Result", "online", [](test::GameApp& game) { ShowResults(game, "Vs1", true, 2); }, nullptr,
         ResultShows},
        // The online search found nobody: a quiz against the computer, still connected.
        {"Result", "fallback", [](test::GameApp& game) { ShowResults(game, "Vs1", false, 1); }, nullptr,
         ResultShows},
        {"Result", "newbest",
         [](test::GameApp& game) {
             game.app.GetPrefs().SetString("SelectedCategory", "Geeology");
             TopicProgress progress = TopicProgress::Load(game.app);
             progress.Add("Geeology", "Solo", -1500, 0, 10, "2026-12-24");
             progress.Save(game.app);
             AskLongest(game);
             ShowResults(game, "Solo");
         },
         nullptr, ResultShows},
        {"Result", "review",
         [](test::GameApp& game) {
             AskLongest(game);
             ShowResults(game, "Vs1");
             game.player.Click("ReviewAnswersButton");
         }},
        {"Result", "reviewend",
         [](test::GameApp& game) {
             AskLongest(game);
             ShowResults(game, "Solo");
             game.player.Click("ReviewAnswersButton");
             test::ScrollTo(game.app, "ReviewReportButton10");
         }},
        {"Result", "report",
         [](test::GameApp& game) {
             AskLongest(game);
             ShowResults(game, "Solo");
             game.player.Click("ReviewAnswersButton");
             game.player.Click("ReviewReportButton1");
             game.player.Click("ReportReason_several_right");
             game.player.Type("ReportNoteField", std::string(140, 'W'));
         }},
        {"Lobby2Scene", "name",
         [](test::GameApp& game) {
             game.player.Load("Lobby2Scene");
             game.player.Frames(2);
         }},
        {"Lobby2Scene", "waiting",
         [](test::GameApp& game) {
             ConnectFromTheLobby(game);
             ASSERT_TRUE(game.app.RunUntil([&] { return game.player.Shown("LoadingPanel"); }, 10));
             game.player.Wait(1);
         }},
        {"02_LeaderboardMenu", "board",
         [](test::GameApp& game) {
             game.player.Load("02_LeaderboardMenu");
             game.player.Frames(2);
         }},
        // The first global page, ten rows from the longest name and the largest score down.
        {"MainMenu", "leaderboard",
         [](test::GameApp& game) {
             ASSERT_NO_FATAL_FAILURE(test::Board::LogIn(game));
             game.player.Click("leaderBoard");
             ASSERT_NO_FATAL_FAILURE(FillBoard(game, 10));
         },
         BoardWorld},
        // The daily quiz's board of the day, ten rows from the longest name down, the player's rank under
        // them.
        {"MainMenu", "dailyboard",
         [](test::GameApp& game) {
             ASSERT_NO_FATAL_FAILURE(test::Board::LogIn(game));
             game.app.Statics<GameControllerMainMenu::Clock>().now = [] { return test::Board::kDailyAt; };
             game.player.Click("leaderBoard");
             ASSERT_NO_FATAL_FAILURE(FillBoard(game, 10));
             game.player.Click("leaderboardDailyButton");
             ASSERT_TRUE(test::UntilAnswered(game.app, [&] {
                 return game.player.Interactable("leaderboardDailyButton") && game.player.Shown("OwnRankRow");
             })) << "the daily board never came";
             ASSERT_NO_FATAL_FAILURE(FillBoard(game, 10));
         },
         BoardWorld},
        // Back on the menu from a quiz, logged in.
        {"MainMenu", "account",
         [](test::GameApp& game) {
             ASSERT_NO_FATAL_FAILURE(test::Board::LogIn(game));
             ShowResults(game, "Solo");
             game.player.Click("OfflineMainMenuButton");
             game.player.Frames(2);
         },
         BoardWorld, CornerShows},
        // An opponent in the room and the countdown near its end: both portraits and the sign are in.
        {"Lobby2Scene", "versus",
         [](test::GameApp& game) {
             ConnectFromTheLobby(game);
             auto& panel = *game.player.Element("LoadingPanel").GetComponent<LoadingPanel>();
             ASSERT_TRUE(test::UntilAnswered(game.app, [&] {
                 const auto* room = game.app.Service<sdk::room::RoomClient>().CurrentRoom();
                 return game.player.Shown("LoadingPanel") && room != nullptr && room->PlayerCount() == 2 &&
                        panel.LoadingTime <= 5;
             })) << "the search never met the room's maker";
             // The count of a player who waited alone from the start: every picture slides in.
             panel.LoadingTime = 21;
             ASSERT_TRUE(game.app.RunUntil([&] { return panel.LoadingTime == 1; }, 30));
         },
         VersusWorld, VersusShows},
        // The player and three friends.
        {"02_LeaderboardMenu", "friends",
         [](test::GameApp& game) {
             ASSERT_NO_FATAL_FAILURE(test::Board::LogIn(game));
             game.player.Load("02_LeaderboardMenu");
             game.player.Frames(1);
             game.player.Slide("LeaderboardFilter", 0);
             ASSERT_NO_FATAL_FAILURE(FillBoard(game, 4));
         },
         BoardWorld},
        // The automatic search is refused by a full room and the list shows the twelve rooms.
        {"Lobby2Scene", "rooms",
         [](test::GameApp& game) {
             game.player.Load("Lobby2Scene");
             game.player.Frames(2);
             game.player.Type("NameStartingPanel", kLongName);
             game.player.Click("ConnectButton");
             ASSERT_TRUE(test::UntilAnswered(game.app, [&] {
                 return game.player.Shown("LobbyPanel") &&
                        test::ShownRows(game, "RoomsListPanel").size() == 12;
             })) << "the room list never filled in";
             game.player.Frames(1);
         },
         LobbyWorld},
        // Drawn by the immediate-mode pass only: the picture is kept for a person to look at.
        {"RoomBrowser", "filled",
         [](test::GameApp& game) {
             game.player.Load("RoomBrowser");
             auto& client = game.app.Service<sdk::room::RoomClient>();
             ASSERT_TRUE(test::UntilAnswered(game.app, [&] {
                 return client.InLobby() && client.RoomList().size() == 8;
             })) << "the browser's lobby never listed the rooms";
             game.player.Frames(2);
         },
         BrowserWorld},
        // Drawn by the immediate-mode pass only: the picture is kept for a person to look at.
        {"RoomBrowser", "rooms",
         [](test::GameApp& game) {
             game.player.Load("RoomBrowser");
             game.player.Wait(1);
         }},
        {"SinglePlayer", "question",
         [](test::GameApp& game) {
             game.app.GetPrefs().SetString("SelectedCategory", "Geeology");
             game.player.Load("SinglePlayer");
             // The first question and its options are up.
             ASSERT_TRUE(game.app.RunUntil(
                 [&] { return game.player.Interactable("ButtonA") && !game.player.Text("OptionA").empty(); },
                 10));
             game.player.Element("Question").GetComponent<engine::Text>()->text = Longest().question;
         }},
    };
    return screens;
}

// What is wrong with the screen as it stands, one line a fault.
std::vector<std::string> LayoutFaults(engine::App& app, engine::Renderer& renderer) {
    const engine::Vec2 screen = app.ScreenSize();
    const Rect window{0, 0, screen.x, screen.y};
    const Rect layout = engine::Canvas::ReferenceToScreen(engine::Canvas::ReferenceRect(), screen);
    std::vector<std::string> faults;
    struct Control {
        const engine::Object* object;
        Rect rect;
        bool blocker;  // a layer that takes the presses meant for what lies below it
        bool target;   // a control a player can press
    };
    std::vector<Control> controls;
    // What a player reads or presses, in draw order: the texts and controls; and the sliders' handles.
    std::vector<std::pair<const engine::Object*, Rect>> readable;
    std::vector<std::pair<const engine::Slider*, Rect>> handles;

    for (const engine::Object* object : app.GetEventSystem().ElementsInDrawOrder()) {
        if (object->GetComponent<engine::RectTransform>() == nullptr) {
            continue;
        }
        const Rect rect = Shown(*object, screen);
        if (rect.width <= 0 || rect.height <= 0) {
            continue;
        }
        if (Draws(*object) && !Covers(window, rect)) {
            faults.push_back(object->Name() + " lies outside the window: " + Describe(rect));
        }
        if (const auto* text = object->GetComponent<engine::Text>();
            text != nullptr && text->enabled && !text->text.empty() && text->color.a > 0) {
            const engine::Renderer::TextExtent extent = renderer.MeasureText(*text, screen);
            if (float(extent.width) > extent.box.width + 1 || float(extent.height) > extent.box.height + 1) {
                std::ostringstream out;
                out << object->Name() << " \"" << text->text << "\" needs " << extent.width << " x "
                    << extent.height << " px at " << extent.fontPixels << " px, its box is "
                    << extent.box.width << " x " << extent.box.height;
                faults.push_back(out.str());
            }
        }
        // What lies under an overlay, or under a picture or control over the whole layout, takes no press.
        const auto* control = object->GetComponent<engine::Selectable>();
        const auto* picture = object->GetComponent<engine::Image>();
        const bool target = control != nullptr && control->IsInteractable();
        const bool catches = target || (picture != nullptr && picture->enabled && picture->raycastTarget);
        const bool blocker =
            object->GetComponent<engine::Overlay>() != nullptr || (catches && Covers(rect, layout));
        if (target || blocker) {
            controls.push_back({object, rect, blocker, target});
        }
        if (Draws(*object) && (target || object->GetComponent<engine::Text>() != nullptr)) {
            readable.push_back({object, rect});
        }
        // A slider shows where it stands by its handle.
        if (const auto* slider = object->GetComponent<engine::Slider>();
            slider != nullptr && slider->handleRect != nullptr) {
            const Rect handle = Shown(slider->handleRect->GetObject(), screen);
            if (handle.width < 2 || handle.height < 2) {
                faults.push_back(object->Name() + "'s handle does not show: " + Describe(handle));
            }
            // At either end the handle stays over its track.
            if (handle.x < rect.x - 1 || handle.x + handle.width > rect.x + rect.width + 1) {
                faults.push_back(object->Name() + "'s handle " + Describe(handle) + " runs past its track " +
                                 Describe(rect));
            }
            handles.push_back({slider, handle});
        }
    }

    const auto order = app.GetEventSystem().ElementsInDrawOrder();
    const auto drawnBefore = [&](const engine::Object* first, const engine::Object* second) {
        return std::find(order.begin(), order.end(), first) < std::find(order.begin(), order.end(), second);
    };
    // Whether a blocker drawn later hides the element.
    const auto hidden = [&](const engine::Object* object, const Rect& rect) {
        return std::any_of(controls.begin(), controls.end(), [&](const Control& c) {
            return c.blocker && drawnBefore(object, c.object) && !IsAncestor(*c.object, *object) &&
                   Overlap(c.rect, rect);
        });
    };

    // A handle keeps clear of every text in sight but its slider's own.
    for (const auto& [slider, handle] : handles) {
        for (const auto& [object, rect] : readable) {
            if (object->GetComponent<engine::Text>() != nullptr &&
                !IsAncestor(slider->GetObject(), *object) && Overlap(handle, rect) && !hidden(object, rect)) {
                faults.push_back(slider->GetObject().Name() + "'s handle " + Describe(handle) + " touches " +
                                 object->Name() + " " + Describe(rect));
            }
        }
    }

    // A layer with controls of its own over texts or controls of the screen beneath hides them: a backdrop
    // that lets them show through mixes two screens' words under the player's eyes.
    for (const Control& layer : controls) {
        if (!layer.blocker) {
            continue;
        }
        const bool ownControls = std::any_of(controls.begin(), controls.end(), [&](const Control& c) {
            return c.target && IsAncestor(*layer.object, *c.object);
        });
        const auto beneath = std::find_if(readable.begin(), readable.end(), [&](const auto& part) {
            return drawnBefore(part.first, layer.object) && !IsAncestor(*part.first, *layer.object) &&
                   Overlap(part.second, layer.rect);
        });
        if (!ownControls || beneath == readable.end()) {
            continue;
        }
        float backdrop = 0;
        for (const engine::Object* object : order) {
            const auto* image = object->GetComponent<engine::Image>();
            if ((object == layer.object || IsAncestor(*layer.object, *object)) && image != nullptr &&
                image->enabled && Covers(Shown(*object, screen), layer.rect)) {
                backdrop = std::max(backdrop, image->DrawColor().a);
            }
        }
        if (backdrop < 0.99f) {
            faults.push_back(layer.object->Name() + " lets " + beneath->first->Name() +
                             " show through (its backdrop's opacity is " + std::to_string(backdrop) + ")");
        }
    }

    // A control under a blocker drawn after it cannot be reached; the blocker itself is no target.
    std::vector<const Control*> targets;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].blocker || !controls[i].target) {
            continue;
        }
        bool covered = false;
        for (size_t j = i + 1; j < controls.size() && !covered; ++j) {
            covered = controls[j].blocker && !IsAncestor(*controls[j].object, *controls[i].object);
        }
        if (!covered) {
            targets.push_back(&controls[i]);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i + 1; j < targets.size(); ++j) {
            const Control& a = *targets[i];
            const Control& b = *targets[j];
            if (!IsAncestor(*a.object, *b.object) && !IsAncestor(*b.object, *a.object) &&
                Overlap(a.rect, b.rect)) {
                faults.push_back(a.object->Name() + " " + Describe(a.rect) + " overlaps " + b.object->Name() +
                                 " " + Describe(b.rect));
            }
        }
    }
    return faults;
}

class LayoutCheck : public testing::TestWithParam<std::tuple<size_t, Shape>> {};

TEST_P(LayoutCheck, EverythingShowsInsideTheWindowFitsItsBoxAndNoButtonsOverlap) {
    const Screen& screen = Screens()[std::get<0>(GetParam())];
    const Shape shape = std::get<1>(GetParam());
    sdk::room::InMemoryRoomServer rooms;
    test::RoomHolders holders;
    GameSettings settings;
    if (screen.world) {
        test::ServerProcess* server = nullptr;
        ASSERT_NO_FATAL_FAILURE(server = &screen.world(holders));
        settings = test::OnServer(*server);
    } else {
        settings.roomTransports = rooms.Transports();
    }
    test::GameApp game(shape.width, shape.height, settings);
    game.app.GetRandom().Seed(15);
    ASSERT_NO_FATAL_FAILURE(screen.open(game));
    ASSERT_EQ(game.CurrentScene(), screen.scene);

    const fs::path folder = fs::path(TALLYRA_BINARY_DIR) / "layout";
    fs::create_directories(folder);
    const std::string picture = std::string(screen.scene) + "-" + screen.state + "-" +
                                std::to_string(shape.width) + "x" + std::to_string(shape.height) + ".png";
    game.player.Screenshot(folder / picture);
    auto* renderer = dynamic_cast<engine::internal::HeadlessPlatform&>(game.app.GetPlatform()).GetRenderer();
    ASSERT_NE(renderer, nullptr);

    const std::vector<std::string> faults = LayoutFaults(game.app, *renderer);
    std::string all;
    for (const std::string& fault : faults) {
        all += "\n  " + fault;
    }
    EXPECT_TRUE(faults.empty()) << picture << ":" << all;
    if (screen.shows) {
        std::string wrong;
        for (const std::string& fault : screen.shows(game)) {
            wrong += "\n  " + fault;
        }
        EXPECT_TRUE(wrong.empty()) << picture << ":" << wrong;
    }
}

std::string CaseName(const testing::TestParamInfo<LayoutCheck::ParamType>& info) {
    const Screen& screen = Screens()[std::get<0>(info.param)];
    const Shape shape = std::get<1>(info.param);
    std::string name = std::string(screen.scene) + "_" + screen.state + "_" + std::to_string(shape.width) +
                       "x" + std::to_string(shape.height);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutCheck,
                         testing::Combine(testing::Range<size_t>(0, Screens().size()),
                                          testing::Values(Shape{540, 960}, Shape{768, 1024}, Shape{640, 960},
                                                          Shape{1280, 720})),
                         CaseName);

// The check itself: a fixture with each fault once is caught, and the same fixture laid out well passes.
TEST(LayoutFaults, FindsAnElementOutsideATextTooBigAndOverlappingButtons) {
    for (const bool faulty : {false, true}) {
        test::GameApp game(540, 960);
        game.app.GetSceneManager().Register("Fixture", 30, [faulty](engine::Scene& scene) {
            engine::Object& canvas = scene.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            auto element = [&](const char* name, engine::Vec2 centre, engine::Vec2 size) -> engine::Object& {
                engine::Object& object = scene.CreateObject(name, &canvas);
                auto& rect = object.AddComponent<engine::RectTransform>();
                rect.anchorMin = rect.anchorMax = {0, 0};
                rect.anchoredPosition = centre;
                rect.sizeDelta = size;
                return object;
            };
            element("Picture", {faulty ? 1100.0f : 540.0f, 300}, {200, 200}).AddComponent<engine::Image>();
            auto& label = element("Label", {540, 960}, {400, 80}).AddComponent<engine::Text>();
            label.text = faulty ? "A label far too long for its box" : "Fits";
            label.fontSize = 60;
            label.wrap = false;
            for (int i = 0; i < 2; ++i) {
                engine::Object& button =
                    element(i == 0 ? "First" : "Second", {540, 1400 + float(i) * (faulty ? 100.0f : 200.0f)},
                            {600, 150});
                button.AddComponent<engine::Image>();
                button.AddComponent<engine::Button>();
            }
        });
        game.player.Load("Fixture");
        fs::create_directories(fs::path(TALLYRA_BINARY_DIR) / "layout");
        game.player.Screenshot(fs::path(TALLYRA_BINARY_DIR) / "layout" / "fixture.png");
        auto* renderer =
            dynamic_cast<engine::internal::HeadlessPlatform&>(game.app.GetPlatform()).GetRenderer();
        const auto faults = LayoutFaults(game.app, *renderer);
        if (!faulty) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        ASSERT_EQ(faults.size(), 3u);
        EXPECT_TRUE(faults[0].starts_with("Picture lies outside the window")) << faults[0];
        EXPECT_TRUE(faults[1].starts_with("Label \"A label far too long")) << faults[1];
        EXPECT_TRUE(faults[2].starts_with("First")) << faults[2];
        EXPECT_NE(faults[2].find("overlaps Second"), std::string::npos) << faults[2];
    }
}

}  // namespace
}  // namespace tallyra
