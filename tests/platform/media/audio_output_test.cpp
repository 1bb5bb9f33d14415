// What SDL actually mixed: the disk driver writes the device's output to a file, so a played
// tone must show up there as samples at the item's volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/media/audio_system.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The loudest 16-bit sample written so far (the device format the backend asks for).
int PeakOf(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

TEST(AudioOutputTest, APlayedToneIsMixedIntoTheDeviceOutputAtItsVolume) {
    test::TempContent content;
    test::MakeTone(content.root() / "audio/tone.wav", 0.5, test::SoundFormat::Wav);
    content.Write("audio.json", R"({ "items": [
        { "name": "Tone", "clip": { "asset": "audio/tone.wav" }, "loop": true, "volume": 0.5 } ] })");
    const auto raw = content.root() / "mixed.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());

    int peak = 0;
    {
        Runtime runtime(RuntimeOptions{content.root(), content.data()});
        auto* manager = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
        manager->LoadAudioData("audio.json");
        const std::string backend = AudioSystem::Get().backendName();
        if (backend != "sdl (disk)") GTEST_SKIP() << "SDL's disk audio driver is not available here (output: " << backend << ")";
        EXPECT_EQ(PeakOf(raw), 0);  // nothing played yet: silence
        manager->Play("Tone");
        // The device mixes in real time; wait (at most a few seconds) until a buffer has reached the file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (peak < 100 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            runtime.Step(0.02);
            peak = PeakOf(raw);
        }
        EXPECT_TRUE(manager->IsPlaying("Tone"));
    }
    // The runtime has closed the device, so everything it mixed is in the file now.
    peak = PeakOf(raw);
    // ffmpeg's sine tone peaks at 1/8 of full scale; the item plays it at half volume.
    EXPECT_NEAR(peak, 32767 / 8 / 2, 300);
}

size_t WarningsContaining(Runtime& runtime, const std::string& text) {
    const auto& lines = runtime.log().Lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.level == LogLevel::Warning && l.text.find(text) != std::string::npos;
    }));
}

// With no output at all the sounds still keep their time, and the log says why once.
TEST(AudioOutputTest, WhenSdlCannotOpenSoundsRunSilentlyAndTheLogSaysSoOnce) {
    test::TempContent content;
    test::MakeTone(content.root() / "audio/tone.wav", 0.2, test::SoundFormat::Wav);
    content.Write("audio.json", R"({ "items": [ { "name": "Tone", "clip": { "asset": "audio/tone.wav" } } ] })");
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Runtime runtime(RuntimeOptions{content.root(), content.data()});
    auto* manager = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
    manager->LoadAudioData("audio.json");
    EXPECT_EQ(AudioSystem::Get().backendName(), "none");
    AudioHandle tone = manager->Play("Tone");
    runtime.Step(0.1);
    EXPECT_TRUE(tone.isPlaying());
    runtime.Step(0.1);
    EXPECT_FALSE(tone.isPlaying());
    manager->Play("Tone");
    EXPECT_EQ(WarningsContaining(runtime, "cannot open the sound output"), 1u);
}

TEST(AudioOutputTest, ASecondRuntimeAliveAtTheSameTimePlaysSilently) {
    test::UseDummyAudioUnlessSet();
    Runtime first;
    EXPECT_NE(AudioSystem::Get().backendName(), "none");
    {
        Runtime second;
        EXPECT_EQ(AudioSystem::Get().backendName(), "none");
        EXPECT_EQ(WarningsContaining(second, "already in use by another runtime"), 1u);
    }
    EXPECT_NE(AudioSystem::Get().backendName(), "none");
}

}  // namespace
}  // namespace lp
