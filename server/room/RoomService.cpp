#include "server/room/RoomService.h"

#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "net/room/FrameDecoder.h"
#include "net/room/LogLimiter.h"
#include "server/TlsContext.h"
#include "server/room/SendQueue.h"

namespace server::room {
namespace {

using asio::ip::tcp;

// Frames handed to one write call at most; a burst of small relays then costs one system call.
constexpr std::size_t kFramesPerWrite = 64;
// Bytes one read takes. Duel traffic is frames of a few dozen bytes; a bigger frame takes several reads.
constexpr std::size_t kReadBytes = 2048;
// Reads of one connection in a row before the others have their turn.
constexpr int kReadsPerTurn = 8;
// How long a connection that was let go may take to receive its last frames.
constexpr auto kCloseFlush = std::chrono::seconds(2);
// Bytes one TLS write takes at most: one record's worth.
constexpr std::size_t kTlsWriteBytes = std::size_t{16} * 1024;
// A TLS write buffer grown past this by a burst is let go once the burst is out.
constexpr std::size_t kTlsKeptBytes = 1024;

// Descriptors kept out of the room service's connection cap: the store, the logs and the HTTP service's
// ordinary use.
constexpr std::size_t kDescriptorsKept = 1024;

// Lets this process hold as many descriptors as the system allows it (10,000 connections need them), and
// says how many that is.
std::size_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

// The connection cap a descriptor limit allows: what is left once the process's other descriptors are
// kept, or a quarter of a small limit (an idle server holds some 64 descriptors of its own).
std::size_t ConnectionsFor(std::size_t descriptors) {
    return descriptors > 2 * kDescriptorsKept ? descriptors - kDescriptorsKept
                                              : std::max<std::size_t>(descriptors / 4, 1);
}

// TLS around a connection's socket: OpenSSL on the socket itself, non-blocking, waiting for the socket
// through asio when it asks to. It holds its record buffers only while a record is under way (released
// when idle), so an idle TLS connection costs little more than a plain one. A write's frames are copied
// into one buffer first, which goes out as one record.
struct TlsLayer {
    TlsLayer(tcp::socket& socket, SSL_CTX* context) : ssl(SSL_new(context)) {
        if (ssl == nullptr) {
            throw std::runtime_error("room service: cannot make a TLS connection");
        }
        SSL_set_fd(ssl, socket.native_handle());
        SSL_set_accept_state(ssl);
        SSL_set_mode(ssl, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                              SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // A client that closes its socket without saying so ends the stream like one that says so; the
        // frame decoder tells a cut frame from a whole one.
        SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    }
    ~TlsLayer() { SSL_free(ssl); }
    TlsLayer(const TlsLayer&) = delete;
    TlsLayer& operator=(const TlsLayer&) = delete;

    SSL* ssl;
    std::vector<std::uint8_t> sending;  // the bytes of the record under way, from `sent` on not yet taken
    std::size_t sent = 0;
    bool handshaking = true;
};

// What OpenSSL's last failure on this thread was, in its words.
std::string TlsErrorText(int sslError) {
    unsigned long code = ERR_get_error();
    if (code == 0) {
        return sslError == SSL_ERROR_SYSCALL && errno != 0 ? std::strerror(errno) : "connection ended";
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    ERR_clear_error();
    return text.data();
}

struct Connection {
    net::room::PeerId id = 0;  // 0 until it enters the core
    tcp::socket socket;
    std::string address;
    std::string host;  // the address without its port, whose count of connections it is in
    net::room::FrameDecoder decoder;
    SendQueue queue;
    std::unique_ptr<TlsLayer> tls;  // on a TLS listener only
    bool flushPending = false;      // on the list of connections to write to
    // A write is pending: on plain TCP the socket's send buffer was full and a wait for room is pending;
    // on TLS the stream's one write is under way.
    bool waitingForRoom = false;
    bool closeAfterWrites = false;  // the core let it go: flush, then close
    bool overflowed = false;        // its queue passed the bound; it is being dropped
    bool notifyDrained = false;     // the core waits to hear that its queue has been written
    bool closed = false;

    explicit Connection(tcp::socket socket) : socket(std::move(socket)) {}
};

// Why a read ended, in the log's words. A TLS client that closes its socket without saying so first ends
// the stream "truncated"; the frame decoder tells a cut frame from a whole one.
std::string ReadEndText(const std::error_code& error) {
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
        return "closed by the client";
    }
    return error.message();
}

}  // namespace

struct RoomService::Impl final : net::room::Outbox {
    explicit Impl(RoomServiceOptions options)
        : options(options),
          core(
              *this, [](std::string_view line) { spdlog::info("room: {}", line); }, options.core),
          acceptor(io),
          ticker(io),
          retryAccept(io) {}

