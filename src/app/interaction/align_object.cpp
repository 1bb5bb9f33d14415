/*
 * Start and FixedUpdate both lead to AlignAxis, which rewrites the object's position from the
 * target's. They do so only while `move` is set; a direct AlignAxis call ignores that flag.
 */
#include "app/interaction/align_object.h"

#include <sstream>

#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"

namespace lp {

void AlignObject::AlignAxis(Axis axes) {
    const Transform* to = target.get();
    if (!to) return;
    // With XZ, an object at (1, 2, 3) and a target at (7, 8, 9) give (7, 2, 9).
    transform()->SetPosition(WithAxes(transform()->position(), to->position(), axes));
}

void AlignObject::FixedUpdate() {
    if (move) AlignAxis(axis);
}

void AlignObject::Start() { StartCoroutine(LogThenAlign()); }

Routine AlignObject::LogThenAlign() {
    std::ostringstream line;
    line << name() << " Position is: " << transform()->position();
    LogInfo(line.str());
    co_await WaitSeconds(5);
    // `move` is read after the wait, so a change made meanwhile counts.
    if (move) AlignAxis(axis);
}

namespace {
[[maybe_unused]] const auto registration = Register<AlignObject>("AlignObject")
    .Field("axis", &AlignObject::axis)
    .Field("move", &AlignObject::move)
    .Field("target", &AlignObject::target)
    .Op("AlignAxis", &AlignObject::AlignAxis);
}  // namespace

}  // namespace lp
