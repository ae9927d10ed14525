/*
 * Turns the measured figures into text: report lines for one server at a time, and a closing table
 * with a column for each server. Samples are sorted as copies, quantiles are picked from those by
 * rank, and small formatters build the strings, so the figures passed in stay unchanged. Each
 * table row pairs a label with a function from an Outcome to its cell, which lets one loop print
 * them all. Probe and throughput cells show a dash when that measurement is absent, while "failed"
 * means that a quantile has no answer at its rank.
 */
#include "bench/http_front/Outcome.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace http_front {
namespace {

// The `p` quantile of `count` requests of which `answered` (sorted) are the ones that succeeded: failures
// rank behind every answer, so nothing when the quantile falls on one.
std::optional<double> Quantile(const std::vector<double>& answered, int count, double p) {
    if (count <= 0) {
        return std::nullopt;
    }
    // Rounds to the nearest rank. With 500 requests and p = 0.99, 0.99 * 499 + 0.5 = 494.51 gives
    // index 494, so 490 answers are too few and the result is empty. With p = 1 the index is the
    // last one, so a single failure already leaves the maximum empty.
    auto at = static_cast<std::size_t>(p * static_cast<double>(count - 1) + 0.5);
    return at < answered.size() ? std::optional<double>(answered[at]) : std::nullopt;
}

// An empty value is a quantile that fell on a failure or had no samples. Times under 10 ms keep
// two decimals and longer ones get one: 9.87 stays "9.87", 12.34 becomes "12.3".
std::string Milliseconds(std::optional<double> value) {
    char text[32];
    if (!value) {
        return "failed";
    }
    std::snprintf(text, sizeof text, *value < 10 ? "%.2f" : "%.1f", *value);
    return text;
}

// Takes its argument by value, so the caller's samples keep their order.
std::vector<double> Sorted(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The format must consume exactly one double; text beyond 31 characters is cut off.
std::string Number(double value, const char* format = "%.0f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Ages(const Closes& closes) {
    if (closes.ages.empty()) {
        return "-";
    }
    auto ages = Sorted(closes.ages);
    // The median is the element at size / 2, the upper of the middle two when the number is even:
    // ages 10, 12, 20 and 30 give "10.0 / 20.0 / 30.0".
    return Number(ages.front(), "%.1f") + " / " + Number(ages[ages.size() / 2], "%.1f") + " / " +
           Number(ages.back(), "%.1f");
}

std::string Answers(const Closes& closes) {
    std::string text;
    // The map iterates by ascending status, so closes without an answer (status 0) come first: {0:
    // 3, 408: 5} reads "3 bare, 5 after 408".
    for (const auto& [status, count] : closes.answers) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) +
                (status ? " after " + std::to_string(status) : " bare");
    }
    return text.empty() ? "-" : text;
}

}  // namespace

void PrintProbes(const ProbeFigures& probes) {
    auto answered = Sorted(probes.milliseconds);
    // The quantiles rank over all probes started, not just the answered ones, so failures push p99
    // and the maximum towards "failed" instead of dropping out unseen.
    std::printf(
        "  GET /health x %d on fresh connections: p50 %s ms, p99 %s ms, max %s ms; failed %d (%d timed out, "
        "%d "
        "refused, %d cut, %d not 200)\n",
        probes.count, Milliseconds(Quantile(answered, probes.count, 0.5)).c_str(),
        Milliseconds(Quantile(answered, probes.count, 0.99)).c_str(),
        Milliseconds(Quantile(answered, probes.count, 1.0)).c_str(), probes.Failures(), probes.timeouts,
        probes.refused, probes.cut, probes.wrongStatus);
}

void PrintCloses(const char* what, const Closes& closes) {
    std::printf("  %s closed by the server: %ld; seconds open first / median / last: %s; %s\n", what,
                closes.count, Ages(closes).c_str(), Answers(closes).c_str());
}

void PrintThroughput(const ThroughputFigures& figures, int clients) {
    auto sorted = Sorted(figures.milliseconds);
    // Here the count is the number of times collected, so every rank exists and "failed" appears
    // only when there are none. Unlike with the probes, errors do not shift these quantiles; they
    // are printed as counts beside them.
    int count = static_cast<int>(sorted.size());
    std::printf(
        " GET /backend/statistics, %d keep-alive clients, %.0f s: %.0f requests/s, p50 %s ms, p99 %s ms, max "
        "%s "
        "ms; %ld not 200, %ld timed out, %ld failed; %ld connects\n",
        clients, figures.seconds, figures.PerSecond(), Milliseconds(Quantile(sorted, count, 0.5)).c_str(),
        Milliseconds(Quantile(sorted, count, 0.99)).c_str(),
        Milliseconds(Quantile(sorted, count, 1.0)).c_str(), figures.wrongStatus, figures.timeouts,
        figures.failures, figures.connects);
}

