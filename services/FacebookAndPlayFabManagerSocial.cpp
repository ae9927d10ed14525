// The account manager's social side: login, graph queries, sharing and logout.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Log.h"
#include "engine/Web.h"
#include "engine/WebRequest.h"
#include "sdk/backend/BackendClient.h"
#include "sdk/social/Social.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

using sdk::social::GraphResult;
using sdk::social::LoginResult;
using sdk::social::ShareResult;

namespace {

const char* TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

// Skips an empty action, which is why callers may pass nullptr for a callback they do not need.
// Result is deduced, so the same helper passes on graph and share results by reference and login
// results as pointers.
template <class Action, class Result>
void Call(const Action& action, const Result& result) {
    if (action) {
        action(result);
    }
}

// On a value that is not an object, find gives end(), so an empty or odd answer yields false
// instead of throwing. A member of another type fails too: {"name": 5} has no text "name".
bool HasText(const nlohmann::json& dictionary, const char* member) {
    auto found = dictionary.find(member);
    return found != dictionary.end() && found->is_string();
}

// A good answer that lacks what its reader takes from it is refused like one that carries an error.
template <class R>
void RequireText(R& result, const char* member) {
    // An error or a cancel that is already there is left alone, so the log shows the first cause
    // and not the missing member that followed from it.
    if (result.error.empty() && !result.cancelled && !HasText(result.resultDictionary, member)) {
        result.error = std::string("the answer has no text member \"") + member + "\"";
    }
}

void RequirePicture(GraphResult& result) {
    if (result.error.empty() && !result.cancelled && !result.texture) {
        result.error = "the answer carries no picture";
    }
}

void RequirePictureUrl(GraphResult& result) {
    auto data = result.resultDictionary.find("data");
    if (data == result.resultDictionary.end() || !data->is_object()) {
        RequireText(result, "data");
        return;
    }
    // Here data is known to be an object, so the check goes one level down: {"data": {}} is
    // refused, while a text "url" inside it is accepted.
    if (result.error.empty() && !result.cancelled && !HasText(*data, "url")) {
        result.error = "the answer has no text member \"data.url\"";
    }
}

// Graph paths are built from ids that other players' entries supply: only the network's numeric ids may
// shape one ("me" would make another player's row show the player's own name and picture).
bool IsUserId(const std::string& id) {
    // "12345" passes; an empty id, "me", "12a" and a run of 20 digits do not. Allowing digits
    // alone also keeps "/", "?" and "&" out, so an id cannot add to the path or the query built
    // from it.
    return !id.empty() && id.size() <= 19 && id.find_first_not_of("0123456789") == std::string::npos;
}

// For the id "12", width 100 and height 50 this gives
// "/12/picture?type=square&height=50&width=100". The parameters come as width, then height, so
// swapped arguments would compile unnoticed.
std::string PictureQuery(const std::string& userId, int width, int height) {
    // Height before width.
    return "/" + userId + "/picture?type=square&height=" + std::to_string(height) +
           "&width=" + std::to_string(width);
}

// The answer as the log may show it: a login answer carries the access token, which never goes into a log.
nlohmann::json WithoutSecrets(nlohmann::json dictionary) {
    // Works on its own copy, taken by value, so the caller's result keeps its token. Objects and
    // arrays are walked to their full depth; plain values come back as they are.
    if (dictionary.is_object()) {
        for (auto& [key, value] : dictionary.items()) {
            if (key == "access_token" || key == "session_ticket" || key == "password") {
                // The key stays and its whole value is replaced, even if that is an object, so the
                // log still shows that the member was there.
                value = "[hidden]";
            } else {
                value = WithoutSecrets(std::move(value));
            }
        }
    } else if (dictionary.is_array()) {
        for (auto& value : dictionary) {
            value = WithoutSecrets(std::move(value));
        }
    }
    return dictionary;
}

}  // namespace

// Works for result types that have error, cancelled, resultDictionary and kTypeName. A cancel
// counts as invalid even with an empty error text, and is logged with "Cancelled=True". As the
// body stands in this source, other sources can use it only for types instantiated here.
template <class R>
bool FacebookAndPlayFabManager::ValidateResult(const R& result) {
    if (result.error.empty() && !result.cancelled) {
        return true;
    }
    GetApp().GetLog().Error(
        std::string(R::kTypeName) + " is invalid (Cancelled=" + TrueFalse(result.cancelled) +
        ", Error=" + result.error + ", JSON=" + WithoutSecrets(result.resultDictionary).dump() + ")");
    return false;
}

