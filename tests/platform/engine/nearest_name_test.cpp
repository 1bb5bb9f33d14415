// Did-you-mean: the slips an author makes are found, and names that are merely different are not
// passed off as meant.
#include "platform/engine/nearest_name.h"

#include <gtest/gtest.h>

namespace lp {
namespace {

struct Slip {
    const char* typed;
    std::vector<std::string> names;
    const char* meant;  // "" for none
};

TEST(NearestNameTest, FindsTheNameMeantAndOnlyANearOne) {
    const Slip slips[] = {
        {"Chim", {"Bird", "Chime", "Pop"}, "Chime"},              // a letter left out
        {"Chmie", {"Bird", "Chime", "Pop"}, "Chime"},             // two letters swapped
        {"bird", {"Bird", "Drum"}, "Bird"},                       // only the case differs
        {"audioId", {"audioID", "enabled"}, "audioID"},
        {"ExperienceControll", {"ExperienceControl", "ImageTargetManager"}, "ExperienceControl"},
        {"Bok", {"AR", "Book", "Login"}, "Book"},
        {"pag1", {"page1", "page2"}, "page1"},                    // the first of equally near ones
        {"Xylophone", {"Bird", "Chime", "Pop"}, ""},              // nothing like it
        {"AR", {"Book", "Login"}, ""},                            // short names allow one edit only
        {"Pop", {"Pop"}, ""},                                     // the name itself is no suggestion
        {"Drum", {}, ""},
    };
    for (const Slip& slip : slips) EXPECT_EQ(NearestName(slip.typed, slip.names), slip.meant) << slip.typed;
}

TEST(NearestNameTest, CountsInsertionsDeletionsChangesAndSwaps) {
    EXPECT_EQ(EditDistance("", ""), 0u);
    EXPECT_EQ(EditDistance("abc", ""), 3u);
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(EditDistance("ab", "ba"), 1u);
    EXPECT_EQ(EditDistance("Stars", "stars"), 0u);
}

}  // namespace
}  // namespace lp
