/*
 * Forwards a component's queries to its GameObject and its changes of state to the current
 * Runtime, and registers the property that every component shares.
 */
#include "platform/engine/component.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

// Needs gameObject_, which is null until the component is attached.
Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }
bool Component::CompareTag(const std::string& tag) const { return gameObject_->tag == tag; }
void Component::SetEnabled(bool enabled) { Runtime::Current().SetComponentEnabled(*this, enabled); }

// Caches the combined condition, so call this again after any of its four inputs changes.
void Component::UpdateRunnable() {
    runnable_ = enabled_ && started_ && !destroying_ && gameObject_->activeInHierarchy();
}

void Object::Destroy(Object* object) {
    if (object) Runtime::Current().Destroy(object);
}

namespace {
// Registers the type during static initialisation; nothing reads the variable itself.
[[maybe_unused]] const auto registration = Register<Component>("Component")
    .About("What every component shares")
    .Property("enabled", [](const Component& c) { return c.enabled(); }, [](Component& c, bool v) { c.SetEnabled(v); })
        .About("false: the component is there but does nothing (not updated, not drawn, not hit)");
}  // namespace

}  // namespace lp
