#pragma once
// Action: a nullable callable without arguments. Event: a multicast event whose handlers may
// subscribe or unsubscribe (themselves or others), clear it or raise it again while it is being
// raised: removed handlers are skipped at once and destroyed once the outermost raise is over;
// added ones are called from the first raise that starts after the outermost one ends.
// Handlers are kept inline (no heap block each) and a raise walks them in place, copying nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/inline_function.h"

namespace lp {

using Action = std::function<void()>;

inline void Invoke(const Action& action) {
    if (action) action();
}

// Fits every handler subscribed today: `this` and a string, or a whole Action.
inline constexpr size_t kEventHandlerCapacity = 48;

template <class... Args>
class Event {
public:
    using Handler = InlineFunction<void(Args...), kEventHandlerCapacity>;
    using Token = uint64_t;

    Token Subscribe(Handler handler) {
        // A raise walks handlers_ in place, so it must not grow under a running handler.
        (raising_ ? added_ : handlers_).push_back({++lastToken_, true, std::move(handler)});
        return lastToken_;
    }
    void Unsubscribe(Token token) {
        if (Entry* entry = Find(handlers_, token)) {
            entry->live = false;
            dirty_ = true;
        } else if (Entry* added = Find(added_, token)) {
            added->live = false;
        }
        if (raising_ == 0) Settle();
    }
    void Clear() {
        for (Entry& entry : handlers_) entry.live = false;
        for (Entry& entry : added_) entry.live = false;
        dirty_ = true;
        if (raising_ == 0) Settle();
    }
    bool empty() const { return !AnyLive(handlers_) && !AnyLive(added_); }
    // True while a handler runs; lets an owner tell a call made from inside one.
    bool raising() const { return raising_ != 0; }

    void Raise(Args... args) {
        ++raising_;
        const RaiseEnd end{*this};
        for (Entry& entry : handlers_)
            if (entry.live && entry.handler) entry.handler(args...);
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        Token token;  // ascending along each list, and every added_ token is above handlers_'s
        bool live;
        Handler handler;
    };
    // Settles even when a handler throws, so the event keeps working.
    struct RaiseEnd {
        Event& event;
        ~RaiseEnd() {
            if (--event.raising_ == 0) event.Settle();
        }
    };

    static Entry* Find(std::vector<Entry>& entries, Token token) {
        const auto it = std::ranges::lower_bound(entries, token, {}, &Entry::token);
        return it != entries.end() && it->token == token && it->live ? &*it : nullptr;
    }
    static bool AnyLive(const std::vector<Entry>& entries) {
        return std::ranges::any_of(entries, &Entry::live);
    }
    // Outside any raise: drops the removed handlers, then appends the added ones, keeping tokens
    // ascending. Both vectors keep their capacity, so steady use allocates nothing.
    void Settle() {
        if (dirty_) {
            std::erase_if(handlers_, [](const Entry& e) { return !e.live; });
            dirty_ = false;
        }
        for (Entry& entry : added_)
            if (entry.live) handlers_.push_back(std::move(entry));
        added_.clear();
    }

    std::vector<Entry> handlers_;
    std::vector<Entry> added_;  // subscribed during a raise, waiting for it to end
    Token lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

// A subscription that ends when its owner goes: keep one in a component and it unsubscribes
// for you.
template <class... Args>
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Event<Args...>& event, typename Event<Args...>::Handler handler)
        : event_(&event), token_(event.Subscribe(std::move(handler))) {}
    ScopedConnection(ScopedConnection&& o) noexcept : event_(std::exchange(o.event_, nullptr)), token_(o.token_) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            event_ = std::exchange(o.event_, nullptr);
            token_ = o.token_;
        }
        return *this;
    }
    ~ScopedConnection() { Disconnect(); }
    void Disconnect() {
        if (event_) event_->Unsubscribe(token_);
        event_ = nullptr;
    }
    // Lets go without unsubscribing: for when the event has already been destroyed.
    void Release() { event_ = nullptr; }

private:
    Event<Args...>* event_ = nullptr;
    typename Event<Args...>::Token token_ = 0;
};

}  // namespace lp
