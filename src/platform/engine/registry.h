#pragma once
// The registry: every component type under its content name, with its base type, its authored
// settings (readable and writable by name), its named state (readable), and its operations
// callable by name with zero or one argument (overloads told apart by argument type).
// Content loading, authored events, timeline signals, the scenario runner and tools use it;
// code calls code directly.
//
// Registration is one declaration next to the type:
//   const auto registration = Register<Fader>("Fader").Base<Component>()
//       .Field("fadeTime", &Fader::fadeTime).About("seconds a fade takes")
//       .State("isFading", &Fader::isFading)
//       .Op("FadeOut", &Fader::FadeOut);
// About() gives the type, or the setting (or operation) declared just before it, the one line
// `lumipage types` shows; Naming() says what a setting's text names, so `lumipage check` can find
// the name in the book.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/arg.h"
#include "platform/engine/codec.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/value_type.h"

namespace lp {

// What a text setting or argument names elsewhere in the book, for the checks that look it up.
enum class NameOf : uint8_t {
    Nothing,
    Scene,      // a scene of the content folder: scenes/NAME.json
    AudioItem,  // an item of the scene's AudioManager's audio data
};

struct FieldInfo {
    std::string name;
    bool authored = true;  // settable from content; state is readable only
    std::function<void(Object&, const Json&, ReadContext&)> read;
    std::function<Json(const Object&)> write;
    std::string (*valueType)() = nullptr;  // what its value looks like in content
    std::string description;               // one line for authors; "" where none is written yet
    NameOf names = NameOf::Nothing;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Object&, const Arg&)> invoke;
    // For an asset parameter: loads the asset type the operation takes.
    std::function<std::shared_ptr<Asset>(AssetDatabase&, const std::string&)> loadAsset;
    std::string description;
    NameOf argNames = NameOf::Nothing;  // what a text argument names
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    std::optional<std::type_index> baseCppType;
    const TypeInfo* base = nullptr;  // linked when the registry is first used
    // The kind of component it works under (on its object or above), which it binds to: an
    // item's page experience. Linked like the base.
    std::optional<std::type_index> withinCppType;
    const TypeInfo* within = nullptr;
    bool (*isInstance)(const Object*) = nullptr;
    std::function<Component*()> create;  // empty for abstract types and GameObject
    uint8_t hooks = 0;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::string description;  // one line for authors; "" where none is written yet

    bool IsA(const TypeInfo& other) const;
    // Own fields first, then the base's; the nearest declaration wins.
    const FieldInfo* FindField(std::string_view field) const;
    std::vector<const FieldInfo*> AllFields() const;
    std::vector<const OperationInfo*> FindOperations(std::string_view operation) const;
    // For did-you-mean: the names of its fields (authored settings only, when asked) and operations.
    std::vector<std::string> FieldNames(bool authoredOnly) const;
    std::vector<std::string> OperationNames() const;
    // The overload taking `kind`; an int argument also fits a float parameter.
    const OperationInfo* ResolveOperation(std::string_view operation, ArgKind kind) const;
};

class Registry {
public:
    static Registry& Get();

    TypeInfo& Add(std::string name, std::type_index type);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    // The registered type of an object (its most derived registered type).
    const TypeInfo* TypeOf(const Object& object) const;
    std::vector<const TypeInfo*> Types() const;
    // The registered type name nearest a name that is none, or "".
    std::string NearestTypeName(std::string_view name) const;

private:
    void Link() const;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    mutable bool linked_ = false;
};

// ---- argument conversion for operations ---------------------------------------------------

namespace detail {

template <class P>
struct ArgTraits {
    using D = std::remove_cvref_t<P>;
    static constexpr ArgKind kind = [] {
        if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
        else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
        else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
        else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>) return ArgKind::Object;
        else if constexpr (requires(D d) { d.alive(); d.raw(); }) return ArgKind::Object;
        else return ArgKind::Asset;
    }();

    template <class T>
    static T* ObjectAs(const Arg& a) {
        Object* o = a.object.get();
        if (auto* t = dynamic_cast<T*>(o)) return t;
        if constexpr (std::is_base_of_v<Component, T>)
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                if constexpr (std::is_same_v<T, Transform>) return go->transform();
                else return go->GetComponent<T>();
            }
        if constexpr (std::is_same_v<T, GameObject>)
            if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
        return nullptr;
    }

    static D From(const Arg& a) {
        if constexpr (std::is_same_v<D, bool>) return a.b;
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return static_cast<D>(a.i);
        else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(a.kind == ArgKind::Int ? static_cast<float>(a.i) : a.f);
        else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return D(a.s);
        else if constexpr (std::is_pointer_v<D>) return ObjectAs<std::remove_pointer_t<D>>(a);
        else if constexpr (requires(D d) { d.alive(); d.raw(); }) {
            using T = std::remove_pointer_t<decltype(std::declval<D>().raw())>;
            return D(ObjectAs<T>(a));
        } else return std::dynamic_pointer_cast<typename D::element_type>(a.asset);
    }
};

template <class F>
struct MethodTraits;
template <class C, class R>
struct MethodTraits<R (C::*)()> { static constexpr int arity = 0; using Param = void; };
template <class C, class R>
struct MethodTraits<R (C::*)() const> { static constexpr int arity = 0; using Param = void; };
template <class C, class R, class P>
struct MethodTraits<R (C::*)(P)> { static constexpr int arity = 1; using Param = P; };
template <class C, class R, class P>
struct MethodTraits<R (C::*)(P) const> { static constexpr int arity = 1; using Param = P; };

