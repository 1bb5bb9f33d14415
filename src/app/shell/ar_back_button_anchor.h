#pragma once
// ARBackButtonAnchor: the carrier of the AR back button. It follows the current page: placed
// on the page's controller (its position and rotation) and shown when the page is found, parked
// at the origin and hidden when it is lost.
#include "platform/engine/component.h"

namespace lp {

class ExperienceControl;

class ARBackButtonAnchor : public Component {
public:
    // A destroyed anchor counts as absent, so the next AR scene's anchor takes its place.
    static ARBackButtonAnchor* Instance();
    ExperienceControl* CurrentExperience() const { return current_.get(); }

    void ConnectToExperience(ExperienceControl* experience);
    void DisconnectFromExperience();

    void Awake() override;

private:
    Ref<ExperienceControl> current_;
};

}  // namespace lp
