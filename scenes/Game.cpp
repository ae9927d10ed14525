#include "scenes/Game.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/MainThreadQueue.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Web.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/Text.h"
#include "menus/DeveloperKeys.h"
#include "online/NetworkPrefabs.h"
#include "online/RoomSceneLoader.h"
#include "quiz/WorkingCopy.h"
#include "scenes/Assets.h"
#include "scenes/CategoriesBuilder.h"
#include "scenes/GameModesBuilder.h"
#include "scenes/LeaderboardBuilder.h"
#include "scenes/Level1Builder.h"
#include "scenes/Lobby2SceneBuilder.h"
#include "scenes/MainMenuBuilder.h"
#include "scenes/ResultBuilder.h"
#include "scenes/RoomBrowserBuilder.h"
#include "scenes/Services.h"
#include "scenes/SinglePlayerBuilder.h"
#include "scenes/Theme.h"
#include "scenes/UiBuilder.h"
#include "sdk/room/RoomClient.h"
#include "sdk/room/TcpTransport.h"
#include "services/AdManager.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

using ui::Place;

// The room client of online play, with synchronized loads over this App's scene manager.
void AttachRoomClient(engine::App& app, const GameSettings& settings) {
    app.SetService(std::make_unique<RoomSceneLoader>(app.GetSceneManager()));
    sdk::room::TcpTransport::Options tcp;
    tcp.tls = settings.roomTls;
    tcp.caFile = settings.caFile;
    auto transports = settings.roomTransports
                          ? settings.roomTransports
                          : sdk::room::TcpTransportTo(settings.roomServerHost, settings.roomServerPort, tcp);
    auto client = std::make_unique<sdk::room::RoomClient>(app.GetMainThreadQueue(), app.GetLog(),
                                                          std::move(transports));
    if (!settings.roomTransports) {
        // A room process of a fleet may send a request on to the process that has the room.
        client->SetRedirects(sdk::room::TcpRedirects(tcp));
    }
    client->SetSceneLoader(&app.Service<RoomSceneLoader>());
    // A duel's seat is taken back on the game's own clock.
    client->SetClock([&app] { return app.GetTime().Now(); });
    auto prefabs = std::make_unique<NetworkPrefabs>(app);
    RegisterDuelPrefabs(*prefabs);
    client->SetNetworkObjectHost(prefabs.get());
    app.SetService(std::move(prefabs));
    app.SetService(std::move(client));
}

void MakeAccountManager(engine::App& app, const GameSettings& settings) {
    engine::Object& object = app.GetSceneManager().CurrentScene().CreateObject("TallyraManager");
    auto& manager = object.AddComponent<FacebookAndPlayFabManager>();
    manager._playFabTitleId = settings.playFabTitleId;
    manager._contentUrl = settings.shareContentUrl;
    manager._contentTitle = settings.shareContentTitle;
    manager._contentDescription = settings.shareContentDescription;
    manager._pictureUrl = settings.sharePictureUrl;
    manager._storeUrl = settings.storeUrl;
    manager.genericTitleButtonImage = LoadSprite(app, "images/title_button.png");
    manager.genericButtonImage = LoadSprite(app, "images/button.png");
    manager.genericRateUsButtonImage = LoadSprite(app, "images/rate_button.png");
    manager.genericAboutUsButtonImage = LoadSprite(app, "images/about_button.png");
    manager.genericLeaderboardButtonImage = LoadSprite(app, "images/leaderboard_button.png");
    manager.genericSettingsButtonImage = LoadSprite(app, "images/settings_button.png");
    manager.genericTimerButtonImage = LoadSprite(app, "images/timer_button.png");
    manager.genericLoadingImage = LoadSprite(app, "images/loading.png");
    // The template labels only carry colours; they are never drawn.
    engine::Object& templates = app.GetSceneManager().CurrentScene().CreateObject("TextTemplates", &object);
    templates.SetActive(false);
    auto& titleText = app.GetSceneManager()
                          .CurrentScene()
                          .CreateObject("genericTitleButtonText", &templates)
                          .AddComponent<engine::Text>();
    titleText.color = theme::kButtonText;
    auto& buttonText = app.GetSceneManager()
                           .CurrentScene()
                           .CreateObject("genericButtonText", &templates)
                           .AddComponent<engine::Text>();
    buttonText.color = theme::kButtonText;
    manager.genericTitleButtonText = &titleText;
    manager.genericButtonText = &buttonText;
}

