/*
 * Converts between JSON and the engine's basic values, object references and asset paths. Each
 * reader checks the JSON's shape before taking a value and reports a mismatch through the context,
 * with DescribeJson wording what was found. Object references are read in two steps: ReadRefSpec
 * checks the form and the component name, and ResolveRefSpec finds the object, which must exist by
 * then. WriteObjectRef produces the same form that ReadRefSpec accepts.
 */
#include "platform/engine/codec.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
// Fills the slots in array order. An array shorter than N but not below minimum leaves the last
// slots untouched, so the caller must set their defaults first.
template <size_t N>
void ReadFloats(const Json& j, ReadContext& ctx, std::array<float*, N> slots, size_t minimum = N) {
    detail::Expect(j.is_array() && j.size() >= minimum && j.size() <= N, ctx, j,
                   (std::to_string(N) + " numbers in an array").c_str());
    for (size_t i = 0; i < j.size(); ++i) {
        // Puts the index into the error's place, so a bad third number is reported at element 2.
        auto scope = ctx.Enter(i);
        detail::Expect(j[i].is_number(), ctx, j[i], "a number");
        *slots[i] = j[i].get<float>();
    }
}
}  // namespace

namespace detail {
int64_t ReadWholeNumber(const Json& j, ReadContext& ctx) {
    // The test is on the JSON type, not the value: 3 passes, but 3.0 is stored as a float and is
    // refused.
    Expect(j.is_number_integer(), ctx, j, "a whole number");
    return j.get<int64_t>();
}
double ReadNumber(const Json& j, ReadContext& ctx) {
    Expect(j.is_number(), ctx, j, "a number");
    return j.get<double>();
}
Json WholeNumberJson(int64_t v) { return v; }
Json WholeNumberJson(uint64_t v) { return v; }
Json NumberJson(double v) { return v; }
}  // namespace detail

void Codec<bool>::Read(bool& out, const Json& j, ReadContext& ctx) {
    detail::Expect(j.is_boolean(), ctx, j, "true or false");
    out = j.get<bool>();
}
Json Codec<bool>::Write(bool v) { return v; }

void Codec<std::string>::Read(std::string& out, const Json& j, ReadContext& ctx) {
    detail::Expect(j.is_string(), ctx, j, "a string");
    out = j.get<std::string>();
}
Json Codec<std::string>::Write(const std::string& v) { return v; }

void Codec<Vector2>::Read(Vector2& v, const Json& j, ReadContext& ctx) { ReadFloats<2>(j, ctx, {&v.x, &v.y}); }
Json Codec<Vector2>::Write(const Vector2& v) { return Json::array({v.x, v.y}); }
void Codec<Vector3>::Read(Vector3& v, const Json& j, ReadContext& ctx) { ReadFloats<3>(j, ctx, {&v.x, &v.y, &v.z}); }
Json Codec<Vector3>::Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
void Codec<Vector4>::Read(Vector4& v, const Json& j, ReadContext& ctx) { ReadFloats<4>(j, ctx, {&v.x, &v.y, &v.z, &v.w}); }
Json Codec<Vector4>::Write(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
void Codec<Quaternion>::Read(Quaternion& q, const Json& j, ReadContext& ctx) { ReadFloats<4>(j, ctx, {&q.x, &q.y, &q.z, &q.w}); }
Json Codec<Quaternion>::Write(const Quaternion& q) { return Json::array({q.x, q.y, q.z, q.w}); }
void Codec<Color>::Read(Color& c, const Json& j, ReadContext& ctx) {
    // Set before reading because alpha may be left out: [1, 0.5, 0] fills red, green and blue and
    // stays opaque.
    c.a = 1.f;
    ReadFloats<4>(j, ctx, {&c.r, &c.g, &c.b, &c.a}, 3);
}
Json Codec<Color>::Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

std::string DescribeJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        // dump adds the quotes and escapes, so the string "5" cannot be mistaken for the number 5.
        case Json::value_t::string: return "the string " + j.dump();
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        // The library keeps three number types; a reader of the message needs only the value.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + j.dump();
        default: return j.type_name();
    }
}

// Looks up no object, so it can run before the scene's objects exist. An empty component in the
// result means the game object itself.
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
        // Checked here so that a misspelt type is reported at its own key, with the nearest name
        // as a suggestion.
        if (!Registry::Get().Find(wanted.component))
            ctx.Fail("unknown component type \"" + wanted.component + "\"", Registry::Get().NearestTypeName(wanted.component));
    }
    return wanted;
}

Object* ResolveRefSpec(const RefSpec& wanted, ReadContext& ctx) {
    GameObject* object = ctx.FindObject(wanted.path);
    if (!object) {
        const ReadContext::Miss miss = ctx.NoObjectAt(wanted.path);
        ctx.Fail("broken reference: " + miss.problem, miss.suggestion);
    }
    if (wanted.component.empty()) return object;
    const TypeInfo* type = Registry::Get().Find(wanted.component);
    // The type is used without a check because ReadRefSpec has already refused unknown names; a
    // spec built another way must name a registered type too.
    Component* component = object->GetComponent(*type);
    if (!component) ctx.Fail("broken reference: \"" + wanted.path + "\" has no " + wanted.component + " component");
    return component;
}

Json WriteObjectRef(const Object* target) {
    // No target is written as JSON null.
    if (!target) return nullptr;
    if (const auto* go = dynamic_cast<const GameObject*>(target)) return Json{{"ref", go->Path()}};
    // The unchecked cast holds only while an Object that is not a GameObject is a Component; a
    // third kind of Object would need its own case before this.
    const auto* component = static_cast<const Component*>(target);
    const TypeInfo* type = Registry::Get().TypeOf(*component);
    Json out{{"ref", component->gameObject()->Path()}};
    // For a type the registry does not know, only the path is written, and that reads back as the
    // game object.
    if (type) out["component"] = type->name;
    return out;
}

std::string ReadAssetPath(const Json& j, ReadContext& ctx) {
    // The size test refuses extra keys, so a misspelt addition is an error instead of being
    // ignored.
    if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
        ctx.Fail("expected an asset reference {\"asset\": \"relative/path\"}, got " + DescribeJson(j));
    return j["asset"].get<std::string>();
}

}  // namespace lp
