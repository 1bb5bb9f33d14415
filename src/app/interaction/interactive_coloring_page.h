#pragma once
// InteractiveColoringPage: the child's colouring of a printed page becomes a model's texture. A
// click grows the model out of the page and paints it with one picture of the colouring area,
// taken by a camera that draws a single frame into its target texture, which then stays as it
// was. The page cannot be clicked again until its image target is lost.
#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/math/vector3.h"
#include "platform/routine/routine.h"

namespace lp {

class Camera;
class ColoringExperience;
class Renderer;

class InteractiveColoringPage : public InteractiveItem, public IColoringPageItem {
public:
    static constexpr float kGrowSeconds = 3.f;

    Ref<Camera> renderCamera;
    Ref<GameObject> targetObject;

    Renderer* targetRenderer() const { return targetRenderer_.get(); }
    ColoringExperience* pageManager() const { return pageManager_.get(); }
    void SetPageManager(ColoringExperience* manager) override;

    void TurnOffTarget();
    void TargetLost() override;

    void Awake() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override;
    void EndHoveringBehavior() override;
    void ClickedBehavior() override;

private:
    Routine Snapshot();

    Ref<Renderer> targetRenderer_;
    Ref<ColoringExperience> pageManager_;
    int growTween_ = 0;
    Vector3 grownScale_;
};

}  // namespace lp
