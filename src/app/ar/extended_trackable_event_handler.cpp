#include "app/ar/extended_trackable_event_handler.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/mesh_renderer.h"

namespace lp {

void ExtendedTrackableEventHandler::Start() {
    // The page's own picture is for authoring; on the device the camera shows the real page.
    if (auto* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
}

void ExtendedTrackableEventHandler::OnTrackFail() { TrackingLost.Raise(); }

void ExtendedTrackableEventHandler::OnTrackSuccess(const std::string& id, const std::string& name, const Matrix4x4& pose) {
    ImageTargetBehaviour::OnTrackSuccess(id, name, pose);
    TrackingFound.Raise();
}

namespace {
[[maybe_unused]] const auto registration =
    Register<ExtendedTrackableEventHandler>("ExtendedTrackableEventHandler")
    .About("A page's image target, on the page object with its ExperienceControl: targetName, dataFile")
    .Base<ar::ImageTargetBehaviour>();
}  // namespace

}  // namespace lp
