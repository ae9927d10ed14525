#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace http_front {

// A tallyra-server started on 127.0.0.1 with free ports and a data folder of its own, for one run; stopped
// (and, when it does not stop, killed) and its folder removed when this goes.
class ServerUnderTest {
public:
    // Throws std::runtime_error when it cannot start or does not say where it listens within 30 s.
    static ServerUnderTest Start(const std::string& binary);
    ServerUnderTest(ServerUnderTest&&) noexcept;
    ServerUnderTest& operator=(ServerUnderTest&&) = delete;
    ~ServerUnderTest();

    int HttpPort() const { return httpPort_; }
    pid_t Pid() const { return pid_; }
    // False once the process has exited; `ExitText` then says how.
    bool Alive();
    std::string ExitText() const { return exitText_; }
    // Resident memory of the server process in bytes (0 when gone).
    long ResidentBytes() const;
    int ThreadCount() const;
    // CPU seconds all the server's threads have used.
    double CpuSeconds() const;
    // The last lines of the server's log, for a run that went wrong.
    std::string LogTail(int lines) const;

private:
    ServerUnderTest() = default;
    void Stop();

    pid_t pid_ = 0;
    int httpPort_ = 0;
    std::string exitText_;
    std::filesystem::path dataDir_;
};

}  // namespace http_front
