/*
 * Runs the online lobby from connecting to the start of the quiz. Start, or the connect button
 * when a name is still needed, connects; the client's callbacks then lead through the lobby to a
 * search that asks for one room. Joining a room sets the loading countdown on its devices, and
 * Update watches that countdown until it is time to send the start calls and load the quiz.
 * inRoom_ and quizStarted_ guard that start, while the shared player count and MultiPlayerActivate
 * tell the quiz scene what kind of game it is in.
 */
#include "online/Lobby2ManagerScript.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"
#include "menus/DeveloperKeys.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/LoadingPanel.h"
#include "menus/Look.h"
#include "menus/UiSetters.h"
#include "online/GetNameScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "online/RoomConnection.h"
#include "sdk/room/RoomClient.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

// The lobby object's own network identity, a scene object's.
constexpr int kLobbyViewId = 2;

// Names are drawn without a check against other players, so two guests can get the same one.
std::string GuestName(engine::App& app) {
    return "Guest" + std::to_string(app.GetRandom().Range(1, 90));
}

}  // namespace

// The number is drawn without looking at the rooms already listed, so a name can come up twice.
std::string Lobby2ManagerScript::RandomRoomName() {
    return "Room" + std::to_string(GetApp().GetRandom().Range(1, 90));
}

void Lobby2ManagerScript::Start() {
    engine::CheckWired(GetObject(), "Lobby2ManagerScript",
                       {{"LP", LP},
                        {"LoadingPanel", LoadingPanel},
                        {"NamePanel", NamePanel},
                        {"NameStartingPanel", NameStartingPanel},
                        {"LobbyPanel", LobbyPanel},
                        {"ConnectingPanel", ConnectingPanel},
                        {"ConnectionFailedPanel", ConnectionFailedPanel},
                        {"CreateRoomPanel", CreateRoomPanel},
                        {"RoomNameField", RoomNameField},
                        {"CreateRoomNameLoadingPanel", CreateRoomNameLoadingPanel},
                        {"CreateRoomFailedPanel", CreateRoomFailedPanel},
                        {"GameInProgressPanel", GameInProgressPanel},
                        {"LoadingSymbol", LoadingSymbol},
                        {"RoomsListPanel", RoomsListPanel},
                        {"connectButton", connectButton},
                        {"cancelButton", cancelButton},
                        {"connectButtonText", connectButtonText},
                        {"cancelButtonText", cancelButtonText},
                        {"audio", audio}});
    engine::App& app = GetApp();
    if (auto* client = app.FindService<sdk::room::RoomClient>()) {
        // Listener and view are in place before Connect below, so the callbacks that carry the
        // lobby forward have a receiver.
        client->AddListener(this);
        // The lobby's calls carry no arguments; any other name or kind from a peer is dropped.
        client->RegisterView(kLobbyViewId, [this](const sdk::room::RemoteCall& call) {
            if (call.arguments.empty()) {
                ReceiveCall(call.name);
            } else {
                GetApp().GetLog().Warning("Lobby call " + call.name + " with arguments was dropped");
            }
        });
        // Tells OnDestroy that there is a registration to undo.
        listening_ = true;
    }
    Theme();
    Shared& shared = app.Statics<Shared>();
    // Clears what an earlier game left; the real count is recorded when the quiz is about to load.
    shared.playerCountAtLevelExecution = 0;
    autoJoin = false;
    shared.GameInProgressFlag = false;
    // With Fire at the present time, the check in Update passes as soon as the clock has moved on.
    Fire = static_cast<float>(app.GetTime().Now());
    FireRate = 2;

    const auto& menu = app.Statics<GameControllerMainMenu::Shared>();
    if (!menu.setNameFlag) {
        return;  // The name panel waits for the connect button.
    }
    // Just the exact name "Guest" gets a number, for example "Guest37"; any other menu name is
    // taken as it is.
    app.Statics<GetNameScript::Shared>().Username =
        menu.mainMenuPlayerName == "Guest" ? GuestName(app) : menu.mainMenuPlayerName;
    SetShown(NamePanel, false);
    ShowConnecting();
    Connect();
}