void PrintTable(const std::vector<Outcome>& outcomes, int clients) {
    using Cell = std::function<std::string(const Outcome&)>;
    // Builds the cell function for one quantile of the probes. It captures p by value because the
    // returned function is called long after this call has ended.
    auto probe = [](double p) {
        return Cell([p](const Outcome& o) {
            return o.probes ? Milliseconds(Quantile(Sorted(o.probes->milliseconds), o.probes->count, p))
                            : "-";
        });
    };
    auto rate = [](double p) {
        return Cell([p](const Outcome& o) {
            if (!o.throughput) {
                // Spelled as a std::string because both returns of the lambda must deduce the same
                // type.
                return std::string("-");
            }
            auto sorted = Sorted(o.throughput->milliseconds);
            return Milliseconds(Quantile(sorted, static_cast<int>(sorted.size()), p));
        });
    };
    std::vector<std::pair<std::string, Cell>> rows = {
        {"GET /health p50 ms, under slowloris + idle", probe(0.5)},
        {"GET /health p99 ms", probe(0.99)},
        {"GET /health max ms", probe(1.0)},
        {"GET /health failed / timed out",
         [](const Outcome& o) {
             // Failures() already includes the timeouts, so "7 / 3 of 500" means seven failed,
             // three of them by timing out.
             return o.probes
                        ? std::to_string(o.probes->Failures()) + " / " + std::to_string(o.probes->timeouts) +
                              " of " + std::to_string(o.probes->count)
                        : "-";
         }},
        {"slowloris / idle open at the probes",
         [](const Outcome& o) {
             return std::to_string(o.slowlorisOpenAtProbes) + " / " + std::to_string(o.idleOpenAtProbes);
         }},
        {"slowloris closed by server (in probes)",
         [](const Outcome& o) {
             return std::to_string(o.slowlorisCloses.count) + " (" +
                    std::to_string(o.slowlorisClosedDuringProbes) + ")";
         }},
        {"  seconds open: first / median / last", [](const Outcome& o) { return Ages(o.slowlorisCloses); }},
        {"idle connections answered / open",
         [](const Outcome& o) {
             return std::to_string(o.idleAnswered) + " / " + std::to_string(o.idleOpenAtMeasure);
         }},
        {"memory per idle connection, bytes",
         [](const Outcome& o) {
             // Memory growth is shared among all idle connections that were opened, including
             // those no longer open at the measurement: 20480000 bytes over 1000 of them show as
             // 20480. The check on idleOpened also keeps the division from having a zero divisor.
             return o.idleOpened > 0 && o.residentIdle > 0
                        ? Number(static_cast<double>(o.residentIdle - o.residentBefore) /
                                 static_cast<double>(o.idleOpened))
                        : "-";
         }},
        {"server threads with idle connections",
         [](const Outcome& o) { return std::to_string(o.threadsIdle); }},
        {"GET /health answers again after, s",
         [](const Outcome& o) { return o.recoverySeconds < 0 ? "-" : Number(o.recoverySeconds, "%.2f"); }},
        {"GET /backend/statistics req/s, " + std::to_string(clients) + " clients",
         [](const Outcome& o) { return o.throughput ? Number(o.throughput->PerSecond()) : "-"; }},
        {"  p50 ms", rate(0.5)},
        {"  p99 ms", rate(0.99)},
        {"  server / clients CPU busy, % of their cores",
         [](const Outcome& o) {
             // Both values are stored as fractions, so 0.85 shows as 85.
             return o.throughput ? Number(100 * o.serverBusy) + " / " + Number(100 * o.clientsBusy) : "-";
         }},
        {"  not 200 / timed out / failed",
         [](const Outcome& o) {
             return o.throughput ? std::to_string(o.throughput->wrongStatus) + " / " +
                                       std::to_string(o.throughput->timeouts) + " / " +
                                       std::to_string(o.throughput->failures)
                                 : "-";
         }},
    };
    // The heading and the rows must use the same widths, 44 for the label and 20 for each server,
    // to stay aligned. Longer text is not cut but pushes the rest of its line to the right.
    std::printf("\n%-44s", "");
    for (const auto& outcome : outcomes) {
        std::printf(" %20s", outcome.label.c_str());
    }
    std::printf("\n");
    for (const auto& [name, cell] : rows) {
        std::printf("%-44s", name.c_str());
        for (const auto& outcome : outcomes) {
            std::printf(" %20s", cell(outcome).c_str());
        }
        std::printf("\n");
    }
    // Troubles are sentences too long for a column, so they follow the table. A server with one
    // still has its column, holding whatever was measured before it and defaults or dashes for the
    // rest.
    for (const auto& outcome : outcomes) {
        if (!outcome.trouble.empty()) {
            std::printf("%s: %s\n", outcome.label.c_str(), outcome.trouble.c_str());
        }
    }
}

}  // namespace http_front
