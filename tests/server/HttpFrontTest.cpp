/*
 * Runs the HTTP front inside the test process, with small handlers registered for each test, and
 * calls it through a real client. Routes are added first, then Start opens the port, and only then
 * can a client be made. The tests cover what becomes of exceptions and of invalid text in answers,
 * how handlers are shared between the reactor thread and the workers, and the decoding of targets.
 * Threading tests hold a resource, prove that another request gets through, and then let go.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "TestStorage.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/Storage.h"

namespace server {
namespace {

using nlohmann::json;

// The front served in this process, with routes a test makes for the purpose.
struct Front {
    explicit Front(HttpService::Limits limits = {}) : http(limits) {}
    // Port 0 lets the system pick a free one; Start returns the port in use, which Client needs.
    void Start() { port = http.Start("127.0.0.1", 0); }
    // Makes a new client on each call, so requests from different threads share no connection.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port);
        // A front that never answers then yields an empty result that fails an assertion, rather
        // than hanging the test.
        client.set_read_timeout(std::chrono::seconds(20));
        return client;
    }
    HttpService http;
    int port = 0;
};

TEST(HttpFrontTest, WhateverAHandlerThrowsAnswers500WithoutItsTextAndTheServerGoesOn) {
    Front front;
    const std::string secret = "internal detail at 0x7ffdeadbeef";
    front.http.Get("/runtime-error",
                   [&](const HttpRequest&, HttpResponse&) { throw std::runtime_error(secret); });
    // An int is not a std::exception, so only a catch of everything can turn it into an answer.
    front.http.Get("/not-an-exception", [](const HttpRequest&, HttpResponse&) { throw 42; });
    front.http.Get("/out-of-memory", [](const HttpRequest&, HttpResponse&) { throw std::bad_alloc(); });
    front.http.Get("/json-error", [](const HttpRequest&, HttpResponse& response) {
        // The parse throws on the unfinished object, so the body is never assigned.
        response.body = json::parse("{").dump();
    });
    // Status 201 and a body are already set when this throws; the 500 has to replace both.
    front.http.Get("/half-answered", [&](const HttpRequest&, HttpResponse& response) {
        HttpService::Reply(response, {{"partial", true}}, 201);
        throw std::logic_error(secret);
    });
    front.http.Get("/ok", [](const HttpRequest&, HttpResponse& response) {
        HttpService::Reply(response, {{"ok", true}});
    });
    front.Start();
    auto client = front.Client();

    for (const char* path :
         {"/runtime-error", "/not-an-exception", "/out-of-memory", "/json-error", "/half-answered"}) {
        SCOPED_TRACE(path);
        auto answer = client.Get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 500);
        json body = json::parse(answer->body, nullptr, false);
        EXPECT_EQ(body.value("error", ""), "ServerError") << answer->body;
        EXPECT_FALSE(body.value("message", "").empty());
        EXPECT_EQ(answer->body.find("0x7ffdeadbeef"), std::string::npos);
        // Exception text could leak through a header as well as through the body.
        for (const auto& [name, value] : answer->headers) {
            EXPECT_EQ(value.find("0x7ffdeadbeef"), std::string::npos) << name;
        }
        // Asked after every failing route, to show that the throw harmed neither the front nor
        // later requests.
        auto ok = client.Get("/ok");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->status, 200);
    }
}

TEST(HttpFrontTest, AnAnswerThatIsNotUtf8IsStillWritten) {
    Front front;
    front.http.Get("/echo", [](const HttpRequest& request, HttpResponse& response) {
        // The byte C3 opens a two-byte UTF-8 character that never ends. By default the JSON
        // library throws when dumping such a string, so Reply has to handle it.
        HttpService::Reply(response, {{"text", std::string("caf\xc3")}});
    });
    front.Start();
    auto answer = front.Client().Get("/echo");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(json::accept(answer->body)) << answer->body;
}

TEST(HttpFrontTest, ASlowHandlerDoesNotHoldUpOtherRequests) {
    HttpService::Limits limits;
    // One reactor thread makes blocking visible, and the second worker leaves room beside the slow
    // handler.
    limits.reactorThreads = 1;
    limits.workers = 2;
    Front front(limits);
    std::promise<void> release;
    auto released = release.get_future().share();
    front.http.Get("/slow", [released](const HttpRequest&, HttpResponse& response) {
        released.wait();
        HttpService::Reply(response, {{"slow", true}});
    });
    front.http.Get("/ok", [](const HttpRequest&, HttpResponse& response) {
        HttpService::Reply(response, {{"ok", true}});
    });
    front.Start();

    auto slow = std::async(std::launch::async, [&] { return front.Client().Get("/slow"); });
    // The slow handler holds a worker until /ok has been answered beside it; a front that ran handlers on its
    // one reactor thread would never answer /ok.
    auto ok = front.Client().Get("/ok");
    // Comes before the assertions, since a failed one leaves the test at once: the future from
    // std::async would then wait in its destructor for a request whose handler waits on this
    // promise.
    release.set_value();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    auto slowAnswer = slow.get();
    ASSERT_TRUE(slowAnswer);
    EXPECT_EQ(slowAnswer->status, 200);
}

// The handler is run again from its start on a worker when Acquire cannot be served on the
// reactor, so whatever it does before Acquire happens twice.
TEST(HttpFrontTest, AQuickReadThatFindsTheStoreBusyIsHandedToAWorkerAndTheReactorGoesOn) {
    tallyra::test::TestStorage store;
    auto opened = store.Open(1);
    Storage& storage = *opened;
    HttpService::Limits limits;
    limits.reactorThreads = 1;
    Front front(limits);
    // Atomic because the reactor, a worker and the test's own thread all touch it.
    std::atomic<int> attempts = 0;
    front.http.Get("/reads-store",
                   [&](const HttpRequest&, HttpResponse& response) {
                       // Counted ahead of Acquire, so the attempt that the store refuses is
                       // included.
                       ++attempts;
                       auto db = storage.Acquire();
                       HttpService::Reply(response, {{"read", true}});
                   },
                   {.work = HttpService::Work::Reactor});
    front.http.Get("/ok",
                   [](const HttpRequest&, HttpResponse& response) {
                       HttpService::Reply(response, {{"ok", true}});
                   },
                   {.work = HttpService::Work::Reactor});
    front.Start();

    // Held in an optional so that the lease can be given back in the middle of the test, by the
    // reset below.
    std::optional<Storage::Lease> held(storage.Acquire());
    auto read = std::async(std::launch::async, [&] { return front.Client().Get("/reads-store"); });
    // While the read waits on a worker for the store, the one reactor thread serves others.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         attempts.load() < 2 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The second attempt is now on a worker, waiting for the lease held here.
    ASSERT_EQ(attempts.load(), 2) << "the read was not tried again on a worker";
    auto ok = front.Client().Get("/ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Frees the store, which lets the waiting worker finish the read.
    held.reset();
    auto answer = read.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(attempts.load(), 2) << "once on the reactor, which the store refused, and once on a worker";
}

TEST(HttpFrontTest, RoutesSeeTheDecodedPathAndQuery) {
    Front front;
    front.http.Get(R"(/items/(.+))", [](const HttpRequest& request, HttpResponse& response) {
        HttpService::Reply(
            response,
            {{"item", request.matches[1]}, {"q", request.Param("q")}, {"has", request.HasParam("none")}});
    });
    front.Start();
    // The escaped & in q must be decoded only after the query is split. Decoded earlier, it would
    // end q at "a b" and start another parameter named c.
    auto answer = front.Client().Get("/items/caf%C3%A9?q=a%20b%26c");
    ASSERT_TRUE(answer);
    json body = json::parse(answer->body);
    EXPECT_EQ(body["item"], "caf\xc3\xa9");
    EXPECT_EQ(body["q"], "a b&c");
    EXPECT_EQ(body["has"], false);
}

}  // namespace
}  // namespace server
