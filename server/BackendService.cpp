/*
 * Exchanges a social access token for a session ticket, then serves score updates, leaderboard
 * pages and ranks to whoever holds that ticket. Scores are written to the database in one
 * transaction and reach the global boards only after it commits. The boards know players by row id
 * alone, so a global page takes its order from them and its names from the database, while a
 * friends page is sorted wholly in SQL. The route handlers at the end check the JSON bodies and
 * pass plain values to the methods above them, where the caller's title comes from the ticket.
 */
#include "server/BackendService.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "net/room/LogText.h"
#include "server/BoardIndex.h"
#include "server/Clock.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/RedisBoards.h"
#include "server/RequestBody.h"
#include "server/StorageError.h"

namespace server {

using nlohmann::json;

namespace {

// Sixteen symbols, so the 16-character ids drawn in LogIn have 16^16 = 2^64 possible values.
constexpr std::string_view kPlayerIdAlphabet = "0123456789ABCDEF";

// The daily quiz's boards are named "Daily-YYYY-MM-DD", a new one each UTC day. A board of the day before,
// of or after the server's today is bounded by the calendar, not by the title's count of statistic names,
// which a board a day would otherwise use up in a hundred days; any other date counts as a name like others.
bool IsDailyBoardOfNow(const std::string& name, std::int64_t nowSeconds) {
    // 86400 seconds are one day. On 1 March of a leap year the accepted names end in 02-29, 03-01
    // and 03-02, so a client whose clock or time zone is a day off still finds its board.
    for (std::int64_t offset : {-86400, 0, 86400}) {
        const std::time_t at = static_cast<std::time_t>(nowSeconds + offset);
        // gmtime_r reads the time as UTC whatever the host's time zone, and fills the caller's own
        // struct, so concurrent requests share no buffer.
        std::tm day{};
        gmtime_r(&at, &day);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &day);
        if (name == std::string("Daily-") + date) {
            return true;
        }
    }
    return false;
}

// Social ids are written as text because many JSON readers hold numbers as doubles, which are
// exact only up to 2^53. Starting from an explicit array makes an empty page come out as [] rather
// than null.
json EntriesJson(const std::vector<BackendService::Entry>& entries) {
    json list = json::array();
    for (const auto& e : entries) {
        list.push_back({{"player_id", e.playerId},
                        {"social_user_id", std::to_string(e.socialUserId)},
                        {"display_name", e.displayName},
                        {"position", e.position},
                        {"value", e.value}});
    }
    return list;
}

// What both leaderboard routes read from their body. Positions count from zero, so a start of 0 is
// the top of the board.
struct PageRequest {
    std::string statisticName;
    int startPosition;
    int maxResultsCount;
};

// The start falls back to 0, the top of the board, while the page size is given no default. Both
// upper limits, 10'000'000 and 100, fit an int, so the casts lose nothing within them.
PageRequest ReadPage(const json& body) {
    return {RequestBody::String(body, "statistic_name", BackendService::kMaxStatisticNameBytes),
            static_cast<int>(RequestBody::OptionalInteger(body, "start_position", 0,
                                                          BackendService::kMaxStartPosition, 0)),
            static_cast<int>(
                RequestBody::Integer(body, "max_results_count", 1, BackendService::kMaxResultsCount))};
}

}  // namespace

// Members are initialised in the order the class declares them, so options_ must stay declared
// before boards_, whose initialiser reads it. The first branch names unique_ptr<Boards> because
// the two make_unique results have no common type of their own.
BackendService::BackendService(Storage& storage, Secrets& secrets, SocialService& social, Options options)
    : storage_(storage),
      secrets_(secrets),
      social_(social),
      options_(options),
      boards_(options_.redis
                  ? std::unique_ptr<Boards>(std::make_unique<RedisBoards>(*options_.redis, &storage_))
                  : std::make_unique<BoardIndex>()) {}

