// What the VR and video scenes' scenario tests stand in for: the page that hands the child
// over (it leaves a lab, a 360 clip or a video for the next scene) and a signed-in parent
// without a chosen child, whose booked steps wait in the sign-in state where a test reads them.
#include <memory>
#include <string>

#include "app/account/parent_data.h"
#include "app/video360/video360_scene_manager.h"
#include "app/vr/lab_vr_data.h"
#include "app/vr/lab_vr_experience.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"

namespace lp::test {

class TestHandOff : public Component {
public:
    void SetLabVRData(std::shared_ptr<LabVRData> lab) { LabVRExperience::labVRData() = std::move(lab); }
    void SetVideo360(std::shared_ptr<VideoClip> clip) { Video360SceneManager::video() = std::move(clip); }
    void SetLabVideo(std::shared_ptr<VideoClip> clip) { SceneHandOver::labVideo() = std::move(clip); }
    void SignInParent() { ParentData::state().parent = backend::User{"P1", "parent@example.org"}; }

    static int waitingSteps() { return static_cast<int>(ParentData::state().waitingSteps.size()); }
    static std::string lastWaitingStep() {
        const auto& steps = ParentData::state().waitingSteps;
        return steps.empty() ? "" : steps.back().experiment + "/" + steps.back().step;
    }
};

namespace {
[[maybe_unused]] const auto hand_off = Register<TestHandOff>("TestHandOff")
    .StateProperty("waitingSteps", [](const TestHandOff&) { return TestHandOff::waitingSteps(); })
    .StateProperty("lastWaitingStep", [](const TestHandOff&) { return TestHandOff::lastWaitingStep(); })
    .StateProperty("IsStereo", [](const TestHandOff&) { return XRHelper::IsStereo(); })
    .StateProperty("MixedMode", [](const TestHandOff&) { return XRHelper::MixedMode(); })
    .Op("SetLabVRData", &TestHandOff::SetLabVRData)
    .Op("SetVideo360", &TestHandOff::SetVideo360)
    .Op("SetLabVideo", &TestHandOff::SetLabVideo)
    .Op("SignInParent", &TestHandOff::SignInParent);
}  // namespace

}  // namespace lp::test
