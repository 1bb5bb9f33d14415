#pragma once
// InlineFunction<R(Args...), Capacity>: a move-only callable kept in a fixed in-object buffer, so
// storing, moving and calling one never touches the heap. A callable larger than Capacity is a
// compile error, not a silent allocation.
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace lp {

namespace detail {
// Callables that may hold nothing: wrapping an empty one must give an empty InlineFunction.
template <class T>
struct IsStdFunction : std::false_type {};
template <class Signature>
struct IsStdFunction<std::function<Signature>> : std::true_type {};
template <class T>
inline constexpr bool kMayBeEmpty = std::is_pointer_v<T> || IsStdFunction<T>::value;
}  // namespace detail

template <class Signature, size_t Capacity = 48>
class InlineFunction;

template <class R, class... Args, size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    static constexpr size_t capacity = Capacity;

    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    InlineFunction(F&& f) {  // NOLINT: implicit, like any callable wrapper
        using D = std::decay_t<F>;
        static_assert(sizeof(D) <= Capacity, "callable too big for this InlineFunction: capture less (or by reference)");
        static_assert(alignof(D) <= alignof(std::max_align_t), "callable over-aligned for InlineFunction");
        static_assert(std::is_nothrow_move_constructible_v<D>, "InlineFunction needs a callable that moves without throwing");
        // As std::function does: a null pointer or an empty std::function stays empty, so callers
        // that check before calling still skip it.
        if constexpr (detail::kMayBeEmpty<D>)
            if (!f) return;
        ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        invoke_ = &Invoke<D>;
        // Trivially copyable callables (most lambdas capturing pointers and numbers) move by memcpy.
        if constexpr (!(std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>)) manage_ = &Manage<D>;
    }

    InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            reset();
            MoveFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { reset(); }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }

    // Calling an empty one is a programming error (checked by callers, like a null pointer).
    R operator()(Args... args) { return invoke_(storage_, std::forward<Args>(args)...); }

    void reset() noexcept {
        if (manage_) manage_(Op::Destroy, storage_, nullptr);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

private:
    enum class Op { MoveInto, Destroy };
    // Arguments pass as declared, so a float travels in a register rather than by reference.
    using Invoker = R (*)(void*, Args...);
    using Manager = void (*)(Op, void* self, void* into) noexcept;

    template <class D>
    static R Invoke(void* self, Args... args) {
        return (*static_cast<D*>(self))(std::forward<Args>(args)...);
    }
    template <class D>
    static void Manage(Op op, void* self, void* into) noexcept {
        D* d = static_cast<D*>(self);
        if (op == Op::MoveInto) ::new (into) D(std::move(*d));
        d->~D();
    }

    void MoveFrom(InlineFunction& other) noexcept {
        if (!other.invoke_) return;
        if (other.manage_) other.manage_(Op::MoveInto, other.storage_, storage_);
        else std::memcpy(storage_, other.storage_, Capacity);
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        other.invoke_ = nullptr;
        other.manage_ = nullptr;
    }

    alignas(std::max_align_t) std::byte storage_[Capacity];
    Invoker invoke_ = nullptr;
    Manager manage_ = nullptr;
};

}  // namespace lp
