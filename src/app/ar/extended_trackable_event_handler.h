#pragma once
// ExtendedTrackableEventHandler: the app's image target. It turns the tracker's success and
// failure calls into two plain events the page's controller listens to.
#include "platform/ar/image_target_behaviour.h"
#include "platform/engine/event.h"

namespace lp {

class ExtendedTrackableEventHandler : public ar::ImageTargetBehaviour {
public:
    Event<> TrackingFound;
    Event<> TrackingLost;

    void Start() override;
    void OnTrackFail() override;
    void OnTrackSuccess(const std::string& id, const std::string& name, const Matrix4x4& pose) override;
};

}  // namespace lp
