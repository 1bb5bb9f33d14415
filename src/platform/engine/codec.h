/*
 * Turns JSON into typed values and back through Codec specialisations that the compiler picks from
 * the destination's type. Vectors and described structs call the codecs of their elements and
 * fields in turn, so one Read walks a whole tree while ReadContext carries the JSON path, the
 * asset database and the error reporting. Reads fill the destination in place, but object
 * references are finished later by a callback given to ReadContext::Defer. That callback writes to
 * the destination's address, so the value being read must stay where it is until the deferred work
 * has run.
 */
#pragma once
// Codec<T>: reads an authored value of type T from JSON (reporting problems with their JSON
// path) and writes it back as JSON (for scenario expectations and tools). Supported: bool,
// integers, float, double, string, enums with EnumNames, math types, std::vector, Ref<T> to
// objects and components, shared assets, authored event lists and plain structs that describe
// their fields with `static void Describe(StructFields<T>&)`.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/asset_database.h"
#include "platform/engine/codec_fwd.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/math.h"
#include "platform/engine/nearest_name.h"
#include "platform/engine/read_context.h"
#include "platform/engine/ref.h"

namespace lp {


// EnumNames is only declared by default, so an enum without a specialisation that has entries does
// not satisfy this and gets no codec.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::entries; };

std::string DescribeJson(const Json& json);  // "a string", "the number 3" …

namespace detail {
inline void Expect(bool ok, ReadContext& ctx, const Json& json, const char* what) {
    if (!ok) ctx.Fail(std::string("expected ") + what + ", got " + DescribeJson(json));
}
}  // namespace detail

// The plain kinds are read and written out of line (codec.cpp): every registration uses them,
// and their bodies would otherwise be compiled again in each file that registers a type.
namespace detail {
int64_t ReadWholeNumber(const Json& j, ReadContext& ctx);
double ReadNumber(const Json& j, ReadContext& ctx);
Json WholeNumberJson(int64_t v);
// Unsigned values have their own overload because those above INT64_MAX, such as 2^63, would turn
// negative on the way through int64_t.
Json WholeNumberJson(uint64_t v);
Json NumberJson(double v);
}  // namespace detail

template <>
struct Codec<bool> {
    static void Read(bool& out, const Json& j, ReadContext& ctx);
    static Json Write(bool v);
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& out, const Json& j, ReadContext& ctx) { out = static_cast<T>(detail::ReadWholeNumber(j, ctx)); }
    static Json Write(T v) {
        if constexpr (std::is_signed_v<T>) return detail::WholeNumberJson(static_cast<int64_t>(v));
        else return detail::WholeNumberJson(static_cast<uint64_t>(v));
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(T& out, const Json& j, ReadContext& ctx) { out = static_cast<T>(detail::ReadNumber(j, ctx)); }
    // A double holds every float exactly, so one out-of-line function serves both without loss.
    static Json Write(T v) { return detail::NumberJson(static_cast<double>(v)); }
};

template <>
struct Codec<std::string> {
    static void Read(std::string& out, const Json& j, ReadContext& ctx);
    static Json Write(const std::string& v);
};

template <NamedEnum E>
struct Codec<E> {
    // Tries a string as a name, matched exactly and with case, and a whole number against the
    // values in entries; a number that no entry has is refused instead of being cast to E. With
    // entries {"Off", 0} and {"On", 1}, both "On" and 1 give the second value, while 2 fails.
    static void Read(E& out, const Json& j, ReadContext& ctx) {
        if (j.is_string()) {
            for (const auto& [name, value] : EnumNames<E>::entries)
                if (j.get<std::string>() == name) {
                    out = value;
                    return;
                }
            std::string names;
            std::vector<std::string> candidates;
            for (const auto& entry : EnumNames<E>::entries) {
                names += (names.empty() ? "" : ", ") + std::string(entry.first);
                candidates.emplace_back(entry.first);
            }
            ctx.Fail("unknown value \"" + j.get<std::string>() + "\" (expected one of " + names + ")",
                     NearestName(j.get<std::string>(), candidates));
        }
        detail::Expect(j.is_number_integer(), ctx, j, "a name or a whole number");
        const int raw = j.get<int>();
        for (const auto& entry : EnumNames<E>::entries)
            if (static_cast<int>(entry.second) == raw) {
                out = entry.second;
                return;
            }
        ctx.Fail("no value numbered " + std::to_string(raw));
    }
    static Json Write(E v) {
        // If two names share a value, Read accepts both but the first entry's name is written.
        for (const auto& [name, value] : EnumNames<E>::entries)
            if (value == v) return std::string(name);
        return static_cast<int>(v);
    }
};

// Math types: arrays of numbers. Colours are [r, g, b] or [r, g, b, a], components 0..1.
template <>
struct Codec<Vector2> {
    static void Read(Vector2& out, const Json& j, ReadContext& ctx);
    static Json Write(const Vector2& v);
};
template <>
struct Codec<Vector3> {
    static void Read(Vector3& out, const Json& j, ReadContext& ctx);
    static Json Write(const Vector3& v);
};
template <>
struct Codec<Vector4> {
    static void Read(Vector4& out, const Json& j, ReadContext& ctx);
    static Json Write(const Vector4& v);
};
template <>
struct Codec<Quaternion> {
    static void Read(Quaternion& out, const Json& j, ReadContext& ctx);
    static Json Write(const Quaternion& v);
};
template <>
struct Codec<Color> {
    static void Read(Color& out, const Json& j, ReadContext& ctx);
    static Json Write(const Color& v);
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(std::vector<T>& out, const Json& j, ReadContext& ctx) {
        detail::Expect(j.is_array(), ctx, j, "an array");
        // Sized first so elements keep their addresses for reference fix-ups.
        out.clear();
        // After clear, resize makes every element anew. Without the clear, old elements would
        // remain, and a struct field absent from the JSON would keep its old value.
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            auto scope = ctx.Enter(i);
            Codec<T>::Read(out[i], j[i], ctx);
        }
    }
    static Json Write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(Codec<T>::Write(e));
        return out;
    }
};

