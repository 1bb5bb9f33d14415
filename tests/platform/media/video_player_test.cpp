/*
 * Steps a VideoPlayer through a runtime in fixed time steps and checks the picture, clock, events,
 * sound and log lines that result. Clips are generated with ffmpeg so that a frame's colours spell
 * its number, which lets a test compare the texture with the number computed from the clock.
 * Generated clips are kept for the whole suite, copied into a test's own content folder and loaded
 * from there as assets. A test sets a clip, steps the runtime through Frames, then reads the
 * player and the event list that the subscribed handlers fill. Stepping normally completes a
 * preparation by itself; the real-time fixture at the end turns that off and polls.
 */
#include "platform/media/video_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/runtime.h"
#include "platform/media/video_audio_sink.h"
#include "support/media_files.h"
#include "support/scripted.h"
#include "support/temp_content.h"


namespace lp {
namespace {

constexpr int kFps = 25;
// Sums of this step carry no rounding error, which is what lets tests compare times with
// EXPECT_EQ: 8 steps are exactly 0.25 s and 16 are 0.5 s.
constexpr double kDt = 1.0 / 32.0;  // exact in binary; frames are 1/25 s, so ties only fall on whole seconds


// A clip whose frames say their number n (from `first`): red 25 * (n % 10), blue 50 * (n / 10),
// green 255 in the top half and 0 in the bottom one (which also shows which way up it is).
void MakeNumberedClip(const std::filesystem::path& path, double seconds, int first = 0, bool withAudio = false,
                      int size = 320) {
    std::filesystem::create_directories(path.parent_path());
    // ffmpeg's N counts frames from 0, so adding `first` shifts the number shown: with first = 30
    // the opening frame has red 0 and blue 150.
    const std::string n = "(N+" + std::to_string(first) + ")";
    std::vector<std::string> args = {
        "-f", "lavfi", "-i",
        "color=c=black:s=" + std::to_string(size) + "x" + std::to_string(size * 3 / 4) + ":r=" + std::to_string(kFps) +
            ":d=" + std::to_string(seconds) + ",format=rgb24,geq=r='25*mod(" + n + ",10)':g='if(lt(Y,H/2),255,0)':b='50*floor(" +
            n + "/10)'"};
    // ffmpeg applies options to the next file on the command line, so this second input has to be
    // added before the codec options that belong to the output.
    if (withAudio) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds)});
    // Quantiser 0 makes x264 lossless, which leaves the conversion to yuv420p as the source of
    // colour error. FrameNumber copes with errors below half a step, 12.5 in red and 25 in blue.
    args.insert(args.end(), {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-g", "10"});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac"});
    // faststart puts the MP4 index ahead of the picture data, so a test can damage the later part
    // of the file and still have one that opens.
    if (path.extension() == ".mp4") args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(path.string());
    test::RunFfmpeg(args);
}

// The number a frame of MakeNumberedClip says, read from the bottom half of the texture.
int FrameNumber(const Texture& texture) {
    // Row 0 is the bottom of the picture, so height / 4 is the middle of the bottom half: row 60
    // of 240, or row 12 when the picture was scaled to 48 rows.
    const Color32 c = texture.pixels()[static_cast<size_t>(texture.height() / 4) * static_cast<size_t>(texture.width()) + 8];
    // Rounding to the nearest step absorbs small colour errors: red 175 and blue 150 give 7 + 30 =
    // 37. Numbers up to 59 can be told apart, as a sixth blue step would be 300 and not fit in a
    // byte.
    return static_cast<int>(std::lround(c.r / 25.0)) + 10 * static_cast<int>(std::lround(c.b / 50.0));
}

// The frame whose pts is the latest at or before `time` (give or take the player's microsecond).
int FrameAt(double time) { return static_cast<int>(std::floor((time + 1e-6) * kFps)); }

