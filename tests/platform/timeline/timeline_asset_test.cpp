/*
 * Loads timeline JSON through the runtime's asset loader and checks the TimelineAsset that comes
 * out, or the error when the text is bad. A good file must give tracks in file order, with clips
 * and keys sorted by time, component and operation names resolved, and one merged list of audio
 * and signal cues. Sampling is tested on a clip built by hand, without a file. The bad inputs
 * share one parameterised test that compares the file, the JSON path and the problem reported.
 */
#include "platform/timeline/timeline_asset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cue_probe.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// No scene objects are created here. Object paths in a timeline are kept as text, so they load
// without anything to point at.
class TimelineAssetTest : public ::testing::Test {
protected:
    TimelineAssetTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}

    // Writes before it loads, and the same name means the same path, so a second call replaces the
    // first text. Errors from the loader pass through to the caller.
    std::shared_ptr<TimelineAsset> Load(const std::string& name, const std::string& json) {
        content.Write("timelines/" + name + ".timeline.json", json);
        return runtime.assets().Load<TimelineAsset>("timelines/" + name + ".timeline.json");
    }

    // Has to be declared before runtime, whose construction reads its folders.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(TimelineAssetTest, ReadsEveryTrackKindResolvesNamesAndSortsClips) {
    // Needed before the load below: a signal in intro names this file as its argument, and a
    // missing file there is a load error.
    content.Write("timelines/next.timeline.json", R"({ "duration": 1 })");
    // Clips and keys are out of order in several tracks, and two signals share the time 1, so the
    // checks below can tell sorting by time from plain file order.
    const auto asset = Load("intro", R"({
      // comments are allowed
      "duration": 3, "wrapMode": "loop",
      "tracks": [
        { "type": "activation", "target": "Title", "clips": [ { "start": 2, "end": 3 }, { "start": 0, "end": 1 } ] },
        { "type": "animation", "clips": [
            { "property": "scale", "keys": [ { "time": 2, "value": [3, 3, 3] } ] },
            { "property": "position", "keys": [ { "time": 1, "value": [1, 2, 3] }, { "time": 0.5, "value": [0, 0, 0] } ] },
            { "property": "field", "component": "CueProbe", "field": "level", "keys": [ { "time": 0, "value": 0.5 } ] },
            { "property": "scale", "keys": [ { "time": 0.25, "value": [2, 2, 2] } ] } ] },
        { "type": "audio", "clips": [ { "time": 1, "item": "Pop" } ] },
        { "type": "signal", "target": "/Other", "clips": [
            { "time": 1, "component": "CueProbe", "operation": "Say", "arg": "hi" },
            { "time": 0.5, "component": "CueProbe", "operation": "Level", "arg": 2 },
            { "time": 1, "component": "GameObject", "operation": "SetActive", "arg": false },
            { "time": 0, "component": "CueProbe", "operation": "Point", "arg": { "ref": "Title/Star" } },
            { "time": 2, "component": "PlayableDirector", "operation": "SetPlayableAsset",
              "arg": { "asset": "timelines/next.timeline.json" } },
            { "time": 3, "component": "CueProbe", "operation": "Mark" } ] } ] })");

    EXPECT_EQ(asset->path, "timelines/intro.timeline.json");
    // The name is the file name without its folder and without ".timeline.json".
    EXPECT_EQ(asset->name, "intro");
    EXPECT_EQ(asset->duration, 3.0);
    EXPECT_EQ(asset->wrapMode, DirectorWrapMode::Loop);
    ASSERT_EQ(asset->tracks.size(), 4u);

    // Tracks stay in the order of the file; only what is inside them gets sorted.
    const TimelineTrack& activation = asset->tracks[0];
    EXPECT_EQ(activation.type, TrackType::Activation);
    EXPECT_EQ(activation.target, "Title");
    ASSERT_EQ(activation.activations.size(), 2u);
    // The clip starting at 0 is second in the file and comes first after loading.
    EXPECT_EQ(activation.activations[0].start, 0.0);
    EXPECT_EQ(activation.activations[1].start, 2.0);

    const TimelineTrack& animation = asset->tracks[1];
    EXPECT_EQ(animation.target, "");
    ASSERT_EQ(animation.animations.size(), 4u);
    // A clip's start is the time of its earliest key. The position clip lists keys at 1 and 0.5,
    // so it starts at 0.5 and lands between the scale clips at 0.25 and 2.
    std::vector<double> starts;
    for (const AnimationClip& clip : animation.animations) starts.push_back(clip.start());
    EXPECT_THAT(starts, ElementsAre(0.0, 0.25, 0.5, 2.0));
    const AnimationClip& field = animation.animations[0];
    ASSERT_EQ(field.property, AnimatedProperty::Field);
    // The name in the file has become the registry's own entry, so playback needs no lookup by
    // text.
    EXPECT_EQ(field.component, Registry::Get().Find("CueProbe"));
    EXPECT_EQ(field.field->name, "level");
    // A plain number is kept in the x of the vector that every key holds.
    EXPECT_EQ(field.keys[0].value.x, 0.5f);
    // The first scale clip leads its property; the later one takes over from its first key.
    EXPECT_EQ(animation.animations[1].property, AnimatedProperty::Scale);
    EXPECT_TRUE(animation.animations[1].leadsChannel);
    EXPECT_FALSE(animation.animations[3].leadsChannel);
    // Leading is counted per property. Position has a single clip, so it leads although two clips
    // of other properties start earlier.
    EXPECT_TRUE(animation.animations[2].leadsChannel);
    EXPECT_EQ(animation.animations[2].keys[0].time, 0.5);  // keys sorted too
    // The values moved along with their times when the keys were sorted.
    EXPECT_EQ(animation.animations[2].keys[1].value, (Vector3{1, 2, 3}));
    // source keeps the clip's index in the file. This one is at index 2 after sorting but was
    // written second, so it is 1.
    EXPECT_EQ(animation.animations[2].source, 1u);

    const TimelineTrack& signals = asset->tracks[3];
    ASSERT_EQ(signals.signals.size(), 6u);
    std::vector<std::string> order;
    for (const SignalClip& s : signals.signals) order.push_back(s.operationName);
    // Say and SetActive are both at 1 and keep the order they have in the file, so the sort must
    // be stable.
    EXPECT_THAT(order, ElementsAre("Point", "Level", "Say", "SetActive", "SetPlayableAsset", "Mark"));
    // The path stays as written; there is no Title/Star in this runtime to find.
    EXPECT_EQ(signals.signals[0].argRef.path, "Title/Star");
    EXPECT_EQ(signals.signals[0].operation->arg, ArgKind::Object);
    EXPECT_EQ(signals.signals[1].operation->arg, ArgKind::Float);  // a whole number fits a float parameter
    EXPECT_EQ(signals.signals[1].arg.f, 2.f);
    EXPECT_EQ(signals.signals[2].arg.s, "hi");
    // A signal can address the GameObject itself: that name has a registry entry like a
    // component's.
    EXPECT_EQ(signals.signals[3].component, Registry::Get().Find("GameObject"));
    // An asset argument is loaded together with the timeline, so it is ready before the signal
    // ever fires.
    ASSERT_TRUE(signals.signals[4].arg.asset);
    EXPECT_EQ(signals.signals[4].arg.asset->path, "timelines/next.timeline.json");
    EXPECT_EQ(signals.signals[5].operation->arg, ArgKind::None);

    // Audio and signals in one firing order: by time, ties in track then file order.
    std::vector<std::pair<double, uint32_t>> cues;
    for (const TimelineCue& cue : asset->cues) cues.emplace_back(cue.time, cue.track);
    // Seven cues: one audio clip and six signals. Activation and animation tracks add none. At 1.0
    // the audio clip of track 2 comes before the two signals of track 3.
    EXPECT_THAT(cues, ElementsAre(std::pair{0.0, 3u}, std::pair{0.5, 3u}, std::pair{1.0, 2u}, std::pair{1.0, 3u},
                                  std::pair{1.0, 3u}, std::pair{2.0, 3u}, std::pair{3.0, 3u}));
    // A cue's clip is an index into the sorted list. Say was written first but sits at index 2
    // after sorting; index 0 would give Point.
    EXPECT_EQ(asset->tracks[asset->cues[3].track].signals[asset->cues[3].clip].operationName, "Say");
}

