#pragma once
// AlignObject: copies chosen components of a target's world position onto the object, every
// physics step while `move` is set, and once five seconds after it starts.
#include "app/interaction/axes.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Transform;

class AlignObject : public Component {
public:
    using Axis = Axes;

    Axis axis = Axis::X;
    bool move = false;
    Ref<Transform> target;

    void AlignAxis(Axis axes);

    void Start() override;
    void FixedUpdate() override;

private:
    Routine LogThenAlign();
};

}  // namespace lp
