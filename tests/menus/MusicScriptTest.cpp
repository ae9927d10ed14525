/*
 * Checks that one music object plays on while scenes change and that its volume follows the stored
 * preference. The fixture registers two scenes whose builders each make a complete music object,
 * so each load brings a rival copy that has to go. Tests load a scene, run frames so the scripts
 * act, then look at the surviving MusicScript, its AudioSource and the plays the audio engine has
 * recorded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/ComponentRef.h"
#include "engine/Prefs.h"
#include "menus/MusicScript.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

// Two scenes that each bring their own copy of the music object.
struct MusicScriptTest : testing::Test {
    MusicScriptTest() {
        for (const char* name : {"First", "Second"}) {
            game.app.GetSceneManager().Register(name, name[0] == 'F' ? 0 : 1, [](engine::Scene& scene) {
                engine::Object& music = scene.CreateObject("Music");
                auto& source = music.AddComponent<engine::AudioSource>();
                source.clip = std::make_shared<engine::AudioClip>("music");
                source.loop = true;
                source.playOnStart = true;
                music.AddComponent<MusicScript>();
                // The music object looks the same in both scenes, so this object named after the
                // scene is what proves that the new scene really loaded.
                scene.CreateObject(std::string("ScreenOf") + scene.Name());
            });
        }
    }

    // Counts recorded plays and not what sounds now, so a track that was stopped and started again
    // shows up as 2.
    int MusicPlays() {
        int plays = 0;
        for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
            plays += play.clip == "music" ? 1 : 0;
        }
        return plays;
    }
    std::vector<MusicScript*> MusicObjects() {
        return game.app.GetSceneManager().FindObjectsOfType<MusicScript>();
    }
    // Needs a scene with a MusicScript to be loaded already, since front() on an empty list is
    // undefined.
    engine::AudioSource& Source() {
        return *MusicObjects().front()->GetObject().GetComponent<engine::AudioSource>();
    }

    BareApp game;
};

TEST_F(MusicScriptTest, OneTrackPlaysOnAcrossScenesAndTheCopyGoesAtOnce) {
    game.player.Load("First");
    game.player.Frames(1);
    ASSERT_EQ(MusicObjects().size(), 1u);
    // Can be tested after each load for whether the component still exists, which a plain pointer
    // could not tell.
    engine::ComponentRef<MusicScript> first(MusicObjects().front());
    EXPECT_EQ(MusicPlays(), 1);
    EXPECT_TRUE(Source().IsPlaying());

    for (const char* scene : {"Second", "First", "Second"}) {
        game.player.Load(scene);
        // Looked at before any frame runs: the copy must be gone from the search as soon as the
        // load returns.
        EXPECT_EQ(MusicObjects().size(), 1u) << scene;
        game.player.Frames(2);
        ASSERT_TRUE(first) << "the first music object must survive " << scene;
        EXPECT_EQ(MusicObjects().size(), 1u);
        EXPECT_EQ(MusicObjects().front(), first.Get());
        EXPECT_TRUE(game.player.Shown(std::string("ScreenOf") + scene));
    }
    EXPECT_EQ(MusicPlays(), 1) << "the music restarted";
    EXPECT_TRUE(Source().IsPlaying());
}

TEST_F(MusicScriptTest, StartsAtTheMusicSlidersDefaultOnAFreshInstall) {
    game.player.Load("First");
    game.player.Frames(1);
    ASSERT_EQ(MusicPlays(), 1);
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, 0.4f);
}

TEST_F(MusicScriptTest, FollowsTheMusicVolumeWhereverItPlays) {
    game.app.GetPrefs().SetFloat("MusicVolume", 0.25f);
    game.player.Load("First");
    game.player.Frames(1);
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, 0.25f);

    game.player.Load("Second");
    game.app.GetPrefs().SetFloat("MusicVolume", 0.9f);
    game.player.Frames(1);
    // Reads the live source, not the last recorded play: the track does not restart in the second
    // scene, so that record would still hold the 0.25 it started with.
    EXPECT_FLOAT_EQ(Source().volume, 0.9f);
    game.app.GetPrefs().SetFloat("MusicVolume", 0);
    game.player.Frames(1);
    EXPECT_FLOAT_EQ(Source().volume, 0);
}

}  // namespace
}  // namespace tallyra::test
