#pragma once
// ReticleInteraction: an area that shows the reticle while it is looked at (and, unless told
// otherwise, hides it again when the gaze leaves), with an optional action on a dwell click.
#include <utility>

#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace lp {

class ReticleInteraction : public Component, public IGazeInteraction {
public:
    bool hideOnEndHovering = true;

    bool IsTriggered() const override { return isTriggered_; }
    void SetIsTriggered(bool triggered) override { isTriggered_ = triggered; }
    void Hovering() override;
    void EndHovering() override;
    void Clicked() override;

    void SetClickAction(Action action) { clickAction_ = std::move(action); }
    void ClearClickAction() { clickAction_ = nullptr; }
    const Action& clickAction() const { return clickAction_; }

    void Start() override;

private:
    Action clickAction_;
    bool isTriggered_ = false;
};

}  // namespace lp
