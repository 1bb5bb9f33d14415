/*
 * Makes page behaviour visible to tests through log lines, counters and operations called by name.
 * The experience and the gaze probe report what the app calls on them, while the switches drive
 * the app's shared state, scene loading and fades. The hand-over probe reads, as it wakes, the
 * values left in static holders for the new scene. Registrations at the end run during static
 * initialization and tie each class to the name scenes use, so changing a name or a log text
 * breaks whatever matches on it.
 */
#include "support/page_fixtures.h"

#include <sstream>

#include "app/ar/experience_control.h"
#include "app/shell/screen_fade.h"
#include "app/interaction/interactive_vr.h"
#include "app/vr/gyro_controller.h"
#include "app/vr/lab_vr_data.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/media/video_clip.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp::test {

void TestExperience::Note(const char* what) const { LogInfo("TestExperience " + name() + ": " + what); }

void TestExperience::ShowModels(bool on) {
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(on);
}

void TestExperience::TurnOnExperienceBehavior() {
    Note("TurnOn");
    ShowModels(true);
}

void TestExperience::TurnOffExperienceBehavior() {
    Note("TurnOff");
    ShowModels(false);
}

void TestExperience::TargetLostBehavior() {
    Note("TargetLost");
    ShowModels(false);
}

void GazeProbe::Hovering() {
    ++hovers;
    LogInfo("GazeProbe " + name() + ": Hovering");
}

void GazeProbe::EndHovering() {
    ++endHovers;
    LogInfo("GazeProbe " + name() + ": EndHovering");
}

void GazeProbe::Clicked() {
    ++clicks;
    LogInfo("GazeProbe " + name() + ": Clicked");
}

// transitioning() gives a reference to shared state, so the value stays set until something
// assigns it again.
void TestSwitches::SetTransitioning(bool on) { StereoVRHelper::transitioning() = on; }
void TestSwitches::LoadScene(std::string scene) { Runtime::Current().scenes().LoadScene(std::move(scene)); }
void TestSwitches::ClearController() { ExperienceControl::ClearController(); }

void TestSwitches::FadeOutThenIn() {
    ScreenFade::Instance()->FadeOut([] {
        LogInfo("faded out");
        // Starting the fade-in from the completion callback keeps the two fades from overlapping.
        ScreenFade::Instance()->FadeIn([] { LogInfo("faded in"); });
    });
}

void TestSwitches::BackToMono(std::string scene) {
    // The closure owns the scene name, because the coroutine can finish after this call has
    // returned.
    StartCoroutine(StereoVRHelper::Instance()->BackToMono([scene = std::move(scene)] {
        LogInfo("back to mono");
        Runtime::Current().scenes().LoadScene(scene);
    }));
}

void HandOverProbe::Awake() {
    // A generic lambda, so one helper serves every asset type that can be tested for null and has
    // a `path`.
    const auto path = [](const auto& asset) { return asset ? asset->path : std::string("none"); };
    std::ostringstream yaw;
    yaw << GyroController::correctiveRotation();
    LogInfo("handed over: video " + path(SceneHandOver::video()) + ", lab " + path(SceneHandOver::labVRData()) +
            ", labVideo " + path(InteractiveVR::labVideo()) + ", yaw " + yaw.str());
}

namespace {
[[maybe_unused]] const auto handOverProbe = Register<HandOverProbe>("HandOverProbe");
[[maybe_unused]] const auto experience = Register<TestExperience>("TestExperience").Base<PageExperience>();
// `triggered` is registered as a field, while the counters are registered as state: results of the
// run rather than settings.
[[maybe_unused]] const auto probe = Register<GazeProbe>("GazeProbe")
    .Field("triggered", &GazeProbe::triggered)
    .State("hovers", &GazeProbe::hovers)
    .State("endHovers", &GazeProbe::endHovers)
    .State("clicks", &GazeProbe::clicks);
[[maybe_unused]] const auto switches = Register<TestSwitches>("TestSwitches")
    .Op("SetTransitioning", &TestSwitches::SetTransitioning)
    .Op("LoadScene", &TestSwitches::LoadScene)
    .Op("ClearController", &TestSwitches::ClearController)
    .Op("FadeOutThenIn", &TestSwitches::FadeOutThenIn)
    .Op("BackToMono", &TestSwitches::BackToMono);
}  // namespace

}  // namespace lp::test
