// A question change as a player sees it in the quiz on the largest set: the full-table query, the texts of
// the question and its shuffled options, the countdown reset and the panel's pulse.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "quiz/MultiPlayerGameController.h"
#include "scenes/Game.h"
#include "support/TempDir.h"

namespace {

void BM_ChangeQuestion(benchmark::State& state) {
    tallyra::test::TempDir dir;
    engine::AppOptions options;
    options.dataDir = dir.Path();
    options.assetsDir = TALLYRA_ASSETS_DIR;
    engine::App app(options);
    app.GetLog().SetEcho(false);
    tallyra::SetUpGame(app);
    app.GetPrefs().SetString("GameMode", "Solo");
    app.GetPrefs().SetString("SelectedCategory", "Geeology");
    app.GetSceneManager().LoadScene("Level1");
    app.RunFrames(2);
    auto* controller = app.GetSceneManager().FindObjectOfType<tallyra::MultiPlayerGameController>();
    if (controller == nullptr || controller->RandomIndexes.size() != 190) {
        state.SkipWithError("the quiz did not load the 190 questions of its set");
        return;
    }
    int question = 0;
    for (auto _ : state) {
        // Stay inside the quiz's count so no change ends it.
        controller->counter = question++ % 5;
        controller->ChangeQuestion();
    }
}
BENCHMARK(BM_ChangeQuestion)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