TEST_F(TimelineAssetTest, SamplesLinearlyExactAtKeysAndHoldsOutside) {
    // Built directly, so no loader sorts the keys. They are given in time order, as a loaded clip
    // would have them.
    AnimationClip clip;
    // Two keys share the time 1.5 with different values, which makes a jump in the middle of the
    // clip.
    clip.keys = {{0.5, {0, 0, 0}}, {1.5, {2, 4, -2}}, {1.5, {8, 8, 8}}, {2.5, {9, 9, 9}}};
    EXPECT_EQ(clip.Sample(0.0), (Vector3{0, 0, 0}));
    EXPECT_EQ(clip.Sample(0.5), (Vector3{0, 0, 0}));
    // A quarter of the way from 0.5 to 1.5, so a quarter of (2, 4, -2).
    EXPECT_EQ(clip.Sample(0.75), (Vector3{0.5f, 1, -0.5f}));
    EXPECT_EQ(clip.Sample(1.0), (Vector3{1, 2, -1}));
    EXPECT_EQ(clip.Sample(1.5), (Vector3{8, 8, 8}));  // two keys at one time: a jump to the later
    // Halfway from 1.5 to 2.5. The segment has to start from the later of the two keys at 1.5: 8
    // and 9 give 8.5, while starting from (2, 4, -2) would not.
    EXPECT_EQ(clip.Sample(2.0), (Vector3{8.5f, 8.5f, 8.5f}));
    EXPECT_EQ(clip.Sample(2.5), (Vector3{9, 9, 9}));
    // Past the last key its value holds; nothing is extrapolated.
    EXPECT_EQ(clip.Sample(7.0), (Vector3{9, 9, 9}));
}

