#include "platform/engine/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(Event, NoHandlerOrAnEmptyOneDoesNothing) {
    Event<int> e;
    e.Raise(1);
    EXPECT_TRUE(e.empty());
    e.Subscribe(std::function<void(int)>());
    EXPECT_FALSE(e.empty());
    e.Raise(2);  // skipped, not called
}

// Handlers a, b and c; the first time b runs it does the case's change to the event. Each case
// lists the calls of that raise, "|", then those of the next raise.
struct Reentry {
    Event<> event;
    std::vector<std::string> calls;
    Event<>::Token a = 0, b = 0, c = 0;

    void AddD() {
        event.Subscribe([this] { calls.push_back("d"); });
    }
};

struct ReentryCase {
    const char* name;
    std::function<void(Reentry&)> change;
    std::vector<std::string> expected;
};

TEST(Event, HandlersMayChangeTheEventWhileItIsRaised) {
    const ReentryCase cases[] = {
        {"b unsubscribes itself", [](Reentry& r) { r.event.Unsubscribe(r.b); }, {"a", "b", "c", "|", "a", "c"}},
        {"b unsubscribes c, still to run", [](Reentry& r) { r.event.Unsubscribe(r.c); }, {"a", "b", "|", "a", "b"}},
        {"b unsubscribes a, already run", [](Reentry& r) { r.event.Unsubscribe(r.a); }, {"a", "b", "c", "|", "b", "c"}},
        {"b subscribes d", [](Reentry& r) { r.AddD(); }, {"a", "b", "c", "|", "a", "b", "c", "d"}},
        {"b clears", [](Reentry& r) { r.event.Clear(); }, {"a", "b", "|"}},
        {"b clears, then subscribes d",
         [](Reentry& r) {
             r.event.Clear();
             r.AddD();
         },
         {"a", "b", "|", "d"}},
        {"b raises again", [](Reentry& r) { r.event.Raise(); }, {"a", "b", "a", "b", "c", "c", "|", "a", "b", "c"}},
        {"b unsubscribes itself, then raises again",
         [](Reentry& r) {
             r.event.Unsubscribe(r.b);
             r.event.Raise();
         },
         {"a", "b", "a", "c", "c", "|", "a", "c"}},
        // d waits for the outermost raise to end, so even the nested raise does not call it.
        {"b subscribes d, then raises again",
         [](Reentry& r) {
             r.AddD();
             r.event.Raise();
         },
         {"a", "b", "a", "b", "c", "c", "|", "a", "b", "c", "d"}},
    };
    for (const ReentryCase& test : cases) {
        SCOPED_TRACE(test.name);
        Reentry r;
        bool changed = false;
        r.a = r.event.Subscribe([&r] { r.calls.push_back("a"); });
        r.b = r.event.Subscribe([&r, &changed, &test] {
            r.calls.push_back("b");
            if (!std::exchange(changed, true)) test.change(r);
        });
        r.c = r.event.Subscribe([&r] { r.calls.push_back("c"); });
        r.event.Raise();
        r.calls.push_back("|");
        r.event.Raise();
        EXPECT_THAT(r.calls, ElementsAreArray(test.expected));
    }
}

TEST(Event, RemovedHandlerLivesUntilTheOutermostRaiseEnds) {
    Event<> e;
    auto probe = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = probe;
    Event<>::Token first = 0;
    first = e.Subscribe([&e, &first, probe = std::move(probe)] {
        e.Unsubscribe(first);
        e.Raise();  // nested: skips this handler but must not free it
        ++*probe;   // so its capture is still there to use
    });
    std::vector<bool> aliveWhenCalled;
    e.Subscribe([&] { aliveWhenCalled.push_back(!watch.expired()); });
    e.Raise();
    EXPECT_THAT(aliveWhenCalled, ElementsAre(true, true));  // from the nested raise, then the outer one
    EXPECT_TRUE(watch.expired());
}

TEST(Event, ThrowingHandlerLeavesTheEventWorking) {
    Event<> e;
    std::vector<std::string> calls;
    Event<>::Token thrower = 0;
    thrower = e.Subscribe([&] {
        e.Unsubscribe(thrower);
        e.Subscribe([&calls] { calls.push_back("added"); });
        throw std::runtime_error("bad handler");
    });
    EXPECT_THROW(e.Raise(), std::runtime_error);
    e.Raise();
    EXPECT_THAT(calls, ElementsAre("added"));
}

TEST(Event, ScopedConnectionEndsWithItsOwner) {
    Event<int> e;
    int sum = 0;
    {
        ScopedConnection<int> connection(e, [&](int v) { sum += v; });
        e.Raise(2);
    }
    e.Raise(5);
    EXPECT_EQ(sum, 2);
    EXPECT_TRUE(e.empty());
}

TEST(Event, ScopedConnectionHandsItsSubscriptionOnWhenMoved) {
    Event<> e;
    std::vector<std::string> calls;
    ScopedConnection<> first(e, [&] { calls.push_back("first"); });
    ScopedConnection<> holder = std::move(first);
    first.Disconnect();  // moved from: holds nothing to end
    e.Raise();
    holder = ScopedConnection<>(e, [&] { calls.push_back("second"); });  // ends "first"
    e.Raise();
    EXPECT_THAT(calls, ElementsAre("first", "second"));
}

TEST(Event, ScopedConnectionMayEndDuringARaise) {
    Event<> e;
    int calls = 0;
    ScopedConnection<> connection;
    connection = ScopedConnection<>(e, [&] {
        ++calls;
        connection.Disconnect();
    });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(e.empty());
}

TEST(Event, ReleasedConnectionKeepsItsHandlerAndOutlivesTheEvent) {
    auto e = std::make_unique<Event<>>();
    int calls = 0;
    ScopedConnection<> connection(*e, [&] { ++calls; });
    connection.Release();
    e->Raise();
    EXPECT_EQ(calls, 1);
    e.reset();  // the connection ends after the event and must not reach for it
}

TEST(Action, EmptyActionIsSafeToInvoke) {
    Action none;
    Invoke(none);
    int n = 0;
    Invoke([&] { ++n; });
    EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace lp
