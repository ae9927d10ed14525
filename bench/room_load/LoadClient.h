#pragma once

#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/room/FrameDecoder.h"
#include "net/room/Protocol.h"

namespace room_load {

using Clock = std::chrono::steady_clock;

// What one duel is: this many questions, one every period, each answered by one of the two players in
// turn (SelectionDelayMultiPlayer to all via the server, PictureShaker to the other), and every advance
// answered by both with ReceivePlayer2Score. A question every 5 seconds is as fast as the game's quickest
// computer opponent plays (it answers 4 seconds into a question, and the advance takes 1 second); a shorter
// period (--question-ms) stresses the server beyond what players do.
struct DuelPlan {
    int questions = 25;
    std::chrono::milliseconds questionPeriod{5000};
    // From its welcome to its leave every client keeps alive as the game's room client does: each tick of
    // this period that finds the connection quiet either way since the tick before sends a ping.
    std::chrono::milliseconds pingPeriod{3000};
    std::string gameVersion = "v0.0.2";
};

// One relayed call's round trip: when it was sent, and how long until it came back.
struct RoundTrip {
    Clock::time_point sent;
    double milliseconds = 0;
};

// Counters every client thread moves; the main thread waits on them.
struct Progress {
    std::atomic<int> welcomed{0};
    std::atomic<int> paired{0};    // in a room with its opponent
    std::atomic<int> finished{0};  // played every question
    std::atomic<int> left{0};
    std::atomic<int> failed{0};
    std::atomic<int> refused{0};
    std::atomic<long> pings{0};  // sent
    std::atomic<long> pongs{0};  // heard back
    // How late the client threads ran their timers: the worst, and how many were over 5 ms late. A
    // client thread that falls behind sends in bursts afterwards.
    std::atomic<long> latestTimerMicros{0};
    std::atomic<long> lateTimers{0};
};

// One simulated device over TCP, or over TLS with a client context, living on one io_context thread; its
// methods are posted there. Over TLS it writes what has gathered as one buffer, as the game's client does.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    // `handshakes` (this thread's) gets each TLS handshake's milliseconds, from the TCP connection to done.
    LoadClient(asio::io_context& io, const DuelPlan& plan, Progress& progress,
               std::vector<RoundTrip>& roundTrips, int index, asio::ssl::context* tls = nullptr,
               std::vector<double>* handshakes = nullptr);

    void Connect(const asio::ip::tcp::endpoint& server);
    void Match(const std::string& roomName);
    void Play();
    void Leave();
    void Close();

private:
    void Greet();
    void Send(const net::room::ClientMessage& message);
    void Write();
    void Read();
    void OnMessage(net::room::ServerMessage& message);
    void StartDuel();
    void NextQuestion();
    void Fail();
    void KeepPinging(std::chrono::milliseconds wait);
    void NoteLateness(Clock::time_point due);

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;
    std::vector<double>* handshakes_;
    std::vector<std::uint8_t> sending_;  // over TLS: the write in flight
    asio::steady_timer timer_;
    asio::steady_timer pingTimer_;
    std::uint32_t pingToken_ = 0;
    bool sentSinceTick_ = false;
    bool heardSinceTick_ = false;
    const DuelPlan& plan_;
    Progress& progress_;
    std::vector<RoundTrip>& roundTrips_;  // this thread's
    int index_;
    net::room::FrameDecoder decoder_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::deque<net::room::Frame> queue_;
    std::vector<net::room::Frame> writing_;
    int actor_ = 0;
    int players_ = 0;
    bool paired_ = false;
    bool closed_ = false;
    int question_ = 0;
    int score_ = 0;
    std::map<int, Clock::time_point> sentAt_;
};

}  // namespace room_load
