// The progress record's and experiment list's JSON: the exact text written, what is refused
// and why, the percent arithmetic, and the array helpers.
#include "app/account/progress_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/json_helper.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The writer's output is pinned character by character: members in a fixed order, no spaces, zeros
// and the empty object included. Reading back is judged by writing the result again, which
// compares the whole record in one step.
TEST(ProgressRecordTest, WritesCompactlyInFixedMemberOrderAndReadsBackTheSame) {
    ExperimentProgressData fresh;
    EXPECT_EQ(ProgressRecordToJson(fresh), R"({"Experiments":{},"TotalProgress":0,"CurrentTotalCount":0})");

    ExperimentProgressData record;
    // Experiments keep the order they were first recorded in, not name order.
    record.Experiments["Planets"] = {66, {"Mars", "Venus"}};
    // Sorted by name, Moons would come first; its place after Planets in the text shows that
    // insertion order is kept.
    record.Experiments["Moons"] = {100, {"Io"}};
    record.TotalProgress = 75;
    record.CurrentTotalCount = 3;
    const std::string text = ProgressRecordToJson(record);
    EXPECT_EQ(text,
              R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Mars","Venus"]},)"
              R"("Moons":{"TotalExperiments":100,"ExperimentViewedList":["Io"]}},"TotalProgress":75,"CurrentTotalCount":3})");

    std::string error;
    const std::optional<ExperimentProgressData> back = ParseProgressRecord(text, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(ProgressRecordToJson(*back), text);
    EXPECT_THAT(back->Experiments.at("Planets").ExperimentViewedList, ElementsAre("Mars", "Venus"));

    // Written by someone else with spaces and extra members: read, and written back our way.
    const auto spaced = ParseProgressRecord(
        R"({ "CurrentTotalCount": 1, "Experiments": { "Moons": { "ExperimentViewedList": ["Io"], "TotalExperiments": 100, "x": 1 } },
             "TotalProgress": 25, "Progress": null })",
        &error);
    ASSERT_TRUE(spaced) << error;
    EXPECT_EQ(ProgressRecordToJson(*spaced),
              R"({"Experiments":{"Moons":{"TotalExperiments":100,"ExperimentViewedList":["Io"]}},"TotalProgress":25,"CurrentTotalCount":1})");
}

struct RefusedCase {
    std::string what;
    std::string text;
    std::string reason;
};

class ProgressRecordRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ProgressRecordRefusedTest, IsRefusedWithItsReason) {
    std::string error;
    EXPECT_FALSE(ParseProgressRecord(GetParam().text, &error));
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
}

// Refusal is for text from which no step history can be taken: no valid JSON, no object at the
// top, or no usable "Experiments" object. The last row nests 50000 arrays and must be turned down
// with the depth as its reason.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgressRecordRefusedTest,
    ::testing::Values(
        RefusedCase{"not JSON", "{\"Experiments\":", "not valid JSON"},
        RefusedCase{"empty text", "", "not valid JSON"},
        RefusedCase{"an array", "[]", "not a JSON object"},
        RefusedCase{"no experiments", R"({"TotalProgress":0,"CurrentTotalCount":0})", "\"Experiments\" is missing"},
        RefusedCase{"experiments an array", R"({"Experiments":[],"TotalProgress":0,"CurrentTotalCount":0})",
                    "\"Experiments\" is not an object"},
        RefusedCase{"nested too deep", "{\"Experiments\":{\"A\":" + std::string(50000, '[') + std::string(50000, ']') + "}}",
                    "nests deeper than 256 levels"}),
    test::CaseName());

// Values that mean one thing are read as that; what cannot be read is left out and says so.
struct LenientCase {
    std::string what;
    std::string text;
    std::string readAs;   // the record written back
    bool incomplete;      // something was left out
    std::string warning;  // one of the warnings
};

class ProgressRecordLenientTest : public ::testing::TestWithParam<LenientCase> {};

