#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Web.h"
#include "engine/internal/Url.h"
#include "support/HttpsServer.h"
#include "support/TestApp.h"
#include "support/TestCertificate.h"
#include "support/UntilAnswered.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kEightMiB = 8 * 1024 * 1024;

std::vector<std::uint8_t> SmallPng() {
    engine::Texture texture(2, 1);
    texture.SetPixelRgba(0, 0, 0x11223344);
    texture.SetPixelRgba(1, 0, 0xAABBCCFF);
    return texture.EncodePng();
}

// A real HTTP server on 127.0.0.1 and one App's web service, pumped like the main loop pumps it.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.SetEcho(false);
        scratch_ =
            std::filesystem::temp_directory_path() /
            ("tallyra-web-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(scratch_);
        std::filesystem::create_directories(scratch_);

        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get("/picture.png", [png = SmallPng()](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        // /bytes/N answers N bytes with a Content-Length; /chunked/N without one.
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "application/octet-stream",
                [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                    const std::string block(std::min<size_t>(65536, total - sent), 'y');
                    sent += block.size();
                    sink.write(block.data(), block.size());
                    if (sent == total) {
                        sink.done();
                    }
                    return true;
                });
        });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            while (!releaseStall_) {
                std::this_thread::sleep_for(5ms);
            }
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        serverThread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {  // stop() before the loop runs would not stop it
            std::this_thread::sleep_for(1ms);
        }
    }

    void TearDown() override {
        web_.reset();
        releaseStall_ = true;
        server_.stop();
        serverThread_.join();
        std::filesystem::remove_all(scratch_);
    }

    std::string Address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Runs the main-thread queue, as frames do, until the request is done: for longer than the web's own
    // 10 s limit, so that a slow answer fails as that limit says and not here.
    void Pump(const std::shared_ptr<engine::WebRequest>& request) {
        ASSERT_TRUE(
            tallyra::test::UntilAnswered([&] { queue_.RunPending(); }, [&] { return request->IsDone(); }, 60))
            << request->Url();
    }

    std::shared_ptr<engine::WebRequest> Fetch(const std::string& url, engine::Origin origin) {
        auto request = web_->Download(url, origin);
        Pump(request);
        return request;
    }

    engine::Log log_;
    engine::MainThreadQueue queue_;
    std::unique_ptr<engine::Web> web_ = std::make_unique<engine::Web>(log_, queue_, false);
    std::filesystem::path scratch_;
    httplib::Server server_;
    std::thread serverThread_;
    int port_ = 0;
    std::atomic<bool> releaseStall_{false};
};

