#pragma once
// ValueTypeOf<T>(): what an authored value of type T looks like in content, in words for
// authors ("number", "[x, y, z]", "reference to an ExperienceControl", "list of text"), as
// `lumipage types` shows it. A Codec whose form is its own says so in `kValueType`.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/codec.h"

namespace lp {

// The registered name of a C++ type, or "" when it has none (registry.cpp).
std::string RegisteredTypeName(std::type_index type);

template <class T>
struct ValueTypeTraits {
    static std::string Name() {
        if constexpr (requires { Codec<T>::kValueType; }) return Codec<T>::kValueType;
        else if constexpr (std::is_same_v<T, bool>) return "true or false";
        else if constexpr (std::is_integral_v<T>) return "whole number";
        else if constexpr (std::is_floating_point_v<T>) return "number";
        else if constexpr (std::is_same_v<T, std::string>) return "text";
        else if constexpr (NamedEnum<T>) {
            std::string names;
            for (const auto& entry : EnumNames<T>::entries) names += (names.empty() ? "" : ", ") + std::string(entry.first);
            return "one of " + names;
        } else if constexpr (std::is_same_v<T, Vector2>) return "[x, y]";
        else if constexpr (std::is_same_v<T, Vector3>) return "[x, y, z]";
        else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) return "[x, y, z, w]";
        else if constexpr (std::is_same_v<T, Color>) return "colour [r, g, b] or [r, g, b, a], each 0 to 1";
        else if constexpr (DescribedStruct<T>) {
            std::string keys;
            for (const auto& entry : Codec<T>::Fields().entries()) keys += (keys.empty() ? "" : ", ") + std::string(entry.name);
            return "object {" + keys + "}";
        } else return "value";
    }
};

template <class T>
struct ValueTypeTraits<std::vector<T>> {
    static std::string Name() { return "list of " + ValueTypeTraits<T>::Name(); }
};

template <class T>
struct ValueTypeTraits<Ref<T>> {
    static std::string Name() {
        if constexpr (std::is_same_v<T, GameObject>) return "reference to an object {\"ref\": path}";
        const std::string type = RegisteredTypeName(typeid(T));
        return "reference to " + (type.empty() ? std::string("an object") : "a " + type) + " {\"ref\": path}";
    }
};

// Asset types name their files in `kFileKind` ("picture (PNG or JPEG)").
template <class A>
struct ValueTypeTraits<std::shared_ptr<A>> {
    static std::string Name() {
        if constexpr (requires { A::kFileKind; }) return std::string("asset {\"asset\": path}: ") + A::kFileKind;
        else return "asset {\"asset\": path}";
    }
};

template <class T>
std::string ValueTypeOf() {
    return ValueTypeTraits<std::remove_cvref_t<T>>::Name();
}

}  // namespace lp
