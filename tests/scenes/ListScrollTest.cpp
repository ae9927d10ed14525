// The filled lists scroll as a player scrolls them, with the mouse wheel over the list and by dragging it
// with the pointer: the leaderboard's page of rows and the lobby's room list, both filled from the real
// server, each longer than its view.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "menus/GameControllerMainMenu.h"
#include "tests/scenes/FilledLists.h"

namespace tallyra::test {
namespace {

struct ListCase {
    const char* name;
    // Makes the other players and gives the server the game plays on.
    std::function<ServerProcess&(RoomHolders&)> world;
    // Brings the list up, filled.
    std::function<void(GameApp&)> open;
    const char* view;  // the scrolling view
    const char* rows;  // the rows' parent
};

const ListCase kLists[] = {
    {"Leaderboard",
     [](RoomHolders&) -> ServerProcess& {
         Board::MakeOnce(SharedServer());
         return SharedServer();
     },
     [](GameApp& game) {
         ASSERT_NO_FATAL_FAILURE(Board::LogIn(game));
         game.player.Click("leaderBoard");
         ASSERT_TRUE(
             UntilAnswered(game.app, [&] { return ShownRows(game, "LeaderboardEntries").size() == 10; }));
     },
     "LeaderboardScrollView", "LeaderboardEntries"},
    {"LobbyRoomList",
     [](RoomHolders& holders) -> ServerProcess& {
         holders.Lobby(LobbyRooms());
         return holders.Server();
     },
     [](GameApp& game) {
         auto& menu = game.app.Statics<GameControllerMainMenu::Shared>();
         menu.setNameFlag = true;
         menu.mainMenuPlayerName = "Ann";
         game.player.Load("Lobby2Scene");
         ASSERT_TRUE(UntilAnswered(game.app, [&] {
             return game.player.Shown("LobbyPanel") && ShownRows(game, "RoomsListPanel").size() == 12;
         }));
     },
     "RoomsListView", "RoomsListPanel"},
};

class ListScroll : public testing::TestWithParam<ListCase> {
protected:
    void SetUp() override {
        ServerProcess* server = nullptr;
        ASSERT_NO_FATAL_FAILURE(server = &GetParam().world(holders));
        game = std::make_unique<GameApp>(540, 960, OnServer(*server));
        ASSERT_NO_FATAL_FAILURE(GetParam().open(*game));
        // Frames for the list's layout to stack the rows.
        game->player.Frames(1);
    }

    engine::Rect View() { return engine::RectTransform::Place(game->player.Element(GetParam().view)).rect; }
    engine::Rect Row(std::size_t index) {
        return engine::RectTransform::Place(*ShownRows(*game, GetParam().rows).at(index)).rect;
    }
    engine::Rect LastRow() { return Row(ShownRows(*game, GetParam().rows).size() - 1); }
    // Whether the row lies wholly inside the view, where the player sees it.
    bool InView(const engine::Rect& row) {
        const engine::Rect view = View();
        return row.y >= view.y - 1 && row.y + row.height <= view.y + view.height + 1;
    }

    RoomHolders holders;
    std::unique_ptr<GameApp> game;
};

// Two steps of the wheel are two steps of 60 units; the leaderboard's bottom would ask for its next page,
// so the steps stay short of it.
TEST_P(ListScroll, TheWheelOverTheListMovesTheRowsStepByStep) {
    engine::Input& input = game->app.GetInput();
    ASSERT_FALSE(InView(LastRow())) << "the list must be longer than its view";
    const float firstTop = Row(0).y;
    input.PointerMove(View().Center());
    input.Wheel(-2);
    game->player.Frames(1);
    EXPECT_NEAR(Row(0).y, firstTop + 120, 0.5) << "two steps down move the rows up";
    input.Wheel(2);
    game->player.Frames(1);
    EXPECT_NEAR(Row(0).y, firstTop, 0.5);
    // Away from the list the wheel moves nothing.
    input.PointerMove({View().x + View().width + 20, View().y + View().height * 0.5f});
    input.Wheel(-2);
    game->player.Frames(1);
    EXPECT_NEAR(Row(0).y, firstTop, 0.5);
}

TEST_P(ListScroll, ADragMovesTheRowsWithThePointerAndNoRowIsPressed) {
    engine::Input& input = game->app.GetInput();
    const engine::Rect view = View();
    const float firstTop = Row(0).y;
    const std::string sceneBefore = game->CurrentScene();
    // Pressed low in the view, moved up 200 units in steps, let go (reference units run upwards).
    engine::Vec2 at{view.x + view.width * 0.5f, view.y + 100};
    input.PointerButton(true, at);
    game->player.Frames(1);
    for (int step = 0; step < 4; ++step) {
        at.y += 50;
        input.PointerMove(at);
        game->player.Frames(1);
    }
    input.PointerButton(false, at);
    game->player.Frames(1);
    EXPECT_NEAR(Row(0).y, firstTop + 200, 0.5) << "the rows follow the pointer";
    // A drag is no click: the lobby joined no room and the leaderboard did not close.
    game->player.Frames(5);
    EXPECT_EQ(game->CurrentScene(), sceneBefore);
    EXPECT_TRUE(game->player.Shown(GetParam().view));

    // Dragged down past the top, the list stops at its first row.
    input.PointerButton(true, at);
    game->player.Frames(1);
    for (int step = 0; step < 8; ++step) {
        at.y -= 50;
        input.PointerMove(at);
        game->player.Frames(1);
    }
    input.PointerButton(false, at);
    game->player.Frames(1);
    EXPECT_NEAR(Row(0).y, firstTop, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListScroll, testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyra::test
