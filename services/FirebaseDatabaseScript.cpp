/*
 * Stores user records as JSON under "users" in the database. Until the dependency check started by
 * Start has answered, there is no root reference and writeNewUser queues its records. The check's
 * callback takes the reference and then sends the queue in the order it was filled; from then on
 * records go out directly.
 */
#include "services/FirebaseDatabaseScript.h"

#include <chrono>
#include <cstdio>

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Log.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/database/Database.h"
#include "services/UserObject.h"

namespace tallyra {

namespace {

std::tm LocalNow() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would use a shared one.
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::string FirebaseDatabaseScript::DateText(const std::tm& localDate) {
    char text[40];  // room for any three ints, so that no date is cut short
    // tm counts months from 0 and years from 1900: tm_mon 0, tm_mday 5 and tm_year 124 give
    // "01/05/2024".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", localDate.tm_mon + 1, localDate.tm_mday,
                  localDate.tm_year + 1900);
    return text;
}

void FirebaseDatabaseScript::Start() {
    engine::ComponentRef<FirebaseDatabaseScript> self(*this);
    GetApp().Service<sdk::database::Database>().CheckAndFixDependencies(
        [self](sdk::database::DependencyStatus) {
            if (!self) {
                return;
            }
            // Whatever the check found: collection goes on and the root is taken.
            auto* service = self->GetApp().FindService<sdk::analytics::AnalyticsService>();
            if (auto* analytics = dynamic_cast<sdk::analytics::Analytics*>(service)) {
                analytics->SetAnalyticsCollectionEnabled(true);
            }
            self->reference = self->GetApp().Service<sdk::database::Database>().RootReference();
            // Must follow the line that sets reference, since Send reads through it.
            auto waiting = std::move(self->waiting_);
            for (const auto& json : waiting) {
                self->Send(json);
            }
        });
}

void FirebaseDatabaseScript::writeNewUser(const std::string& email, const std::string& name) {
    UserObject user(email, name, "Android", DateText(LocalNow()));
    std::string json = user.ToJson();
    if (!reference) {
        waiting_.push_back(std::move(json));
        return;
    }
    Send(json);
}

void FirebaseDatabaseScript::Send(const std::string& json) {
    engine::Log& log = GetApp().GetLog();
    log.Info("Data is sent in a database");
    // Push makes a new child for each record, so writing the same user twice leaves two entries.
    reference->Child("users").Push().SetRawJsonValue(json, [&log](const std::optional<std::string>& error) {
        if (error) {
            log.Warning("The user record was not stored: " + *error);
        }
    });
}

}  // namespace tallyra
