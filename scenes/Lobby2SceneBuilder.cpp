#include "scenes/Lobby2SceneBuilder.h"

#include <string>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/ConnectingImageRotator.h"
#include "menus/LoadingPanel.h"
#include "menus/SoundVolumeFollower.h"
#include "online/Lobby2ManagerScript.h"
#include "online/Row_Room_Container_Script.h"
#include "online/VersusNames.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"

namespace tallyra {

namespace {

using engine::TextAnchor;
using ui::Place;

constexpr float kRoomListWidth = 1000;
constexpr float kRoomRowHeight = 120;
constexpr float kRoomRowSpacing = 10;
constexpr float kPortrait = 300;

engine::Object& Panel(engine::Object& parent, const char* name, bool shown) {
    engine::Object& panel = ui::MakePanel(parent, name, Place::Fill(), theme::kBackdrop);
    panel.SetActive(shown);
    return panel;
}

engine::Text& Caption(engine::Object& parent, const char* name, float top, const std::string& text) {
    return ui::MakeText(parent, name, Place::Centred(540, top, 960, 120), text, 56, theme::kLightText,
                        TextAnchor::MiddleCenter);
}

engine::InputField& Field(engine::Object& parent, const char* name, float top, const char* hint) {
    return ui::MakeField(parent, name, Place::Centred(540, top, 800, 130), hint, 24);
}

engine::Button& Button(engine::Object& parent, const char* name, float x, float top, const char* label) {
    return ui::MakeButton(parent, name, Place::Centred(x, top, 440, 150), label,
                          LoadSprite(parent.GetApp(), "images/button.png"), 44, theme::kButtonText);
}

// The versus panel: the countdown between the two players' pictures, which slide in from either side, each
// with its player's name, and the spinners with what they wait for.
LoadingPanel& BuildVersusPanel(engine::Object& canvas, Lobby2ManagerScript& lobby) {
    engine::App& app = canvas.GetApp();
    engine::Object& object = Panel(canvas, "LoadingPanel", false);
    // The pictures wait outside the layout until they slide in; a wide window must not show them there.
    object.AddComponent<engine::RectMask>();
    auto& panel = object.AddComponent<LoadingPanel>();
    panel.LoadingTime = 45;
    Caption(object, "StartsInText", 250, "The quiz starts in");
    panel.Timer = &ui::MakeText(object, "Timer", Place::Centred(540, 400, 400, 200), "45", 120,
                                theme::kLightText, TextAnchor::MiddleCenter);
    // A point in the middle of the layout: the pictures' x is measured from it.
    engine::Object& pictures = ui::MakePanel(object, "Pictures", Place::Centred(540, 960, 0, 0));
    // The panel slides a picture by its local x (from the middle of the layout) into a band, so where it
    // stops depends on its side: from 900 the player's pictures stop at 310.9, the first step at or under
    // 312; from -900 the opponent's at -388.3, the first step at or over -390. The opponent's pictures sit
    // shifted by the difference, so both stop as far from their side of the screen.
    constexpr float kStart = 900;
    constexpr float kPlayerStop = 310.9f;
    constexpr float kOpponentStop = -388.3f;
    constexpr float kOpponentShift = -(kPlayerStop + kOpponentStop);
    auto picture = [&](const char* name, const char* path, float x, float shift) {
        engine::Image& image = ui::MakeImage(pictures, name, Place::Centred(shift, 0, kPortrait, kPortrait),
                                             LoadSprite(app, path));
        image.GetObject().transform.localPosition.x = x;
        return &image.GetObject();
    };
    // The name under a portrait, sliding in with it.
    auto name = [&](engine::Object& portrait, const char* textName) {
        engine::Text& text =
            ui::MakeText(portrait, textName, Place::Centred(kPortrait / 2, kPortrait + 70, 440, 110), "", 44,
                         theme::kLightText, TextAnchor::MiddleCenter);
        text.wrap = true;
        return &text;
    };
    panel.PlayerLoadingImage = picture("PlayerLoadingImage", "images/loading.png", kStart, 0);
    panel.PlayerImage = picture("PlayerImage", "images/player_default.png", kStart, 0);
    panel.OpponentLoadingImage =
        picture("OpponentLoadingImage", "images/loading.png", -kStart, kOpponentShift);
    panel.OpponentImage = picture("OpponentImage", "images/opponents/generic.png", -kStart, kOpponentShift);
    auto& names = object.AddComponent<VersusNames>();
    names.playerName = name(*panel.PlayerImage, "PlayerNameText");
    names.opponentName = name(*panel.OpponentImage, "OpponentNameText");
    engine::Text& versus = ui::MakeText(pictures, "versusText", Place::Centred(0, 0, 200, 200), "VS", 96,
                                        theme::kLightText, TextAnchor::MiddleCenter);
    versus.GetObject().SetActive(false);
    panel.versusText = &versus.GetObject();
    names.waiting = &Caption(object, "WaitingText", 1380, "");
    for (int i = 1; i <= 5; ++i) {
        engine::Image& dot =
            ui::MakeImage(object, "loadingButton" + std::to_string(i),
                          Place::Centred(140.0f + 200.0f * static_cast<float>(i - 1), 1500, 120, 120),
                          LoadSprite(app, "images/loading.png"));
        lobby.loadingButtons.push_back(&dot);
    }
    return panel;
}

Row_Room_Container_Script& MakeRow(engine::Object& parent, const std::shared_ptr<engine::AudioClip>& click,
                                   engine::AudioSource* audio) {
    engine::App& app = parent.GetApp();
    // Rows of the last refresh are still children until the frame ends.
    int below = 0;
    for (const engine::Object* child : parent.Children()) {
        below += child->DestroyRequested() ? 0 : 1;
    }
    // Where the list's layout will put it, so the row shows there in the frame it is made.
    const float top = (kRoomRowHeight + kRoomRowSpacing) * static_cast<float>(below);
    engine::Object& object = ui::MakePanel(
        parent, "Row_Room", Place::TopLeft(0, top, kRoomListWidth, kRoomRowHeight), theme::kNameTag);
    auto& row = object.AddComponent<Row_Room_Container_Script>();
    auto text = [&](const char* name, float left, float width) {
        return &ui::MakeText(object, name, Place::TopLeft(left, 0, width, 120), "", 40, theme::kLightText,
                             TextAnchor::MiddleLeft);
    };
    row.Number = text("Number", 20, 60);
    row.Name = text("Name", 90, 330);
    // Room names run up to 64 characters: the name shrinks further than the other texts of the row.
    row.Name->bestFitMinSize = 16;
    row.Players = text("Players", 430, 110);
    row.Status = text("Status", 550, 250);
    row.audio = audio;
    row.BriefCaseSound = click;
    engine::Button& join = ui::MakeButton(object, "JoinButton", Place::TopLeft(810, 10, 180, 100), "Join",
                                          LoadSprite(app, "images/button.png"), 36);
    join.onClick = [&row] { row.JoinRoomClick(); };
    return row;
}

}  // namespace

void BuildLobby2Scene(engine::Scene& scene) {
    engine::App& app = scene.GetApp();
    engine::Object& canvas = ui::MakeCanvas(scene, "Lobby2Canvas");
    ui::MakeImage(canvas, "Background", Place::Fill(), LoadSprite(app, "images/background.png"));
    engine::Object& lobbyObject = scene.CreateObject("Lobby2Manager");
    auto& lobby = lobbyObject.AddComponent<Lobby2ManagerScript>();
    lobby.audio = &lobbyObject.AddComponent<engine::AudioSource>();
    lobbyObject.AddComponent<SoundVolumeFollower>().source = lobby.audio;
    lobby.BriefCaseSound = LoadClip(app, "sounds/click.wav");

    // Name entry: shown until connect when the main menu has no name yet.
    engine::Object& namePanel = Panel(canvas, "NamePanel", true);
    Caption(namePanel, "NameTitle", 600, "Your name");
    lobby.NameStartingPanel = &Field(namePanel, "NameStartingPanel", 800, "Guest");
    lobby.connectButton = &Button(namePanel, "ConnectButton", 540, 1050, "Connect");
    lobby.connectButton->onClick = [&lobby] { lobby.ClickConnectButton(); };
    lobby.connectButtonText = lobby.connectButton->Label();
    lobby.NameStartingPanel->onSubmit = [&lobby](const std::string&) { lobby.ClickConnectButton(); };
    lobby.NamePanel = &namePanel;

    // The room list and the create-room panel.
    engine::Object& lobbyPanel = Panel(canvas, "LobbyPanel", false);
    Caption(lobbyPanel, "LobbyTitle", 200, "Rooms");
    // The rows scroll, with the wheel or by dragging, inside a view that shows nine of them.
    engine::Object& roomsView =
        ui::MakePanel(lobbyPanel, "RoomsListView", Place::TopLeft(40, 300, kRoomListWidth, 1200));
    roomsView.AddComponent<engine::RectMask>();
    auto& roomsScroll = roomsView.AddComponent<engine::ScrollRect>();
    lobby.RoomsListPanel =
        &ui::MakePanel(roomsView, "RoomsListPanel", Place::TopLeft(0, 0, kRoomListWidth, 0));
    lobby.RoomsListPanel->AddComponent<engine::VerticalLayoutGroup>().spacing = kRoomRowSpacing;
    roomsScroll.content = lobby.RoomsListPanel->GetComponent<engine::RectTransform>();
    Button(lobbyPanel, "CreateRoomLobbyButton", 300, 1650, "Create Room").onClick = [&lobby] {
        lobby.CreateRoomLobbyButton();
    };
    Button(lobbyPanel, "LobbyMainMenuButton", 780, 1650, "Main Menu").onClick = [&lobby] {
        lobby.MainMenuButtonClick();
    };
    lobby.LobbyPanel = &lobbyPanel;
    lobby.Row_Room = [&lobby](engine::Object& parent) -> Row_Room_Container_Script& {
        return MakeRow(parent, lobby.BriefCaseSound, lobby.audio);
    };

    engine::Object& createPanel = Panel(canvas, "CreateRoomPanel", false);
    Caption(createPanel, "CreateRoomTitle", 600, "Room name");
    lobby.RoomNameField = &Field(createPanel, "RoomNameField", 800, "Room");
    Button(createPanel, "CreateRoomPanelButton", 540, 1050, "Create").onClick = [&lobby] {
        lobby.CreateRoomPanelButton();
    };
    lobby.RoomNameField->onSubmit = [&lobby](const std::string&) { lobby.CreateRoomPanelButton(); };
    lobby.CreateRoomPanel = &createPanel;

    // The versus panel, shown once a room has been entered.
    lobby.LP = &BuildVersusPanel(canvas, lobby);
    lobby.LoadingPanel = &lobby.LP->GetObject();

    // Notices.
    engine::Object& connecting = Panel(canvas, "ConnectingPanel", false);
    Caption(connecting, "ConnectingText", 700, "Connecting...");
    ui::MakeImage(connecting, "ConnectingImage", Place::Centred(540, 950, 240, 240),
                  LoadSprite(app, "images/loading.png"))
        .GetObject()
        .AddComponent<ConnectingImageRotator>();
    lobby.cancelButton = &Button(connecting, "CancelButton", 540, 1300, "Cancel");
    lobby.cancelButton->onClick = [&lobby] { lobby.CancelButtonClick(); };
    lobby.cancelButtonText = lobby.cancelButton->Label();
    lobby.ConnectingPanel = &connecting;

    engine::Object& failed = Panel(canvas, "ConnectionFailedPanel", false);
    Caption(failed, "ConnectionFailedText", 800, "Could not reach the game server.");
    Button(failed, "FailedMainMenuButton", 540, 1100, "Main Menu").onClick = [&lobby] {
        lobby.MainMenuButtonClick();
    };
    lobby.ConnectionFailedPanel = &failed;

    engine::Object& creating = Panel(canvas, "CreateRoomNameLoadingPanel", false);
    Caption(creating, "CreatingRoomText", 900, "Creating the room...");
    lobby.CreateRoomNameLoadingPanel = &creating;

    engine::Object& createFailed = Panel(canvas, "CreateRoomFailedPanel", false);
    Caption(createFailed, "CreateRoomFailedText", 800, "That room could not be made.");
    Button(createFailed, "CreateRoomFailedReturnButton", 540, 1100, "Back").onClick = [&lobby] {
        lobby.CreateRoomFailedReturnButton();
    };
    lobby.CreateRoomFailedPanel = &createFailed;

    engine::Object& inProgress =
        ui::MakePanel(canvas, "GameInProgressPanel", Place::Centred(540, 960, 900, 300), theme::kBackdrop);
    Caption(inProgress, "GameInProgressText", 150, "Game in progress");
    inProgress.SetActive(false);
    lobby.GameInProgressPanel = &inProgress;

    engine::Image& busy = ui::MakeImage(namePanel, "LoadingSymbol", Place::Centred(540, 1300, 160, 160),
                                        LoadSprite(app, "images/loading.png"));
    busy.GetObject().SetActive(false);
    lobby.LoadingSymbol = &busy.GetObject();
}

}  // namespace tallyra
