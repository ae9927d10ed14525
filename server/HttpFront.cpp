/*
 * Accepts HTTP and HTTPS connections and carries each request from the socket to the service and
 * its answer back. The acceptor runs on the first event loop and deals sockets out to all loops; a
 * Session then stays on its loop and moves through reading the header, reading the body, dispatch
 * and answer, and back to waiting. Each step starts one asynchronous operation whose handler holds
 * a shared pointer to the session, so a session lives exactly as long as something is pending for
 * it. Handlers that may block run in a worker pool and post their answer back to the loop. Start
 * must succeed before anything is served, and Stop joins the workers before it ends the loops.
 */
#include "server/HttpFront.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "net/room/LogText.h"
#include "server/HttpTarget.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// What a connection's read buffer may grow to: a whole header, and the part of a body or of the next
// pipelined request that came with it.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// What an idle kept-alive connection reads into when its next request begins.
constexpr std::size_t kIdleReadBytes = 1024;
// After an answer that closes the connection, what is still coming in is read and thrown away for this long
// (or this much) before the socket closes, so the client gets the answer rather than a reset.
constexpr auto kDrainTime = std::chrono::seconds(5);
constexpr std::size_t kDrainBytes = 8 * 1024 * 1024;

// The answer to a connection refused outright, written without a worker or a session.
const std::string& ServerFullAnswer() {
    // Built once and kept for the life of the process, so a refusal under load costs no
    // formatting.
    static const std::string answer = [] {
        const std::string body = R"({"error":"Busy","message":"too many connections, try again"})";
        return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nRetry-After: 5\r\nConnection: close\r\n\r\n" + body;
    }();
    return answer;
}

}  // namespace

// The state shared by all sessions: limits, connection counts, worker pool and event loops.
// Sessions hold a plain reference to it, and it holds one to the service, so the service must
// outlive the front.
struct HttpFront::Impl {
    Impl(const HttpService& service, const HttpService::Limits& limits)
        : service(service), limits(limits), workers(static_cast<std::size_t>(std::max(1, limits.workers))) {}

    const HttpService& service;
    const HttpService::Limits limits;

    // Guards open and perAddress. Places are taken on the accepting loop but given back on
    // whichever thread drops the last reference to a session.
    std::mutex countsMutex;
    std::size_t open = 0;
    std::unordered_map<std::string, std::size_t> perAddress;
    // Requests handed to the workers and not yet finished, so those running count as well as those
    // waiting. Atomic because loops raise it and workers lower it.
    std::atomic<std::size_t> queued{0};
    std::atomic<bool> stopping{false};

    // Declared before the loops, which hold connections that use them until they are destroyed.
    std::unique_ptr<ssl::context> tls;
    net::thread_pool workers;
    // One event loop a reactor thread. Each connection lives on one loop, so nothing of a connection's is
    // touched by two threads at once and the loops share no lock; the acceptor deals connections out in turn.
    std::vector<std::unique_ptr<net::io_context>> loops = [this] {
        // The hint of 1 tells asio that a single thread runs each loop. At least one loop is made
        // even when the limit is zero or less, since the acceptor and the timers are built on the
        // first.
        std::vector<std::unique_ptr<net::io_context>> made;
        for (int i = 0; i < std::max(1, limits.reactorThreads); ++i) {
            made.push_back(std::make_unique<net::io_context>(1));
        }
        return made;
    }();
    // Without these guards a loop's run() would return as soon as it had no connection to wait
    // for, and its thread would end.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    // Touched by Start before the threads exist and after that only on the first loop, so it needs
    // no lock.
    std::size_t nextLoop = 0;
    tcp::acceptor acceptor{*loops.front()};
    net::steady_timer retryAccept{*loops.front()};
    net::steady_timer sweep{*loops.front()};
    std::vector<std::thread> reactors;
    bool running = false;

