/*
 * Moves one shared anchor between pages. Connecting stores the page, copies its pose and activates
 * the object; disconnecting reverses all three. The pose is copied at the moment of connecting, so
 * a new call is needed to take over a later one.
 */
#include "app/shell/ar_back_button_anchor.h"

#include "app/ar/experience_control.h"
#include "platform/engine/registry.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/transform.h"

namespace lp {

ARBackButtonAnchor* ARBackButtonAnchor::Instance() { return SingleInstance<ARBackButtonAnchor>::Get(); }

void ARBackButtonAnchor::Awake() {
    SingleInstance<ARBackButtonAnchor>::Claim(this);
}

// The page's rotation too: the button is placed on the anchor in the page's own plane.
void ARBackButtonAnchor::ConnectToExperience(ExperienceControl* experience) {
    current_ = experience;
    // A null experience leaves the pose alone, yet the anchor is still activated and
    // CurrentExperience returns null.
    if (experience) {
        const Transform* page = experience->transform();
        transform()->SetPositionAndRotation(page->position(), page->rotation());
    }
    gameObject()->SetActive(true);
}

void ARBackButtonAnchor::DisconnectFromExperience() {
    // Once this is cleared, ARBackButton::EndHovering finds no page and hides the reticle.
    current_.reset();
    gameObject()->SetActive(false);
    transform()->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
}

namespace {
[[maybe_unused]] const auto registration = Register<ARBackButtonAnchor>("ARBackButtonAnchor")
    .About("Carries the back button to the page found, hidden while no page is")
    .StateProperty("CurrentExperience", [](const ARBackButtonAnchor& a) { return Ref<ExperienceControl>(a.CurrentExperience()); })
    .Op("ConnectToExperience", &ARBackButtonAnchor::ConnectToExperience)
    .Op("DisconnectFromExperience", &ARBackButtonAnchor::DisconnectFromExperience);
}  // namespace

}  // namespace lp