void MakeAdManager(engine::App& app, const GameSettings& settings) {
    engine::Scene& scene = app.GetSceneManager().CurrentScene();
    engine::Object& object = ui::MakeCanvas(scene, "AdManager", 100);
    auto& ads = object.AddComponent<AdManager>();
    ads.applicationId = settings.advertApplicationId;
    ads.interstitialUnitId = settings.interstitialUnitId;
    // Decoded on a thread of its own from the start (see SetUpGame), and waited for only if the advert shows
    // before it is done.
    ads.houseAdvert = [&app] { return LoadSprite(app, "images/advert.png"); };
    engine::Object& panel = ui::MakePanel(object, "AdvertPanel", Place::Fill(), {0, 0, 0, 1});
    panel.AddComponent<engine::Overlay>();
    ads.advertImage = &ui::MakeImage(panel, "AdvertImage", Place::Fill(), nullptr);
    // The house advert's picture fills the layout; its green "play" button sits at the bottom, centred.
    ads.playButton =
        &ui::MakeButton(panel, "AdvertPlayButton", Place::Centred(540, 1700, 460, 180), "", nullptr);
    ads.playButton->Picture()->color = {1, 1, 1, 0};
    ads.advertUrl = settings.publisherStoreUrl;
    // A round cross: the picture says "close" by itself.
    ads.closeButton = &ui::MakeButton(panel, "CloseAdButton", Place::TopLeft(900, 40, 140, 140), "",
                                      LoadSprite(app, "images/cross.png"));
    ads.advertPanel = &panel;
}

// The packaged assets of a phone build are fetched with a web request, and the caller waits for it.
std::optional<std::string> FetchPackaged(engine::App& app, const std::string& url) {
    auto request = app.GetWeb().Download(url, engine::Origin::Program);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
        app.GetMainThreadQueue().RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!request->Succeeded()) {
        return std::nullopt;
    }
    return std::string(request->Text());
}

// The quiz scene's own pictures (the answer marks, the opponents' portraits) decode in the background while
// the player is on the first screen, so that the frame that builds the quiz scene finds them decoded. They
// start in the first screen's second frame: start-up to the first frame keeps the machine to itself.
void PrefetchQuizPictures(engine::App& app) {
    auto hook = std::make_shared<int>(0);
    *hook = app.GetSceneManager().AddLoadedHook([&app, hook](engine::Scene&) {
        app.GetSceneManager().RemoveLoadedHook(*hook);
        app.GetMainThreadQueue().Post([&app] {
            // Work posted while the queue runs waits for the next frame.
            app.GetMainThreadQueue().Post([&app] {
                PrefetchSprites(app, {"images/panel.png", "images/tick.png", "images/cross.png",
                                      "images/opponents/generic.png", "images/opponents/male_1.png",
                                      "images/opponents/male_2.png", "images/opponents/male_3.png",
                                      "images/opponents/male_4.png", "images/opponents/male_5.png",
                                      "images/opponents/male_6.png", "images/opponents/female_1.png",
                                      "images/opponents/female_2.png", "images/opponents/female_3.png",
                                      "images/opponents/female_4.png", "images/opponents/female_5.png",
                                      "images/opponents/female_6.png"});
            });
        });
    });
}

}  // namespace

void RegisterScenes(engine::SceneManager& scenes) {
    scenes.Register("MainMenu", 0, BuildMainMenu);
    scenes.Register("Categories", 1, BuildCategories);
    scenes.Register("Level1", 2, BuildLevel1);
    scenes.Register("Result", 3, BuildResult);
    scenes.Register("Lobby2Scene", 4, BuildLobby2Scene);
    scenes.Register("02_LeaderboardMenu", 5, BuildLeaderboardScene);
    scenes.Register("GameModes", 6, BuildGameModes);
    scenes.Register("RoomBrowser", 7, BuildRoomBrowser);
    scenes.Register("SinglePlayer", 8, BuildSinglePlayer);
}

void SetUpGame(engine::App& app, const GameSettings& settings) {
    // Scene builders read the settings from here.
    app.Statics<GameSettings>() = settings;
    // The first screen's pictures decode side by side while the services and the scene are set up; the
    // house advert's, not shown at start, is decoded meanwhile too, so that no frame waits for it later.
    PrefetchSprites(app, {"images/background.png", "images/title_button.png", "images/timer_button.png",
                          "images/logo.png", "images/button.png", "images/loading.png",
                          "images/player_default.png", "images/advert.png"});
    app.GetWeb().SetCaFile(settings.caFile);
    app.Statics<DeveloperKeys>().enabled = settings.developerKeys;
    SetUpServices(app, settings);
    AttachRoomClient(app, settings);
    app.Statics<WorkingCopySettings>().fetch = [&app](const std::string& url) {
        return FetchPackaged(app, url);
    };
    {
        engine::BuildScope scope(app);
        MakeAccountManager(app, settings);
        MakeAdManager(app, settings);
    }
    RegisterScenes(app.GetSceneManager());
    PrefetchQuizPictures(app);
}

}  // namespace tallyra
