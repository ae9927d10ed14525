#pragma once

// The fixture of the accounts tests: the real tallyra-server on 127.0.0.1, the recording proxy in front
// of it, other players made straight on the server, and one phone with a player "Ann Lee" who has a social
// account but has never played.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Log.h"
#include "services/AccountsDevice.h"
#include "services/RecordingProxy.h"
#include "services/ServerWorld.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace tallyra::test {

class AccountsTest : public ::testing::Test {
protected:
    AccountsTest() { annId = world.SignUp("Ann Lee", "ann@example.org"); }

    // The phone starts again on the same data folder, as after closing the app.
    void RestartPhone() {
        phone.reset();
        phone = std::make_unique<AccountsDevice>(proxy, phoneDir.Path());
    }

    // The log lines from the first that contains `from`, for reading what a step wrote, in order.
    std::vector<std::string> LinesFrom(const std::string& from) {
        std::vector<std::string> lines;
        bool reading = false;
        for (const auto& line : phone->app.GetLog().Lines()) {
            reading = reading || line.text.find(from) != std::string::npos;
            if (reading) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    bool Logged(const std::string& text, engine::LogLevel level) {
        for (const auto& line : phone->app.GetLog().Lines()) {
            if (line.text == text && line.level == level) {
                return true;
            }
        }
        return false;
    }

    ServerProcess server;
    RecordingProxy proxy{server};
    ServerWorld world{server};
    TempDir phoneDir;
    std::unique_ptr<AccountsDevice> phone = std::make_unique<AccountsDevice>(proxy, phoneDir.Path());
    std::string annId;
};

}  // namespace tallyra::test
