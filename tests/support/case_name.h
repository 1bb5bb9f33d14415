#pragma once
// Names a table-driven test case after its description: every character that is not a letter
// or a digit becomes '_', as test names require.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lp::test {

inline std::string TestNameOf(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// For INSTANTIATE_TEST_SUITE_P with cases that have a `what` description.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return TestNameOf(param.param.what);
    }
};

}  // namespace lp::test
