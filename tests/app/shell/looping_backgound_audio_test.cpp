// A page's looping background sound: started only by PlayAudio, faded out over fadeOutTime when
// its page is lost, and not started again when the page is found again; and the scene component
// that keeps the screen awake.
#include "app/shell/looping_backgound_audio.h"

#include <gtest/gtest.h>

#include "app/ar/extended_trackable_event_handler.h"
#include "app/shell/screen_sleep_control.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Plays a generated tone through a real AudioManager and raises the page's tracking events by
// hand. The fixture writes the sound and its item list, then builds a page with the sound object
// below it and runs one frame so that the components start. The tests then let time pass and ask
// the manager whether the item is still playing.
constexpr double kFrame = 0.05;

class LoopingBackgoundAudioTest : public ::testing::Test {
protected:
    LoopingBackgoundAudioTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        // Called before the AudioManager is created, so that its setting is in place by then.
        test::UseDummyAudioUnlessSet();
        test::MakeTone(content.root() / "audio" / "hum.wav", 1.0, test::SoundFormat::Wav);
        content.Write("audio.json", R"({ "items": [ { "name": "Hum", "clip": { "asset": "audio/hum.wav" }, "loop": true } ] })");
        audio = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
        audio->LoadAudioData("audio.json");
        GameObject* pageObject = runtime.CreateGameObject("Page");
        page = pageObject->AddComponent<ExtendedTrackableEventHandler>();
        GameObject* soundObject = runtime.CreateGameObject("Sound");
        // The sound finds its handler on the page above it, so it is attached before the component
        // is added.
        soundObject->transform()->SetParent(pageObject->transform(), false);
        sound = soundObject->AddComponent<LoopingBackgoundAudio>();
        // Must match the item's name in audio.json, which is also the name the tests ask the
        // manager about.
        sound->audioName = "Hum";
        Seconds(kFrame);
    }

    void Seconds(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) runtime.Step(kFrame);
    }

    test::TempContent content;
    Runtime runtime;
    AudioManager* audio = nullptr;
    ExtendedTrackableEventHandler* page = nullptr;
    LoopingBackgoundAudio* sound = nullptr;
};

TEST_F(LoopingBackgoundAudioTest, PlaysOnlyWhenAskedAndFadesOutOverItsTimeWhenThePageIsLost) {
    EXPECT_EQ(sound->trackableHandler(), page);
    EXPECT_FALSE(audio->IsPlaying("Hum"));
    sound->PlayAudio();
    // Half a second longer than the one-second tone, so it can still be playing only by looping.
    Seconds(1.5);
    EXPECT_TRUE(audio->IsPlaying("Hum")) << "a looping item plays on past its clip";

    page->TrackingLost.Raise();
    // Together with the 0.2 below this brackets the default one-second fade: 0.9 seconds is before
    // its end, 1.1 after it.
    Seconds(0.9);
    EXPECT_TRUE(audio->IsPlaying("Hum")) << "still fading over the default second";
    Seconds(0.2);
    EXPECT_FALSE(audio->IsPlaying("Hum"));

    page->TrackingFound.Raise();
    Seconds(0.1);
    EXPECT_FALSE(audio->IsPlaying("Hum"));
}

TEST(ScreenSleepControlTest, KeepsTheScreenAwakeFromTheFirstFrame) {
    test::TempContent content;
    Runtime runtime(RuntimeOptions{content.root(), content.data()});
    runtime.CreateGameObject("Awake")->AddComponent<ScreenSleepControl>();
    // Adding the component changes nothing yet; the setting is made in the first frame.
    EXPECT_EQ(runtime.screen().sleepTimeout, SleepTimeout::SystemSetting);
    runtime.Step(kFrame);
    EXPECT_EQ(runtime.screen().sleepTimeout, SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace lp