TEST_F(TimelineAssetTest, AFailedLoadLeavesNothingBehindAndAFixedFileLoads) {
    // A file that does not exist is reported as an AssetError. One that exists but holds a bad
    // timeline gives a LoadError, as on the next line.
    EXPECT_THROW(runtime.assets().Load<TimelineAsset>("timelines/none.timeline.json"), AssetError);
    EXPECT_THROW(Load("fix", R"({ "duration": 1, "tracks": [ { "type": "video" } ] })"), LoadError);
    // The same path as the failed load. If a half-built asset or the failure itself were
    // remembered under that path, this call could not return the new content.
    const auto fixed = Load("fix", R"({ "duration": 1, "tracks": [ { "type": "audio" } ] })");
    // A track may leave out its clips and still counts as a track.
    ASSERT_EQ(fixed->tracks.size(), 1u);
    EXPECT_EQ(fixed->tracks[0].type, TrackType::Audio);
}

// One kind of broken file and the error it must give.
struct BadTimeline {
    const char* what;
    // The full text of the file, written out as it stands, so it may even be broken JSON.
    std::string text;
    const char* path;     // JSON path the message names
    const char* problem;  // part of the problem
};

// Reuses the fixture's Load, so bad files take the same route as good ones.
class TimelineAssetBadInput : public TimelineAssetTest, public ::testing::WithParamInterface<BadTimeline> {};

TEST_P(TimelineAssetBadInput, FailsWithTheFileThePathAndTheProblem) {
    const BadTimeline& bad = GetParam();
    try {
        // Has to throw. If it returns, the FAIL below reports which case was wrongly accepted.
        Load("bad", bad.text);
        FAIL() << "loaded " << bad.what;
    } catch (const LoadError& e) {
        // The file is the one being loaded even when the trouble lies with another. In the case of
        // the missing gone.timeline.json the error still names bad.timeline.json, where the
        // reference stands.
        EXPECT_EQ(e.file(), "timelines/bad.timeline.json");
        // The path must match exactly, but the problem only has to contain the expected words, so
        // its wording can grow around them.
        EXPECT_EQ(e.jsonPath(), bad.path) << e.what();
        EXPECT_THAT(e.problem(), HasSubstr(bad.problem)) << e.what();
    }
}

// One track in a timeline of two seconds.
std::string OneTrack(const std::string& track) { return R"({ "duration": 2, "tracks": [ )" + track + " ] }"; }