// The view's handler captures this object, so it has to go along with the listener before the
// object does.
void Lobby2ManagerScript::OnDestroy() {
    if (auto* client = GetApp().FindService<sdk::room::RoomClient>(); client != nullptr && listening_) {
        client->RemoveListener(this);
        client->UnregisterView(kLobbyViewId);
    }
}

// These strings are the protocol between devices: they must match, letter for letter, the names
// passed to SendRemoteCall, so a change of spelling has to be made on both sides.
void Lobby2ManagerScript::ReceiveCall(const std::string& name) {
    if (name == "IncreaseLoadingTime") {
        IncreaseLoadingTime();
    } else if (name == "SetMultiPlayeActivationFlag") {
        SetMultiPlayeActivationFlag();
    } else if (name == "LoadMultiPlayeScene") {
        LoadMultiPlayeScene();
    } else {
        GetApp().GetLog().Warning("Unknown lobby call " + name + " was dropped");
    }
}

void Lobby2ManagerScript::Theme() {
    engine::Object* managerObject = GetApp().GetSceneManager().Find("TallyraManager");
    auto* manager =
        managerObject != nullptr ? managerObject->GetComponent<FacebookAndPlayFabManager>() : nullptr;
    // Without the manager object the scene keeps the pictures and colours it was built with.
    if (manager == nullptr) {
        return;
    }
    for (engine::Button* button : {connectButton, cancelButton}) {
        if (button != nullptr) {
            WearPicture(button->Picture(), manager->genericButtonImage);
        }
    }
    for (engine::Text* text : {connectButtonText, cancelButtonText}) {
        WearColour(text, manager->genericButtonText);
    }
    for (engine::Image* image : loadingButtons) {
        WearPicture(image, manager->genericLoadingImage);
    }
}

void Lobby2ManagerScript::ShowConnecting() {
    SetShown(LobbyPanel, false);
    SetShown(ConnectingPanel, true);
    SetShown(ConnectionFailedPanel, false);
}

// A connection that can't even be started is reported here at once; one that fails later arrives
// through OnConnectionFailed or OnDisconnected. All three end in OnConnectionFail.
void Lobby2ManagerScript::Connect() {
    if (!ConnectToRoomService(GetApp(), Version)) {
        OnConnectionFail();
    }
}

void Lobby2ManagerScript::OnConnectedToMaster() {
    GetApp().GetLog().Info("Master Server Connected");
    JoinDefaultLobby(GetApp());
}

void Lobby2ManagerScript::OnJoinedLobby() {
    GetApp().GetLog().Info("joined lobby");
    SetAutomaticallySyncScene(GetApp(), true);
    SetShown(LobbyPanel, false);
    SetShown(ConnectingPanel, false);
    SetShown(ConnectionFailedPanel, false);
    StartSequence(SearchAvailableRooms());
}

engine::Sequence Lobby2ManagerScript::SearchAvailableRooms() {
    // One pass a second; once a room has been asked for, the passes only read and log the list.
    for (;;) {
        // Waiting comes first, so the list is first read a second after the lobby was joined.
        co_await engine::WaitSeconds{1};
        engine::App& app = GetApp();
        const std::vector<RoomListing> rooms = RoomList(app);
        app.GetLog().Info("rooms length = " + std::to_string(rooms.size()));
        if (autoJoin) {
            continue;
        }
        for (const RoomListing& room : rooms) {
            app.GetLog().Info("Loop for Room joined New Multiplayer");
            if (room.open) {
                JoinOrCreateUnlistedRoom(app, room.name, 2, RoomSearch::Automatic);
                // Skips the creation below in this pass and all requests in later ones. With a
                // closed room A and open rooms B and C, B is asked for and C is never tried. The
                // flag stays set if the join fails, which leaves the next choice to the player.
                autoJoin = true;
                app.GetLog().Info("Room joined New Multiplayer");
                break;
            }
        }
        // Reached with the flag unset when the list is empty or holds no open room.
        if (!autoJoin) {
            CreateListedRoom(app, RandomRoomName(), 2, RoomSearch::Automatic);
            autoJoin = true;
        }
    }
}

