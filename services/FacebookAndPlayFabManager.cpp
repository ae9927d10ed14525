#include "services/FacebookAndPlayFabManager.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "sdk/analytics/Analytics.h"

namespace tallyra {

void FacebookAndPlayFabManager::Awake() {
    MonoSingleton::Awake();
    if (IsDuplicate()) {
        return;
    }
    GetApp().GetSceneManager().DontDestroyOnLoad(GetObject());
}

void FacebookAndPlayFabManager::FirebaseSelectEvent(const std::string& message, const std::string& id) {
    if (auto* analytics = GetApp().FindService<sdk::analytics::Analytics>()) {
        analytics->LogSelectContent(message, id);
    }
}

}  // namespace tallyra
