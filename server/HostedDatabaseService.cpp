/*
 * Stores a JSON tree as rows of database_nodes, each holding one JSON value under its full path,
 * and serves it through PUT and GET on /database/. A write splits the path, locks the writer and
 * then the record, checks who owns the record, and then either edits the value of a stored
 * ancestor or replaces the row and everything below it. A read first looks for a value stored at
 * the path or above it, and failing that assembles the rows below into one object. Writes keep
 * rows from nesting under one another, so a read can stop at the first row it meets on the way
 * down.
 */
#include "server/HostedDatabaseService.h"

#include <nlohmann/json.hpp>

#include "server/Clock.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/RequestBody.h"

namespace server {

// Raw values keep their members in the order the client wrote them.
using json = nlohmann::ordered_json;

namespace {

// "users" records carry e-mail addresses: only their writer reads them back.
bool IsPrivate(const std::vector<std::string>& keys) {
    return !keys.empty() && keys[0] == "users";
}

std::string Join(const std::vector<std::string>& keys, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        path += (i ? "/" : "") + keys[i];
    }
    return path;
}

// Paths sort so that every descendant of P lies strictly between "P/" and "P0" ('0' follows '/').
std::string DescendantsFrom(const std::string& path) {
    return path + "/";
}
// With P = users/K the range runs from users/K/ to users/K0 and takes in users/K/a. The sibling
// users/K-x falls before it, since '-' sorts below '/', and users/K1 falls after it.
std::string DescendantsTo(const std::string& path) {
    return path + "0";
}

}  // namespace

HostedDatabaseService::HostedDatabaseService(Storage& storage, SocialService& social, Options options)
    : storage_(storage), social_(social), options_(options) {}

std::optional<std::vector<std::string>> HostedDatabaseService::SplitPath(const std::string& path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    // The bound is inclusive so that an empty path or a trailing slash still yields a last, empty
    // key, which is refused: for "a/" start reaches 2, equal to the size.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string key = path.substr(start, end - start);
        if (key.empty() || key.size() > kMaxKeyBytes) {
            return std::nullopt;
        }
        // Read as unsigned because isalnum is undefined for negative values, which a plain char
        // may give for bytes above 127.
        for (unsigned char c : key) {
            if (!std::isalnum(c) && c != '-' && c != '_') {
                return std::nullopt;
            }
        }
        keys.push_back(key);
        if (static_cast<int>(keys.size()) > kMaxDepth) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return keys;
}

