/*
 * Plays small timelines on a PlayableDirector and checks what reaches the scene. A test writes its
 * timeline as JSON, loads it as an asset, gives it to the director and then steps the runtime in
 * frames of known length. Results are read from the director's time and state, from the target
 * objects, from the events list and from CueNotes(), the shared list in which signals and audio
 * leave their trace in firing order. Play called between frames leaves the time at 0, and the next
 * Step moves it by a full frame. The expected values rest on this.
 */
#include "platform/timeline/playable_director.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "cue_probe.h"
#include "platform/engine/runtime.h"
#include "platform/timeline/director_registry.h"
#include "platform/timeline/timeline_audio.h"
#include "support/scripted.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::CueNotes;
using test::CueProbe;

constexpr double kFrame = 0.25;  // exact in binary, so times compare exactly

// Page (the director) with children Title and Bird, and a root Other; each but Page has a CueProbe.
class DirectorTest : public ::testing::Test {
protected:
    DirectorTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        // The note list is shared between tests, so whatever an earlier test fired has to go
        // before this one compares the full list.
        CueNotes().clear();
        runtime.time().maximumDeltaTime = 10.f;  // some frames jump over several clips
        page = runtime.CreateGameObject("Page");
        title = Child("Title", page);
        bird = Child("Bird", page);
        other = runtime.CreateGameObject("Other");
        for (GameObject* o : {title, bird, other}) o->AddComponent<CueProbe>();
        director = page->AddComponent<PlayableDirector>();
        // Subscribed before anything plays, so events holds the whole history and tests can
        // compare it from the first entry.
        Watch(*director, events);
    }

    // Being children of Page, Title and Bird can be named in a timeline without a slash. The root
    // Other has to be written "/Other".
    GameObject* Child(const std::string& name, GameObject* parent) {
        GameObject* child = runtime.CreateGameObject(name);
        child->transform()->SetParent(parent->transform(), false);
        return child;
    }
    // The counter gives each call its own file, t1, t2 and so on, so two timelines in one test
    // stay separate assets.
    std::shared_ptr<TimelineAsset> Timeline(const std::string& json) {
        const std::string path = "timelines/t" + std::to_string(++timelines) + ".timeline.json";
        content.Write(path, json);
        return runtime.assets().Load<TimelineAsset>(path);
    }
    void PlayTimeline(const std::string& json) {
        director->SetPlayableAsset(Timeline(json));
        director->Play();
    }
    // With the default step, n frames move a playing director by n * 0.25 s: Frames(2) after Play
    // ends at 0.5.
    void Frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runtime.Step(dt);
    }
    // The lists are captured by reference and written from inside the director's events, so out
    // must outlive the playback being watched.
    static void Watch(PlayableDirector& d, std::vector<std::string>& out) {
        d.played.Subscribe([&out](PlayableDirector*) { out.push_back("played"); });
        d.paused.Subscribe([&out](PlayableDirector*) { out.push_back("paused"); });
        d.stopped.Subscribe([&out](PlayableDirector*) { out.push_back("stopped"); });
    }

    // Must stay above runtime: members are built in declaration order, and the constructor hands
    // content.root() and content.data() to runtime. Destruction runs the other way, so the runtime
    // goes before its content.
    test::TempContent content;
    Runtime runtime;
    GameObject *page, *title, *bird, *other;
    PlayableDirector* director;
    std::vector<std::string> events;
    int timelines = 0;
};

TEST_F(DirectorTest, ActivationFollowsTheClipsAndStopRestoresTheStateBeforePlay) {
    bird->SetActive(false);
    // Title's clips are out of order, and the one at 1.5 has no length. It must still show for the
    // frame that lands exactly on 1.5.
    PlayTimeline(R"({ "duration": 3, "tracks": [
        { "type": "activation", "target": "Title", "clips": [ { "start": 1.5, "end": 1.5 }, { "start": 0.5, "end": 1 } ] },
        { "type": "activation", "target": "Bird", "clips": [ { "start": 0, "end": 0.25 } ] } ] })");
    struct Expect {
        double time;
        bool title, bird;
    };
    // Both ends of a clip count as inside. Title is on at 0.5 and still on at 1.0, then off at
    // 1.25. Bird's clip ends at 0.25, so that frame shows it and the next does not.
    for (const Expect e : {Expect{0.25, false, true}, Expect{0.5, true, false}, Expect{0.75, true, false},
                           Expect{1.0, true, false}, Expect{1.25, false, false}, Expect{1.5, true, false},
                           Expect{1.75, false, false}}) {
        Frames(1);
        ASSERT_EQ(director->time(), e.time);
        EXPECT_EQ(title->activeSelf(), e.title) << "at " << e.time;
        EXPECT_EQ(bird->activeSelf(), e.bird) << "at " << e.time;
    }
    // Title was last switched off by its track and Bird was inactive before Play. Stop must bring
    // back those earlier states, not keep the last frame's and not simply activate everything.
    director->Stop();
    EXPECT_TRUE(title->activeSelf());
    EXPECT_FALSE(bird->activeSelf());
    EXPECT_EQ(director->time(), 0.0);

    // Played to its end, the final state stays.
    director->Play();
    // 12 * 0.25 is exactly the 3 s duration, so the last of these frames reaches the end.
    Frames(12);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_FALSE(title->activeSelf());
    // Reaching the end raises the same stopped event as calling Stop().
    EXPECT_THAT(events, ElementsAre("played", "stopped", "played", "stopped"));
}

