#include "services/FacebookAndPlayFabManager.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "sdk/analytics/AnalyticsService.h"

namespace tallyra {

void FacebookAndPlayFabManager::Awake() {
    MonoSingleton::Awake();
    if (IsDuplicate()) {
        return;
    }
    GetApp().GetSceneManager().DontDestroyOnLoad(GetObject());
}

void FacebookAndPlayFabManager::FirebaseSelectEvent(const std::string& message, const std::string& id) {
    if (auto* analytics = GetApp().FindService<sdk::analytics::AnalyticsService>()) {
        analytics->LogSelectContent(message, id);
    }
}

}  // namespace tallyra
