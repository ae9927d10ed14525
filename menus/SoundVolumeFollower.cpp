/*
 * Sets the volume once on waking; with nothing stored and the default scale it is 0.5 * 0.2 = 0.1.
 */
#include "menus/SoundVolumeFollower.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Prefs.h"

namespace tallyra {

void SoundVolumeFollower::Awake() {
    if (source != nullptr) {
        source->volume = GetApp().GetPrefs().GetFloat("SoundsVolume", 0.5f) * scale;
    }
}

}  // namespace tallyra