// Checks the token before taking a connection, then finds or creates the player and adds a ticket.
// Both writes share one transaction, so a new player is committed only together with its first
// ticket.
BackendService::LoginResult BackendService::LogIn(const std::string& titleId, const std::string& accessToken,
                                                  bool createAccount) {
    // The backend trusts only what the social network says of the token.
    auto token = social_.CheckToken(accessToken);
    if (!token) {
        throw HttpError(401, "InvalidSocialToken", "the social access token is unknown, revoked or expired");
    }
    LoginResult result;
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    // Zero means that no player has been found yet; the lookup or the insert below replaces it
    // with the real row id, which the ticket needs.
    std::int64_t row = 0;
    // Two first logins at once make one player: the second finds the first's row.
    db->Lock("backend-players", titleId + "/" + std::to_string(token->userId));
    {
        auto find = db->Prepare(
            "SELECT id, player_id FROM backend_players WHERE title_id = ? AND social_user_id = ?");
        if (find->Bind(1, titleId).Bind(2, token->userId).Step()) {
            row = find->Int(0);
            result.playerId = find->Text(1);
        }
    }
    if (row == 0) {
        // This comes before any insert, so a caller who did not ask for an account gets a 404 and
        // leaves no player behind.
        if (!createAccount) {
            throw HttpError(404, "AccountNotFound", "no player of this title for the social account");
        }
        // This random id is the one clients see. Tickets and statistics refer to the numeric row
        // id instead, which is not part of the replies.
        result.playerId = Secrets::RandomText(kPlayerIdAlphabet, 16);
        // The display name is the player's social id from the start: the server sets it, never trusts it.
        auto insert = db->Prepare(
            "INSERT INTO backend_players (player_id, title_id, social_user_id, display_name, created_at) "
            "VALUES (?, ?, ?, ?, ?) RETURNING id");
        // RETURNING makes the insert produce a row, so it is stepped like a query and the new id
        // is read from its first column.
        insert->Bind(1, result.playerId)
            .Bind(2, titleId)
            .Bind(3, token->userId)
            .Bind(4, std::to_string(token->userId))
            .Bind(5, UnixSeconds())
            .Step();
        row = insert->Int(0);
        result.newlyCreated = true;
    }
    // The plain ticket goes only into the result. The table keeps its hash, and Authorize hashes
    // what it is sent to find the row again.
    result.sessionTicket = secrets_.NewToken();
    // With the default lifetime of 86400 seconds, a login at second 1,000,000 gives a ticket that
    // Authorize refuses from second 1,086,400 on.
    result.expiresAt = UnixSeconds() + options_.ticketLifetimeSeconds;
    // Each login clears this player's own expired tickets, by the same "at or before now" test as
    // Authorize, so nothing still usable is deleted. Unexpired tickets stay, and a player can hold
    // several sessions at once.
    db->Prepare("DELETE FROM backend_tickets WHERE player = ? AND expires_at <= ?")
        ->Bind(1, row)
        .Bind(2, UnixSeconds())
        .Run();
    try {
        // The social token's hash is stored beside the ticket's, which ties the ticket to that
        // token so that ending the one can end the other.
        db->Prepare(
              "INSERT INTO backend_tickets (ticket_hash, player, expires_at, social_token) VALUES (?, ?, ?, "
              "?)")
            ->BindBlob(1, Secrets::TokenHash(result.sessionTicket))
            .Bind(2, row)
            .Bind(3, result.expiresAt)
            .BindBlob(4, Secrets::TokenHash(accessToken))
            .Run();
    } catch (const StorageError& error) {
        // The token was logged out (or revoked) since it was checked: its row is gone.
        if (error.Code() == SQLITE_CONSTRAINT) {
            // Same status and code as when the first check fails, so a client needs only one way
            // to handle a dead token.
            throw HttpError(401, "InvalidSocialToken",
                            "the social access token is unknown, revoked or expired");
        }
        // Any other storage error is not the caller's doing and goes on unchanged instead of being
        // reported as a bad token.
        throw;
    }
    transaction.Commit();
    // Logged only after the commit, so the log names no player that was not stored. The title id
    // comes from the request and passes through ForLog first; the player id was made here.
    if (result.newlyCreated) {
        spdlog::info("backend: player {} created for title {}", result.playerId, net::room::ForLog(titleId));
    }
    return result;
}

