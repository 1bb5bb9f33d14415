#pragma once
// ARBackButton: the gaze button on the AR back button's anchor. A dwell click leaves the AR
// scene: the screen may sleep again, the next page found starts afresh, and the screen fades
// out before `sceneName` (normally the menu) loads.
#include <string>

#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class ARBackButtonAnchor;

class ARBackButton : public Component, public IGazeInteraction {
public:
    std::string sceneName;

    ARBackButtonAnchor* arBackButtonAnchor() const { return anchor_.get(); }

    bool IsTriggered() const override { return isTriggered_; }
    void SetIsTriggered(bool triggered) override { isTriggered_ = triggered; }
    void Hovering() override;
    void EndHovering() override;
    void Clicked() override;

    void Awake() override;

private:
    Ref<ARBackButtonAnchor> anchor_;
    bool isTriggered_ = false;
};

}  // namespace lp
