/*
 * Reads event calls from JSON, makes them, and writes them back. Reading has two stages: the type,
 * operation and argument are checked at once, while the target is looked up in a deferred step,
 * when the objects can be found. Invoke relies on this, since a call gets its target only after
 * the rest has passed. Problems when reading go through the context; problems when invoking are
 * logged as warnings and the remaining calls still run.
 */
#include "platform/engine/authored_event.h"

#include "platform/engine/game_object.h"
#include "platform/engine/nearest_name.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp {

void AuthoredEvent::Invoke() {
    for (size_t i = 0; i < calls.size(); ++i) {
        const AuthoredCall& call = calls[i];
        GameObject* target = call.target.get();
        if (!target) continue;
        Object* self = target;
        // The type GameObject means the target itself; for another type the component is looked up
        // at each Invoke, as it may have gone since loading.
        if (call.type->cppType != typeid(GameObject)) self = target->GetComponent(*call.type);
        std::string error;
        if (!self) {
            LogWarning("Event call " + call.type->name + "." + call.operation + ": \"" + call.targetPath + "\" has no " +
                       call.type->name);
            continue;
        }
        if (!InvokeByName(*self, *call.type, call.operation, call.arg, &error)) LogWarning("Event call: " + error);
    }
    // Listeners are raised even when authored calls were skipped or failed.
    listeners_.Raise();
}

// The steps build on each other: the type must be known before its operation can be resolved, and
// the operation before its argument can be read. Each step uses the last one's result unchecked,
// so Fail must not return.
void ReadAuthoredCall(AuthoredCall& call, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected a call {target, component, operation, arg}, got " + DescribeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "arg") {
            // The scope adds the key to the place that the error names.
            auto scope = ctx.Enter(it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" (a call has target, component, operation, arg)",
                     NearestName(it.key(), {"target", "component", "operation", "arg"}));
        }
    auto required = [&](const char* key) -> std::string {
        auto scope = ctx.Enter(key);
        if (!j.contains(key)) ctx.Fail("missing");
        std::string value;
        Codec<std::string>::Read(value, j[key], ctx);
        return value;
    };
    call.targetPath = required("target");
    const std::string typeName = required("component");
    call.operation = required("operation");
    call.type = Registry::Get().Find(typeName);
    if (!call.type) {
        auto scope = ctx.Enter("component");
        ctx.Fail("unknown component type \"" + typeName + "\"", Registry::Get().NearestTypeName(typeName));
    }
    // A missing "arg" and an explicit null are treated alike from here on.
    const Json arg = j.contains("arg") ? j["arg"] : Json(nullptr);
    // Overloads share a name, so the JSON kind of the argument helps to choose between them.
    const OperationInfo* op = call.type->ResolveOperation(call.operation, KindOfJson(arg));
    if (!op) {
        const auto overloads = call.type->FindOperations(call.operation);
        // Blames "arg" only when the operation exists and an argument was written; otherwise there
        // is no such key to point at.
        auto scope = ctx.Enter(overloads.empty() || !j.contains("arg") ? "operation" : "arg");
        if (overloads.empty())
            ctx.Fail(typeName + " has no operation \"" + call.operation + "\"", NearestName(call.operation, call.type->OperationNames()));
        std::string takes;
        for (const auto* o : overloads) takes += (takes.empty() ? "" : " or ") + std::string(ArgKindName(o->arg));
        ctx.Fail(typeName + "." + call.operation + " takes " + takes + ", not " + ArgKindName(KindOfJson(arg)));
    }
    {
        auto scope = ctx.Enter("arg");
        ReadArg(call.arg, arg, *op, ctx);
    }
    // The step holds a reference to call, so the call must stay alive and at the same address
    // until deferred steps have run.
    ctx.Defer([&call](ReadContext& c) {
        auto scope = c.Enter("target");
        GameObject* target = c.FindObject(call.targetPath);
        if (!target) {
            const ReadContext::Miss miss = c.NoObjectAt(call.targetPath);
            c.Fail("broken reference: " + miss.problem, miss.suggestion);
        }
        // Checked while loading, so a missing component is reported with its place in the content
        // and the target stays unset.
        if (call.type->cppType != typeid(GameObject) && !target->GetComponent(*call.type))
            c.Fail("broken reference: \"" + call.targetPath + "\" has no " + call.type->name + " component");
        call.target = target;
    });
}

Json WriteAuthoredCall(const AuthoredCall& call) {
    Json out{{"target", call.targetPath}, {"component", call.type ? call.type->name : ""}, {"operation", call.operation}};
    switch (call.arg.kind) {
        case ArgKind::None: break;
        case ArgKind::Bool: out["arg"] = call.arg.b; break;
        case ArgKind::Int: out["arg"] = call.arg.i; break;
        case ArgKind::Float: out["arg"] = call.arg.f; break;
        case ArgKind::String: out["arg"] = call.arg.s; break;
        // An object is written as a reference by path, an asset as its content path.
        case ArgKind::Object: out["arg"] = WriteObjectRef(call.arg.object.get()); break;
        case ArgKind::Asset: out["arg"] = call.arg.asset ? Json{{"asset", call.arg.asset->path}} : Json(nullptr); break;
    }
    return out;
}

void Codec<AuthoredEvent>::Read(AuthoredEvent& out, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected a list of calls, got " + DescribeJson(j));
    out.calls.clear();
    // Sized once before reading, because deferred steps keep references to the elements; growing
    // the list call by call could move them.
    out.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        auto scope = ctx.Enter(i);
        // A call that cannot be read keeps no target, so it is never made.
        ctx.Attempt([&] { ReadAuthoredCall(out.calls[i], j[i], ctx); });
    }
}

Json Codec<AuthoredEvent>::Write(const AuthoredEvent& e) {
    Json out = Json::array();
    for (const auto& call : e.calls) out.push_back(WriteAuthoredCall(call));
    return out;
}

}  // namespace lp
