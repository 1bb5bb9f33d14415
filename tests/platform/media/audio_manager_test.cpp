// The audio manager on the SDL output (dummy driver): items by name, their playing state in
// runtime time, fades, spatial sounds, content and timeline hook-ups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "platform/media/audio_system.h"
#include "platform/timeline/playable_director.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::SoundFormat;

// Plays named items through an AudioManager in a real Runtime and checks the handles, the state by
// name and the logged warnings. Sound state advances with runtime steps of this length, not with
// the clock, so tests count frames instead of waiting. Tones are encoded once and copied into each
// test's folder, the item list is written there, and only then is the runtime built. Most tests
// then call MakeManager, start sounds, and move time on with Run.
constexpr double kDt = 0.05;

// The tones are made once and copied into each test's content, before its runtime exists.
const test::TempContent& Tones() {
    static const test::TempContent tones;
    // A static initializer runs once, on the first call, so later tests reuse the encoded files.
    // It has to follow tones, whose folder it writes into.
    static const bool made = [] {
        test::MakeTone(tones.root() / "audio/pop.wav", 0.5, SoundFormat::Wav);
        test::MakeTone(tones.root() / "audio/chime.ogg", 0.5, SoundFormat::Ogg);
        test::MakeTone(tones.root() / "audio/bell.mp3", 0.5, SoundFormat::Mp3);
        return true;
    }();
    (void)made;
    return tones;
}

// A type of its own so that its constructor finishes before the fixture's runtime member is built.
// The dummy driver has to be chosen before SDL audio is opened, and the files have to be there
// before they are loaded.
struct AudioContent {
    AudioContent() {
        test::UseDummyAudioUnlessSet();
        // Creates the target folder and, without the recursive option, copies only the files
        // directly inside the source. Tones placed in subfolders would not arrive.
        std::filesystem::copy(Tones().root() / "audio", content.root() / "audio");
        // Each item differs from Pop in the settings under test: volume, pitch, looping or
        // spatial. Hum and Buzz reuse other items' files. The scene test expects exactly five
        // items, and several tests rely on Hum's volume of 0.5.
        content.Write("audio.json", R"({ "items": [
            { "name": "Pop", "clip": { "asset": "audio/pop.wav" } },
            { "name": "Chime", "clip": { "asset": "audio/chime.ogg" }, "volume": 0.8 },
            { "name": "Bell", "clip": { "asset": "audio/bell.mp3" }, "pitch": 2 },
            { "name": "Hum", "clip": { "asset": "audio/pop.wav" }, "loop": true, "volume": 0.5 },
            { "name": "Buzz", "clip": { "asset": "audio/chime.ogg" }, "spatial": true } ] })");
    }
    test::TempContent content;
};

class AudioManagerTest : public ::testing::Test {
protected:
    AudioManagerTest() : runtime(RuntimeOptions{files.content.root(), files.content.data()}) {}

    // Every call creates a new object, so call it again only after the earlier manager is
    // destroyed; a second live one is rejected. The runtime owns the result, and the reference
    // ends with its game object.
    AudioManager& MakeManager() {
        auto* manager = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
        manager->LoadAudioData("audio.json");
        return *manager;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(kDt);
    }
    // Counts matching lines rather than looking for one, which lets tests prove that a warning was
    // given once and not repeated.
    size_t Warnings(const std::string& text) const {
        const auto& lines = const_cast<Runtime&>(runtime).log().Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
            return l.level == LogLevel::Warning && l.text.find(text) != std::string::npos;
        }));
    }

    // Declared before runtime so the content is complete when the runtime starts and is removed
    // only after it has gone.
    AudioContent files;
    Runtime runtime;
};

TEST_F(AudioManagerTest, IsTheRuntimesOneInstanceAndPlaysThroughSdl) {
    EXPECT_FALSE(AudioManager::exists());
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    AudioManager& manager = MakeManager();
    EXPECT_TRUE(AudioManager::exists());
    EXPECT_EQ(AudioManager::Instance(), &manager);
    EXPECT_THAT(AudioSystem::Get().backendName(), StartsWith("sdl"));
    // SDL_mixer decoded the WAV, the OGG and the MP3: nothing plays silently.
    EXPECT_EQ(Warnings("cannot be decoded"), 0u);

    // The rejected component's pointer can still be read straight after AddComponent: it is marked
    // for destruction, while Instance keeps returning the first manager.
    auto* second = runtime.CreateGameObject("More audio")->AddComponent<AudioManager>();
    EXPECT_EQ(AudioManager::Instance(), &manager);
    EXPECT_EQ(Warnings("A second AudioManager"), 1u);
    EXPECT_TRUE(second->isDestroying());

    runtime.DestroyImmediate(manager.gameObject());
    EXPECT_FALSE(AudioManager::exists());
}