    RoomServiceOptions options;
    asio::io_context io;
    // Every connection's reads are taken into this one buffer when its socket has bytes, and handed on at
    // once: a connection keeps no read buffer of its own.
    std::array<std::uint8_t, kReadBytes> readBuffer{};
    std::optional<asio::ssl::context> tlsContext;  // set on a TLS listener
    net::room::RoomCore core;
    tcp::acceptor acceptor;
    asio::steady_timer ticker;
    asio::steady_timer retryAccept;
    std::unordered_map<net::room::PeerId, std::shared_ptr<Connection>> connections;
    // Open connections by host, handshakes included; a host with none is not kept.
    std::unordered_map<std::string, std::size_t> perHost;
    net::room::PeerId nextId = 1;
    std::thread thread;
    bool running = false;
    // Connections with frames queued since the last flush. What one read of a client makes is written when
    // that read is handled (so a burst to one client leaves in one system call, and nobody waits for the
    // other clients' reads); a posted flush covers frames made anywhere else.
    std::vector<std::shared_ptr<Connection>> toFlush;
    bool flushPosted = false;
    // Connections let go whose last frames are still going out, by when they are closed regardless: a
    // client that reads nothing cannot keep its descriptor.
    std::deque<std::pair<net::room::Clock::time_point, net::room::PeerId>> closing;
    // The fleet's shared state, when this is one process of a fleet; what was last handed to it.
    std::unique_ptr<RedisFleet> fleet;
    std::uint64_t publishedChanges = ~std::uint64_t{0};

    void PublishRooms() {
        if (fleet && core.OwnChanges() != publishedChanges) {
            publishedChanges = core.OwnChanges();
            fleet->Publish(core.OwnRooms());
        }
    }

    // The service's own warnings (refused connections, failed accepts), bounded like the core's lines.
    net::room::LogLimiter logLimiter{options.core.logLimits};

    void Warn(const std::string& host, std::string_view kind, const std::string& line) {
        auto decision = logLimiter.Check(host, kind);
        for (const auto& note : decision.notes) {
            spdlog::warn("room: {}", note);
        }
        if (decision.write) {
            spdlog::warn("room: {}", line);
        }
    }

    // TLS connections by when their handshake must be done, oldest first (all have the same limit). They
    // are not in `connections` until it is, but count toward the cap.
    std::deque<std::pair<net::room::Clock::time_point, std::weak_ptr<Connection>>> handshakeDeadlines;
    std::size_t handshakes = 0;
    // A TLS handshake needs some 50 KB for a moment; a burst of them leaves that much free but resident
    // per handshake under way at once. Once a burst is over, the room thread hands it back to the system.
    std::size_t handshakesSinceTrim = 0;
    // A descriptor held back for refusing a client when the process has none left, and how many were
    // refused so since connections were last accepted.
    int spare = -1;
    std::size_t refusedForDescriptors = 0;
    // Made beforehand: nothing is made when the process has no descriptor left.
    const net::room::Frame serverFull = net::room::Encode(net::room::ServerMessage{
        net::room::msg::Goodbye{net::room::GoodbyeReason::ServerFull, "server full"}});

    void TrimAfterHandshakes() {
        if (handshakesSinceTrim == 0 || (handshakes > 0 && handshakesSinceTrim < 1024)) {
            return;
        }
        handshakesSinceTrim = 0;
        malloc_trim(0);
    }

