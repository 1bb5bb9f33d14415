/*
 * Checks when scene changes take effect and what survives them. The fixture writes three small
 * scenes, makes A active, and lets tests request a change with LoadScene or LoadSceneAsync; the
 * outcome is then observed after Step. A request that fails leaves A active and puts an error in
 * the runtime's log.
 */
#include "platform/engine/scene_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/probe.h"
#include "support/temp_content.h"

namespace lp {
namespace {

class SceneManagerTest : public ::testing::Test {
protected:
    SceneManagerTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        for (const char* name : {"A", "B", "C"})
            content.Scene(name, std::string(R"({ "name": ")") + name + R"(", "objects": [ { "name": "In)" + name +
                                    R"(", "components": [ { "type": "Probe", "notes": { "asset": "notes.txt" } } ] } ] })");
        // Has to come before LoadSceneNow, as the Probe in A refers to this file.
        content.Write("notes.txt", "n");
        runtime.scenes().LoadSceneNow("A");
    }
    test::TempContent content;
    Runtime runtime;
};

TEST_F(SceneManagerTest, LoadSceneTakesEffectNextFrameAndTheLastRequestWins) {
    runtime.scenes().LoadScene("B");
    runtime.scenes().LoadScene("C");
    EXPECT_EQ(runtime.scenes().activeSceneName(), "A");
    std::vector<std::string> loaded;
    // Subscribed after A was loaded, so the list holds just the coming change. B is missing from
    // it because the request for C replaced it.
    runtime.scenes().sceneLoaded.Subscribe([&](const std::string& name) { loaded.push_back(name); });
    runtime.Step(0.016);
    EXPECT_EQ(runtime.scenes().activeSceneName(), "C");
    EXPECT_THAT(loaded, ::testing::ElementsAre("C"));
    EXPECT_EQ(GameObject::Find("InA"), nullptr);
    // Made in phase 1, so it started within the same frame.
    EXPECT_TRUE(GameObject::Find("InC")->GetComponent<test::Probe>()->started());
}

TEST_F(SceneManagerTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    auto op = runtime.scenes().LoadSceneAsync("B");
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.f);
    // However far loading gets in three frames, progress stops at 0.9; the rest stands for
    // activation, which the flag withholds.
    for (int i = 0; i < 3; ++i) runtime.Step(0.016);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(runtime.scenes().activeSceneName(), "A");
    op->allowSceneActivation = true;
    runtime.Step(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(runtime.scenes().activeSceneName(), "B");
}

TEST_F(SceneManagerTest, AsyncLoadOfAMissingSceneReportsDoneAndFailed) {
    // A failed operation also counts as done, so code waiting on isDone() does not wait forever;
    // failed() tells the outcomes apart.
    auto op = runtime.scenes().LoadSceneAsync("Nowhere");
    runtime.Step(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(runtime.scenes().activeSceneName(), "A");
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "Scene \"Nowhere\" could not be loaded"));
}

TEST_F(SceneManagerTest, SurvivorsOutliveSceneChanges) {
    GameObject* keeper = GameObject::Find("InA");
    runtime.DontDestroyOnLoad(keeper);
    // Lets the test ask whether the object still exists, which a raw pointer cannot tell.
    const Ref<GameObject> ref(keeper);
    runtime.scenes().LoadScene("B");
    runtime.Step(0.016);
    EXPECT_TRUE(ref.alive());
    EXPECT_EQ(GameObject::Find("InA"), keeper);
    EXPECT_NE(GameObject::Find("InB"), nullptr);
}

TEST_F(SceneManagerTest, SceneNamesCannotLeaveTheContentFolder) {
    runtime.scenes().LoadScene("../../outside");
    runtime.Step(0.016);
    EXPECT_EQ(runtime.scenes().activeSceneName(), "A");
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "leaves the content folder"));
}

}  // namespace
}  // namespace lp
