// Directors loaded from scene files: settings and state by name, and the load-time check that
// every path of the timeline leads somewhere from the director's object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cue_probe.h"
#include "platform/engine/load_check.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/runtime.h"
#include "platform/timeline/playable_director.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DirectorSceneTest : public ::testing::Test {
protected:
    // The notes are static and outlive each test, so they are cleared here to keep one test's
    // calls out of the next.
    DirectorSceneTest() : runtime(RuntimeOptions{content.root(), content.data()}) { test::CueNotes().clear(); }

    // Declared before the runtime, which is built from its folders and must be destroyed first.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(DirectorSceneTest, ADirectorFromASceneBindsItsPathsPlaysOnAwakeAndIsDrivenByName) {
    // Written before the scene is loaded, because loading reads the timeline. A plain target such
    // as Title is looked up below the director's object; one with a leading slash starts at the
    // roots of the scene. The animation names the abstract component type although the object
    // carries the concrete one.
    content.Write("timelines/intro.timeline.json", R"({ "duration": 1, "tracks": [
        { "type": "activation", "target": "Title", "clips": [ { "start": 0, "end": 0.5 } ] },
        { "type": "animation", "target": "Title", "clips": [
            { "property": "field", "component": "AbstractCueProbe", "field": "gain",
              "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 2 } ] } ] },
        { "type": "signal", "target": "/Other", "clips": [
            { "time": 0, "component": "CueProbe", "operation": "Point", "arg": { "ref": "/Page/Intro/Title" } } ] } ] })");
    content.Write("timelines/quiet.timeline.json", R"({ "duration": 1 })");
    content.Scene("Book", R"({ "name": "Book", "objects": [
        { "name": "Page", "children": [
            { "name": "Intro",
              "components": [ { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/intro.timeline.json" },
                                "wrapMode": "hold" } ],
              "children": [ { "name": "Title", "active": false, "components": [ { "type": "ConcreteCueProbe" } ] } ] },
            { "name": "Quiet", "components": [ { "type": "PlayableDirector", "playOnAwake": false,
                                                 "playableAsset": { "asset": "timelines/quiet.timeline.json" } } ] } ] },
        { "name": "Other", "components": [ { "type": "CueProbe" } ] } ] })");
    runtime.scenes().LoadSceneNow("Book");
    GameObject* intro = GameObject::Find("Page/Intro");
    ASSERT_NE(intro, nullptr);
    auto* director = intro->GetComponent<PlayableDirector>();
    GameObject* title = intro->transform()->Find("Title")->gameObject();
    // The director is already playing when the load returns, before the first step.
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_EQ(GameObject::Find("Page/Quiet")->GetComponent<PlayableDirector>()->state(), PlayState::Stopped);

    // A quarter of a second lies inside the activation clip, which ends at 0.5, so Title becomes
    // active. The gain goes from 0 to 2 in one second and has reached 2 * 0.25 = 0.5. The signal
    // at time 0 fires in this first step too.
    runtime.Step(0.25);
    EXPECT_TRUE(title->activeSelf());
    EXPECT_EQ(title->GetComponent<test::ConcreteCueProbe>()->gain, 0.5f);
    EXPECT_THAT(test::CueNotes(), ElementsAre("Other:Point Page/Intro/Title"));

    const TypeInfo& type = *Registry::Get().Find("PlayableDirector");
    // Reads a setting as JSON through the registry, the way named access does. The name must be a
    // registered field, since the lookup isn't checked for null.
    auto read = [&](const char* name) { return type.FindField(name)->write(*director); };
    EXPECT_EQ(read("state"), "Playing");
    EXPECT_EQ(read("time"), 0.25);
    EXPECT_EQ(read("duration"), 1.0);
    EXPECT_EQ(read("wrapMode"), "hold");
    EXPECT_EQ(read("playOnAwake"), true);
    EXPECT_EQ(read("playableAsset"), (Json{{"asset", "timelines/intro.timeline.json"}}));

    std::string error;
    EXPECT_TRUE(InvokeByName(*director, type, "Pause", Arg::None(), &error)) << error;
    EXPECT_EQ(read("state"), "Paused");
    EXPECT_TRUE(InvokeByName(*director, type, "Resume", Arg::None(), &error)) << error;
    // Five steps would carry the time from 0.25 to 1.5, but the wrap mode holds it at the duration
    // of 1 and the director still counts as playing. Title is inactive again because its clip
    // ended at 0.5.
    for (int i = 0; i < 5; ++i) runtime.Step(0.25);
    EXPECT_EQ(read("state"), "Playing");  // held at the end
    EXPECT_EQ(read("time"), 1.0);
    EXPECT_FALSE(title->activeSelf());
    EXPECT_TRUE(InvokeByName(*director, type, "Stop", Arg::None(), &error)) << error;
    EXPECT_EQ(read("state"), "Stopped");
    EXPECT_FALSE(title->activeSelf());  // as it was before Play
    EXPECT_TRUE(InvokeByName(*director, type, "Play", Arg::None(), &error)) << error;
    EXPECT_EQ(read("state"), "Playing");
}

