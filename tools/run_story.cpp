/*
 * Turns the state of a running scene into a list of events by comparing each frame with the one
 * before. Observe must run once a frame, because a page or choice that came and went between two
 * calls leaves no trace. It also feeds the latency measurement, and Print and Report then read
 * what has gathered, as text or as JSON, without changing it.
 */
#include "tools/run_story.h"

#include <cstdio>

#include "app/ar/image_target_manager.h"
#include "app/vr/gaze_reticle.h"
#include "platform/ar/image_target_behaviour.h"
#include "platform/ar/tracker.h"
#include "platform/engine/runtime.h"

namespace lp::tools {

namespace {
std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", time);
    return text;
}

std::string Frames(double frames) {
    char text[32];
    std::snprintf(text, sizeof text, frames == 1 ? "%.0f frame" : "%.0f frames", frames);
    return text;
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", ms);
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
    // Only a change is an event: a page held for 90 frames is listed once. Losing it empties
    // page_, so finding the same page again is listed a second time.
    if (page != page_) {
        page_ = page;
        if (!page.empty()) pagesFound_.push_back({time, page});
    }
    const ar::TrackerBackend& tracker = ar::Tracker::Get().backend();
    // Called on every frame, also with no page found, so that the measurement sees the pictures
    // that passed before a page was found.
    latency_.Observe(tracker.pageInView(), tracker.pictureNumber(), page, time);
    lockstep_ = runtime.options().deterministicLoads;
    // The reticle remembers the target its last full ring clicked.
    if (const GazeReticle* reticle = GazeReticle::instance()) {
        Component* chosen = reticle->previousGazeInteraction().component();
        // lastChoice_ follows the reticle even to null, so the same item counts again once the
        // reticle has let go of it, but not while it stays remembered.
        if (chosen && chosen != lastChoice_.get()) itemsChosen_.push_back({time, chosen->gameObject()->Path()});
        lastChoice_ = Ref<Component>(chosen);
    }
}

void RunStory::Print(std::ostream& out) const {
    out << "pages found: " << pagesFound_.size() << "\n";
    for (const Event& e : pagesFound_) out << "  " << Seconds(e.time) << "  " << e.what << "\n";
    out << "items chosen by gaze: " << itemsChosen_.size() << "\n";
    for (const Event& e : itemsChosen_) out << "  " << Seconds(e.time) << "  " << e.what << "\n";
    if (!latency_.known()) return;
    // Frames are the camera's pictures; the time is the run's.
    const size_t visits = latency_.found() + static_cast<size_t>(latency_.missed());
    out << "detection latency (a page's first picture in view to the page found), over " << visits
        << (visits == 1 ? " page visit" : " page visits");
    if (latency_.found() > 0)
        out << ": " << Frames(latency_.Frames(50)) << " median (" << Milliseconds(latency_.Ms(50)) << "), p95 "
            << Frames(latency_.Frames(95)) << " (" << Milliseconds(latency_.Ms(95)) << ")";
    if (latency_.missed() > 0) out << ", " << latency_.missed() << " never found";
    if (lockstep_) out << " (each frame waited for the tracker's search of its picture)";
    out << "\n";
}

nlohmann::json RunStory::Report() const {
    auto list = [](const std::vector<Event>& events) {
        nlohmann::json items = nlohmann::json::array();
        for (const Event& e : events) items.push_back({{"time", e.time}, {"name", e.what}});
        return items;
    };
    return {{"pagesFound", list(pagesFound_)},
            {"itemsChosen", list(itemsChosen_)},
            {"detectionLatency", latency_.Report()},
            {"waitedForSearch", lockstep_}};
}

}  // namespace lp::tools
