#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/WebRequest.h"

namespace engine {

class Log;
class MainThreadQueue;
namespace internal {
class Downloader;
}

// Where an address came from. An address from outside the program (a peer's message, a service's
// answer) may only be fetched over http or https; the program's own addresses may also be file://.
enum class Origin { Program, Outside };

struct WebLimits {
    std::size_t maxBytes = std::size_t{8} * 1024 * 1024;
    // From the moment a worker starts the download to the last byte.
    std::chrono::milliseconds timeout{10000};
};

// Downloads and the desktop's opener for one App.
class Web {
public:
    // `launchOpener` false (headless) records opened addresses without starting anything.
    Web(Log& log, MainThreadQueue& mainThread, bool launchOpener);
    // Aborts downloads in flight; their requests never finish.
    ~Web();

    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    // Starts a download of an http, https or (Program only) file address. The request always finishes
    // later, on the main thread between frames, even when the address is refused at once.
    std::shared_ptr<WebRequest> Download(const std::string& url, Origin origin);

    // Asks the desktop to open an http, https or mailto address: the opener ("xdg-open") gets the address
    // as its one argument, never through a shell. Returns false, with a log line, for any other address.
    // Every accepted address is recorded in OpenedUrls(), whether or not anything is launched.
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

    void SetLimits(WebLimits limits) { limits_ = limits; }
    WebLimits Limits() const { return limits_; }
    // The program OpenUrl starts, looked up on PATH (tests point it at a recorder).
    void SetOpener(std::string program) { opener_ = std::move(program); }
    // Downloads started from now on trust only the certificates of this PEM file for https, instead of
    // the system's CA store; empty goes back to the store.
    void SetCaFile(std::string path) { caFile_ = std::move(path); }

private:
    void FinishLater(const std::shared_ptr<WebRequest>& request, std::string error);

    Log& log_;
    MainThreadQueue& mainThread_;
    bool launchOpener_;
    std::string opener_ = "xdg-open";
    WebLimits limits_;
    std::string caFile_;
    std::vector<std::string> openedUrls_;
    std::unique_ptr<internal::Downloader> downloader_;  // made on the first download
};

}  // namespace engine