    // A connection's place under the caps; false when the address or the whole front is full.
    bool Take(const std::string& address) {
        std::lock_guard lock(countsMutex);
        if (open >= limits.maxConnections) {
            return false;
        }
        auto& mine = perAddress[address];
        if (mine >= limits.maxConnectionsPerAddress) {
            // Reached with zero only when the limit per address is itself zero. The lookup above
            // has just created the entry, and leaving it would grow the map by one for each
            // refused address.
            if (mine == 0) {
                perAddress.erase(address);
            }
            return false;
        }
        ++mine;
        ++open;
        return true;
    }

    void Release(const std::string& address) {
        std::lock_guard lock(countsMutex);
        --open;
        auto it = perAddress.find(address);
        // An address whose last connection ends is dropped, so the map holds only addresses that
        // are connected now.
        if (it != perAddress.end() && --it->second == 0) {
            perAddress.erase(it);
        }
    }

    void Accept();
    void Admit(tcp::socket socket);

    // Now and then, the warnings held back whose window has ended are told.
    void Sweep() {
        sweep.expires_after(std::chrono::seconds(10));
        // Arms itself again after each round and ends when the wait is cancelled, as Stop does.
        sweep.async_wait([this](beast::error_code ec) {
            if (ec) {
                return;
            }
            service.TellHeldBackWarnings();
            Sweep();
        });
    }
};

namespace {

// One connection, plain (beast::tcp_stream) or TLS (beast::ssl_stream over one). Everything it does runs on
// its loop's one thread; only a handler that needs a worker runs elsewhere.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    Session(HttpFront::Impl& front, tcp::socket socket, std::string address, int port, ssl::context* tls)
        : front_(front),
          stream_(MakeStream(std::move(socket), tls)),
          address_(std::move(address)),
          port_(port) {}

    // Gives back the place that Admit took. Doing it here covers every way a connection can end,
    // with no call needed on the separate closing paths.
    ~Session() { front_.Release(address_); }

    // Must run on the session's own loop, and only once a shared pointer owns the session, since
    // shared_from_this is used here. After a TLS handshake ReadHeader sets no new deadline, so the
    // handshake and the first header share one.
    void Start() {
        // The header deadline runs from the accept, so a slow handshake counts against it.
        Lowest().expires_after(front_.limits.headerDeadline);
        if constexpr (kTls) {
            stream_.async_handshake(
                ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                    if (ec) {
                        self->Log("failed handshake", "closed: TLS handshake failed: " + ec.message());
                        self->CloseNow();
                        return;
                    }
                    self->ReadHeader();
                });
        } else {
            ReadHeader();
        }
    }

