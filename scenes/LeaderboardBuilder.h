#pragma once

namespace engine {
class Object;
class Scene;
}  // namespace engine

namespace tallyra {

class LeaderboardMenu;

// The leaderboard panel under `parent` (a canvas): the object "LeaderboardSceneObject" with its
// LeaderboardMenu, the filter slider "LeaderboardFilter" (0 friends, 1 global), the scrolling list
// "LeaderboardScrollView" with its scrollbar, and the buttons "leaderboardBackButton" and
// "leaderboardShareButton". Rows are "LeaderboardRow{n}", numbered from 1 down the list, with
// "UserPositionText{n}", "UserPositionBox{n}", "UserPicture{n}", "UserNameText{n}" and "UserScoreText{n}".
LeaderboardMenu& BuildLeaderboardPanel(engine::Object& parent);

// The scene "02_LeaderboardMenu": the panel on a canvas of its own. It loads no page by itself.
void BuildLeaderboardScene(engine::Scene& scene);

}  // namespace tallyra