// Stands in for the audio output and notes what it is given. The notes are kept in a Log owned by
// the test, because the sink itself is handed over as a unique_ptr and the test keeps no access to
// it.
struct RecordingSink : VideoAudioSink {
    struct Log {
        size_t frames = 0;
        float loudest = 0;
        int stops = 0;
        std::vector<bool> pauses;
    };
    explicit RecordingSink(Log& l) : log(l) {}
    VideoAudioFormat format() const override { return {48000, 2}; }
    void Push(const float* samples, size_t frames) override {
        log.frames += frames;
        // `frames` counts sample frames, and format() promises two channels, so there are two
        // floats for each frame.
        for (size_t i = 0; i < frames * 2; ++i) log.loudest = std::max(log.loudest, std::abs(samples[i]));
    }
    void SetPaused(bool paused) override { log.pauses.push_back(paused); }
    void Stop() override { ++log.stops; }
    Log& log;
};

class VideoPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The final 0 keeps a driver that is already set in the environment; otherwise SDL's dummy
        // driver is chosen, and the tests need no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        clips_ = new test::TempContent();
    }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    // The suite's clips, each made when a test first asks for it.
    static std::filesystem::path Made(const std::string& name) {
        const auto path = clips_->root() / name;
        if (std::filesystem::exists(path)) return path;
        // At 25 frames a second one.mp4 holds frames 0 to 24 and two.mp4 frames 0 to 49. later.mp4
        // starts at 30, so its first frame can't be mistaken for the first frame of another clip.
        if (name == "one.mp4") MakeNumberedClip(path, 1.0);
        else if (name == "two.mp4") MakeNumberedClip(path, 2.0);
        else if (name == "later.mp4") MakeNumberedClip(path, 1.0, 30);
        else if (name == "sound.mp4") MakeNumberedClip(path, 1.0, 0, true);
        else throw std::logic_error("no clip " + name);
        return path;
    }

    explicit VideoPlayerTest(RuntimeOptions options = {}) : runtime(WithContent(options)) {
        object = runtime.CreateGameObject("Screen");
        object->AddComponent<MeshRenderer>();
        player = object->AddComponent<VideoPlayer>();
        // Cleared before the first step, so that playing starts when a test asks for it.
        player->playOnAwake = false;
        Watch(*player);
    }
    RuntimeOptions WithContent(RuntimeOptions options) {
        std::filesystem::create_directories(content.root() / "clips");
        options.contentPath = content.root();
        options.persistentDataPath = content.data();
        return options;
    }

    // Copied into this test's content folder on first use.
    std::filesystem::path File(const std::string& name) {
        const auto path = content.root() / "clips" / name;
        // The copy lets a test damage its file without touching the one the suite shares. A file
        // already in the folder is returned as it is, so a test may put its own there under a name
        // that Made doesn't know.
        if (!std::filesystem::exists(path)) std::filesystem::copy_file(Made(name), path);
        return path;
    }
    std::shared_ptr<VideoClip> Clip(const std::string& name) {
        File(name);
        return runtime.assets().Load<VideoClip>("clips/" + name);
    }
    // The three events go into one list, so tests can check their order as well as their number.
    void Watch(VideoPlayer& p) {
        p.prepareCompleted.Subscribe([this](VideoPlayer*) { events.push_back("prepared"); });
        p.loopPointReached.Subscribe([this](VideoPlayer*) { events.push_back("end"); });
        p.errorReceived.Subscribe([this](VideoPlayer*, const std::string&) { events.push_back("error"); });
    }
    void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) runtime.Step(dt);
    }
    // Prepared and playing from time 0, between frames.
    void StartPlaying(const std::string& clip) {
        // Prepare is called between steps here, so a single step completes it. A failed ASSERT
        // leaves only this helper: the calling test then carries on with a player that was never
        // told to play.
        player->SetClip(Clip(clip));
        player->Prepare();
        Frames(1);
        ASSERT_TRUE(player->isPrepared());
        player->Play();
    }
    int Shown() const { return FrameNumber(*player->texture()); }
    size_t ErrorLines() {
        size_t n = 0;
        for (const LogLine& line : runtime.log().Lines()) n += line.level == LogLevel::Error;
        return n;
    }

    static inline test::TempContent* clips_ = nullptr;
    // Must stay declared before `runtime`: WithContent uses this folder while the runtime is being
    // constructed, and members are destroyed in reverse order, so the folder outlives the runtime.
    test::TempContent content;
    Runtime runtime;
    GameObject* object;
    VideoPlayer* player;
    std::vector<std::string> events;
};