struct LengthCase {
    const char* item;
    float pitch;  // set on the handle; 0 keeps the item's
    // Duration divided by pitch and by the frame length. For Chime at 1.25 that is 0.5 / 1.25 =
    // 0.4 s, or 8 frames.
    int framesToEnd;
};

class AudioManagerLengthTest : public AudioManagerTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AudioManagerLengthTest, ANonLoopingSoundPlaysForItsDurationOverItsPitch) {
    const LengthCase& c = GetParam();
    AudioManager& manager = MakeManager();
    AudioHandle sound = manager.Play(c.item);
    ASSERT_TRUE(sound);
    // Set before the first step, so the new pitch covers the whole length and the simple division
    // holds.
    if (c.pitch > 0) sound.SetPitch(c.pitch);
    EXPECT_TRUE(manager.IsPlaying(c.item));
    // Checks both sides of the end: still playing one frame before, finished on the frame itself.
    // Adding 0.05 ten times in double gives slightly less than 0.5, so an exact end check could
    // run a frame late.
    Run(c.framesToEnd - 1);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_TRUE(manager.IsPlaying(c.item));
    Run(1);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_FALSE(manager.IsPlaying(c.item));
}

// 0.5 s clips at 0.05 s a frame.
INSTANTIATE_TEST_SUITE_P(Items, AudioManagerLengthTest,
                         ::testing::Values(LengthCase{"Pop", 0, 10}, LengthCase{"Chime", 0, 10},
                                           LengthCase{"Bell", 0, 5},     // the item's pitch 2
                                           LengthCase{"Pop", 0.5f, 20},  // set on the sound
                                           LengthCase{"Chime", 1.25f, 8}));

