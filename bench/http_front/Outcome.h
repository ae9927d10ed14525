#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/http_front/Fleets.h"
#include "bench/http_front/HealthProbe.h"
#include "bench/http_front/Throughput.h"

namespace http_front {

// Everything measured of one server, for the side-by-side table.
struct Outcome {
    std::string label;
    // Why figures are missing: the server did not start, exited or stopped answering.
    std::string trouble;

    // Idle keep-alive connections and the server's memory.
    int idleCount = 0;
    long idleOpened = 0;
    long idleAnswered = 0;
    int idleOpenAtMeasure = 0;
    long residentBefore = 0;
    long residentIdle = 0;
    int threadsIdle = 0;

    // GET /health under slowloris and the idle connections.
    std::optional<ProbeFigures> probes;
    int slowlorisOpenAtProbes = 0;
    int idleOpenAtProbes = 0;
    long slowlorisClosedDuringProbes = 0;
    Closes slowlorisCloses;
    long slowlorisOpened = 0;
    Closes idleCloses;
    double recoverySeconds = -1;

    // GET /backend/statistics from keep-alive clients.
    std::optional<ThroughputFigures> throughput;
    // Share of their cores the server and the clients kept busy meanwhile (warm-up included), 0 to 1.
    double serverBusy = 0;
    double clientsBusy = 0;
};

// The per-run lines printed while it runs, and the table of every run at the end.
void PrintProbes(const ProbeFigures& probes);
void PrintCloses(const char* what, const Closes& closes);
void PrintThroughput(const ThroughputFigures& figures, int clients);
void PrintTable(const std::vector<Outcome>& outcomes, int clients);

}  // namespace http_front
