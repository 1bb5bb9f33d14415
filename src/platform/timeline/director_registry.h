#pragma once
// DirectorRegistry: the live directors of one runtime, advanced together in frame phase 8.
#include <functional>
#include <string>

#include "platform/engine/live_registry.h"

namespace lp {

class PlayableDirector;

class DirectorRegistry : public LiveRegistry<PlayableDirector> {
public:
    DirectorRegistry();
    // The registry of the current runtime.
    static DirectorRegistry& Get();

    // Optional trace of plays, pauses, stops, ends and signals ("directors" in a scenario's
    // trace option): "director Page1/Intro played", "signal ExperienceControl.IntroDone on Page1".
    std::function<void(const std::string&)> trace;
};

}  // namespace lp
