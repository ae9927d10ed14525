/*
 * Runs one client connection, plain or inside TLS, on a network thread that Open starts and Close
 * joins. The public methods post their work to the io_context, so once the thread runs, the
 * connection's state is touched there alone and needs no lock. Connect leads through the optional
 * handshake to Opened, which starts the reads, the keep-alive ticks and the writes that drain the
 * queue. Each end goes through Finish, after which pending operations complete, no new ones start
 * and the thread runs out of work.
 */
#include "sdk/room/TcpTransport.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <deque>
#include <optional>
#include <thread>

#include "net/room/FrameDecoder.h"
#include "sdk/room/RoomClient.h"

namespace sdk::room {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct TcpTransport::Impl : std::enable_shared_from_this<Impl> {
    Impl(std::string host, int port, Options options)
        : host(std::move(host)),
          port(port),
          options(std::move(options)),
          socket(io),
          timer(io),
          pingTimer(io) {}

    std::string host;
    int port;
    Options options;
    // Declared ahead of the socket, the TLS stream and the timers that depend on it: members are
    // destroyed in reverse order, so it outlives them.
    asio::io_context io;
    tcp::socket socket;
    // TLS around the socket, when asked for. The stream makes a record of each buffer it is handed, so a
    // write's frames are copied into `sending` first.
    std::optional<asio::ssl::context> tlsContext;
    // Refers to `socket`, so it is declared after it and destroyed before it. Null without TLS,
    // which is how Read and Write choose their path.
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> tls;
    std::vector<std::uint8_t> sending;
    std::string certificateProblem;  // why verification refused the server's certificate
    asio::steady_timer timer;        // the connect limit, then the close flush
    asio::steady_timer pingTimer;
    std::thread thread;
    Handler handler;
    net::room::FrameDecoder decoder;
    // Frames wait here until a write takes them into `writing`; a non-empty `writing` means that a
    // write is under way.
    std::deque<net::room::Frame> queue;
    std::vector<net::room::Frame> writing;
    std::array<std::uint8_t, std::size_t{16} * 1024> buffer{};
    Clock::time_point lastHeard;
    // What crossed the connection since the last keep-alive tick.
    bool sentSinceTick = false;
    bool heardSinceTick = false;
    std::uint32_t pingToken = 0;
    // `open` is set once the connection and its handshake are complete and stays set after the
    // end, so that Finish can tell failed from closed. `closing` asks for a flush and then the
    // end. `done` marks the end, and completions that arrive later stop at it.
    bool open = false;
    bool closing = false;
    bool done = false;

    // Ends the connection; the handler hears why unless the client closed it.
    void Finish(const std::string& reason, bool tell) {
        // Several causes can meet, such as a read and a write failing together. The first one
        // wins, so the handler hears at most one reason.
        if (done) {
            return;
        }
        done = true;
        std::error_code ignored;
        // This makes whatever is still pending complete, mostly with an error; those handlers see
        // `done` and start nothing, so io.run returns and the thread can be joined.
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        timer.cancel();
        pingTimer.cancel();
        if (tell) {
            if (open) {
                handler.closed(reason);
            } else {
                handler.failed(reason);
            }
        }
    }

    void Connect() {
        if (options.tls) {
            if (std::string problem = SetUpTls(); !problem.empty()) {
                Finish(problem, true);
                return;
            }
        }
        tcp::resolver resolver(io);
        std::error_code error;
        auto endpoints = resolver.resolve(host, std::to_string(port), error);
        if (error) {
            Finish("cannot resolve " + host + ": " + error.message(), true);
            return;
        }
        // The limit starts after the lookup, which blocks this thread, and is shared by all the
        // resolved endpoints that async_connect tries in turn.
        timer.expires_after(options.connectTimeout);
        timer.async_wait([this](std::error_code e) {
            // cancel cannot take back an expiry already waiting to run, and that one arrives
            // without an error. Checking `open` keeps it from ending a connection that was just
            // made.
            if (!e && !open) {
                Finish("no answer from " + host + ":" + std::to_string(port), true);
            }
        });
        asio::async_connect(socket, endpoints, [this](std::error_code e, const tcp::endpoint&) {
            if (done) {
                return;
            }
            if (e) {
                Finish("cannot connect to " + Address() + ": " + e.message(), true);
                return;
            }
            std::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            if (options.tls) {
                Handshake();
            } else {
                Opened();
            }
        });
    }

    std::string Address() const { return host + ":" + std::to_string(port); }

