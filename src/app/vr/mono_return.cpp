/*
 * Keeps one process-wide reference to the component that can leave the stereo display, and gives
 * callers its routine or, failing that, one that only runs the callback.
 */
#include "app/vr/mono_return.h"

#include <utility>

#include "platform/engine/global.h"
#include "platform/engine/ref.h"

namespace lp {

namespace {
struct Provider {
    Ref<Component> component;
};

Routine CallBackAtOnce(Action callback) {
    Invoke(callback);
    co_return;
}
}  // namespace

void MonoReturn::Provide(Component* provider) { Global<Provider>().component = Ref<Component>(provider); }

Routine MonoReturn::BackToMonoOf(Action callback) {
    // A provider that doesn't implement MonoReturn fails the cast and counts as none.
    if (auto* provider = dynamic_cast<MonoReturn*>(Global<Provider>().component.get()))
        return provider->BackToMono(std::move(callback));
    return CallBackAtOnce(std::move(callback));
}

}  // namespace lp