// One faulty timeline with the message it must produce. The surrounding scene is the same for
// every case.
struct BadDirectorScene {
    const char* what;
    const char* timeline;  // timelines/bad.timeline.json
    // Pasted straight after the director's entry in the component list, so it must be empty or
    // begin with a comma.
    const char* page;      // the components of Page/Intro, beside its director
    // Each part has to occur somewhere in the message, in no particular order.
    std::vector<const char*> problem;  // parts of the problem
};

class DirectorSceneBadInput : public DirectorSceneTest, public ::testing::WithParamInterface<BadDirectorScene> {};

TEST_P(DirectorSceneBadInput, TheSceneFailsAtTheDirectorsSettingAndLoadsNothing) {
    const BadDirectorScene& bad = GetParam();
    content.Write("timelines/bad.timeline.json", bad.timeline);
    content.Scene("Bad", std::string(R"({ "name": "Bad", "objects": [
        { "name": "Page", "children": [
            { "name": "Intro", "components": [
                { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/bad.timeline.json" } } )") +
                         bad.page + R"( ],
              "children": [ { "name": "Title", "components": [ { "type": "ConcreteCueProbe" } ] } ] } ] },
        { "name": "Other" } ] })");
    // Counted before the load so that the check at the end can show that no object of the failed
    // scene was left behind.
    const size_t before = runtime.liveObjectCount();
    try {
        runtime.scenes().LoadSceneNow("Bad");
        FAIL() << "loaded " << bad.what;
    } catch (const LoadError& e) {
        EXPECT_THAT(e.file(), HasSubstr("Bad.json"));
        // The path leads to the setting in the scene file even when the fault lies inside the
        // timeline. The place within the timeline is given in the problem's text.
        EXPECT_EQ(e.jsonPath(), "/objects/0/children/0/components/0/playableAsset") << e.what();
        for (const char* part : bad.problem) EXPECT_THAT(e.problem(), HasSubstr(part));
    }
    EXPECT_EQ(runtime.liveObjectCount(), before);
}

// The numbers in the expected places follow the order in the file, not in time: the signal case
// lists the clip at time 1 first, so the faulty one at time 0 is clips/1. That case also shows
// that GameObject can be named as a component on an object that has none listed. The field "steps"
// is refused because it is an int, while the float "gain" beside it can be animated. Faults within
// the timeline itself start with its file name, whereas references that lead nowhere are reported
// as broken references.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectorSceneBadInput,
    ::testing::Values(
        BadDirectorScene{"missing relative target",
                         R"({ "duration": 1, "tracks": [ { "type": "audio" },
                              { "type": "activation", "target": "Gone", "clips": [ { "start": 0, "end": 1 } ] } ] })",
                         "",
                         {"broken reference in timeline \"timelines/bad.timeline.json\" at /tracks/1/target",
                          "no object at \"Gone\" below \"Page/Intro\""}},
        BadDirectorScene{"missing scene path",
                         R"({ "duration": 1, "tracks": [ { "type": "activation", "target": "/Page/Title" } ] })", "",
                         {"at /tracks/0/target", "no object at \"/Page/Title\""}},
        BadDirectorScene{"signal target without the component",
                         R"({ "duration": 1, "tracks": [ { "type": "signal", "target": "/Other", "clips": [
                              { "time": 1, "component": "GameObject", "operation": "SetActive", "arg": true },
                              { "time": 0, "component": "CueProbe", "operation": "Mark" } ] } ] })",
                         "", {"at /tracks/0/clips/1/component", "\"Other\" has no CueProbe component"}},
        BadDirectorScene{"animated component missing",
                         R"({ "duration": 1, "tracks": [ { "type": "animation", "clips": [
                              { "property": "field", "component": "CueProbe", "field": "level", "keys": [ { "time": 0, "value": 1 } ] } ] } ] })",
                         "", {"at /tracks/0/clips/0/component", "\"Page/Intro\" has no CueProbe component"}},
        BadDirectorScene{"abstract field that is not a number",
                         R"({ "duration": 1, "tracks": [ { "type": "animation", "target": "Title", "clips": [
                              { "property": "field", "component": "AbstractCueProbe", "field": "steps", "keys": [ { "time": 0, "value": 1 } ] } ] } ] })",
                         "", {"at /tracks/0/clips/0/field", "AbstractCueProbe.steps is not a number setting"}},
        BadDirectorScene{"missing object argument",
                         R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [
                              { "time": 0, "component": "CueProbe", "operation": "Point", "arg": { "ref": "Ghost" } } ] } ] })",
                         R"(, { "type": "CueProbe" })", {"at /tracks/0/clips/0/arg", "no object at \"Ghost\" below \"Page/Intro\""}},
        BadDirectorScene{"a problem inside the timeline",
                         R"({ "duration": 1, "tracks": [ { "type": "signal", "clips": [
                              { "time": 0, "component": "CueProbe", "operation": "Explode" } ] } ] })",
                         "", {"timelines/bad.timeline.json: at /tracks/0/clips/0/operation: CueProbe has no operation \"Explode\""}},
        BadDirectorScene{"not a timeline", "[]", "", {"timelines/bad.timeline.json: expected a timeline"}}),
    test::CaseName());