// Path indexes count from 0 in file order: the second audio clip, at 2.5 s, is
// /tracks/0/clips/1/time. A missing key is reported at the place where it should be, but a missing
// argument at the operation that needs it. Some rows have an empty keys list besides their bad
// component or field. They expect the component or field error, so those checks must come before
// the one on keys. The last row names itself because the test loads every text as
// timelines/bad.timeline.json; renaming that file would break the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineAssetBadInput,
    ::testing::Values(
        BadTimeline{"not JSON", R"({ "duration": )", "", "not valid JSON"},
        BadTimeline{"not an object", R"([1, 2])", "", "expected a timeline, got an array"},
        BadTimeline{"no duration", R"({ "tracks": [] })", "/duration", "missing"},
        BadTimeline{"negative duration", R"({ "duration": -1 })", "/duration", "cannot be negative"},
        BadTimeline{"duration not a number", R"({ "duration": "long" })", "/duration", "expected a number"},
        BadTimeline{"unknown key", R"({ "duration": 1, "lenght": 2 })", "/lenght", "unknown key \"lenght\""},
        BadTimeline{"unknown wrap mode", R"({ "duration": 1, "wrapMode": "bounce" })", "/wrapMode",
                    "expected one of none, hold, loop"},
        BadTimeline{"tracks not a list", R"({ "duration": 1, "tracks": {} })", "/tracks", "expected a list of tracks"},
        BadTimeline{"track without type", OneTrack(R"({ "clips": [] })"), "/tracks/0/type", "missing"},
        BadTimeline{"unknown track type", OneTrack(R"({ "type": "video" })"), "/tracks/0/type",
                    "unknown track type \"video\" (activation, animation, audio, signal)"},
        BadTimeline{"unknown track key", OneTrack(R"({ "type": "signal", "clip": [] })"), "/tracks/0/clip",
                    "unknown key \"clip\" (a track has type, target, clips)"},
        BadTimeline{"audio with a target", OneTrack(R"({ "type": "audio", "target": "Speaker" })"), "/tracks/0/target",
                    "an audio track has no target"},
        BadTimeline{"clips not a list", OneTrack(R"({ "type": "audio", "clips": 3 })"), "/tracks/0/clips",
                    "expected a list of clips"},
        BadTimeline{"clip not an object", OneTrack(R"({ "type": "audio", "clips": [ "Pop" ] })"), "/tracks/0/clips/0",
                    "expected an audio clip, got the string \"Pop\""},
        BadTimeline{"activation ends before it starts", OneTrack(R"({ "type": "activation", "clips": [ { "start": 1, "end": 0.5 } ] })"),
                    "/tracks/0/clips/0/end", "the clip ends before it starts"},
        BadTimeline{"activation without end", OneTrack(R"({ "type": "activation", "clips": [ { "start": 1 } ] })"),
                    "/tracks/0/clips/0/end", "missing"},
        BadTimeline{"clip after the end", OneTrack(R"({ "type": "audio", "clips": [ { "time": 1, "item": "A" }, { "time": 2.5, "item": "B" } ] })"),
                    "/tracks/0/clips/1/time", "after the end of the timeline (2 s)"},
        BadTimeline{"negative time", OneTrack(R"({ "type": "audio", "clips": [ { "time": -0.5, "item": "A" } ] })"),
                    "/tracks/0/clips/0/time", "a time cannot be negative"},
        BadTimeline{"unknown clip key", OneTrack(R"({ "type": "audio", "clips": [ { "time": 0, "item": "A", "volume": 1 } ] })"),
                    "/tracks/0/clips/0/volume", "unknown key \"volume\" (an audio clip has time, item)"},
        BadTimeline{"empty audio item", OneTrack(R"({ "type": "audio", "clips": [ { "time": 0, "item": "" } ] })"),
                    "/tracks/0/clips/0/item", "needs the name of an audio item"},
        BadTimeline{"unknown property", OneTrack(R"({ "type": "animation", "clips": [ { "property": "rotation", "keys": [] } ] })"),
                    "/tracks/0/clips/0/property", "unknown property \"rotation\" (position, euler, scale, field)"},
        BadTimeline{"no keys", OneTrack(R"({ "type": "animation", "clips": [ { "property": "position" } ] })"),
                    "/tracks/0/clips/0/keys", "missing"},
        BadTimeline{"empty keys", OneTrack(R"({ "type": "animation", "clips": [ { "property": "position", "keys": [] } ] })"),
                    "/tracks/0/clips/0/keys", "an animation clip needs at least one key"},
        BadTimeline{"key value of the wrong shape",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "position", "keys": [ { "time": 0, "value": [1, 2] } ] } ] })"),
                    "/tracks/0/clips/0/keys/0/value", "expected 3 numbers in an array"},
        BadTimeline{"key after the end",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "scale", "keys": [ { "time": 0, "value": [1, 1, 1] }, { "time": 3, "value": [1, 1, 1] } ] } ] })"),
                    "/tracks/0/clips/0/keys/1/time", "after the end of the timeline"},
        BadTimeline{"unknown key in a key",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "scale", "keys": [ { "time": 0, "value": [1, 1, 1], "ease": "in" } ] } ] })"),
                    "/tracks/0/clips/0/keys/0/ease", "unknown key \"ease\" (a key has time, value)"},
        BadTimeline{"transform animation naming a component",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "position", "component": "CueProbe", "keys": [] } ] })"),
                    "/tracks/0/clips/0/component", "only a \"field\" animation names a component and a field"},
        BadTimeline{"field animation of an unknown type",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "Nope", "field": "x", "keys": [] } ] })"),
                    "/tracks/0/clips/0/component", "unknown component type \"Nope\""},
        BadTimeline{"field animation without a field",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "missing"},
        BadTimeline{"unknown field",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "volume", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "CueProbe has no setting \"volume\""},
        BadTimeline{"whole-number field",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "count", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "CueProbe.count is not a number setting"},
        BadTimeline{"text field",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "label", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "CueProbe.label is not a number setting"},
        BadTimeline{"vector field",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "offset", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "CueProbe.offset is not a number setting"},
        BadTimeline{"state is not a setting",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "stateLevel", "keys": [] } ] })"),
                    "/tracks/0/clips/0/field", "\"stateLevel\" is CueProbe state, not an authored setting"},
        BadTimeline{"field key that is not a number",
                    OneTrack(R"({ "type": "animation", "clips": [ { "property": "field", "component": "CueProbe", "field": "level", "keys": [ { "time": 0, "value": [1, 2, 3] } ] } ] })"),
                    "/tracks/0/clips/0/keys/0/value", "expected a number"},
        BadTimeline{"signal of an unknown type",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "Nope", "operation": "Mark" } ] })"),
                    "/tracks/0/clips/0/component", "unknown component type \"Nope\""},
        BadTimeline{"signal without a time",
                    OneTrack(R"({ "type": "signal", "clips": [ { "component": "CueProbe", "operation": "Mark" } ] })"),
                    "/tracks/0/clips/0/time", "missing"},
        BadTimeline{"unknown operation",
                    R"({ "duration": 2, "tracks": [ { "type": "audio" }, { "type": "activation" },
                         { "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Explode" } ] } ] })",
                    "/tracks/2/clips/0/operation", "CueProbe has no operation \"Explode\""},
        BadTimeline{"argument of the wrong kind",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Toggle", "arg": "yes" } ] })"),
                    "/tracks/0/clips/0/arg", "CueProbe.Toggle takes bool, not string"},
        BadTimeline{"argument for an operation without one",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Mark", "arg": 3 } ] })"),
                    "/tracks/0/clips/0/arg", "CueProbe.Mark takes no argument, not int"},
        BadTimeline{"missing argument",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Say" } ] })"),
                    "/tracks/0/clips/0/operation", "CueProbe.Say takes string, not no argument"},
        BadTimeline{"malformed object argument",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Point", "arg": { "ref": 3 } } ] })"),
                    "/tracks/0/clips/0/arg", "expected a reference"},
        BadTimeline{"object argument naming an unknown type",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "CueProbe", "operation": "Point", "arg": { "ref": "A", "component": "Nope" } } ] })"),
                    "/tracks/0/clips/0/arg/component", "unknown component type \"Nope\""},
        BadTimeline{"missing asset argument",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "PlayableDirector", "operation": "SetPlayableAsset", "arg": { "asset": "timelines/gone.timeline.json" } } ] })"),
                    "/tracks/0/clips/0/arg", "missing file \"timelines/gone.timeline.json\""},
        BadTimeline{"a timeline that names itself",
                    OneTrack(R"({ "type": "signal", "clips": [ { "time": 0, "component": "PlayableDirector", "operation": "SetPlayableAsset", "arg": { "asset": "timelines/bad.timeline.json" } } ] })"),
                    "/tracks/0/clips/0/arg", "names itself"}),
    test::CaseName());

}  // namespace
}  // namespace lp
