/*
 * Registers the game's online services with the App, all of them built on one endpoint from the
 * settings. SetUpServices calls Attach once per service and gets the registered instance back. The
 * social service has to come first, because the database's token callback reads from it.
 */
#include "scenes/Services.h"

#include <memory>

#include "engine/App.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/QuestionReports.h"
#include "sdk/backend/BackendClient.h"
#include "sdk/database/Database.h"
#include "sdk/social/InGameLoginDialog.h"
#include "sdk/social/Social.h"

namespace tallyra {

namespace {

// make runs only when the App holds no T, so a service registered earlier stays and its default is
// not even built.
template <class T, class Make>
T& Attach(engine::App& app, Make make) {
    if (app.FindService<T>() == nullptr) {
        app.SetService<T>(make());
    }
    return app.Service<T>();
}

}  // namespace

void SetUpServices(engine::App& app, const GameSettings& settings) {
    const sdk::http::Endpoint endpoint{settings.serverHost, settings.serverPort, settings.serverTls,
                                       settings.caFile, settings.moreServers};
    engine::MainThreadQueue& queue = app.GetMainThreadQueue();
    engine::Log& log = app.GetLog();
    auto& social = Attach<sdk::social::Social>(app, [&] {
        auto made = std::make_unique<sdk::social::Social>(queue, log, endpoint, app.DataDir());
        made->SetLoginDialog(std::make_unique<sdk::social::InGameLoginDialog>(app));
        return made;
    });
    Attach<sdk::backend::BackendClient>(
        app, [&] { return std::make_unique<sdk::backend::BackendClient>(queue, log, endpoint); });
    Attach<sdk::database::Database>(app, [&] {
        // The token is looked up at each call, so a login after set-up counts; without a token the
        // string is empty. The captured service has to outlive this callback.
        return std::make_unique<sdk::database::Database>(queue, log, endpoint, [&social] {
            const auto& token = social.CurrentAccessToken();
            return token ? token->tokenString : std::string();
        });
    });
    // The spelled-out return type converts the concrete pointer to the interface under which the
    // service is registered.
    Attach<sdk::analytics::AnalyticsService>(app, [&]() -> std::unique_ptr<sdk::analytics::AnalyticsService> {
        return std::make_unique<sdk::analytics::Analytics>(log, endpoint, app.DataDir());
    });
    Attach<sdk::analytics::QuestionReportService>(
        app, [&]() -> std::unique_ptr<sdk::analytics::QuestionReportService> {
            return std::make_unique<sdk::analytics::QuestionReports>(log, endpoint, app.DataDir());
        });
}

}  // namespace tallyra
