/*
 * Plays one simulated game client against a room server as a chain of asio callbacks. Connect runs
 * the TCP and optional TLS handshakes, Greet sends the hello and starts the read loop, and
 * OnMessage turns the server's answers into state and counts. The caller then drives Match, Play
 * and Leave; Play needs the actor number that RoomEntered brings. One timer paces the questions
 * and another the pings, while outgoing frames pass through a queue with a single write in flight.
 * Pending callbacks hold a shared pointer, so the object outlives them.
 */
#include "bench/room_load/LoadClient.h"

#include <random>

namespace room_load {

namespace msg = net::room::msg;
using net::room::Target;

// tls_ wraps socket_ by reference, so socket_ has to stay declared before it. The plan, the
// progress and the round-trip vector are held by reference and must outlive the client.
LoadClient::LoadClient(asio::io_context& io, const DuelPlan& plan, Progress& progress,
                       std::vector<RoundTrip>& roundTrips, int index, asio::ssl::context* tls,
                       std::vector<double>* handshakes)
    : io_(io),
      socket_(io),
      tls_(tls ? std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(socket_, *tls) : nullptr),
      handshakes_(handshakes),
      timer_(io),
      pingTimer_(io),
      plan_(plan),
      progress_(progress),
      roundTrips_(roundTrips),
      index_(index) {}

void LoadClient::Connect(const asio::ip::tcp::endpoint& server) {
    socket_.async_connect(server, [self = shared_from_this()](std::error_code error) {
        if (error) {
            self->Fail();
            return;
        }
        std::error_code ignored;
        self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        if (!self->tls_) {
            self->Greet();
            return;
        }
        // The clock starts once TCP is connected, so the sample holds the TLS handshake alone.
        auto start = Clock::now();
        self->tls_->async_handshake(asio::ssl::stream_base::client, [self, start](std::error_code error) {
            if (error) {
                self->Fail();
                return;
            }
            if (self->handshakes_) {
                self->handshakes_->push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            self->Greet();
        });
    });
}

void LoadClient::Greet() {
    Send(msg::Hello{net::room::kProtocolVersion, plan_.gameVersion, "Guest" + std::to_string(index_)});
    Read();
}

// Clients given the same name meet in one room: the first creates it, the second joins, and the
// limit of two keeps others out.
void LoadClient::Match(const std::string& roomName) {
    net::room::RoomOptions options;
    options.listed = false;
    options.maxPlayers = 2;
    Send(msg::JoinOrCreateRoom{roomName, options});
}

void LoadClient::Play() {
    // Rooms start their duels spread over one question period, as real duels would, not all at once.
    std::minstd_rand random(static_cast<unsigned>(index_ / 2) * 2654435761u + 1);
    // Halving the index gives neighbours one seed: clients 6 and 7 both seed from 3 and start at
    // the same offset, 0 to 4999 ms with a 5000 ms period. The period is the divisor, so it must
    // not be zero.
    auto offset = std::chrono::milliseconds(random() % static_cast<unsigned>(plan_.questionPeriod.count()));
    timer_.expires_after(offset);
    timer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error) {
            self->StartDuel();
        }
    });
}

void LoadClient::StartDuel() {
    if (closed_) {
        return;
    }
    // The quiz scene's first frame: the presence object, the question order, the score.
    Send(msg::Instantiate{actor_ * 1000 + 1, "Player", 0, {}, {}});
    std::vector<std::int32_t> order(plan_.questions);
    for (int i = 0; i < plan_.questions; ++i) {
        // Stepping by 7 visits every question once unless the count is a multiple of 7. With 25
        // questions, client 3 sends 3, 10, 17, 24, 6 and so on.
        order[i] = (i * 7 + index_) % plan_.questions;
    }
    Send(msg::Call{1001, Target::AllBufferedViaServer, "SynchonizeRandomIndexes", {order}});
    Send(msg::Call{
        1001, Target::OthersBuffered, "ReceivePlayer2Score", {"Guest" + std::to_string(index_), 0}});
    timer_.expires_after(plan_.questionPeriod);
    timer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error) {
            self->NextQuestion();
        }
    });
}

