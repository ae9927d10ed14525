/*
 * Screens addresses, then hands downloads to a Downloader and opened links to the desktop's
 * opener. A download's outcome, refusal included, travels through the main thread queue to
 * WebRequest::Finish, so callers handle one path. Opening a link is synchronous and answers with a
 * bool.
 */
#include "engine/Web.h"

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/internal/DetachedProcess.h"
#include "engine/internal/Downloader.h"
#include "engine/internal/Url.h"

namespace engine {

namespace {
constexpr std::size_t kMaxOpenedUrlLength = 4096;
}

Web::Web(Log& log, MainThreadQueue& mainThread, bool launchOpener)
    : log_(log), mainThread_(mainThread), launchOpener_(launchOpener) {}

// Defined here, where Downloader is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
Web::~Web() = default;

void Web::FinishLater(const std::shared_ptr<WebRequest>& request, std::string error) {
    // Posted rather than called directly, so the caller already holds the request when it
    // finishes. The lambda shares ownership of it.
    mainThread_.Post(
        [request, error = std::move(error)]() mutable { request->Finish({}, 0, std::move(error)); });
}

std::shared_ptr<WebRequest> Web::Download(const std::string& url, Origin origin) {
    auto request = std::make_shared<WebRequest>(url);
    std::optional<internal::Url> parsed = internal::ParseUrl(url);
    if (!parsed) {
        log_.Warning("Web: refused download of a malformed address: " + url);
        FinishLater(request, "malformed address");
        return request;
    }
    const bool web = parsed->scheme == "http" || parsed->scheme == "https";
    // A file address needs both the scheme and Origin::Program, so one that came from a peer is
    // refused like an unknown scheme.
    const bool file = parsed->scheme == "file" && origin == Origin::Program;
    if (!web && !file) {
        log_.Warning("Web: refused download of " + url + " (scheme " + parsed->scheme + " not allowed)");
        FinishLater(request, "scheme " + parsed->scheme + " not allowed");
        return request;
    }
    if (downloader_ == nullptr) {
        downloader_ = std::make_unique<internal::Downloader>();
    }
    // The answer is handed to the main thread; the lambda holds the request, not the Web.
    downloader_->Start(*std::move(parsed), limits_.maxBytes, limits_.timeout, caFile_,
                       [request, &queue = mainThread_](internal::DownloadResult result) {
                           queue.Post([request, result = std::move(result)]() mutable {
                               request->Finish(std::move(result.bytes), result.status,
                                               std::move(result.error));
                           });
                       });
    return request;
}

bool Web::OpenUrl(const std::string& url) {
    const std::string scheme = internal::SchemeOf(url);
    const bool allowed = scheme == "http" || scheme == "https" || scheme == "mailto";
    // All three tests come before the address is recorded, so OpenedUrls() holds no refused one;
    // the log line below is cut to 200 characters.
    if (!allowed || url.size() > kMaxOpenedUrlLength || !internal::HasOnlyAddressCharacters(url)) {
        log_.Warning("Web: refused to open " + url.substr(0, 200));
        return false;
    }
    // Recorded before the launch, so an address whose opener fails to start is listed too,
    // although the call returns false.
    openedUrls_.push_back(url);
    if (!launchOpener_) {
        return true;
    }
    std::string error;
    if (!internal::LaunchDetached(opener_, {url}, &error)) {
        log_.Warning("Web: cannot open " + url + ": " + error);
        return false;
    }
    return true;
}

}  // namespace engine
