/*
 * Runs server::Storage against a real store on the run's engine, SQLite or PostgreSQL. The storage
 * tests make a TestStorage, open a Storage on it, borrow a connection with Acquire and send SQL
 * through Prepare, Bind and Run or Step. Failures are compared as SQLite result codes on both
 * engines, since callers see one set of codes. The PostgresPlaceholders tests need no store: they
 * call the static functions that translate SQL text and error states for PostgreSQL.
 */
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "TestStorage.h"
#include "server/PostgresDatabase.h"
#include "server/Schema.h"
#include "server/Storage.h"
#include "server/StorageError.h"

namespace tallyra::test {
namespace {

TEST(StorageTest, AFreshStoreGetsTheLatestSchema) {
    TestStorage store;
    auto storage = store.Open(2);
    EXPECT_EQ(storage->SchemaVersion(), server::Schema::LatestVersion());
    if (storage->Engine() == server::StoreEngine::Sqlite) {
        auto db = storage->Acquire();
        auto mode = db->Prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode->Step());
        EXPECT_EQ(mode->Text(0), "wal");
    }
}

TEST(StorageTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
    TestStorage store;
    {
        // The block ends the first Storage before the next Open, so the row counted below must
        // come from the store itself.
        auto storage = store.Open(1);
        auto db = storage->Acquire();
        db->Prepare("INSERT INTO social_users (name, email, password_hash, created_at) VALUES (?, ?, ?, ?)")
            ->Bind(1, "Ann")
            .Bind(2, "ann@example.org")
            .Bind(3, "x")
            .Bind(4, 1)
            .Run();
    }
    {
        auto storage = store.Open(1);
        auto db = storage->Acquire();
        auto count = db->Prepare("SELECT count(*) FROM social_users");
        ASSERT_TRUE(count->Step());
        EXPECT_EQ(count->Int(0), 1);
        // Leaves a version above the latest one this code knows, which the next Open must refuse
        // by throwing.
        db->Exec("INSERT INTO schema_version (version) VALUES (999)");
    }
    EXPECT_THROW(store.Open(1), server::StorageError);
}

TEST(StorageTest, StoresOpenedTogetherMigrateOnce) {
    TestStorage store;
    std::vector<std::future<int>> opened;
    for (int i = 0; i < 4; ++i) {
        // std::launch::async gives each Open its own thread, so the four really compete to migrate
        // the same empty store.
        opened.push_back(std::async(std::launch::async, [&] { return store.Open(1)->SchemaVersion(); }));
    }
    for (auto& version : opened) {
        // get() rethrows whatever Open threw in its thread, so a lost race fails the test here
        // too.
        EXPECT_EQ(version.get(), server::Schema::LatestVersion());
    }
    auto storage = store.Open(1);
    auto db = storage->Acquire();
    auto steps = db->Prepare("SELECT count(*) FROM schema_version");
    ASSERT_TRUE(steps->Step());
    // Each schema step leaves one row, so the row count equals the latest version; a step recorded
    // twice would make it one more.
    EXPECT_EQ(steps->Int(0), server::Schema::LatestVersion());
}

TEST(StorageTest, ARequestWaitsForAConnectionOnlyABoundedTime) {
    TestStorage store;
    auto storage = store.Open(1, std::chrono::milliseconds(200));
    // Holds the pool's single connection to the end of the test, so the second Acquire can only
    // wait out its 200 ms.
    auto held = storage->Acquire();
    const auto start = std::chrono::steady_clock::now();
    try {
        storage->Acquire();
        ADD_FAILURE() << "a second connection was handed out";
    } catch (const server::StorageError& error) {
        EXPECT_EQ(error.Code(), SQLITE_BUSY);
    }
    // Far above the 200 ms limit, so a slow machine passes while an endless wait does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(StorageTest, ValuesOfEveryKindComeBackAsTheyWereBound) {
    TestStorage store;
    auto storage = store.Open(1);
    auto db = storage->Acquire();
    // Zero bytes at both ends would be lost if the blob were handled as a C string; 0xff, the
    // backslash and the quote would suffer from text conversion or escaping.
    const std::vector<std::uint8_t> bytes = {0, 1, 0xff, '\\', '\'', 0};
    // The question mark and $1 look like parameters but are part of a value, so they must not be
    // counted or replaced.
    const std::string text = "caf\xc3\xa9 'quoted' ? \\ $1";
    db->Prepare("INSERT INTO database_nodes (path, value, writer, written_at) VALUES (?, ?, ?, ?)")
        ->Bind(1, "a")
        .Bind(2, text)
        .BindNull(3)
        .Bind(4, std::int64_t{1} << 40)
        .Run();
    // IS NULL gives an integer in SQLite and a boolean in PostgreSQL; Int must read both as 1.
    auto node =
        db->Prepare("SELECT value, writer, written_at, writer IS NULL FROM database_nodes WHERE path = ?");
    ASSERT_TRUE(node->Bind(1, "a").Step());
    EXPECT_EQ(node->Text(0), text);
    EXPECT_TRUE(node->IsNull(1));
    // 2 to the power 40 does not fit in 32 bits, so a narrowed integer would show here.
    EXPECT_EQ(node->Int(2), std::int64_t{1} << 40);
    EXPECT_EQ(node->Int(3), 1);
    EXPECT_FALSE(node->Step());

    db->Prepare(
          "INSERT INTO social_users (name, email, password_hash, picture, created_at) VALUES (?, ?, ?, ?, ?)")
        ->Bind(1, "Ann")
        .Bind(2, "Ann@Example.org")
        .Bind(3, "x")
        .BindBlob(4, bytes)
        .Bind(5, 1)
        .Run();
    // E-mails are one account whatever their case, on both engines.
    auto picture = db->Prepare("SELECT picture FROM social_users WHERE email = ?");
    ASSERT_TRUE(picture->Bind(1, "ann@example.ORG").Step());
    EXPECT_EQ(picture->Blob(0), bytes);
    try {
        db->Prepare("INSERT INTO social_users (name, email, password_hash, created_at) VALUES (?, ?, ?, ?)")
            ->Bind(1, "Other")
            .Bind(2, "ANN@example.org")
            .Bind(3, "x")
            .Bind(4, 1)
            .Run();
        ADD_FAILURE() << "a second account took the e-mail";
    } catch (const server::StorageError& error) {
        EXPECT_EQ(error.Code(), SQLITE_CONSTRAINT);
    }
}

TEST(StorageTest, AFailedTransactionLeavesNothingAndTheConnectionGoesOn) {
    TestStorage store;
    auto storage = store.Open(1);
    auto db = storage->Acquire();
    try {
        // Declared inside the try, so the exception destroys it, uncommitted, before the handler
        // and the count below run.
        server::Database::Transaction transaction(*db);
        db->Prepare("INSERT INTO database_nodes (path, value, written_at) VALUES (?, ?, ?)")
            ->Bind(1, "a")
            .Bind(2, "1")
            .Bind(3, 1)
            .Run();
        // Repeats the path "a", so this Run throws and Commit is never reached; the first insert
        // has to vanish with it.
        db->Prepare("INSERT INTO database_nodes (path, value, written_at) VALUES (?, ?, ?)")
            ->Bind(1, "a")
            .Bind(2, "2")
            .Bind(3, 1)
            .Run();
        transaction.Commit();
        ADD_FAILURE() << "a second row took the same path";
    } catch (const server::StorageError& error) {
        EXPECT_EQ(error.Code(), SQLITE_CONSTRAINT);
    }
    // Counts on the same connection, which also shows that it left the failed transaction:
    // PostgreSQL refuses further statements until a rollback.
    auto count = [&] {
        auto rows = db->Prepare("SELECT count(*) FROM database_nodes");
        rows->Step();
        return rows->Int(0);
    };
    EXPECT_EQ(count(), 0);
    // The same when the transaction's very first statement fails.
    auto insert = [&](const char* path) {
        db->Prepare("INSERT INTO database_nodes (path, value, written_at) VALUES (?, ?, ?)")
            ->Bind(1, path)
            .Bind(2, "1")
            .Bind(3, 1)
            .Run();
    };
    insert("b");
    // The second round proves that the first left the connection able to begin another
    // transaction.
    for (int attempt = 0; attempt < 2; ++attempt) {
        server::Database::Transaction transaction(*db);
        EXPECT_THROW(insert("b"), server::StorageError);
    }
    {
        server::Database::Transaction transaction(*db);
        insert("c");
        transaction.Commit();
    }
    // Only "b", inserted outside a transaction, and the committed "c" remain.
    EXPECT_EQ(count(), 2);
}

TEST(StorageTest, ALostPostgresConnectionAnswersBusyOnceAndIsOpenedAgain) {
    TestStorage store;
    if (store.Database().empty()) {
        GTEST_SKIP() << "a SQLite store has no connection to lose";
    }
    auto storage = store.Open(1);
    auto count = [&] {
        // Borrows the connection for one call only; with a pool of one, keeping it would make the
        // next call wait in vain.
        auto db = storage->Acquire();
        auto rows = db->Prepare("SELECT count(*) FROM social_users");
        rows->Step();
        return rows->Int(0);
    };
    EXPECT_EQ(count(), 0);
    // The datname filter limits this to sessions on the test's own database, leaving others on the
    // shared cluster alone.
    PostgresCluster::Shared().Admin(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + store.Database() + "'");
    try {
        count();
        ADD_FAILURE() << "a statement went through a terminated connection";
    } catch (const server::StorageError& error) {
        EXPECT_EQ(error.Code(), SQLITE_BUSY) << error.what();
    }
    EXPECT_EQ(count(), 0);
}

TEST(PostgresPlaceholders, QuestionMarksBecomeNumberedParametersOutsideQuotedText) {
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    // A bare mark takes the number after the highest so far, and count is that highest number, not
    // the number of marks: "?3, ?" gives $3, $4 and 4, while "?1 + ?2 + ?1" gives 2. A doubled
    // quote does not end the quoted text.
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"a = ? AND b = ?", "a = $1 AND b = $2", 2},
        {"?1 + ?2 + ?1", "$1 + $2 + $1", 2},
        {"?3, ?", "$3, $4", 4},
        {"x = '?' AND y = ? AND \"?\" = ?", "x = '?' AND y = $1 AND \"?\" = $2", 2},
        {"'it''s ?' || ?", "'it''s ?' || $1", 1},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that the row expecting 0 fails if the count is never written.
        int count = -1;
        EXPECT_EQ(server::PostgresDatabase::Placeholders(c.sql, &count), c.expected) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

TEST(PostgresPlaceholders, SqlStatesBecomeTheCodesTheServicesTest) {
    EXPECT_EQ(server::PostgresDatabase::CodeOf("23505"), SQLITE_CONSTRAINT);
    EXPECT_EQ(server::PostgresDatabase::CodeOf("23503"), SQLITE_CONSTRAINT);
    for (const char* busy : {"40001", "40P01", "55P03", "57014", "53300", "08006"}) {
        EXPECT_EQ(server::PostgresDatabase::CodeOf(busy), SQLITE_BUSY) << busy;
    }
    // libpq gives no SQLSTATE for errors it raises itself, such as a lost connection, so null
    // counts as busy.
    EXPECT_EQ(server::PostgresDatabase::CodeOf(nullptr), SQLITE_BUSY);
    EXPECT_EQ(server::PostgresDatabase::CodeOf("42601"), SQLITE_ERROR);
}

}  // namespace
}  // namespace tallyra::test