TEST_F(DirectorTest, AnimationIsExactAtKeysLinearBetweenAndHeldOutside) {
    // A value no key uses. The expected (0, 0, 0) at 0.25 therefore proves that the clip writes
    // its first key even before that key's time.
    bird->transform()->localPosition = {9, 9, 9};
    // The position keys are listed backwards and must be sorted before use. Title has two scale
    // clips with a gap from 0.5 to 1, to show which of them owns the value there.
    PlayTimeline(R"({ "duration": 2, "tracks": [
        { "type": "animation", "target": "Bird", "clips": [
            { "property": "position", "keys": [ { "time": 1.5, "value": [2, 4, -2] }, { "time": 0.5, "value": [0, 0, 0] } ] },
            { "property": "field", "component": "CueProbe", "field": "level", "keys": [ { "time": 0, "value": 0 }, { "time": 2, "value": 1 } ] } ] },
        { "type": "animation", "target": "Title", "clips": [
            { "property": "scale", "keys": [ { "time": 0, "value": [1, 1, 1] }, { "time": 0.5, "value": [2, 2, 2] } ] },
            { "property": "scale", "keys": [ { "time": 1, "value": [3, 3, 3] }, { "time": 1.5, "value": [4, 4, 4] } ] },
            { "property": "euler", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 2, "value": [0, 80, 0] } ] } ] } ] })");
    struct Expect {
        Vector3 position;
        float level, scale;
    };
    // At 0.75 the position is a quarter of the way from the key at 0.5 to the one at 1.5, so 0.25
    // * (2, 4, -2) = (0.5, 1, -0.5). The level runs from 0 to 1 over 2 s and is t / 2. At 1.25 the
    // second scale clip is halfway from 3 to 4.
    const Expect expected[] = {
        {{0, 0, 0}, 0.125f, 1.5f},        // 0.25: before the first position key
        {{0, 0, 0}, 0.25f, 2},            // 0.5
        {{0.5f, 1, -0.5f}, 0.375f, 2},    // 0.75: the first scale clip holds its last key
        {{1, 2, -1}, 0.5f, 3},            // 1.0: the second takes over from its first key
        {{1.5f, 3, -1.5f}, 0.625f, 3.5f}, // 1.25
        {{2, 4, -2}, 0.75f, 4},           // 1.5
        {{2, 4, -2}, 0.875f, 4},          // 1.75: after the last key
    };
    for (const Expect& e : expected) {
        Frames(1);
        const double t = director->time();
        EXPECT_EQ(bird->transform()->localPosition, e.position) << "at " << t;
        EXPECT_EQ(bird->GetComponent<CueProbe>()->level, e.level) << "at " << t;
        EXPECT_EQ(title->transform()->localScale, (Vector3{e.scale, e.scale, e.scale})) << "at " << t;
        // The y angle goes from 0 to 80 over 2 s, which is 40 degrees a second. Only this value is
        // compared with a tolerance.
        EXPECT_NEAR(title->transform()->localEulerAngles().y, 40.0 * t, 1e-3) << "at " << t;
    }
    // A target that goes is skipped; the rest plays on.
    runtime.DestroyImmediate(bird);
    // The eighth frame reaches 2.0, the duration. With no wrapMode in the file the director stops
    // there, and Title keeps the scale of its last key.
    Frames(1);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(title->transform()->localScale, (Vector3{4, 4, 4}));
}