// A record passes here in one of two ways. With incomplete false, nothing stored was lost; with
// incomplete true, something was dropped, which is when the original text is worth keeping. A
// warning is expected in both, and Contains allows further ones beside it.
TEST_P(ProgressRecordLenientTest, ReadsWhatHasOneMeaning) {
    std::string error;
    ProgressRecordNotes notes;
    const std::optional<ExperimentProgressData> record = ParseProgressRecord(GetParam().text, &error, &notes);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(ProgressRecordToJson(*record), GetParam().readAs);
    EXPECT_EQ(notes.incomplete, GetParam().incomplete);
    EXPECT_THAT(notes.warnings, Contains(HasSubstr(GetParam().warning)));
}

// Serves both as the expected text of most rows and as the beginning of the last row's input.
constexpr const char* kMars = R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":33,"CurrentTotalCount":1})";

// A missing percent is read as 0 and does not make the record incomplete, but a 33.5 that is
// present and unusable does, though it also ends as 0, because there stored data is lost. A
// missing count is taken from the step lists. A bad step or experiment is left out alone: the 7
// goes and Mars stays. Text after the record marks it incomplete even though the record itself
// reads whole.
INSTANTIATE_TEST_SUITE_P(
    Stored, ProgressRecordLenientTest,
    ::testing::Values(
        LenientCase{"whole float", R"({"Experiments":{"A":{"TotalExperiments":33.0,"ExperimentViewedList":["Mars"]}},"TotalProgress":33,"CurrentTotalCount":1})",
                    kMars, false, "\"TotalExperiments\" 33.0 read as 33"},
        LenientCase{"counter as text", R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":" +33","CurrentTotalCount":"1"})",
                    kMars, false, "read as 33"},
        LenientCase{"count missing", R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":33})",
                    kMars, false, "counted from the step lists: 1"},
        LenientCase{"percent missing", R"({"Experiments":{"A":{"ExperimentViewedList":["Mars"]}},"CurrentTotalCount":1})",
                    R"({"Experiments":{"A":{"TotalExperiments":0,"ExperimentViewedList":["Mars"]}},"TotalProgress":0,"CurrentTotalCount":1})",
                    false, "\"TotalExperiments\" is missing"},
        LenientCase{"number among steps", R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":[7,"Mars"]}},"TotalProgress":33,"CurrentTotalCount":1})",
                    kMars, true, "a step that is not text (7) is left out"},
        LenientCase{"experiment not an object", R"({"Experiments":{"B":1,"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":33,"CurrentTotalCount":1})",
                    kMars, true, "experiment \"B\": not an object"},
        LenientCase{"fraction left out", R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":33.5,"CurrentTotalCount":1})",
                    R"({"Experiments":{"A":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":0,"CurrentTotalCount":1})",
                    true, "\"TotalProgress\" 33.5 is not a whole number"},
        LenientCase{"text after the record", std::string(kMars) + " trailing", kMars, true, "text after the record"}),
    test::CaseName());

// WholeNumberOf gives a 32-bit integer, NumberOf a double. 2147483648 is one above the 32-bit
// maximum, so the first has no answer for it and the second does.
TEST(NumberTest, ReadsNumbersInEveryFormButNothingElse) {
    using nlohmann::json;
    EXPECT_EQ(WholeNumberOf(json(80.0)), 80);
    EXPECT_EQ(WholeNumberOf(json(" 80")), 80);
    EXPECT_EQ(WholeNumberOf(json("+80")), 80);
    EXPECT_EQ(WholeNumberOf(json(2147483648LL)), std::nullopt);
    EXPECT_EQ(NumberOf(json(2147483648LL)), 2147483648.0);
    // Text has to be a number to its last character, so "80x" is not read as 80. "nan" is refused
    // too, although C's strtod accepts it. A boolean, an array and null do not count as numbers
    // either.
    for (const json& no : {json("80x"), json("++80"), json(""), json("nan"), json(true), json::array(), json(nullptr)})
        EXPECT_EQ(NumberOf(no), std::nullopt) << no.dump();
}

