/*
 * Shows a ranked board page by page and, outside the list, the player's own rank on it. Opening
 * the panel, moving the filter or clicking the daily button clears the list and then asks the
 * manager for the first page and the own rank. Answers come back in callbacks that carry a handle
 * to the menu and the generation they were asked in; an answer from before the latest clear is
 * dropped. Scrolling to the bottom asks for the next page, starting at the count of entries
 * received so far.
 */
#include "services/LeaderboardMenu.h"

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/DailyQuiz.h"
#include "sdk/backend/BackendTypes.h"
#include "services/Constants.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/ImageUtils.h"
#include "services/LeaderboardEntry.h"

namespace tallyra {

namespace {

constexpr int kRowPictureSide = 100;
constexpr const char* kDailyLabel = "Daily";
constexpr const char* kScoreBoardLabel = "All time";
constexpr const char* kDailyTitle = "Daily quiz ";

}  // namespace

FacebookAndPlayFabManager& LeaderboardMenu::Manager() {
    return FacebookAndPlayFabManager::Instance(GetApp());
}

// Without a slider the answer is the global board.
bool LeaderboardMenu::FriendsChosen() const {
    return _filterSlider != nullptr && _filterSlider->Value() == 0;
}

void LeaderboardMenu::ResetStartFunction() {
    // The clear goes first because it moves the generation on, and the requests below must carry
    // the new number to be accepted.
    ClearLeaderboard();
    _scrollRect = nullptr;
    // Climbs from the list to the nearest object that has a ScrollRect. If none has one it stays
    // null, and the scroll lock around loading is skipped.
    for (engine::Object* at = _leaderboardEntryParent; at != nullptr && _scrollRect == nullptr;
         at = at->Parent()) {
        _scrollRect = at->GetComponent<engine::ScrollRect>();
    }
    statisticName_ = Constants::LeaderboardName;
    ShowBoardNames();
    GetLeaderboard(Constants::LeaderboardName, false, 0);
    GetOwnRank(false);
}

// No separate flag is kept: a statistic other than the score board's counts as daily, so
// statisticName_ alone decides title, label and requests.
bool LeaderboardMenu::DailyChosen() const {
    return statisticName_ != Constants::LeaderboardName;
}

void LeaderboardMenu::ShowBoardNames() {
    if (_titleText != nullptr) {
        // The first call comes before any change of the title: what it says then is the scene's.
        if (scoreTitle_.empty()) {
            scoreTitle_ = _titleText->text;
        }
        _titleText->text = DailyChosen() ? kDailyTitle + dailyDate_ : scoreTitle_;
    }
    if (_dailyButton != nullptr && _dailyButton->Label() != nullptr) {
        _dailyButton->Label()->text = DailyChosen() ? kScoreBoardLabel : kDailyLabel;
    }
}

void LeaderboardMenu::GetOwnRank(bool friendsOnly) {
    if (_ownRankEntry == nullptr || !Manager().IsLoggedOnPlayFab) {
        return;
    }
    engine::ComponentRef<LeaderboardMenu> self(*this);
    const int askedIn = generation_;
    Manager().GetPlayerRank(
        statisticName_, [self, askedIn, friendsOnly](const sdk::backend::PlayerRankResult& result) {
            // One answer carries the place on both boards. A missing place leaves the row hidden,
            // as the clear before each request left it.
            const auto& place = friendsOnly ? result.friendsLeaderboard : result.leaderboard;
            if (self && self->generation_ == askedIn && place) {
                self->ShowOwnRank(*place);
            }
        });
}

void LeaderboardMenu::ShowOwnRank(const sdk::backend::PlayerRank& place) {
    FacebookAndPlayFabManager& manager = Manager();
    _ownRankEntry->SetUserPosition(place.position + 1);
    _ownRankEntry->SetUserScore(std::to_string(place.statValue));
    _ownRankEntry->SetUserName(manager.FacebookUserName);
    _ownRankEntry->SetUserPictureSprite(manager.FacebookUserPictureSprite);
    _ownRankEntry->GetObject().SetActive(true);
}

// Adds a page to the list without clearing it. Scrolling stays locked and loading_ set until
// GetLeaderboardCallback releases both. Positions count from 0, so after one full page of 10 the
// next request starts at 10.
void LeaderboardMenu::GetLeaderboard(const std::string& statisticName, bool friendsOnly, int startPosition) {
    if (_scrollRect != nullptr) {
        _scrollRect->vertical = false;
    }
    loading_ = true;
    engine::ComponentRef<LeaderboardMenu> self(*this);
    const int askedIn = generation_;
    Manager().GetLeaderboard(
        statisticName, friendsOnly, _maxResultsCount,
        [self, askedIn](const sdk::backend::LeaderboardResult& result) {
            // The handle is tested first, since the menu may be gone by now. A stale page must not
            // reach the callback: it would add rows of the former board and unlock the controls
            // while the newer page is still loading.
            if (self && self->generation_ == askedIn) {
                self->GetLeaderboardCallback(result);
            }
        },
        startPosition);
}

void LeaderboardMenu::GetLeaderboardCallback(const sdk::backend::LeaderboardResult& result) {
    loading_ = false;
    if (_scrollRect != nullptr) {
        _scrollRect->vertical = true;
    }
    if (_filterSlider != nullptr) {
        _filterSlider->interactable = true;
    }
    if (_dailyButton != nullptr) {
        _dailyButton->interactable = true;
    }
    // A short page is the last one: with pages of 10, an answer of 7 stops the paging. A full page
    // leaves it open, so a board of exactly 20 entries is found to be finished by a third, empty
    // page.
    if (static_cast<int>(result.leaderboard.size()) < _maxResultsCount) {
        _canLoadMoreEntries = false;
    }
    for (const auto& entry : result.leaderboard) {
        AddRow(entry.socialUserId, entry.position, entry.statValue);
        // Counted even when AddRow makes no row, because this is the server position of the next
        // page and not a count of widgets.
        ++_entries;
    }
}

// Rows are looked up by the social id the server gives each entry, never by the display name a player
// could have chosen.
void LeaderboardMenu::AddRow(const std::string& socialUserId, int position, int value) {
    if (!_entryPrefab || _leaderboardEntryParent == nullptr) {
        return;
    }
    LeaderboardEntry& row = _entryPrefab(*_leaderboardEntryParent);
    row.SetUserPosition(position + 1);
    row.SetUserScore(std::to_string(value));
    FacebookAndPlayFabManager& manager = Manager();
    // An empty own id must match nobody, or an entry without a social id would be shown as the
    // player.
    if (!manager.FacebookUserId.empty() && socialUserId == manager.FacebookUserId) {
        row.SetUserName(manager.FacebookUserName);
        row.SetUserPictureSprite(manager.FacebookUserPictureSprite);
        return;
    }
    // An answer for a row that a clear has removed finds the handle empty and touches nothing.
    engine::ComponentRef<LeaderboardEntry> handle(row);
    manager.GetFacebookUserName(socialUserId, [handle](const sdk::social::GraphResult& result) {
        if (handle) {
            handle->SetUserName(result.resultDictionary.value("name", ""));
        }
    });
    manager.GetFacebookUserPicture(
        socialUserId, kRowPictureSide, kRowPictureSide, [handle](const sdk::social::GraphResult& result) {
            if (handle) {
                // The picture must be at least 100 by 100: a smaller texture does not contain this
                // rectangle, and CreateSprite then gives the empty picture.
                handle->SetUserPictureSprite(ImageUtils::CreateSprite(
                    result.texture, {0, 0, kRowPictureSide, kRowPictureSide}, {0, 0}));
            }
        });
}

void LeaderboardMenu::ClearLeaderboard() {
    if (_leaderboardEntryParent != nullptr) {
        for (engine::Object* row : _leaderboardEntryParent->Children()) {
            // Hidden at once so the list lays out without it; gone at the end of the frame.
            row->SetActive(false);
            row->Destroy();
        }
    }
    if (_ownRankEntry != nullptr) {
        _ownRankEntry->GetObject().SetActive(false);
    }
    _entries = 0;
    _canLoadMoreEntries = true;
    // The page under way is about to become stale, and its callback will not reset this flag. Left
    // set, it would block paging until another page arrived.
    loading_ = false;
    ++generation_;
}

void LeaderboardMenu::OnScrollbarValueChanged() {
    // Scrolling can report the bottom several times in a row; loading_ keeps the same page from
    // being asked for twice.
    if (_leaderboardScrollbar == nullptr || _leaderboardScrollbar->Value() != 0 || !_canLoadMoreEntries ||
        loading_) {
        return;
    }
    GetLeaderboard(statisticName_, FriendsChosen(), _entries);
}

void LeaderboardMenu::OnFilterChanged() {
    if (!Manager().IsLoggedOnPlayFab) {
        return;
    }
    LoadChosenBoard();
}

void LeaderboardMenu::OnDailyClicked() {
    if (!Manager().IsLoggedOnPlayFab) {
        return;
    }
    if (DailyChosen()) {
        statisticName_ = Constants::LeaderboardName;
    } else {
        const long long today = DailyQuiz::Today(GetApp());
        statisticName_ = DailyQuiz::BoardName(today);
        dailyDate_ = DailyQuiz::DateOf(today);
    }
    // Comes after the statistic and the date are set, since both texts are built from them.
    ShowBoardNames();
    if (_dailyButton != nullptr) {
        _dailyButton->interactable = false;
    }
    LoadChosenBoard();
}

// Expects statisticName_ to be settled already. The slider is locked here and released by
// GetLeaderboardCallback once the first page is in.
void LeaderboardMenu::LoadChosenBoard() {
    ClearLeaderboard();
    if (_filterSlider != nullptr) {
        _filterSlider->interactable = false;
    }
    GetLeaderboard(statisticName_, FriendsChosen(), 0);
    GetOwnRank(FriendsChosen());
}

void LeaderboardMenu::Back() {
    GetApp().GetSceneManager().LoadScene(0);
}

void LeaderboardMenu::Share() {
    Manager().ShareOnFacebook();
}

}  // namespace tallyra
