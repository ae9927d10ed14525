/*
 * Serves the social network over HTTP: accounts, logins and tokens, friends, shares, app
 * activations and profile pictures. RegisterRoutes binds handlers that check the request, then
 * work on the store, either in the handler or through methods such as LogIn and AddFriends;
 * refusals leave as HttpError. Limits are counted in the store inside transactions, and Lock
 * guards steps that read and then write for one user or pair. Password work goes through a place
 * in the hashing pool, a slot in the limits, the hash, then the write, with no connection held
 * while hashing.
 */
#include "server/SocialService.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>

#include "net/room/LogText.h"
#include "net/room/Utf8.h"
#include "server/Clock.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/Picture.h"
#include "server/RequestBody.h"
#include "server/StorageError.h"

namespace server {

using nlohmann::json;

namespace {

const std::vector<std::string> kKnownPermissions = {"public_profile", "email"};

// Folds an e-mail to the key its login limits are counted under. The lambda takes unsigned char
// because tolower is undefined for negative values, which bytes above 127 have where char is
// signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string JoinPermissions(const std::vector<std::string>& permissions) {
    std::string text;
    for (const auto& p : permissions) {
        text += (text.empty() ? "" : " ") + p;
    }
    return text;
}

// Undoes JoinPermissions when a token is checked. The set sorts its names, so GET /social/token
// lists email before public_profile whatever the order granted.
std::set<std::string> SplitPermissions(const std::string& text) {
    std::set<std::string> permissions;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        permissions.insert(word);
    }
    return permissions;
}

// A check of shape, not of existence: one @ with something on both sides and no space. a@b passes;
// @b, a@, a@b@c and "a b@c" do not.
bool LooksLikeEmail(const std::string& email) {
    auto at = email.find('@');
    return at != std::string::npos && at > 0 && at + 1 < email.size() &&
           email.find('@', at + 1) == std::string::npos && email.find(' ') == std::string::npos;
}

