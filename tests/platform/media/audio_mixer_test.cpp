// What the mixer tells its output: a recording backend stands in for the device, so these
// check that the state decided in runtime time actually reaches the sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/media/audio_system.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Swaps the audio output for one that writes the calls it accepts as lines of text, so a test can
// compare the exact sequence sent by the mixer. The log belongs to the test and the backend holds
// a reference to it, so the log has to live longer. The fixture installs the backend, loads the
// items, then clears the log. From there each step is 0.1 s, and a 0.5 s clip at pitch 1 lasts
// five steps.
struct OutputLog {
    std::vector<std::string> calls;
    bool refuse = false;  // no free voice
};

// Two decimals hide float rounding, so 0.8f halved compares as "0.40". Differences below 0.005 can
// go unnoticed in these tests.
std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

class RecordingBackend final : public AudioBackend {
public:
    explicit RecordingBackend(OutputLog& log) : log_(log) {}
    std::string name() const override { return "recording"; }
    // Returns an index counted from 0, or -1 with the reason in problem. A refused file uses up no
    // index and leaves no line in the log.
    int Load(const std::filesystem::path& file, std::string& problem) override {
        if (file.extension() == ".bad") {
            problem = "unsupported";
            return -1;
        }
        log_.calls.push_back("load " + file.filename().string());
        return loads_++;
    }
    int Play(int sound, const VoiceStart& s) override {
        // Returns before logging, so a refused start leaves no trace and no voice number is spent.
        if (log_.refuse) return -1;
        log_.calls.push_back("play " + std::to_string(sound) + " at " + Fixed(s.offset) + " pitch " + Fixed(s.pitch) +
                             (s.loop ? " loop" : "") + " gain " + Fixed(s.gain) + " pan " + Fixed(s.pan) + " -> " +
                             std::to_string(nextVoice_));
        return nextVoice_++;
    }
    void SetGain(int voice, float gain, float pan) override {
        log_.calls.push_back("gain " + std::to_string(voice) + " " + Fixed(gain) + " pan " + Fixed(pan));
    }
    void SetPaused(int voice, bool paused) override {
        log_.calls.push_back((paused ? "pause " : "resume ") + std::to_string(voice));
    }
    void Stop(int voice) override { log_.calls.push_back("stop " + std::to_string(voice)); }

private:
    OutputLog& log_;
    int loads_ = 0;
    // Voices count from 10 and sounds from 0, so passing one where the other belongs shows up in
    // the recorded text.
    int nextVoice_ = 10;
};

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixerTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        test::MakeTone(content.root() / "audio/pop.wav", 0.5, test::SoundFormat::Wav);
        content.Write("audio.json", R"({ "items": [
            { "name": "Pop", "clip": { "asset": "audio/pop.wav" }, "volume": 0.5 },
            { "name": "Hum", "clip": { "asset": "audio/pop.wav" }, "loop": true },
            { "name": "Buzz", "clip": { "asset": "audio/pop.wav" }, "spatial": true } ] })");
        // Has to come before LoadAudioData, because clips are handed to the backend when the list
        // loads. Clearing the log afterwards leaves only what the test itself causes.
        AudioSystem::Get().UseBackend(std::make_unique<RecordingBackend>(output));
        manager = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
        manager->LoadAudioData("audio.json");
        output.calls.clear();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(0.1);
    }

    test::TempContent content;
    OutputLog output;  // outlives the runtime, whose backend writes to it
    Runtime runtime;
    AudioManager* manager = nullptr;
};

TEST_F(AudioMixerTest, EachClipIsDecodedOnceWhenTheItemsLoad) {
    OutputLog log;
    Runtime other(RuntimeOptions{content.root(), content.data()});
    AudioSystem::Get().UseBackend(std::make_unique<RecordingBackend>(log));
    other.CreateGameObject("Audio")->AddComponent<AudioManager>()->LoadAudioData("audio.json");
    // Three items share this one file, and it is loaded once for all of them.
    EXPECT_THAT(log.calls, ElementsAre("load pop.wav"));
}

TEST_F(AudioMixerTest, ASoundStartsStopsAtItsEndAndIsStoppedOnlyOnce) {
    manager->Play("Pop");
    Run(5);
    // The sound ended on the fifth step; these extra steps would expose a second "stop 10".
    Run(3);
    EXPECT_THAT(output.calls, ElementsAre("play 0 at 0.00 pitch 1.00 gain 0.50 pan 0.00 -> 10", "stop 10"));
}

