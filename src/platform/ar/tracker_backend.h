#pragma once
// TrackerBackend: where the tracker's frames and results come from. The vision backend works
// on real camera pictures; the scripted one is the test instrument, told by the scenario what
// each frame shows. The Tracker keeps the bookkeeping (started flags, queued data, options).
#include <string>
#include <vector>

#include "platform/ar/tracking.h"

namespace lp::ar {

class TrackerBackend {
public:
    virtual ~TrackerBackend() = default;

    virtual void StartTracking() {}
    virtual void StopTracking() {}
    virtual void Release() {}
    // Loads the given data files; returns false when none of them could be loaded.
    virtual bool LoadData(const std::vector<std::string>& paths) = 0;
    virtual void SetTrackingOption(TrackingOption) {}
    virtual void StartCamera() {}
    virtual void StopCamera() {}
    virtual void SetZoom(float /*zoom*/) {}
    virtual float maxZoom() const { return 0.f; }

    // Fills this frame's state; false when the frame has no tracking state.
    virtual bool Update(TrackingState& state, bool tracking) = 0;
};

}  // namespace lp::ar