    // The connect limit runs on through the handshake: a server that never finishes it is no answer.
    void Handshake() {
        tls->async_handshake(asio::ssl::stream_base::client, [this](std::error_code error) {
            if (done) {
                return;
            }
            if (error) {
                std::string reason = certificateProblem.empty() ? error.message() : certificateProblem;
                Finish("TLS handshake with " + Address() + " failed: " + reason, true);
                return;
            }
            Opened();
        });
    }

    // The client's TLS stream: what it trusts, the host it checks the certificate against, and the name
    // it asks for (SNI, never an IP address). Returns why it cannot be set up, or empty.
    std::string SetUpTls() {
        tlsContext.emplace(asio::ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(tlsContext->native_handle(), TLS1_2_VERSION);
        std::error_code error;
        if (options.caFile.empty()) {
            tlsContext->set_default_verify_paths(error);
        } else {
            tlsContext->load_verify_file(options.caFile, error);
        }
        if (error) {
            return (options.caFile.empty() ? "cannot read the system's CA store: "
                                           : "cannot read the CA file " + options.caFile + ": ") +
                   error.message();
        }
        // Without this, OpenSSL would let a client's handshake succeed even with a certificate
        // that failed verification.
        tlsContext->set_verify_mode(asio::ssl::verify_peer);
        tls = std::make_unique<asio::ssl::stream<tcp::socket&>>(socket, *tlsContext);
        // Called for the certificates of the chain in turn. The host check lets issuer
        // certificates through and compares the name with the server's own. A refusal leaves its
        // reason in certificateProblem, which Handshake prefers to the general TLS error.
        tls->set_verify_callback([this, forHost = asio::ssl::host_name_verification(host)](
                                     bool preverified, asio::ssl::verify_context& context) {
            if (!preverified) {
                if (certificateProblem.empty()) {
                    int code = X509_STORE_CTX_get_error(context.native_handle());
                    certificateProblem =
                        std::string("certificate refused: ") + X509_verify_cert_error_string(code);
                }
                return false;
            }
            if (!forHost(preverified, context)) {
                certificateProblem = "the certificate is not for " + host;
                return false;
            }
            return true;
        });
        std::error_code notAnAddress;
        asio::ip::make_address(host, notAnAddress);
        if (notAnAddress) {
            SSL_set_tlsext_host_name(tls->native_handle(), host.c_str());
        }
        return {};
    }

    // `open` is set and the handler told before the first read starts, so opened comes before any
    // payload and a later end is reported as closed. Frames sent while connecting have waited in
    // the queue and go out in the last step.
    void Opened() {
        timer.cancel();
        open = true;
        lastHeard = Clock::now();
        handler.opened();
        Read();
        Ping();
        if (!queue.empty()) {
            Write();
        }
    }

    void Read() {
        auto got = [this](std::error_code error, std::size_t got) { Received(error, got); };
        if (tls) {
            tls->async_read_some(asio::buffer(buffer), std::move(got));
        } else {
            socket.async_read_some(asio::buffer(buffer), std::move(got));
        }
    }

    void Received(std::error_code error, std::size_t got) {
        if (done) {
            return;
        }
        // A TLS server that closes its socket without a close_notify ends the stream "truncated": a
        // server closing like any other (frames carry their length, so a cut one never passes as whole).
        if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
            Finish("closed by the server", true);
            return;
        }
        if (error) {
            Finish(error.message(), true);
            return;
        }
        lastHeard = Clock::now();
        heardSinceTick = true;
        // A read can end in the middle of a frame, so one decoder is fed for the whole connection.
        // Each payload is copied out, because the next read overwrites `buffer`.
        auto result = decoder.Feed(std::span<const std::uint8_t>(buffer.data(), got), [this](auto payload) {
            handler.received(std::vector<std::uint8_t>(payload.begin(), payload.end()));
            return true;
        });
        if (result != net::room::FrameDecoder::Error::None) {
            Finish(std::string("bad stream from the server: ") + net::room::FrameErrorText(result), true);
            return;
        }
        Read();
    }

    // Keeps the connection alive: a tick that finds it quiet either way since the tick before sends a ping.
    // The server then hears from the client at least every two intervals, and answers a ping on a
    // connection it has left quiet, so the client hears from the server as often.
    void Ping() {
        pingTimer.expires_after(options.pingInterval);
        pingTimer.async_wait([this](std::error_code error) {
            if (error || done) {
                return;
            }
            // Silence is judged only at ticks. With the defaults, if the last bytes came just
            // after a tick at 0 s, the ticks at 3, 6 and 9 s stay within the 10 s limit and the
            // one at 12 s ends the connection.
            if (Clock::now() - lastHeard > options.silenceTimeout) {
                Finish("server timed out", true);
                return;
            }
            if (!sentSinceTick || !heardSinceTick) {
                Queue(net::room::Encode(net::room::ClientMessage{net::room::msg::Ping{++pingToken}}));
            }
            // Cleared after Queue, which sets sentSinceTick, so a ping does not count as traffic
            // for the next tick: an otherwise idle connection pings at each tick.
            sentSinceTick = false;
            heardSinceTick = false;
            Ping();
        });
    }

