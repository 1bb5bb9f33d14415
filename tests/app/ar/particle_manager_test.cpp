/*
 * Loads a small scene with two particle managers, a page to follow and a screen fade, and checks
 * how the surviving manager follows a page and hands over to the next screen. Connecting moves it
 * to the page, and disconnecting returns it to the origin and hides it. The transition runs
 * through the shared runtime a frame at a time: the effect grows, the screen fades out, then the
 * caller's completion runs. The tests step past each stage in turn, so their frame counts depend
 * on the lengths of the growth and the fade.
 */
#include "app/ar/experiences/particle_manager.h"

#include <gtest/gtest.h>

#include "app/shell/screen_fade.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Twenty steps make a second, so the 1.4 s stage below is 28 steps.
constexpr double kDt = 0.05;

class Particles : public ::testing::Test {
protected:
    // Transition starts inactive and Overlay too, so finding them active later shows that the
    // hand-off turned them on.
    void SetUp() override {
        content_.Scene("AR", R"({ "name": "AR", "objects": [
            { "name": "Particles", "components": [ { "type": "ParticleManager",
                "teleport": { "ref": "Particles/Teleport", "component": "ParticleSystem" },
                "transition": { "ref": "Particles/Transition", "component": "ParticleSystem" } } ],
              "children": [ { "name": "Teleport", "components": [ { "type": "ParticleSystem" } ] },
                            { "name": "Transition", "active": false, "components": [ { "type": "ParticleSystem" } ] } ] },
            { "name": "Second", "components": [ { "type": "ParticleManager" } ] },
            { "name": "Page", "transform": { "position": [1, 2, 3] } },
            { "name": "Fade", "components": [ { "type": "ScreenFade", "fade": { "ref": "Fade/Overlay" } } ],
              "children": [ { "name": "Overlay", "active": false, "components": [ { "type": "Image" } ] } ] } ] })");
        runtime_.scenes().LoadSceneNow("AR");
        runtime_.Step(kDt);
        // Taken after a full step, when the duplicate has had its chance to remove itself.
        manager_ = ParticleManager::Instance();
    }
    // Must stay above runtime_, which takes its folders from it on construction and is destroyed
    // before it.
    test::TempContent content_;
    Runtime runtime_{RuntimeOptions{content_.root(), content_.data(), 1, false, true}};
    ParticleManager* manager_ = nullptr;
};

TEST_F(Particles, OneManagerFollowsTheFoundPageAndParksAtTheOriginWhenLost) {
    ASSERT_NE(manager_, nullptr);
    EXPECT_EQ(manager_->gameObject()->name, "Particles");
    EXPECT_EQ(GameObject::Find("Second"), nullptr) << "a second manager removes itself";
    manager_->ConnectToExperience(GameObject::Find("Page")->transform());
    EXPECT_EQ(manager_->transform()->position(), Vector3(1, 2, 3));
    EXPECT_TRUE(manager_->gameObject()->activeSelf());
    manager_->DisconnectFromExperience();
    EXPECT_EQ(manager_->transform()->position(), Vector3::zero);
    EXPECT_FALSE(manager_->gameObject()->activeSelf());
    EXPECT_FALSE(manager_->teleport->gameObject()->activeSelf());
    EXPECT_TRUE(manager_->teleport->isStopped());
}

TEST_F(Particles, TheTransitionGrowsThenFadesTheScreenOutAndRunsTheCompletion) {
    manager_->ConnectToExperience(GameObject::Find("Page")->transform());
    bool done = false;
    manager_->TransitionEffect([&] { done = true; });
    GameObject* transition = manager_->transition->gameObject();
    EXPECT_TRUE(transition->activeSelf());
    // The slack stops the loop at 28 steps, right at the end of the slow first growth to 0.2.
    for (double t = 0; t < 1.4 - 1e-9; t += kDt) runtime_.Step(kDt);
    EXPECT_NEAR(transition->transform()->localScale.x, 0.2f, 0.02f);
    // About 3 s more brings the total to 4.4 s and the scale to its full 20.
    for (double t = 0; t < 3.0; t += kDt) runtime_.Step(kDt);
    EXPECT_NEAR(transition->transform()->localScale.x, 20.f, 1e-3f);
    EXPECT_FALSE(done) << "the fade has only begun";
    for (double t = 0; t < 0.7; t += kDt) runtime_.Step(kDt);  // the fade, and a frame per hand-over
    EXPECT_TRUE(done);
    EXPECT_TRUE(GameObject::Find("Fade/Overlay")->activeSelf());
}

// The page may be lost while the hand-off runs: the manager hides, the transition goes on.
TEST_F(Particles, DisconnectingDuringTheTransitionHidesTheManagerButTheHandOffStillCompletes) {
    manager_->ConnectToExperience(GameObject::Find("Page")->transform());
    bool done = false;
    manager_->TransitionEffect([&] { done = true; });
    runtime_.Step(kDt);
    manager_->DisconnectFromExperience();
    EXPECT_FALSE(manager_->gameObject()->activeSelf());
    // 4.4 s of growth and 0.7 s for the fade, the same total as the undisturbed run, so losing the
    // page must not hold the hand-off up.
    for (double t = 0; t < 4.4 + 0.7; t += kDt) runtime_.Step(kDt);
    EXPECT_TRUE(done);
}

TEST_F(Particles, WithoutATransitionEffectTheHandOffGoesStraightToTheFade) {
    manager_->transition = nullptr;
    bool done = false;
    manager_->TransitionEffect([&] { done = true; });
    // Only the fade's share of the time is given; waiting out the 4.4 s growth first would leave
    // done false.
    for (double t = 0; t < 0.7; t += kDt) runtime_.Step(kDt);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace lp