// Reads a whole text as a positive 64-bit id. from_chars stops at the first character it cannot
// use, so 12a is caught by comparing end with the text's end; 0 and -5 fail the range test, and
// 9223372036854775808 sets ec for overflow, as an empty text does for want of digits.
std::optional<std::int64_t> ParseId(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// A picture side from the query: absent gives the fallback; anything but 1..kMaxAnswerSide is refused.
int SideParam(const HttpRequest& request, const char* name, int fallback) {
    if (!request.HasParam(name)) {
        return fallback;
    }
    // A parameter that is present but empty is refused, not given the fallback. The 64-bit value
    // is compared with the bound before the cast to int, so a huge number cannot wrap into the
    // range.
    auto value = ParseId(request.Param(name));
    if (!value || *value > Picture::kMaxAnswerSide) {
        throw HttpError::BadField(
            name, "must be a whole number between 1 and " + std::to_string(Picture::kMaxAnswerSide));
    }
    return static_cast<int>(*value);
}

bool IsHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// Failed logins and good logins have limits of their own, per account and per address, because
// LogIn hands slots back differently for each outcome. http_ is set later, by RegisterRoutes.
SocialService::SocialService(Storage& storage, Secrets& secrets, Options options)
    : storage_(storage),
      secrets_(secrets),
      options_(options),
      accountFailures_("login-failures-account", options.failuresPerAccount, options.window),
      addressFailures_("login-failures-address", options.failuresPerAddress, options.window),
      accountLogins_("logins-account", options.loginsPerAccount, options.window),
      addressLogins_("logins-address", options.loginsPerAddress, options.window),
      signUps_("sign-ups-address", options.signUpsPerAddress, options.window),
      activations_("activations-address", options.activationsPerAddressPerMinute, std::chrono::seconds(60)),
      pictures_(options.pictureCacheBytes) {}

namespace {

// A place in the hashing pool, or 503 at once when the pool is full.
Secrets::Reservation ReserveHashing(Secrets& secrets) {
    auto reservation = secrets.Reserve();
    if (!reservation) {
        throw HttpError(503, "Busy", "the server is checking too many passwords, try again shortly")
            .WithRetryAfter(1);
    }
    // A Reservation can be moved but not copied. The move empties the one inside the optional,
    // whose destructor then releases nothing, so the place stays taken until the caller's own
    // reservation ends.
    return std::move(*reservation);
}

}  // namespace

// Creates an account in an order that puts cheap refusals first: field checks, a place in the
// hashing pool, a sign-up slot, the lookup for a taken e-mail, and only then the hash and the
// insert. The lookup spares the cost of hashing; the UNIQUE column decides in the end. Returns the
// new row's id.
std::int64_t SocialService::CreateAccount(const std::string& name, const std::string& email,
                                          const std::string& password, const std::string& address) {
    if (!LooksLikeEmail(email)) {
        throw HttpError::BadField("email", "must be an e-mail address");
    }
    if (password.size() < kMinPasswordBytes) {
        throw HttpError::BadField("password",
                                  "must be at least " + std::to_string(kMinPasswordBytes) + " bytes");
    }
    // Reserved before the slot is taken, so a 503 from a full pool does not use up one of the
    // address's sign-ups.
    Secrets::Reservation hashing = ReserveHashing(secrets_);
    // Every attempt takes its slot before any hashing, a taken e-mail too, so the answers cannot be used to
    // learn which e-mails have accounts faster than the limit allows.
    bool taken;
    {
        auto db = storage_.Acquire();
        Database::Transaction transaction(*db);
        auto slot = signUps_.Take(*db, address);
        if (!slot.ok) {
            throw HttpError(429, "TooManyRequests",
                            "too many new accounts from this address, try again later")
                .WithRetryAfter(slot.retryAfterSeconds);
        }
        taken = db->Prepare("SELECT 1 FROM social_users WHERE email = ?")->Bind(1, email).Step();
        // Committed before the 409 is thrown, because a throw inside the block would skip the
        // commit and an attempt on a taken e-mail would go uncounted.
        transaction.Commit();
    }
    if (taken) {
        throw HttpError(409, "EmailTaken", "an account with this e-mail already exists");
    }
    const std::string hash = secrets_.HashPassword(hashing, password);
    auto db = storage_.Acquire();
    auto insert = db->Prepare(
        "INSERT INTO social_users (name, email, password_hash, created_at) VALUES (?, ?, ?, ?) RETURNING id");
    std::int64_t id = 0;
    // Two sign-ups with one e-mail can both pass the lookup while neither row exists. The second
    // insert then breaks the UNIQUE constraint, and the catch turns that into the same 409 the
    // lookup gives; other storage errors go on unchanged.
    try {
        insert->Bind(1, name).Bind(2, email).Bind(3, hash).Bind(4, UnixSeconds()).Step();
        id = insert->Int(0);
    } catch (const StorageError& error) {
        if (error.Code() == SQLITE_CONSTRAINT) {
            throw HttpError(409, "EmailTaken", "an account with this e-mail already exists");
        }
        throw;
    }
    spdlog::info("social: account {} created from {}", id, net::room::ForLog(address));
    return id;
}

// Checks a password and issues a token in three stages: a transaction that takes the limit slots
// and reads the hash, the check itself, and a transaction that settles the slots. After a failure
// the two failure slots stay spent and the two login slots are given back. After a success the
// login slots stay spent, the account's failures are cleared and the address gets back just this
// attempt's failure slot.
SocialService::Login SocialService::LogIn(const std::string& email, const std::string& password,
                                          const std::vector<std::string>& permissions,
                                          const std::string& address) {
    // ANN@b and ann@b must fold to one key, or each spelling would get an allowance of its own.
    // The lookup below takes the e-mail as typed, since the column's collation ignores case.
    const std::string accountKey = Lower(email);
    Secrets::Reservation hashing = ReserveHashing(secrets_);
    // The attempt takes its slot in all four limits at once, before any hashing: concurrent attempts can
    // never pass a limit together, and a refused one costs the server nothing. Which slots count is settled
    // once the password has been checked.
    Limiter::Taken accountFailure, addressFailure, accountLogin, addressLogin;
    std::int64_t userId = 0;
    std::string hash;
    {
        auto db = storage_.Acquire();
        Database::Transaction transaction(*db);
        accountFailure = accountFailures_.Take(*db, accountKey);
        addressFailure = addressFailures_.Take(*db, address);
        // Both failure slots are taken before either is tested, so the wait can be the longer of
        // the two: 30 and 600 seconds give 600. The throw skips the commit below. http_ is null
        // when LogIn is used without RegisterRoutes, and then the warning is left out.
        if (!accountFailure.ok || !addressFailure.ok) {
            int retry = std::max(accountFailure.retryAfterSeconds, addressFailure.retryAfterSeconds);
            if (http_ != nullptr) {
                http_->Warn(address, "too many failed logins",
                            "social: a login refused from " + address + ": too many failed logins");
            }
            throw HttpError(429, "TooManyAttempts", "too many failed logins, try again later")
                .WithRetryAfter(retry);
        }
        accountLogin = accountLogins_.Take(*db, accountKey);
        addressLogin = addressLogins_.Take(*db, address);
        if (!accountLogin.ok || !addressLogin.ok) {
            int retry = std::max(accountLogin.retryAfterSeconds, addressLogin.retryAfterSeconds);
            throw HttpError(429, "TooManyRequests", "too many logins, try again later").WithRetryAfter(retry);
        }
        auto find = db->Prepare("SELECT id, password_hash FROM social_users WHERE email = ?");
        // No row leaves userId at 0, which no account has, and that is how the check below picks
        // the decoy hash.
        if (find->Bind(1, email).Step()) {
            userId = find->Int(0);
            hash = find->Text(1);
        }
        transaction.Commit();
    }
    // An unknown e-mail costs the same hashing as a known one, so the answer's time tells nothing.
    const bool good = userId != 0 ? secrets_.VerifyPassword(hashing, hash, password)
                                  : (secrets_.VerifyNothing(hashing, password), false);
    // The answer is the same for a wrong password and an unknown e-mail. The login slots go back
    // by the event each Take returned, since the login limits count successes; the failure slots,
    // committed before the check, stay.
    if (!good) {
        auto db = storage_.Acquire();
        Database::Transaction transaction(*db);
        accountLogins_.Give(*db, accountLogin.event);
        addressLogins_.Give(*db, addressLogin.event);
        transaction.Commit();
        throw HttpError(401, "InvalidCredentials", "wrong e-mail or password");
    }

    Login login;
    login.userId = userId;
    login.granted.push_back("public_profile");
    // Sorts the requested names into two lists without repeats. Asking for email, email and likes
    // grants public_profile and email and declines likes; asking for public_profile finds it there
    // already. Unknown names are reported back, not refused.
    for (const auto& p : permissions) {
        bool known =
            std::find(kKnownPermissions.begin(), kKnownPermissions.end(), p) != kKnownPermissions.end();
        auto& list = known ? login.granted : login.declined;
        if (std::find(list.begin(), list.end(), p) == list.end()) {
            list.push_back(p);
        }
    }
    login.accessToken = secrets_.NewToken();
    const std::int64_t now = UnixSeconds();
    login.expiresAt = now + options_.tokenLifetimeSeconds;
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    // A good login clears the account's failures; the address keeps its other attempts.
    accountFailures_.Clear(*db, accountKey);
    addressFailures_.Give(*db, addressFailure.event);
    // The user's logins number their tokens and keep the newest one at a time.
    db->Lock("social-tokens", std::to_string(userId));
    // The serial is one above the user's highest, so a first token gets 1 and one after serial 7
    // gets 8. It orders logins made within the same second, which created_at cannot. Numbered
    // parameters let ?2 serve both the row and the subquery with a single bind.
    db->Prepare(
          "INSERT INTO social_tokens (token_hash, user_id, permissions, created_at, expires_at, serial) "
          "VALUES (?1, ?2, ?3, ?4, ?5, (SELECT coalesce(max(serial), 0) + 1 FROM social_tokens WHERE user_id "
          "= ?2))")
        ->BindBlob(1, Secrets::TokenHash(login.accessToken))
        .Bind(2, userId)
        .Bind(3, JoinPermissions(login.granted))
        .Bind(4, now)
        .Bind(5, login.expiresAt)
        .Run();
    // The user keeps the newest tokens only; the older ones, and the backend tickets made with them, end.
    db->Prepare(
          "DELETE FROM social_tokens WHERE user_id = ?1 AND (expires_at <= ?2 OR serial <= "
          "(SELECT serial FROM social_tokens WHERE user_id = ?1 ORDER BY serial DESC LIMIT 1 OFFSET ?3))")
        ->Bind(1, userId)
        .Bind(2, now)
        .Bind(3, options_.tokensPerUser)
        .Run();
    // By now the delete has trimmed the user's tokens. With a limit of 3 and serials 4 to 7,
    // OFFSET 3 lands on 4, so serial 4 goes and 5 to 7 stay. With three or fewer tokens the
    // subquery gives NULL, the comparison matches nothing, and expired tokens alone are removed.
    transaction.Commit();
    return login;
}

// Looks a token up by its hash and answers nothing for an empty, overlong, unknown or expired one,
// without telling them apart. Tokens from NewToken have 43 characters, so the 256 bound turns away
// no real one and spares hashing long input. Callers for whom a token is required use Authorize.
std::optional<SocialService::TokenInfo> SocialService::CheckToken(const std::string& token) {
    if (token.empty() || token.size() > 256) {
        return std::nullopt;
    }
    auto db = storage_.Acquire();
    auto find =
        db->Prepare("SELECT user_id, permissions, expires_at FROM social_tokens WHERE token_hash = ?");
    if (!find->BindBlob(1, Secrets::TokenHash(token)).Step()) {
        return std::nullopt;
    }
    TokenInfo info{find->Int(0), SplitPermissions(find->Text(1)), find->Int(2)};
    // Expired rows can stay in the table until the user's next login deletes them, so the time
    // must be tested here. The comparison includes equality: a token ends at the second named by
    // expires_at, the same rule the delete in LogIn uses.
    if (info.expiresAt <= UnixSeconds()) {
        return std::nullopt;
    }
    return info;
}

SocialService::TokenInfo SocialService::Authorize(const std::string& token) {
    auto info = CheckToken(token);
    if (!info) {
        throw HttpError::Unauthorized("missing, unknown or expired access token");
    }
    return *info;
}

void SocialService::LogOut(const std::string& token) {
    // The backend tickets made with the token go with it (their rows cascade).
    auto db = storage_.Acquire();
    db->Prepare("DELETE FROM social_tokens WHERE token_hash = ?")
        ->BindBlob(1, Secrets::TokenHash(token))
        .Run();
}

// Finds a user by id or by e-mail. Text that reads as a positive number is taken as an id and does
// not fall through to the e-mail lookup when no such row exists: 42 means user 42 or nobody.
std::optional<std::int64_t> SocialService::FindUser(const std::string& idOrEmail) {
    auto db = storage_.Acquire();
    if (auto id = ParseId(idOrEmail)) {
        auto find = db->Prepare("SELECT id FROM social_users WHERE id = ?");
        if (find->Bind(1, *id).Step()) {
            return find->Int(0);
        }
        return std::nullopt;
    }
    auto find = db->Prepare("SELECT id FROM social_users WHERE email = ?");
    if (find->Bind(1, idOrEmail).Step()) {
        return find->Int(0);
    }
    return std::nullopt;
}

// Makes two users friends at once, each given as an id or an e-mail. A friendship is two rows, one
// in each direction, which lets FriendIds and the friends route read a user's friends by user_id
// alone; code that removes one must delete both, as the DELETE route does.
void SocialService::AddFriends(const std::string& a, const std::string& b) {
    auto first = FindUser(a);
    auto second = FindUser(b);
    if (!first || !second) {
        throw HttpError::NotFound("no user " + (!first ? a : b));
    }
    if (*first == *second) {
        throw HttpError::BadField("user_id", "cannot be the user's own id");
    }
    // Acquired after the FindUser calls, which take connections of their own, so this thread does
    // not hold one while waiting for another.
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    // Both directions go in with one statement. When the pair are friends already, the conflict
    // clause leaves the rows and their created_at alone, so the call can be repeated.
    auto insert = db->Prepare(
        "INSERT INTO social_friends (user_id, friend_id, created_at) VALUES (?, ?, ?), (?, ?, ?) "
        "ON CONFLICT DO NOTHING");
    const std::int64_t now = UnixSeconds();
    insert->Bind(1, *first).Bind(2, *second).Bind(3, now).Bind(4, *second).Bind(5, *first).Bind(6, now).Run();
    // Requests in either direction are settled by the friendship. Removing them in the same
    // transaction keeps a stale request from turning into a new friendship after the pair have
    // parted.
    auto clear = db->Prepare(
        "DELETE FROM social_friend_requests WHERE (from_id = ? AND to_id = ?) OR (from_id = ? AND to_id = "
        "?)");
    clear->Bind(1, *first).Bind(2, *second).Bind(3, *second).Bind(4, *first).Run();
    transaction.Commit();
}

std::vector<std::int64_t> SocialService::FriendIds(std::int64_t userId) {
    auto db = storage_.Acquire();
    auto list = db->Prepare("SELECT friend_id FROM social_friends WHERE user_id = ? ORDER BY friend_id");
    list->Bind(1, userId);
    std::vector<std::int64_t> ids;
    while (list->Step()) {
        ids.push_back(list->Int(0));
    }
    return ids;
}

// Answers a PNG of the user's picture, going through the cache. The version is read first and the
// picture itself later, inside the callable: if an upload lands between the two, the new picture
// is filed under the old version, which the next request sees as out of date. Read the other way
// round, an old picture could pass for the new one.
PictureCache::Png SocialService::PicturePng(std::int64_t userId, int side) {
    // The stored version says whether a picture this process drew is still the user's.
    std::int64_t version;
    {
        auto db = storage_.Acquire();
        auto find = db->Prepare("SELECT picture_version FROM social_users WHERE id = ?");
        if (!find->Bind(1, userId).Step()) {
            throw HttpError::NotFound("no user " + std::to_string(userId));
        }
        version = find->Int(0);
    }
    return pictures_.Get(
        userId, Picture::AnswerSide(side),
        [&] {
            std::vector<std::uint8_t> stored;
            {
                auto db = storage_.Acquire();
                auto find = db->Prepare("SELECT picture FROM social_users WHERE id = ?");
                if (!find->Bind(1, userId).Step()) {
                    throw HttpError::NotFound("no user " + std::to_string(userId));
                }
                stored = find->Blob(0);
            }
            const int answered = Picture::AnswerSide(side);
            std::vector<std::uint8_t> png;
            // Stored bytes that do not decode are treated like no picture: png stays empty and the
            // portrait made from the user id takes its place. A user without an upload therefore
            // still gets an image, while an unknown user was refused above.
            if (!stored.empty()) {
                if (auto picture = Picture::DecodePng(stored, nullptr)) {
                    png = picture->Square(answered).EncodePng();
                }
            }
            if (png.empty()) {
                png = Picture::Portrait(userId, answered).EncodePng();
            }
            return std::string(png.begin(), png.end());
        },
        version);
}

// Binds the routes and keeps the pointer that LogIn uses for warnings. The handlers capture this,
// so the service has to outlive the point where http stops calling them, and http has to outlive
// calls to LogIn.
void SocialService::RegisterRoutes(HttpService& http) {
    http_ = &http;
    http.Post("/social/accounts", [this](const HttpRequest& request, HttpResponse& response) {
        json body = RequestBody::Object(request);
        std::string name = RequestBody::TypedName(body, "name", kMaxNameBytes);
        std::string email = RequestBody::String(body, "email", kMaxEmailBytes);
        std::string password = RequestBody::Secret(body, "password", kMaxPasswordBytes);
        std::int64_t id = CreateAccount(name, email, password, request.remoteAddress);
        HttpService::Reply(response, {{"user_id", std::to_string(id)}, {"name", name}}, 201);
    });

    http.Post("/social/login", [this](const HttpRequest& request, HttpResponse& response) {
        json body = RequestBody::Object(request);
        std::string email = RequestBody::String(body, "email", kMaxEmailBytes);
        std::string password = RequestBody::Secret(body, "password", kMaxPasswordBytes);
        std::vector<std::string> permissions;
        // Leaving permissions out is the same as asking for none. The list is checked before LogIn
        // runs, so a malformed body costs no limit slot and no hashing.
        if (body.contains("permissions")) {
            for (const auto& p : RequestBody::Array(body, "permissions", 16)) {
                if (!p.is_string() || p.get_ref<const std::string&>().empty() ||
                    p.get_ref<const std::string&>().size() > 64) {
                    throw HttpError::BadField("permissions", "must be a list of permission names");
                }
                permissions.push_back(p.get<std::string>());
            }
        }
        Login login = LogIn(email, password, permissions, request.remoteAddress);
        HttpService::Reply(response, {{"user_id", std::to_string(login.userId)},
                                      {"access_token", login.accessToken},
                                      {"expires_at", login.expiresAt},
                                      {"granted_permissions", login.granted},
                                      {"declined_permissions", login.declined}});
    });

    http.Get("/social/token",
             [this](const HttpRequest& request, HttpResponse& response) {
                 TokenInfo info = Authorize(HttpService::BearerToken(request));
                 HttpService::Reply(
                     response, {{"user_id", std::to_string(info.userId)},
                                {"permissions",
                                 std::vector<std::string>(info.permissions.begin(), info.permissions.end())},
                                {"expires_at", info.expiresAt}});
             },
             {.work = HttpService::Work::Reactor});

    http.Post("/social/logout", [this](const HttpRequest& request, HttpResponse& response) {
        std::string token = HttpService::BearerToken(request);
        // LogOut is silent about a token it does not find, so this call is what gives an unknown
        // or expired one its 401.
        Authorize(token);
        LogOut(token);
        HttpService::Reply(response, json::object());
    });

    // An app start; the token is optional (a device opens the app before anyone logs in).
    http.Post("/social/activations", [this](const HttpRequest& request, HttpResponse& response) {
        // CheckToken and not Authorize: a missing or expired token still records the start, with a
        // NULL user.
        auto info = CheckToken(HttpService::BearerToken(request));
        auto db = storage_.Acquire();
        Database::Transaction transaction(*db);
        auto slot = activations_.Take(*db, request.remoteAddress);
        if (!slot.ok) {
            throw HttpError(429, "TooManyRequests", "too many activations from this address")
                .WithRetryAfter(slot.retryAfterSeconds);
        }
        auto insert =
            db->Prepare("INSERT INTO social_activations (user_id, address, created_at) VALUES (?, ?, ?)");
        if (info) {
            insert->Bind(1, info->userId);
        } else {
            insert->BindNull(1);
        }
        insert->Bind(2, request.remoteAddress).Bind(3, UnixSeconds()).Run();
        transaction.Commit();
        HttpService::Reply(response, json::object());
    });

    http.Put(
        "/social/me/picture",
        [this](const HttpRequest& request, HttpResponse& response) {
            TokenInfo info = Authorize(HttpService::BearerToken(request));
            if (request.body.size() > kMaxPictureBytes) {
                throw HttpError(413, "BodyTooLarge",
                                "a picture may be at most " + std::to_string(kMaxPictureBytes) + " bytes");
            }
            std::string error;
            auto picture = Picture::DecodePng(
                {reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size()}, &error);
            if (!picture) {
                throw HttpError(400, "InvalidPicture", error);
            }
            auto png = picture->Square(Picture::kStoredSide).EncodePng();
            auto db = storage_.Acquire();
            // One statement changes the picture and its version together, so no reader sees one
            // without the other. The store does the increment, so two uploads at once count as
            // two.
            db->Prepare(
                  "UPDATE social_users SET picture = ?, picture_version = picture_version + 1 WHERE id = ?")
                ->BindBlob(1, png)
                .Bind(2, info.userId)
                .Run();
            // Comes after the update: forgotten earlier, the old picture could be drawn again from
            // the store and kept.
            pictures_.Forget(info.userId);
            HttpService::Reply(response, json::object());
        },
        {.maxBodyBytes = kMaxPictureBytes});

    http.Get("/social/me/friends",
             [this](const HttpRequest& request, HttpResponse& response) {
                 TokenInfo info = Authorize(HttpService::BearerToken(request));
                 auto db = storage_.Acquire();
                 auto list = db->Prepare(
                     "SELECT u.id, u.name FROM social_friends f JOIN social_users u ON u.id = f.friend_id "
                     "WHERE f.user_id = ? ORDER BY u.id");
                 list->Bind(1, info.userId);
                 json data = json::array();
                 while (list->Step()) {
                     data.push_back({{"id", std::to_string(list->Int(0))}, {"name", list->Text(1)}});
                 }
                 HttpService::Reply(response, {{"data", data}});
             },
             {.work = HttpService::Work::Reactor});

    // Asking someone to be a friend; the friendship exists once both have asked.
    http.Post("/social/me/friends", [this](const HttpRequest& request, HttpResponse& response) {
        TokenInfo info = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        auto other = ParseId(RequestBody::String(body, "user_id", 20));
        if (!other) {
            throw HttpError::BadField("user_id", "must be a user id");
        }
        if (*other == info.userId) {
            throw HttpError::BadField("user_id", "cannot be the user's own id");
        }
        if (!FindUser(std::to_string(*other))) {
            throw HttpError::NotFound("no user " + std::to_string(*other));
        }
        // Means that the other side is already in: their request is waiting, or the two are
        // friends. A request of one's own alone leaves it false, and the answer is "requested".
        bool asked;
        {
            auto db = storage_.Acquire();
            Database::Transaction transaction(*db);
            // Two users asking each other at once: the second sees the first's request and they are friends.
            db->Lock("social-friend-requests", std::to_string(std::min(info.userId, *other)) + "/" +
                                                   std::to_string(std::max(info.userId, *other)));
            // The lock above is named by the smaller id first, so 7 asking 3 and 3 asking 7 both
            // wait on 3/7. Unordered names would let both find no request and both insert one,
            // leaving two requests and no friendship.
            auto pending =
                db->Prepare("SELECT 1 FROM social_friend_requests WHERE from_id = ? AND to_id = ?");
            asked = pending->Bind(1, *other).Bind(2, info.userId).Step();
            if (!asked) {
                db->Prepare(
                      "INSERT INTO social_friend_requests (from_id, to_id, created_at) VALUES (?, ?, ?) "
                      "ON CONFLICT DO NOTHING")
                    ->Bind(1, info.userId)
                    .Bind(2, *other)
                    .Bind(3, UnixSeconds())
                    .Run();
                // Asking someone who is a friend already also answers "friends". The request
                // inserted a moment ago would then be left over, and AddFriends removes it.
                auto friends =
                    db->Prepare("SELECT 1 FROM social_friends WHERE user_id = ? AND friend_id = ?");
                asked = friends->Bind(1, info.userId).Bind(2, *other).Step();
            }
            transaction.Commit();
        }
        // Called after the block has closed, because AddFriends acquires a connection and opens a
        // transaction of its own.
        if (asked) {
            AddFriends(std::to_string(info.userId), std::to_string(*other));
        }
        HttpService::Reply(response, {{"status", asked ? "friends" : "requested"}});
    });

    http.Delete(R"(/social/me/friends/(\d{1,19}))",
                [this](const HttpRequest& request, HttpResponse& response) {
                    TokenInfo info = Authorize(HttpService::BearerToken(request));
                    // The route lets 19 digits through, and 9999999999999999999 is beyond a signed
                    // 64-bit integer, so ParseId can still refuse; it refuses 0 too.
                    auto other = ParseId(request.matches[1]);
                    if (!other) {
                        throw HttpError::BadField("user_id", "must be a user id");
                    }
                    auto db = storage_.Acquire();
                    db->Prepare(
                          "DELETE FROM social_friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? "
                          "AND friend_id = ?)")
                        ->Bind(1, info.userId)
                        .Bind(2, *other)
                        .Bind(3, *other)
                        .Bind(4, info.userId)
                        .Run();
                    HttpService::Reply(response, json::object());
                });

    http.Post("/social/me/shares", [this](const HttpRequest& request, HttpResponse& response) {
        TokenInfo info = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        std::string contentUrl = RequestBody::String(body, "content_url", kMaxUrlBytes);
        if (!IsHttpUrl(contentUrl)) {
            throw HttpError::BadField("content_url", "must be an http or https address");
        }
        std::string title = RequestBody::OptionalString(body, "title", 512, "");
        std::string description = RequestBody::OptionalString(body, "description", 2048, "");
        std::string pictureUrl = RequestBody::OptionalString(body, "picture_url", kMaxUrlBytes, "");
        if (!pictureUrl.empty() && !IsHttpUrl(pictureUrl)) {
            throw HttpError::BadField("picture_url", "must be an http or https address");
        }
        auto db = storage_.Acquire();
        Database::Transaction transaction(*db);
        const std::int64_t now = UnixSeconds();
        constexpr std::int64_t kDay = 24 * 3600;
        // The day's count and the share it allows are one step, whichever process serves the user.
        db->Lock("social-shares", std::to_string(info.userId));
        {
            auto recent = db->Prepare(
                "SELECT count(*), min(created_at) FROM social_shares WHERE user_id = ? AND created_at > ?");
            recent->Bind(1, info.userId).Bind(2, now - kDay).Step();
            // The day is a rolling 24 hours, and the wait runs until the oldest counted share
            // leaves it: a share at 1000 seen from 80000 gives 1000 + 86400 - 80000 = 7400
            // seconds. The lock above stops two requests from both counting one below the limit
            // and both inserting.
            if (recent->Int(0) >= options_.sharesPerUserPerDay) {
                throw HttpError(429, "TooManyRequests",
                                "at most " + std::to_string(options_.sharesPerUserPerDay) + " shares a day")
                    .WithRetryAfter(static_cast<int>(std::max<std::int64_t>(1, recent->Int(1) + kDay - now)));
            }
        }
        std::string postId;
        {
            // Reset before the commit, which SQLite refuses while a statement is still open.
            auto insert = db->Prepare(
                "INSERT INTO social_shares (user_id, content_url, title, description, picture_url, "
                "created_at) "
                "VALUES (?, ?, ?, ?, ?, ?) RETURNING id");
            insert->Bind(1, info.userId)
                .Bind(2, contentUrl)
                .Bind(3, title)
                .Bind(4, description)
                .Bind(5, pictureUrl)
                .Bind(6, now)
                .Step();
            postId = std::to_string(info.userId) + "_" + std::to_string(insert->Int(0));
        }
        transaction.Commit();
        HttpService::Reply(response, {{"post_id", postId}});
    });

    RegisterGraphRoutes(http);
}

// Binds the profile and picture routes. The handlers capture target by value because the lambda is
// a local of this function and is gone once it returns; http is captured by reference, for
// BaseUrl, and must still exist when the picture handler runs.
void SocialService::RegisterGraphRoutes(HttpService& http) {
    // "me" or a numeric id, from the route's first group.
    auto target = [](const HttpRequest& request, const TokenInfo& info) -> std::int64_t {
        const std::string id = request.matches[1];
        if (id == "me") {
            return info.userId;
        }
        auto parsed = ParseId(id);
        if (!parsed) {
            throw HttpError::NotFound("no user " + id);
        }
        return *parsed;
    };

    http.Get(R"(/social/graph/(me|\d{1,19}))",
             [this, target](const HttpRequest& request, HttpResponse& response) {
                 TokenInfo info = Authorize(HttpService::BearerToken(request));
                 std::int64_t userId = target(request, info);
                 std::vector<std::string> fields = {"id", "name"};
                 if (request.HasParam("fields")) {
                     // A given list replaces the default, though id is in the answer regardless:
                     // fields=name gives id and name. An empty value gives id alone, and an empty
                     // entry, as in id,,name, is refused as unknown.
                     fields.clear();
                     std::istringstream list(request.Param("fields"));
                     for (std::string field; std::getline(list, field, ',');) {
                         if (field != "id" && field != "name" && field != "email") {
                             // The field is shown cut to a bounded length, never inside a character.
                             throw HttpError::BadField(
                                 "fields", "holds an unknown field '" +
                                               std::string(net::room::Utf8Prefix(field, 32)) + "'");
                         }
                         fields.push_back(field);
                     }
                 }
                 auto db = storage_.Acquire();
                 auto find = db->Prepare("SELECT name, email FROM social_users WHERE id = ?");
                 if (!find->Bind(1, userId).Step()) {
                     throw HttpError::NotFound("no user " + std::to_string(userId));
                 }
                 json answer = {{"id", std::to_string(userId)}};
                 for (const auto& field : fields) {
                     if (field == "name") {
                         answer["name"] = find->Text(0);
                     }
                     // Only the owner reads an e-mail, and only with the "email" permission; otherwise it is
                     // left out, as fields a caller may not see are.
                     if (field == "email" && userId == info.userId && info.permissions.count("email")) {
                         answer["email"] = find->Text(1);
                     }
                 }
                 HttpService::Reply(response, answer);
             },
             {.work = HttpService::Work::Reactor});

    http.Get(R"(/social/graph/(me|\d{1,19})/picture)", [this, target, &http](const HttpRequest& request,
                                                                             HttpResponse& response) {
        TokenInfo info = Authorize(HttpService::BearerToken(request));
        std::int64_t userId = target(request, info);
        if (request.HasParam("type") && request.Param("type") != "square") {
            throw HttpError::BadField("type", "must be square");
        }
        // Pictures are square: a request for unequal sides gets the larger one.
        // Pictures come in a few sides: the one asked for is rounded up to the next.
        const int side =
            Picture::AnswerSide(std::max(SideParam(request, "width", 50), SideParam(request, "height", 50)));
        bool hasPicture;
        {
            auto db = storage_.Acquire();
            auto find = db->Prepare("SELECT picture IS NOT NULL FROM social_users WHERE id = ?");
            if (!find->Bind(1, userId).Step()) {
                throw HttpError::NotFound("no user " + std::to_string(userId));
            }
            hasPicture = find->Int(0) != 0;
        }
        // Describes the picture and does not draw it. The link carries the side already rounded by
        // AnswerSide, so that the width and height named here fit the image it leads to.
        if (request.HasParam("redirect") && request.Param("redirect") == "false") {
            std::string url = http.BaseUrl() + "/social/pictures/" + std::to_string(userId) +
                              "?size=" + std::to_string(side);
            HttpService::Reply(
                response,
                {{"data",
                  {{"url", url}, {"width", side}, {"height", side}, {"is_silhouette", !hasPicture}}}});
            return;
        }
        response.SetContent(*PicturePng(userId, side), "image/png");
    });

    // The address a redirect=false answer names: profile pictures are public, like a picture link.
    http.Get(R"(/social/pictures/(\d{1,19}))", [this](const HttpRequest& request, HttpResponse& response) {
        auto userId = ParseId(request.matches[1]);
        if (!userId) {
            throw HttpError::NotFound("no user");
        }
        // No token is checked on this route. The size may be any whole number in range, since
        // PicturePng does the rounding itself.
        response.SetContent(*PicturePng(*userId, SideParam(request, "size", 50)), "image/png");
    });
}

}  // namespace server
