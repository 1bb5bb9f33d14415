#include "platform/engine/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lp {
namespace {

using ::testing::ElementsAre;

TEST(Event, RaisingWithNoSubscriberDoesNothing) {
    Event<int> e;
    e.Raise(1);
    EXPECT_TRUE(e.empty());
}

TEST(Event, HandlersMayUnsubscribeThemselvesAndOthersWhileRaised) {
    Event<> e;
    std::vector<std::string> calls;
    Event<>::Token first = 0, second = 0;
    first = e.Subscribe([&] {
        calls.push_back("first");
        e.Unsubscribe(first);
        e.Unsubscribe(second);
    });
    second = e.Subscribe([&] { calls.push_back("second"); });
    e.Subscribe([&] {
        calls.push_back("third");
        e.Subscribe([&] { calls.push_back("added"); });  // joins from the next raise
    });
    e.Raise();
    e.Raise();
    EXPECT_THAT(calls, ElementsAre("first", "third", "third", "added"));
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
