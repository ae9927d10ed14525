#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace room_load {

// A tallyra-server started for the run on 127.0.0.1 with free ports and a fresh data folder, stopped at
// the end; or one already running (pid 0), whose memory cannot then be read.
class ServerUnderTest {
public:
    // `extraArgs` go after the defaults (a certificate's, for TLS).
    static ServerUnderTest Start(const std::string& binary, const std::vector<std::string>& extraArgs = {});
    static ServerUnderTest Running(int roomPort);
    ServerUnderTest(ServerUnderTest&&) noexcept;
    ~ServerUnderTest();

    int RoomPort() const { return roomPort_; }
    bool Measurable() const { return pid_ > 0; }
    // Resident memory of the server process, in bytes.
    long ResidentBytes() const;
    // CPU seconds the room service's thread has used (0 when not found).
    double RoomThreadCpuSeconds() const;
    int ThreadCount() const;

private:
    ServerUnderTest() = default;
    pid_t pid_ = 0;
    int roomPort_ = 0;
    std::filesystem::path dataDir_;
};

}  // namespace room_load