// Object and component references: {"ref": "Root/Child"} with an optional
// "component": "TypeName"; null for none.
struct RefSpec {
    std::string path;
    std::string component;
};
RefSpec ReadRefSpec(const Json& j, ReadContext& ctx);
// The object at `wanted.path`, or the named component on it, or fails with a clear message.
Object* ResolveRefSpec(const RefSpec& wanted, ReadContext& ctx);
Json WriteObjectRef(const Object* target);

template <class T>
struct Codec<Ref<T>> {
    // The reference's form is read now, but its target is looked up in the deferred callback, so
    // the target need not exist yet. The callback holds out by reference: the Ref must not move or
    // be destroyed before it runs, and it stays empty until then.
    static void Read(Ref<T>& out, const Json& j, ReadContext& ctx) {
        out.reset();
        if (j.is_null()) return;
        RefSpec wanted = ReadRefSpec(j, ctx);
        ctx.Defer([&out, wanted = std::move(wanted)](ReadContext& c) {
            Object* target = ResolveRefSpec(wanted, c);
            T* typed = nullptr;
            if constexpr (std::is_same_v<T, Transform>) {
                if (auto* go = dynamic_cast<GameObject*>(target)) typed = go->transform();
            }
            if (!typed) typed = dynamic_cast<T*>(target);
            // With no component named, a path to an object stands for its first component of type
            // T. With one named there is no such fallback, so a component of the wrong kind fails
            // instead of being replaced by another on the same object.
            if (!typed && wanted.component.empty())
                if (auto* go = dynamic_cast<GameObject*>(target)) {
                    if constexpr (std::is_base_of_v<Component, T>) typed = go->GetComponent<T>();
                }
            if (!typed) c.Fail("\"" + wanted.path + "\"" + (wanted.component.empty() ? "" : " " + wanted.component) +
                               " is not the kind of object this setting takes");
            out = Ref<T>(typed);
        });
    }
    static Json Write(const Ref<T>& r) { return WriteObjectRef(r.get()); }
};

// Asset references: {"asset": "relative/path"} or null.
std::string ReadAssetPath(const Json& j, ReadContext& ctx);

template <class A>
struct Codec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static void Read(std::shared_ptr<A>& out, const Json& j, ReadContext& ctx) {
        out.reset();
        if (j.is_null()) return;
        const std::string path = ReadAssetPath(j, ctx);
        // A failed load is passed on through the context, so it is reported like any other problem
        // in the JSON; exceptions of other types go through unchanged.
        try {
            out = ctx.assets().template Load<A>(path);
        } catch (const AssetError& e) {
            ctx.Fail(e.what());
        }
    }
    static Json Write(const std::shared_ptr<A>& a) { return a ? Json{{"asset", a->path}} : Json(nullptr); }
};

// Plain structs describe their fields once; the same list reads and writes them.
template <class S>
class StructFields {
public:
    // M is deduced from the member pointer, so the field's codec is chosen here at compile time
    // and then hidden behind two std::function objects. That lets fields of different types share
    // one list.
    template <class M>
    StructFields& Field(const char* name, M S::*member) {
        fields_.push_back({name,
                           [member](S& s, const Json& j, ReadContext& c) { Codec<M>::Read(s.*member, j, c); },
                           [member](const S& s) { return Json(Codec<M>::Write(s.*member)); }});
        return *this;
    }
    struct Entry {
        // Kept as a pointer and not copied, so pass a string literal or other text that outlives
        // the list.
        const char* name;
        std::function<void(S&, const Json&, ReadContext&)> read;
        std::function<Json(const S&)> write;
    };
    const std::vector<Entry>& entries() const { return fields_; }

private:
    std::vector<Entry> fields_;
};

template <class S>
concept DescribedStruct = requires(StructFields<S>& f) { S::Describe(f); };

template <DescribedStruct S>
struct Codec<S> {
    // Built on the first call and then shared by Read, Write and Find; it does not change
    // afterwards, so pointers to its entries stay valid.
    static const StructFields<S>& Fields() {
        static const StructFields<S> fields = [] {
            StructFields<S> f;
            S::Describe(f);
            return f;
        }();
        return fields;
    }
    // Only keys present in the JSON are read, so an absent field keeps the value out already had.
    // nlohmann::json iterates an object in key order, not in Describe's order, so reading one
    // field must not depend on another.
    static void Read(S& out, const Json& j, ReadContext& ctx) {
        detail::Expect(j.is_object(), ctx, j, "an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto scope = ctx.Enter(it.key());
            const auto* entry = Find(it.key());
            if (!entry) {
                std::vector<std::string> names;
                for (const auto& e : Fields().entries()) names.emplace_back(e.name);
                ctx.Fail("unknown field \"" + it.key() + "\"", NearestName(it.key(), names));
            }
            // entry is null for an unknown key, so this line relies on Fail not returning.
            entry->read(out, it.value(), ctx);
        }
    }
    static Json Write(const S& s) {
        Json out = Json::object();
        for (const auto& e : Fields().entries()) out[e.name] = e.write(s);
        return out;
    }
    static const typename StructFields<S>::Entry* Find(const std::string& name) {
        for (const auto& e : Fields().entries())
            if (name == e.name) return &e;
        return nullptr;
    }
};

}  // namespace lp
