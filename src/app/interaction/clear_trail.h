#pragma once
// ClearTrail: erases a trail's points when an authored event asks.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/trail_renderer.h"

namespace lp {

class ClearTrail : public Component {
public:
    Ref<TrailRenderer> trail;

    void Clear() {
        if (TrailRenderer* t = trail.get()) t->Clear();
    }
};

}  // namespace lp
