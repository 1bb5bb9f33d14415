#pragma once
// What a run showed, for its summary: when each page was found, which items were chosen by gaze
// and, on a camera that knows what it shows, how soon a page in view was found; frame by frame
// as the player steps.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "tools/detection_latency.h"

namespace lp {
class Component;
class ImageTargetManager;
class Runtime;
}  // namespace lp

namespace lp::tools {

class RunStory {
public:
    // After each frame, at the run's time.
    void Observe(Runtime& runtime, double time);

    void Print(std::ostream& out) const;
    nlohmann::json Report() const;
    const DetectionLatency& latency() const { return latency_; }

private:
    struct Event {
        double time;
        std::string what;
    };
    std::vector<Event> pagesFound_, itemsChosen_;
    std::string scene_, page_;
    Ref<ImageTargetManager> manager_;
    Ref<Component> lastChoice_;
    DetectionLatency latency_;
    bool lockstep_ = false;  // each frame waited for the tracker's search
};

}  // namespace lp::tools
