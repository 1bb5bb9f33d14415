/*
 * Checks a callable wrapper with a fixed 48-byte capacity: what counts as empty, how state and
 * ownership travel when it is moved, and how arguments reach the target. Counters and shared_ptr
 * use counts make copies, leaks and double releases visible.
 */
#include "platform/engine/inline_function.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace lp {
namespace {

TEST(InlineFunctionTest, CallsWhatItHoldsAndStartsEmpty) {
    InlineFunction<int(int), 48> empty;
    EXPECT_FALSE(empty);
    // Captured by reference, so the later change to 20 must show in the next call.
    int base = 10;
    InlineFunction<int(int), 48> add = [&base](int x) { return base + x; };
    ASSERT_TRUE(add);
    EXPECT_EQ(add(5), 15);
    base = 20;
    EXPECT_EQ(add(5), 25);
}

int Twice(int x) { return 2 * x; }

// Callers check before calling, so a wrapped nothing must stay nothing, as in std::function.
TEST(InlineFunctionTest, EmptySourcesStayEmpty) {
    // A wrapper around a null pointer or an empty std::function would test as full and fail only
    // when called.
    int (*none)(int) = nullptr;
    EXPECT_FALSE((InlineFunction<int(int), 48>(none)));
    EXPECT_FALSE((InlineFunction<int(int), 48>(std::function<int(int)>())));

    InlineFunction<int(int), 48> pointer = &Twice;
    InlineFunction<int(int), 48> wrapped = std::function<int(int)>(&Twice);
    ASSERT_TRUE(pointer);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(pointer(3), 6);
    EXPECT_EQ(wrapped(4), 8);
}

TEST(InlineFunctionTest, MutableStateSurvivesMoves) {
    // The count lives inside the wrapper. Were it copied from its start or reset by a move, the
    // later calls would not give 2 and 3.
    InlineFunction<int(), 48> counter = [n = 0]() mutable { return ++n; };
    EXPECT_EQ(counter(), 1);
    InlineFunction<int(), 48> moved = std::move(counter);
    EXPECT_FALSE(counter);
    EXPECT_EQ(moved(), 2);
    InlineFunction<int(), 48> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned(), 3);
}

// Non-trivial captures go through their own move and destructor: none leaked, none doubled.
TEST(InlineFunctionTest, OwnedCapturesAreReleasedExactlyOnce) {
    auto token = std::make_shared<int>(7);
    {
        InlineFunction<int(), 48> a = [token] { return *token; };
        EXPECT_EQ(token.use_count(), 2);
        InlineFunction<int(), 48> b = std::move(a);
        EXPECT_EQ(token.use_count(), 2);
        EXPECT_EQ(b(), 7);
        InlineFunction<int(), 48> c = [token] { return -*token; };
        EXPECT_EQ(token.use_count(), 3);
        c = std::move(b);  // c's old capture goes, b's moves in
        EXPECT_EQ(token.use_count(), 2);
        EXPECT_EQ(c(), 7);
        c = nullptr;
        EXPECT_EQ(token.use_count(), 1);
        // Left full at the end of the block, so the wrapper's destructor has a capture to release.
        c = [token] { return 1; };
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(InlineFunctionTest, ArgumentsArriveAsDeclared) {
    // The unique_ptr is passed on as a reference and not moved into a temporary, so the reset
    // empties the caller's own pointer.
    InlineFunction<void(std::unique_ptr<int>&&, int&), 48> take = [](std::unique_ptr<int>&& p, int& out) {
        out = *p;
        p.reset();
    };
    auto p = std::make_unique<int>(4);
    int out = 0;
    take(std::move(p), out);
    EXPECT_EQ(out, 4);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace lp
