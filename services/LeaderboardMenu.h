#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {
class Object;
class ScrollRect;
class Scrollbar;
class Slider;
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

private:
    void AddRow(const std::string& socialUserId, int position, int value);
    void GetOwnRank(bool friendsOnly);
    void ShowOwnRank(const sdk::backend::PlayerRank& place);
    bool FriendsChosen() const;
    FacebookAndPlayFabManager& Manager();

    // A page asked for and not yet here; the list does not ask for the next one meanwhile.
    bool loading_ = false;
    // Bumped by every clear, so a page asked for before it is dropped when it comes.
    int generation_ = 0;
};

}  // namespace tallyra