void Lobby2ManagerScript::OnJoinedRoom() {
    // From here the countdown may start the quiz; clearing quizStarted_ lets each newly joined
    // room start one.
    inRoom_ = true;
    quizStarted_ = false;
    SetShown(CreateRoomNameLoadingPanel, false);
    GetApp().GetLog().Info("Room joined");
    SetShown(LoadingPanel, true);
    // Sent to the whole room, so a second player's arrival also resets the countdown of the player
    // already waiting.
    SendRemoteCall(GetApp(), kLobbyViewId, "IncreaseLoadingTime", RoomTarget::All);
}

void Lobby2ManagerScript::IncreaseLoadingTime() {
    engine::Object* panelObject = GetApp().GetSceneManager().Find("LoadingPanel");
    // The type needs its namespace here because the member LoadingPanel hides the class of the
    // same name. A panel found by name replaces the wired LP; otherwise LP stays as it was.
    if (panelObject != nullptr && panelObject->GetComponent<tallyra::LoadingPanel>() != nullptr) {
        LP = panelObject->GetComponent<tallyra::LoadingPanel>();
    }
    if (LP != nullptr) {
        // A lone player waits from 45 for an opponent. When a second one joins, the count is 2 and
        // the countdown is set to 5, even if 30 were left.
        LP->LoadingTime = RoomPlayerCount(GetApp()) == 1 ? 45 : 5;
    }
}

// Set for a lone player's game too; ErrorHandlingScript tells the two apart by the recorded player
// count, where 1 means no duel.
void Lobby2ManagerScript::SetMultiPlayeActivationFlag() {
    GetApp().Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = true;
}

// The other device's countdown may run out first and load the quiz here before this one's has: the room's
// player count is recorded on the way, or this device would start with a count of 0. Only the master may
// close the room, so a master whose own countdown never ran out closes it here.
void Lobby2ManagerScript::LoadMultiPlayeScene() {
    engine::App& app = GetApp();
    if (inRoom_) {
        app.Statics<Shared>().playerCountAtLevelExecution = RoomPlayerCount(app);
        CloseRoom(app);
    }
    LoadLevelForRoom(app, "Level1");
}

void Lobby2ManagerScript::OnCreateRoomFailed(sdk::room::Refusal, const std::string&) {
    SetShown(CreateRoomNameLoadingPanel, false);
    SetShown(LobbyPanel, false);
    // CreateRoomFailedReturnButton leads from this panel back to the lobby.
    SetShown(CreateRoomFailedPanel, true);
}

// The search has stopped by then; the room list is where the player picks or makes a room.
void Lobby2ManagerScript::OnJoinRoomFailed(sdk::room::Refusal, const std::string&) {
    GetApp().GetLog().Info("Join room failed");
    SetShown(LoadingPanel, false);
    SetShown(ConnectingPanel, false);
    SetShown(LobbyPanel, true);
}

void Lobby2ManagerScript::OnConnectionFail() {
    // Stops a countdown still running from starting a quiz after the connection is gone.
    inRoom_ = false;
    SetShown(LobbyPanel, false);
    SetShown(ConnectingPanel, false);
    SetShown(ConnectionFailedPanel, true);
}

void Lobby2ManagerScript::OnConnectionFailed(sdk::room::DisconnectCause) {
    OnConnectionFail();
}

// Leaving on purpose is no failure.
void Lobby2ManagerScript::OnDisconnected(sdk::room::DisconnectCause cause) {
    if (cause != sdk::room::DisconnectCause::ClientDisconnect) {
        OnConnectionFail();
    }
}