// ---- preparing ------------------------------------------------------------------------------

TEST_F(VideoPlayerTest, PreparesInALaterFrameThenShowsTheFirstFrame) {
    player->SetClip(Clip("two.mp4"));
    test::Scripted* caller = runtime.CreateGameObject("Caller")->AddComponent<test::Scripted>();
    int64_t calledIn = -1;
    // Starts as true so that the check below also fails if the late update never runs in the
    // calling frame.
    bool preparedInThatFrame = true;
    caller->onUpdate = [&](test::Scripted&) {
        if (calledIn < 0) {
            player->Prepare();
            calledIn = runtime.frame();
        }
    };
    caller->onLateUpdate = [&](test::Scripted&) {
        if (runtime.frame() == calledIn) preparedInThatFrame = player->isPrepared();
    };
    // A Prepare made during an update is not finished by the end of that step; the step after it
    // completes the work and raises the event.
    Frames(1);
    EXPECT_FALSE(preparedInThatFrame);
    EXPECT_FALSE(player->isPrepared());
    Frames(1);
    ASSERT_TRUE(player->isPrepared());
    EXPECT_THAT(events, ::testing::ElementsAre("prepared"));
    EXPECT_FALSE(player->isPlaying());
    ASSERT_NE(player->texture(), nullptr);
    EXPECT_EQ(player->texture()->width(), 320);
    EXPECT_EQ(player->texture()->height(), 240);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(player->time(), 0.0);
    Frames(3);
    EXPECT_EQ(Shown(), 0);  // prepared, not playing
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(VideoPlayerTest, TellsTheClipsSizeAndDuration) {
    player->SetClip(Clip("two.mp4"));
    // Neither Prepare nor a step has come before this, so the clip's size and duration must be
    // known as soon as it is set.
    EXPECT_EQ(player->width(), 320);
    EXPECT_EQ(player->height(), 240);
    EXPECT_NEAR(player->duration(), 2.0, 1e-6);
    EXPECT_NEAR(player->clip()->frameRate, kFps, 1e-6);
    EXPECT_FALSE(player->clip()->hasAudio);
    EXPECT_TRUE(Clip("sound.mp4")->hasAudio);
}

TEST_F(VideoPlayerTest, TextureRowsRunFromTheBottomOfThePicture) {
    StartPlaying("one.mp4");
    const Texture& t = *player->texture();
    // The limits of 10 and 245 below leave room for the colours' trip through yuv420p and back.
    const auto at = [&](int row) { return t.pixels()[static_cast<size_t>(row) * static_cast<size_t>(t.width()) + 100]; };
    EXPECT_LT(at(4).g, 10);                // bottom of the picture: green 0
    EXPECT_GT(at(t.height() - 4).g, 245);  // top: green 255
}

// ---- playing --------------------------------------------------------------------------------

TEST_F(VideoPlayerTest, ShowsTheFrameWhosePtsIsTheLatestAtOrBeforeTheRuntimeTimeSincePlay) {
    StartPlaying("two.mp4");
    const double start = runtime.time().time;
    // Sixty steps reach 1.875 s, so the end of the two second clip is not involved. At k = 10 the
    // time is 0.3125 s, which is 7.8125 frames: frame 7 must show, and frameTime() must be near
    // 7/25 = 0.28 s, the frame's own time and not the clock's.
    for (int k = 1; k <= 60; ++k) {
        Frames(1);
        const double t = k * kDt;
        ASSERT_EQ(player->time(), t) << "frame " << k;
        EXPECT_EQ(player->time(), runtime.time().time - start);
        ASSERT_EQ(Shown(), FrameAt(t)) << "at " << t;
        EXPECT_NEAR(player->frameTime(), FrameAt(t) / double(kFps), 1e-3);
    }
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, PlayWithoutPrepareStartsTheClockInTheFrameThatPreparesIt) {
    player->SetClip(Clip("two.mp4"));
    player->Play();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    // This step prepares the clip and starts the clock but adds nothing to it. The eight steps
    // that follow therefore give 0.25 s and not nine steps' worth.
    Frames(1);
    ASSERT_TRUE(player->isPrepared());
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_EQ(Shown(), 0);
    Frames(8);
    EXPECT_EQ(player->time(), 8 * kDt);
    EXPECT_EQ(Shown(), FrameAt(8 * kDt));
}

TEST_F(VideoPlayerTest, APlayDuringAnUpdateDoesNotMoveTheClockInThatFrame) {
    player->SetClip(Clip("two.mp4"));
    player->Prepare();
    Frames(1);
    test::Scripted* caller = runtime.CreateGameObject("Caller")->AddComponent<test::Scripted>();
    // Play is called in both of the next steps. The first call starts the clock, which gains
    // nothing in that step; the second must leave a running clip alone, or the time would not
    // reach one step.
    caller->onUpdate = [&](test::Scripted&) { player->Play(); };
    Frames(1);
    EXPECT_EQ(player->time(), 0.0);
    Frames(1);
    EXPECT_EQ(player->time(), kDt);
}

TEST_F(VideoPlayerTest, RaisesTheEndOnceAndStopsOnTheLastFrame) {
    StartPlaying("one.mp4");
    Frames(40);  // 1.25 s
    EXPECT_THAT(events, ::testing::ElementsAre("prepared", "end"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isPrepared());
    // The clock is held at the clip's duration although 1.25 s have passed, and the picture stays
    // on frame 24, the last of the 25.
    EXPECT_NEAR(player->time(), 1.0, 1e-6);
    EXPECT_EQ(Shown(), 24);
    // Played again: from the start.
    player->Play();
    Frames(1);
    // The clip stayed prepared at its end, so a replay needs no step for preparing and its first
    // step already counts. That is also why the list below has no second "prepared".
    EXPECT_EQ(player->time(), kDt);
    EXPECT_EQ(Shown(), 0);
    Frames(40);
    EXPECT_THAT(events, ::testing::ElementsAre("prepared", "end", "end"));
}

TEST_F(VideoPlayerTest, ALoopingClipWrapsAndRaisesTheEndAtEachWrap) {
    player->loop = true;
    StartPlaying("one.mp4");
    // The end is passed at steps 32, 64 and 96, hence three events. At step 32 the expected time
    // is 0, so landing exactly on the duration must already show frame 0 of the next round.
    for (int k = 1; k <= 112; ++k) {  // 3.5 s
        Frames(1);
        const double t = std::fmod(k * kDt, 1.0);
        ASSERT_NEAR(player->time(), t, 1e-9) << "frame " << k;
        ASSERT_EQ(Shown(), FrameAt(t)) << "frame " << k;
    }
    EXPECT_THAT(events, ::testing::ElementsAre("prepared", "end", "end", "end"));
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, TheLoopSettingIsReadEachFrame) {
    struct Case {
        bool loopAtStart;
        bool loopAfterHalfASecond;
        std::vector<std::string> events;
        bool playingAtTheEnd;
    };
    // In both cases the setting changes at 0.5 s, before the end at 1.0 s, so the later value has
    // to decide what happens there.
    for (const Case& c : {Case{false, true, {"prepared", "end"}, true}, Case{true, false, {"prepared", "end"}, false}}) {
        SCOPED_TRACE(c.loopAtStart);
        events.clear();
        player->Stop();
        player->loop = c.loopAtStart;
        StartPlaying("one.mp4");
        Frames(16);
        player->loop = c.loopAfterHalfASecond;
        Frames(24);  // 1.25 s in all
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(player->isPlaying(), c.playingAtTheEnd);
        // After 1.25 s a clip that looped is 0.25 s into its second round, on frame 6; one that
        // did not is held on frame 24.
        EXPECT_EQ(Shown(), c.playingAtTheEnd ? FrameAt(0.25) : 24);
    }
}

TEST_F(VideoPlayerTest, PauseHoldsTheTimeAndTheFrameUntilPlayResumes) {
    StartPlaying("two.mp4");
    Frames(16);
    player->Pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isPaused());
    // The runtime's own time runs on during these 20 steps and the player must leave them out: 16
    // steps before the pause and 8 after it make 0.75 s.
    Frames(20);
    EXPECT_EQ(player->time(), 0.5);
    EXPECT_EQ(Shown(), FrameAt(0.5));
    player->Play();
    Frames(8);
    EXPECT_EQ(player->time(), 0.75);
    EXPECT_EQ(Shown(), FrameAt(0.75));
}

TEST_F(VideoPlayerTest, StopGoesBackToTheStartAndIsNoLongerPrepared) {
    StartPlaying("two.mp4");
    Frames(16);
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_EQ(Shown(), FrameAt(0.5));  // the texture keeps the last frame shown
    // Stepping alone must not prepare a stopped player again; it takes a Play or a Prepare.
    Frames(3);
    EXPECT_FALSE(player->isPrepared());
    player->Play();
    Frames(1);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(Shown(), 0);
    // The step before this one only prepared the clip, so the clock now reads 0.125 s and frame 3
    // shows.
    Frames(4);
    EXPECT_EQ(Shown(), FrameAt(4 * kDt));
}

TEST_F(VideoPlayerTest, SettingAClipWhilePlayingPlaysTheNewOneFromItsStart) {
    StartPlaying("two.mp4");
    Frames(16);
    // Changing the clip keeps the wish to play but drops the preparation and the time. The next
    // step prepares the new clip without advancing it, so eight more end on frame 36.
    player->SetClip(Clip("later.mp4"));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->time(), 0.0);
    Frames(1);
    ASSERT_TRUE(player->isPrepared());
    EXPECT_EQ(Shown(), 30);
    Frames(8);
    EXPECT_EQ(Shown(), 30 + FrameAt(8 * kDt));
}

