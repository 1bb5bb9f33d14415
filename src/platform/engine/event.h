#pragma once
// Action: a nullable callable without arguments. Event: a multicast event whose handlers may
// subscribe or unsubscribe (themselves or others) while it is being raised: removed handlers
// are skipped at once, added ones are called from the next raise on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lp {

using Action = std::function<void()>;

inline void Invoke(const Action& action) {
    if (action) action();
}

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token Subscribe(Handler handler) {
        handlers_.push_back({++lastToken_, std::make_shared<Handler>(std::move(handler))});
        return lastToken_;
    }
    void Unsubscribe(Token token) {
        for (auto& entry : handlers_)
            if (entry.token == token) {
                entry.token = 0;
                dirty_ = true;
            }
        if (raising_ == 0) Compact();
    }
    void Clear() {
        for (auto& entry : handlers_) entry.token = 0;
        dirty_ = true;
        if (raising_ == 0) Compact();
    }
    bool empty() const {
        for (const auto& entry : handlers_)
            if (entry.token) return false;
        return true;
    }

    void Raise(Args... args) {
        ++raising_;
        const size_t count = handlers_.size();
        for (size_t i = 0; i < count; ++i) {
            if (handlers_[i].token == 0) continue;
            // Hold a share: the handler may unsubscribe itself, which must not free it mid-call.
            std::shared_ptr<Handler> h = handlers_[i].handler;
            (*h)(args...);
        }
        if (--raising_ == 0) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };
    void Compact() {
        if (!dirty_) return;
        std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
        dirty_ = false;
    }
    std::vector<Entry> handlers_;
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

private:
    Event<Args...>* event_ = nullptr;
    typename Event<Args...>::Token token_ = 0;
};

}  // namespace lp