private:
    static Stream MakeStream(tcp::socket socket, ssl::context* tls) {
        if constexpr (kTls) {
            return Stream(std::move(socket), *tls);
        } else {
            return Stream(std::move(socket));
        }
    }

    // Deadlines and the socket belong to the TCP layer, which for TLS lies beneath the encrypting
    // stream.
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

    std::string PeerText() const { return address_ + ":" + std::to_string(port_); }

    void Log(std::string_view kind, const std::string& what) {
        front_.service.Warn(address_, kind, "peer " + PeerText() + " " + what);
    }

    // ---- reading ----

    void WaitForNextRequest() {
        if (front_.stopping) {
            CloseNow();
            return;
        }
        // A client may send its next request before the last answer is out. Those bytes are
        // already in the buffer, so waiting for the socket here could stall a request that has
        // fully arrived.
        if (buffer_.size() > 0) {
            // A pipelined request is already here.
            Lowest().expires_after(front_.limits.headerDeadline);
            ReadHeader();
            return;
        }
        // An idle connection keeps no buffer beyond what its first byte needs.
        buffer_.shrink_to_fit();
        // Two deadlines follow each other: the idle one runs until the first bytes of a request
        // come in, then the header deadline replaces it.
        Lowest().expires_after(front_.limits.keepAliveIdle);
        stream_.async_read_some(buffer_.prepare(kIdleReadBytes),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t got) {
                                    self->buffer_.commit(got);
                                    if (ec) {
                                        self->CloseNow();
                                        return;
                                    }
                                    self->Lowest().expires_after(self->front_.limits.headerDeadline);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        // A Beast parser handles a single message, so each request gets a new one. The buffer is
        // kept, as it may hold bytes already read past the previous request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(front_.limits.maxHeaderBytes));
        // Any route's limit while the header is read: a Content-Length above it is refused as soon as it is
        // read. The route's own limit is set once the route is known.
        parser_->body_limit(front_.limits.maxBodyBytes);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) {
                                        self->FailedRead(ec, "the header");
                                        return;
                                    }
                                    self->OnHeader();
                                });
    }

    // Sorts read failures into three kinds: the peer is gone or the operation was cancelled, so
    // close silently; the deadline passed and the stream has closed itself, so log and close; or
    // the request is bad, so answer with a status and then close.
    void FailedRead(beast::error_code ec, const char* what) {
        if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
            ec == net::error::operation_aborted || ec == ssl::error::stream_truncated) {
            CloseNow();
        } else if (ec == beast::error::timeout) {
            // The stream closed itself at the deadline; there is no one to answer.
            Log("request too slow", std::string("closed: ") + what + " did not arrive in time");
            CloseNow();
        } else if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            Refuse(431, "HeaderTooLarge",
                   "the request header is over the limit of " + std::to_string(front_.limits.maxHeaderBytes) +
                       " bytes");
        } else if (ec == http::error::bad_version && NamesAnotherVersion()) {
            Refuse(505, "VersionNotSupported", "only HTTP/1.0 and HTTP/1.1 are served");
        } else if (ec == http::error::body_limit) {
            Refuse(413, "BodyTooLarge",
                   "request body is over the limit of " + std::to_string(RouteBodyLimit()) + " bytes");
        } else {
            Refuse(400, "BadRequest", "the request could not be read");
        }
    }

    // Whether the request line that could not be read is well formed but for naming a version of HTTP that is
    // not served ("HTTP/2.0"), as opposed to being no request line at all.
    bool NamesAnotherVersion() const {
        // The line that failed to parse is still in the buffer. "GET / HTTP/2.0" has two spaces
        // and leaves "2.0" after the prefix, so it earns a 505; "GET / HTTP/" has nothing after
        // the prefix and falls through to a 400.
        std::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        std::size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            return false;
        }
        std::string_view line = bytes.substr(0, end);
        std::string_view version = line.substr(line.rfind(' ') + 1);
        if (std::count(line.begin(), line.end(), ' ') != 2 || !version.starts_with("HTTP/") ||
            version.size() == 5) {
            return false;
        }
        return version.substr(5).find_first_not_of("0123456789.") == std::string_view::npos;
    }

    // Before a route is found only the limit for the whole front applies, so the message names
    // whichever limit was in force.
    std::size_t RouteBodyLimit() const { return route_ ? route_->maxBodyBytes : front_.limits.maxBodyBytes; }

    // Runs the checks that need only the header, in order: version, target length, number of
    // fields, target syntax, route, announced body length. Each refusal returns at once, before
    // any wait for the body.
    void OnHeader() {
        const auto& header = parser_->get();
        // Beast gives the version as major times ten plus minor, so 10 is HTTP/1.0 and 11 is
        // HTTP/1.1.
        if (header.version() != 10 && header.version() != 11) {
            Refuse(505, "VersionNotSupported", "only HTTP/1.0 and HTTP/1.1 are served");
            return;
        }
        if (header.target().size() > front_.limits.maxTargetBytes) {
            Refuse(414, "UriTooLong",
                   "request address is over the limit of " + std::to_string(front_.limits.maxTargetBytes) +
                       " bytes");
            return;
        }
        if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) >
            front_.limits.maxHeaderFields) {
            Refuse(431, "HeaderTooLarge",
                   "the request has more than " + std::to_string(front_.limits.maxHeaderFields) +
                       " header fields");
            return;
        }
        std::string why;
        auto target = HttpTarget::Parse(header.target(), &why);
        if (!target) {
            Refuse(400, "BadRequest", why);
            return;
        }
        request_ = HttpRequest{};
        request_.method = std::string(header.method_string());
        request_.path = std::move(target->path);
        request_.params = std::move(target->params);
        request_.remoteAddress = address_;
        request_.remotePort = port_;
        // The pointer stays in use until the answer is written, also on a worker thread, so the
        // service's routes must not change while the front runs.
        route_ = front_.service.Find(request_.method, request_.path, &request_.matches);
        if (!route_) {
            Refuse(404, "NotFound", "no route " + request_.method + " " + request_.path);
            return;
        }
        if (auto length = parser_->content_length(); length && *length > route_->maxBodyBytes) {
            Refuse(413, "BodyTooLarge",
                   "request body is over the limit of " + std::to_string(route_->maxBodyBytes) + " bytes");
            return;
        }
        // The check above needs a Content-Length. This limit also holds for a chunked body, which
        // announces no total and is measured as it arrives.
        parser_->body_limit(route_->maxBodyBytes);
        if (parser_->is_done()) {
            Dispatch();
            return;
        }
        // Such a client holds its body back until told to go on. Coming after the checks, this
        // lets an oversized or misdirected request be refused before its body is sent.
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            auto goOn =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
            Lowest().expires_after(front_.limits.writeDeadline);
            http::async_write(stream_, *goOn,
                              [self = this->shared_from_this(), goOn](beast::error_code ec, std::size_t) {
                                  if (ec) {
                                      self->CloseNow();
                                      return;
                                  }
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        // One deadline for the whole body. It is not renewed as pieces arrive, so a slow trickle
        // does not extend it.
        Lowest().expires_after(front_.limits.bodyDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) {
                                 self->FailedRead(ec, "the body");
                                 return;
                             }
                             self->Dispatch();
                         });
    }

    // ---- answering ----

    void Dispatch() {
        auto message = parser_->release();
        version_ = message.version();
        keepAlive_ = message.keep_alive();
        // Checked for every route, including those meant for the loop. The request has been read
        // to its end by now, so the connection may stay open after this 503.
        if (front_.queued.load() >= front_.limits.maxQueuedRequests) {
            HttpResponse busy = HttpService::Refusal(503, "Busy", "the server is busy, try again");
            busy.SetHeader("Retry-After", "1");
            Answer(std::move(busy), false);
            return;
        }
        for (const auto& field : message) {
            std::string name(field.name_string());
            for (char& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            request_.headers.emplace_back(std::move(name), std::string(field.value()));
        }
        request_.body = std::move(message.body());
        if (route_->work == HttpService::Work::Reactor) {
            // An empty result means the handler could not finish without waiting; the request is
            // still whole and goes to a worker below.
            if (auto response = front_.service.RunWithoutWaiting(*route_, request_)) {
                request_ = HttpRequest{};
                Answer(std::move(*response), false);
                return;
            }
        }
        // Nothing is read or written while the handler runs, so the deadline is lifted; Answer
        // sets the write deadline. Until the worker posts back, the loop leaves request_ and
        // route_ alone, which is why they can be used there without a lock.
        ++front_.queued;
        Lowest().expires_never();
        net::post(front_.workers, [self = this->shared_from_this()] {
            HttpResponse response = self->front_.service.Run(*self->route_, self->request_);
            --self->front_.queued;
            // Back to the session's own loop, because the stream and the other members may only be
            // touched there.
            net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
                self->request_ = HttpRequest{};
                self->Answer(std::move(response), false);
            });
        });
    }

    void Refuse(int status, const std::string& code, const std::string& message) {
        // The message can contain the method and path the client sent, so it passes through ForLog
        // before it reaches the log.
        Log("refused request", "refused: " + std::to_string(status) + " " + ::net::room::ForLog(message));
        if (parser_) {
            // A failure inside the header leaves no version to go by, so the answer is sent as
            // HTTP/1.1.
            version_ = parser_->is_header_done() ? parser_->get().version() : 11;
        }
        // Closes in every case: part of the request may still be unread, and its bytes must not be
        // taken for the start of the next one.
        Answer(HttpService::Refusal(status, code, message), true);
    }

    void Answer(HttpResponse response, bool close) {
        // Held as a member because the asynchronous write reads from it until its handler runs;
        // the handler then clears it to free the body.
        answer_ = {};
        answer_.version(version_);
        answer_.result(static_cast<unsigned>(response.status));
        if (!response.contentType.empty()) {
            answer_.set(http::field::content_type, response.contentType);
        }
        for (auto& [name, value] : response.headers) {
            answer_.set(name, value);
        }
        answer_.body() = std::move(response.body);
        // Kept open only when the caller allows it, the client's request asked for it and the
        // front is not stopping. A refusal made before any request was dispatched finds keepAlive_
        // false as well.
        bool keep = !close && keepAlive_ && !front_.stopping;
        answer_.keep_alive(keep);
        // Sets Content-Length from the body, which must therefore be in place already.
        answer_.prepare_payload();
        Lowest().expires_after(front_.limits.writeDeadline);
        http::async_write(stream_, answer_,
                          [self = this->shared_from_this(), keep](beast::error_code ec, std::size_t) {
                              self->answer_ = {};
                              if (ec) {
                                  self->CloseNow();
                                  return;
                              }
                              if (!keep) {
                                  self->Drain();
                                  return;
                              }
                              self->parser_.reset();
                              self->route_ = nullptr;
                              self->WaitForNextRequest();
                          });
    }

    // ---- closing ----

    // Reads and drops what the client still sends, for a bounded time, then closes.
    void Drain() {
        parser_.reset();
        if constexpr (!kTls) {
            // On a plain connection the sending side is closed first, so the client sees the end
            // of the answer while its own data is still being read.
            beast::error_code ignored;
            Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        // Set once for the whole drain and not for each read, so five seconds is the total however
        // steadily data comes in.
        Lowest().expires_after(kDrainTime);
        DrainSome();
    }

    void DrainSome() {
        // Empties the buffer before each read, so dropped data never takes up more than one read's
        // worth.
        buffer_.consume(buffer_.size());
        stream_.async_read_some(buffer_.prepare(16 * 1024),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t got) {
                                    self->drained_ += got;
                                    if (ec || self->drained_ > kDrainBytes) {
                                        self->CloseNow();
                                        return;
                                    }
                                    self->DrainSome();
                                });
    }

    void CloseNow() {
        // Shutdown fails when the peer has already gone, which changes nothing here, so the error
        // is dropped.
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close();
    }

    HttpFront::Impl& front_;
    Stream stream_;
    std::string address_;
    int port_;
    beast::flat_buffer buffer_{kReadBufferBytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    const HttpService::Route* route_ = nullptr;
    HttpRequest request_;
    unsigned version_ = 11;
    bool keepAlive_ = false;
    http::response<http::string_body> answer_;
    std::size_t drained_ = 0;
};

}  // namespace