TEST_F(VideoPlayerTest, ADisabledPlayerHoldsStill) {
    StartPlaying("two.mp4");
    Frames(8);
    player->SetEnabled(false);
    Frames(8);
    EXPECT_EQ(player->time(), 0.25);
    player->SetEnabled(true);
    // Time spent disabled is not caught up: eight steps before and eight after make 0.5 s,
    // although 24 steps have run.
    Frames(8);
    EXPECT_EQ(player->time(), 0.5);
    EXPECT_EQ(Shown(), FrameAt(0.5));
}

TEST_F(VideoPlayerTest, HandlersMayStopOrDestroyThePlayer) {
    player->loop = true;
    // The handler stops the player from inside the event that the wrap raises. With loop on, the
    // player must not carry on into another round afterwards.
    player->loopPointReached.Subscribe([](VideoPlayer* p) { p->Stop(); });
    StartPlaying("one.mp4");
    Frames(40);
    EXPECT_THAT(events, ::testing::ElementsAre("prepared", "end"));
    EXPECT_FALSE(player->isPrepared());

    // Playing the stopped clip prepares it again, which raises this event; its handler has the
    // player's own object destroyed while the player is still in the middle of raising it.
    player->prepareCompleted.Subscribe([](VideoPlayer* p) { Object::Destroy(p->gameObject()); });
    player->Play();
    Frames(3);
    EXPECT_EQ(runtime.FindObjectOfType<VideoPlayer>(), nullptr);
}