// Asks for the service through FindService and tests for null, so the question can be put where
// there is no social service; the answer is then false.
bool FacebookAndPlayFabManager::CheckLogIn() const {
    auto* social = GetApp().FindService<sdk::social::Social>();
    return social != nullptr && social->IsLoggedIn();
}

// The first pass is a quiet check that does not open the login dialog; later calls may. A login
// that is already in place falls through to TakeOverKeptLogin at the end on either kind of pass.
void FacebookAndPlayFabManager::LogOnFacebook(LoginAction success, LoginAction error) {
    engine::Log& log = GetApp().GetLog();
    sdk::social::Social& social = Social();
    if (!social.IsInitialized()) {
        // The SDK is still reading back the login the device kept; the check waits for it (it always ends,
        // the server answering or not), so a kept login is never missed.
        engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
        // Starts over with the same callbacks once the SDK is ready. fbLoginCheck has not been
        // touched yet, so waiting for the SDK does not use up the quiet first pass.
        social.Init([self, success, error] {
            if (self) {
                self->LogOnFacebook(success, error);
            }
        });
        return;
    }
    log.Info(std::string("Tallyra.LogOnFacebook => FB.IsInitialized: ") + TrueFalse(social.IsInitialized()));
    log.Info(std::string("Tallyra.LogOnFacebook => FB.IsLoggedIn: ") + TrueFalse(social.IsLoggedIn()));
    // LogOutFacebook leaves this flag set, so a call after a logout is not taken for the quiet
    // check again and can lead to the dialog.
    if (!fbLoginCheck) {
        fbLoginCheck = true;
        log.Info("FB login Check");
        if (!social.IsLoggedIn()) {
            // The retries take over success alone. With no session left to confirm, the method
            // returns and neither callback runs: the player is simply not logged in yet.
            if (social.HasUncheckedSession()) {
                RetryKeptLogin(std::move(success));
            }
            return;
        }
        log.Info(std::string("FB.IsLoggedIn ") + TrueFalse(social.IsLoggedIn()));
    } else if (!social.IsLoggedIn()) {
        engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
        if (social.HasUncheckedSession()) {
            // The server could not confirm the kept login so far: ask it again before asking for a password.
            social.CheckKeptSession([self, success, error](bool restored) {
                if (!self) {
                    return;
                }
                if (restored) {
                    self->TakeOverKeptLogin(success);
                } else {
                    self->AskForLogin(success, error);
                }
            });
            return;
        }
        AskForLogin(std::move(success), std::move(error));
        return;
    }
    TakeOverKeptLogin(std::move(success));
}

void FacebookAndPlayFabManager::AskForLogin(LoginAction success, LoginAction error) {
    GetApp().GetLog().Info("Login with permissions");
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    Social().LogInWithReadPermissions(_permissions, [self, success, error](const LoginResult& answer) {
        if (!self) {
            return;
        }
        // The answer is const, and RequireText may have to write an error into it, so a copy is
        // judged.
        LoginResult result = answer;
        // Must come before the get<std::string>() below, which would throw if "user_id" were
        // missing or not a text.
        RequireText(result, "user_id");
        if (!self->ValidateResult(result)) {
            // The action receives the address of this local copy, so it may read the result during
            // the call but must not keep the pointer.
            Call(error, &result);
            return;
        }
        // Stored before SetLoggedInfo, because that starts the backend login, whose success
        // handler sends this id as the display name.
        self->FacebookUserId = result.resultDictionary["user_id"].get<std::string>();
        self->GetApp().GetLog().Info(std::string("Tallyra.LogOnFacebook => FB.IsLoggedIn: ") +
                                     TrueFalse(self->Social().IsLoggedIn()));
        self->SetLoggedInfo();
        Call(success, &result);
    });
}

void FacebookAndPlayFabManager::TakeOverKeptLogin(LoginAction success) {
    // A login the device kept: its token names the player. Taken over once, however many asked for it.
    if (!IsLoggedOnFacebook) {
        if (const auto& token = Social().CurrentAccessToken()) {
            FacebookUserId = token->userId;
        }
        SetLoggedInfo();
    }
    // A kept login has no LoginResult, so the action gets a null pointer here, while AskForLogin
    // passes a real one. Every success action given to LogOnFacebook must cope with both.
    Call(success, static_cast<const LoginResult*>(nullptr));
}