TEST_F(WebTest, HttpAnswerArrivesOnTheMainThreadBetweenFrames) {
    auto request = web_->Download(Address("/hello"), engine::Origin::Outside);
    std::thread::id finishedOn;
    request->OnDone([&](engine::WebRequest&) { finishedOn = std::this_thread::get_id(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(request->IsDone()) << "nothing changes before the main thread runs its queue";
    Pump(request);
    EXPECT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Text(), "hello");
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
}

TEST_F(WebTest, DownloadsAPictureOverHttpAndFromAFile) {
    const auto png = SmallPng();
    const auto file = scratch_ / "a picture.png";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    for (const std::string& url :
         {Address("/picture.png"), "file://" + (scratch_ / "a%20picture.png").string()}) {
        auto request = Fetch(url, engine::Origin::Program);
        std::string error;
        const auto texture = request->Texture(&error);
        ASSERT_NE(texture, nullptr) << url << ": " << error;
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->PixelRgba(1, 0), 0xAABBCCFFu) << url;
        EXPECT_EQ(texture->name, url);
    }
}

TEST_F(WebTest, FailuresFinishWithAnError) {
    struct Case {
        std::string url;
        engine::Origin origin;
        std::string error;  // part of the expected error text
    };
    const std::vector<Case> cases = {
        {Address("/missing"), engine::Origin::Program, "HTTP 404"},
        {"http://127.0.0.1:1/nothing-listens", engine::Origin::Program, "Connection"},
        {"not an address", engine::Origin::Program, "malformed"},
        {"file://" + (scratch_ / "absent.png").string(), engine::Origin::Program, "no such file"},
        // An address from a peer or a service may not read our files or use other schemes.
        {"file://" + (scratch_ / "absent.png").string(), engine::Origin::Outside, "scheme file not allowed"},
        {"ftp://127.0.0.1/x", engine::Origin::Program, "scheme ftp not allowed"},
        {"javascript:alert(1)", engine::Origin::Outside, "malformed"},
    };
    for (const Case& c : cases) {
        auto request = Fetch(c.url, c.origin);
        EXPECT_FALSE(request->Succeeded()) << c.url;
        EXPECT_NE(request->Error().find(c.error), std::string::npos)
            << c.url << " gave: " << request->Error();
        EXPECT_EQ(request->Texture(), nullptr) << c.url;
    }
    EXPECT_EQ(Fetch(Address("/hello"), engine::Origin::Program)->Texture(), nullptr)
        << "text is not a picture";
}

TEST_F(WebTest, HttpsDownloadsComeOnlyFromAServerWhoseCertificateVerifies) {
    tallyra::test::TestCertificate served;
    tallyra::test::TestCertificate other("another server");
    tallyra::test::TestCertificate elsewhere("elsewhere", "DNS:elsewhere.test");
    tallyra::test::HttpsServer server(served);
    tallyra::test::HttpsServer misnamed(elsewhere);
    struct Case {
        std::string url;
        std::string caFile;
        std::string error;  // part of the expected error text; empty: downloaded
    };
    const Case cases[] = {
        {server.Url("127.0.0.1", "/hello"), served.Certificate().string(), ""},
        {server.Url("localhost", "/hello"), served.Certificate().string(), ""},
        {server.Url("127.0.0.1", "/hello"), other.Certificate().string(), "self-signed certificate"},
        {server.Url("127.0.0.1", "/hello"), "", "self-signed certificate"},
        {misnamed.Url("127.0.0.1", "/hello"), elsewhere.Certificate().string(),
         "the certificate is not for 127.0.0.1"},
    };
    for (const Case& c : cases) {
        web_->SetCaFile(c.caFile);
        auto request = Fetch(c.url, engine::Origin::Outside);
        if (c.error.empty()) {
            EXPECT_TRUE(request->Succeeded()) << c.url << ": " << request->Error();
            EXPECT_EQ(request->Text(), "hello") << c.url;
        } else {
            EXPECT_FALSE(request->Succeeded()) << c.url << " trusting " << c.caFile;
            EXPECT_NE(request->Error().find(c.error), std::string::npos)
                << c.url << " gave: " << request->Error();
        }
    }
}

TEST_F(WebTest, AnswersAreBoundedToEightMiB) {
    EXPECT_EQ(web_->Limits().maxBytes, kEightMiB);
    const std::string over = std::to_string(kEightMiB + 1);
    {
        std::ofstream big(scratch_ / "big.bin", std::ios::binary);
        big << std::string(kEightMiB + 1, 'z');
    }
    struct Case {
        std::string url;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {Address("/bytes/" + std::to_string(kEightMiB)), true},
        {Address("/bytes/" + over), false},
        {Address("/chunked/" + over), false},  // no Content-Length: cut while receiving
        {"file://" + (scratch_ / "big.bin").string(), false},
    };
    for (const Case& c : cases) {
        auto request = Fetch(c.url, engine::Origin::Program);
        EXPECT_EQ(request->Succeeded(), c.succeeds) << c.url << ": " << request->Error();
        if (c.succeeds) {
            EXPECT_EQ(request->Bytes().size(), kEightMiB);
        } else {
            EXPECT_NE(request->Error().find("larger than 8388608 bytes"), std::string::npos)
                << request->Error();
            EXPECT_TRUE(request->Bytes().empty());
        }
    }
}

TEST_F(WebTest, AStalledServerTimesOutAtTheLimit) {
    EXPECT_EQ(web_->Limits().timeout, 10s);
    web_->SetLimits({kEightMiB, 300ms});
    const auto started = std::chrono::steady_clock::now();
    auto request = Fetch(Address("/stall"), engine::Origin::Program);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(request->Error(), "no answer within 0.3 s");
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 8s);  // well short of the 10 s default, with room for a loaded machine
    // The worker is free again once the connection is aborted (the stall never ends, so a worker still
    // held by it would not answer at all). The next download has the default limit: 0.3 s is no bound for
    // an answer on a loaded machine.
    web_->SetLimits({});
    auto next = Fetch(Address("/hello"), engine::Origin::Program);
    EXPECT_TRUE(next->Succeeded()) << next->Error();
}

TEST_F(WebTest, DestroyingTheWebAbortsDownloadsInFlight) {
    auto request = web_->Download(Address("/stall"), engine::Origin::Program);
    std::this_thread::sleep_for(50ms);
    const auto started = std::chrono::steady_clock::now();
    web_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    queue_.RunPending();
    EXPECT_FALSE(request->IsDone());
}

