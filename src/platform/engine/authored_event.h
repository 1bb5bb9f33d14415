#pragma once
// AuthoredEvent: a list of calls written in content — a button's click, a panel's completion,
// a timeline signal — each {target path, component type, operation name, optional argument},
// checked when the content loads and resolved by name. Code may add listeners as well.
//   [ { "target": "Page1/Panel", "component": "PageExperience",
//       "operation": "TurnOnExperience", "arg": 2 } ]
// "component": "GameObject" calls the object itself (SetActive).
#include <string>
#include <vector>

#include "platform/engine/arg.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/codec_fwd.h"

namespace lp {

struct TypeInfo;

struct AuthoredCall {
    Ref<GameObject> target;
    std::string targetPath;
    const TypeInfo* type = nullptr;
    std::string operation;
    Arg arg;
};

class AuthoredEvent {
public:
    std::vector<AuthoredCall> calls;

    Event<>::Token AddListener(Action listener) { return listeners_.Subscribe(std::move(listener)); }
    void RemoveListener(Event<>::Token token) { listeners_.Unsubscribe(token); }
    void RemoveAllListeners() { listeners_.Clear(); }
    bool empty() const { return calls.empty() && listeners_.empty(); }

    // Authored calls first, in order, then the listeners. A call whose target has gone is skipped.
    void Invoke();

private:
    Event<> listeners_;
};

// Reads one call; its target and argument are checked once every object exists.
void ReadAuthoredCall(AuthoredCall& call, const Json& j, ReadContext& ctx);
Json WriteAuthoredCall(const AuthoredCall& call);

template <>
struct Codec<AuthoredEvent> {
    static constexpr const char* kValueType = "list of calls {target, component, operation, arg}";
    static void Read(AuthoredEvent& out, const Json& j, ReadContext& ctx);
    static Json Write(const AuthoredEvent& e);
};

}  // namespace lp
