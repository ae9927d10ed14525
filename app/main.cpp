// tallyra: the game. Without options it opens a 540 x 960 window (smaller, at that shape, where the display's
// usable area cannot hold it; at the size it last had on later starts); `--headless` runs without one, and
// with
// `--script FILE` (or `-` for standard input) plays the player actions of the file and exits with its result.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"
#include "scenes/Game.h"
#include "sdk/http/Endpoint.h"

namespace {

constexpr const char* kVersion = "tallyra 0.1.0";

// Seconds the first scene may take to come up before a script starts.
constexpr double kFirstSceneSeconds = 10;

}  // namespace

// Exit codes: 2 for a command line that cannot be used or a script or log file that cannot be
// opened, 1 for a build without a window platform or a first scene. A parse that ends early
// returns the code CLI11 gives it. Past those checks the result is that of app.Run() or of the
// script driver. Option checks come before the App is built, so a wrong call ends without starting
// the engine.
int main(int argc, char** argv) {
    CLI::App cli{"Tallyra Quiz: a multiple-choice quiz game", "tallyra"};
    bool headless = false;
    bool realtime = false;
    std::string script;
    std::string logFile;
    std::string dataDir;
    std::string assetsDir;
    cli.add_flag("--headless", headless, "Run without a window, on a virtual clock");
    cli.add_option("--script", script,
                   "Play the player actions of FILE ('-' reads standard input), then exit")
        ->type_name("FILE");
    cli.add_option("--log", logFile, "Also write the game's log lines to FILE")->type_name("FILE");
    cli.add_flag("--realtime", realtime,
                 "Headless: pace the clock to the wall clock (play over the network)");
    cli.add_option("--data-dir", dataDir, "Keep the game's files in DIR (default: the XDG data folder)")
        ->type_name("DIR");
    cli.add_option("--assets-dir", assetsDir, "Read the packaged assets from DIR")->type_name("DIR");
    tallyra::GameSettings settings;
    // Options bind straight to the fields of settings, and capture_default_str() copies a field's
    // value into the help text at the moment it is called. A default therefore has to be in the
    // field before this point; one assigned later would work but the help would show the old
    // value.
    cli.add_option("--room-host", settings.roomServerHost,
                   "Meet online opponents through the room service at HOST")
        ->type_name("HOST")
        ->capture_default_str();
    cli.add_option("--room-port", settings.roomServerPort, "The room service's port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    cli.add_flag("--room-tls", settings.roomTls, "Speak TLS to the room service");
    std::string serverUrl;
    // The address in default_str is help text only: without the option serverUrl stays empty, and
    // the block after the parse leaves the host and port settings alone. The pointer is kept so
    // that --server-host and --server-port can exclude this option; giving either together with it
    // is a parse error, so the URL never silently overrides them.
    auto* urlOption = cli.add_option("--server-url", serverUrl,
                                     "Reach tallyra-server's HTTP services at URL (http or https); several "
                                     "URLs, comma-separated, spread the calls over those processes")
                          ->type_name("URL")
                          ->default_str("http://127.0.0.1:8750");
    cli.add_option("--server-host", settings.serverHost, "Reach tallyra-server at HOST (plain http)")
        ->type_name("HOST")
        ->capture_default_str()
        ->excludes(urlOption);
    cli.add_option("--server-port", settings.serverPort, "Reach tallyra-server's HTTP services on PORT")
        ->type_name("PORT")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str()
        ->excludes(urlOption);
    // ExistingFile is tested while parsing, so a mistyped path stops the program there and not at
    // the first TLS connection.
    cli.add_option("--ca-file", settings.caFile,
                   "Trust only the certificates in FILE (PEM), instead of the system's CA store, for https "
                   "and the room service's TLS")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    cli.add_option("--title-id", settings.playFabTitleId, "The game backend's title id")
        ->capture_default_str();
    cli.add_option("--share-url", settings.shareContentUrl, "The address the share buttons post")
        ->capture_default_str();
    cli.add_option("--share-title", settings.shareContentTitle, "The shared link's title")
        ->capture_default_str();
    cli.add_option("--share-description", settings.shareContentDescription, "The shared link's description")
        ->capture_default_str();
    cli.add_option("--share-picture", settings.sharePictureUrl, "The shared link's picture address")
        ->capture_default_str();
    cli.add_option("--store-url", settings.storeUrl, "The game's page in the app store")
        ->capture_default_str();
    cli.add_option("--privacy-url", settings.privacyPolicyUrl, "The privacy policy page")
        ->capture_default_str();
    cli.add_option("--publisher-url", settings.publisherStoreUrl, "The publisher's page in the app store")
        ->capture_default_str();
    cli.add_option("--advert-app-id", settings.advertApplicationId, "The advert service's application id")
        ->capture_default_str();
    cli.add_option("--interstitial-unit", settings.interstitialUnitId, "The full-screen advert's unit id")
        ->capture_default_str();
    cli.add_flag(
        "--developer", settings.developerKeys,
        "Turn on the developer keys: in the quiz C skips a question, F shows the first row, D the order, "
        "I inserts a test row, G draws a new order, P takes a screenshot; on the menu D deletes every "
        "stored value and P posts a score of 25");
    cli.set_version_flag("--version", kVersion);
    // The macro returns from main by itself when parsing stops, which covers --help and --version
    // as well as errors. Variables bound above hold the user's values only after this line.
    CLI11_PARSE(cli, argc, argv);

    // A list of URLs comes back as one endpoint: its own host, port and TLS flag, with the others
    // in more. All four settings are replaced together, so no part of the default address is left
    // mixed with the given one. An unreadable list yields an empty result and ends the program.
    if (!serverUrl.empty()) {
        auto endpoint = sdk::http::Endpoint::FromUrls(serverUrl);
        if (!endpoint) {
            std::cerr << "tallyra: --server-url takes http://HOST[:PORT] or https://HOST[:PORT], or several "
                         "of them separated by commas, not "
                      << serverUrl << "\n";
            return 2;
        }
        settings.serverHost = endpoint->host;
        settings.serverPort = endpoint->port;
        settings.serverTls = endpoint->tls;
        settings.moreServers = endpoint->more;
    }
    // OpenSSL writes to its sockets with write(2): a server that drops a TLS connection must fail that write,
    // not end the game.
    signal(SIGPIPE, SIG_IGN);

    if (!script.empty() && !headless) {
        std::cerr << "tallyra: --script needs --headless\n";
        return 2;
    }
    engine::AppOptions options;
    options.platform = headless ? engine::PlatformKind::Headless : engine::PlatformKind::Window;
    options.realtime = realtime;
    options.dataDir = dataDir;
    options.assetsDir = assetsDir;
    if (!headless && !engine::App::HasPlatform(engine::PlatformKind::Window)) {
        std::cerr << "tallyra: this build has no window backend yet; run with --headless\n";
        return 1;
    }

    // Declared outside the block because the driver reads from it at the very end of main. Opening
    // it here reports a bad path before the engine starts. For "-" or no script it stays unopened
    // and is not read.
    std::ifstream scriptFile;
    if (!script.empty() && script != "-") {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << "tallyra: cannot read the script " << script << "\n";
            return 2;
        }
    }

    engine::App app(options);
    // SetFile is tried only when a name was given. It comes before SetUpGame so that lines logged
    // during the set-up can reach the file too.
    if (!logFile.empty() && !app.GetLog().SetFile(logFile)) {
        std::cerr << "tallyra: cannot write the log file " << logFile << "\n";
        return 2;
    }
    tallyra::SetUpGame(app, settings);
    engine::SceneManager& scenes = app.GetSceneManager();
    if (!scenes.LoadScene(0)) {
        std::cerr << "tallyra: the build has no first scene\n";
        return 1;
    }

    if (script.empty()) {
        return app.Run();
    }
    // The load may still be pending when LoadScene returns, and it needs frames to finish. Without
    // this wait the first script actions could meet a screen that is not there yet.
    app.RunUntil([&] { return !scenes.LoadPending(); }, kFirstSceneSeconds);
    engine::ScriptDriver driver(app, std::cout, std::cerr);
    // Both choices are lvalues, so the expression is a std::istream reference to one of them and
    // neither stream is copied.
    return driver.Run(script == "-" ? std::cin : scriptFile);
}
