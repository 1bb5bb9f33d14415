// AudioSource: one clip played from its object, on the same timing rules as the manager's items.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Ten steps of this length cover the one-second clip, so the expected times below can be counted
// in steps.
constexpr double kDt = 0.1;

// Encodes the song once per process, on the first call; later tests copy the finished file instead
// of running the encoder again.
const test::TempContent& Tones() {
    static const test::TempContent tones;
    static const bool made = [] {
        test::MakeTone(tones.root() / "audio/song.ogg", 1.0, test::SoundFormat::Ogg);
        return true;
    }();
    (void)made;
    return tones;
}

// Does its work in a constructor so that the audio driver is chosen and the song is in place
// before the fixture builds its Runtime.
struct SourceContent {
    SourceContent() {
        test::UseDummyAudioUnlessSet();
        std::filesystem::copy(Tones().root() / "audio", content.root() / "audio");
    }
    test::TempContent content;
};

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() : runtime(RuntimeOptions{files.content.root(), files.content.data()}) {}

    // Adds the source while its object is inactive and activates it last, so that clip,
    // playOnAwake and loop are already set when the source is enabled. Activated earlier, a
    // playOnAwake source would start without its clip.
    AudioSource& MakeSource(bool playOnAwake = false, bool loop = false) {
        GameObject* object = runtime.CreateGameObject("Speaker");
        object->SetActive(false);
        auto* source = object->AddComponent<AudioSource>();
        source->clip = runtime.assets().Load<AudioClipAsset>("audio/song.ogg");
        source->playOnAwake = playOnAwake;
        source->loop = loop;
        object->SetActive(true);
        return *source;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(kDt);
    }

    // Must stay above runtime: members are built in declaration order, and the runtime's options
    // take their paths from here. The reverse order on destruction also keeps the folder until the
    // runtime is gone.
    SourceContent files;
    Runtime runtime;
};

TEST_F(AudioSourceTest, PlaysItsClipToTheEndThenIsBackAtTheStart) {
    AudioSource& source = MakeSource();
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    Run(4);
    EXPECT_NEAR(source.time(), 0.4, 1e-6);
    // Nine steps in all reach 0.9 s, still inside the clip; the tenth reaches 1.0 s, which ends it
    // and puts the time back to 0.
    Run(5);
    EXPECT_TRUE(source.isPlaying());
    Run(1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0);
}

TEST_F(AudioSourceTest, StopEndsItAndPlayStartsOverWhilePlayRestarts) {
    AudioSource& source = MakeSource();
    source.Play();
    Run(3);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0);
    source.Play();
    Run(6);
    source.Play();  // while playing: from the start
    Run(2);
    // Two steps since the restart give 0.2; had the second Play been ignored, the time would be
    // 0.8.
    EXPECT_NEAR(source.time(), 0.2, 1e-6);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndPlayResumesFromIt) {
    AudioSource& source = MakeSource();
    source.Play();
    Run(3);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    // Steps taken while paused do not count, so the time stays at 0.3.
    Run(5);
    EXPECT_NEAR(source.time(), 0.3, 1e-6);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    // From 0.3, six steps reach 0.9 and the seventh ends the clip. Starting over would have left
    // it playing at 0.7.
    Run(6);
    EXPECT_TRUE(source.isPlaying());
    Run(1);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, SettingTheTimeMovesAPlayingSoundAndWhereAStoppedOneStarts) {
    AudioSource& source = MakeSource();
    // Set before Play, the time is kept as the starting place: two steps lead to 0.9 and the third
    // reaches the end.
    source.SetTime(0.7);
    EXPECT_NEAR(source.time(), 0.7, 1e-9);
    source.Play();
    Run(2);
    EXPECT_NEAR(source.time(), 0.9, 1e-6);
    Run(1);
    EXPECT_FALSE(source.isPlaying());

    source.Play();  // a finished sound starts at 0 again
    Run(1);
    source.SetTime(0.25);
    EXPECT_NEAR(source.time(), 0.25, 1e-9);
    // From 0.25, seven steps reach 0.95 and the eighth passes 1.0.
    Run(7);
    EXPECT_TRUE(source.isPlaying());
    Run(1);
    EXPECT_FALSE(source.isPlaying());
    source.SetTime(5);  // clamped to the clip
    EXPECT_EQ(source.time(), 1.0);
}

