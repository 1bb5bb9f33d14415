// The text form of document values, as the app shows nicknames and parses stored percents.
#include "platform/backend/value.h"

#include <gtest/gtest.h>

namespace lp::backend {
namespace {

// The int64 case is -(2^53 + 1), which a double cannot hold, so it fails if integers pass through
// one. The unsigned case is the largest uint64, past int64's range. The first map lists b before a
// and expects a first: keys come out sorted.
TEST(BackendValue, TextOfWritesEachTypeAsJsonWouldExceptStringsAndNull) {
    const struct {
        const char* what;
        Value value;
        std::string text;
    } cases[] = {
        {"string as it is", "Mia \"M\" 🦊", "Mia \"M\" 🦊"},
        {"int64", int64_t{-9007199254740993}, "-9007199254740993"},
        {"unsigned", uint64_t{18446744073709551615u}, "18446744073709551615"},
        {"double", 40.5, "40.5"},
        {"whole double", 40.0, "40.0"},
        {"bool", true, "true"},
        {"null", nullptr, ""},
        {"map, compact", Value{{"b", 1}, {"a", {1, "x"}}}, R"({"a":[1,"x"],"b":1})"},
        {"array", Value::array({1, 2.5, nullptr}), "[1,2.5,null]"},
        {"bad UTF-8 inside a map does not throw", Value{{"k", "\xFF"}}, "{\"k\":\"\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextOf(c.value), c.text);
    }
}

}  // namespace
}  // namespace lp::backend
