#pragma once
// What a run showed, for its summary: when each page was found and which items were chosen by
// gaze, frame by frame as the player steps.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/ref.h"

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

private:
    struct Event {
        double time;
        std::string what;
    };
    std::vector<Event> pagesFound_, itemsChosen_;
    std::string scene_, page_;
    Ref<ImageTargetManager> manager_;
    Ref<Component> lastChoice_;
};

}  // namespace lp::tools
