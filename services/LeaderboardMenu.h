#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "services/Constants.h"

namespace engine {
class Button;
class Object;
class ScrollRect;
class Scrollbar;
class Slider;
class Text;
}  // namespace engine

namespace sdk::backend {
struct LeaderboardResult;
struct PlayerRank;
}  // namespace sdk::backend

namespace tallyra {

class FacebookAndPlayFabManager;
class LeaderboardEntry;

// The leaderboard of the score statistic, on "LeaderboardSceneObject": a page of rows at a time, the next
// page when the list is scrolled to the bottom, and a filter between the global board (any non-zero value)
// and the player's friends (0). Rows get their name and picture from the social network, since every
// player's backend display name is their social id; the player's own row uses what the manager holds.
// Nothing loads when the screen starts: the first page comes from ResetStartFunction or a filter change.
// Beside the list, the player's own row shows the player's rank on the chosen board, asked for with each
// first page when logged in to the backend; without that login, or without a value, it stays hidden and the
// player finds their row in the list as any other.
// The daily button switches between that board and today's board of the daily quiz ("Daily-YYYY-MM-DD", the
// UTC day by the game's wall clock, fixed when the board is chosen), which the filter, the paging and the own
// rank then serve alike; like the filter it needs the backend login. Opening the panel again shows the score
// board.
class LeaderboardMenu : public engine::Component {
public:
    // Makes one row from the template as the last child of the list.
    using EntryTemplate = std::function<LeaderboardEntry&(engine::Object& list)>;

    void ResetStartFunction();
    void GetLeaderboard(const std::string& statisticName, bool friendsOnly, int startPosition);
    void GetLeaderboardCallback(const sdk::backend::LeaderboardResult& result);
    void ClearLeaderboard();
    // Bound to the list's scrolling: at the very bottom, the next page.
    void OnScrollbarValueChanged();
    void OnFilterChanged();
    // The daily button: today's daily board, or back to the score board, from rank 1.
    void OnDailyClicked();
    void Back();
    void Share();

    // Rows added since the last clear: where the next page starts.
    int _entries = 0;
    bool _canLoadMoreEntries = true;
    engine::ScrollRect* _scrollRect = nullptr;
    engine::Slider* _filterSlider = nullptr;
    EntryTemplate _entryPrefab;
    engine::Object* _leaderboardEntryParent = nullptr;
    // Value 0 is the bottom.
    engine::Scrollbar* _leaderboardScrollbar = nullptr;
    int _maxResultsCount = 10;
    // The player's own rank, outside the list; hidden until the rank arrives.
    LeaderboardEntry* _ownRankEntry = nullptr;
    // Says which board is shown: the scene's title on the score board, the day's on the daily board.
    engine::Text* _titleText = nullptr;
    // Its label names the board it switches to; not interactable while the board it chose loads.
    engine::Button* _dailyButton = nullptr;

private:
    void AddRow(const std::string& socialUserId, int position, int value);
    void GetOwnRank(bool friendsOnly);
    // Loads the first page of the board shown now, as the filter has it, and the own rank on it.
    void LoadChosenBoard();
    void ShowBoardNames();
    bool DailyChosen() const;
    void ShowOwnRank(const sdk::backend::PlayerRank& place);
    bool FriendsChosen() const;
    FacebookAndPlayFabManager& Manager();

    // A page asked for and not yet here; the list does not ask for the next one meanwhile.
    bool loading_ = false;
    // Bumped by every clear, so a page asked for before it is dropped when it comes.
    int generation_ = 0;
    // The statistic of the board shown: the score board's, or a day's daily board, and that day.
    std::string statisticName_ = Constants::LeaderboardName;
    std::string dailyDate_;
    // The scene's title, shown again with the score board.
    std::string scoreTitle_;
};

}  // namespace tallyra