TEST_F(AudioMixerTest, VolumeFadeAndStopReachTheOutput) {
    AudioHandle hum = manager->Play("Hum");
    hum.SetVolume(0.8f);
    Run(1);  // unchanged gain is not sent again
    // Two steps of fade: the first halves 0.80 to 0.40, and the second sends a stop rather than a
    // gain of 0.
    manager->Stop("Hum", 0.2f);
    Run(2);
    EXPECT_THAT(output.calls, ElementsAre("play 0 at 0.00 pitch 1.00 loop gain 1.00 pan 0.00 -> 10", "gain 10 0.80 pan 0.00",
                                          "gain 10 0.40 pan 0.00", "stop 10"));
}

TEST_F(AudioMixerTest, PitchAndTimeChangesRestartTheOutputWhereTheSoundIs) {
    AudioHandle hum = manager->Play("Hum");
    Run(2);
    // The backend has no call to change pitch or place, so the mixer stops the voice and starts a
    // new one at the current offset, here 0.20. SetTime below does the same without waiting for a
    // step.
    hum.SetPitch(2);
    Run(1);
    hum.SetTime(0.1);
    EXPECT_THAT(output.calls, ElementsAre("play 0 at 0.00 pitch 1.00 loop gain 1.00 pan 0.00 -> 10", "stop 10",
                                          "play 0 at 0.20 pitch 2.00 loop gain 1.00 pan 0.00 -> 11", "stop 11",
                                          "play 0 at 0.10 pitch 2.00 loop gain 1.00 pan 0.00 -> 12"));
}

TEST_F(AudioMixerTest, APausedSoundHoldsItsPlaceAndResumesFromIt) {
    AudioHandle pop = manager->Play("Pop");
    Run(2);
    pop.SetPaused(true);
    EXPECT_FALSE(pop.isPlaying());
    EXPECT_TRUE(pop.isPaused());
    // Ten steps would finish the clip twice over, yet the place stays at 0.2. Only unpaused steps
    // count: 2 before, then 3 after, make 0.5 s.
    Run(10);
    EXPECT_NEAR(pop.time(), 0.2, 1e-6);
    pop.SetPaused(false);
    Run(2);
    EXPECT_NEAR(pop.time(), 0.4, 1e-6);
    Run(1);
    EXPECT_FALSE(pop.isPlaying());
    EXPECT_THAT(output.calls, ElementsAre(HasSubstr("play 0"), "pause 10", "resume 10", "stop 10"));
}

TEST_F(AudioMixerTest, SpatialGainAndPanFollowTheMovingTransform) {
    GameObject* bee = runtime.CreateGameObject("Bee");
    bee->transform()->SetPosition({2, 0, 0});
    manager->PlayAttached("Buzz", bee->transform());
    bee->transform()->SetPosition({-4, 0, 0});
    Run(1);
    // The start uses the position at the time of the call, 2 to the right for a gain of 0.50. The
    // step then sends gain and pan together for the new place, 4 to the left.
    EXPECT_THAT(output.calls, ElementsAre("play 0 at 0.00 pitch 1.00 gain 0.50 pan 1.00 -> 10", "gain 10 0.25 pan -1.00"));
}

TEST_F(AudioMixerTest, WithoutAVoiceOrADecodedClipTheStateStillRuns) {
    output.refuse = true;
    AudioHandle pop = manager->Play("Pop");
    EXPECT_TRUE(pop.isPlaying());
    Run(4);
    EXPECT_TRUE(pop.isPlaying());
    Run(1);
    EXPECT_FALSE(pop.isPlaying());
    // No voice was given, so none is stopped when the sound ends.
    EXPECT_TRUE(output.calls.empty());

    output.refuse = false;
    // The content is still a good WAV, so the asset loads and has a duration. Only the recording
    // backend turns it down, by its extension, and the sound still runs its five steps.
    std::filesystem::copy_file(content.root() / "audio/pop.wav", content.root() / "audio/odd.bad");
    content.Write("odd.json", R"({ "items": [ { "name": "Odd", "clip": { "asset": "audio/odd.bad" } } ] })");
    manager->LoadAudioData("odd.json");
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "\"audio/odd.bad\" cannot be decoded for output (unsupported)"));
    AudioHandle odd = manager->Play("Odd");
    Run(4);
    EXPECT_TRUE(odd.isPlaying());
    Run(1);
    EXPECT_FALSE(odd.isPlaying());
}

}  // namespace
}  // namespace lp