TEST_F(AudioManagerTest, APitchChangeWhilePlayingScalesWhatIsLeft) {
    AudioManager& manager = MakeManager();
    AudioHandle sound = manager.Play("Pop");
    Run(4);  // 0.2 s of 0.5 played
    sound.SetPitch(3);
    EXPECT_EQ(sound.pitch(), 3.f);
    Run(1);  // 0.15 s more
    // time() is the place in the clip, not the time since the start: 0.2 s at pitch 1 plus 0.05 s
    // at pitch 3 gives 0.35. The next frame adds another 0.15 and reaches 0.5, the end.
    EXPECT_NEAR(sound.time(), 0.35, 1e-5);
    Run(1);
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(AudioManagerTest, PlayingTheSameItemTwiceGivesTwoSounds) {
    AudioManager& manager = MakeManager();
    AudioHandle first = manager.Play("Pop");
    Run(4);
    AudioHandle second = manager.Play("Pop");
    // The first sound has now had 10 frames and is over, while the second has had 6. The item
    // counts as playing as long as either does, so it takes 4 more frames to end.
    Run(6);
    EXPECT_FALSE(first.isPlaying());
    EXPECT_TRUE(second.isPlaying());
    EXPECT_TRUE(manager.IsPlaying("Pop"));
    Run(4);
    EXPECT_FALSE(manager.IsPlaying("Pop"));
}

TEST_F(AudioManagerTest, ALoopingItemPlaysUntilStopped) {
    AudioManager& manager = MakeManager();
    AudioHandle hum = manager.Play("Hum");
    Run(47);  // 2.35 s: four and a bit times round
    EXPECT_TRUE(hum.isPlaying());
    // The place wraps at the clip's length: 2.35 s less four rounds of 0.5 s leaves 0.35.
    EXPECT_NEAR(hum.time(), 0.35, 1e-4);
    manager.Stop("Hum");
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_FALSE(manager.IsPlaying("Hum"));
}

TEST_F(AudioManagerTest, AFadeOutLowersTheVolumeLinearlyThenStops) {
    AudioManager& manager = MakeManager();
    AudioHandle hum = manager.Play("Hum");
    Run(2);
    EXPECT_FLOAT_EQ(hum.effectiveVolume(), 0.5f);  // the item's volume
    // The fade counts from this call, not from the start of the sound, and scales the item's
    // volume. One second is 20 frames: after 10 the volume is 0.5 × 0.5 = 0.25, after 19 it is 0.5
    // × 0.05 = 0.025, and the 20th stops the sound.
    manager.Stop("Hum", 1.f);
    EXPECT_TRUE(manager.IsPlaying("Hum"));
    Run(10);
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_NEAR(hum.effectiveVolume(), 0.25f, 1e-4);  // halfway
    Run(9);
    EXPECT_NEAR(hum.effectiveVolume(), 0.025f, 1e-4);
    Run(1);
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_FALSE(manager.IsPlaying("Hum"));
}

TEST_F(AudioManagerTest, StopAllEndsEverySoundNowOrAfterAFade) {
    AudioManager& manager = MakeManager();
    AudioHandle hum = manager.Play("Hum");
    AudioHandle pop = manager.Play("Pop");
    // Without a fade the sounds end inside the call; no step is needed before the handles report
    // it.
    manager.StopAll();
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_FALSE(pop.isPlaying());

    hum = manager.Play("Hum");
    pop = manager.Play("Pop");
    // 0.2 s is 4 frames. After 2, each sound is at half of its own level, 0.25 for Hum and 0.5 for
    // Pop, so one fade works in proportion across different volumes.
    manager.StopAll(0.2f);
    Run(2);
    EXPECT_NEAR(hum.effectiveVolume(), 0.25f, 1e-4);
    EXPECT_NEAR(pop.effectiveVolume(), 0.5f, 1e-4);
    Run(2);
    EXPECT_FALSE(manager.IsPlaying("Hum"));
    EXPECT_FALSE(manager.IsPlaying("Pop"));
    EXPECT_EQ(AudioSystem::Get().mixer().activeCount(), 0u);
}

TEST_F(AudioManagerTest, UnknownNamesPlayNothingAndWarnOncePerName) {
    AudioManager& manager = MakeManager();
    EXPECT_FALSE(manager.Play("Nope"));
    // An empty handle tests false and also compares equal to nullptr; both forms are supported.
    EXPECT_TRUE(manager.Play("Nope") == nullptr);
    EXPECT_FALSE(manager.PlayAt("Nope", {1, 2, 3}));
    EXPECT_FALSE(manager.IsPlaying("Nope"));
    manager.Stop("Nope", 1.f);
    EXPECT_EQ(manager.GetItem("Nope"), nullptr);
    EXPECT_FALSE(manager.Play("Other"));
    // Several calls above used this name, yet one warning is logged. "Other" gets its own, so the
    // limit is per name and not per manager.
    EXPECT_EQ(Warnings("Audio item \"Nope\" does not exist"), 1u);
    EXPECT_EQ(Warnings("Audio item \"Other\" does not exist"), 1u);
    EXPECT_EQ(AudioSystem::Get().mixer().activeCount(), 0u);
}

TEST_F(AudioManagerTest, AnItemsVolumeChangeReachesItsPlayingSoundsAndLaterOnes) {
    AudioManager& manager = MakeManager();
    AudioHandle hum = manager.Play("Hum");
    hum.SetVolume(0.5f);
    Run(1);
    // The item's volume times the handle's: 0.5 × 0.5 = 0.25. Raising the item to 1 below gives 1
    // × 0.5, and the handle's own volume stays as it was set.
    EXPECT_FLOAT_EQ(hum.effectiveVolume(), 0.25f);
    AudioItem* item = manager.GetItem("Hum");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->volume, 0.5f);
    item->volume = 1.f;
    // A sound already playing takes the item's new volume at the next step, whereas one started
    // afterwards has it at once.
    Run(1);
    EXPECT_FLOAT_EQ(hum.volume(), 0.5f);
    EXPECT_FLOAT_EQ(hum.effectiveVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager.Play("Hum").effectiveVolume(), 1.f);
    // The shared asset keeps what the content says.
    EXPECT_EQ(manager.audioData()->Find("Hum")->volume, 0.5f);
}

