// BlackMaskBehaviour in real frames: where it sits and how big it is for the main camera, when
// its renderer draws, and the error without a camera.
#include "app/shell/black_mask_behaviour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/runtime.h"
#include "support/case_name.h"

namespace lp {
namespace {

// Creates a camera and a mask in code, steps the runtime and reads back the mask's transform, its
// renderer and the error log. AddMainCamera and AddMask are separate so that a test can leave the
// camera out. The expected sizes follow from the camera's near plane and projection, and the
// expected visibility from the fade factor. The mask applies both during a frame, so a Step comes
// between a change and its check.
constexpr float kTolerance = 1e-4f;

class BlackMaskTest : public ::testing::Test {
protected:
    // A main camera with a 0.5 near plane, 90° vertical view and a 2:1 aspect, so the
    // projection's x and y scales differ (0.5 and 1).
    Camera* AddMainCamera() {
        GameObject* go = runtime.CreateGameObject("Main Camera");
        // The mask finds its camera by this tag; the object's name plays no part in the checks.
        go->tag = Camera::kMainCameraTag;
        auto* camera = go->AddComponent<Camera>();
        camera->nearClipPlane = 0.5f;
        camera->fieldOfView = 90.f;
        // Set by hand so that the numbers don't depend on a window: a 90° view gives a y scale of
        // 1 / tan 45° = 1, and the aspect halves it to 0.5 for x.
        camera->SetAspect(2.f);
        return camera;
    }
    BlackMaskBehaviour* AddMask() {
        GameObject* go = runtime.CreateGameObject("Mask");
        // Kept in the fixture so that tests can look at the renderer after the mask has worked on
        // it.
        renderer = go->AddComponent<MeshRenderer>();
        return go->AddComponent<BlackMaskBehaviour>();
    }
    int ErrorLines(std::string_view text) {
        int n = 0;
        // Adds one for a line that is both an error and exactly this text; the comparison's bool
        // counts as 0 or 1.
        for (const LogLine& line : runtime.log().Lines()) n += line.level == LogLevel::Error && line.text == text;
        return n;
    }

    Runtime runtime;
    MeshRenderer* renderer = nullptr;
};

TEST_F(BlackMaskTest, TakesTheMainCameraAtStartAndSitsJustPastItsNearPlaneCoveringTheView) {
    Camera* camera = AddMainCamera();
    BlackMaskBehaviour* mask = AddMask();
    mask->SetFadeFactor(0.5f);  // Start begins every mask clear
    runtime.Step(1.0 / 60);

    EXPECT_EQ(mask->cam.get(), camera);
    EXPECT_EQ(mask->fadeFactor(), 0.f);
    EXPECT_FALSE(renderer->enabled());
    const Transform* t = mask->transform();
    EXPECT_NEAR(t->localPosition.x, 0.f, kTolerance);
    EXPECT_NEAR(t->localPosition.y, 0.f, kTolerance);
    // The near plane times 1.05: 0.5 × 1.05 = 0.525, a little beyond the plane so that the mask
    // isn't clipped.
    EXPECT_NEAR(t->localPosition.z, 0.525f, kTolerance);
    EXPECT_NEAR(t->localScale.x, 16.f, kTolerance);  // 16 × 0.5 / 0.5
    EXPECT_NEAR(t->localScale.y, 8.f, kTolerance);   // 16 × 0.5 / 1
    EXPECT_NEAR(t->localScale.z, 1.f, kTolerance);

    // It follows the camera's settings every frame.
    camera->nearClipPlane = 1.f;
    runtime.Step(1.0 / 60);
    EXPECT_NEAR(t->localPosition.z, 1.05f, kTolerance);
    // With the near plane doubled the height doubles too: 16 × 1 / 1 = 16.
    EXPECT_NEAR(t->localScale.y, 16.f, kTolerance);
    EXPECT_EQ(ErrorLines(BlackMaskBehaviour::kNoCameraError), 0);
}

struct FactorCase {
    std::string what;
    float set;
    // The value expected back from fadeFactor() and in the material, after limiting to 0..1.
    float stored;
    bool drawn;
};
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.what; }

class BlackMaskFactorTest : public BlackMaskTest, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(BlackMaskFactorTest, DrawsOnlyStrictlyInsideTheFadeAndPassesTheFactorAsAlpha) {
    const FactorCase& c = GetParam();
    AddMainCamera();
    BlackMaskBehaviour* mask = AddMask();
    // Start resets the factor to 0, so it has to run before the value under test is set.
    runtime.Step(1.0 / 60);
    std::string error;
    // Calls through the registry by name, which also proves that the method is registered and
    // takes a float.
    ASSERT_TRUE(InvokeByName(*mask, *Registry::Get().Find("BlackMaskBehaviour"), "SetFadeFactor", Arg::Float(c.set), &error))
        << error;
    runtime.Step(1.0 / 60);

    EXPECT_EQ(mask->fadeFactor(), c.stored);
    EXPECT_EQ(renderer->material()->GetFloat(BlackMaskBehaviour::kAlphaProperty), c.stored);
    EXPECT_EQ(renderer->enabled(), c.drawn);
}

// The limits 0.02 and 0.98 are themselves outside the drawn range, and so is full black. Values
// beyond 0..1 are clamped, and NaN is stored as 0.
INSTANTIATE_TEST_SUITE_P(BlackMask, BlackMaskFactorTest, ::testing::Values(
    FactorCase{"clear", 0.f, 0.f, false},
    FactorCase{"at the lower edge", 0.02f, 0.02f, false},
    FactorCase{"just above the lower edge", 0.021f, 0.021f, true},
    FactorCase{"half way", 0.5f, 0.5f, true},
    FactorCase{"just below the upper edge", 0.979f, 0.979f, true},
    FactorCase{"at the upper edge", 0.98f, 0.98f, false},
    FactorCase{"black", 1.f, 1.f, false},
    FactorCase{"below range", -0.5f, 0.f, false},
    FactorCase{"above range", 1.5f, 1.f, false},
    FactorCase{"not a number", std::numeric_limits<float>::quiet_NaN(), 0.f, false}), test::CaseName{});

TEST_F(BlackMaskTest, WithoutAMainCameraItLogsEachFrameAndLeavesItselfAlone) {
    BlackMaskBehaviour* mask = AddMask();
    // An unusual scale, so that any write by the mask would show.
    mask->transform()->localScale = {2.f, 3.f, 4.f};
    runtime.Step(1.0 / 60);
    runtime.Step(1.0 / 60);
    EXPECT_EQ(ErrorLines(BlackMaskBehaviour::kNoCameraError), 2);
    EXPECT_EQ(mask->transform()->localScale, (Vector3{2.f, 3.f, 4.f}));
    // With a camera, a new mask turns its renderer off in the first frame; here it is still on, so
    // the mask stopped before that step.
    EXPECT_TRUE(renderer->enabled());
}

TEST_F(BlackMaskTest, ACameraDestroyedAfterStartCountsAsNone) {
    Camera* camera = AddMainCamera();
    BlackMaskBehaviour* mask = AddMask();
    runtime.Step(1.0 / 60);
    EXPECT_EQ(mask->cam.get(), camera);
    // Removes the camera before the next frame begins; from here the local pointer must not be
    // used, while the mask's cam handle notices the loss.
    runtime.DestroyImmediate(camera->gameObject());
    runtime.Step(1.0 / 60);
    // One error and not two: the first frame still had its camera.
    EXPECT_EQ(ErrorLines(BlackMaskBehaviour::kNoCameraError), 1);
}

}  // namespace
}  // namespace lp
