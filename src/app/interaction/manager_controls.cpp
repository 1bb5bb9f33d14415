/*
 * Relays page events to experience controllers on other objects: one class passes a loss to its
 * direct children, the other singles out the presenter and treats the remaining managers as its
 * rivals. Neither keeps state; targets are looked up again at every event, and missing objects or
 * controllers are skipped.
 */
#include "app/interaction/manager_controls.h"

#include "app/ar/experience_control.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"

namespace lp {

namespace {

// Folds a missing object and a missing controller into one null, so callers need a single test.
ExperienceControl* ControllerOf(const Ref<GameObject>& object) {
    GameObject* o = object.get();
    return o ? o->GetComponent<ExperienceControl>() : nullptr;
}

}  // namespace

void managerControl::TargetLost() {
    // Reaches direct children only; a controller deeper in the hierarchy is not told.
    for (Transform* child : transform()->children())
        if (auto* control = child->gameObject()->GetComponent<ExperienceControl>()) control->TrackingLost();
}

void animationControl::TargetFound() {
    if (ExperienceControl* scientist = ControllerOf(scientistManager)) scientist->TrackingFound();
    // Runs after the presenter has been found, so the presenter's own object must not be listed in
    // otherManagers: it would be found and then lost in the same call.
    for (const Ref<GameObject>& other : otherManagers)
        if (ExperienceControl* control = ControllerOf(other)) control->TrackingLost();
}

void animationControl::TargetLost() {
    if (ExperienceControl* scientist = ControllerOf(scientistManager)) scientist->TrackingLost();
    // A loss goes to the children of managerController, not to otherManagers. A manager listed
    // only there hears nothing from this method.
    if (GameObject* managers = managerController.get())
        if (auto* control = managers->GetComponent<managerControl>()) control->TargetLost();
}

void animationControl::OnApplicationFocus(bool focused) {
    LogInfo(std::string("Focus ") + (focused ? "True" : "False"));
    // Audio stops on gaining focus as well as on losing it; the flag affects only the logged word.
    if (AudioManager* audio = AudioManager::Instance()) audio->StopAll();
}

namespace {
[[maybe_unused]] const auto managerRegistration = Register<managerControl>("managerControl")
    .About("Passes a lost page on to the experience controller of each of its children")
    .Field("bookType", &managerControl::bookType)
        .About("the book it belongs to (kept for content; nothing reads it)")
    .Field("currentExpirement", &managerControl::currentExpirement)
        .About("the experiment it belongs to (kept for content; nothing reads it)")
    .Op("TargetLost", &managerControl::TargetLost)
        .About("TrackingLost on every child's ExperienceControl");
// TargetFound and TargetLost are registered as operations, so they can be invoked by name as well
// as from code.
[[maybe_unused]] const auto animationRegistration = Register<animationControl>("animationControl")
    .About("Passes found and lost on to the presenter's experience controller and the page's other managers")
    .Field("scientistManager", &animationControl::scientistManager)
        .About("the object of the presenter's ExperienceControl")
    .Field("managerController", &animationControl::managerController)
        .About("the object of the managerControl that hears of a loss")
    .Field("otherManagers", &animationControl::otherManagers)
        .About("objects whose ExperienceControls are told the page is lost when the presenter's is found")
    .Op("TargetFound", &animationControl::TargetFound)
        .About("found for the presenter, lost for the other managers")
    .Op("TargetLost", &animationControl::TargetLost)
        .About("lost for the presenter and for the managerControl's children");
}  // namespace

}  // namespace lp
