/*
 * Makes a single check in Awake, so when several "HeadUser" objects wake in turn, the first takes
 * the free tag and later ones, finding it on an active object, keep their own.
 */
#include "app/shell/camera_is_good.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

namespace {
bool AnyActiveTagged(const char* tag) {
    for (const Transform* t : Runtime::Current().FindObjectsOfType<Transform>())
        if (t->gameObject()->CompareTag(tag)) return true;
    return false;
}
}  // namespace

void CameraIsGood::Awake() {
    if (gameObject()->CompareTag("HeadUser") && !AnyActiveTagged("FloatingHead")) gameObject()->tag = "FloatingHead";
}

namespace {
[[maybe_unused]] const auto registration = Register<CameraIsGood>("CameraIsGood")
    .About("On an object tagged \"HeadUser\": retags it \"FloatingHead\" when no active object has that tag");
}  // namespace

}  // namespace lp
