/*
 * Checks the way from scene JSON to live objects. Tests write scene files into a temporary content
 * folder, load them through a Runtime rooted there, and then inspect the Probe components that
 * come out. A table of broken scenes compares the thrown LoadError with the expected JSON path and
 * message and checks that no objects stay behind. The last test leaves out the scene manager: it
 * parses text directly and instantiates the same parsed scene twice, first without and then with a
 * LoadCheck, so that stopping at a problem and collecting problems can be compared.
 */
#include "platform/engine/scene_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/load_check.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/button.h"
#include "support/probe.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using test::Probe;

class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}

    // Loads a scene made of `objects` (the JSON of the objects array) as the active scene.
    void Load(const std::string& objects) {
        // `objects` is pasted in as it stands, so the caller passes a complete JSON array with its
        // brackets.
        content.Scene("Test", R"({ "name": "Test", "objects": )" + objects + "}");
        // Loads within the call, so the test can look at the objects right away without a Step; a
        // broken scene throws from here.
        runtime.scenes().LoadSceneNow("Test");
    }
    // Null means either that nothing was found at `path` or that the object has no Probe; the
    // caller cannot tell which.
    Probe* ProbeOn(const std::string& path) {
        GameObject* go = GameObject::Find(path);
        return go ? go->GetComponent<Probe>() : nullptr;
    }

    // Declared before `runtime`, whose options are built from content.root() and content.data().
    // Members are constructed in declaration order, so swapping the two would read from an object
    // that does not exist yet.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(SceneLoaderTest, ReadsEveryKindOfSettingAndReference) {
    // Has to exist before Load, because an asset setting that names a missing file is a load
    // error.
    content.Write("notes/hello.txt", "hello");
    Load(R"([
      { "name": "First", "transform": { "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2] },
        "components": [ { "type": "Probe", "count": 7, "speed": 2, "label": "hi", "flag": true, "mood": "Busy",
                          "offset": [1, 0, 0], "tint": [1, 0, 0], "numbers": [1, 2, 3],
                          "other": { "ref": "Second" },  // forward reference
                          "peer": { "ref": "Second/Child", "component": "Probe" },
                          "anchor": { "ref": "Second/Child" },
                          "notes": { "asset": "notes/hello.txt" } } ] },
      { "name": "Second", "tag": "MainCamera", "layer": 5,
        "children": [ { "name": "Child", "active": false, "components": [ { "type": "Probe" } ] } ] } ])");
    Probe* p = ProbeOn("First");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.f);
    EXPECT_EQ(p->label, "hi");
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->mood, test::Mood::Busy);
    // The scene gives tint three numbers, so the alpha of 1 was filled in and not read.
    EXPECT_EQ(p->tint.a, 1.f);
    EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->other.get(), GameObject::Find("Second"));
    // Child is authored inactive, so this also shows that a reference resolves to an inactive
    // object. ASSERT, since the next line reads through peer.
    ASSERT_TRUE(p->peer.alive());
    EXPECT_EQ(p->peer->gameObject()->name, "Child");
    // `anchor` names an object without a component and ends up as that object's transform, the
    // same pointer that peer reaches through its own object.
    EXPECT_EQ(p->anchor.get(), p->peer->transform());
    ASSERT_TRUE(p->notes);
    EXPECT_EQ(p->notes->text, "hello");
    EXPECT_FLOAT_EQ(p->transform()->localPosition.y, 2.f);
    // The angle comes back through a function and may carry rounding, hence a tolerance of 0.001
    // where the position above is compared more tightly.
    EXPECT_NEAR(p->transform()->localEulerAngles().y, 90.f, 1e-3);
    EXPECT_EQ(GameObject::Find("Second")->layer, 5);
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Test");
    EXPECT_TRUE(p->sawSecondInAwake);  // every object is active before the first Awake
}

struct BadScene {
    // Printed when the scene loads although it should have failed.
    const char* what;
    std::string text;  // the whole scene file
    // Compared in full. It is empty where the text cannot be parsed, as there is no document to
    // point into. Array positions count from 0, so ".../numbers/1" is the second number.
    const char* path;  // JSON path the message names
    // Looked for inside the message, so a row may give just the telling part of it.
    const char* problem;
};

class SceneLoaderBadInput : public SceneLoaderTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneLoaderBadInput, FailsWithOneClearMessageAndLoadsNothing) {
    const BadScene& bad = GetParam();
    content.Scene("Bad", bad.text);
    // Taken before the load, so the comparison at the end shows that a failed load leaves no
    // object behind, even when the problem sits in a child and the parent is fine.
    const size_t before = runtime.liveObjectCount();
    try {
        runtime.scenes().LoadSceneNow("Bad");
        // FAIL also returns from the test, so the object count below is compared only after a
        // LoadError. An exception of another type is not caught here and GoogleTest reports it as
        // a failure.
        FAIL() << "loaded " << bad.what;
    } catch (const LoadError& e) {
        // A substring search, so the check does not depend on the folder in front of the file
        // name.
        EXPECT_NE(e.file().find("Bad.json"), std::string::npos);
        EXPECT_EQ(e.jsonPath(), bad.path) << e.what();
        EXPECT_NE(e.problem().find(bad.problem), std::string::npos) << e.what();
    }
    EXPECT_EQ(runtime.liveObjectCount(), before);
}

