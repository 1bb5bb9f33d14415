/*
 * Keeps one renderer pointer in a global Slot that Offer overwrites and Current reads.
 */
#include "platform/engine/render/immediate_render.h"

#include "platform/engine/global.h"

namespace lp {

namespace {
struct Slot {
    ImmediateRender* renderer = nullptr;
};
}  // namespace

ImmediateRender* ImmediateRender::Current() {
    const Slot* slot = GlobalOrNull<Slot>();
    return slot ? slot->renderer : nullptr;
}

void ImmediateRender::Offer(ImmediateRender* renderer) {
    if (Slot* slot = GlobalOrNull<Slot>()) slot->renderer = renderer;
}

// Clears the slot only while it still holds this renderer, so a late withdrawal leaves a newer
// offer in place.
void ImmediateRender::Withdraw(ImmediateRender* renderer) {
    if (Slot* slot = GlobalOrNull<Slot>(); slot && slot->renderer == renderer) slot->renderer = nullptr;
}

}  // namespace lp