TEST_F(DirectorTest, SignalsAndAudioFireOnceInTimeOrderEvenWhenAFrameJumpsOverSeveral) {
    // Audio writes into the same list as the probes, so the order between audio clips and signals
    // can be checked too.
    runtime.Global<TimelineAudio>().play = [](const std::string& item) { CueNotes().push_back("audio " + item); };
    const auto asset = Timeline(R"({ "duration": 4, "tracks": [
        { "type": "signal", "target": "Title", "clips": [
            { "time": 1, "component": "CueProbe", "operation": "Count", "arg": 7 },
            { "time": 0.1, "component": "CueProbe", "operation": "Say", "arg": "a" },
            { "time": 0.3, "component": "CueProbe", "operation": "Toggle", "arg": true } ] },
        { "type": "audio", "clips": [ { "time": 1.2, "item": "Ding" }, { "time": 0.3, "item": "Pop" } ] },
        { "type": "signal", "target": "/Other", "clips": [
            { "time": 0.2, "component": "CueProbe", "operation": "Level", "arg": 2 },
            { "time": 1.1, "component": "CueProbe", "operation": "Point", "arg": { "ref": "Bird" } },
            { "time": 1.1, "component": "CueProbe", "operation": "Point", "arg": { "ref": "/Other" } } ] },
        { "type": "signal", "target": "Bird", "clips": [ { "time": 3.5, "component": "CueProbe", "operation": "Mark" } ] } ] })");
    director->SetPlayableAsset(asset);
    director->Play();
    // The first frame covers 0.1 and 0.2, which sit in different tracks. The second covers 0.3,
    // where Toggle comes before Pop because its track is earlier in the file.
    Frames(2);
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Say a", "Other:Level 2.000000", "Title:Toggle on", "audio Pop"));
    Frames(1, 1.0);  // 0.5 -> 1.5
    Frames(6);       // -> 3.0
    Frames(1, 1.0);  // -> 4.0, the end
    // Frames after the end must not fire anything again.
    Frames(4);
    // The jump from 0.5 to 1.5 passes the cues at 1, 1.1, 1.1 and 1.2 and fires them in that
    // order; the two at 1.1 keep their file order. "Bird" resolves to Page/Bird although the
    // signal's target is /Other, so a plain path starts at the director's object and not at the
    // target.
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Say a", "Other:Level 2.000000", "Title:Toggle on", "audio Pop",
                                        "Title:Count 7", "Other:Point Page/Bird", "Other:Point Other", "audio Ding",
                                        "Bird:Mark"));
    EXPECT_EQ(director->state(), PlayState::Stopped);

    // Until the audio manager is there, audio clips only say what they would play.
    runtime.Global<TimelineAudio>().play = nullptr;
    director->Play();
    // Play starts over from 0 after the end, so two frames reach 0.5 and pass Pop at 0.3 once
    // more.
    Frames(2);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Info, "Timeline audio: play \"Pop\""));
}

TEST_F(DirectorTest, ClipsAtTimeZeroFireOnTheFirstAdvanceAfterPlayFromTheStart) {
    PlayTimeline(R"({ "duration": 2, "tracks": [ { "type": "signal", "target": "Title", "clips": [
        { "time": 0.5, "component": "CueProbe", "operation": "Say", "arg": "half" },
        { "time": 0, "component": "CueProbe", "operation": "Say", "arg": "zero" } ] } ] })");
    // The step from 0 to 0.25 has to include its own starting point, or the cue at 0 would be
    // lost.
    Frames(1);
    EXPECT_EQ(director->time(), 0.25);  // played between frames: the next frame counts
    Frames(1);
    // The pause falls exactly on 0.5, where "half" has just fired. Resuming must count neither
    // that cue nor the one at 0 again.
    director->Pause();
    director->Resume();
    Frames(1);
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Say zero", "Title:Say half"));

    director->Stop();
    // After a Stop, Play is a fresh start, so the cue at 0 is due again.
    director->Play();
    Frames(1);
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Say zero", "Title:Say half", "Title:Say zero"));

    // Played during a frame's update: it starts at 0 in that frame's timeline phase.
    director->Stop();
    // The script disables itself after its first update, so it calls Play just once.
    other->AddComponent<test::Scripted>()->onUpdate = [this](test::Scripted& self) {
        director->Play();
        self.SetEnabled(false);
    };
    Frames(1);  // the script's first update plays it
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_EQ(director->time(), 0.0);
    // The cue at 0 fires in that same frame, although no timeline time has passed yet.
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Say zero", "Title:Say half", "Title:Say zero", "Title:Say zero"));
    Frames(1);
    EXPECT_EQ(director->time(), 0.25);
}