TEST_F(VideoPlayerTest, ObjectsGoingAwayStopTheirDecodersWhilePlaying) {
    for (int i = 0; i < 3; ++i) {
        GameObject* other = runtime.CreateGameObject("Other");
        auto* p = other->AddComponent<VideoPlayer>();
        p->renderMode = VideoRenderMode::APIOnly;
        p->loop = true;
        p->SetClip(Clip("two.mp4"));
        p->Play();
        // The rounds destroy the object after one, two and three steps: just prepared, then one
        // and two steps into playing.
        Frames(i + 1);
        runtime.DestroyImmediate(other);
    }
    Frames(2);
    EXPECT_EQ(ErrorLines(), 0u);
}

// ---- where the frames go ---------------------------------------------------------------------

TEST_F(VideoPlayerTest, TheMaterialOverrideSetsTheRenderersMainTexture) {
    GameObject* wall = runtime.CreateGameObject("Wall");
    auto* wallRenderer = wall->AddComponent<MeshRenderer>();
    struct Case {
        Renderer* target;
        Renderer* expected;
    };
    Renderer* own = object->GetComponent<Renderer>();
    // A null target stands for the renderer on the player's own object; a target that is set takes
    // the picture instead.
    for (const Case& c : {Case{nullptr, own}, Case{wallRenderer, wallRenderer}}) {
        player->Stop();
        player->targetMaterialRenderer = c.target;
        StartPlaying("one.mp4");
        EXPECT_EQ(c.expected->material()->mainTexture, player->texture());
    }
}

