/*
 * Keeps the table of types that content and tools reach by name, and answers look-ups of their
 * fields and operations. Registration adds entries and marks the links stale; the next Find or
 * Types resolves base and within pointers for the whole table. The TypeInfo look-ups then climb
 * the base chain from the derived type upwards, so they see inherited members only once that
 * linking has run. A call by name picks an overload from the kind of its argument and goes through
 * the stored invoke function.
 */
#include "platform/engine/registry.h"

#include <algorithm>

#include "platform/engine/nearest_name.h"

namespace lp {

Registry& Registry::Get() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::Add(std::string name, std::type_index type) {
    // Each entry is allocated on its own, so its address survives growth of the vector. Builders,
    // base links and callers hold plain pointers to it.
    types_.push_back(std::make_unique<TypeInfo>());
    TypeInfo& info = *types_.back();
    info.name = std::move(name);
    info.cppType = type;
    // A type added after the first use may be the missing base of an earlier one, so everything is
    // linked again.
    linked_ = false;
    return info;
}

// Bases (and the types others work within) are named by C++ type at registration, whose order
// across files is unspecified, so they are linked on first use.
void Registry::Link() const {
    if (linked_) return;
    for (const auto& t : types_) {
        t->base = nullptr;
        t->within = nullptr;
        for (const auto& candidate : types_) {
            // A type that names itself as its base is left without one; a self-link would make
            // every walk up the chain endless. A base that isn't registered also leaves null,
            // which ends the chain there.
            if (t->baseCppType && *t->baseCppType != t->cppType && candidate->cppType == *t->baseCppType) t->base = candidate.get();
            if (t->withinCppType && candidate->cppType == *t->withinCppType) t->within = candidate.get();
        }
    }
    linked_ = true;
}

// Scans in registration order, so if two types share a name the earlier one is found.
const TypeInfo* Registry::Find(std::string_view name) const {
    Link();
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* Registry::Find(std::type_index type) const {
    Link();
    for (const auto& t : types_)
        if (t->cppType == type) return t.get();
    return nullptr;
}

// Tries the component's own type record, then an exact match on the runtime type, then the closest
// registered ancestor. Null means that nothing registered fits.
const TypeInfo* Registry::TypeOf(const Object& object) const {
    if (const auto* c = dynamic_cast<const Component*>(&object); c && c->typeInfo()) return c->typeInfo();
    if (const TypeInfo* exact = Find(std::type_index(typeid(object)))) return exact;
    // Unregistered subclass: its nearest registered ancestor (deepest match).
    const TypeInfo* best = nullptr;
    // Starting below zero lets a type without a base, at depth 0, be chosen.
    int bestDepth = -1;
    for (const auto& t : types_) {
        if (!t->isInstance || !t->isInstance(&object)) continue;
        // Depth counts the links to the root. For an unregistered subclass of Camera, Component
        // scores 0 and Camera 1, so Camera wins; on a tie the earlier registration stays. The Find
        // above has already linked the bases this count relies on.
        int depth = 0;
        for (const TypeInfo* b = t->base; b; b = b->base) ++depth;
        if (depth > bestDepth) best = t.get(), bestDepth = depth;
    }
    return best;
}

std::vector<const TypeInfo*> Registry::Types() const {
    Link();
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

std::string Registry::NearestTypeName(std::string_view name) const {
    std::vector<std::string> names;
    for (const auto& t : types_) names.push_back(t->name);
    return NearestName(name, names);
}

std::string RegisteredTypeName(std::type_index type) {
    const TypeInfo* info = Registry::Get().Find(type);
    return info ? info->name : std::string();
}

// Filters after shadowing: if a derived state hides an authored base setting of the same name,
// authoredOnly leaves that name out altogether.
std::vector<std::string> TypeInfo::FieldNames(bool authoredOnly) const {
    std::vector<std::string> out;
    for (const FieldInfo* f : AllFields())
        if (f->authored || !authoredOnly) out.push_back(f->name);
    return out;
}

std::vector<std::string> TypeInfo::OperationNames() const {
    std::vector<std::string> out;
    // Overloads and overrides share a name, so each name is listed once, the derived type's first.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& op : t->operations)
            if (std::find(out.begin(), out.end(), op.name) == out.end()) out.push_back(op.name);
    return out;
}

// A type counts as being itself. The test compares addresses, so both sides must be records from
// the registry, not copies.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

// The pointers lead into the fields vectors, so adding a field to one of these types may
// invalidate them.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (std::none_of(out.begin(), out.end(), [&](const FieldInfo* o) { return o->name == f.name; }))
                out.push_back(&f);
    return out;
}

// An inherited operation is hidden only by one with the same name and the same argument kind. A
// derived Play(float) therefore stands beside a base Play(), and both are returned.
std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view operation) const {
    std::vector<const OperationInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& op : t->operations)
            if (op.name == operation &&
                std::none_of(out.begin(), out.end(), [&](const OperationInfo* o) { return o->arg == op.arg; }))
                out.push_back(&op);
    return out;
}

