#pragma once
// CameraIsGood: on a camera tagged "HeadUser", makes it the scene's "FloatingHead" when no
// active object carries that tag yet.
#include "platform/engine/component.h"

namespace lp {

class CameraIsGood : public Component {
public:
    void Awake() override;
};

}  // namespace lp
