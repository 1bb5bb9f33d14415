#pragma once
// HandOffExperience: what the pages that send the child into a VR or 360-video scene share.
// After the transition effect has turned the screen black, mixed mode shows the page's headset
// warning (VRWarning), fades in, counts down and fades out again before the scene loads; the
// other modes load it at once. StereoVRHelper::transitioning stays set until just before.
#include <string>

#include "app/ar/page_experience.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Text;

class HandOffExperience : public PageExperience {
public:
    float warningSeconds = 7.f;
    const WaitSeconds justASec{1.0};
    Ref<Text> countDownGUI1;
    Ref<Text> countDownGUI2;

protected:
    // The steps every hand-off shares before the screen goes black: the "Vortex" sound, the
    // back button's carrier disconnected, the transition effect.
    static void PlayVortex();
    static void DisconnectBackButton();
    static void RunTransitionEffect(Action whenBlack);
    // Once black: the warning in mixed mode, then `scene` loads.
    void LoadWhenReady(std::string scene);

private:
    static Routine CountDownThenLoad(float seconds, Ref<Text> first, Ref<Text> second, WaitSeconds step,
                                     std::string scene);
    static void Load(const std::string& scene);
};

}  // namespace lp