// Stricter than the progress record: one total that is text or a fraction refuses the whole list,
// and the reason names the entry. A total of 0 is accepted here; it matters only when a step of
// that experiment is booked.
TEST(ExperimentListTest, ReadsTotalsAndRefusesOtherShapes) {
    std::string error;
    const auto list = ParseExperimentList(R"({"ExperimentTotals":{"Planets":3,"Moons":0},"TotalExperiments":3})", &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->ExperimentTotals.at("Planets"), 3);
    EXPECT_EQ(list->ExperimentTotals.at("Moons"), 0);
    EXPECT_EQ(list->TotalExperiments, 3);

    const std::pair<const char*, const char*> refused[] = {
        {"nope", "not valid JSON"},
        {R"({"TotalExperiments":3})", "\"ExperimentTotals\" is missing"},
        {R"({"ExperimentTotals":{"A":"three"},"TotalExperiments":3})", "\"ExperimentTotals\": \"A\" is not a 32-bit integer"},
        {R"({"ExperimentTotals":{"A":3.5},"TotalExperiments":3})", "\"ExperimentTotals\": \"A\" is not a 32-bit integer"},
        {R"({"ExperimentTotals":{}})", "\"TotalExperiments\" is missing"},
    };
    for (const auto& [text, reason] : refused) {
        EXPECT_FALSE(ParseExperimentList(text, &error)) << text;
        EXPECT_THAT(error, HasSubstr(reason)) << text;
    }
}

// Percents are cut toward zero, so 199 of 200, which is 99.5, gives 99 and not 100. A total of 0
// or less has no percent. The last row would come to about 214 billion, too large for an int, and
// is held at the 32-bit maximum, since converting such a float directly is undefined in C++.
TEST(TruncatedPercentTest, SinglePrecisionTruncatedTowardZero) {
    struct Case {
        int done, total;
        std::optional<int> percent;
    };
    const Case cases[] = {{1, 3, 33},  {2, 3, 66},      {3, 3, 100},          {1, 200, 0},      {199, 200, 99},
                          {7, 9, 77},  {0, 5, 0},       {1, 0, std::nullopt}, {1, -2, std::nullopt},
                          {2147483647, 1, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(TruncatedPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

struct Anchor {
    std::string name;
    float x = 0;
};
// nlohmann/json finds this and from_json by argument type. The ordered form keeps name before x,
// as the expected text in the test has it.
void to_json(nlohmann::ordered_json& j, const Anchor& a) { j = {{"name", a.name}, {"x", a.x}}; }
// at() throws when a member is missing, so a partial anchor cannot come through with default
// values.
void from_json(const nlohmann::ordered_json& j, Anchor& a) {
    j.at("name").get_to(a.name);
    j.at("x").get_to(a.x);
}

// The helpers differ in the member the array sits under, so text from one is refused by the other.
// Each failure returns an empty list, which alone looks the same as an empty array; the error text
// tells them apart. 1.5 is exact as a float, so it prints without extra digits.
TEST(JsonHelperTest, WrapsArraysUnderTheirMemberAndReadsThemBack) {
    EXPECT_EQ(JsonHelper::ToJson(std::vector<int>{1, 2, 3}), R"({"Items":[1,2,3]})");
    EXPECT_EQ(JsonHelper::ToJson(std::vector<std::string>{"a"}, true), "{\n    \"Items\": [\n        \"a\"\n    ]\n}");
    EXPECT_THAT(JsonHelper::FromJson<int>(R"({"Items":[4,5]})"), ElementsAre(4, 5));

    const std::string anchors = JsonHelperForAnchor::ToJson(std::vector<Anchor>{{"door", 1.5f}});
    EXPECT_EQ(anchors, R"({"Anchors":[{"name":"door","x":1.5}]})");
    const std::vector<Anchor> back = JsonHelperForAnchor::FromJson<Anchor>(anchors);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, "door");

    std::string error;
    EXPECT_TRUE(JsonHelper::FromJson<int>(anchors, &error).empty());  // the other helper's member
    EXPECT_THAT(error, HasSubstr("\"Items\" is missing or not an array"));
    EXPECT_TRUE(JsonHelper::FromJson<int>(R"({"Items":["x"]})", &error).empty());
    EXPECT_THAT(error, HasSubstr("does not fit"));
    EXPECT_TRUE(JsonHelper::FromJson<int>("{", &error).empty());
    EXPECT_THAT(error, HasSubstr("not valid JSON"));
}

}  // namespace
}  // namespace lp