TEST_F(DirectorTest, PauseKeepsTheTimeAndResumeOrPlayCarriesOn) {
    PlayTimeline(R"({ "duration": 2, "tracks": [ { "type": "signal", "target": "Title", "clips": [
        { "time": 0.9, "component": "CueProbe", "operation": "Mark" } ] } ] })");
    // Three frames end at 0.75, just short of the cue at 0.9. If time moved during the pause, Mark
    // would already be in the notes.
    Frames(3);
    director->Pause();
    EXPECT_EQ(director->state(), PlayState::Paused);
    EXPECT_FALSE(director->isPlaying());
    Frames(2);
    EXPECT_EQ(director->time(), 0.75);
    EXPECT_TRUE(CueNotes().empty());

    director->Resume();
    // The step from 0.75 to 1.0 passes 0.9.
    Frames(1);
    EXPECT_EQ(director->time(), 1.0);
    EXPECT_THAT(CueNotes(), ElementsAre("Title:Mark"));
    director->Pause();
    director->Play();  // after a pause, Play carries on too
    director->Play();  // already playing: nothing
    Frames(1);
    EXPECT_EQ(director->time(), 1.25);

    director->Stop();
    director->Resume();  // only a paused director resumes
    director->Pause();   // only a playing one pauses
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(director->time(), 0.0);
    // Resume, and Play after a pause, each raise played. The second Play in a row, and the Resume
    // and Pause on a stopped director, raise nothing.
    EXPECT_THAT(events, ElementsAre("played", "paused", "played", "paused", "played", "stopped"));
}

TEST_F(DirectorTest, SettingOrClearingTheAssetStopsPlayback) {
    const auto first = Timeline(R"({ "duration": 2, "tracks": [
        { "type": "activation", "target": "Title", "clips": [ { "start": 1, "end": 2 } ] } ] })");
    const auto second = Timeline(R"({ "duration": 5 })");
    director->SetPlayableAsset(first);
    director->Play();
    // At 0.25 the clip that starts at 1 has not begun, so its track keeps Title off. That gives
    // the coming stop something to restore.
    Frames(1);
    ASSERT_FALSE(title->activeSelf());

    director->SetPlayableAsset(second);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_TRUE(title->activeSelf());  // restored by the stop
    EXPECT_EQ(director->duration(), 5.0);
    director->Play();
    Frames(1);
    director->SetPlayableAsset(second);  // the same asset again still stops
    EXPECT_EQ(director->time(), 0.0);
    director->Play();
    director->SetPlayableAsset(nullptr);
    EXPECT_EQ(director->duration(), 0.0);
    // Without an asset Play leaves the state at Stopped and raises no event.
    director->Play();  // nothing to play
    director->SetPlayableAsset(first);  // stopped already: no event
    EXPECT_EQ(director->state(), PlayState::Stopped);
    // The three pairs come from the three changes made while playing: to second, to second again,
    // and to nullptr.
    EXPECT_THAT(events, ElementsAre("played", "stopped", "played", "stopped", "played", "stopped"));
}

// One row of the table below: how the timeline is set up, which frames are run, and what must be
// true after the last of them.
struct WrapCase {
    const char* what;
    double duration;
    const char* assetWrap;
    // When set, it wins over the asset's mode. Empty leaves the asset's own mode in force.
    std::optional<DirectorWrapMode> directorWrap;
    // The length in seconds of each frame, run in this order.
    std::vector<double> frames;
    std::vector<std::string> said;  // the signals, in order: each says its time
    PlayState state;
    double time;
    int stops;
};

// Each case runs on a fresh fixture, so notes and events belong to that case alone.
class DirectorWrapTest : public DirectorTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(DirectorWrapTest, TheEndStopsHoldsOrLoops) {
    const WrapCase& c = GetParam();
    std::string clips;
    // A clip later than the duration makes the load fail, so such clips are left out. With a
    // duration of 0 only the one at "0" remains.
    for (const char* t : {"0", "0.5", "1"})
        if (std::stod(t) <= c.duration)
            clips += std::string(clips.empty() ? "" : ", ") + R"({ "time": )" + t +
                     R"(, "component": "CueProbe", "operation": "Say", "arg": ")" + t + R"(" })";
    director->wrapMode = c.directorWrap;
    PlayTimeline(R"({ "duration": )" + std::to_string(c.duration) + R"(, "wrapMode": ")" + c.assetWrap +
                 R"(", "tracks": [ { "type": "signal", "target": "Title", "clips": [ )" + clips + " ] } ] }");
    for (double dt : c.frames) Frames(1, dt);
    std::vector<std::string> said;
    // Cuts "Title:Say " off the front, which leaves the time the signal was given as its text.
    for (const std::string& note : CueNotes()) said.push_back(note.substr(std::string("Title:Say ").size()));
    EXPECT_THAT(said, ElementsAreArray(c.said));
    EXPECT_EQ(director->state(), c.state);
    EXPECT_EQ(director->time(), c.time);
    EXPECT_EQ(std::count(events.begin(), events.end(), "stopped"), c.stops);
}

