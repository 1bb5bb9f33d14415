#pragma once
// How a VR or 360-video scene leaves the stereo display before it loads the AR scene. The
// scene's stereo rig provides BackToMono (in mixed mode a headset warning, a countdown and a
// fade come first); in a scene without one the callback runs at once, as in phone mode.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/routine/routine.h"

namespace lp {

class MonoReturn {
public:
    virtual ~MonoReturn() = default;
    virtual Routine BackToMono(Action callback) = 0;

    // The scene's provider, a component that implements MonoReturn; it holds while it lives.
    static void Provide(Component* provider);
    // A routine for the caller to start on a component of its own.
    static Routine BackToMonoOf(Action callback);
};

}  // namespace lp