// What can be refused from the path and the JSON alone is refused before a store connection is
// taken. A throw after that leaves the transaction uncommitted, and its destructor rolls it back.
void HostedDatabaseService::Set(const std::string& path, const std::string& rawJson, std::int64_t writer) {
    auto keys = SplitPath(path);
    if (!keys) {
        throw HttpError::BadField("path", "must be keys of letters, digits, '-' and '_' separated by '/'");
    }
    auto value = RequestBody::ParseOrderedValue(rawJson);
    if (!value) {
        throw HttpError(400, "InvalidJson", "the value is not valid JSON");
    }
    const std::string joined = Join(*keys, keys->size());
    if (!IsPrivate(*keys) || keys->size() < 2) {
        throw HttpError::Forbidden("only user records may be written, one under each users/KEY");
    }
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    const std::int64_t now = UnixMillis();
    // The writer's quota and the record's owner are checked and written in one step for every process:
    // the writer first, then the record, always in that order.
    db->Lock("database-writer", std::to_string(writer));
    // Keyed by the first two keys whatever the depth written, so writes to users/K/a and users/K/b
    // wait for each other.
    db->Lock("database-record", Join(*keys, 2));
    {
        // A user record belongs to its writer: nobody else may replace or change it.
        const std::string record = Join(*keys, 2);
        // Covers the record's own row and the rows below it. IS DISTINCT FROM also counts a row
        // without a writer as someone else's, which a plain <> would not. When no row exists the
        // record is free, and this write claims it.
        auto owners = db->Prepare(
            "SELECT 1 FROM database_nodes WHERE (path = ? OR (path > ? AND path < ?)) AND writer IS DISTINCT "
            "FROM ? "
            "LIMIT 1");
        if (owners->Bind(1, record)
                .Bind(2, DescendantsFrom(record))
                .Bind(3, DescendantsTo(record))
                .Bind(4, writer)
                .Step()) {
            throw HttpError::Forbidden("this record was written by another user");
        }
    }
    // Written first and counted after, inside the transaction: over the quota, the write is rolled back.
    auto commitWithinQuota = [&] {
        std::int64_t bytes;
        {
            // Bytes of UTF-8, whatever the engine.
            auto kept = db->Prepare(EngineSql{
                .sqlite = "SELECT coalesce(sum(length(CAST(path AS BLOB)) + length(CAST(value AS BLOB))), 0) "
                          "FROM database_nodes WHERE writer = ?",
                .postgresql = "SELECT coalesce(sum(octet_length(path) + octet_length(value)), 0) "
                              "FROM database_nodes WHERE writer = ?"});
            kept->Bind(1, writer).Step();
            bytes = kept->Int(0);
        }
        // The sum already includes the new row, and a replaced row counts only at its new size.
        // With the default limit a total of 262144 bytes passes and 262145 is refused.
        if (bytes > options_.bytesPerUser) {
            throw HttpError(
                413, "QuotaExceeded",
                "a user may keep at most " + std::to_string(options_.bytesPerUser) + " bytes here");
        }
        transaction.Commit();
    };
    // A value stored higher up holds this path inside it: change it there.
    for (std::size_t depth = 1; depth < keys->size(); ++depth) {
        const std::string ancestor = Join(*keys, depth);
        auto find = db->Prepare("SELECT value FROM database_nodes WHERE path = ?");
        if (!find->Bind(1, ancestor).Step()) {
            continue;
        }
        json whole = json::parse(find->Text(0), nullptr, false);
        json* node = &whole;
        // Walks the remaining keys, turning anything that is not an object into an empty one. With
        // {"a":1} stored at users/K, writing 5 to users/K/b/c starts at i = 2, creates b, makes it
        // an object and gives {"a":1,"b":{"c":5}}.
        for (std::size_t i = depth; i < keys->size(); ++i) {
            if (!node->is_object()) {
                *node = json::object();
            }
            node = &(*node)[(*keys)[i]];
        }
        *node = std::move(*value);
        db->Prepare("UPDATE database_nodes SET value = ?, writer = ?, written_at = ? WHERE path = ?")
            ->Bind(1, whole.dump())
            .Bind(2, writer)
            .Bind(3, now)
            .Bind(4, ancestor)
            .Run();
        commitWithinQuota();
        return;
    }
    // A row left below the new value would no longer be reached, as Get stops at the higher row,
    // yet it would still count against its writer's quota.
    db->Prepare("DELETE FROM database_nodes WHERE path > ? AND path < ?")
        ->Bind(1, DescendantsFrom(joined))
        .Bind(2, DescendantsTo(joined))
        .Run();
    // Here null means removal: the row goes and nothing is stored in its place.
    if (value->is_null()) {
        db->Prepare("DELETE FROM database_nodes WHERE path = ?")->Bind(1, joined).Run();
    } else {
        db->Prepare(
              "INSERT INTO database_nodes (path, value, writer, written_at) VALUES (?, ?, ?, ?) ON CONFLICT "
              "(path) "
              "DO UPDATE SET value = excluded.value, writer = excluded.writer, written_at = "
              "excluded.written_at")
            ->Bind(1, joined)
            .Bind(2, value->dump())
            .Bind(3, writer)
            .Bind(4, now)
            .Run();
    }
    commitWithinQuota();
}