void HttpFront::Impl::Accept() {
    // Round robin: with three loops, connections go to 0, 1, 2, 0 and so on. The socket is tied to
    // the chosen loop, while the handler below runs on the acceptor's.
    net::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop.get_executor(), [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open() || ec == net::error::operation_aborted) {
            return;
        }
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin, and keep serving the others.
            service.Warn("-", "failed accept", "accept failed: " + ec.message());
            retryAccept.expires_after(std::chrono::milliseconds(100));
            // Accept is called even when the wait was cancelled. Stop closes the acceptor before
            // it cancels this timer, so that call's handler finds it closed and returns.
            retryAccept.async_wait([this](beast::error_code) { Accept(); });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

void HttpFront::Impl::Admit(tcp::socket socket) {
    beast::error_code ec;
    // Fails when the peer has already disconnected. The socket then closes as it goes out of
    // scope, and no place has been taken.
    auto remote = socket.remote_endpoint(ec);
    if (ec) {
        return;
    }
    std::string address = remote.address().to_string();
    // The order matters: while stopping, Take is not called, so no place is counted that no
    // session would give back.
    if (stopping || !Take(address)) {
        service.Warn(
            address, "refused connection",
            "peer " + address + ":" + std::to_string(remote.port()) + " refused: too many connections");
        // Over TLS no handshake has taken place yet and the client could not read a plain answer,
        // so that connection is just closed.
        if (!tls) {
            // One try without waiting; a client that does not read it just sees the close.
            socket.non_blocking(true, ec);
            socket.write_some(net::buffer(ServerFullAnswer()), ec);
        }
        socket.close(ec);
        return;
    }
    // Answers go out at once instead of being held back to be joined with later data.
    socket.set_option(tcp::no_delay(true), ec);
    // The session starts on the loop its socket belongs to.
    auto executor = socket.get_executor();
    if (tls) {
        auto session = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
            *this, std::move(socket), address, remote.port(), tls.get());
        net::post(executor, [session] { session->Start(); });
    } else {
        auto session = std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket), address,
                                                                    remote.port(), nullptr);
        net::post(executor, [session] { session->Start(); });
    }
}

