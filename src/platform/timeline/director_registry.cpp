#include "platform/timeline/director_registry.h"

#include <algorithm>
#include <exception>

#include "platform/engine/runtime.h"
#include "platform/timeline/playable_director.h"

namespace lp {

DirectorRegistry::DirectorRegistry() {
    Runtime& runtime = Runtime::Current();
    runtime.AddPhaseHook(Phase::Timelines, [this, &runtime] { AdvanceAll(runtime.time().deltaTime); });
}

DirectorRegistry::~DirectorRegistry() {
    for (PlayableDirector* director : directors_)
        if (director) director->registry_ = nullptr;
}

DirectorRegistry& DirectorRegistry::Get() { return Runtime::Current().Global<DirectorRegistry>(); }

void DirectorRegistry::Add(PlayableDirector* director) { directors_.push_back(director); }

void DirectorRegistry::Remove(PlayableDirector* director) {
    const auto it = std::find(directors_.begin(), directors_.end(), director);
    if (it == directors_.end()) return;
    if (walking_ > 0) {
        *it = nullptr;
        dirty_ = true;
    } else {
        directors_.erase(it);
    }
}

size_t DirectorRegistry::size() const {
    return static_cast<size_t>(std::count_if(directors_.begin(), directors_.end(), [](const auto* d) { return d != nullptr; }));
}

void DirectorRegistry::AdvanceAll(double dt) {
    ++walking_;
    // Indexes, not iterators: a director that wakes during the walk grows the list.
    const size_t count = directors_.size();
    for (size_t i = 0; i < count; ++i) {
        PlayableDirector* director = directors_[i];
        if (!director || director->isDestroying() || !director->isActiveAndEnabled()) continue;
        try {
            director->Advance(dt);
        } catch (const std::exception& e) {
            LogError(std::string("Exception in a timeline director: ") + e.what());
        }
    }
    if (--walking_ == 0 && dirty_) {
        std::erase(directors_, nullptr);
        dirty_ = false;
    }
}

}  // namespace lp