    // ---- Outbox: called from inside the core ----

    void Send(net::room::PeerId peer, const net::room::Frame& frame) override {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& connection = *it->second;
        if (connection.overflowed || connection.closed) {
            return;
        }
        if (connection.queue.Bytes() + frame->size() > options.maxSendQueueBytes) {
            // The core may not be entered from here; the drop runs right after the current step.
            connection.overflowed = true;
            asio::post(io, [this, peer] {
                core.Drop(peer, net::room::GoodbyeReason::ProtocolError, "stopped reading: send queue full");
                CloseNow(peer);
            });
            return;
        }
        connection.queue.Push(frame);
        if (!connection.flushPending && !connection.waitingForRoom) {
            connection.flushPending = true;
            toFlush.push_back(it->second);
            if (!flushPosted) {
                flushPosted = true;
                asio::post(io, [this] {
                    flushPosted = false;
                    Flush();
                });
            }
        }
    }

    void NotifyWhenDrained(net::room::PeerId peer) override {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& connection = *it->second;
        if (connection.queue.Empty() && !connection.waitingForRoom) {
            asio::post(io, [this, peer] { core.Drained(peer); });
        } else {
            connection.notifyDrained = true;
        }
    }

    // Everything queued for the connection is written: the core hears of it if it asked.
    void Written(Connection& connection) {
        if (connection.notifyDrained) {
            connection.notifyDrained = false;
            asio::post(io, [this, peer = connection.id] { core.Drained(peer); });
        }
    }

    void Close(net::room::PeerId peer) override {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        it->second->closeAfterWrites = true;
        if (it->second->queue.Empty()) {
            // Not from inside the core's step: the read loop that called it may still hold the connection.
            asio::post(io, [this, peer] { CloseNow(peer); });
        } else {
            closing.emplace_back(net::room::Clock::now() + kCloseFlush, peer);
        }
    }

    // ---- connections ----

    void CloseNow(net::room::PeerId peer) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        auto connection = it->second;
        connections.erase(it);
        connection->closed = true;
        Uncount(*connection);
        std::error_code ignored;
        connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
        connection->socket.close(ignored);
    }

    // The connection ended on its side (or a write failed): the core hears of it, the socket goes.
    void Lost(const std::shared_ptr<Connection>& connection, const std::string& reason) {
        if (connection->closed) {
            return;
        }
        core.Disconnected(connection->id, reason);
        CloseNow(connection->id);
    }

    void Flush() {
        auto connectionsToWrite = std::move(toFlush);
        toFlush.clear();
        for (const auto& connection : connectionsToWrite) {
            connection->flushPending = false;
            if (!connection->closed && !connection->waitingForRoom) {
                Write(connection);
            }
        }
    }

    // Writes what the socket takes now, without waiting: a relay leaves in the same turn it was made, in
    // one system call for up to kFramesPerWrite frames. What the socket cannot take yet waits for room.
    void Write(const std::shared_ptr<Connection>& connection) {
        if (connection->tls) {
            WriteTls(connection);
            return;
        }
        std::array<asio::const_buffer, kFramesPerWrite> buffers;
        while (!connection->queue.Empty()) {
            std::size_t count = connection->queue.Gather(buffers);
            std::error_code error;
            std::size_t written = connection->socket.write_some(
                std::span<const asio::const_buffer>(buffers.data(), count), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                WaitForRoom(connection);
                return;
            }
            if (error) {
                Lost(connection, "write failed: " + error.message());
                return;
            }
            connection->queue.Written(written);
        }
        if (connection->closeAfterWrites) {
            CloseNow(connection->id);
            return;
        }
        Written(*connection);
    }