void FacebookAndPlayFabManager::RetryKeptLogin(LoginAction success) {
    // The latest asker is told (a menu started again replaces the one that asked first).
    keptLoginSuccess_ = std::move(success);
    // At most one retry sequence runs at a time; a second call merely swaps the callback. The flag
    // is raised before the start because the sequence itself lowers it at its end.
    if (!retryingKeptLogin_) {
        retryingKeptLogin_ = true;
        StartSequence(KeptLoginRetries());
    }
}

engine::Sequence FacebookAndPlayFabManager::KeptLoginRetries() {
    double wait = kFirstKeptLoginRetrySeconds;
    // Goes on while there is a session the server has not confirmed. If that ends in some other
    // way than a restored login, the loop stops and the waiting callback is dropped uncalled.
    while (Social().HasUncheckedSession()) {
        co_await engine::WaitSeconds{wait};
        // Doubles the pause up to the cap. With a first wait of 5 and a cap of 60, say, the pauses
        // would be 5, 10, 20, 40, 60 and then 60 each time.
        wait = std::min(2 * wait, kLastKeptLoginRetrySeconds);
        // Cleared before the question is asked; otherwise the "false" of the round before would
        // satisfy the wait below at once.
        keptLoginAnswer_.reset();
        engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
        Social().CheckKeptSession([self](bool restored) {
            if (self) {
                self->keptLoginAnswer_ = restored;
            }
        });
        // A named awaiter: GCC 12 destroyed a temporary one in this loop twice (seen with a shared pointer
        // in its condition), so none is left to it.
        engine::WaitUntil answered{[this] { return keptLoginAnswer_.has_value(); }};
        co_await answered;
        if (*keptLoginAnswer_) {
            GetApp().GetLog().Info("Tallyra.LogOnFacebook => the kept login is back");
            // If another call took the login over in the meantime, TakeOverKeptLogin sees
            // IsLoggedOnFacebook and just runs the callback, without a second round of profile
            // queries.
            TakeOverKeptLogin(std::move(keptLoginSuccess_));
            break;
        }
    }
    // Releases whatever the callback holds on to, and lowers the flag so that RetryKeptLogin can
    // start a new sequence later.
    keptLoginSuccess_ = nullptr;
    retryingKeptLogin_ = false;
}

void FacebookAndPlayFabManager::SetLoggedInfo() {
    // Set at once, before the name and mail answers are in, so code that sees the flag cannot rely
    // on FacebookUserName being filled.
    IsLoggedOnFacebook = true;
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    UserName(
        About::Own, "me",
        [self](const GraphResult& result) {
            if (self) {
                // RequireText has already made sure that "name" is a text, so value() cannot throw
                // on a wrong type here.
                self->FacebookUserName = result.resultDictionary.value("name", "");
            }
        },
        nullptr);
    // The queries stand apart from each other: an answer without a mail address is logged as
    // invalid and leaves FacebookUserEmailId as it was, while the name and the backend login go
    // on.
    UserEmail(
        About::Own, "me",
        [self](const GraphResult& result) {
            if (self) {
                self->FacebookUserEmailId = result.resultDictionary.value("email", "");
            }
        },
        nullptr);
    LogOnPlayFab();
}

// The common path of the graph queries: check the id, send the query, let judge refuse an
// incomplete answer, validate it, then run the log step and the caller's action. Only a result
// that passed judge and ValidateResult reaches accepted and success.
void FacebookAndPlayFabManager::Graph(About about, const std::string& userId, const std::string& query,
                                      std::function<void(GraphResult&)> judge,
                                      std::function<void(const GraphResult&)> accepted, bool acceptedFirst,
                                      GraphAction success, GraphAction error) {
    if (!(about == About::Own && userId == "me") && !IsUserId(userId)) {
        // A bad id is turned into a failed result, so it is logged and reported like a failure
        // from the network. Nothing is sent, and error runs before this method returns, not later
        // as with a real answer.
        GraphResult refused;
        // Cut to 64 characters, so an overlong id cannot flood the log.
        refused.error = "not a user id: '" + userId.substr(0, 64) + "'";
        ValidateResult(refused);
        Call(error, refused);
        return;
    }
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    Social().Api(query, [self, judge, accepted, acceptedFirst, success, error](const GraphResult& answer) {
        if (!self) {
            return;
        }
        GraphResult result = answer;
        judge(result);
        if (!self->ValidateResult(result)) {
            Call(error, result);
            return;
        }
        // Name and mail queries pass true and log before the caller's action; the picture queries
        // pass false and log after it.
        if (acceptedFirst) {
            accepted(result);
            Call(success, result);
        } else {
            Call(success, result);
            accepted(result);
        }
    });
}