// Turns a ticket into the player it was issued to. Every route except login calls this first and
// takes the row and title from the result, so a request body cannot choose another player or
// title.
BackendService::Player BackendService::Authorize(const std::string& sessionTicket) {
    // Empty or oversized tickets are turned away before a connection is taken or a hash computed.
    if (sessionTicket.empty() || sessionTicket.size() > 256) {
        throw HttpError::Unauthorized("missing session ticket");
    }
    auto db = storage_.Acquire();
    auto find = db->Prepare(
        "SELECT p.id, p.player_id, p.title_id, p.social_user_id, t.expires_at FROM backend_tickets t "
        "JOIN backend_players p ON p.id = t.player WHERE t.ticket_hash = ?");
    // The order of the two tests matters: the expiry column may be read only once Step has found a
    // row. A ticket whose expiry equals the current second is already refused, and unknown and
    // expired tickets get the same answer.
    if (!find->BindBlob(1, Secrets::TokenHash(sessionTicket)).Step() || find->Int(4) <= UnixSeconds()) {
        throw HttpError::Unauthorized("unknown or expired session ticket");
    }
    return {find->Int(0), find->Text(1), find->Text(2), find->Int(3)};
}

void BackendService::SetDisplayName(const Player& player, const std::string& displayName) {
    // The comparison is on text, so for social id 42 the name "42" passes while "042" or " 42" is
    // refused.
    if (displayName != std::to_string(player.socialUserId)) {
        throw HttpError::Forbidden("a player's display name is the player's own social id");
    }
    auto db = storage_.Acquire();
    db->Prepare("UPDATE backend_players SET display_name = ? WHERE id = ?")
        ->Bind(1, displayName)
        .Bind(2, player.row)
        .Run();
}

// Stores the batch as a whole: a name over the title's quota throws before the commit and before
// any board is touched. Value ranges are not checked here; the route does that before it calls.
void BackendService::UpdateStatistics(const Player& player,
                                      const std::vector<std::pair<std::string, std::int32_t>>& values) {
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    // The board keeps each player's best; a lower value changes nothing, not even the time.
    auto upsert = db->Prepare(
        "INSERT INTO backend_statistics (player, title_id, name, value, updated_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (player, name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at "
        "WHERE excluded.value > backend_statistics.value");
    // One timestamp in milliseconds serves the whole batch. It decides ties on the boards, where
    // the earlier time ranks higher, and is divided by 1000 for the daily check, which counts in
    // seconds.
    const std::int64_t now = UnixMillis();
    std::vector<std::pair<std::string, Boards::Entry>> raised;
    for (const auto& [name, value] : values) {
        bool known;
        {
            // Looking the name up first keeps the usual case, a name already registered, free of
            // the title-wide lock taken below.
            auto find = db->Prepare("SELECT 1 FROM backend_statistic_names WHERE title_id = ? AND name = ?");
            known = find->Bind(1, player.titleId).Bind(2, name).Step();
        }
        // Daily boards inside the three-day window skip registration altogether, so they neither
        // take the lock nor count towards the quota.
        if (!known && !IsDailyBoardOfNow(name, now / 1000)) {
            // A title's new names are added and counted one transaction at a time, in every process.
            db->Lock("backend-statistic-names", player.titleId);
            db->Prepare(
                  "INSERT INTO backend_statistic_names (title_id, name) VALUES (?, ?) ON CONFLICT DO NOTHING")
                ->Bind(1, player.titleId)
                .Bind(2, name)
                .Run();
            // No change means another transaction registered the same name between the lookup and
            // the lock. That transaction did the counting, so it is not repeated here.
            if (db->Changes() > 0) {
                auto count = db->Prepare("SELECT count(*) FROM backend_statistic_names WHERE title_id = ?");
                count->Bind(1, player.titleId).Step();
                // The count includes the row just inserted, hence the strict comparison: with a
                // limit of 100 the hundredth name is accepted and the next one throws.
                if (count->Int(0) > options_.statisticNamesPerTitle) {
                    throw HttpError(413, "QuotaExceeded",
                                    "a title may hold at most " +
                                        std::to_string(options_.statisticNamesPerTitle) + " statistic names");
                }
            }
        }
        // The statement is prepared once and reset after each item, so it can be bound again for
        // the next one.
        upsert->Bind(1, player.row).Bind(2, player.titleId).Bind(3, name).Bind(4, value).Bind(5, now).Run();
        upsert->Reset();
        // The upsert's WHERE leaves the row alone unless the new value is higher. Against a held
        // 70, sending 60 or 70 changes nothing and is not collected, while 80 is.
        if (db->Changes() > 0) {
            raised.emplace_back(name, Boards::Entry{player.row, value, now});
        }
    }
    transaction.Commit();
    // Only what has committed reaches the boards: a failed update leaves them as the store is.
    for (const auto& [name, entry] : raised) {
        // Requests may arrive here in another order than they committed. BoardIndex ignores a
        // value that is not higher than the one held, so the best one still stands at the end.
        boards_->Put(player.titleId, name, entry);
    }
}