    // Writes what the socket takes now, a record of up to kTlsWriteBytes at a time; when the socket is full
    // it waits for room and takes up the same record again.
    void WriteTls(const std::shared_ptr<Connection>& connection) {
        TlsLayer& tls = *connection->tls;
        std::array<asio::const_buffer, kFramesPerWrite> buffers;
        while (!connection->queue.Empty()) {
            if (tls.sent == tls.sending.size()) {
                std::size_t count = connection->queue.Gather(buffers);
                tls.sending.clear();
                tls.sent = 0;
                for (std::size_t i = 0; i < count && tls.sending.size() < kTlsWriteBytes; ++i) {
                    const auto* bytes = static_cast<const std::uint8_t*>(buffers[i].data());
                    std::size_t take = std::min(buffers[i].size(), kTlsWriteBytes - tls.sending.size());
                    tls.sending.insert(tls.sending.end(), bytes, bytes + take);
                }
            }
            ERR_clear_error();
            int written = SSL_write(tls.ssl, tls.sending.data() + tls.sent,
                                    static_cast<int>(tls.sending.size() - tls.sent));
            if (written > 0) {
                tls.sent += static_cast<std::size_t>(written);
                connection->queue.Written(static_cast<std::size_t>(written));
                continue;
            }
            int error = SSL_get_error(tls.ssl, written);
            if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
                WaitForRoom(connection,
                            error == SSL_ERROR_WANT_READ ? tcp::socket::wait_read : tcp::socket::wait_write);
                return;
            }
            Lost(connection, "write failed: " + TlsErrorText(error));
            return;
        }
        if (tls.sending.capacity() > kTlsKeptBytes) {
            std::vector<std::uint8_t>().swap(tls.sending);
        }
        tls.sending.clear();
        tls.sent = 0;
        if (connection->closeAfterWrites) {
            CloseNow(connection->id);
            return;
        }
        Written(*connection);
    }

    void WaitForRoom(const std::shared_ptr<Connection>& connection,
                     tcp::socket::wait_type wait = tcp::socket::wait_write) {
        connection->waitingForRoom = true;
        connection->socket.async_wait(wait, [this, connection](std::error_code error) {
            connection->waitingForRoom = false;
            if (connection->closed) {
                return;
            }
            if (error) {
                Lost(connection, "write failed: " + error.message());
                return;
            }
            Write(connection);
        });
    }

    // Takes what the socket has for the connection now, a read buffer at a time; when it has nothing, waits
    // for the socket to have more. After a few reads in a row it lets the other connections have their
    // turn first.
    void Read(const std::shared_ptr<Connection>& connection) {
        if (connection->tls) {
            ReadTls(connection);
            return;
        }
        for (int reads = 0; reads < kReadsPerTurn; ++reads) {
            std::error_code error;
            std::size_t got = connection->socket.read_some(asio::buffer(readBuffer), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                WaitToRead(connection, tcp::socket::wait_read);
                return;
            }
            if (error) {
                std::string reason = ReadEndText(error);
                if (connection->decoder.MidFrame()) {
                    reason += ", inside a frame (truncated frame)";
                }
                Lost(connection, reason);
                return;
            }
            if (!Received(connection, std::span<const std::uint8_t>(readBuffer.data(), got))) {
                return;
            }
            if (got < readBuffer.size()) {
                // The socket had no more: bytes that come from now on wake the wait (the reactor hears of
                // each arrival), so asking again only to hear "would block" is spared.
                WaitToRead(connection, tcp::socket::wait_read);
                return;
            }
        }
        PostRead(connection);
    }

    void WaitToRead(const std::shared_ptr<Connection>& connection, tcp::socket::wait_type wait) {
        connection->socket.async_wait(wait, [this, connection](std::error_code waitError) {
            if (connection->closed) {
                return;
            }
            if (waitError) {
                Lost(connection, waitError.message());
                return;
            }
            Read(connection);
        });
    }

    void PostRead(const std::shared_ptr<Connection>& connection) {
        asio::post(io, [this, connection] {
            if (!connection->closed) {
                Read(connection);
            }
        });
    }