// A row breaks one thing in a small scene, so the reported path can be pinned exactly. The nesting
// row opens 100000 brackets against a limit of 256, which a parser recursing once per level might
// not survive. 1e400 is well-formed JSON but lies beyond the largest double, about 1.8e308, and
// counts as a parse failure. Layer 40 breaks the range 0 to 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoaderBadInput,
    ::testing::Values(
        BadScene{"not JSON", R"({ "name": "Bad", "objects": [ )", "", "not valid JSON"},
        BadScene{"nested too deep", R"({ "name": "Bad", "objects": [ { "name": "A", "tag": )" + std::string(100000, '[') +
                                        std::string(100000, ']') + " } ] }", "", "not valid JSON: it nests deeper than 256 levels"},
        BadScene{"number too large", R"({ "name": "Bad", "objects": [ { "name": "A", "layer": 1e400 } ] })", "", "not valid JSON"},
        BadScene{"no objects", R"({ "name": "Bad" })", "/objects", "missing"},
        BadScene{"unknown type", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
                 "/objects/0/components/0/type", "unknown component type \"Nope\""},
        BadScene{"unknown setting", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "cuont": 1 } ] } ] })",
                 "/objects/0/components/0/cuont", "Probe has no setting \"cuont\""},
        BadScene{"state is not authored", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "IntroPlayed": true } ] } ] })",
                 "/objects/0/components/0/IntroPlayed", "not an authored setting"},
        BadScene{"wrong value type", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "count": "seven" } ] } ] })",
                 "/objects/0/components/0/count", "expected a whole number"},
        BadScene{"wrong element type", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "numbers": [1, true] } ] } ] })",
                 "/objects/0/components/0/numbers/1", "expected a whole number"},
        BadScene{"unknown enum name", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "mood": "Sleepy" } ] } ] })",
                 "/objects/0/components/0/mood", "expected one of Calm, Busy"},
        BadScene{"broken reference", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "other": { "ref": "A/Gone" } } ] } ] })",
                 "/objects/0/components/0/other", "no object at \"A/Gone\""},
        BadScene{"missing component", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "peer": { "ref": "B", "component": "Probe" } } ] }, { "name": "B" } ] })",
                 "/objects/0/components/0/peer", "\"B\" has no Probe component"},
        BadScene{"missing asset", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "notes": { "asset": "gone.txt" } } ] } ] })",
                 "/objects/0/components/0/notes", "missing file \"gone.txt\""},
        BadScene{"asset outside the content", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "notes": { "asset": "../../etc/passwd" } } ] } ] })",
                 "/objects/0/components/0/notes", "leaves the content folder"},
        BadScene{"unknown operation", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "onDone": [ { "target": "A", "component": "Probe", "operation": "Explode" } ] } ] } ] })",
                 "/objects/0/components/0/onDone/0/operation", "Probe has no operation \"Explode\""},
        BadScene{"wrong argument type", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "onDone": [ { "target": "A", "component": "Probe", "operation": "Show", "arg": "yes" } ] } ] } ] })",
                 "/objects/0/components/0/onDone/0/arg", "Probe.Show takes bool, not string"},
        BadScene{"event target missing", R"({ "name": "Bad", "objects": [ { "name": "A", "components": [ { "type": "Probe", "onDone": [ { "target": "Z", "component": "GameObject", "operation": "SetActive", "arg": false } ] } ] } ] })",
                 "/objects/0/components/0/onDone/0/target", "no object at \"Z\""},
        BadScene{"bad child", R"({ "name": "Bad", "objects": [ { "name": "A", "children": [ { "name": "B", "layer": 40 } ] } ] })",
                 "/objects/0/children/0/layer", "a layer is 0 to 31"},
        BadScene{"unknown object key", R"({ "name": "Bad", "objects": [ { "name": "A", "colour": 1 } ] })",
                 "/objects/0/colour", "unknown key \"colour\""}),
    test::CaseName());

TEST_F(SceneLoaderTest, AFailedSceneChangeKeepsTheCurrentScene) {
    Load(R"([ { "name": "Keep", "components": [ { "type": "Probe" } ] } ])");
    content.Scene("Broken", R"({ "name": "Broken", "objects": [ { "name": "X", "components": [ { "type": "Nope" } ] } ] })");
    // The request itself does not throw; the broken scene is met during the Step below and ends up
    // in the log, unlike LoadSceneNow, which throws to its caller.
    runtime.scenes().LoadScene("Broken");
    runtime.Step(0.016);
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Test");
    EXPECT_NE(ProbeOn("Keep"), nullptr);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "unknown component type \"Nope\""));
}

