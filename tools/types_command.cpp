/*
 * Prints what the type registry knows, as plain text: all types, one type in detail, or what still
 * lacks a description. The two lists share SortedTypes for their order, and Creatable decides in
 * all three what counts as abstract. DescribeType also builds a live component through DefaultsOf,
 * as default values are read from an object and not from the registry.
 */
#include "tools/types_command.h"

#include <algorithm>
#include <ostream>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp::tools {

namespace {

// Builds a throwaway object to read a type's defaults from its initialisers.
Json DefaultsOf(const TypeInfo& type) {
    // Stays an empty object for a type without a create function, and DescribeType then prints its
    // settings without defaults.
    Json out = Json::object();
    if (!type.create) return out;
    Runtime runtime;
    GameObject* holder = runtime.CreateGameObject("defaults", nullptr);
    Component* c = holder->AddComponent(type);
    for (const FieldInfo* f : type.AllFields())
        if (f->authored) out[f->name] = f->write(*c);
    // The values are already copied into `out`, so the holder and its component can go.
    runtime.DiscardStaged(holder);
    return out;
}

const char* NamedThing(NameOf names) {
    switch (names) {
        case NameOf::Nothing: return "";
        case NameOf::Scene: return "a scene's name";
        case NameOf::AudioItem: return "an audio item's name";
    }
    return "";
}

// Sorts a copy of the list, leaving the registry's own order alone.
std::vector<const TypeInfo*> SortedTypes() {
    auto types = Registry::Get().Types();
    std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return types;
}

// GameObject is named apart so that it is not shown as abstract even without a create function.
bool Creatable(const TypeInfo& type) { return type.create || type.cppType == typeid(GameObject); }

}  // namespace

int ListTypes(std::ostream& out) {
    for (const TypeInfo* t : SortedTypes()) {
        out << t->name << (t->base ? " : " + t->base->name : "") << (Creatable(*t) ? "" : " (abstract)");
        if (!t->description.empty()) out << "  " << t->description;
        out << "\n";
    }
    return 0;
}

int DescribeType(const std::string& typeName, std::ostream& out) {
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) {
        out << "unknown type \"" << typeName << "\"";
        if (const std::string near = Registry::Get().NearestTypeName(typeName); !near.empty()) out << " (did you mean \"" << near << "\"?)";
        out << "; `lumipage types` lists them all\n";
        return 2;
    }
    out << type->name << (type->base ? " : " + type->base->name : "") << (Creatable(*type) ? "" : " (abstract)") << "\n";
    if (!type->description.empty()) out << "  " << type->description << "\n";
    // Goes from the type up through its bases and stops at the first that sets `within`, so a
    // type's own value wins over an inherited one.
    for (const TypeInfo* t = type; t; t = t->base)
        if (t->within) {
            out << "  works within a " << t->within->name << " on its object or above\n";
            break;
        }
    const Json defaults = DefaultsOf(*type);
    for (const FieldInfo* f : type->AllFields()) {
        out << (f->authored ? "  setting " : "  state   ") << f->name;
        // State fields are not in `defaults`, so they are printed without a value.
        if (defaults.contains(f->name)) out << " = " << defaults[f->name].dump();
        // A value type "text" on a field that names a scene gives "(text, a scene's name)";
        // without a value type the comma goes too.
        std::string kind = f->valueType ? f->valueType() : "";
        if (f->names != NameOf::Nothing) kind += std::string(kind.empty() ? "" : ", ") + NamedThing(f->names);
        if (!kind.empty()) out << "  (" << kind << ")";
        out << "\n";
        if (!f->description.empty()) out << "          " << f->description << "\n";
    }
    // The type's own operations come first, then those of each base in turn.
    for (const TypeInfo* t = type; t; t = t->base)
        for (const auto& op : t->operations) {
            out << "  op      " << op.name << "(" << (op.arg == ArgKind::None ? "" : ArgKindName(op.arg));
            if (op.argNames != NameOf::Nothing) out << ": " << NamedThing(op.argNames);
            out << ")\n";
            if (!op.description.empty()) out << "          " << op.description << "\n";
        }
    return 0;
}

int ListUndescribed(std::ostream& out) {
    for (const TypeInfo* t : SortedTypes()) {
        std::vector<std::string> settings;
        // Reads the type's `fields`, not AllFields() as DescribeType does.
        for (const FieldInfo& f : t->fields)
            if (f.authored && f.description.empty()) settings.push_back(f.name);
        // Put in front of the settings, as in "Door: (the type) speed". An abstract type is not
        // listed for lacking its own description, but its undescribed settings still are.
        if (t->description.empty() && Creatable(*t)) settings.insert(settings.begin(), "(the type)");
        if (settings.empty()) continue;
        out << t->name << ":";
        for (const std::string& s : settings) out << " " << s;
        out << "\n";
    }
    return 0;
}

}  // namespace lp::tools