// Positions are zero-based and run on from startPosition. The page is fetched before a connection
// is taken, so an empty one costs no query.
std::vector<BackendService::Entry> BackendService::Leaderboard(const std::string& titleId,
                                                               const std::string& statisticName,
                                                               int startPosition, int maxResultsCount) {
    // The board's order and values come from the index; who each entry is comes from the store.
    auto page = boards_->Page(titleId, statisticName, startPosition, maxResultsCount);
    std::vector<Entry> entries;
    if (page.empty()) {
        return entries;
    }
    // Who they are in one statement (one round trip on PostgreSQL), at most kMaxResultsCount rows by key.
    std::string sql =
        "SELECT id, player_id, display_name, social_user_id FROM backend_players WHERE id IN (?";
    // The text above already holds the first placeholder, so the loop starts at 1: three entries
    // give "?, ?, ?". Only placeholders are added to the SQL; the ids themselves are bound.
    for (std::size_t i = 1; i < page.size(); ++i) {
        sql += ", ?";
    }
    sql += ")";
    auto db = storage_.Acquire();
    auto who = db->Prepare(sql);
    for (std::size_t i = 0; i < page.size(); ++i) {
        // Bind counts parameters from 1 while the page counts from 0.
        who->Bind(static_cast<int>(i) + 1, page[i].player);
    }
    // An IN query returns its rows in no promised order, so they are collected by row id here and
    // read back in the board's order below.
    std::unordered_map<std::int64_t, Entry> found;
    while (who->Step()) {
        // The two zeros are position and value, which the next loop fills in from the page.
        found[who->Int(0)] = {who->Text(1), who->Int(3), who->Text(2), 0, 0};
    }
    for (std::size_t i = 0; i < page.size(); ++i) {
        auto at = found.find(page[i].player);
        // An entry whose player is not in the store is left out, but the others keep their true
        // places. With a start of 10 and the second of three entries gone, the positions are 10
        // and 12.
        if (at != found.end()) {
            Entry entry = at->second;
            entry.position = startPosition + static_cast<int>(i);
            entry.value = page[i].value;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// The global rank is asked for first because it also tells whether the caller has a value at all.
// Without one both ranks stay empty and the friends are not queried.
BackendService::OwnRank BackendService::Rank(const Player& player, const std::string& statisticName,
                                             bool includeSocialFriends) {
    OwnRank rank;
    rank.global = boards_->RankOf(player.titleId, statisticName, player.row);
    if (!rank.global) {
        return rank;
    }
    // Stays empty when friends are not wanted; the caller is then ranked alone, which puts them at
    // position 0 in BoardIndex.
    std::vector<std::int64_t> friends;
    if (includeSocialFriends) {
        auto db = storage_.Acquire();
        // The join turns social ids into player rows of the caller's title, so friends who have no
        // player in this title drop out here.
        auto list = db->Prepare(
            "SELECT fp.id FROM social_friends f JOIN backend_players fp ON fp.title_id = ? AND "
            "fp.social_user_id = "
            "f.friend_id WHERE f.user_id = ?");
        list->Bind(1, player.titleId).Bind(2, player.socialUserId);
        while (list->Step()) {
            friends.push_back(list->Int(0));
        }
    }
    rank.friends = boards_->RankAmong(player.titleId, statisticName, player.row, friends);
    return rank;
}

void BackendService::LoadBoards() {
    // A steady clock, so a change of the system time during the load cannot distort the duration
    // that is logged.
    const auto started = std::chrono::steady_clock::now();
    {
        auto db = storage_.Acquire();
        boards_->Load(*db);
    }
    spdlog::info(
        "backend: leaderboards loaded{} in {} ms",
        options_.redis ? " into " + options_.redis->Description() : "",
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count());
}

// The UNION puts the caller and the friends in one set without duplicates, and a zero in ?5
// empties the friends' half, leaving the caller alone. The sort (higher value, then earlier time,
// then lower row id) is the same as in BoardIndex, so equal scores stand in the same order on both
// kinds of board.
std::vector<BackendService::Entry> BackendService::FriendsLeaderboard(const Player& player,
                                                                      const std::string& statisticName,
                                                                      int startPosition, int maxResultsCount,
                                                                      bool includeSocialFriends) {
    auto db = storage_.Acquire();
    // Driven from the player and the friends (on SQLite a CROSS JOIN keeps that order; PostgreSQL's planner
    // finds it), so the page costs one lookup per friend whatever the size of the board.
    auto page = db->Prepare(EngineSql{
        .sqlite = "SELECT p.player_id, p.display_name, s.value, p.social_user_id FROM ("
                  "  SELECT ?3 AS player UNION SELECT fp.id FROM social_friends f "
                  "  JOIN backend_players fp ON fp.title_id = ?1 AND fp.social_user_id = f.friend_id "
                  "  WHERE f.user_id = ?4 AND ?5) AS board "
                  "CROSS JOIN backend_statistics s ON s.player = board.player AND s.name = ?2 "
                  "JOIN backend_players p ON p.id = s.player WHERE s.title_id = ?1 "
                  "ORDER BY s.value DESC, s.updated_at, s.player LIMIT ?6 OFFSET ?7",
        .postgresql = "SELECT p.player_id, p.display_name, s.value, p.social_user_id FROM ("
                      "  SELECT CAST(?3 AS BIGINT) AS player UNION SELECT fp.id FROM social_friends f "
                      "  JOIN backend_players fp ON fp.title_id = ?1 AND fp.social_user_id = f.friend_id "
                      "  WHERE f.user_id = ?4 AND ?5 <> 0) AS board "
                      "JOIN backend_statistics s ON s.player = board.player AND s.name = ?2 "
                      "JOIN backend_players p ON p.id = s.player WHERE s.title_id = ?1 "
                      "ORDER BY s.value DESC, s.updated_at, s.player LIMIT ?6 OFFSET ?7"});
    // The parameters are numbered, so a value used several times, such as the title in ?1, is
    // bound once. The flag goes in as 1 or 0 because the PostgreSQL text compares it with zero.
    page->Bind(1, player.titleId)
        .Bind(2, statisticName)
        .Bind(3, player.row)
        .Bind(4, player.socialUserId)
        .Bind(5, includeSocialFriends ? 1 : 0)
        .Bind(6, maxResultsCount)
        .Bind(7, startPosition);
    std::vector<Entry> entries;
    while (page->Step()) {
        // The size is read before the entry is added, so a start of 20 gives 20, 21 and so on.
        // Columns are picked by number because the query's order differs from that of Entry's
        // fields.
        entries.push_back({page->Text(0), page->Int(3), page->Text(1),
                           startPosition + static_cast<int>(entries.size()),
                           static_cast<std::int32_t>(page->Int(2))});
    }
    return entries;
}

// The handlers capture this, so the service must outlive the routes it registers. Apart from
// login, each one checks the ticket before it reads the body, so a caller without a session gets a
// 401 whatever was sent.
void BackendService::RegisterRoutes(HttpService& http) {
    http.Post("/backend/login", [this](const HttpRequest& request, HttpResponse& response) {
        json body = RequestBody::Object(request);
        std::string titleId = RequestBody::String(body, "title_id", kMaxTitleIdBytes);
        std::string accessToken = RequestBody::String(body, "access_token", 256);
        // Leaving the flag out means false, so a client must ask for an account explicitly or be
        // told that there is none.
        bool create = RequestBody::OptionalBool(body, "create_account", false);
        LoginResult result = LogIn(titleId, accessToken, create);
        HttpService::Reply(response, {{"player_id", result.playerId},
                                      {"session_ticket", result.sessionTicket},
                                      {"expires_at", result.expiresAt},
                                      {"newly_created", result.newlyCreated}});
    });

    http.Post("/backend/display-name", [this](const HttpRequest& request, HttpResponse& response) {
        Player player = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        std::string name = RequestBody::String(body, "display_name", kMaxDisplayNameBytes);
        SetDisplayName(player, name);
        HttpService::Reply(response, {{"display_name", name}});
    });

    http.Post("/backend/statistics", [this](const HttpRequest& request, HttpResponse& response) {
        Player player = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        const json& list = RequestBody::Array(body, "statistics", kMaxStatisticsPerUpdate);
        // The limit passed above is only an upper one, so the empty list is turned away here.
        if (list.empty()) {
            throw HttpError::BadField("statistics", "must hold at least one item");
        }
        std::vector<std::pair<std::string, std::int32_t>> values;
        // The whole list is converted before UpdateStatistics runs, so one malformed item or value
        // out of range rejects the batch before anything is written.
        for (const auto& item : list) {
            if (!item.is_object()) {
                throw HttpError::BadField("statistics", "must be a list of objects");
            }
            values.emplace_back(RequestBody::String(item, "statistic_name", kMaxStatisticNameBytes),
                                static_cast<std::int32_t>(RequestBody::Integer(
                                    item, "value", options_.values.lowest, options_.values.highest)));
        }
        UpdateStatistics(player, values);
        HttpService::Reply(response, json::object());
    });

    http.Get("/backend/statistics",
             [this](const HttpRequest& request, HttpResponse& response) {
                 Player player = Authorize(HttpService::BearerToken(request));
                 auto db = storage_.Acquire();
                 // Read from the database rather than the boards, which are looked up by statistic
                 // name. A player row belongs to one title, so no title filter is needed.
                 auto list =
                     db->Prepare("SELECT name, value FROM backend_statistics WHERE player = ? ORDER BY name");
                 list->Bind(1, player.row);
                 json statistics = json::array();
                 while (list->Step()) {
                     statistics.push_back({{"statistic_name", list->Text(0)}, {"value", list->Int(1)}});
                 }
                 HttpService::Reply(response, {{"player_id", player.playerId}, {"statistics", statistics}});
             },
             {.work = HttpService::Work::Reactor});

    http.Post("/backend/leaderboard", [this](const HttpRequest& request, HttpResponse& response) {
        Player player = Authorize(HttpService::BearerToken(request));
        PageRequest page = ReadPage(RequestBody::Object(request));
        auto entries =
            Leaderboard(player.titleId, page.statisticName, page.startPosition, page.maxResultsCount);
        HttpService::Reply(response, {{"leaderboard", EntriesJson(entries)}});
    });

    http.Post("/backend/rank", [this](const HttpRequest& request, HttpResponse& response) {
        Player player = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        std::string name = RequestBody::String(body, "statistic_name", kMaxStatisticNameBytes);
        bool friends = RequestBody::OptionalBool(body, "include_social_friends", true);
        OwnRank rank = Rank(player, name, friends);
        // A missing rank is sent as null with its key kept, so a client can tell "no value yet"
        // from position 0, which is first place.
        auto place = [](const std::optional<Boards::Rank>& at) {
            return at ? json{{"position", at->position}, {"value", at->value}} : json(nullptr);
        };
        HttpService::Reply(response, {{"player_id", player.playerId},
                                      {"statistic_name", name},
                                      {"leaderboard", place(rank.global)},
                                      {"friends_leaderboard", place(rank.friends)}});
    });

    http.Post("/backend/friends-leaderboard", [this](const HttpRequest& request, HttpResponse& response) {
        Player player = Authorize(HttpService::BearerToken(request));
        json body = RequestBody::Object(request);
        PageRequest page = ReadPage(body);
        // Friends are included unless the body says otherwise, as in the rank route, so by default
        // both describe the same group.
        bool friends = RequestBody::OptionalBool(body, "include_social_friends", true);
        auto entries =
            FriendsLeaderboard(player, page.statisticName, page.startPosition, page.maxResultsCount, friends);
        HttpService::Reply(response, {{"leaderboard", EntriesJson(entries)}});
    });
}

}  // namespace server