std::string HostedDatabaseService::Get(const std::string& path, std::int64_t reader) {
    auto keys = SplitPath(path);
    if (!keys) {
        throw HttpError::BadField("path", "must be keys of letters, digits, '-' and '_' separated by '/'");
    }
    auto visible = [&](const std::vector<std::string>& nodeKeys, std::int64_t writer) {
        return !IsPrivate(nodeKeys) || writer == reader;
    };
    auto db = storage_.Acquire();
    // Goes from the top key down to the full path. Keys deeper than the row found are then
    // followed inside its JSON value.
    for (std::size_t depth = 1; depth <= keys->size(); ++depth) {
        auto find = db->Prepare("SELECT value, writer FROM database_nodes WHERE path = ?");
        if (!find->Bind(1, Join(*keys, depth)).Step()) {
            continue;
        }
        // The same answer as for a path that holds nothing, so a reader cannot tell another user's
        // record from a missing one.
        if (!visible(*keys, find->Int(1))) {
            return "null";
        }
        json node = json::parse(find->Text(0), nullptr, false);
        for (std::size_t i = depth; i < keys->size(); ++i) {
            if (!node.is_object() || !node.contains((*keys)[i])) {
                return "null";
            }
            // The child is copied out first, because the assignment destroys the parent it lives
            // in.
            node = json(node[(*keys)[i]]);
        }
        return node.dump();
    }
    const std::string joined = Join(*keys, keys->size());
    auto list = db->Prepare(
        "SELECT path, value, writer FROM database_nodes WHERE path > ? AND path < ? ORDER BY path LIMIT ?");
    // One row more than the limit is asked for: reaching row 1001 shows that the result would be
    // cut short, and the read is refused rather than answered in part.
    list->Bind(1, DescendantsFrom(joined)).Bind(2, DescendantsTo(joined)).Bind(3, kMaxNodesPerRead + 1);
    json tree = json::object();
    int count = 0;
    while (list->Step()) {
        if (++count > kMaxNodesPerRead) {
            throw HttpError(400, "TooManyNodes", "the path holds too many records, read a deeper path");
        }
        auto nodeKeys = SplitPath(list->Text(0));
        if (!nodeKeys || !visible(*nodeKeys, list->Int(2))) {
            continue;
        }
        json* node = &tree;
        // Starts after the keys of the path read, so the answer is relative to it: for users/K,
        // the rows users/K/a = 1 and users/K/b/c = 2 give {"a":1,"b":{"c":2}}.
        for (std::size_t i = keys->size(); i < nodeKeys->size(); ++i) {
            node = &(*node)[(*nodeKeys)[i]];
        }
        *node = json::parse(list->Text(1), nullptr, false);
    }
    return tree.empty() ? "null" : tree.dump();
}

void HostedDatabaseService::RegisterRoutes(HttpService& http) {
    auto caller = [this](const HttpRequest& request) {
        auto token = social_.CheckToken(HttpService::BearerToken(request));
        if (!token) {
            throw HttpError::Unauthorized("the database needs a valid social access token");
        }
        return token->userId;
    };
    http.Put(R"(/database/(.+))", [this, caller](const HttpRequest& request, HttpResponse& response) {
        if (request.body.size() > RequestBody::kMaxJsonBytes) {
            throw HttpError(
                413, "BodyTooLarge",
                "a value may be at most " + std::to_string(RequestBody::kMaxJsonBytes) + " bytes");
        }
        std::int64_t writer = caller(request);
        Set(request.matches[1], request.body, writer);
        HttpService::Reply(response, nlohmann::json::object());
    });
    // The front first tries this on the connection's event loop and passes it to a worker when
    // that attempt gives no answer.
    http.Get(R"(/database/(.+))",
             [this, caller](const HttpRequest& request, HttpResponse& response) {
                 std::int64_t reader = caller(request);
                 response.SetContent(Get(request.matches[1], reader), "application/json");
             },
             {.work = HttpService::Work::Reactor});
}

}  // namespace server
