#pragma once
// GlobeEnvironmentPopup: the globe's nature figures pop up together, its animals one after the
// other. Authored events call it; nothing subscribes it to the page's tracking.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"
#include "platform/routine/routine.h"

namespace lp {

class GlobeEnvironmentPopup : public Component {
public:
    Ref<Transform> natureParent;
    Ref<Transform> animalParent;
    float animalDelayTime = 1.f;

    void ShowNature();
    void ShowAnimals();
    void TrackingLost();
    void TrackingFound() {}

private:
    Routine Animals();
};

}  // namespace lp