TEST_F(DirectorSceneTest, AMissingTimelineFileFailsAtTheSetting) {
    // The named timeline isn't written at all, so the load must fail with the missing file's path
    // and point at the setting that asked for it.
    content.Scene("Bad", R"({ "name": "Bad", "objects": [ { "name": "Page", "components": [
        { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/none.timeline.json" } } ] } ] })");
    try {
        runtime.scenes().LoadSceneNow("Bad");
        FAIL() << "loaded a scene whose timeline is missing";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.jsonPath(), "/objects/0/components/0/playableAsset");
        EXPECT_THAT(e.problem(), HasSubstr("missing file \"timelines/none.timeline.json\""));
    }
}

// Checking mode (lumipage check): every problem of the timeline, inside the file and in what it
// names, each reported at the director's setting; the clips that could be read stay.
TEST_F(DirectorSceneTest, ACheckingLoadReportsEveryProblemOfTheTimelineAtTheSetting) {
    // Holds five faults at once: a misspelt target, an unknown track type, an audio clip at 5 in a
    // timeline that lasts 2, a misspelt scene path and a misspelt operation. Each needs its own
    // report, so none may hide another.
    content.Write("timelines/bad.timeline.json", R"({ "duration": 2, "tracks": [
        { "type": "activation", "target": "Titel", "clips": [ { "start": 0, "end": 1 } ] },
        { "type": "activaton", "target": "Title" },
        { "type": "audio", "clips": [ { "time": 5, "item": "Pop" }, { "time": 1, "item": "Chime" } ] },
        { "type": "signal", "target": "/Pag", "clips": [ { "time": 1, "component": "GameObject", "operation": "SetActiv", "arg": true } ] } ] })");
    const SceneFile scene = ParseSceneText(R"({ "name": "Check", "objects": [
        { "name": "Page", "children": [
            { "name": "Intro", "components": [
                { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/bad.timeline.json" } } ],
              "children": [ { "name": "Title" } ] } ] } ] })",
                                           "Check.json");
    LoadCheck check;
    // With a LoadCheck passed in, problems are collected in it and the objects are still created.
    // An ordinary load throws a LoadError instead.
    const std::vector<GameObject*> roots = InstantiateScene(runtime, scene, runtime.assets(), &check);
    std::vector<std::string> found;
    for (const LoadError& e : check.problems) {
        EXPECT_EQ(e.jsonPath(), "/objects/0/children/0/components/0/playableAsset");
        // Problem and suggestion are joined into one string, so a single matcher can check the
        // message and the proposed spelling together.
        found.push_back(e.problem() + " | " + e.suggestion());
    }
    // The order of the reports is left open; what counts is that these five are there and no
    // others.
    EXPECT_THAT(found, ::testing::UnorderedElementsAre(
                           HasSubstr("at /tracks/1/type: unknown track type \"activaton\""),
                           HasSubstr("at /tracks/2/clips/0/time: after the end of the timeline"),
                           HasSubstr("at /tracks/3/clips/0/operation: GameObject has no operation \"SetActiv\" | SetActive"),
                           AllOf(HasSubstr("at /tracks/0/target: no object at \"Titel\" below \"Page/Intro\""),
                                 HasSubstr("| Title")),
                           AllOf(HasSubstr("at /tracks/3/target: no object at \"/Pag\""), HasSubstr("| /Page"))));
    ASSERT_EQ(roots.size(), 1u);
    const auto* director = roots[0]->transform()->Find("Intro")->gameObject()->GetComponent<PlayableDirector>();
    // The director keeps its timeline despite the faults, and the checks below look at what is
    // left of it.
    ASSERT_TRUE(director && director->playableAsset());
    const TimelineAsset& timeline = *director->playableAsset();
    ASSERT_EQ(timeline.tracks.size(), 3u);  // the track of unknown type is left out
    // The clip at time 5 is dropped because it lies after the end, and the one at time 1 stays.
    ASSERT_EQ(timeline.tracks[1].audio.size(), 1u);
    EXPECT_EQ(timeline.tracks[1].audio[0].item, "Chime");
    // Leaving out the unknown track moves the audio track from place 2 to place 1. Its source
    // still gives the place in the file, which is why a later report can name /tracks/3 for the
    // signal track.
    EXPECT_EQ(timeline.tracks[1].source, 2u);
    // These roots were created directly and not through the scene manager, so the test discards
    // them itself.
    runtime.DiscardStaged(roots[0]);
}

}  // namespace
}  // namespace lp
