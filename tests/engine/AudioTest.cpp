/*
 * Checks the audio layer with and without an output device. Clips come from small WAV files
 * written here or are made from a name alone, and what was played is read back from
 * Audio::Plays(), a bounded record that is kept even when nothing sounds. The tests that want a
 * device name SDL's dummy driver before they construct the Audio.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "support/TestApp.h"

namespace {

// A mono 16-bit WAV of `seconds` of silence.
std::filesystem::path WriteWav(const std::filesystem::path& path, double seconds) {
    const std::uint32_t rate = 22050;
    // Whole samples first, then 2 bytes for each, so the size stays even: 0.1 s gives 2205 samples
    // and 4410 bytes.
    const std::uint32_t dataBytes = std::uint32_t(seconds * rate) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, so 4410 data bytes give 4446. The integers go out as they lie in
    // memory, which matches the format on a little-endian host.
    out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.write("data", 4), u32(dataBytes);
    out << std::string(dataBytes, '\0');
    return path;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.SetEcho(false);
        // Named after the running test, so tests run side by side do not delete each other's
        // files.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("tallyra-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    engine::Log log_;
    std::filesystem::path dir_;
};

TEST_F(AudioTest, WithoutADeviceEverythingWorksSilentlyAndIsRecorded) {
    engine::Audio audio(log_, false);
    EXPECT_FALSE(audio.HasDevice());
    std::string error;
    const auto clip = engine::AudioClip::Load(audio, WriteWav(dir_ / "click.wav", 0.1), &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->Name(), "click");

    const auto once = audio.Play(*clip, 0.5f, false);
    const auto music = audio.Play(*clip, 1.7f, true);
    EXPECT_FALSE(audio.IsPlaying(once));
    EXPECT_TRUE(audio.IsPlaying(music)) << "a silent loop plays until it is stopped";
    ASSERT_EQ(audio.Plays().size(), 2u);
    EXPECT_EQ(audio.Plays()[0].clip, "click");
    EXPECT_FLOAT_EQ(audio.Plays()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(audio.Plays()[1].volume, 1.0f) << "volumes are clamped to 0..1";
    EXPECT_TRUE(audio.Plays()[1].loop);
}

TEST_F(AudioTest, DummyDeviceDecodesAndPlaysClips) {
    // The dummy driver: a device that opens and plays nothing audible.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Audio audio(log_, true);
    if (!audio.HasDevice()) {
        GTEST_SKIP() << "no audio driver at all here";
    }
    std::string error;
    const auto clip = engine::AudioClip::Load(audio, WriteWav(dir_ / "music.wav", 0.5), &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_NEAR(clip->Length(), 0.5, 0.01);
    const auto voice = audio.Play(*clip, 0.25f, true);
    EXPECT_TRUE(audio.IsPlaying(voice));
    audio.Stop(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_EQ(audio.Plays().back().clip, "music");
}

TEST_F(AudioTest, BadFilesGiveAnErrorNotACrash) {
    // The 0 keeps a driver already set in the environment. This has to come before the Audio with
    // a device, since SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Audio silent(log_, false);
    engine::Audio device(log_, true);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Load reads it.
    std::ofstream(dir_ / "noise.wav") << "not a sound";
    std::string error;
    EXPECT_EQ(engine::AudioClip::Load(silent, dir_ / "absent.wav", &error), nullptr);
    EXPECT_NE(error.find("absent.wav"), std::string::npos);
    if (device.HasDevice()) {
        // It still holds the message about absent.wav, which would satisfy the check below by
        // itself.
        error.clear();
        EXPECT_EQ(engine::AudioClip::Load(device, dir_ / "noise.wav", &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AudioTest, RecordKeepsTheLatestPlays) {
    engine::Audio audio(log_, false);
    engine::AudioClip first("first");
    engine::AudioClip later("later");
    audio.Play(first, 1, false);
    // With the play above, one more than the record holds, so the oldest entry must have gone.
    for (size_t i = 0; i < engine::Audio::kRecordedPlays; ++i) {
        audio.Play(later, 1, false);
    }
    EXPECT_EQ(audio.Plays().size(), engine::Audio::kRecordedPlays);
    EXPECT_EQ(audio.Plays().front().clip, "later");
}

TEST(AudioSource, OneShotsScaleTheSourceVolume) {
    tallyra::test::TestApp t;
    engine::AudioSource* source = nullptr;
    auto music = std::make_shared<engine::AudioClip>("theme");
    t.app.GetSceneManager().Register("Menu", 0, [&](engine::Scene& scene) {
        source = &scene.CreateObject("Music").AddComponent<engine::AudioSource>();
        source->clip = music;
        source->loop = true;
        source->volume = 0.8f;
        source->playOnStart = true;
    });
    t.app.GetSceneManager().LoadScene("Menu");
    t.app.RunFrames(2);
    engine::Audio& audio = t.app.GetAudio();
    EXPECT_FALSE(audio.HasDevice()) << "headless Apps stay silent";
    ASSERT_EQ(audio.Plays().size(), 1u);
    EXPECT_EQ(audio.Plays()[0].clip, "theme");
    EXPECT_TRUE(source->IsPlaying());

    source->PlayOneShot(std::make_shared<engine::AudioClip>("BriefCaseSound"), 0.5f);
    EXPECT_EQ(audio.Plays().back().clip, "BriefCaseSound");
    // 0.8 of the source times 0.5 of the call.
    EXPECT_FLOAT_EQ(audio.Plays().back().volume, 0.4f);

    source->clip.reset();  // the playing voice outlives its clip
    t.app.Frame();
    // Stop has to end the voice without a clip to go by, as the source's pointer is now empty.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