TEST_F(VideoPlayerTest, TheRenderTextureModeScalesIntoTheTarget) {
    auto target = RenderTexture::Create(64, 48);
    player->renderMode = VideoRenderMode::RenderTexture;
    player->targetTexture = target;
    StartPlaying("two.mp4");
    EXPECT_EQ(player->texture(), target);
    EXPECT_EQ(target->width(), 64);
    EXPECT_EQ(target->pixels().size(), 64u * 48u);
    // Frame 0 is already in the target at this point, so the revision must grow as later frames
    // are scaled into it. Ten steps are 0.3125 s, frame 7.
    const uint64_t revision = target->revision();
    Frames(10);
    EXPECT_EQ(FrameNumber(*target), FrameAt(10 * kDt));
    EXPECT_GT(target->revision(), revision);
    EXPECT_EQ(object->GetComponent<Renderer>()->sharedMaterial(), nullptr);  // no material override
}

TEST_F(VideoPlayerTest, ContentSetsItUpAndCallsItsOperationsByName) {
    content.Write("textures/screen.json", R"({ "width": 160, "height": 120 })");
    File("two.mp4");
    content.Scene("Page", R"({ "name": "Page", "objects": [ { "name": "Tv", "components": [
        { "type": "VideoPlayer", "clip": { "asset": "clips/two.mp4" }, "loop": true, "playOnAwake": true,
          "renderMode": "RenderTexture", "targetTexture": { "asset": "textures/screen.json" }, "is360": true } ] } ] })");
    runtime.scenes().LoadSceneNow("Page");
    auto* tv = runtime.FindObjectOfType<VideoPlayer>();
    ASSERT_NE(tv, nullptr);
    EXPECT_TRUE(tv->loop);
    EXPECT_TRUE(tv->is360);
    EXPECT_TRUE(tv->isPlaying());  // playOnAwake
    Frames(1);
    ASSERT_TRUE(tv->isPrepared());
    // Equal pointers mean that the scene and this Load were given the same texture object, so
    // whoever loads the asset sees the video.
    EXPECT_EQ(tv->texture(), runtime.assets().Load<RenderTexture>("textures/screen.json"));
    const TypeInfo& type = *Registry::Get().Find("VideoPlayer");
    ASSERT_TRUE(InvokeByName(*tv, type, "Pause", {}));
    EXPECT_FALSE(tv->isPlaying());
    ASSERT_TRUE(InvokeByName(*tv, type, "Stop", {}));
    EXPECT_FALSE(tv->isPrepared());
    ASSERT_TRUE(InvokeByName(*tv, type, "Prepare", {}));
    Frames(1);
    EXPECT_TRUE(tv->isPrepared());
    ASSERT_TRUE(InvokeByName(*tv, type, "Play", {}));
    EXPECT_TRUE(tv->isPlaying());
    // `write` gives a field's value in the form content files use, so the render mode comes back
    // as its name and not as a number.
    EXPECT_EQ(type.FindField("isPrepared")->write(*tv), true);
    EXPECT_EQ(type.FindField("renderMode")->write(*tv), "RenderTexture");
}