TEST_F(SceneLoaderTest, AuthoredEventsCallOperationsByName) {
    Load(R"([
      { "name": "Panel", "components": [ { "type": "Probe" } ] },
      { "name": "Light" },
      { "name": "Go", "components": [ { "type": "Button", "onClick": [
          { "target": "Panel", "component": "Probe", "operation": "SetTarget", "arg": 2 },
          { "target": "Panel", "component": "Probe", "operation": "SetSpeed", "arg": 4 },
          { "target": "Light", "component": "GameObject", "operation": "SetActive", "arg": false } ] } ] } ])");
    // Runs the three authored calls. The target "GameObject" addresses the object itself instead
    // of one of its components.
    GameObject::Find("Go")->GetComponent<Button>()->Press();
    // Calls run in the order of the list: SetTarget, then SetSpeed on the same Probe, so the
    // second is the last one recorded.
    EXPECT_EQ(ProbeOn("Panel")->lastCall, "SetSpeed");
    EXPECT_FLOAT_EQ(ProbeOn("Panel")->speed, 4.f);  // a whole number fits a float parameter
    // Find passes over inactive objects, so null is the sign that SetActive(false) reached Light.
    EXPECT_EQ(GameObject::Find("Light"), nullptr);
}

// Checking mode (lumipage check): the same scene a normal load stops on at its first problem
// gives every problem, and the objects are built without what was wrong.
TEST_F(SceneLoaderTest, ACheckingLoadRecordsEveryProblemAndBuildsTheRest) {
    // Eight mistakes sit beside sound values: a component type, a setting's value, a list element,
    // two references, a setting's name, an operation and an object key.
    const std::string text = R"({ "name": "Check", "objects": [
      { "name": "A", "components": [
          { "type": "Prob" },
          { "type": "Probe", "count": "seven", "numbers": [1, "two", 3], "others": [ { "ref": "B" }, { "ref": 5 } ],
            "label": "kept", "peer": { "ref": "Bx", "component": "Probe" }, "spede": 2,
            "onDone": [ { "target": "B", "component": "Probe", "operation": "Rest" },
                        { "target": "B", "component": "Probe", "operation": "Reset" } ] } ] },
      { "name": "B", "colour": 1, "components": [ { "type": "Probe" } ] } ] })";
    // Succeeds because the text is valid JSON; the mistakes come to light when the scene is
    // instantiated. The second argument is the file name given to the parser, since no file is
    // read.
    const SceneFile scene = ParseSceneText(text, "Check.json");
    EXPECT_THROW(InstantiateScene(runtime, scene, runtime.assets()), LoadError);  // a normal load stops

    LoadCheck check;
    const std::vector<GameObject*> roots = InstantiateScene(runtime, scene, runtime.assets(), &check);
    std::vector<std::string> found;
    // Path and suggestion are joined by one space, so a problem without a suggestion ends in a
    // space, as in the expected "/objects/0/components/1/count ".
    for (const LoadError& e : check.problems) found.push_back(e.jsonPath() + " " + e.suggestion());
    // Unordered, so the sequence in which problems are found stays free. Near names are suggested,
    // such as "spede" to speed and "Rest" to Reset; a value of the wrong type has no suggestion.
    EXPECT_THAT(found, ::testing::UnorderedElementsAre("/objects/0/components/0/type Probe",
                                                       "/objects/0/components/1/count ",
                                                       "/objects/0/components/1/numbers/1 ",
                                                       "/objects/0/components/1/others/1 ",
                                                       "/objects/0/components/1/peer B",
                                                       "/objects/0/components/1/spede speed",
                                                       "/objects/0/components/1/onDone/0/operation Reset",
                                                       "/objects/1/colour "));
    // ASSERT, because roots[0] and roots[1] are read below.
    ASSERT_EQ(roots.size(), 2u);
    const Probe* probe = roots[0]->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);  // the unknown type is left out, the next component is there
    EXPECT_EQ(check.sources.at(probe), "/objects/0/components/1");
    EXPECT_EQ(probe->count, 3);  // what could not be read keeps its default
    // One bad element costs the whole list: [1, "two", 3] gives an empty list, not {1, 3}.
    // `others` loses its valid reference to B in the same way.
    EXPECT_TRUE(probe->numbers.empty());
    EXPECT_TRUE(probe->others.empty());
    EXPECT_EQ(probe->label, "kept");
    EXPECT_FALSE(probe->peer.set());
    // A call that could not be resolved keeps its place, so positions here still match those in
    // the JSON.
    ASSERT_EQ(probe->onDone.calls.size(), 2u);
    EXPECT_FALSE(probe->onDone.calls[0].target.set());  // never made
    EXPECT_EQ(probe->onDone.calls[1].target.get(), roots[1]);
    // These objects were built outside the scene manager, so the test discards them itself, last
    // root first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) runtime.DiscardStaged(*it);
}

}  // namespace
}  // namespace lp