    // A frame that comes during a write only joins the queue, where Written finds it. Before the
    // connection is open it waits for Opened; after the end it is dropped.
    void Queue(net::room::Frame frame) {
        if (done) {
            return;
        }
        queue.push_back(std::move(frame));
        sentSinceTick = true;
        if (open && writing.empty()) {
            Write();
        }
    }

    // Needs `writing` empty on entry, since only one async_write may run on a stream at a time. Of
    // 100 queued frames, 64 go now and 36 when Written calls this again.
    void Write() {
        std::vector<asio::const_buffer> buffers;
        while (!queue.empty() && writing.size() < 64) {
            writing.push_back(std::move(queue.front()));
            queue.pop_front();
            buffers.emplace_back(writing.back()->data(), writing.back()->size());
        }
        // async_write does not copy the bytes, so the frames in `writing`, or the copy in
        // `sending`, must stay untouched until Written runs.
        auto written = [this](std::error_code error, std::size_t) { Written(error); };
        if (!tls) {
            asio::async_write(socket, buffers, std::move(written));
            return;
        }
        sending.clear();
        for (const auto& frame : writing) {
            sending.insert(sending.end(), frame->begin(), frame->end());
        }
        asio::async_write(*tls, asio::buffer(sending), std::move(written));
    }

    void Written(std::error_code error) {
        writing.clear();
        if (done) {
            return;
        }
        if (error) {
            Finish("write failed: " + error.message(), true);
            return;
        }
        if (!queue.empty()) {
            Write();
        } else if (closing) {
            Finish("closed by the client", false);
        }
    }

    // Ends at once when nothing can or need be flushed; frames queued on a connection that never
    // opened are dropped. Otherwise Written finishes once the queue is empty, or the timer does
    // after closeFlush. Reads go on meanwhile, so the handler can still be called.
    void BeginClose() {
        closing = true;
        if (!open || (queue.empty() && writing.empty())) {
            Finish("closed by the client", false);
            return;
        }
        timer.expires_after(options.closeFlush);
        timer.async_wait([this](std::error_code) { Finish("closed by the client", false); });
    }
};

TcpTransport::TcpTransport(std::string host, int port, Options options)
    : impl_(std::make_shared<Impl>(std::move(host), port, std::move(options))) {}

TcpTransport::~TcpTransport() {
    Close();
}

// Serves one connection only: `done` is not reset, so another attempt needs a new transport. The
// handler is set before the thread exists, and Connect is posted first because io.run returns at
// once when it has no work.
void TcpTransport::Open(Handler handler) {
    impl_->handler = std::move(handler);
    asio::post(impl_->io, [impl = impl_.get()] { impl->Connect(); });
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

void TcpTransport::Send(const net::room::Frame& frame) {
    asio::post(impl_->io, [impl = impl_.get(), frame] { impl->Queue(frame); });
}

// Must be called from outside the handler's callbacks, as the network thread cannot join itself,
// and without holding a lock that they take. A transport that was not opened, or is already
// closed, returns straight away, so the destructor may call it again.
void TcpTransport::Close() {
    if (!impl_->thread.joinable()) {
        return;
    }
    asio::post(impl_->io, [impl = impl_.get()] { impl->BeginClose(); });
    impl_->thread.join();
}

TransportFactory TcpTransportTo(std::string host, int port) {
    return TcpTransportTo(std::move(host), port, TcpTransport::Options{});
}

TransportFactory TcpTransportTo(std::string host, int port, TcpTransport::Options options) {
    // The host and options are copied for each transport, not moved out, so the factory can be
    // called for every new attempt.
    return [host = std::move(host), port, options = std::move(options)] {
        return std::make_unique<TcpTransport>(host, port, options);
    };
}

RedirectTransports TcpRedirects(TcpTransport::Options options) {
    // Only the options are fixed here. With TLS, the certificate is checked against the host of
    // the redirect, since each transport verifies its own.
    return [options = std::move(options)](const std::string& host, int port) {
        return std::make_unique<TcpTransport>(host, port, options);
    };
}

}  // namespace sdk::room