TEST_F(WebTest, OpenUrlAcceptsOnlyWebAndMailAddresses) {
    struct Case {
        std::string url;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"https://example.test/app?id=1", true},
        {"HTTP://example.test/", true},
        {"mailto:team@example.test", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://example.test/a b", false},
        {"https://example.test/\n--x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web_->OpenUrl(c.url), c.opens) << c.url;
    }
    EXPECT_EQ(web_->OpenedUrls(),
              (std::vector<std::string>{"https://example.test/app?id=1", "HTTP://example.test/",
                                        "mailto:team@example.test"}));
}

TEST_F(WebTest, OpenerGetsTheAddressAsOneArgumentAndNoShell) {
    const auto record = scratch_ / "arguments.txt";
    const auto opener = scratch_ / "opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".tmp'\nmv '"
                          << record.string() << ".tmp' '" << record.string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    engine::Web window(log_, queue_, true);
    window.SetOpener(opener.string());
    const auto marker = scratch_ / "shell-ran";
    const std::string url = "https://example.test/?q=1&r=$(touch%20" + marker.string() + ");`touch${IFS}" +
                            marker.string() + "`|x";
    ASSERT_TRUE(window.OpenUrl(url)) << log_.Lines().back().text;

    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(WebTest, OpenerThatCannotStartIsReported) {
    engine::Web window(log_, queue_, true);
    window.SetOpener((scratch_ / "no-such-opener").string());
    EXPECT_FALSE(window.OpenUrl("https://example.test/"));
    EXPECT_TRUE(log_.Contains("cannot open https://example.test/"));
}

TEST(Url, ParsesTheFormsTheEngineFetches) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        int port;
        const char* target;
    };
    const Case cases[] = {
        {"http://example.test", true, "example.test", 0, "/"},
        {"https://example.test:8443/a/b?c=d#frag", true, "example.test", 8443, "/a/b?c=d"},
        {"http://[::1]:80/x", true, "[::1]", 80, "/x"},
        {"http://example.test?x=1", true, "example.test", 0, "/?x=1"},
        {"file:///tmp/a%20b.png", true, "", 0, "/tmp/a b.png"},
        {"file://localhost/tmp/x", true, "", 0, "/tmp/x"},
        {"file://elsewhere/tmp/x", false, "", 0, ""},
        {"http://user:secret@example.test/", false, "", 0, ""},
        {"http://example.test:99999/", false, "", 0, ""},
        {"http://example.test:8o/", false, "", 0, ""},
        {"http:///path", false, "", 0, ""},
        {"http://exa mple.test/", false, "", 0, ""},
        {"file:///tmp/a%00b", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        const auto url = engine::internal::ParseUrl(c.text);
        ASSERT_EQ(url.has_value(), c.valid) << c.text;
        if (url) {
            EXPECT_EQ(url->host, c.host) << c.text;
            EXPECT_EQ(url->port, c.port) << c.text;
            EXPECT_EQ(url->target, c.target) << c.text;
        }
    }
}

}  // namespace

namespace {

// Fetches one address in a sequence and keeps what came back.
struct Fetcher : engine::Component {
    std::string url;
    bool useWaitFor = true;
    std::string text;
    bool done = false;

    engine::Sequence Fetch() {
        auto request = GetApp().GetWeb().Download(url, engine::Origin::Program);
        if (useWaitFor) {
            co_await engine::WaitFor(request);
        } else {
            co_await *request;
        }
        text = std::string(request->Text());
        done = true;
    }
    void Start() override { StartSequence(Fetch()); }
};

TEST(WebSequence, ASequenceWaitsForTheAnswerEitherWay) {
    tallyra::test::TestApp t;
    std::ofstream(t.dir.Path() / "answer.txt") << "forty-two";
    for (bool useWaitFor : {true, false}) {
        Fetcher* fetcher = nullptr;
        t.app.GetSceneManager().Register(
            useWaitFor ? "A" : "B", useWaitFor ? 0 : 1, [&](engine::Scene& scene) {
                fetcher = &scene.CreateObject("Fetcher").AddComponent<Fetcher>();
                fetcher->url = "file://" + (t.dir.Path() / "answer.txt").string();
                fetcher->useWaitFor = useWaitFor;
            });
        t.app.GetSceneManager().LoadScene(useWaitFor ? "A" : "B");
        const auto limit = std::chrono::steady_clock::now() + 5s;
        t.app.Frame();
        while (!fetcher->done && std::chrono::steady_clock::now() < limit) {
            EXPECT_TRUE(fetcher->text.empty());
            t.app.Frame();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(fetcher->done);
        EXPECT_EQ(fetcher->text, "forty-two");
    }
}

}  // namespace
