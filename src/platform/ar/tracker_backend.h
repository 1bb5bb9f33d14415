#pragma once
// TrackerBackend: where the tracker's frames and results come from. The vision backend works
// on real camera pictures; the scripted one is the test instrument, told by the scenario what
// each frame shows. The Tracker keeps the bookkeeping (started flags, queued data, options).
#include <cstdint>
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

    // The number of the camera picture this frame shows, from the camera's start; -1 before the
    // first, or when there are no pictures.
    virtual int64_t pictureNumber() const { return -1; }
    // What that picture shows, when the camera knows it (the virtual camera): the name of the
    // page in view, empty for none; null when it is not known.
    virtual const std::string* pageInView() const { return nullptr; }
};

}  // namespace lp::ar
