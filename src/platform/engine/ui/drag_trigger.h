#pragma once
// DragTrigger: raises drag events for the UI element it sits on. A press (the first touch, or
// the left mouse button) that begins over the element starts a drag; the first movement raises
// onBeginDrag, each later frame the pointer moves raises onDrag, and the release raises
// onEndDrag. Over a screen-space canvas the element must be the top one at the point; on a
// world-space canvas its box is seen through the main camera (anchored at its parent's pivot,
// placed by its transform), unless screen UI lies over the point.
#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"
#include "platform/engine/math/vector2.h"

namespace lp {

class DragTrigger : public Component {
public:
    AuthoredEvent onBeginDrag;
    AuthoredEvent onDrag;
    AuthoredEvent onEndDrag;

    bool dragging() const { return dragging_; }
    void Update() override;
    void OnDisable() override;

    // Whether the element is under a screen point (pixels from the lower left).
    bool IsUnder(Vector2 point) const;

private:
    bool held_ = false;     // the pointer was down last frame
    bool pressed_ = false;  // and its press began over the element
    bool dragging_ = false;
    Vector2 last_;
};

}  // namespace lp