// Six frames make 1.5 s, past the end of a one-second timeline. Ten make 2.5 s, which is two
// passes and a half.
const std::vector<double> kSixFrames(6, kFrame), kTenFrames(10, kFrame);

// "none" stops and goes back to 0, while "hold" stays Playing at 1 without a stopped event. A loop
// fires the cue at 1 before the cue at 0 of the next pass. In the case {0.25, 2.25} the second
// frame finishes the first pass, runs the whole second and half of the third, and must give the
// same list as ten short frames. With zero length the cue at 0 fires once: "none" then stops, and
// "loop" stays Playing at 0 without firing again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectorWrapTest,
    ::testing::Values(
        WrapCase{"none", 1, "none", std::nullopt, kSixFrames, {"0", "0.5", "1"}, PlayState::Stopped, 0, 1},
        WrapCase{"hold", 1, "hold", std::nullopt, kSixFrames, {"0", "0.5", "1"}, PlayState::Playing, 1, 0},
        WrapCase{"loop", 1, "loop", std::nullopt, kTenFrames, {"0", "0.5", "1", "0", "0.5", "1", "0", "0.5"},
                 PlayState::Playing, 0.5, 0},
        WrapCase{"loop over whole passes", 1, "loop", std::nullopt, {0.25, 2.25},
                 {"0", "0.5", "1", "0", "0.5", "1", "0", "0.5"}, PlayState::Playing, 0.5, 0},
        WrapCase{"director loops a none asset", 1, "none", DirectorWrapMode::Loop, std::vector<double>(5, kFrame),
                 {"0", "0.5", "1", "0"}, PlayState::Playing, 0.25, 0},
        WrapCase{"director holds a loop asset", 1, "loop", DirectorWrapMode::Hold, kSixFrames, {"0", "0.5", "1"},
                 PlayState::Playing, 1, 0},
        WrapCase{"zero length", 0, "none", std::nullopt, kSixFrames, {"0"}, PlayState::Stopped, 0, 1},
        WrapCase{"zero length cannot loop", 0, "loop", std::nullopt, kSixFrames, {"0"}, PlayState::Playing, 0, 0}),
    test::CaseName());

TEST_F(DirectorTest, PlayOnAwakePlaysWhenFirstEnabledAndADisabledDirectorWaits) {
    const auto asset = Timeline(R"({ "duration": 5 })");
    GameObject* late = runtime.CreateGameObject("Late");
    // Inactive before the directors are added, so playOnAwake and the asset can be set before
    // either is first enabled.
    late->SetActive(false);
    auto* eager = late->AddComponent<PlayableDirector>();
    auto* idle = late->AddComponent<PlayableDirector>();
    idle->playOnAwake = false;
    eager->SetPlayableAsset(asset);
    idle->SetPlayableAsset(asset);
    Frames(1);
    EXPECT_EQ(eager->state(), PlayState::Stopped);

    late->SetActive(true);
    // Play happens within SetActive itself; no frame has run since. eager never sets playOnAwake,
    // so the default is to play.
    EXPECT_EQ(eager->state(), PlayState::Playing);
    EXPECT_EQ(idle->state(), PlayState::Stopped);
    Frames(1);
    // Disabling freezes the time but leaves the state at Playing. The two frames below must not
    // move it from 0.25.
    eager->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(eager->state(), PlayState::Playing);
    EXPECT_EQ(eager->time(), 0.25);
    eager->SetEnabled(true);  // not the first enable: no restart
    Frames(1);
    EXPECT_EQ(eager->time(), 0.5);

    eager->Stop();
    // Play on awake belongs to the first enable only, so switching the object off and on does not
    // restart a stopped director.
    late->SetActive(false);
    late->SetActive(true);
    EXPECT_EQ(eager->state(), PlayState::Stopped);
}

