#pragma once

#include <string>
#include <vector>

#include "sdk/http/Endpoint.h"
#include "sdk/room/Transport.h"

namespace tallyra {

// The game's endpoint values and identifiers. Defaults live here; the command line can override them.
struct GameSettings {
    std::string playFabTitleId = "TALLYRA";
    std::string advertApplicationId = "tallyra-house-ads";
    std::string interstitialUnitId = "tallyra-interstitial";
    // The room service of online play: tallyra-server's room port on this machine by default, over TLS
    // when `roomTls` says so.
    std::string roomServerHost = "127.0.0.1";
    int roomServerPort = 8751;
    bool roomTls = false;
    // How the room client reaches the service; empty: TCP to the address above. Tests put the in-memory
    // server here.
    sdk::room::TransportFactory roomTransports;

    // tallyra-server: the social network, the game backend, the hosted database and analytics; https when
    // `serverTls` says so.
    std::string serverHost = "127.0.0.1";
    int serverPort = 8750;
    bool serverTls = false;
    // More HTTP processes of the same deployment: the calls are spread over the server above and these.
    std::vector<sdk::http::Endpoint::Server> moreServers;
    // A PEM file whose certificates alone are trusted, instead of the system's CA store, for the server's
    // https, the room service's TLS and https downloads; empty: the system's store.
    std::string caFile;

    // The link the share buttons post.
    std::string shareContentUrl = "https://tallyra-quiz.example/quiz";
    std::string shareContentTitle = "Tallyra Quiz";
    std::string shareContentDescription = "Four options, one countdown: how much do you know?";
    std::string sharePictureUrl = "https://tallyra-quiz.example/images/icon.png";

    // The game's page in the app store (the rate buttons) and the privacy policy page.
    std::string storeUrl = "https://play.google.com/store/apps/details?id=com.tallyra.quiz";
    std::string privacyPolicyUrl = "https://tallyra-quiz.example/privacy";
    // The publisher's page in the app store, opened from the main menu's about panel.
    std::string publisherStoreUrl = "https://tallyra-quiz.example/more-games";

    // The developer keys of the quiz and the menu (see DeveloperKeys); off in a player's game.
    bool developerKeys = false;
};

}  // namespace tallyra
