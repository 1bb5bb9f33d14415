/*
 * Holds one value in a plain struct whose kind says which field counts. The static makers set the
 * kind and its matching field together and leave the others at their defaults, so a reader must
 * look at kind first. ArgKindName supplies the wording for messages about arguments that do not
 * fit.
 */
#pragma once
// Arg: the zero-or-one argument of an operation called by name (authored events, timeline
// signals, the scenario runner).
#include <memory>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace lp {

class Asset;

enum class ArgKind : uint8_t { None, Bool, Int, Float, String, Object, Asset };

inline const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object reference";
        case ArgKind::Asset: return "asset reference";
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new kind is not named above.
    return "?";
}

struct Arg {
    ArgKind kind = ArgKind::None;
    bool b = false;
    int i = 0;
    float f = 0.f;
    std::string s;
    Ref<Object> object;
    std::shared_ptr<Asset> asset;

    static Arg None() { return {}; }
    static Arg Bool(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
    static Arg Int(int v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
    static Arg Float(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
    static Arg String(std::string v) { Arg a; a.kind = ArgKind::String; a.s = std::move(v); return a; }
    static Arg ObjectRef(lp::Object* v) { Arg a; a.kind = ArgKind::Object; a.object = v; return a; }
    static Arg AssetRef(std::shared_ptr<lp::Asset> v) { Arg a; a.kind = ArgKind::Asset; a.asset = std::move(v); return a; }
};

}  // namespace lp