void FacebookAndPlayFabManager::GetFacebookUserName(const std::string& userId, GraphAction success,
                                                    GraphAction error) {
    UserName(About::Id, userId, std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::UserName(About about, const std::string& userId, GraphAction success,
                                         GraphAction error) {
    engine::Log& log = GetApp().GetLog();
    Graph(
        about, userId, "/" + userId, [](GraphResult& result) { RequireText(result, "name"); },
        [&log](const GraphResult& result) {
            log.Info("FacebookAndPlayFabManager.GetFacebookUserName => Success! (name: " +
                     result.resultDictionary.value("name", "") + ")");
        },
        true, std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::GetFacebookUserEmail(const std::string& userId, GraphAction success,
                                                     GraphAction error) {
    UserEmail(About::Id, userId, std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::UserEmail(About about, const std::string& userId, GraphAction success,
                                          GraphAction error) {
    engine::Log& log = GetApp().GetLog();
    // The log line leaves the address out, unlike the one in UserName, which prints the name.
    Graph(
        about, userId, "/" + userId + "?fields=email",
        [](GraphResult& result) { RequireText(result, "email"); },
        [&log](const GraphResult&) {
            log.Info("FacebookAndPlayFabManager.GetFacebookUserEmail => Success!");
        },
        true, std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::GetFacebookUserPicture(const std::string& userId, int width, int height,
                                                       GraphAction success, GraphAction error) {
    UserPicture(About::Id, userId, width, height, std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::UserPicture(About about, const std::string& userId, int width, int height,
                                            GraphAction success, GraphAction error) {
    engine::Log& log = GetApp().GetLog();
    Graph(
        about, userId, PictureQuery(userId, width, height), RequirePicture,
        [&log](const GraphResult&) { log.Info("Tallyra.GetFacebookUserPicture => Success!"); }, false,
        std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::GetFacebookUserPictureFromUrl(const std::string& userId, int width,
                                                              int height, GraphAction success,
                                                              GraphAction error) {
    engine::Log& log = GetApp().GetLog();
    // With redirect=false the Graph API answers with JSON that holds the picture's address instead
    // of the picture itself. Hence the check for "data.url" and not for a texture;
    // GetTextureFromGraphResult can then fetch it.
    Graph(
        About::Id, userId, PictureQuery(userId, width, height) + "&redirect=false", RequirePictureUrl,
        [&log](const GraphResult&) { log.Info("Tallyra.GetFacebookUserPictureUrl => Success!"); }, false,
        std::move(success), std::move(error));
}

// Result and callback are taken by value because the sequence outlives the call: references could
// dangle after the first co_await.
engine::Sequence FacebookAndPlayFabManager::GetTextureFromGraphResult(GraphResult result,
                                                                      TextureAction callback) {
    std::string url;
    auto data = result.resultDictionary.find("data");
    if (data != result.resultDictionary.end() && data->is_object()) {
        url = data->value("url", "");
    }
    // The address comes from a service's answer: only http and https are fetched.
    std::shared_ptr<engine::WebRequest> request = GetApp().GetWeb().Download(url, engine::Origin::Outside);
    co_await engine::WaitFor(request);
    // Runs once the wait ends, however the download went, so judging the texture is up to the
    // callback.
    if (callback) {
        callback(request->Texture());
    }
}

void FacebookAndPlayFabManager::ShareOnFacebook(ShareAction success, ShareAction error) {
    if (!IsLoggedOnFacebook) {
        GetApp().GetLog().Info("Tallyra.ShareOnFacebook => Not logged on Facebook!");
        return;
    }
    engine::ComponentRef<FacebookAndPlayFabManager> self(*this);
    Social().ShareLink(_contentUrl, _contentTitle, _contentDescription, _pictureUrl,
                       [self, success, error](const ShareResult& result) {
                           if (!self) {
                               return;
                           }
                           // A share the player cancels counts as a failure: it is logged, and
                           // error is called with a result whose cancelled is true.
                           if (self->ValidateResult(result)) {
                               Call(success, result);
                           } else {
                               Call(error, result);
                           }
                       });
}

void FacebookAndPlayFabManager::LogOutFacebook() {
    Social().LogOut();
    // The backend is told nothing; the client only forgets its ticket, so a later login starts afresh.
    Backend().LogOut();
    // Both flags must fall with the logout. While they are set, LogOnPlayFab returns early and
    // TakeOverKeptLogin skips SetLoggedInfo, so the next login would load nothing.
    IsLoggedOnPlayFab = false;
    IsLoggedOnFacebook = false;
    FacebookUserPictureSprite.reset();
    FacebookUserName.clear();
}

}  // namespace tallyra
