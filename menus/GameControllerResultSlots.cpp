// The results screen's slot layouts: the online duel, the offline modes and the four-player ranking, and
// the opponent's picture.
#include <algorithm>
#include <array>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Web.h"
#include "engine/WebRequest.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/GameControllerResult.h"
#include "menus/UiSetters.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

void HideText(engine::Text* text) {
    if (text != nullptr) {
        text->GetObject().SetActive(false);
    }
}

std::string ScoreLine(int score) {
    return "Score: " + std::to_string(score);
}

}  // namespace

GameControllerResult::Slot GameControllerResult::SlotAt(int position) const {
    switch (position) {
        case 1:
            return {Position1Container, Position1NameText, Position1ScoreText, Position1Image};
        case 2:
            return {Position2Container, Position2NameText, Position2ScoreText, Position2Image};
        case 3:
            return {Position3Container, Position3NameText, Position3ScoreText, Position3Image};
        case 4:
            return {Position4Container, Position4NameText, Position4ScoreText, Position4Image};
        default:
            return {};
    }
}

// Logged in on the social network, the local player is shown by that name and picture; otherwise by the
// quiz's name, with the picture the scene gave the slot.
void GameControllerResult::ShowLocalPlayer(const Slot& slot, int score) {
    SetShown(slot.container, true);
    SetText(slot.score, ScoreLine(score));
    if (FPlay != nullptr && FPlay->IsLoggedOnFacebook) {
        SetText(slot.name, FPlay->FacebookUserName);
        if (slot.picture != nullptr) {
            slot.picture->sprite = FPlay->FacebookUserPictureSprite;
        }
    } else {
        SetText(slot.name, GetApp().Statics<MultiPlayerGameController::Shared>().Player1Name);
    }
}

void GameControllerResult::ShowParticipant(const Slot& slot, const std::string& name, int score,
                                           const std::shared_ptr<engine::Sprite>& picture) {
    SetShown(slot.container, true);
    SetText(slot.name, name);
    SetText(slot.score, ScoreLine(score));
    if (slot.picture != nullptr) {
        slot.picture->sprite = picture;
    }
}

void GameControllerResult::BuildOnlineResults() {
    engine::App& app = GetApp();
    const auto& results = app.Statics<MultiPlayerGameController::Shared>();
    const auto& names = app.Statics<GetNameScript::Shared>();
    Event("Multiplayer Results with playerCountAtLevelExecution is 2", "17");
    SetShown(OnlineMainMenuButton, true);
    SetShown(TryAgainButton, false);
    SetShown(OfflineMainMenuButton, false);
    app.GetLog().Info("Player 2 name first ->" + results.Player2Name);
    app.GetLog().Info("Player 2 name Second ->" + names.Player2Name);

    // On equal scores the local player stays on top; a forfeit puts the winner there.
    const bool opponentAhead =
        results.LostByForfeit || (!results.WonByForfeit && results.Player1Score < results.Player2Score);
    ShowLocalPlayer(SlotAt(opponentAhead ? 2 : 1), results.Player1Score);
    ShowParticipant(SlotAt(opponentAhead ? 1 : 2), results.Player2Name, results.Player2Score,
                    genericOpponentPicture);
    StartSequence(fetchProfilePicPlayer2(opponentAhead ? "Position1" : "Position2"));

    SetText(ScoreTextPlayer1, names.Username + "-> " + std::to_string(results.Player1Score));
    SetText(ScoreTextPlayer2, names.Player2Name + "-> " + std::to_string(results.Player2Score));
    // A player who left the duel lost it, whatever the scores stood at.
    SetText(WinOrLostText, results.WonByForfeit                          ? "WON BY FORFEIT"
                           : results.LostByForfeit                       ? "LOST BY FORFEIT"
                           : results.Player1Score > results.Player2Score ? "WINNER"
                           : results.Player1Score < results.Player2Score ? "LOSSER"
                                                                         : "DRAW");
}

