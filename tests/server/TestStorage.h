#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "server/Storage.h"
#include "support/PostgresCluster.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace tallyra::test {

// A store for tests that open server::Storage in their own process, on the run's engine: a fresh data
// folder, or a fresh PostgreSQL database (dropped when the object goes). Opened as often as a test likes,
// each time on the same data.
class TestStorage {
public:
    TestStorage() {
        if (TestStoreEngine() == TestStore::Postgresql) {
            database_ = PostgresCluster::Shared().CreateDatabase();
        }
    }
    ~TestStorage() {
        if (!database_.empty()) {
            PostgresCluster::Shared().DropDatabaseQuietly(database_);
        }
    }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    std::unique_ptr<server::Storage> Open(
        int connections, std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) const {
        if (database_.empty()) {
            return std::make_unique<server::Storage>(dir_.Path() / "data", connections, wait);
        }
        return std::make_unique<server::Storage>(
            server::PostgresAddress{PostgresCluster::Shared().Url(database_)}, connections, wait);
    }

    // The PostgreSQL database's name; empty on SQLite.
    const std::string& Database() const { return database_; }

private:
    TempDir dir_;
    std::string database_;
};

// A store connection beside a running server, on its store whichever the engine (for a test's own reads
// and writes; SQLite's WAL and PostgreSQL both let it work while the server does).
inline std::unique_ptr<server::Storage> StoreBeside(const ServerProcess& server) {
    if (server.StoreUrl().empty()) {
        return std::make_unique<server::Storage>(server.DataDir(), 1);
    }
    return std::make_unique<server::Storage>(server::PostgresAddress{server.StoreUrl()}, 1);
}

}  // namespace tallyra::test
