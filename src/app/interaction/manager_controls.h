#pragma once
// animationControl and managerControl: forward a page's found and lost to several experience
// controllers at once: the presenter's and the other managers', or every child's.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace lp {

class managerControl : public Component {
public:
    std::string bookType;
    std::string currentExpirement;

    // TrackingLost on the experience controller of each direct child, in order.
    void TargetLost();
};

class animationControl : public Component {
public:
    Ref<GameObject> scientistManager;
    Ref<GameObject> managerController;
    std::vector<Ref<GameObject>> otherManagers;

    void TargetFound();
    void TargetLost();

    void OnApplicationFocus(bool focused) override;
};

}  // namespace lp