void Lobby2ManagerScript::Update() {
    StartQuizWhenCountedDown();
    engine::App& app = GetApp();
    if (BackKeyPressed(app)) {
        LeaveToMainMenu();
    }
    if (app.GetInput().GetKeyDown(engine::Key::F) && DeveloperKeys::Allowed(app)) {
        RebuildRoomList();
    }
    if (app.GetTime().Now() > Fire) {
        RefreshRoomList();
    }
    Shared& shared = app.Statics<Shared>();
    // GameInProgress clears this flag before its wait, so the frames of that second don't each
    // start another sequence.
    if (shared.GameInProgressFlag) {
        StartSequence(GameInProgress());
    }
}

// Both devices run this on their own countdown; a countdown outside a room starts nothing. The player count
// is read again every frame until the quiz scene replaces the lobby, but the calls go once: the room relays
// them, and calls repeated every frame of a slow link would fill the room's buffer. The device whose
// countdown is over loads the quiz itself rather than wait for its own call to come back from the room.
void Lobby2ManagerScript::StartQuizWhenCountedDown() {
    // The countdown counts as over once it is below 1.
    if (!inRoom_ || LP == nullptr || LP->LoadingTime >= 1) {
        return;
    }
    engine::App& app = GetApp();
    const int count = RoomPlayerCount(app);
    app.Statics<Shared>().playerCountAtLevelExecution = count;
    if (quizStarted_) {
        return;
    }
    quizStarted_ = true;
    // Sent ahead of the load call because the quiz scene reads this flag in its Awake.
    SendRemoteCall(app, kLobbyViewId, "SetMultiPlayeActivationFlag", RoomTarget::AllBuffered);
    CloseRoom(app);
    app.GetLog().Info(count == 1 ? std::string("Player Count is 1")
                                 : "Player Count is: " + std::to_string(count));
    SendRemoteCall(app, kLobbyViewId, "LoadMultiPlayeScene", RoomTarget::AllBufferedViaServer);
    LoadLevelForRoom(app, "Level1");
}

engine::Sequence Lobby2ManagerScript::GameInProgress() {
    GetApp().Statics<Shared>().GameInProgressFlag = false;
    SetShown(GameInProgressPanel, true);
    co_await engine::WaitSeconds{1};
    SetShown(GameInProgressPanel, false);
}

void Lobby2ManagerScript::PlayClick() {
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

// Shared by the back key and the menu and cancel buttons.
void Lobby2ManagerScript::LeaveToMainMenu() {
    engine::App& app = GetApp();
    DisconnectFromRoomService(app);
    // The menu loads asynchronously, so Update may still run here; with inRoom_ false it can't
    // start the quiz meanwhile.
    inRoom_ = false;
    // Otherwise a later quiz could still carry the multiplayer mark of this visit.
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
    app.GetSceneManager().LoadSceneAsync("MainMenu");
}

// Does the part of Start that was put off when no name was set. NameStartingPanel is the text
// entry, and an empty or unwired one gives a guest name.
void Lobby2ManagerScript::ClickConnectButton() {
    PlayClick();
    engine::App& app = GetApp();
    const std::string typed = NameStartingPanel != nullptr ? NameStartingPanel->GetText() : std::string();
    app.Statics<GetNameScript::Shared>().Username = typed.empty() ? GuestName(app) : typed;
    SetShown(LoadingSymbol, true);
    SetShown(NamePanel, false);
    ShowConnecting();
    Connect();
}

void Lobby2ManagerScript::MainMenuButtonClick() {
    PlayClick();
    LeaveToMainMenu();
}

void Lobby2ManagerScript::CancelButtonClick() {
    MainMenuButtonClick();
}

void Lobby2ManagerScript::CreateRoomFailedReturnButton() {
    PlayClick();
    SetShown(LobbyPanel, true);
    SetShown(CreateRoomFailedPanel, false);
}

}  // namespace tallyra
