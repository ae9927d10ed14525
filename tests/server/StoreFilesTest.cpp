#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/ServerProcess.h"

namespace tallyra::test {
namespace {

namespace fs = std::filesystem;

// Runs the rest of a test under this umask (the server started inside inherits it).
class UmaskFor {
public:
    explicit UmaskFor(mode_t mask) : before_(umask(mask)) {}
    ~UmaskFor() { umask(before_); }

private:
    mode_t before_;
};

std::string ModeOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return "missing";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

// Every file in the data folder is the owner's alone, and the store is there with its WAL files.
void ExpectOwnerOnly(const ServerProcess& server) {
    EXPECT_EQ(ModeOf(server.DataDir()), "0700") << "data folder";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(server.DataDir())) {
        names.insert(entry.path().filename().string());
        EXPECT_EQ(ModeOf(entry.path()), "0600") << entry.path().filename();
    }
    for (const char* store : {"tallyra.db", "tallyra.db-wal", "tallyra.db-shm"}) {
        EXPECT_TRUE(names.contains(store)) << store;
    }
}

// The store files are SQLite's: a PostgreSQL store keeps none in the data folder.
class StoreFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestStoreEngine() == TestStore::Postgresql) {
            GTEST_SKIP() << "the store is a PostgreSQL database: there are no store files to check";
        }
    }
};

TEST_F(StoreFilesTest, UnderAnOpenUmaskTheFolderAndStoreAreTheOwnersAlone) {
    UmaskFor open(0);
    ServerProcess server;
    ExpectOwnerOnly(server);
}

TEST_F(StoreFilesTest, AWideFolderAndStoreAreTightenedAtStartAndTheLogSaysSo) {
    UmaskFor open(0);
    ServerProcess server;
    server.Stop();
    fs::permissions(server.DataDir(), fs::perms::all);
    for (const char* name : {"tallyra.db-wal", "tallyra.db-shm", "tallyra.db-journal"}) {
        std::ofstream(server.DataDir() / name);  // empty, as after a clean stop
    }
    for (const auto& entry : fs::directory_iterator(server.DataDir())) {
        fs::permissions(entry.path(), fs::perms(0666));
    }

    server.Restart();
    ExpectOwnerOnly(server);
    const std::string log = server.Log();
    EXPECT_NE(log.find("data folder " + server.DataDir().string() + " was 0777; made 0700"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("store file " + server.StoreFile().string() + " was 0666; made 0600"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace tallyra::test
