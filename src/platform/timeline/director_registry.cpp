#include "platform/timeline/director_registry.h"

#include <exception>

#include "platform/engine/runtime.h"
#include "platform/timeline/playable_director.h"

namespace lp {

DirectorRegistry::DirectorRegistry() {
    Runtime& runtime = Runtime::Current();
    runtime.AddPhaseHook(Phase::Timelines, HookOrder::Directors, [this, &runtime] { AdvanceAll(runtime.time().deltaTime); });
}

DirectorRegistry::~DirectorRegistry() {
    directors_.ForEach([](PlayableDirector* director) { director->registry_ = nullptr; });
}

DirectorRegistry& DirectorRegistry::Get() { return Global<DirectorRegistry>(); }

void DirectorRegistry::Add(PlayableDirector* director) { directors_.Add(director); }

void DirectorRegistry::Remove(PlayableDirector* director) { directors_.Remove(director); }

size_t DirectorRegistry::size() const { return directors_.size(); }

void DirectorRegistry::AdvanceAll(double dt) {
    directors_.Walk([dt](PlayableDirector* director) {
        try {
            director->Advance(dt);
        } catch (const std::exception& e) {
            LogError(std::string("Exception in a timeline director: ") + e.what());
        }
    });
}

}  // namespace lp