TEST_F(AudioManagerTest, SpatialSoundsFadeWithDistanceAndPanAndAttachedOnesFollow) {
    AudioManager& manager = MakeManager();
    AudioHandle near = manager.PlayAt("Buzz", {0.5f, 0, 0});
    AudioHandle right = manager.PlayAt("Buzz", {4, 0, 0});
    AudioHandle left = manager.PlayAt("Buzz", {-2, 0, 0});
    AudioHandle flat = manager.PlayAt("Pop", {4, 0, 0});  // not spatial: placed but not shaped
    // The expected gains match one over the distance from the origin, held at full volume close
    // by: 1 at 0.5, 0.5 at 2, 0.25 at 4 and 0.125 at 8. Pan follows the side, 1 to the right and
    // -1 to the left.
    EXPECT_FLOAT_EQ(near.effectiveVolume(), 1.f);
    EXPECT_FLOAT_EQ(right.effectiveVolume(), 0.25f);
    EXPECT_FLOAT_EQ(right.pan(), 1.f);
    EXPECT_FLOAT_EQ(left.effectiveVolume(), 0.5f);
    EXPECT_FLOAT_EQ(left.pan(), -1.f);
    EXPECT_EQ(flat.position(), (Vector3{4, 0, 0}));
    EXPECT_FLOAT_EQ(flat.effectiveVolume(), 1.f);
    EXPECT_FLOAT_EQ(flat.pan(), 0.f);

    GameObject* bee = runtime.CreateGameObject("Bee");
    bee->transform()->SetPosition({0, 0, 2});
    AudioHandle buzz = manager.PlayAttached("Buzz", bee->transform());
    EXPECT_EQ(buzz.position(), (Vector3{0, 0, 2}));
    bee->transform()->SetPosition({0, 0, 8});
    // An attached sound reads its transform again during the step, so the move shows only after
    // this.
    Run(1);
    EXPECT_EQ(buzz.position(), (Vector3{0, 0, 8}));
    EXPECT_FLOAT_EQ(buzz.effectiveVolume(), 0.125f);
    EXPECT_NEAR(buzz.pan(), 0.f, 1e-6);
    runtime.DestroyImmediate(bee);
    Run(1);
    EXPECT_TRUE(buzz.isPlaying());  // keeps its last place
    EXPECT_EQ(buzz.position(), (Vector3{0, 0, 8}));
}

TEST_F(AudioManagerTest, LoadsFromASceneAndIsDrivenByName) {
    files.content.Scene("Book", R"({ "name": "Book", "objects": [
        { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] } ] })");
    runtime.scenes().LoadSceneNow("Book");
    AudioManager* manager = AudioManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->items().size(), 5u);

    const TypeInfo& type = *Registry::Get().Find("AudioManager");
    // The field is written back as the asset reference the scene contained, not as the loaded
    // list.
    EXPECT_EQ(type.FindField("audioData")->write(*manager), (Json{{"asset", "audio.json"}}));
    std::string error;
    EXPECT_TRUE(InvokeByName(*manager, type, "Play", Arg::String("Hum"), &error)) << error;
    EXPECT_TRUE(manager->IsPlaying("Hum"));
    // The argument is the fade time, and 0.1 s is the two frames run below. With Arg::None further
    // down, the same method stops everything at once.
    EXPECT_TRUE(InvokeByName(*manager, type, "StopAll", Arg::Float(0.1f), &error)) << error;
    Run(2);
    EXPECT_FALSE(manager->IsPlaying("Hum"));
    EXPECT_TRUE(InvokeByName(*manager, type, "Play", Arg::String("Hum"), &error)) << error;
    EXPECT_TRUE(InvokeByName(*manager, type, "Stop", Arg::String("Hum"), &error)) << error;
    EXPECT_FALSE(manager->IsPlaying("Hum"));
    EXPECT_TRUE(InvokeByName(*manager, type, "Play", Arg::String("Pop"), &error)) << error;
    EXPECT_TRUE(InvokeByName(*manager, type, "StopAll", Arg::None(), &error)) << error;
    EXPECT_FALSE(manager->IsPlaying("Pop"));
}

