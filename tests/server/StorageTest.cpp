#include <gtest/gtest.h>

#include "server/Schema.h"
#include "server/Storage.h"
#include "server/StorageError.h"
#include "support/TempDir.h"

namespace tallyra::test {
namespace {

TEST(StorageTest, AFreshFolderGetsTheLatestSchemaInWalMode) {
    TempDir dir;
    server::Storage storage(dir.Path() / "nested", 2);
    EXPECT_EQ(storage.SchemaVersion(), server::Schema::LatestVersion());
    auto db = storage.Acquire();
    auto mode = db->Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode->Step());
    EXPECT_EQ(mode->Text(0), "wal");
}

TEST(StorageTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
    TempDir dir;
    {
        server::Storage storage(dir.Path(), 1);
        auto db = storage.Acquire();
        db->Prepare("INSERT INTO social_users (name, email, password_hash, created_at) VALUES (?, ?, ?, ?)")
            ->Bind(1, "Ann")
            .Bind(2, "ann@example.org")
            .Bind(3, "x")
            .Bind(4, 1)
            .Run();
    }
    {
        server::Storage storage(dir.Path(), 1);
        auto db = storage.Acquire();
        auto count = db->Prepare("SELECT count(*) FROM social_users");
        ASSERT_TRUE(count->Step());
        EXPECT_EQ(count->Int(0), 1);
        db->Exec("INSERT INTO schema_version (version) VALUES (999)");
    }
    EXPECT_THROW(server::Storage(dir.Path(), 1), server::StorageError);
}

TEST(StorageTest, ARequestWaitsForAConnectionOnlyABoundedTime) {
    TempDir dir;
    server::Storage storage(dir.Path(), 1, std::chrono::milliseconds(200));
    auto held = storage.Acquire();
    const auto start = std::chrono::steady_clock::now();
    try {
        storage.Acquire();
        ADD_FAILURE() << "a second connection was handed out";
    } catch (const server::StorageError& error) {
        EXPECT_EQ(error.Code(), SQLITE_BUSY);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace tallyra::test
