#pragma once

// One device against the real server: the queue an App would run between frames, a log, a data folder,
// and a way to wait for answers.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/http/Endpoint.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace tallyra::test {

class SdkFixture : public ::testing::Test {
protected:
    // `serverArgs` go to the server (with a certificate's, it serves https and the endpoint trusts it).
    explicit SdkFixture(std::vector<std::string> serverArgs = {}) : server(std::move(serverArgs)) {}

    sdk::http::Endpoint Endpoint() const {
        return {server.Host(), server.HttpPort(), server.Tls(), server.TlsCertificate(), {}};
    }

    // Runs the queue as frames would until `done` holds; false after the time limit.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            queue.RunPending();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    ServerProcess server;
    TempDir device;
    engine::MainThreadQueue queue;
    engine::Log log;
};

}  // namespace tallyra::test
