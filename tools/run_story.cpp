#include "tools/run_story.h"

#include <cstdio>

#include "app/ar/image_target_manager.h"
#include "app/vr/gaze_reticle.h"
#include "platform/ar/image_target_behaviour.h"
#include "platform/engine/runtime.h"

namespace lp::tools {

namespace {
std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", time);
    return text;
}
}  // namespace

void RunStory::Observe(Runtime& runtime, double time) {
    // A scene's manager is looked for once, not every frame.
    if (const std::string& scene = runtime.scenes().activeSceneName(); scene != scene_) {
        scene_ = scene;
        manager_ = Ref<ImageTargetManager>(runtime.FindObjectOfType<ImageTargetManager>());
        page_.clear();
    }
    const ar::ImageTargetBehaviour* target = manager_ ? manager_->currentlyTargeted() : nullptr;
    const std::string& page = target ? target->targetName : std::string();
    if (page != page_) {
        page_ = page;
        if (!page.empty()) pagesFound_.push_back({time, page});
    }
    // The reticle remembers the target its last full ring clicked.
    if (const GazeReticle* reticle = GazeReticle::instance()) {
        Component* chosen = reticle->previousGazeInteraction().component();
        if (chosen && chosen != lastChoice_.get()) itemsChosen_.push_back({time, chosen->gameObject()->Path()});
        lastChoice_ = Ref<Component>(chosen);
    }
}

void RunStory::Print(std::ostream& out) const {
    out << "pages found: " << pagesFound_.size() << "\n";
    for (const Event& e : pagesFound_) out << "  " << Seconds(e.time) << "  " << e.what << "\n";
    out << "items chosen by gaze: " << itemsChosen_.size() << "\n";
    for (const Event& e : itemsChosen_) out << "  " << Seconds(e.time) << "  " << e.what << "\n";
}

nlohmann::json RunStory::Report() const {
    auto list = [](const std::vector<Event>& events) {
        nlohmann::json items = nlohmann::json::array();
        for (const Event& e : events) items.push_back({{"time", e.time}, {"name", e.what}});
        return items;
    };
    return {{"pagesFound", list(pagesFound_)}, {"itemsChosen", list(itemsChosen_)}};
}

}  // namespace lp::tools