void GameControllerResult::BuildOfflineResults() {
    engine::App& app = GetApp();
    const auto& results = app.Statics<MultiPlayerGameController::Shared>();
    Event("Multiplayer Results with playerCountAtLevelExecution is 0", "18");
    SetText(ScoreTextPlayer1, ScoreLine(results.Player1Score));
    HideText(ScoreTextPlayer2);
    HideText(WinOrLostText);
    SetShown(TryAgainButton, true);
    SetShown(OfflineMainMenuButton, true);
    SetShown(OnlineMainMenuButton, false);
    Event("Single Player Results Screen", "19");
    // The online search found nobody and the quiz ran against a computer opponent, still connected: the
    // way back is the online one, which ends the connection.
    if (app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution == 1) {
        Event("Multiplayer Results with playerCountAtLevelExecution is 1", "20");
        SetShown(OnlineMainMenuButton, true);
        SetShown(TryAgainButton, false);
        SetShown(OfflineMainMenuButton, false);
    }

    const std::string mode = app.GetPrefs().GetString("GameMode", "Solo");
    if (mode == "Solo") {
        ShowLocalPlayer(SlotAt(1), results.Player1Score);
    } else if (mode == "Vs1") {
        const bool botAhead = results.Player1Score < results.Bot2Score;
        ShowLocalPlayer(SlotAt(botAhead ? 2 : 1), results.Player1Score);
        ShowParticipant(SlotAt(botAhead ? 1 : 2), results.Bot2Name, results.Bot2Score, results.Bot2Sprite);
    } else if (mode == "Vs4") {
        RankFourPlayers();
    }
    // Any other stored mode shows no slot.
    // The player's slot already reads "Score: " and the score; the line below the slots would only say it
    // again, so it shows only when no slot does.
    if (ScoreTextPlayer1 != nullptr && (mode == "Solo" || mode == "Vs1" || mode == "Vs4")) {
        HideText(ScoreTextPlayer1);
    }
}

void GameControllerResult::RankFourPlayers() {
    engine::App& app = GetApp();
    const auto& results = app.Statics<MultiPlayerGameController::Shared>();
    struct Participant {
        int number;  // 1 the local player, 2 to 4 the computer opponents
        int score;
    };
    std::array<Participant, 4> ranked{
        {{1, results.Player1Score}, {2, results.Bot2Score}, {3, results.Bot3Score}, {4, results.Bot4Score}}};

    std::array<int, 4> scores{};
    std::transform(ranked.begin(), ranked.end(), scores.begin(),
                   [](const Participant& p) { return p.score; });
    std::sort(scores.begin(), scores.end());
    for (size_t i = 0; i < scores.size(); ++i) {
        app.GetLog().Info("arr [" + std::to_string(i) + "] ->" + std::to_string(scores[i]));
    }

    // Highest first. The sort is stable, so among equal scores the local player comes first, then the
    // opponents in their order, and each participant takes exactly one slot.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Participant& a, const Participant& b) { return a.score > b.score; });
    for (size_t k = 0; k < ranked.size(); ++k) {
        const Slot slot = SlotAt(static_cast<int>(k) + 1);
        switch (ranked[k].number) {
            case 1:
                ShowLocalPlayer(slot, results.Player1Score);
                break;
            case 2:
                ShowParticipant(slot, results.Bot2Name, results.Bot2Score, results.Bot2Sprite);
                break;
            case 3:
                ShowParticipant(slot, results.Bot3Name, results.Bot3Score, results.Bot3Sprite);
                break;
            default:
                ShowParticipant(slot, results.Bot4Name, results.Bot4Score, results.Bot4Sprite);
                break;
        }
    }
}

engine::Sequence GameControllerResult::fetchProfilePicPlayer2(std::string slot) {
    engine::App& app = GetApp();
    const std::string url = app.Statics<MultiPlayerGameController::Shared>().player2PhotoUrl;
    if (url.empty()) {
        co_return;
    }
    // The address came from the other device, so only http and https are fetched; the download is bounded
    // in size and time, and the screen does not wait for it.
    auto request = app.GetWeb().Download(url, engine::Origin::Outside);
    co_await engine::WaitFor(request);
    std::string error;
    auto texture = request->Texture(&error);
    if (!texture) {
        app.GetLog().Warning("The opponent's picture was not shown: " +
                             (error.empty() ? request->Error() : error));
        co_return;
    }
    engine::Image* target = slot == "Position1"   ? Position1Image
                            : slot == "Position2" ? Position2Image
                                                  : nullptr;
    if (target != nullptr) {
        target->sprite = engine::Sprite::Create(texture);
    }
}

}  // namespace tallyra