TEST_F(VideoPlayerTest, ASceneNamingABadClipFailsToLoadWithOneMessage) {
    test::WriteRandomBytes(content.root() / "clips" / "noise.mp4", 3000);
    content.Scene("Bad", R"({ "name": "Bad", "objects": [ { "name": "Tv", "components": [
        { "type": "VideoPlayer", "clip": { "asset": "clips/noise.mp4" } } ] } ] })");
    // The bad clip has to surface as an exception from the load itself, with a text that names
    // both the asset and the reason.
    try {
        runtime.scenes().LoadSceneNow("Bad");
        FAIL() << "loaded";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("clips/noise.mp4"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("not a video file"));
    }
}

// ---- sound ------------------------------------------------------------------------------------

TEST_F(VideoPlayerTest, TheClipsSoundGoesToTheAudioOutputAsItsTimeComes) {
    RecordingSink::Log heard;
    runtime.Global<VideoAudioOutput>().open = [&heard] { return std::make_unique<RecordingSink>(heard); };
    StartPlaying("sound.mp4");
    Frames(16);  // 0.5 s
    // Half a second is 24000 sample frames; the bounds of 19200 and 28800 let the sound run up to
    // 0.1 s behind or ahead of the clock.
    EXPECT_GT(heard.frames, static_cast<size_t>(0.40 * 48000));
    EXPECT_LT(heard.frames, static_cast<size_t>(0.60 * 48000));
    EXPECT_GT(heard.loudest, 0.05f);  // the test tone peaks at 1/8
    player->Pause();
    const size_t paused = heard.frames;
    Frames(16);
    EXPECT_EQ(heard.frames, paused);
    // The sink is told once that it may run, when playing starts, and once to hold, at the pause.
    EXPECT_THAT(heard.pauses, ::testing::ElementsAre(false, true));
    player->Stop();
    EXPECT_EQ(heard.stops, 1);
}

TEST_F(VideoPlayerTest, TheDeviceOutputTakesOneClipsSoundAtATime) {
    // No output installed: the runtime's sound device (SDL's dummy driver here) takes the clip.
    StartPlaying("sound.mp4");
    Frames(16);
    // The next test shows this note being logged when there is no output, so its absence here
    // means that the device took the sound.
    EXPECT_FALSE(runtime.log().Contains(LogLevel::Info, "is not played"));
    EXPECT_EQ(Shown(), FrameAt(0.5));
}

TEST_F(VideoPlayerTest, WithoutAnAudioOutputTheSoundIsDroppedWithANote) {
    runtime.Global<VideoAudioOutput>().open = [] { return std::unique_ptr<VideoAudioSink>(); };  // output busy
    StartPlaying("sound.mp4");
    Frames(16);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Info, "the sound of \"clips/sound.mp4\" is not played"));
    // Missing sound must not hold up the picture: 0.5 s still shows frame 12.
    EXPECT_EQ(Shown(), FrameAt(0.5));
}