TEST_F(AudioSourceTest, ALoopingSourceWrapsUntilStopped) {
    AudioSource& source = MakeSource(false, true);
    source.Play();
    // 2.5 s of a one-second loop is two full rounds and a half, so the time reads 0.5.
    Run(25);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5, 1e-5);
    source.SetTime(1.75);  // past the end of a loop: wraps
    EXPECT_NEAR(source.time(), 0.75, 1e-9);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, APitchOfTwoPlaysItInHalfTheTime) {
    AudioSource& source = MakeSource();
    source.SetPitch(2);
    source.Play();
    // Each 0.1 s step moves 0.2 s through the clip at this pitch: 0.8 after four steps, and the
    // end at the fifth.
    Run(4);
    EXPECT_TRUE(source.isPlaying());
    Run(1);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PlaysOnEnableAndStopsWhenDisabledOrInactive) {
    AudioSource& source = MakeSource(true);
    EXPECT_TRUE(source.isPlaying());
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    // Playing a disabled source is refused with a warning that names its object; it is not
    // remembered for later.
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "AudioSource on \"Speaker\" is not active and cannot play"));
    // Enabling starts the sound again because playOnAwake is set, not because of the refused Play.
    source.SetEnabled(true);
    EXPECT_TRUE(source.isPlaying());
    source.gameObject()->SetActive(false);
    EXPECT_FALSE(source.isPlaying());
    runtime.DestroyImmediate(source.gameObject());
    // No voice may stay behind in the mixer once its source has been destroyed.
    EXPECT_EQ(AudioSystem::Get().mixer().activeCount(), 0u);
}

TEST_F(AudioSourceTest, WithoutAClipItWarnsAndPlaysNothing) {
    AudioSource& source = MakeSource();
    source.clip.reset();
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "has no clip"));
}

TEST_F(AudioSourceTest, ComesFromASceneAndIsDrivenByName) {
    files.content.Scene("Room", R"({ "name": "Room", "objects": [
        { "name": "Radio", "components": [ { "type": "AudioSource", "clip": { "asset": "audio/song.ogg" },
                                             "loop": true, "volume": 0.25, "time": 0.5 } ] } ] })");
    runtime.scenes().LoadSceneNow("Room");
    auto* source = GameObject::Find("Radio")->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());  // playOnAwake is on unless said otherwise
    EXPECT_NEAR(source->time(), 0.5, 1e-9);
    // The registry reaches fields and methods by name; write turns a field's current value into
    // Json, including the computed isPlaying and time.
    const TypeInfo& type = *Registry::Get().Find("AudioSource");
    EXPECT_EQ(type.FindField("isPlaying")->write(*source), true);
    EXPECT_EQ(type.FindField("volume")->write(*source), 0.25);
    EXPECT_EQ(type.FindField("clip")->write(*source), (Json{{"asset", "audio/song.ogg"}}));
    std::string error;
    EXPECT_TRUE(InvokeByName(*source, type, "Pause", Arg::None(), &error)) << error;
    EXPECT_EQ(type.FindField("isPlaying")->write(*source), false);
    EXPECT_TRUE(InvokeByName(*source, type, "Play", Arg::None(), &error)) << error;
    EXPECT_TRUE(InvokeByName(*source, type, "Stop", Arg::None(), &error)) << error;
    // Stop rewinds to 0, not to the 0.5 the scene started from.
    EXPECT_EQ(type.FindField("time")->write(*source), 0.0);
}

}  // namespace
}  // namespace lp
