/*
 * Exercises the key-value store through real files in a temporary directory, both directly and
 * through an App. The usual path is to write values, let the owner go out of scope, then open a
 * second one on the same directory and read back what reached the disk. Other tests plant a
 * damaged prefs.json beforehand, or block the temporary file, and then compare the bytes on disk
 * and the log lines. Each test has its own TempDir, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "support/TestApp.h"

namespace {

namespace fs = std::filesystem;
using tallyra::test::TempDir;

// Binary mode keeps line endings as they are, so contents compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(path, std::ios::binary) << content;
}

TEST(Prefs, ValuesSurviveAnAppRestart) {
    TempDir dir;
    {
        engine::App app(tallyra::test::TestApp::Options(dir));
        app.GetPrefs().SetString("GameMode", "Vs4");
        // The lowest 32-bit int, written as a subtraction because 2147483648 does not fit an int
        // before the minus sign applies.
        app.GetPrefs().SetInt("playerHighScore", -2147483647 - 1);
        app.GetPrefs().SetFloat("SoundVolume", 0.4f);
    }
    engine::App app(tallyra::test::TestApp::Options(dir));
    EXPECT_EQ(app.GetPrefs().GetString("GameMode", "Solo"), "Vs4");
    EXPECT_EQ(app.GetPrefs().GetInt("playerHighScore", 0), -2147483647 - 1);
    EXPECT_EQ(app.GetPrefs().GetFloat("SoundVolume", 0.5f), 0.4f);
}

TEST(Prefs, EachReaderGetsItsOwnDefaultForAbsentKeysAndOtherKinds) {
    TempDir dir;
    engine::Log log;
    engine::Prefs prefs(dir.Path(), log);
    EXPECT_EQ(prefs.GetFloat("SoundVolume", 0.5f), 0.5f);
    // A read does not store its default: the 0.5 passed just above must not come back here.
    EXPECT_EQ(prefs.GetFloat("SoundVolume", 0.1f), 0.1f);
    EXPECT_EQ(prefs.GetString("SelectedCategory"), "");
    prefs.SetString("Screenshots", "7");
    EXPECT_EQ(prefs.GetInt("Screenshots", 1), 1);  // Written as text, read as an integer.
    // A key holds one value of one kind, so this replaces the text "7" and the string read then
    // falls back to its default.
    prefs.SetInt("Screenshots", 7);
    EXPECT_EQ(prefs.GetString("Screenshots", "none"), "none");
    EXPECT_EQ(prefs.GetInt("Screenshots", 1), 7);
}

TEST(Prefs, DeleteAllRemovesEveryKeyFromMemoryAndDisk) {
    TempDir dir;
    engine::Log log;
    {
        engine::Prefs prefs(dir.Path(), log);
        prefs.SetInt("playerHighScore", 120);
        prefs.SetString("DataSentFirebase", "true");
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("playerHighScore"));
        EXPECT_EQ(prefs.GetString("DataSentFirebase", "false"), "false");
    }
    engine::Prefs reopened(dir.Path(), log);
    EXPECT_FALSE(reopened.HasKey("playerHighScore"));
    EXPECT_FALSE(log.Contains("set aside"));
}

struct BadFile {
    const char* name;
    std::string content;
};

class BadPrefsFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPrefsFile, IsSetAsideWithALogLineAndTheGameStartsOnDefaults) {
    TempDir dir;
    fs::path file = dir.Path() / "prefs.json";
    WriteFile(file, GetParam().content);
    engine::App app(tallyra::test::TestApp::Options(dir));
    EXPECT_EQ(app.GetPrefs().GetInt("playerHighScore", 0), 0);
    EXPECT_EQ(app.GetPrefs().GetString("GameMode", "Solo"), "Solo");
    EXPECT_TRUE(app.GetLog().Contains("set aside as prefs.json.bad"));
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.bad"),
              GetParam().content);  // Kept whole, for a person to look at.
    EXPECT_FALSE(fs::exists(file));
    app.GetPrefs().SetInt("playerHighScore", 5);  // A good file takes its place.
    // The first App is still alive here, so the 5 must have been written by SetInt itself and not
    // by a later shutdown.
    engine::App again(tallyra::test::TestApp::Options(dir));
    EXPECT_EQ(again.GetPrefs().GetInt("playerHighScore", 0), 5);
}

const std::string kGood = R"({"version":1,"values":{"playerHighScore":{"int":40}}})";

// The entries break different rules. Truncated loses its last nine characters and so ends inside
// the "int" key, at {"i. 4294967296 is 2^32, which would become 0 if cut to 32 bits. The oversized
// entry is well-formed JSON, so its length is what must reject it. The names become test name
// suffixes, so they have to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Prefs, BadPrefsFile,
    ::testing::Values(BadFile{"NotJson", "playerHighScore=40\n"},
                      BadFile{"Truncated", kGood.substr(0, kGood.size() - 9)}, BadFile{"Empty", ""},
                      BadFile{"TextWhereAnIntBelongs", R"({"version":1,"values":{"a":{"int":"40"}}})"},
                      BadFile{"IntOutOfRange", R"({"version":1,"values":{"a":{"int":4294967296}}})"},
                      BadFile{"UnknownKind", R"({"version":1,"values":{"a":{"bool":true}}})"},
                      BadFile{"NotAnObject", R"([1,2,3])"},
                      BadFile{"LargerThanOneMiB", R"({"version":1,"values":{"a":{"text":")" +
                                                      std::string(1024 * 1024, 'x') + R"("}}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, ASecondBadFileDoesNotOverwriteTheFirstSetAside) {
    TempDir dir;
    engine::Log log;
    WriteFile(dir.Path() / "prefs.json", "first");
    { engine::Prefs prefs(dir.Path(), log); }
    WriteFile(dir.Path() / "prefs.json", "second");
    { engine::Prefs prefs(dir.Path(), log); }
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.bad"), "first");
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.bad.1"), "second");
}

TEST(Prefs, AFailedSaveLeavesTheGoodFileAsItWas) {
    TempDir dir;
    engine::Log log;
    engine::Prefs prefs(dir.Path(), log);
    prefs.SetInt("playerHighScore", 40);
    // Read while the store is still open, as the file is expected to be complete once SetInt
    // returns.
    std::string good = ReadFile(dir.Path() / "prefs.json");
    fs::create_directory(dir.Path() / "prefs.json.tmp");  // The temporary file cannot be made.
    prefs.SetInt("playerHighScore", 99);
    EXPECT_TRUE(log.Contains("Prefs: could not save"));
    EXPECT_EQ(prefs.GetInt("playerHighScore", 0), 99);  // Kept for this run.
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json"), good);
}

TEST(Prefs, FloatsThatJsonCannotHoldStillRoundTrip) {
    TempDir dir;
    engine::Log log;
    {
        engine::Prefs prefs(dir.Path(), log);
        prefs.SetFloat("MusicVolume", std::numeric_limits<float>::infinity());
        // Rounds to the smallest positive float, 2^-149, so any loss on the way through text would
        // turn it into zero or a neighbouring value.
        prefs.SetFloat("SoundVolume", 1e-45f);
        // The literal is split because "e" is a hexadecimal digit and would otherwise be read as
        // part of the \xff escape.
        prefs.SetString("Name",
                        "Gu\xff"
                        "est");  // Not UTF-8: saved with a replacement character.
    }
    engine::Prefs prefs(dir.Path(), log);
    EXPECT_EQ(prefs.GetFloat("MusicVolume", 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetFloat("SoundVolume", 0), 1e-45f);
    // Only presence is checked, since the invalid byte does not come back as it was written.
    EXPECT_TRUE(prefs.HasKey("Name"));
    EXPECT_FALSE(log.Contains("set aside"));
}

}  // namespace
