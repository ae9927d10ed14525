#include "menus/MusicScript.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"

namespace tallyra {

namespace {
// The music slider's own default: a fresh install hears the music at the level the slider shows.
constexpr float kDefaultMusicVolume = 0.4f;
}  // namespace

void MusicScript::Awake() {
    engine::SceneManager& scenes = GetApp().GetSceneManager();
    scenes.DontDestroyOnLoad(GetObject());
    if (scenes.FindObjectsOfType<MusicScript>().size() >= 2) {
        // Hidden as well as destroyed: its source must not start for the one frame the destroy waits.
        GetObject().SetActive(false);
        GetObject().Destroy();
        return;
    }
    FollowVolume();
}

void MusicScript::Update() {
    FollowVolume();
}

void MusicScript::FollowVolume() {
    if (auto* source = GetObject().GetComponent<engine::AudioSource>()) {
        source->volume = GetApp().GetPrefs().GetFloat("MusicVolume", kDefaultMusicVolume);
    }
}

}  // namespace tallyra
