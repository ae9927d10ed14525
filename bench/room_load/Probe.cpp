/*
 * Measures a room server with blocking devices, so that no event loop of the client's own adds to
 * the times. ProbeRoundTrips puts two devices in one room, times calls from the first on the
 * calling thread and lets a second thread drain the other until its stream is shut down.
 * TimeArrivals times one device after another from connect to welcome. Both build on Device, whose
 * ReadUntil decodes incoming bytes into a queue and offers the messages in order to the caller's
 * test.
 */
#include "bench/room_load/Probe.h"

#include <cstdio>
#include <optional>
#include <thread>

namespace room_load {
namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using asio::ip::tcp;

// A blocking device: writes whole frames, reads until the message it waits for; over TLS with a context.
class Device {
public:
    // The io_context is never run, since the device makes only synchronous calls. tls_ refers to
    // socket_, which therefore has to be declared first.
    Device(asio::io_context& io, asio::ssl::context* tls)
        : socket_(io),
          tls_(tls ? std::make_unique<asio::ssl::stream<tcp::socket&>>(socket_, *tls) : nullptr) {}

    bool Connect(const tcp::endpoint& server) {
        std::error_code error;
        socket_.connect(server, error);
        socket_.set_option(tcp::no_delay(true), error);
        if (!error && tls_) {
            // Taken after the TCP connect, so connection time stays out. Over plain TCP handshake_
            // keeps its 0.
            auto start = Clock::now();
            tls_->handshake(asio::ssl::stream_base::client, error);
            handshake_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        return !error;
    }
    // The milliseconds its TLS handshake took.
    double Handshake() const { return handshake_; }

    bool Send(const room::ClientMessage& message) {
        std::error_code error;
        if (tls_) {
            // The encoded frame is a temporary that lives to the end of this statement. That is
            // enough because write returns only when all the bytes are out or an error has
            // occurred.
            asio::write(*tls_, asio::buffer(*room::Encode(message)), error);
        } else {
            asio::write(socket_, asio::buffer(*room::Encode(message)), error);
        }
        return !error;
    }

    // Reads messages until `wanted` accepts one; false when the stream ends first.
    template <typename Wanted>
    bool ReadUntil(Wanted wanted) {
        for (;;) {
            while (!messages_.empty()) {
                auto message = std::move(messages_.front());
                // Removed before the test, so an accepted message is consumed, while those behind
                // it stay queued for the next ReadUntil.
                messages_.erase(messages_.begin());
                if (wanted(message)) {
                    return true;
                }
            }
            std::error_code error;
            std::size_t got = tls_ ? tls_->read_some(asio::buffer(buffer_), error)
                                   : socket_.read_some(asio::buffer(buffer_), error);
            if (error) {
                return false;
            }
            // Carries a decoding failure out of the callback. Messages decoded earlier from the
            // same read are then not offered, and the caller gets false.
            bool ok = true;
            decoder_.Feed(std::span<const std::uint8_t>(buffer_.data(), got), [&](auto payload) {
                auto decoded = room::DecodeServerMessage(payload);
                if (!decoded.message) {
                    ok = false;
                    return false;
                }
                messages_.push_back(std::move(*decoded.message));
                return true;
            });
            if (!ok) {
                return false;
            }
        }
    }

    // Ends the stream both ways; a read blocked on another thread returns. The socket closes with the device.
    void Shutdown() {
        std::error_code ignored;
        // The descriptor stays open, so a thread still blocked in a read on it can return before
        // the device is destroyed.
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
    }

private:
    tcp::socket socket_;
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> tls_;
    double handshake_ = 0;
    room::FrameDecoder decoder_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::vector<room::ServerMessage> messages_;
};

// Hello and join-or-create the probe's room; the actor number it got, or none.
std::optional<std::int32_t> Enter(Device& device, const tcp::endpoint& server, const std::string& gameVersion,
                                  const std::string& name) {
    if (!device.Connect(server) || !device.Send(msg::Hello{room::kProtocolVersion, gameVersion, name})) {
        return std::nullopt;
    }
    room::RoomOptions options;
    options.listed = false;
    options.maxPlayers = 2;
    std::int32_t actor = 0;
    bool entered = device.Send(msg::JoinOrCreateRoom{"Probe", options}) &&
                   device.ReadUntil([&](room::ServerMessage& message) {
                       if (auto* in = std::get_if<msg::RoomEntered>(&message)) {
                           actor = in->actor;
                           return true;
                       }
                       // A refusal also ends the wait, which could otherwise last as long as the
                       // connection. The actor number stays 0 in that case, and the check below
                       // turns it into none.
                       return std::get_if<msg::Refused>(&message) != nullptr;
                   });
    return entered && actor > 0 ? std::optional(actor) : std::nullopt;
}

}  // namespace

std::vector<RoundTrip> ProbeRoundTrips(const tcp::endpoint& server, const std::string& gameVersion,
                                       std::chrono::microseconds pause, const std::atomic<bool>& stop,
                                       asio::ssl::context* tls) {
    asio::io_context io;
    Device asker(io, tls);
    Device other(io, tls);
    std::vector<RoundTrip> samples;
    auto actor = Enter(asker, server, gameVersion, "ProbeA");
    // Both enter before the drain thread exists, so this early return has no thread to join and
    // hands back an empty list.
    if (!actor || !Enter(other, server, gameVersion, "ProbeB")) {
        return samples;
    }
    // The other device drains what it is sent, so its queue on the server never fills, and keeps itself
    // alive with a ping every 2 s, as a game client that only listens does.
    std::thread drain([&other] {
        auto lastPing = Clock::now();
        std::uint32_t token = 0;
        // The test accepts nothing, so the loop lasts until the stream ends. It runs once per
        // message received, which means a ping goes out with the first message that arrives 2
        // seconds or more after the last ping. Only this thread reads and writes the device; the
        // main thread just shuts it down.
        other.ReadUntil([&](room::ServerMessage&) {
            if (Clock::now() - lastPing >= std::chrono::seconds(2)) {
                lastPing = Clock::now();
                other.Send(msg::Ping{++token});
            }
            return false;
        });
    });
    auto began = Clock::now();
    // stop is looked at between rounds, so a request made during a round takes effect after that
    // round and its pause. The rising number tells each call from the one before.
    for (std::int32_t question = 1; !stop; ++question) {
        auto start = Clock::now();
        if (!asker.Send(msg::Call{
                *actor * 1000 + 1, room::Target::AllViaServer, "SelectionDelayMultiPlayer", {question}})) {
            break;
        }
        bool back = asker.ReadUntil([&](room::ServerMessage& message) {
            auto* call = std::get_if<msg::CallEvent>(&message);
            // The sender is compared first, so the argument is read only from the asker's own
            // calls, which carry the question number as their one integer.
            return call != nullptr && call->sender == *actor &&
                   std::get<std::int32_t>(call->arguments[0]) == question;
        });
        if (!back) {
            break;
        }
        // Recorded before the sleep, so the pause is not part of any sample.
        samples.push_back({start, std::chrono::duration<double, std::milli>(Clock::now() - start).count()});
        std::this_thread::sleep_for(pause);
    }
    // Leaving the loop without stop set means that a send or a read failed.
    if (!stop) {
        std::fprintf(stderr, "probe: the server ended the probe's connection after %.1f s\n",
                     std::chrono::duration<double>(Clock::now() - began).count());
    }
    asker.Shutdown();
    // This has to come before the join: the drain thread sits in a blocking read and returns only
    // when its stream ends.
    other.Shutdown();
    drain.join();
    return samples;
}

Arrivals TimeArrivals(const tcp::endpoint& server, const std::string& gameVersion, int count,
                      asio::ssl::context* tls) {
    asio::io_context io;
    Arrivals arrivals;
    for (int i = 0; i < count; ++i) {
        // Made anew in each pass and destroyed at its end, so a device is gone before the next one
        // connects.
        Device device(io, tls);
        auto start = Clock::now();
        bool welcomed =
            device.Connect(server) &&
            device.Send(msg::Hello{room::kProtocolVersion, gameVersion, "Arrival" + std::to_string(i)}) &&
            device.ReadUntil(
                [](room::ServerMessage& message) { return std::get_if<msg::Welcome>(&message) != nullptr; });
        if (!welcomed) {
            std::fprintf(stderr, "arrivals: device %d was not welcomed\n", i);
            // The first device that is not welcomed ends the run, and the arrivals measured before
            // it are still returned. The lists can therefore be shorter than count.
            break;
        }
        arrivals.welcomes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // With TLS the two lists grow together, entry for entry; over plain TCP the handshakes
        // stay empty rather than filling with zeros.
        if (tls) {
            arrivals.handshakes.push_back(device.Handshake());
        }
        device.Shutdown();
    }
    return arrivals;
}

}  // namespace room_load