// The directors are advanced in the order they were created. A therefore acts on B and C before
// their turn comes, within the same frame.
TEST_F(DirectorTest, ADirectorDestroyedOrDisabledDuringTheWalkIsSkipped) {
    std::vector<PlayableDirector*> directors;
    for (const char* name : {"A", "B", "C", "D"}) {
        GameObject* root = runtime.CreateGameObject(name);
        root->AddComponent<CueProbe>();
        directors.push_back(root->AddComponent<PlayableDirector>());
    }
    auto say = [](const char* text) {
        return std::string(R"({ "time": 0, "component": "CueProbe", "operation": "Say", "arg": ")") + text + "\" }";
    };
    // Left open after "ref": each use adds the path and the closing braces.
    const std::string remove = R"({ "time": 0, "component": "CueProbe", "operation": "Remove", "arg": { "ref": )";
    const std::string timelines[] = {
        R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [ )" + say("a") + ", " + remove + R"("/B" } } ] },
             { "type": "signal", "target": "/C", "clips": [ { "time": 0, "component": "GameObject", "operation": "SetActive", "arg": false } ] } ] })",
        R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [ )" + say("b") + " ] } ] }",
        R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [ )" + say("c") + " ] } ] }",
        // Destroys its own object part way through its clips.
        R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [ )" + say("d1") + ", " + remove + R"("" } }, )" +
            say("d2") + " ] } ] }",
    };
    for (size_t i = 0; i < directors.size(); ++i) {
        directors[i]->SetPlayableAsset(Timeline(timelines[i]));
        directors[i]->Play();
    }
    // Two of the raw pointers in directors dangle once the frames have run. A Ref can be asked
    // whether its object is still alive.
    const Ref<PlayableDirector> c(directors[2]);
    Frames(2);
    // B and C have cues at 0 too but never get to fire them. D's "d2" is missing because
    // destroying D ends the rest of its own clips.
    EXPECT_THAT(CueNotes(), ElementsAre("A:Say a", "A:Remove", "D:Say d1", "D:Remove"));
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    EXPECT_EQ(GameObject::Find("D"), nullptr);
    ASSERT_TRUE(c.alive());
    EXPECT_EQ(c->state(), PlayState::Playing);  // inactive: waits
    // Page counts although it never played, and C although it is inactive. Destroyed directors
    // leave the registry.
    EXPECT_EQ(DirectorRegistry::Get().size(), 3u);  // Page, A and C
}

TEST_F(DirectorTest, ASignalMayStopItsOwnDirector) {
    // Inactive before Play, so that the restore by Stop differs from what the activation clip
    // shows.
    title->SetActive(false);
    PlayTimeline(R"({ "duration": 2, "tracks": [
        { "type": "activation", "target": "Title", "clips": [ { "start": 0, "end": 2 } ] },
        { "type": "signal", "clips": [ { "time": 0.5, "component": "PlayableDirector", "operation": "Stop" } ] },
        { "type": "signal", "target": "Title", "clips": [ { "time": 0.5, "component": "CueProbe", "operation": "Mark" } ] } ] })");
    Frames(1);
    EXPECT_TRUE(title->activeSelf());
    // The first of these frames reaches 0.5. Its first signal has no target, so it goes to Page
    // and stops the director while both signals at 0.5 are due.
    Frames(3);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_FALSE(title->activeSelf());
    EXPECT_TRUE(CueNotes().empty());  // the clip after the stop did not fire
    EXPECT_THAT(events, ElementsAre("played", "stopped"));
}

TEST_F(DirectorTest, TheTraceNamesPlaysPausesStopsEndsAndSignals) {
    std::vector<std::string> trace;
    DirectorRegistry::Get().trace = [&trace](const std::string& line) { trace.push_back(line); };
    PlayTimeline(R"({ "duration": 0.5, "tracks": [ { "type": "signal", "target": "Title", "clips": [
        { "time": 0.25, "component": "CueProbe", "operation": "Say", "arg": "x" } ] } ] })");
    Frames(1);
    director->Pause();
    director->Resume();
    Frames(1);
    director->Play();
    director->Stop();
    // Reaching the end is traced as "ended" and a call to Stop as "stopped", although listeners
    // get the same event for both. Resume is traced as "played", like a fresh Play.
    EXPECT_THAT(trace, ElementsAre("director Page played", "signal CueProbe.Say on Page/Title", "director Page paused",
                                   "director Page played", "director Page ended", "director Page played",
                                   "director Page stopped"));
}

}  // namespace
}  // namespace lp
