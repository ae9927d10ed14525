#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Sequence.h"
#include "online/RoomListing.h"
#include "sdk/room/RoomListener.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Image;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace tallyra {

class LoadingPanel;
class Row_Room_Container_Script;

// The matchmaking lobby: connects to the room service, finds an open room or makes one, counts down on the
// versus panel with whoever entered, and starts the quiz for the whole room. The same screen holds the
// hand-operated room list and the create-room panel.
class Lobby2ManagerScript : public engine::Component, public sdk::room::RoomListener {
public:
    // Class-level state.
    struct Shared {
        // Players in the room when the lobby started the quiz; 0 when the quiz did not come from the lobby.
        int playerCountAtLevelExecution = 0;
        // A row of a room already playing was pressed; the lobby shows its in-progress notice.
        bool GameInProgressFlag = false;
    };

    static constexpr const char* Version = "v0.0.2";

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Room-service events.
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnJoinedRoom() override;
    void OnCreateRoomFailed(sdk::room::Refusal reason, const std::string& message) override;
    void OnJoinRoomFailed(sdk::room::Refusal reason, const std::string& message) override;
    void OnConnectionFailed(sdk::room::DisconnectCause cause) override;
    void OnDisconnected(sdk::room::DisconnectCause cause) override;
    void OnConnectionFail();

    // Remote calls of the lobby.
    void IncreaseLoadingTime();
    void SetMultiPlayeActivationFlag();
    void LoadMultiPlayeScene();

    // Buttons.
    void ClickConnectButton();
    void MainMenuButtonClick();
    void CancelButtonClick();
    void CreateRoomFailedReturnButton();
    void CreateRoomLobbyButton();
    void CreateRoomPanelButton();

    bool autoJoin = false;
    tallyra::LoadingPanel* LP = nullptr;
    // The versus panel's object.
    engine::Object* LoadingPanel = nullptr;
    engine::Object* NamePanel = nullptr;
    engine::InputField* NameStartingPanel = nullptr;
    engine::Object* LobbyPanel = nullptr;
    engine::Object* ConnectingPanel = nullptr;
    engine::Object* ConnectionFailedPanel = nullptr;
    engine::Object* CreateRoomPanel = nullptr;
    engine::InputField* RoomNameField = nullptr;
    engine::Object* CreateRoomNameLoadingPanel = nullptr;
    engine::Object* CreateRoomFailedPanel = nullptr;
    engine::Object* GameInProgressPanel = nullptr;
    engine::Object* LoadingSymbol = nullptr;
    float Fire = 0;
    float FireRate = 2;
    engine::Object* RoomsListPanel = nullptr;
    // Makes one row of the room list under the given parent.
    std::function<Row_Room_Container_Script&(engine::Object& parent)> Row_Room;
    engine::Button* connectButton = nullptr;
    engine::Button* cancelButton = nullptr;
    engine::Text* connectButtonText = nullptr;
    engine::Text* cancelButtonText = nullptr;
    std::vector<engine::Image*> loadingButtons;  // loadingButton1 to loadingButton5
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Theme();
    void ShowConnecting();
    void Connect();
    void LeaveToMainMenu();
    void StartQuizWhenCountedDown();
    void PlayClick();
    engine::Sequence SearchAvailableRooms();
    engine::Sequence GameInProgress();

    // The room list (in Lobby2ManagerScriptRoomList.cpp).
    void RefreshRoomList();
    void RebuildRoomList();
    void ClearRows();
    void BuildRows(const char* closedStatus, bool keepScale);
    void JoinListedRoom(const std::string& roomName);

    std::string RandomRoomName();
    void ReceiveCall(const std::string& name);
    bool inRoom_ = false;
    // The quiz start's calls have gone out for this room.
    bool quizStarted_ = false;
    bool listening_ = false;
};

}  // namespace tallyra