void LoadClient::NextQuestion() {
    if (closed_) {
        return;
    }
    // This must come before expires_after below, which replaces the expiry being measured.
    NoteLateness(timer_.expiry());
    // Questions count from 1. With 25 of them the 26th tick, one period after the last question,
    // marks the duel finished and does not rearm the timer.
    if (++question_ > plan_.questions) {
        ++progress_.finished;
        return;
    }
    // Parity shares out the questions: actor 1 answers 1, 3, 5 and actor 2 answers 2, 4, 6.
    if (question_ % 2 == actor_ % 2) {
        // Stamped before Send, so time spent waiting in the queue behind an earlier write counts
        // towards the round trip.
        sentAt_[question_] = Clock::now();
        score_ += 5;
        Send(msg::Call{1001, Target::AllBufferedViaServer, "SelectionDelayMultiPlayer", {question_}});
        Send(msg::Call{1001, Target::OthersBuffered, "PictureShaker", {std::string("Green")}});
    }
    // The period runs from now, not from the missed expiry, so a late tick shifts the later ones
    // instead of making them catch up.
    timer_.expires_after(plan_.questionPeriod);
    timer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error) {
            self->NextQuestion();
        }
    });
}

// The connection stays open until the server's RoomLeft arrives, and OnMessage closes it then.
void LoadClient::Leave() {
    Send(msg::LeaveRoom{});
}

void LoadClient::KeepPinging(std::chrono::milliseconds wait) {
    pingTimer_.expires_after(wait);
    pingTimer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error && !self->closed_) {
            self->NoteLateness(self->pingTimer_.expiry());
            if (!self->sentSinceTick_ || !self->heardSinceTick_) {
                self->Send(msg::Ping{++self->pingToken_});
                ++self->progress_.pings;
            }
            // Cleared after the ping, whose Send has just set sentSinceTick_. The ping therefore
            // does not pass for traffic at the next tick, and an idle client pings every period.
            self->sentSinceTick_ = false;
            self->heardSinceTick_ = false;
            self->KeepPinging(self->plan_.pingPeriod);
        }
    });
}

void LoadClient::NoteLateness(Clock::time_point due) {
    auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
    long seen = progress_.latestTimerMicros;
    // A failed exchange reloads seen. If 1200 is to replace 800 but another thread stores 1500
    // first, the loop ends and 1500 stays.
    while (late > seen && !progress_.latestTimerMicros.compare_exchange_weak(seen, late)) {
    }
    if (late > 5000) {
        ++progress_.lateTimers;
    }
}

void LoadClient::Close() {
    // Set before cancelling, because a timer callback that is already queued still runs without an
    // error and has only this flag to stop it.
    closed_ = true;
    timer_.cancel();
    pingTimer_.cancel();
    std::error_code ignored;
    socket_.close(ignored);
}

// Counts a client at most once. The reads and writes that Close aborts also end up here, find
// closed_ set and add nothing.
void LoadClient::Fail() {
    if (!closed_) {
        ++progress_.failed;
        Close();
    }
}

void LoadClient::Send(const net::room::ClientMessage& message) {
    if (closed_) {
        return;
    }
    queue_.push_back(net::room::Encode(message));
    sentSinceTick_ = true;
    // A non-empty writing_ means a write is in flight. Its completion picks up the queue, and a
    // second write started now could mix its bytes with the first.
    if (writing_.empty()) {
        Write();
    }
}