template <class T>
T& SelfAs(Object& o) {
    if constexpr (std::is_same_v<T, GameObject>) return static_cast<GameObject&>(o);
    else return dynamic_cast<T&>(o);
}

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

    template <class B>
    TypeBuilder Base() const {
        info_->baseCppType = std::type_index(typeid(B));
        return *this;
    }
    // It works only on or below an object with an H (the component it binds to).
    template <class H>
    TypeBuilder Within() const {
        info_->withinCppType = std::type_index(typeid(H));
        return *this;
    }

    // An authored setting backed by a member.
    template <class M, class C>
    TypeBuilder Field(std::string name, M C::*member, bool authored = true) const {
        FieldInfo field;
        field.name = std::move(name);
        field.authored = authored;
        field.read = [member](Object& o, const Json& j, ReadContext& c) { Codec<M>::Read(detail::SelfAs<T>(o).*member, j, c); };
        field.write = [member](const Object& o) {
            return Json(Codec<M>::Write(detail::SelfAs<T>(const_cast<Object&>(o)).*member));
        };
        field.valueType = &ValueTypeOf<M>;
        return AddField(std::move(field));
    }
    // Named state: readable by name, not settable from content.
    template <class M, class C>
    TypeBuilder State(std::string name, M C::*member) const { return Field(std::move(name), member, false); }

    // A setting with its own getter and setter: get(const T&) -> V, set(T&, const V&).
    template <class Get, class Set>
    TypeBuilder Property(std::string name, Get get, Set set) const {
        using V = std::remove_cvref_t<std::invoke_result_t<Get, const T&>>;
        FieldInfo field;
        field.name = std::move(name);
        field.read = [set](Object& o, const Json& j, ReadContext& c) {
            V v{};
            Codec<V>::Read(v, j, c);
            set(detail::SelfAs<T>(o), v);
        };
        field.write = [get](const Object& o) { return Json(Codec<V>::Write(get(detail::SelfAs<T>(const_cast<Object&>(o))))); };
        field.valueType = &ValueTypeOf<V>;
        return AddField(std::move(field));
    }
    template <class Get>
    TypeBuilder StateProperty(std::string name, Get get) const {
        using V = std::remove_cvref_t<std::invoke_result_t<Get, const T&>>;
        FieldInfo field;
        field.name = std::move(name);
        field.authored = false;
        field.write = [get](const Object& o) { return Json(Codec<V>::Write(get(detail::SelfAs<T>(const_cast<Object&>(o))))); };
        field.valueType = &ValueTypeOf<V>;
        return AddField(std::move(field));
    }
    // A field read and written by hand.
    TypeBuilder AddField(FieldInfo field) const {
        info_->fields.push_back(std::move(field));
        return Declared(Last::Field);
    }

    // A public operation: a member function with zero or one parameter (its result is dropped).
    template <class F>
    TypeBuilder Op(std::string name, F method) const {
        using Traits = detail::MethodTraits<F>;
        OperationInfo op;
        op.name = std::move(name);
        if constexpr (Traits::arity == 0) {
            op.invoke = [method](Object& o, const Arg&) { (detail::SelfAs<T>(o).*method)(); };
        } else {
            using P = typename Traits::Param;
            op.arg = detail::ArgTraits<P>::kind;
            op.invoke = [method](Object& o, const Arg& a) { (detail::SelfAs<T>(o).*method)(detail::ArgTraits<P>::From(a)); };
            if constexpr (detail::ArgTraits<P>::kind == ArgKind::Asset) {
                using A = typename std::remove_cvref_t<P>::element_type;
                op.loadAsset = [](AssetDatabase& db, const std::string& path) -> std::shared_ptr<Asset> {
                    return db.Load<A>(path);
                };
            }
        }
        info_->operations.push_back(std::move(op));
        return Declared(Last::Operation);
    }

    // The one line `lumipage types` shows for the setting or operation declared just before, or
    // for the type itself when nothing is declared yet.
    TypeBuilder About(std::string description) const {
        if (last_ == Last::Field) info_->fields.back().description = std::move(description);
        else if (last_ == Last::Operation) info_->operations.back().description = std::move(description);
        else info_->description = std::move(description);
        return *this;
    }
    // What the text of the setting (or the operation's argument) declared just before names.
    TypeBuilder Naming(NameOf names) const {
        if (last_ == Last::Field) info_->fields.back().names = names;
        if (last_ == Last::Operation) info_->operations.back().argNames = names;
        return *this;
    }

    TypeInfo& info() const { return *info_; }

private:
    enum class Last : uint8_t { Nothing, Field, Operation };
    TypeBuilder Declared(Last last) const {
        TypeBuilder next = *this;
        next.last_ = last;
        return next;
    }

    TypeInfo* info_;
    Last last_ = Last::Nothing;
};

template <class T>
TypeBuilder<T> Register(std::string name) {
    TypeInfo& info = Registry::Get().Add(std::move(name), std::type_index(typeid(T)));
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    if constexpr (std::is_base_of_v<Component, T>) {
        info.hooks = HookMaskOf<T>();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return static_cast<Component*>(new T()); };
        if constexpr (!std::is_same_v<T, Component>) info.baseCppType = std::type_index(typeid(Component));
    }
    return TypeBuilder<T>(info);
}

// Reads the "arg" of a call by name for an operation that takes `kind`. Object references are
// resolved in the context's fix-ups, so `out` must stay where it is until they have run.
void ReadArg(Arg& out, const Json& j, const OperationInfo& op, ReadContext& ctx);
// The argument kind a JSON value naturally has (null → none, 3 → int, …).
ArgKind KindOfJson(const Json& j);

// Calls an operation by name on an object; false (and a message in `error`) when the type has
// no such operation for this argument.
bool InvokeByName(Object& target, const TypeInfo& type, std::string_view operation, const Arg& arg,
                  std::string* error = nullptr);

}  // namespace lp
