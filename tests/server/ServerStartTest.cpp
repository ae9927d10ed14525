// How tallyra-server starts or refuses to: its TLS files, and the addresses it serves plain text on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

std::vector<std::string> Serving(std::vector<std::string> args) {
    args.insert(args.begin(), {"--http-port", "0", "--room-port", "0"});
    return args;
}

TEST(ServerStart, BadTlsFilesStopTheStartWithTheReason) {
    TestCertificate good;
    TestCertificate other("another server");
    TempDir dir;
    const std::string garbage = (dir.Path() / "garbage.pem").string();
    std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n";
    const std::string missing = (dir.Path() / "missing.pem").string();
    const std::string cert = good.Certificate().string();
    const std::string key = good.Key().string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {"certificate alone", {"--tls-cert", cert}, "--tls-cert and --tls-key go together"},
        {"key alone", {"--tls-key", key}, "--tls-cert and --tls-key go together"},
        {"no certificate file",
         {"--tls-cert", missing, "--tls-key", key},
         "cannot read the TLS certificate " + missing},
        {"no key file", {"--tls-cert", cert, "--tls-key", missing}, "cannot read the TLS key " + missing},
        {"not a certificate",
         {"--tls-cert", garbage, "--tls-key", key},
         "cannot use the TLS certificate " + garbage},
        {"not a key", {"--tls-cert", cert, "--tls-key", garbage}, "cannot use the TLS key " + garbage},
        {"another certificate's key",
         {"--tls-cert", cert, "--tls-key", other.Key().string()},
         "the TLS key " + other.Key().string() + " is not the key of the certificate " + cert},
    };
    for (const auto& c : cases) {
        auto outcome = ServerProcess::RunOnce(Serving(c.args));
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_NE(outcome.errors.find("tallyra-server: " + c.said), std::string::npos)
            << c.what << ": " << outcome.errors;
    }
}

TEST(ServerStart, AStoreThatCannotBeUsedStopsTheStartWithTheReason) {
    struct Case {
        const char* what;
        std::string store;
        std::string said;
    };
    // Port 1 on loopback: nothing listens there.
    const Case cases[] = {
        {"another kind of database", "mysql://127.0.0.1/tallyra", "--store takes a postgresql:// address"},
        {"no PostgreSQL there", "postgresql://127.0.0.1:1/tallyra", "cannot connect to PostgreSQL"},
        {"not a port", "postgresql://127.0.0.1:notaport/tallyra",
         "cannot connect to PostgreSQL: invalid integer"},
        {"not an address", "postgresql://ann:hunter2@[::1/tallyra", "the PostgreSQL address cannot be read"},
    };
    for (const auto& c : cases) {
        auto outcome = ServerProcess::RunOnce(Serving({"--store", c.store}));
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_NE(outcome.errors.find("tallyra-server: cannot open the store: " + c.said), std::string::npos)
            << c.what << ": " << outcome.errors;
        EXPECT_EQ(outcome.errors.find("hunter2"), std::string::npos) << c.what << ": " << outcome.errors;
    }
}

TEST(ServerStart, PlainTextIsServedOnlyOnLoopbackUnlessInsecurePublicIsGiven) {
    TestCertificate certificate;
    const std::string refused = "refusing to serve plain text on 192.0.2.1, which is not a loopback address";
    // 192.0.2.1 is a documentation address this machine does not have: a start the refusal lets through
    // fails to bind, so nothing listens beyond loopback.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool refusedAsPlainText;
    };
    const Case cases[] = {
        {"plain text", {"--host", "192.0.2.1"}, true},
        {"plain text, insecure public", {"--host", "192.0.2.1", "--insecure-public"}, false},
        {"TLS",
         {"--host", "192.0.2.1", "--tls-cert", certificate.Certificate().string(), "--tls-key",
          certificate.Key().string()},
         false},
    };
    for (const auto& c : cases) {
        auto outcome = ServerProcess::RunOnce(Serving(c.args));
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.errors.find(refused) != std::string::npos, c.refusedAsPlainText)
            << c.what << ": " << outcome.errors;
        if (!c.refusedAsPlainText) {
            EXPECT_NE(outcome.errors.find("cannot listen on 192.0.2.1"), std::string::npos) << c.what;
        }
    }
    // Every loopback form serves plain text without being told.
    for (const char* host : {"127.0.0.1", "127.0.0.2", "localhost"}) {
        ServerProcess server({"--host", host});
        EXPECT_NE(server.HttpPort(), 0) << host;
        EXPECT_NE(server.RoomPort(), 0) << host;
    }
}

