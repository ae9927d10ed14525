/*
 * Turns each call into a request for the worker and its answer into a typed result for the
 * caller's callback. The session lives in three places: token_ is the one in use, unchecked_ is
 * one read from disk that the server has not confirmed, and the session file outlasts the process.
 * Init loads the file into unchecked_ and has CheckKeptSession settle it before the waiting
 * callbacks run. A login replaces all three and a logout clears them, so a check still on its way
 * must compare before it writes.
 */
#include "sdk/social/Social.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace sdk::social {

using nlohmann::json;

namespace {

// An answer without "expires_at" is read as 0, which is 1970, so the token built from it counts as
// expired in IsLoggedIn.
std::chrono::system_clock::time_point FromUnixSeconds(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// Fills the parts every result shares from an answer.
template <class R>
R ResultFrom(const http::Answer& answer) {
    R result;
    // Status 0 means that no HTTP answer came, so there is no body to read and the transport's
    // text becomes the error.
    if (answer.status == 0) {
        result.error = answer.transportError;
        result.unreachable = true;
        return result;
    }
    if (answer.contentType == "application/json") {
        result.rawResult = answer.body;
        // With exceptions turned off, bad JSON gives a discarded value that is not an object. The
        // dictionary then keeps its default empty object, and the lookups by key below still work
        // on it.
        auto body = json::parse(answer.body, nullptr, false);
        if (body.is_object()) {
            result.resultDictionary = body;
        }
    }
    // A 401 whose message is "wrong password" becomes "HTTP 401: wrong password"; without a
    // message it is just "HTTP 401". The login dialog splits the text at this ": ", so the format
    // must stay in step with it.
    if (!answer.Ok()) {
        std::string message = result.resultDictionary.value("message", "");
        result.error = "HTTP " + std::to_string(answer.status) + (message.empty() ? "" : ": " + message);
    }
    return result;
}

// Anything but an array, such as the null used as default for a missing member, gives an empty
// list; items that are not strings are skipped.
std::vector<std::string> Strings(const json& list) {
    std::vector<std::string> out;
    if (list.is_array()) {
        for (const auto& item : list) {
            if (item.is_string()) {
                out.push_back(item.get<std::string>());
            }
        }
    }
    return out;
}

}  // namespace

Social::Social(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint,
               std::filesystem::path dataDir)
    : log_(log), dataDir_(std::move(dataDir)), worker_(queue, std::move(endpoint)) {}

Social::~Social() = default;

void Social::Init(std::function<void()> onInitComplete) {
    // After completion the callback runs at once, inside this call. While the first check is out,
    // later callers only join the waiters, so one check serves them all.
    if (initialized_) {
        if (onInitComplete) {
            onInitComplete();
        }
        return;
    }
    if (onInitComplete) {
        initWaiters_.push_back(std::move(onInitComplete));
    }
    if (initializing_) {
        return;
    }
    initializing_ = true;
    auto finish = [this] {
        // The flags change before the waiters run, so a waiter that calls Init again is answered
        // at once instead of joining a list that nobody will run.
        initialized_ = true;
        initializing_ = false;
        auto waiters = std::move(initWaiters_);
        for (auto& waiter : waiters) {
            waiter();
        }
    };
    auto saved = LoadSession();
    if (!saved) {
        finish();
        return;
    }
    unchecked_ = *saved;
    // Initialisation finishes whatever the check says: an unreachable server leaves the session
    // unchecked but does not hold the game back.
    CheckKeptSession([finish](bool) { finish(); });
}

void Social::CheckKeptSession(std::function<void(bool restored)> done) {
    if (!unchecked_) {
        if (done) {
            done(IsLoggedIn());
        }
        return;
    }
    // The token is captured by value as well as sent, so the answer can be matched to the session
    // it was asked about.
    worker_.Send({"GET", "/social/token", "", "application/json", *unchecked_}, [this, done = std::move(done),
                                                                                 saved = *unchecked_](
                                                                                    http::Answer answer) {
        // An empty optional differs from any string. If the player logs out while the check is
        // out, unchecked_ is empty here and the late answer cannot bring the session back.
        if (unchecked_ != saved) {
            // Settled meanwhile (another check, a login or a logout): that answer stands.
        } else if (answer.Ok()) {
            auto body = json::parse(answer.body, nullptr, false);
            // The token string is the saved one; the answer supplies the user, the permissions and
            // the expiry.
            token_ = AccessToken{saved, body.value("user_id", ""), Strings(body.value("permissions", json())),
                                 FromUnixSeconds(body.value("expires_at", std::int64_t{0}))};
            unchecked_.reset();
            log_.Info("Social: restored the saved session");
        } else if (answer.status == 401) {
            // Only a 401 deletes the file. Other failures say nothing certain about the session,
            // so unchecked_ and the file stay for a later check.
            log_.Info("Social: the saved session has ended");
            unchecked_.reset();
            ForgetSession();
        } else {
            log_.Warning("Social: cannot check the saved session: " +
                         (answer.status ? "HTTP " + std::to_string(answer.status) : answer.transportError));
        }
        if (done) {
            done(IsLoggedIn());
        }
    });
}

void Social::ActivateApp() {
    worker_.Send({"POST", "/social/activations", "{}", "application/json", token_ ? token_->tokenString : ""},
                 [this](http::Answer answer) {
                     if (!answer.Ok()) {
                         log_.Warning("Social: app activation not reported");
                     }
                 });
}

bool Social::IsLoggedIn() const {
    // An expired token stays in token_, so holding a token and being logged in are different
    // things.
    return token_ && token_->expirationTime > std::chrono::system_clock::now();
}

void Social::LogInWithReadPermissions(std::vector<std::string> permissions,
                                      std::function<void(const LoginResult&)> callback) {
    if (!dialog_) {
        LoginResult result;
        result.error = "no login dialog is set";
        if (callback) {
            callback(result);
        }
        return;
    }
    dialog_->Open(*this, std::move(permissions), std::move(callback));
}

void Social::LogInWithPassword(const std::string& email, const std::string& password,
                               std::vector<std::string> permissions,
                               std::function<void(const LoginResult&)> callback) {
    json body = {{"email", email}, {"password", password}, {"permissions", permissions}};
    worker_.Send({"POST", "/social/login", body.dump(), "application/json", ""},
                 [this, callback = std::move(callback)](http::Answer answer) {
                     auto result = ResultFrom<LoginResult>(answer);
                     if (result.error.empty()) {
                         const json& d = result.resultDictionary;
                         token_ = AccessToken{d.value("access_token", ""), d.value("user_id", ""),
                                              Strings(d.value("granted_permissions", json())),
                                              FromUnixSeconds(d.value("expires_at", std::int64_t{0}))};
                         result.accessToken = token_;
                         // Clearing this makes a check of the older session that is still out fail
                         // its comparison, so it cannot overwrite the new token.
                         unchecked_.reset();
                         SaveSession(token_->tokenString);
                     }
                     if (callback) {
                         callback(result);
                     }
                 });
}

void Social::CreateAccount(const std::string& name, const std::string& email, const std::string& password,
                           std::function<void(const Result&)> callback) {
    // No session state changes here: a new account is not logged in until LogInWithPassword is
    // called.
    json body = {{"name", name}, {"email", email}, {"password", password}};
    worker_.Send({"POST", "/social/accounts", body.dump(), "application/json", ""},
                 [callback = std::move(callback)](http::Answer answer) {
                     if (callback) {
                         callback(ResultFrom<Result>(answer));
                     }
                 });
}

void Social::Api(const std::string& query, std::function<void(const GraphResult&)> callback) {
    // Ids in queries come from other players (leaderboard display names): nothing but visible ASCII may
    // reach the request line.
    bool visible =
        std::all_of(query.begin(), query.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
    // "/me" passes, while "me" and "/my name" are refused; 512 characters are still accepted. The
    // refusal reaches the callback before this function returns, and nothing is sent.
    if (query.empty() || query[0] != '/' || !visible || query.size() > 512) {
        GraphResult result;
        result.error = "a graph query is a path starting with '/', without spaces or control characters";
        if (callback) {
            callback(result);
        }
        return;
    }
    // The picture is decoded on the worker thread; the frame only receives the texture.
    auto texture = std::make_shared<std::shared_ptr<engine::Texture>>();
    // Both lambdas hold the same outer pointer: decode puts the texture in it and the answer's
    // callback takes it out. This relies on decode running first.
    auto decode = [texture](http::Answer& answer) {
        if (answer.Ok() && answer.contentType == "image/png") {
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(answer.body.data()),
                                                answer.body.size());
            *texture = engine::Texture::LoadFromMemory(bytes);
        }
    };
    worker_.Send(
        {"GET", "/social/graph" + query, "", "application/json", token_ ? token_->tokenString : ""},
        [callback = std::move(callback), texture](http::Answer answer) {
            auto result = ResultFrom<GraphResult>(answer);
            result.texture = *texture;
            // A good status with PNG bytes that gave no texture is turned into an error, so
            // callers need not test for this case. JSON answers have no texture and stay good.
            if (result.error.empty() && answer.contentType == "image/png" && !result.texture) {
                result.error = "the picture could not be decoded";
            }
            if (callback) {
                callback(result);
            }
        },
        decode);
}

void Social::ShareLink(const std::string& contentUrl, const std::string& contentTitle,
                       const std::string& contentDescription, const std::string& photoUrl,
                       std::function<void(const ShareResult&)> callback) {
    json body = {{"content_url", contentUrl},
                 {"title", contentTitle},
                 {"description", contentDescription},
                 {"picture_url", photoUrl}};
    worker_.Send(
        {"POST", "/social/me/shares", body.dump(), "application/json", token_ ? token_->tokenString : ""},
        [callback = std::move(callback)](http::Answer answer) {
            auto result = ResultFrom<ShareResult>(answer);
            result.postId = result.resultDictionary.value("post_id", "");
            if (callback) {
                callback(result);
            }
        });
}

void Social::SetPicture(std::vector<std::uint8_t> png, std::function<void(const Result&)> callback) {
    // The string serves as a byte buffer here; it carries its length, so zero bytes inside the PNG
    // survive.
    worker_.Send({"PUT", "/social/me/picture", std::string(png.begin(), png.end()), "image/png",
                  token_ ? token_->tokenString : ""},
                 [callback = std::move(callback)](http::Answer answer) {
                     if (callback) {
                         callback(ResultFrom<Result>(answer));
                     }
                 });
}

void Social::LogOut() {
    // Sent before the resets because the request needs the token. With no callback, the local
    // logout does not wait for the server or depend on its answer. When token_ is empty, the
    // condition guarantees that unchecked_ is set.
    if (token_ || unchecked_) {
        worker_.Send(
            {"POST", "/social/logout", "{}", "application/json", token_ ? token_->tokenString : *unchecked_},
            nullptr);
    }
    token_.reset();
    unchecked_.reset();
    ForgetSession();
}

void Social::SaveSession(const std::string& token) {
    std::error_code ignored;
    std::filesystem::create_directories(dataDir_, ignored);
    // The token goes to a neighbouring file that is then renamed over the real one. The rename
    // replaces it in one step, so a reader finds the old session or the new one, not half of one.
    const std::filesystem::path temp = SessionFile().string() + ".tmp";
    // Created owner-only from the start, so the token is never readable by others, not even briefly.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A failed save is only logged: the login still holds in memory for this run.
    if (fd < 0) {
        log_.Warning("Social: cannot save the session in " + dataDir_.string());
        return;
    }
    ::fchmod(fd, 0600);
    // A short write counts as a failure, and fsync comes before the rename so that the final name
    // is not given to data still waiting to reach the disk.
    bool written =
        ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), SessionFile().c_str()) != 0) {
        std::filesystem::remove(temp, ignored);
        log_.Warning("Social: cannot save the session in " + dataDir_.string());
    }
}

std::optional<std::string> Social::LoadSession() {
    std::ifstream in(SessionFile(), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string token;
    std::getline(in, token);
    // An empty or overlong first line counts as no saved session; 256 characters are still
    // accepted.
    if (token.empty() || token.size() > 256) {
        return std::nullopt;
    }
    return token;
}

// The error_code overload does not throw, and a file that is already absent is no error.
void Social::ForgetSession() {
    std::error_code ignored;
    std::filesystem::remove(SessionFile(), ignored);
}

}  // namespace sdk::social
