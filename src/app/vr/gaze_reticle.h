#pragma once
// GazeReticle: the dot in the middle of the view and its dwell ring. Looking at a target fills
// the ring over timeToComplete; a full ring clicks the target. The target clicked last is
// remembered and is not filled again until something else is clicked or the memory is cleared.
#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace lp {

class Image;

class GazeReticle : public Component {
public:
    Ref<GameObject> reticle;  // the visual: shown and hidden, never the ray or the fill
    Ref<Image> selectionIndicator;
    float timeToComplete = 1.5f;
    bool isOn = true;

    // The scene's reticle: the cached one while it lives, else the first active one found in
    // the loaded scenes (then cached). Null when there is none.
    static GazeReticle* instance();
    // ToggleOnOff on the scene's reticle, when there is one.
    static void ToggleInstance(bool state);

    void Awake() override;

    void ToggleOnOff(bool state);
    void Hovering(GazeTarget target);
    void EndHovering(GazeTarget target);
    // Forgets the hovered and the last clicked target.
    void Reset();

    GazeTarget gazeInteraction() const { return gazeInteraction_; }
    GazeTarget previousGazeInteraction() const { return previousGazeInteraction_; }
    void SetPreviousGazeInteraction(GazeTarget target) { previousGazeInteraction_ = target; }
    bool isTweening() const { return isTweening_; }
    int controlTween() const { return controlTween_; }

private:
    void StartFill();
    void CompleteFill();
    void CancelFill();
    void SetFill(float amount);

    GazeTarget gazeInteraction_;
    GazeTarget previousGazeInteraction_;
    bool isTweening_ = false;
    int controlTween_ = 0;
};

}  // namespace lp