HttpFront::HttpFront(const HttpService& service, const HttpService::Limits& limits)
    : impl_(std::make_unique<Impl>(service, limits)) {}

HttpFront::~HttpFront() {
    Stop();
}

// Loads the TLS files, binds, and starts one thread for each loop. Returns the port actually
// bound, which matters when port is 0 and the system picks one. Failures in the TLS setup, the
// address or the listening socket are thrown before any thread exists.
int HttpFront::Start(const std::string& host, int port) {
    auto& impl = *impl_;
    if (impl.limits.tls.Enabled()) {
        try {
            auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
            context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                 ssl::context::no_sslv3 | ssl::context::single_dh_use);
            SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
            // An idle connection gives its record buffers back.
            SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
            context->use_certificate_chain_file(impl.limits.tls.certificate.string());
            context->use_private_key_file(impl.limits.tls.key.string(), ssl::context::pem);
            // Catches a certificate and key that each load but do not match, which would otherwise
            // show up only in handshakes.
            if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
                throw std::runtime_error("the key does not belong to the certificate");
            }
            impl.tls = std::move(context);
        } catch (const std::exception& error) {
            throw std::runtime_error("http: cannot use the TLS files " +
                                     impl.limits.tls.certificate.string() + " and " +
                                     impl.limits.tls.key.string() + ": " + error.what());
        }
    }
    beast::error_code ec;
    tcp::resolver resolver(*impl.loops.front());
    auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        throw std::runtime_error("http: bad address " + host);
    }
    // Only the first address found is listened on, even when a host name resolves to several.
    tcp::endpoint endpoint = *found.begin();
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        impl.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        impl.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        impl.acceptor.listen(HttpService::kListenBacklog, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 ec.message());
    }
    int bound = impl.acceptor.local_endpoint().port();
    // No loop is running yet, so these calls cannot race with a handler; what they start is served
    // once the threads below call run().
    impl.Accept();
    impl.Sweep();
    impl.running = true;
    for (auto& loop : impl.loops) {
        impl.keepRunning.push_back(net::make_work_guard(*loop));
        impl.reactors.emplace_back([&loop = *loop] {
            pthread_setname_np(pthread_self(), "http");
            // Nothing a connection does may end the reactor: a failure drops that connection's work and the
            // loop goes on.
            for (;;) {
                try {
                    // Returns normally once the loop is stopped, which ends the thread. After an
                    // exception asio allows run() to be called again without a restart.
                    loop.run();
                    return;
                } catch (const std::exception& error) {
                    spdlog::error("http: a connection failed: {}", ::net::room::ForLog(error.what()));
                } catch (...) {
                    spdlog::error("http: a connection failed");
                }
            }
        });
    }
    return bound;
}

void HttpFront::Stop() {
    auto& impl = *impl_;
    // Makes a second call harmless, including the one from the destructor, and covers a front that
    // was never started.
    if (!impl.running) {
        return;
    }
    impl.running = false;
    impl.stopping = true;
    // The acceptor and both timers belong to the first loop, so they are closed on its thread and
    // not on the caller's.
    net::post(*impl.loops.front(), [&impl] {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
        impl.retryAccept.cancel();
        impl.sweep.cancel();
    });
    // Handlers under way finish and their answers are handed to the loops, which then stop.
    impl.workers.join();
    // The guards only stop a loop from ending while idle; stop() is what makes run() return while
    // connections are still waiting on their sockets.
    impl.keepRunning.clear();
    for (auto& loop : impl.loops) {
        loop->stop();
    }
    for (auto& reactor : impl.reactors) {
        reactor.join();
    }
    impl.reactors.clear();
}

}  // namespace server