// An HTTP process of several (--http-only) answers HTTP and runs no room service; it cannot also be a room
// process, nor be given a room process's address.
TEST(ServerStart, AnHttpOnlyProcessRunsNoRoomService) {
    ServerProcess server({"--http-only"});
    EXPECT_NE(server.HttpPort(), 0);
    EXPECT_EQ(server.RoomPort(), 0) << "listens for rooms though told not to";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--http-only", "--room-only"},
          std::vector<std::string>{"--http-only", "--advertise", "127.0.0.1:9"}}) {
        auto outcome = ServerProcess::RunOnce(Serving(args));
        EXPECT_NE(outcome.status, 0) << args.back();
        EXPECT_NE(outcome.errors.find("--http-only"), std::string::npos) << outcome.errors;
    }
}

// One reading of --redis serves the boards and the room fleet: a bad address stops either kind of process
// with the reason, and a password in it is refused without being repeated.
TEST(ServerStart, ABadRedisAddressStopsTheStartWithTheReason) {
    struct Case {
        std::string url;
        std::string said;
    };
    const Case cases[] = {
        {"http://127.0.0.1:6379", "a Redis address starts with redis://"},
        {"redis://ann:hunter2@127.0.0.1", "no user or password in the Redis address"},
        {"redis://127.0.0.1:0", "bad Redis port 0"},
        {"redis://127.0.0.1:6379x", "bad Redis port 6379x"},
        {"redis://127.0.0.1/two", "bad Redis database number two"},
        {"redis://[::1:6379", "no ] after the Redis host's ["},
        {"redis://:6379", "no Redis host"},
    };
    for (const auto& c : cases) {
        for (const bool roomOnly : {false, true}) {
            std::vector<std::string> args = {"--redis", c.url};
            if (roomOnly) {
                args.push_back("--room-only");
            }
            auto outcome = ServerProcess::RunOnce(Serving(args));
            EXPECT_EQ(outcome.status, 2) << c.url;
            EXPECT_NE(
                outcome.errors.find("tallyra-server: --redis takes redis://HOST[:PORT][/DB]: " + c.said),
                std::string::npos)
                << c.url << (roomOnly ? " (room only)" : "") << ": " << outcome.errors;
            EXPECT_EQ(outcome.errors.find("hunter2"), std::string::npos) << outcome.errors;
        }
    }
}

// The Redis password is read at start from --redis-password-file, which goes with --redis: a file that
// gives no password stops any kind of process with the reason, before anything is opened; one that others
// may read is made private first, as the store's files are. Nothing that is in the file is repeated.
TEST(ServerStart, ARedisPasswordFileThatGivesNoPasswordStopsTheStartAndALooseOneIsMadePrivate) {
    TempDir dir;
    auto file = [&](const std::string& name, const std::string& text) {
        const auto path = dir.Path() / name;
        std::ofstream(path) << text;
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path.string();
    };
    const std::string missing = (dir.Path() / "missing").string();
    const std::string empty = file("empty", "");
    const std::string blankFirstLine = file("blank", "\nhunter2\n");
    const std::string folder = dir.Path().string();
    const std::string redis = "redis://127.0.0.1:1";
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"--redis", redis, "--redis-password-file", missing},
         "--redis-password-file: cannot open " + missing + ": No such file or directory"},
        {{"--redis", redis, "--redis-password-file", empty},
         "--redis-password-file: the first line of " + empty + " is empty"},
        {{"--redis", redis, "--redis-password-file", blankFirstLine},
         "--redis-password-file: the first line of " + blankFirstLine + " is empty"},
        {{"--redis", redis, "--redis-password-file", folder},
         "--redis-password-file: " + folder + " is not a file"},
        {{"--redis-password-file", blankFirstLine}, "--redis-password-file goes with --redis"},
    };
    for (const auto& c : cases) {
        for (const char* kind : {"", "--http-only", "--room-only"}) {
            std::vector<std::string> args = c.args;
            if (*kind != '\0') {
                args.push_back(kind);
            }
            auto outcome = ServerProcess::RunOnce(Serving(args));
            EXPECT_EQ(outcome.status, 2) << c.said << " " << kind;
            EXPECT_NE(outcome.errors.find("tallyra-server: " + c.said), std::string::npos)
                << kind << ": " << outcome.errors;
            EXPECT_EQ(outcome.errors.find("hunter2"), std::string::npos) << outcome.errors;
        }
    }
    // One that others may read is read, made the server's user's alone first and said so: the start goes
    // on to Redis, which is not there.
    const std::string loose = file("loose", "hunter2\n");
    std::filesystem::permissions(loose,
                                 std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    auto outcome = ServerProcess::RunOnce(Serving({"--redis", redis, "--redis-password-file", loose}));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("Redis password file " + loose + " was 0644; made 0600"), std::string::npos)
        << outcome.errors;
    EXPECT_NE(outcome.errors.find("cannot reach redis://127.0.0.1:1/0"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("hunter2"), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::filesystem::status(loose).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace tallyra::test
