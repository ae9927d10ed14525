// tallyra-test-postgres start|stop STATE: the PostgreSQL cluster of one ctest run. `start` leaves a
// cluster running and describes it in the file STATE (which the tests find through TALLYRA_TEST_POSTGRES);
// `stop` stops the cluster STATE describes and removes its folder and STATE. Without Debian's server
// programs `start` says so, writes nothing and succeeds: the tests that need the cluster skip.
#include <filesystem>
#include <iostream>
#include <string>

#include "support/PostgresCluster.h"

int main(int argc, char** argv) {
    using tallyra::test::PostgresCluster;
    if (argc != 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
        std::cerr << "usage: tallyra-test-postgres start|stop STATE\n";
        return 2;
    }
    const std::filesystem::path state = argv[2];
    try {
        if (std::string(argv[1]) == "start") {
            std::filesystem::remove(state);
            if (!PostgresCluster::Available()) {
                std::cout << "skipping: " << PostgresCluster::MissingMessage() << "\n";
                return 0;
            }
            auto cluster = PostgresCluster::Start();
            cluster->Describe(state);
            cluster->Detach();
            std::cout << "PostgreSQL " << cluster->Pid() << " on 127.0.0.1:" << cluster->Port() << " in "
                      << cluster->Dir().string() << "\n";
            return 0;
        }
        if (!std::filesystem::exists(state)) {
            std::cout << "no cluster to stop\n";
            return 0;
        }
        auto cluster = PostgresCluster::Attach(state);
        cluster->Stop();
        std::filesystem::remove(state);
        std::cout << "PostgreSQL stopped\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tallyra-test-postgres: " << error.what() << "\n";
        return 1;
    }
}
