/*
 * Runs FindFirstScene on a temporary folder, with or without a book.json, against a fixed list of
 * three scene names, and checks the name chosen and the problem text. A refused file gives an
 * empty name together with a message; otherwise there is a name and no message.
 */
#include "tools/first_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_content.h"

namespace lp::tools {
namespace {

using ::testing::HasSubstr;

struct Case {
    const char* what;
    const char* bookJson;  // nullptr: no book.json
    const char* scene;     // the scene opened on; "" when refused
    const char* problem;   // a part of the message; "" when none
};

class FirstSceneTest : public ::testing::TestWithParam<Case> {};

TEST_P(FirstSceneTest, IsTheOneBookJsonNamesElseTheFirstByName) {
    const Case& c = GetParam();
    test::TempContent content;
    // The stream is a temporary, so it closes at the semicolon and the text is written out before
    // FindFirstScene reads it.
    if (c.bookJson) std::ofstream(content.root() / "book.json") << c.bookJson;
    const FirstScene first = FindFirstScene(content.root(), {"AR", "Menu", "Splash"});
    EXPECT_EQ(first.name, c.scene);
    if (*c.problem) EXPECT_THAT(first.problem, HasSubstr(c.problem));
    else EXPECT_EQ(first.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Books, FirstSceneTest, ::testing::Values(
    Case{"no book.json", nullptr, "AR", ""},
    Case{"named", "// opens on the splash\n{ \"firstScene\": \"Splash\" }", "Splash", ""},
    Case{"a scene the book lacks", "{ \"firstScene\": \"Cellar\" }", "", "firstScene \"Cellar\" is not one of"},
    Case{"not text", "{ \"firstScene\": 3 }", "", "expected { \"firstScene\": NAME }"},
    Case{"an unknown key", "{ \"firstScene\": \"Menu\", \"fristScene\": \"AR\" }", "", "unknown key \"fristScene\""},
    Case{"not JSON", "{ \"firstScene\": ", "", "not valid JSON"}),
    [](const auto& param) {
        std::string name = param.param.what;
        // GoogleTest takes only letters, digits and underscores here, so "no book.json" becomes
        // no_book_json. The cast is needed because isalnum is undefined for a negative char.
        for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace lp::tools
