#pragma once
// Process-wide values keyed by type: Global<T>() is the current runtime's T, made on first use
// and dropped with the runtime (the last made first). This is where everything the app keeps
// "static" lives, so a test gets a fresh process with a fresh runtime.
#include <cstddef>

namespace lp {

class Runtime;

namespace detail {
struct GlobalType {
    void* (*make)();
    void (*destroy)(void*);
};
size_t NextGlobalId();
// `runtime`'s value number `id`, made on first use; null when `runtime` is null.
void* GlobalValue(Runtime* runtime, size_t id, const GlobalType& type);
Runtime* CurrentRuntime();   // null when there is none
Runtime& RequireRuntime();   // throws when there is none

template <class T>
void* GlobalOf(Runtime* runtime) {
    static const size_t id = NextGlobalId();
    static constexpr GlobalType type{[]() -> void* { return new T(); }, [](void* value) { delete static_cast<T*>(value); }};
    return GlobalValue(runtime, id, type);
}
}  // namespace detail

// The current runtime's T (there must be a runtime).
template <class T>
T& Global() {
    return *static_cast<T*>(detail::GlobalOf<T>(&detail::RequireRuntime()));
}

// The current runtime's T, or null when no runtime exists.
template <class T>
T* GlobalOrNull() {
    return static_cast<T*>(detail::GlobalOf<T>(detail::CurrentRuntime()));
}

}  // namespace lp
