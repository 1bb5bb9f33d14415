#include "platform/engine/codec.h"

#include "platform/engine/registry.h"

namespace lp {

std::string DescribeJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "the string " + j.dump();
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + j.dump();
        default: return j.type_name();
    }
}

RefSpec ReadRefSpec(const Json& j, ReadContext& ctx) {
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
        ctx.Fail("expected a reference {\"ref\": \"path/from/scene/root\"}, got " + DescribeJson(j));
    RefSpec wanted{j["ref"].get<std::string>(), {}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "ref") continue;
        auto scope = ctx.Enter(it.key());
        if (it.key() != "component") ctx.Fail("unknown key \"" + it.key() + "\" in a reference");
        if (!it.value().is_string()) ctx.Fail("expected a component type name, got " + DescribeJson(it.value()));
        wanted.component = it.value().get<std::string>();
        if (!Registry::Get().Find(wanted.component)) ctx.Fail("unknown component type \"" + wanted.component + "\"");
    }
    return wanted;
}

Object* ResolveRefSpec(const RefSpec& wanted, ReadContext& ctx) {
    GameObject* object = ctx.FindObject(wanted.path);
    if (!object) ctx.Fail("broken reference: no object at \"" + wanted.path + "\"");
    if (wanted.component.empty()) return object;
    const TypeInfo* type = Registry::Get().Find(wanted.component);
    Component* component = object->GetComponent(*type);
    if (!component) ctx.Fail("broken reference: \"" + wanted.path + "\" has no " + wanted.component + " component");
    return component;
}

Json WriteObjectRef(const Object* target) {
    if (!target) return nullptr;
    if (const auto* go = dynamic_cast<const GameObject*>(target)) return Json{{"ref", go->Path()}};
    const auto* component = static_cast<const Component*>(target);
    const TypeInfo* type = Registry::Get().TypeOf(*component);
    Json out{{"ref", component->gameObject()->Path()}};
    if (type) out["component"] = type->name;
    return out;
}

std::string ReadAssetPath(const Json& j, ReadContext& ctx) {
    if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
        ctx.Fail("expected an asset reference {\"asset\": \"relative/path\"}, got " + DescribeJson(j));
    return j["asset"].get<std::string>();
}

}  // namespace lp