// Call only with writing_ empty. Frames move there to keep their bytes alive until the write
// completes, and everything queued so far goes out together.
void LoadClient::Write() {
    std::vector<asio::const_buffer> buffers;
    while (!queue_.empty()) {
        writing_.push_back(std::move(queue_.front()));
        queue_.pop_front();
        buffers.emplace_back(writing_.back()->data(), writing_.back()->size());
    }
    auto written = [self = shared_from_this()](std::error_code error, std::size_t) {
        self->writing_.clear();
        if (error) {
            self->Fail();
        } else if (!self->queue_.empty()) {
            self->Write();
        }
    };
    if (!tls_) {
        asio::async_write(socket_, buffers, std::move(written));
        return;
    }
    // A member, not a local, because the asynchronous write reads from it after this method has
    // returned.
    sending_.clear();
    for (const auto& frame : writing_) {
        sending_.insert(sending_.end(), frame->begin(), frame->end());
    }
    asio::async_write(*tls_, asio::buffer(sending_), std::move(written));
}

void LoadClient::Read() {
    auto got = [self = shared_from_this()](std::error_code error, std::size_t got) {
        if (error) {
            self->Fail();
            return;
        }
        self->heardSinceTick_ = true;
        auto result =
            self->decoder_.Feed(std::span<const std::uint8_t>(self->buffer_.data(), got), [&](auto payload) {
                auto decoded = net::room::DecodeServerMessage(payload);
                if (!decoded.message) {
                    self->Fail();
                    return false;
                }
                self->OnMessage(*decoded.message);
                // OnMessage may have closed the client, as on RoomLeft, and then the decoder is
                // told to stop.
                return !self->closed_;
            });
        if (result == net::room::FrameDecoder::Error::None && !self->closed_) {
            self->Read();
        }
    };
    if (tls_) {
        tls_->async_read_some(asio::buffer(buffer_), std::move(got));
    } else {
        socket_.async_read_some(asio::buffer(buffer_), std::move(got));
    }
}

void LoadClient::OnMessage(net::room::ServerMessage& message) {
    if (std::get_if<msg::Welcome>(&message)) {
        ++progress_.welcomed;
        // Devices connect at any moment, so their keep-alive ticks fall anywhere in the period; the fleet's
        // connect within a second, and their ticks would otherwise bunch up for the whole run.
        std::minstd_rand random(static_cast<unsigned>(index_) * 2246822519u + 7);
        // The added 1 makes the range 0 to 3000 ms for a 3000 ms period and keeps the divisor
        // above zero.
        KeepPinging(
            std::chrono::milliseconds(random() % static_cast<unsigned>(plan_.pingPeriod.count() + 1)));
    } else if (auto* entered = std::get_if<msg::RoomEntered>(&message)) {
        actor_ = entered->actor;
        players_ = static_cast<int>(entered->players.size());
    } else if (std::get_if<msg::PlayerEntered>(&message)) {
        ++players_;
    } else if (auto* call = std::get_if<msg::CallEvent>(&message)) {
        if (call->name == "SelectionDelayMultiPlayer") {
            int question = std::get<std::int32_t>(call->arguments[0]);
            // The call comes back to both players, but only its sender has a start time. Erasing
            // the entry keeps a question from being timed twice.
            if (call->sender == actor_) {
                auto sent = sentAt_.find(question);
                if (sent != sentAt_.end()) {
                    roundTrips_.push_back(
                        {sent->second,
                         std::chrono::duration<double, std::milli>(Clock::now() - sent->second).count()});
                    sentAt_.erase(sent);
                }
            }
            // Both players report, whoever answered, so each question brings two score calls.
            Send(msg::Call{1001,
                           Target::OthersBuffered,
                           "ReceivePlayer2Score",
                           {"Guest" + std::to_string(index_), score_}});
        }
    } else if (std::get_if<msg::Pong>(&message)) {
        ++progress_.pongs;
    } else if (std::get_if<msg::RoomLeft>(&message)) {
        ++progress_.left;
        Close();
    } else if (std::get_if<msg::Refused>(&message) || std::get_if<msg::Goodbye>(&message)) {
        // Only counted: the client stays open, and if the stream then ends, Fail counts it as
        // well.
        ++progress_.refused;
    }
    // Either RoomEntered or PlayerEntered can bring the number to two, so the check follows every
    // message. Each client counts itself once, and a full room adds two.
    if (!paired_ && players_ == 2) {
        paired_ = true;
        ++progress_.paired;
    }
}

}  // namespace room_load