const OperationInfo* TypeInfo::ResolveOperation(std::string_view operation, ArgKind kind) const {
    const auto overloads = FindOperations(operation);
    for (const auto* op : overloads)
        if (op->arg == kind) return op;
    // An exact match has been ruled out by now. An argument of 3 can go to a float parameter, and
    // ArgTraits::From converts it because the Arg still says Int; 2.5 is never cut down to fit an
    // int parameter.
    if (kind == ArgKind::Int)
        for (const auto* op : overloads)
            if (op->arg == ArgKind::Float) return op;
    return nullptr;
}

ArgKind KindOfJson(const Json& j) {
    if (j.is_null()) return ArgKind::None;
    if (j.is_boolean()) return ArgKind::Bool;
    // Integers must be tested first, since is_number is true for them as well: 3 gives Int, 3.0
    // gives Float.
    if (j.is_number_integer()) return ArgKind::Int;
    if (j.is_number()) return ArgKind::Float;
    if (j.is_string()) return ArgKind::String;
    // An object holding both keys counts as a reference. Arrays and other objects fall through to
    // None.
    if (j.is_object() && j.contains("ref")) return ArgKind::Object;
    if (j.is_object() && j.contains("asset")) return ArgKind::Asset;
    return ArgKind::None;
}

void ReadArg(Arg& out, const Json& j, const OperationInfo& op, ReadContext& ctx) {
    // The kind comes from the chosen operation, not from the JSON, so the codec for that kind
    // decides whether the value is acceptable.
    const ArgKind kind = op.arg;
    out = Arg{};
    out.kind = kind;
    switch (kind) {
        case ArgKind::None:
            if (!j.is_null()) ctx.Fail("this operation takes no argument");
            return;
        case ArgKind::Bool: Codec<bool>::Read(out.b, j, ctx); return;
        case ArgKind::Int: Codec<int>::Read(out.i, j, ctx); return;
        case ArgKind::Float: Codec<float>::Read(out.f, j, ctx); return;
        case ArgKind::String: Codec<std::string>::Read(out.s, j, ctx); return;
        case ArgKind::Object: {
            RefSpec wanted = ReadRefSpec(j, ctx);
            // The spec is read now, while the JSON is at hand, but its target may not exist yet.
            // The fix-up writes through a reference to `out`, so moving the Arg before RunFixups
            // would leave it dangling.
            ctx.Defer([&out, wanted = std::move(wanted)](ReadContext& c) { out.object = ResolveRefSpec(wanted, c); });
            return;
        }
        case ArgKind::Asset: {
            const std::string path = ReadAssetPath(j, ctx);
            try {
                out.asset = op.loadAsset(ctx.assets(), path);
            } catch (const AssetError& e) {
                // Rethrown as a LoadError, which adds the file and JSON path and is what Attempt
                // catches in checking mode.
                ctx.Fail(e.what());
            }
            return;
        }
    }
}

// `target` must be an instance of `type`, since the stored function casts it to the registered
// class. On failure nothing is invoked, and the message tells an unknown name from an overload
// that doesn't fit.
bool InvokeByName(Object& target, const TypeInfo& type, std::string_view operation, const Arg& arg, std::string* error) {
    const OperationInfo* op = type.ResolveOperation(operation, arg.kind);
    if (!op) {
        if (error) {
            *error = type.FindOperations(operation).empty()
                         ? type.name + " has no operation \"" + std::string(operation) + "\""
                         : type.name + "." + std::string(operation) + " does not take " + ArgKindName(arg.kind);
        }
        return false;
    }
    op->invoke(target, arg);
    return true;
}

}  // namespace lp