    // Takes what OpenSSL has for the connection now, a read buffer at a time; when it has nothing, waits
    // for the socket. After a few reads in a row it lets the other connections have their turn first.
    void ReadTls(const std::shared_ptr<Connection>& connection) {
        for (int reads = 0; reads < kReadsPerTurn; ++reads) {
            ERR_clear_error();
            int got = SSL_read(connection->tls->ssl, readBuffer.data(), static_cast<int>(readBuffer.size()));
            if (got > 0) {
                if (!Received(connection, std::span<const std::uint8_t>(readBuffer.data(),
                                                                        static_cast<std::size_t>(got)))) {
                    return;
                }
                continue;
            }
            int error = SSL_get_error(connection->tls->ssl, got);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitToRead(connection,
                           error == SSL_ERROR_WANT_READ ? tcp::socket::wait_read : tcp::socket::wait_write);
                return;
            }
            std::string reason =
                error == SSL_ERROR_ZERO_RETURN ? "closed by the client" : TlsErrorText(error);
            if (connection->decoder.MidFrame()) {
                reason += ", inside a frame (truncated frame)";
            }
            Lost(connection, reason);
            return;
        }
        PostRead(connection);
    }

    // Whether the connection goes on reading.
    bool Received(const std::shared_ptr<Connection>& connection, std::span<const std::uint8_t> bytes) {
        auto now = net::room::Clock::now();
        auto result = connection->decoder.Feed(bytes, [&](std::span<const std::uint8_t> payload) {
            core.Received(connection->id, payload, now);
            return !connection->closed && !connection->closeAfterWrites && !connection->overflowed;
        });
        // What this read made leaves now, before the next client is read.
        Flush();
        if (result != net::room::FrameDecoder::Error::None) {
            core.Drop(connection->id, net::room::GoodbyeReason::ProtocolError,
                      net::room::FrameErrorText(result));
            return false;
        }
        return !connection->closed && !connection->closeAfterWrites && !connection->overflowed;
    }

    void Accept() {
        acceptor.async_accept([this](std::error_code error, tcp::socket socket) {
            if (!acceptor.is_open()) {
                return;
            }
            if (error) {
                if (error.value() == EMFILE || error.value() == ENFILE) {
                    OutOfDescriptors(error);
                } else {
                    Warn("", "accept failed", "accept failed: " + error.message());
                }
                // Try again shortly rather than spin.
                retryAccept.expires_after(std::chrono::milliseconds(100));
                retryAccept.async_wait([this](std::error_code) { Accept(); });
                return;
            }
            if (refusedForDescriptors > 0) {
                spdlog::warn("room: accepting connections again; {} refused while out of descriptors",
                             refusedForDescriptors);
                refusedForDescriptors = 0;
            }
            Admit(std::move(socket));
            Accept();
        });
    }

    // The process has no descriptor for a new connection. Said once until connections are accepted again;
    // the waiting clients are refused as by a full server, through a descriptor kept for this, rather than
    // left waiting in the backlog.
    // Nothing here may need a descriptor (the error's text is strerror's, the goodbye is made beforehand).
    void OutOfDescriptors(const std::error_code& error) {
        if (refusedForDescriptors == 0) {
            spdlog::warn("room: out of descriptors ({}): refusing new connections until some close",
                         std::strerror(error.value()));
        }
        if (spare < 0) {
            ++refusedForDescriptors;
            return;
        }
        ::close(spare);
        spare = -1;
        int waiting = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (waiting >= 0) {
            ++refusedForDescriptors;
            if (!tlsContext) {
                [[maybe_unused]] auto sent =
                    ::send(waiting, serverFull->data(), serverFull->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::close(waiting);
        }
        spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    void Admit(tcp::socket socket) {
        std::error_code error;
        auto remote = socket.remote_endpoint(error);
        if (error) {
            return;
        }
        std::string host = remote.address().to_string();
        std::string address = host + ":" + std::to_string(remote.port());
        std::string full;
        if (connections.size() + handshakes >= options.maxConnections) {
            full = "more than " + std::to_string(options.maxConnections) + " connections";
        } else if (auto it = perHost.find(host);
                   it != perHost.end() && it->second >= options.maxConnectionsPerAddress) {
            full =
                "more than " + std::to_string(options.maxConnectionsPerAddress) + " connections from " + host;
        }
        if (!full.empty()) {
            Warn(host, "refused", "peer " + address + " refused: " + full);
            // A TLS client could not read a plain goodbye: it only sees the connection end.
            if (!tlsContext) {
                net::room::Frame goodbye = net::room::Encode(net::room::ServerMessage{
                    net::room::msg::Goodbye{net::room::GoodbyeReason::ServerFull, "server full"}});
                asio::write(socket, asio::buffer(*goodbye), error);
            }
            socket.close(error);
            return;
        }
        socket.set_option(tcp::no_delay(true), error);
        socket.non_blocking(true, error);
        auto connection = std::make_shared<Connection>(std::move(socket));
        connection->host = std::move(host);
        ++perHost[connection->host];
        if (tlsContext) {
            connection->address = std::move(address);
            Handshake(connection);
            return;
        }
        Enter(connection, std::move(address));
    }

    void Enter(const std::shared_ptr<Connection>& connection, std::string address) {
        connection->id = nextId++;
        connection->address = address;
        connections.emplace(connection->id, connection);
        core.Connected(connection->id, std::move(address), net::room::Clock::now());
        Read(connection);
    }

    // The core hears of a TLS connection only once its handshake is done; one that fails, or is not done
    // in time, is dropped with a log line and nothing else.
    void Handshake(const std::shared_ptr<Connection>& connection) {
        connection->tls = std::make_unique<TlsLayer>(connection->socket, tlsContext->native_handle());
        ++handshakes;
        handshakeDeadlines.emplace_back(net::room::Clock::now() + options.handshakeTimeout, connection);
        StepHandshake(connection);
    }

    void StepHandshake(const std::shared_ptr<Connection>& connection) {
        TlsLayer& tls = *connection->tls;
        ERR_clear_error();
        int result = SSL_do_handshake(tls.ssl);
        if (result == 1) {
            --handshakes;
            ++handshakesSinceTrim;
            tls.handshaking = false;
            Enter(connection, connection->address);
            return;
        }
        int error = SSL_get_error(tls.ssl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            connection->socket.async_wait(
                error == SSL_ERROR_WANT_READ ? tcp::socket::wait_read : tcp::socket::wait_write,
                [this, connection](std::error_code waitError) {
                    if (connection->closed) {
                        return;
                    }
                    if (waitError) {
                        EndHandshake(*connection, "TLS handshake failed: " + waitError.message());
                        return;
                    }
                    StepHandshake(connection);
                });
            return;
        }
        EndHandshake(*connection, "TLS handshake failed: " + TlsErrorText(error));
    }

    void EndHandshake(Connection& connection, const std::string& reason) {
        --handshakes;
        ++handshakesSinceTrim;
        connection.tls->handshaking = false;
        DropHandshake(connection, reason);
    }

    // A connection leaves its host's count once, whichever way it closes.
    void Uncount(Connection& connection) {
        if (connection.host.empty()) {
            return;
        }
        auto it = perHost.find(connection.host);
        if (it != perHost.end() && --it->second == 0) {
            perHost.erase(it);
        }
        connection.host.clear();
    }

    void DropHandshake(Connection& connection, const std::string& reason) {
        spdlog::info("room: peer {} dropped: {}", connection.address, reason);
        connection.closed = true;
        Uncount(connection);
        std::error_code ignored;
        connection.socket.close(ignored);
    }

    void CutLateHandshakes(net::room::Clock::time_point now) {
        while (!handshakeDeadlines.empty() && handshakeDeadlines.front().first <= now) {
            auto connection = handshakeDeadlines.front().second.lock();
            handshakeDeadlines.pop_front();
            if (connection && connection->tls->handshaking && !connection->closed) {
                EndHandshake(*connection, "no TLS handshake within " +
                                              std::to_string(options.handshakeTimeout.count()) + " ms");
            }
        }
    }

    void Tick() {
        ticker.expires_after(options.tickInterval);
        ticker.async_wait([this](std::error_code error) {
            if (error) {
                return;
            }
            auto now = net::room::Clock::now();
            core.Tick(now);
            for (const auto& note : logLimiter.Expire(now)) {
                spdlog::warn("room: {}", note);
            }
            CutLateHandshakes(now);
            TrimAfterHandshakes();
            PublishRooms();
            while (!closing.empty() && closing.front().first <= now) {
                CloseNow(closing.front().second);
                closing.pop_front();
            }
            Tick();
        });
    }

    void Shutdown() {
        std::error_code ignored;
        acceptor.close(ignored);
        ticker.cancel();
        retryAccept.cancel();
        std::vector<net::room::PeerId> ids;
        for (const auto& [id, connection] : connections) {
            ids.push_back(id);
        }
        for (net::room::PeerId id : ids) {
            core.Disconnected(id, "server stopping");
            CloseNow(id);
        }
        if (spare >= 0) {
            ::close(spare);
            spare = -1;
        }
        core.TellHeldBackLines();
        if (fleet) {
            // Its rooms are gone from the fleet before the process is.
            fleet->Stop();
        }
        for (const auto& note : logLimiter.Flush()) {
            spdlog::warn("room: {}", note);
        }
        io.stop();
    }
};

RoomService::RoomService(RoomServiceOptions options) : impl_(std::make_unique<Impl>(options)) {}

RoomService::~RoomService() {
    Stop();
}

int RoomService::Start(const std::string& host, int port) {
    std::size_t descriptors = RaiseDescriptorLimit();
    if (impl_->options.maxConnections == 0) {
        impl_->options.maxConnections = ConnectionsFor(descriptors);
    }
    impl_->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    spdlog::info("room: at most {} connections ({} descriptors)", impl_->options.maxConnections, descriptors);
    if (impl_->options.tls.Enabled()) {
        // OpenSSL writes to the socket itself: a client gone meanwhile must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        impl_->tlsContext.emplace(asio::ssl::context::tls_server);
        SSL_CTX* context = impl_->tlsContext->native_handle();
        UseTlsFiles(context, impl_->options.tls);
        // No sessions kept for resumption, in the server or in tickets: a room client reconnects rarely, a
        // full handshake then costs a millisecond, and each kept session would cost memory per client.
        SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(context, 0);
    }
    std::error_code error;
    // A name (localhost) binds its first address.
    auto resolved =
        tcp::resolver(impl_->io).resolve(host, std::to_string(port), tcp::resolver::passive, error);
    if (error || resolved.empty()) {
        throw std::runtime_error("room service: bad address " + host);
    }
    tcp::endpoint endpoint = resolved.begin()->endpoint();
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        throw std::runtime_error("room service: cannot listen on " + host + ":" + std::to_string(port) +
                                 ": " + error.message());
    }
    int bound = acceptor.local_endpoint().port();
    if (impl_->options.fleet) {
        auto fleetOptions = *impl_->options.fleet;
        if (fleetOptions.address.empty()) {
            fleetOptions.address = host + ":" + std::to_string(bound);
        }
        Impl* impl = impl_.get();
        impl->fleet = std::make_unique<RedisFleet>(
            fleetOptions, [impl](std::function<void()> task) { asio::post(impl->io, std::move(task)); },
            [impl](std::vector<net::room::FleetProcess> others) {
                impl->core.SetFleetRooms(std::move(others));
            },
            [impl](std::uint64_t request, net::room::NameAnswer answer) {
                impl->core.NameAnswered(request, answer);
            },
            [impl](std::uint64_t request, net::room::SeatAnswer answer) {
                impl->core.SeatAnswered(request, answer);
            });
        impl->core.JoinFleet(*impl->fleet);
        impl->fleet->Start();
        spdlog::info("room: one process of the fleet at {}, sharing its lobby through Redis at {}:{}",
                     fleetOptions.address, fleetOptions.host, fleetOptions.port);
    }
    impl_->Accept();
    impl_->Tick();
    impl_->running = true;
    impl_->thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "room");
        impl_->io.run();
    });
    return bound;
}

void RoomService::Stop() {
    if (!impl_->running) {
        return;
    }
    impl_->running = false;
    asio::post(impl_->io, [this] { impl_->Shutdown(); });
    impl_->thread.join();
}

}  // namespace server::room
