#include "bench/http_front/Cores.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace http_front {

std::optional<Cores> SplitCores(int serverCores) {
    cpu_set_t allowed;
    if (serverCores <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < serverCores + 2) {
        std::printf("cores: shared by the server and the load\n");
        return std::nullopt;
    }
    Cores cores;
    CPU_ZERO(&cores.server);
    CPU_ZERO(&cores.load);
    std::string serverList, loadList;
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            bool forServer = taken++ < serverCores;
            CPU_SET(cpu, forServer ? &cores.server : &cores.load);
            (forServer ? serverList : loadList).append(" ").append(std::to_string(cpu));
        }
    }
    std::printf("cores: each server on%s, the load on%s\n", serverList.c_str(), loadList.c_str());
    sched_setaffinity(0, sizeof cores.load, &cores.load);
    return cores;
}

ServerUnderTest StartOnCores(const std::string& binary, const std::optional<Cores>& cores) {
    // The server inherits the mask of the thread that starts it.
    if (cores) {
        sched_setaffinity(0, sizeof cores->server, &cores->server);
    }
    struct Restore {
        const std::optional<Cores>& cores;
        ~Restore() {
            if (cores) {
                sched_setaffinity(0, sizeof cores->load, &cores->load);
            }
        }
    } restore{cores};
    return ServerUnderTest::Start(binary);
}

int CoreCount(const std::optional<Cores>& cores, bool server) {
    if (cores) {
        return CPU_COUNT(server ? &cores->server : &cores->load);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace http_front
