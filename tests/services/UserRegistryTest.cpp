// One user record per installation under "users", written when the first backend login completes.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "services/AccountsTest.h"
#include "services/FirebaseDatabaseScript.h"

namespace tallyra::test {
namespace {

using UserRegistryTest = AccountsTest;

// Goes through DateText itself, so the comparison below is about which day was taken, in local
// time; UserObjectTest pins the format.
std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FirebaseDatabaseScript::DateText(local);
}

// Counts what passed through the proxy, so a repeated write would show even if it hit the same
// key. ServerWorld talks to the server directly, so its own reads of these paths add nothing here.
std::vector<RecordingProxy::Request> RecordWrites(const RecordingProxy& proxy) {
    return proxy.RequestsTo("/database/users/");
}

TEST_F(UserRegistryTest, TheFirstLoginOfAnInstallationWritesOneRecordAndLaterLoginsNone) {
    world.SignUp("Bob Ray", "bob@example.org");
    // The backend answers late, so the name and e-mail are in before the record is made.
    proxy.Delay("/backend/login", 0.5);
    phone->LogIn("ann@example.org");
    ASSERT_TRUE(phone->Until([&] { return !RecordWrites(proxy).empty(); }));
    auto write = RecordWrites(proxy)[0];
    EXPECT_EQ(write.method, "PUT");
    // The key is what follows the prefix in the target, and it is used again below to read the
    // record back.
    const std::string key = write.target.substr(std::string("/database/users/").size());
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(write.body, R"({"email":"ann@example.org","name":"Ann Lee","platform":"Android","dateTime":")" +
                              Today() + R"("})");
    EXPECT_EQ(phone->app.GetPrefs().GetString("DataSentFirebase"), "true");
    EXPECT_TRUE(phone->app.GetLog().Contains("Data is sent in a database"));
    // The server keeps it where it was put.
    const std::string token = phone->Social().CurrentAccessToken()->tokenString;
    // The proxy can see the PUT before the server has stored it, so the read is repeated until an
    // object comes back.
    ASSERT_TRUE(phone->Until([&] { return world.Get("/database/users/" + key, token).is_object(); }));
    EXPECT_EQ(world.Get("/database/users/" + key, token)["name"], "Ann Lee");

    // Another account on the same phone, and a restart: no second record.
    phone->player.Click("LogoutButton");
    phone->LogIn("bob@example.org");
    RestartPhone();
    phone->OpenMenu();
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("NameButton"); }));
    // A write that should not happen can't be waited for; settling first gives a wrong second
    // record time to reach the proxy before the count.
    phone->Settle();
    EXPECT_EQ(RecordWrites(proxy).size(), 1u);

    // With the preferences deleted the installation counts as new again.
    phone->app.GetPrefs().DeleteAll();
    phone->player.Click("LogoutButton");
    phone->LogIn("bob@example.org");
    ASSERT_TRUE(phone->Until([&] { return RecordWrites(proxy).size() == 2; }));
    EXPECT_NE(RecordWrites(proxy)[1].body.find(R"("name":"Bob Ray")"), std::string::npos);
    // Both targets share the prefix, so this string comparison is decided by the keys alone.
    EXPECT_GT(RecordWrites(proxy)[1].target, RecordWrites(proxy)[0].target) << "push keys grow with time";
}

// The opposite race to the test above: the profile answer is held back while the backend login is
// not, so the record goes out without waiting for the name.
TEST_F(UserRegistryTest, ARecordMadeBeforeTheNameArrivedCarriesAnEmptyName) {
    proxy.Delay("/social/graph/me", 1.5);
    phone->OpenMenu();
    // Set before the click, because the dialog looks for a prepared answer only at the moment it
    // opens.
    phone->dialog->answer = TestLoginDialog::Credentials{"ann@example.org", "password1"};
    phone->player.Click("LogInButton");
    ASSERT_TRUE(phone->Until([&] { return !RecordWrites(proxy).empty(); }));
    EXPECT_NE(RecordWrites(proxy)[0].body.find(R"("name":"")"), std::string::npos)
        << RecordWrites(proxy)[0].body;
}

TEST_F(UserRegistryTest, WithoutTheRegistryInTheSceneNothingIsMarkedAsSent) {
    phone->OpenMenu();
    phone->app.GetSceneManager().FindAny("FirebaseDatabase")->Destroy();
    phone->player.Frames(1);
    phone->dialog->answer = TestLoginDialog::Credentials{"ann@example.org", "password1"};
    phone->player.Click("LogInButton");
    // The login itself must still complete when the registry is gone; only the record is left out.
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("NameButton"); }));
    EXPECT_TRUE(
        Logged("MainMenu.WaitForPlayFabLogin => no FirebaseDatabase in the scene", engine::LogLevel::Error));
    // The default tells a key that was never set from one set to an empty string.
    EXPECT_EQ(phone->app.GetPrefs().GetString("DataSentFirebase", "absent"), "absent");

    // The next login with the registry there writes the record.
    phone->player.Click("LogoutButton");
    // Since nothing was marked, this login still counts as the installation's first. A mark set
    // without a write would have suppressed the record here.
    phone->LogIn("ann@example.org");
    ASSERT_TRUE(phone->Until([&] { return !RecordWrites(proxy).empty(); }));
    EXPECT_EQ(phone->app.GetPrefs().GetString("DataSentFirebase"), "true");
}

TEST_F(UserRegistryTest, ARecordAskedForBeforeTheDatabaseCheckIsWrittenOnceItHasAnswered) {
    proxy.Delay("/health", 1.0);
    phone->OpenMenu();
    auto& registry = phone->On<FirebaseDatabaseScript>("FirebaseDatabase");
    // Makes sure the delayed health check is still pending; otherwise the call below would not
    // exercise the waiting path.
    ASSERT_FALSE(registry.reference.has_value());
    registry.writeNewUser("early@example.org", "Early");
    EXPECT_FALSE(phone->app.GetLog().Contains("Data is sent in a database"));
    ASSERT_TRUE(phone->Until([&] { return registry.reference.has_value(); }));
    // The log line is there as soon as the reference is, but the request travels separately, so
    // the proxy has to be polled for it.
    EXPECT_TRUE(phone->app.GetLog().Contains("Data is sent in a database"));
    ASSERT_TRUE(phone->Until([&] { return !RecordWrites(proxy).empty(); }));
    EXPECT_NE(RecordWrites(proxy)[0].body.find(R"("name":"Early")"), std::string::npos);
}

}  // namespace
}  // namespace tallyra::test
