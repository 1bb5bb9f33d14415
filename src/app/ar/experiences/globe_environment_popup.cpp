/*
 * Pops figures up from nothing to their authored size, the nature figures in one go and the
 * animals through a timed routine. TrackingLost hides both groups and ends that routine, so the
 * next show starts from hidden figures.
 */
#include "app/ar/experiences/globe_environment_popup.h"

#include "platform/engine/registry.h"
#include "platform/media/audio_manager.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {

// The authored scale is read before it is set to zero, since it is where the tween must end. A
// figure of scale 2 goes from 0 to slightly above 2, because OutBack overshoots, and settles at 2
// after one second.
void PopUp(Transform& figure) {
    const Vector3 scale = figure.localScale;
    figure.gameObject()->SetActive(true);
    figure.localScale = Vector3::zero;
    Tweens::Get().Scale(figure.gameObject(), scale, 1.f).SetEase(Ease::OutBack);
}

void PlayPop() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("Pop");
}

void HideChildren(const Ref<Transform>& parent) {
    if (Transform* p = parent.get())
        for (Transform* child : p->children()) child->gameObject()->SetActive(false);
}

}  // namespace

void GlobeEnvironmentPopup::ShowNature() {
    Transform* parent = natureParent.get();
    // Without a parent there is no sound either; a parent with no children still gives the one
    // \"Pop\".
    if (!parent) return;
    for (Transform* child : parent->children()) PopUp(*child);
    PlayPop();
}

void GlobeEnvironmentPopup::ShowAnimals() { StartCoroutine(Animals()); }

Routine GlobeEnvironmentPopup::Animals() {
    // The loop has no fixed end because the child count is read afresh each round. With three
    // animals and a delay of 1, they pop up at about 1, 2 and 3 seconds, and the routine ends
    // after a fourth wait.
    for (int i = 0;; ++i) {
        co_await WaitSeconds(animalDelayTime);
        // Fetched again after each wait, as the parent may have been destroyed meanwhile.
        Transform* parent = animalParent.get();
        if (!parent || i >= parent->childCount()) co_return;
        PopUp(*parent->GetChild(i));
        PlayPop();
    }
}

void GlobeEnvironmentPopup::TrackingLost() {
    HideChildren(natureParent);
    HideChildren(animalParent);
    // Without this, a running Animals routine would go on popping up figures after they were
    // hidden.
    StopAllCoroutines();
}

namespace {
[[maybe_unused]] const auto registration = Register<GlobeEnvironmentPopup>("GlobeEnvironmentPopup")
    .About("A globe whose nature figures pop up together and whose animals pop up one by one (called by authored events)")
    .Field("natureParent", &GlobeEnvironmentPopup::natureParent)
        .About("the object whose children are the nature figures")
    .Field("animalParent", &GlobeEnvironmentPopup::animalParent)
        .About("the object whose children are the animal figures")
    .Field("animalDelayTime", &GlobeEnvironmentPopup::animalDelayTime)
        .About("seconds before each animal, the first included")
    .Op("ShowNature", &GlobeEnvironmentPopup::ShowNature)
        .About("pops every nature figure up at once, with one \"Pop\"")
    .Op("ShowAnimals", &GlobeEnvironmentPopup::ShowAnimals)
        .About("pops the animals up one by one, each with a \"Pop\"")
    .Op("TrackingLost", &GlobeEnvironmentPopup::TrackingLost)
        .About("hides every figure and stops the animals still to come")
    .Op("TrackingFound", &GlobeEnvironmentPopup::TrackingFound)
        .About("does nothing");
}  // namespace

}  // namespace lp
