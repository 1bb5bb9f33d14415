#pragma once
// DirectorRegistry: the live directors of one runtime, advanced together in frame phase 8.
// A director joins when it wakes and leaves when it is destroyed. The walk sees the list as it
// was when the phase began: a director that wakes during it joins next frame, and one that is
// destroyed or disabled during it is skipped.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/live_components.h"

namespace lp {

class PlayableDirector;

class DirectorRegistry {
public:
    DirectorRegistry();
    ~DirectorRegistry();
    DirectorRegistry(const DirectorRegistry&) = delete;
    DirectorRegistry& operator=(const DirectorRegistry&) = delete;

    // The registry of the current runtime.
    static DirectorRegistry& Get();

    // Frame phase 8: every enabled director moves on by `dt`, in the order they woke.
    void AdvanceAll(double dt);
    size_t size() const;

    // Optional trace of plays, pauses, stops, ends and signals ("directors" in a scenario's
    // trace option): "director Page1/Intro played", "signal ExperienceControl.IntroDone on Page1".
    std::function<void(const std::string&)> trace;

private:
    friend class PlayableDirector;
    void Add(PlayableDirector* director);
    void Remove(PlayableDirector* director);

    LiveComponents<PlayableDirector> directors_;
};

}  // namespace lp