// ---- damaged clips ----------------------------------------------------------------------------

TEST_F(VideoPlayerTest, AClipDamagedAfterLoadingFailsWithOneErrorAndIsNeverPrepared) {
    auto clip = Clip("two.mp4");
    // The order matters: the asset was loaded while the file was whole, so the damage is first met
    // when the player opens it.
    test::WriteRandomBytes(File("two.mp4"), 5000);
    player->SetClip(clip);
    player->Play();
    // Running several steps shows that the failure is reported once and not tried and logged again
    // in each frame.
    Frames(5);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_THAT(events, ::testing::ElementsAre("error"));
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "clips/two.mp4"));
}

// Damage the probe cannot see: it shows when playing reaches it.
TEST_F(VideoPlayerTest, DamageFoundWhilePlayingLogsOneErrorAndEndsTheClip) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        // The picture data of the second half replaced by noise; the index stays whole.
        {"noisy.mp4",
         [](const std::filesystem::path& f) {
             // The damaged copy has a name of its own, so the suite's clip stays whole for other
             // tests.
             std::filesystem::copy_file(Made("two.mp4"), f);
             test::CorruptBytes(f, 0.6, 1 << 20);
         },
         "cannot be decoded past"},
        // Matroska keeps no index of every frame: a cut file reads as one that ends early.
        {"cut.mkv",
         [](const std::filesystem::path& f) {
             MakeNumberedClip(f.parent_path() / "whole.mkv", 2.0);
             test::WriteTruncated(f.parent_path() / "whole.mkv", f, 0.5);
         },
         "(truncated?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->Stop();
        // ErrorLines counts the whole log, so the lines of the previous case have to go first.
        runtime.log().Clear();
        events.clear();
        c.damage(content.root() / "clips" / c.name);
        // Damage must end the clip even with loop on: the player reports the error, raises the end
        // once and stops, without wrapping to the start.
        player->loop = true;
        StartPlaying(c.name);
        Frames(80);  // 2.5 s
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, std::string("\"clips/") + c.name + "\""));
        EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, c.reason));
        EXPECT_THAT(events, ::testing::ElementsAre("prepared", "error", "end"));
        // The clock stops where the good pictures ran out, short of the full 2 s, although 2.5 s
        // were stepped.
        EXPECT_LT(player->time(), 1.8);
        EXPECT_GT(Shown(), 5);  // what came before the damage played
    }
}

// ---- without waiting ----------------------------------------------------------------------------

class VideoPlayerRealTimeTest : public VideoPlayerTest {
protected:
    VideoPlayerRealTimeTest() : VideoPlayerTest(RealTime()) {}
    // Static because it supplies the argument of the base constructor, which runs before this
    // object exists.
    static RuntimeOptions RealTime() {
        RuntimeOptions options;
        options.deterministicLoads = false;
        return options;
    }
};

// Nothing waits for the decoder: whatever arrives late, no frame is shown before its time.
TEST_F(VideoPlayerRealTimeTest, NeverShowsAFrameBeforeItsTimeAndStillReachesTheEnd) {
    player->SetClip(Clip("one.mp4"));
    player->Play();
    // Preparing may take any number of steps here. The sleep gives the decoder real time to work,
    // and the limit of 5000 rounds turns a hang into a failed test.
    for (int i = 0; i < 5000 && !player->isPrepared(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(player->isPrepared());
    for (int i = 0; i < 5000 && player->isPlaying(); ++i) {
        // A step moves the clip by 10 ms but sleeps for about 1 ms, so the clock can outrun the
        // decoder. An older frame may then still be showing, which is why the check is "at most"
        // and not "equal".
        Frames(1, 0.01);
        ASSERT_LE(Shown(), FrameAt(player->time()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(player->isPlaying());
    EXPECT_THAT(events, ::testing::ElementsAre("prepared", "end"));
}

}  // namespace
}  // namespace lp
