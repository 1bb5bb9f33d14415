#pragma once
// The process-wide state of the stereo rig that other parts of the app read: whether a
// hand-off to a VR or 360-video scene is under way.
#include "platform/engine/global.h"

namespace lp {

class StereoVRHelper {
public:
    // Set and cleared by the hand-off experiences; a page found meanwhile changes nothing.
    static bool& transitioning() { return Global<State>().transitioning; }

private:
    struct State {
        bool transitioning = false;
    };
};

}  // namespace lp
