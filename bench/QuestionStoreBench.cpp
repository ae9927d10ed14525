// Loading the largest set into the working copy the way a quiz start does (delete, one cycle per insert,
// the counting query), and the per-question full-table query.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Log.h"
#include "quiz/QuestionBank.h"
#include "quiz/QuestionStore.h"
#include "quiz/WorkingCopy.h"

namespace {

namespace fs = std::filesystem;

// Copies the bank's own statements first, then tops the list up to 190. With 150 from the bank,
// the loop adds numbers 150 to 189; with 190 or more it adds nothing.
std::vector<std::string> GeeologyStatements() {
    std::vector<std::string> statements;
    for (auto statement : tallyra::QuestionBank::StatementsFor("Geeology")) {
        statements.emplace_back(statement);
    }
    // Until the set is written, a generated one of the same size and form.
    for (size_t i = statements.size(); i < 190; ++i) {
        statements.push_back("insert into quiz values('" + std::to_string(i) +
                             "', 'Which mineral is number " + std::to_string(i) +
                             " on this generated list?','Quartz','Feldspar','Calcite','Mica')");
    }
    return statements;
}

struct Fixture {
    Fixture() {
        // The process id keeps two benches running at once out of each other's folder. A leftover
        // folder from an earlier process with the same id is cleared first.
        dir = fs::temp_directory_path() / ("tallyra-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.SetEcho(false);
        store.Open(tallyra::WorkingCopy::Place(dir, TALLYRA_ASSETS_DIR, tallyra::AssetPlatform::Desktop,
                                               nullptr, log));
    }
    ~Fixture() { fs::remove_all(dir); }

    fs::path dir;
    engine::Log log;
    // Built from log, so it must stay declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    tallyra::QuestionStore store{log};
};

void BM_LoadGeeology(benchmark::State& state) {
    Fixture fixture;
    const auto statements = GeeologyStatements();
    for (auto _ : state) {
        // Part of the timed work, and also what keeps iterations equal: without it the table would
        // grow by the whole list each time round.
        fixture.store.ExecuteStatement("Delete from quiz");
        for (const auto& statement : statements) {
            fixture.store.ExecuteStatement(statement);
        }
        benchmark::DoNotOptimize(fixture.store.ExecuteQuery("SELECT * FROM quiz").rows.size());
    }
}
BENCHMARK(BM_LoadGeeology)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QuestionQuery(benchmark::State& state) {
    Fixture fixture;
    for (const auto& statement : GeeologyStatements()) {
        // The table is filled once, outside the timing, and only read afterwards.
        fixture.store.ExecuteStatement(statement);
    }
    int position = 0;
    for (auto _ : state) {
        auto result = fixture.store.ExecuteQuery("Select * From quiz");
        // Steps through rows 0 to 189 and wraps, as 190 % 190 is 0, so the lookup does not keep
        // hitting one row.
        benchmark::DoNotOptimize(result.Text(static_cast<size_t>(position++ % 190), "Question_Text"));
    }
}
BENCHMARK(BM_QuestionQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
namespace {
// A query that reads no table gives the fixed cost of one ExecuteQuery call, to set against the
// two benchmarks above.
void BM_BareCycle(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.store.ExecuteQuery("SELECT 1").rows.size());
    }
}
BENCHMARK(BM_BareCycle)->Unit(benchmark::kMicrosecond);
}  // namespace
