/*
 * Brings a store's tables up to the version this server was built for. The two step lists are
 * plain SQL text whose position is the version: the entry at index 0 leads to version 1, the entry
 * at index 4 to version 5. Migrate picks the list for the connected engine, then repeats one short
 * transaction: take the lock, read the recorded version, run the next step, record it, commit. It
 * stops when nothing is left to run and throws when the store is ahead. The number lives in the
 * store itself, so servers sharing it agree.
 */
#include "server/Schema.h"

#include <iterator>
#include <span>
#include <string>

#include "server/StorageError.h"

namespace server {

namespace {

// Each entry is one version; never edit a shipped step, add a new one, to both engines' lists alike.
constexpr const char* kSqliteSteps[] = {
    // 1: the social network, the game backend, the hosted database and analytics.
    R"sql(
CREATE TABLE social_users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    picture BLOB,
    created_at INTEGER NOT NULL
);
CREATE TABLE social_tokens (
    token_hash BLOB PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    permissions TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX social_tokens_user ON social_tokens(user_id);
CREATE TABLE social_friends (
    user_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    friend_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE social_friend_requests (
    from_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    to_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (from_id, to_id)
) WITHOUT ROWID;
CREATE TABLE social_shares (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    content_url TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    picture_url TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE backend_players (
    id INTEGER PRIMARY KEY,
    player_id TEXT NOT NULL UNIQUE,
    title_id TEXT NOT NULL,
    social_user_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    UNIQUE (title_id, social_user_id)
);
CREATE TABLE backend_tickets (
    ticket_hash BLOB PRIMARY KEY,
    player INTEGER NOT NULL REFERENCES backend_players(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX backend_tickets_player ON backend_tickets(player);
CREATE TABLE backend_statistics (
    player INTEGER NOT NULL REFERENCES backend_players(id) ON DELETE CASCADE,
    title_id TEXT NOT NULL,
    name TEXT NOT NULL,
    value INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (player, name)
) WITHOUT ROWID;
CREATE INDEX backend_statistics_board ON backend_statistics(title_id, name, value DESC, updated_at, player);
CREATE TABLE database_nodes (
    path TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    writer INTEGER,
    written_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE analytics_events (
    id INTEGER PRIMARY KEY,
    installation_id TEXT NOT NULL,
    name TEXT NOT NULL,
    content_type TEXT NOT NULL,
    item_id TEXT NOT NULL,
    event_time INTEGER NOT NULL,
    received_at INTEGER NOT NULL
);
CREATE INDEX analytics_events_installation ON analytics_events(installation_id, id);
)sql",
    // 2: app activations reported by the social client.
    R"sql(
CREATE TABLE social_activations (
    id INTEGER PRIMARY KEY,
    user_id INTEGER REFERENCES social_users(id) ON DELETE SET NULL,
    address TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql",
    // 3: limits that live in the store, identity and quotas.
    R"sql(
CREATE TABLE limiter_events (
    id INTEGER PRIMARY KEY,
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    at INTEGER NOT NULL,
    weight INTEGER NOT NULL
);
CREATE INDEX limiter_events_key ON limiter_events(scope, key, at);
ALTER TABLE social_tokens ADD COLUMN serial INTEGER NOT NULL DEFAULT 0;
ALTER TABLE backend_tickets ADD COLUMN social_token BLOB REFERENCES social_tokens(token_hash) ON DELETE CASCADE;
CREATE INDEX backend_tickets_social_token ON backend_tickets(social_token);
CREATE INDEX social_shares_user ON social_shares(user_id, created_at);
CREATE INDEX database_nodes_writer ON database_nodes(writer);
CREATE TABLE backend_statistic_names (
    title_id TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (title_id, name)
) WITHOUT ROWID;
INSERT OR IGNORE INTO backend_statistic_names (title_id, name) SELECT DISTINCT title_id, name FROM backend_statistics;
UPDATE backend_players SET display_name = CAST(social_user_id AS TEXT);
)sql",
    // 4: players' reports of questions that look wrong.
    R"sql(
CREATE TABLE question_reports (
    id INTEGER PRIMARY KEY,
    installation_id TEXT NOT NULL,
    report_id TEXT NOT NULL,
    set_key TEXT NOT NULL,
    row_id TEXT NOT NULL,
    reason TEXT NOT NULL,
    note TEXT NOT NULL,
    report_time INTEGER NOT NULL,
    received_at INTEGER NOT NULL,
    UNIQUE (installation_id, report_id)
);
CREATE INDEX question_reports_question ON question_reports(set_key, row_id);
)sql",
    // 5: a profile picture's version, so every server process on the store sees a new one.
    R"sql(
ALTER TABLE social_users ADD COLUMN picture_version INTEGER NOT NULL DEFAULT 0;
)sql",
};

// The same versions for PostgreSQL: the same tables, columns and indexes in its types (BIGINT for
// INTEGER, BYTEA for BLOB, identity columns for INTEGER PRIMARY KEY). E-mails compare without regard to
// case, as SQLite's NOCASE does, through a nondeterministic ICU collation.
constexpr const char* kPostgresSteps[] = {
    // 1: the social network, the game backend, the hosted database and analytics.
    R"sql(
CREATE COLLATION tallyra_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE TABLE social_users (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE COLLATE tallyra_nocase,
    password_hash TEXT NOT NULL,
    picture BYTEA,
    created_at BIGINT NOT NULL
);
CREATE TABLE social_tokens (
    token_hash BYTEA PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    permissions TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX social_tokens_user ON social_tokens(user_id);
CREATE TABLE social_friends (
    user_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    friend_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE social_friend_requests (
    from_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    to_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (from_id, to_id)
);
CREATE TABLE social_shares (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    content_url TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    picture_url TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE backend_players (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    player_id TEXT NOT NULL UNIQUE,
    title_id TEXT NOT NULL,
    social_user_id BIGINT NOT NULL REFERENCES social_users(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL,
    UNIQUE (title_id, social_user_id)
);
CREATE TABLE backend_tickets (
    ticket_hash BYTEA PRIMARY KEY,
    player BIGINT NOT NULL REFERENCES backend_players(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL
);
CREATE INDEX backend_tickets_player ON backend_tickets(player);
CREATE TABLE backend_statistics (
    player BIGINT NOT NULL REFERENCES backend_players(id) ON DELETE CASCADE,
    title_id TEXT NOT NULL,
    name TEXT NOT NULL,
    value BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (player, name)
);
CREATE INDEX backend_statistics_board ON backend_statistics(title_id, name, value DESC, updated_at, player);
CREATE TABLE database_nodes (
    path TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    writer BIGINT,
    written_at BIGINT NOT NULL
);
CREATE TABLE analytics_events (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    installation_id TEXT NOT NULL,
    name TEXT NOT NULL,
    content_type TEXT NOT NULL,
    item_id TEXT NOT NULL,
    event_time BIGINT NOT NULL,
    received_at BIGINT NOT NULL
);
CREATE INDEX analytics_events_installation ON analytics_events(installation_id, id);
)sql",
    // 2: app activations reported by the social client.
    R"sql(
CREATE TABLE social_activations (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT REFERENCES social_users(id) ON DELETE SET NULL,
    address TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
)sql",
    // 3: limits that live in the store, identity and quotas.
    R"sql(
CREATE TABLE limiter_events (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    at BIGINT NOT NULL,
    weight BIGINT NOT NULL
);
CREATE INDEX limiter_events_key ON limiter_events(scope, key, at);
ALTER TABLE social_tokens ADD COLUMN serial BIGINT NOT NULL DEFAULT 0;
ALTER TABLE backend_tickets ADD COLUMN social_token BYTEA REFERENCES social_tokens(token_hash) ON DELETE CASCADE;
CREATE INDEX backend_tickets_social_token ON backend_tickets(social_token);
CREATE INDEX social_shares_user ON social_shares(user_id, created_at);
CREATE INDEX database_nodes_writer ON database_nodes(writer);
CREATE TABLE backend_statistic_names (
    title_id TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (title_id, name)
);
INSERT INTO backend_statistic_names (title_id, name) SELECT DISTINCT title_id, name FROM backend_statistics
    ON CONFLICT DO NOTHING;
UPDATE backend_players SET display_name = CAST(social_user_id AS TEXT);
)sql",
    // 4: players' reports of questions that look wrong.
    R"sql(
CREATE TABLE question_reports (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    installation_id TEXT NOT NULL,
    report_id TEXT NOT NULL,
    set_key TEXT NOT NULL,
    row_id TEXT NOT NULL,
    reason TEXT NOT NULL,
    note TEXT NOT NULL,
    report_time BIGINT NOT NULL,
    received_at BIGINT NOT NULL,
    UNIQUE (installation_id, report_id)
);
CREATE INDEX question_reports_question ON question_reports(set_key, row_id);
)sql",
    // 5: a profile picture's version, so every server process on the store sees a new one.
    R"sql(
ALTER TABLE social_users ADD COLUMN picture_version BIGINT NOT NULL DEFAULT 0;
)sql",
};

// LatestVersion counts the SQLite list alone, so this check is what makes its answer hold for
// PostgreSQL too. A sixth step added to one list stops the build, because 6 and 5 differ. It
// compares lengths, not contents: whether the two steps at an index build the same tables is left
// to whoever adds them.
static_assert(std::size(kSqliteSteps) == std::size(kPostgresSteps), "both engines know every schema version");

// Gives the chosen list as a span, which carries its length and points into arrays that live as
// long as the program, so the result may be kept. An engine other than Sqlite falls to the
// PostgreSQL list, so a third engine would need a branch of its own here.
std::span<const char* const> Steps(StoreEngine engine) {
    if (engine == StoreEngine::Sqlite) {
        return kSqliteSteps;
    }
    return kPostgresSteps;
}

}  // namespace

// Derived from the list's length, so adding a step raises it with no second number to maintain.
// With the five entries above it answers 5, which Migrate uses both as its goal and as the bound
// for its index.
int Schema::LatestVersion() {
    return static_cast<int>(std::size(kSqliteSteps));
}

// Reads the highest number recorded, since Migrate adds a row per step and does not update one in
// place. It may write: the table is created here when missing, so a brand-new store can be asked
// too and answers 0.
int Schema::Version(Database& db) {
    db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto query = db.Prepare("SELECT max(version) FROM schema_version");
    // max() over an empty table still gives one row, holding NULL, so a successful Step is not
    // enough: the IsNull test turns that row into 0. After three steps the rows 1, 2 and 3 give 3.
    return query->Step() && !query->IsNull(0) ? static_cast<int>(query->Int(0)) : 0;
}

// Runs one step per pass until a pass finds the store current. A store at version 3 takes three
// passes: the first runs index 3 and records 4, the second runs index 4 and records 5, the third
// reads 5 and returns. A step that throws leaves the earlier ones committed, so the next start
// resumes at the step that failed.
void Schema::Migrate(Database& db) {
    const auto steps = Steps(db.Engine());
    for (;;) {
        // Each step in a transaction of its own that holds the schema's lock: servers starting together on
        // one database run each step once, the others see it done.
        Database::Transaction transaction(db);
        // The lock must come before the version is read. Two servers that both read 2 first and
        // locked afterwards would both run step 3, and the second would fail on a table that
        // already exists.
        db.Lock("schema", "migrate");
        // Read afresh in each pass, because another server may have run steps between this one's
        // commit and its next lock; a counter kept outside the loop would miss them.
        const int version = Version(db);
        // Has to be tested before the index is used: a store at version 6 would otherwise read
        // steps[6], beyond the five entries. The error carries an SQLite result code whichever
        // engine is connected.
        if (version > LatestVersion()) {
            throw StorageError("the store's schema version " + std::to_string(version) +
                                   " is newer than this server's " + std::to_string(LatestVersion()),
                               SQLITE_MISMATCH);
        }
        if (version == LatestVersion()) {
            transaction.Commit();
            return;
        }
        // The version doubles as the index of the next step: at 0 the first entry runs, at 4 the
        // last. Order matters, since later steps alter what earlier ones made; step 3 adds columns
        // to social_tokens and backend_tickets from step 1. Columns added as NOT NULL carry a
        // default, which rows already stored need.
        db.Exec(steps[version]);
        auto record = db.Prepare("INSERT INTO schema_version (version) VALUES (?)");
        // Records the version reached, one above the index just run, in the same transaction as
        // the step. Both engines can roll back table changes, so the step and its number take
        // effect together; committed apart, a crash between them would make the next start run the
        // step again and fail on tables that exist.
        record->Bind(1, version + 1).Run();
        transaction.Commit();
    }
}

}  // namespace server