TEST_F(AudioManagerTest, ASceneWithABadAudioListFailsToLoadNamingBothFiles) {
    files.content.Write("broken.json", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/gone.wav" } } ] })");
    files.content.Scene("Book", R"({ "name": "Book", "objects": [
        { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "broken.json" } } ] } ] })");
    try {
        runtime.scenes().LoadSceneNow("Book");
        // FAIL records the failure and returns from the test, so it does not pass through the
        // catch below.
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("scenes/Book.json"));
        EXPECT_THAT(e.what(), HasSubstr("broken.json"));
        EXPECT_THAT(e.what(), HasSubstr("/items/0/clip"));
        EXPECT_THAT(e.what(), HasSubstr("missing file \"audio/gone.wav\""));
    }
    // A load that fails partway must not leave its manager registered as the instance.
    EXPECT_FALSE(AudioManager::exists());
}

TEST_F(AudioManagerTest, NewAudioDataStopsTheOldItemsSounds) {
    AudioManager& manager = MakeManager();
    AudioHandle hum = manager.Play("Hum");
    files.content.Write("other.json", R"({ "items": [ { "name": "Beep", "clip": { "asset": "audio/pop.wav" } } ] })");
    manager.LoadAudioData("other.json");
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_TRUE(manager.Play("Beep"));
    // The old names go with the old list, so this returns an empty handle.
    EXPECT_FALSE(manager.Play("Hum"));
}

TEST_F(AudioManagerTest, DestroyingTheManagerStopsItsSoundsAndHandlesOutliveTheRuntimeSafely) {
    AudioHandle hum;
    {
        AudioManager& manager = MakeManager();
        hum = manager.Play("Hum");
        runtime.DestroyImmediate(manager.gameObject());
        EXPECT_FALSE(hum.isPlaying());
    }
    // A new manager is accepted here because the first one, destroyed above, is no longer the
    // instance.
    AudioHandle pop = MakeManager().Play("Pop");
    EXPECT_TRUE(pop.isPlaying());
    AudioSystem::Get().UseBackend(std::make_unique<NullAudioBackend>());  // the old mixer is gone
    EXPECT_FALSE(pop.isPlaying());
    // The handle now refers to a sound that no longer exists. Setters and Stop do nothing, and
    // volume() reads 0 rather than the 0.3 just set.
    pop.SetVolume(0.3f);
    pop.Stop(1.f);
    EXPECT_EQ(pop.volume(), 0.f);
}

TEST_F(AudioManagerTest, TimelineAudioClipsPlayTheirItems) {
    files.content.Write("timelines/intro.timeline.json", R"({ "duration": 1, "tracks": [
        { "type": "audio", "clips": [ { "time": 0.1, "item": "Pop" }, { "time": 0.2, "item": "Hum" } ] } ] })");
    files.content.Scene("Book", R"({ "name": "Book", "objects": [
        { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },
        { "name": "Intro", "components": [ { "type": "PlayableDirector",
                                             "playableAsset": { "asset": "timelines/intro.timeline.json" } } ] } ] })");
    runtime.scenes().LoadSceneNow("Book");
    AudioManager& manager = *AudioManager::Instance();
    // The director starts on its own after the scene loads. Counting its first frame as time 0,
    // the third stands at 0.1 s and the fifth at 0.2 s, where the two clips are due.
    Run(1);
    EXPECT_FALSE(manager.IsPlaying("Pop"));
    Run(2);  // 0.1 s
    EXPECT_TRUE(manager.IsPlaying("Pop"));
    EXPECT_FALSE(manager.IsPlaying("Hum"));
    Run(2);
    EXPECT_TRUE(manager.IsPlaying("Hum"));
    EXPECT_FALSE(runtime.log().Contains("Timeline audio: play"));

    runtime.DestroyImmediate(manager.gameObject());  // back to logging what would play
    auto* director = GameObject::Find("Intro")->GetComponent<PlayableDirector>();
    // Stop followed by Play runs the timeline from the start, so it passes Pop's clip again, this
    // time with no manager to play it.
    director->Stop();
    director->Play();
    Run(3);
    EXPECT_TRUE(runtime.log().Contains("Timeline audio: play \"Pop\""));
}

}  // namespace
}  // namespace lp
