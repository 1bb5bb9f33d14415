// Recording steps for the selected child, through real frames over a MemoryStore: the percent
// arithmetic, what is written to "AppExpProgress" and "AppProgress" and when, the stored
// overall percent never going down, the floating recorder, and records or lists that cannot
// be read.
#include "app/account/progress_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/account/account_fixture.h"
#include "app/account/record_progress_assist.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using backend::Fields;
using backend::Value;

// Adds to the account fixture a signed-in start, a way to complete a step, and readers of the
// stored documents. Tests seed the store before loading the screen, then compare ParentData, which
// holds the live record, with the store, which shows what was written.
class ProgressManagerTest : public test::AccountTest {
protected:
    // Signed in on an earlier launch, child C1 selected, both reads done.
    void SignedInWithChild(const std::string& experimentList = test::kExperimentList) {
        RememberParentWithChildren({"Ada"});
        LoadScreen(3, experimentList);
        Settle();
        ASSERT_EQ(ParentData::state().childDocumentId, "C1");
        ASSERT_TRUE(ParentData::state().childAppProgress);
    }
    // Completes a step by setting the recorder's two names and registering. The writes that may
    // follow, first the record and then the overall percent, are done when Settle(4) returns;
    // callers check the store directly after.
    void Step(const char* expName, const char* stepName) {
        RecordProgress* page = Recorder("Page");
        page->expName = expName;
        page->stepNum = stepName;
        page->RegisterStepCompletion();
        Settle(4);
    }
    std::string StoredRecord() {
        const Fields* document = DocumentOf("AppExpProgress");
        return document ? backend::TextOf(document->at("Experiments")) : std::string();
    }
    Value StoredOverall() {
        const Fields* document = DocumentOf("AppProgress");
        return document ? document->at(test::kAppName) : Value();
    }
    // Log entries read collection/id. The slash ends the prefix, so a collection whose name merely
    // starts the same is not counted. Refused writes do not appear in the log, which the
    // failed-write test relies on.
    int Writes(const std::string& collection) {
        int n = 0;
        for (const std::string& w : store->writeLog) n += w.starts_with(collection + "/");
        return n;
    }
};

TEST_F(ProgressManagerTest, StepsRaiseThePercentsAndAStepDoneTwiceWritesNothing) {
    SignedInWithChild();
    EXPECT_EQ(DocumentOf("AppExpProgress"), nullptr) << "nothing is written before the first step";
    EXPECT_EQ(DocumentOf("AppProgress"), nullptr);

    // Percents are cut, not rounded: Mars is 1 of 3 and 1 of 4 (33 and 25), Venus makes it 2 of 3
    // and 2 of 4 (66 and 50), Earth 3 of 3 and 3 of 4 (100 and 75). The repeated Mars must leave
    // percents and write counts as they were.
    struct Expect {
        const char* step;
        int planets, total, appWrites, overallWrites;
    };
    // Planets has 3 steps of 4 in all.
    const Expect sequence[] = {{"Mars", 33, 25, 1, 1}, {"Mars", 33, 25, 1, 1}, {"Venus", 66, 50, 2, 2}, {"Earth", 100, 75, 3, 3}};
    for (const Expect& e : sequence) {
        Step("Planets", e.step);
        const ExperimentProgressData& record = *ParentData::state().expProgressData;
        EXPECT_EQ(record.Experiments.at("Planets").TotalExperiments, e.planets) << e.step;
        EXPECT_EQ(record.TotalProgress, e.total) << e.step;
        EXPECT_EQ(Writes("AppExpProgress"), e.appWrites) << e.step;
        EXPECT_EQ(Writes("AppProgress"), e.overallWrites) << e.step;
        EXPECT_EQ(StoredOverall(), Value(e.total)) << e.step;
    }
    EXPECT_EQ(StoredRecord(),
              R"({"Experiments":{"Planets":{"TotalExperiments":100,"ExperimentViewedList":["Mars","Venus","Earth"]}},)"
              R"("TotalProgress":75,"CurrentTotalCount":3})");
    // The documents made for a child with none carry who they belong to.
    const Fields& app = *DocumentOf("AppExpProgress");
    EXPECT_EQ(app.at("ParentId"), test::kParentUid);
    EXPECT_EQ(app.at("ChildId"), "C1");
    EXPECT_EQ(app.at("AppId"), test::kAppName);
    EXPECT_EQ(DocumentOf("AppProgress")->at("ParentId"), test::kParentUid);
    EXPECT_TRUE(Logged(LogLevel::Info, "saving progress"));
}

// One step of 200 is 0.5 percent, cut to 0. The step is still kept in the record, but 0 raises
// nothing, so no overall document is made and the line logged with an overall save is absent.
TEST_F(ProgressManagerTest, AFirstStepWorthNoWholePercentWritesTheRecordButNotTheOverallDocument) {
    SignedInWithChild(R"({"ExperimentTotals":{"Planets":3},"TotalExperiments":200})");
    Step("Planets", "Mars");
    EXPECT_EQ(ParentData::state().expProgressData->TotalProgress, 0);
    EXPECT_EQ(Writes("AppExpProgress"), 1);
    EXPECT_EQ(Writes("AppProgress"), 0);
    EXPECT_FALSE(Logged(LogLevel::Info, "saving progress"));
}

// A value already in AppProgress and what one step leaves there. The step is Mars from the
// four-step list, so the record stands at 25 and the stored value is replaced only if it is a
// lower number.
struct StoredOverallCase {
    std::string what;
    Value stored;
    Value after;  // one step of 25%
    bool warned;
};

class StoredOverallTest : public ProgressManagerTest, public ::testing::WithParamInterface<StoredOverallCase> {};

TEST_P(StoredOverallTest, IsRaisedOnlyWhenTheRecordIsHigher) {
    RememberParentWithChildren({"Ada"});
    // Seeded before LoadScreen so that the screen's reads find it. With a document present, the
    // percent has to be updated in A1 beside the other app's field.
    Fields& overall = store->Document("AppProgress", "A1");
    overall = {{"ParentId", test::kParentUid}, {"ChildId", "C1"}, {test::kAppName, GetParam().stored}, {"Other", 40}};
    LoadScreen();
    Settle();
    Step("Planets", "Mars");
    EXPECT_EQ(store->documents["AppProgress"]["A1"].at(test::kAppName), GetParam().after);
    EXPECT_EQ(store->documents["AppProgress"]["A1"].at("Other"), 40) << "another app's field stays";
    EXPECT_EQ(Logged(LogLevel::Warning, "is not a number; it is kept as it is"), GetParam().warned);
}

// Stored values are compared as numbers whatever their form: text, a float, a leading blank or a
// plus sign all count as 80. A value that stays keeps its own form, while one that rises becomes
// the integer 25. 2147483648 is one past the 32-bit maximum and must still count as higher than
// 25. "lots" has no numeric reading and cannot be ranked, so it is kept and a warning is logged.
INSTANTIATE_TEST_SUITE_P(Values, StoredOverallTest,
                         ::testing::Values(StoredOverallCase{"80 stays 80", 80, 80, false},
                                           StoredOverallCase{"25 stays 25", 25, 25, false},
                                           StoredOverallCase{"text 80 stays", "80", "80", false},
                                           StoredOverallCase{"float 80 stays", 80.0, 80.0, false},
                                           StoredOverallCase{"spaced 80 stays", " 80", " 80", false},
                                           StoredOverallCase{"signed 80 stays", "+80", "+80", false},
                                           StoredOverallCase{"beyond 32 bits stays", 2147483648LL, 2147483648LL, false},
                                           StoredOverallCase{"10 rises to 25", 10, 25, false},
                                           StoredOverallCase{"text 10 rises to 25", "10", 25, false},
                                           StoredOverallCase{"no number is kept", "lots", "lots", true}),
                         test::CaseName());

// The two documents disagree: the overall one says 80, the record 25. Venus takes the record to 2
// of 4, which is 50 and still below 80, so the record is written and the overall document is left
// alone.
TEST_F(ProgressManagerTest, AHigherStoredPercentIsNotLoweredByALowerRecord) {
    RememberParentWithChildren({"Ada"});
    store->Document("AppProgress", "A1") = {{"ParentId", test::kParentUid}, {"ChildId", "C1"}, {test::kAppName, 80}};
    // A stored record at 1 of 4 steps: the next step makes it 50.
    store->Document("AppExpProgress", "E1") = {
        {"ParentId", test::kParentUid}, {"ChildId", "C1"}, {"AppId", test::kAppName}, {"Extra", "kept"},
        {"Experiments", R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":25,"CurrentTotalCount":1})"}};
    LoadScreen();
    Settle();
    Step("Planets", "Venus");
    EXPECT_EQ(ParentData::state().expProgressData->TotalProgress, 50);
    EXPECT_EQ(store->documents["AppProgress"]["A1"].at(test::kAppName), 80);
    // Checks for no write at all; writing 80 back would satisfy the line above as well.
    EXPECT_EQ(Writes("AppProgress"), 0);
    const Fields& app = store->documents["AppExpProgress"]["E1"];
    EXPECT_EQ(app.at("Extra"), "kept");
    EXPECT_EQ(backend::TextOf(app.at("Experiments")),
              R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Mars","Venus"]}},"TotalProgress":50,"CurrentTotalCount":2})");
}

// Steps done while signed out are dropped, unlike those done while signed in with no child
// selected, which are kept. Three ways of recording are tried, and the sign-in afterwards shows
// that none of them had queued anything for the first child.
TEST_F(ProgressManagerTest, NothingIsRecordedWhileNobodyIsSignedInNorLater) {
    AddChildren({"Ada"});
    LoadScreen();
    Settle();
    Recorder("Page")->RegisterStepCompletion();
    Recorder("Page")->SetFloaterProgress();
    RecordProgressAssist::instance()->TriggerSave();
    EXPECT_FALSE(ParentData::state().expProgressData);
    EXPECT_EQ(RecordProgressAssist::instance()->floatingRecorder()->stepNum, "") << "the floater was not set";

    SignIn(test::kParentEmail, test::kParentPassword);
    Settle();
    ASSERT_EQ(ParentData::state().childDocumentId, "C1");
    EXPECT_THAT(ParentData::state().expProgressData->Experiments, IsEmpty());
    EXPECT_EQ(store->documents.count("AppExpProgress"), 0u) << "nothing was written";
}

// SetFloaterProgress only passes a step on; TriggerSave is what records it. The floater holds one
// step, so the one from Other replaces the one from Page, and after the scene change Venus alone
// is booked, with a single write.
TEST_F(ProgressManagerTest, TriggerSaveBooksTheStepLastHandedToTheFloater) {
    SignedInWithChild();
    Recorder("Page")->SetFloaterProgress();
    Recorder("Other")->SetFloaterProgress();  // the last one wins
    EXPECT_EQ(ParentData::state().expProgressData->CurrentTotalCount, 0) << "handing over records nothing";

    // The VR scene books it after a scene change: the floater survives it.
    content.Scene("VR", R"({ "name": "VR", "objects": [ { "name": "Rig" } ] })");
    runtime.scenes().LoadSceneNow("VR");
    Settle(2);
    ASSERT_NE(RecordProgressAssist::instance(), nullptr);
    RecordProgressAssist::instance()->TriggerSave();
    Settle(4);
    EXPECT_THAT(ParentData::state().expProgressData->Experiments.at("Planets").ExperimentViewedList, ElementsAre("Venus"));
    EXPECT_EQ(Writes("AppExpProgress"), 1);
}

// Neither experiment gives a divisor, so their own percents stay 0, but the steps still count
// toward the overall percent: 2 of 4 is 50. Each is logged with its own reason, a count of 0 or a
// missing entry, and each step causes a record write.
TEST_F(ProgressManagerTest, StepsWithoutAUsableCountAreKeptWithTheirPercentUnchanged) {
    SignedInWithChild();
    Step("Moons", "Io");        // a count of 0
    Step("Asteroids", "Ceres");  // not in the list
    const ExperimentProgressData& record = *ParentData::state().expProgressData;
    EXPECT_EQ(record.Experiments.at("Moons").TotalExperiments, 0);
    EXPECT_THAT(record.Experiments.at("Moons").ExperimentViewedList, ElementsAre("Io"));
    EXPECT_THAT(record.Experiments.at("Asteroids").ExperimentViewedList, ElementsAre("Ceres"));
    EXPECT_EQ(record.CurrentTotalCount, 2);
    EXPECT_EQ(record.TotalProgress, 50);
    EXPECT_TRUE(Logged(LogLevel::Warning, "Experiment \"Moons\" has 0 steps in the experiment list; its percent stays 0"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Experiment \"Asteroids\" is not in the experiment list; its percent stays 0"));
    EXPECT_EQ(Writes("AppExpProgress"), 2);
}

// The two percents are worked out apart: Planets still gets 1 of 3, which is 33, while a total of
// 0 cannot be divided by and leaves the overall percent at its earlier value, 0.
TEST_F(ProgressManagerTest, AListWithNoStepsInAllLeavesTheOverallPercentUnchanged) {
    SignedInWithChild(R"({"ExperimentTotals":{"Planets":3},"TotalExperiments":0})");
    Step("Planets", "Mars");
    const ExperimentProgressData& record = *ParentData::state().expProgressData;
    EXPECT_EQ(record.Experiments.at("Planets").TotalExperiments, 33);
    EXPECT_EQ(record.TotalProgress, 0);
    EXPECT_EQ(record.CurrentTotalCount, 1);
    EXPECT_TRUE(Logged(LogLevel::Warning, "The experiment list has 0 steps in all; the overall percent stays 0"));
}

// Errors are counted over the whole log, so the bad list must be reported just once during the
// entire start-up. Recording goes on without it: the step is kept and counted, though there are no
// totals to work out a percent from.
TEST_F(ProgressManagerTest, AMalformedExperimentListIsOneErrorAndAnEmptyList) {
    RememberParentWithChildren({"Ada"});
    LoadScreen(3, "{\"ExperimentTotals\": [");
    Settle();
    int errors = 0;
    for (const LogLine& line : runtime.log().Lines()) errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(Logged(LogLevel::Error, "the experiment list explist.json cannot be read: it is not valid JSON"));
    EXPECT_THAT(ParentData::state().expListData.ExperimentTotals, IsEmpty());
    Step("Planets", "Mars");
    EXPECT_EQ(ParentData::state().expProgressData->CurrentTotalCount, 1);
}

struct UnreadableRecordCase {
    std::string what;
    std::string stored;
    std::string warning;
    std::string afterStep;  // the record once Mars is done
};

class UnreadableRecordTest : public ProgressManagerTest, public ::testing::WithParamInterface<UnreadableRecordCase> {};

// What cannot be read in full is kept beside the record before anything is written over it.
TEST_P(UnreadableRecordTest, IsKeptAsideBeforeTheNextStepIsWritten) {
    RememberParentWithChildren({"Ada"});
    store->Document("AppExpProgress", "E1") = {
        {"ParentId", test::kParentUid}, {"ChildId", "C1"}, {"AppId", test::kAppName}, {"Experiments", GetParam().stored}};
    LoadScreen();
    Settle();
    EXPECT_TRUE(Logged(LogLevel::Warning, "The progress record of AppExpProgress document E1 " + GetParam().warning));
    Step("Planets", "Mars");
    const Fields& stored = store->documents["AppExpProgress"]["E1"];
    EXPECT_EQ(backend::TextOf(stored.at("Experiments")), GetParam().afterStep);
    EXPECT_EQ(stored.at(kUnreadableRecordField), GetParam().stored);
}

// In the first three rows no step can be recovered, so Mars starts a new record: 1 of 3 and 1 of
// 4, giving 33 and 25. In the last, only the 7 is lost; Venus stays, Mars joins it, and the
// figures become 2 of 3 and 2 of 4, giving 66 and 50. The deep row opens 50000 brackets, far past
// the limit of 256, and must come back as an ordinary refusal.
INSTANTIATE_TEST_SUITE_P(
    Stored, UnreadableRecordTest,
    ::testing::Values(
        UnreadableRecordCase{"not JSON", "not json", "cannot be read (it is not valid JSON); it is kept as \"UnreadableExperiments\"",
                             R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":25,"CurrentTotalCount":1})"},
        UnreadableRecordCase{"wrong shape", R"({"Experiments":[]})", "cannot be read (\"Experiments\" is not an object)",
                             R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":25,"CurrentTotalCount":1})"},
        UnreadableRecordCase{"too deep", "{\"Experiments\":{\"Planets\":" + std::string(50000, '[') + std::string(50000, ']') + "}}",
                             "cannot be read (it nests deeper than 256 levels)",
                             R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":25,"CurrentTotalCount":1})"},
        // The steps that could be read stay: Venus and Mars, not Mars alone.
        UnreadableRecordCase{"a number among the steps",
                             R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":[7,"Venus"]}},"TotalProgress":25,"CurrentTotalCount":1})",
                             "was read in part; the stored text is kept as \"UnreadableExperiments\"",
                             R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Venus","Mars"]}},"TotalProgress":50,"CurrentTotalCount":2})"}),
    test::CaseName());

// Unlike the partly read row above, nothing is lost here: 33.0 and 25.0 mean whole numbers, and
// the missing count is taken from the step list as 1. No copy is therefore made, and Mars brings
// the count to 2 and the percents to 66 and 50.
TEST_F(ProgressManagerTest, ALenientlyReadRecordKeepsItsHistoryAndNeedsNoCopy) {
    RememberParentWithChildren({"Ada"});
    // Floats for integers and no count: every step is still there.
    store->Document("AppExpProgress", "E1") = {
        {"ParentId", test::kParentUid}, {"ChildId", "C1"}, {"AppId", test::kAppName},
        {"Experiments", R"({"Experiments":{"Planets":{"TotalExperiments":33.0,"ExperimentViewedList":["Venus"]}},"TotalProgress":25.0})"}};
    LoadScreen();
    Settle();
    Step("Planets", "Mars");
    const Fields& stored = store->documents["AppExpProgress"]["E1"];
    EXPECT_EQ(backend::TextOf(stored.at("Experiments")),
              R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Venus","Mars"]}},"TotalProgress":50,"CurrentTotalCount":2})");
    EXPECT_FALSE(stored.contains(kUnreadableRecordField));
}

// A record can be found damaged while an earlier copy is still there. The new copy goes under the
// same field name with 2 added, so neither text replaces the other.
TEST_F(ProgressManagerTest, AnOlderKeptCopyIsNotWrittenOver) {
    RememberParentWithChildren({"Ada"});
    store->Document("AppExpProgress", "E1") = {{"ParentId", test::kParentUid}, {"ChildId", "C1"}, {"AppId", test::kAppName},
                                               {"Experiments", "damaged again"}, {kUnreadableRecordField, "damaged once"}};
    LoadScreen();
    Settle();
    Step("Planets", "Mars");
    const Fields& stored = store->documents["AppExpProgress"]["E1"];
    EXPECT_EQ(stored.at(kUnreadableRecordField), "damaged once");
    EXPECT_EQ(stored.at(std::string(kUnreadableRecordField) + "2"), "damaged again");
}

// The remembered child is not among the parent's: no child is selected.
TEST_F(ProgressManagerTest, StepsWithNoChildSelectedWaitForTheChildChosenNext) {
    RememberParentWithChildren({"Ada"});
    LoadScreen();
    Settle();
    ParentData::state().childDocumentId.clear();
    ParentData::ClearChildData();
    Settle();
    // Three registrations, one of them a repeat: the kept steps must come out as Mars and Venus,
    // and the warning must be logged once, not once per step.
    Step("Planets", "Mars");
    Step("Planets", "Mars");
    Step("Planets", "Venus");
    EXPECT_EQ(Writes("AppExpProgress"), 0) << "nothing is filed under no child";
    EXPECT_EQ(LogCount(LogLevel::Warning, "No child is selected: steps are kept for the child chosen next"), 1);

    ParentData::state().childDocumentId = "C1";
    ParentData::ClearChildData();
    Settle(4);
    EXPECT_THAT(StoredRecord(), ::testing::HasSubstr(R"("ExperimentViewedList":["Mars","Venus"])"));
    EXPECT_EQ(DocumentOf("AppExpProgress")->at("ChildId"), "C1");
    for (const auto& [id, document] : store->documents["AppExpProgress"]) EXPECT_NE(document.at("ChildId"), "") << id;
}

// The overall percent is derived from the record, so it must not run ahead of a record whose write
// was refused. Only the first write fails. Mars stays in ParentData, and the write for Venus
// carries both steps, giving 2 of 4, which is 50.
TEST_F(ProgressManagerTest, AFailedRecordWriteSkipsTheOverallUpdate) {
    SignedInWithChild();
    store->failNextWrite["AppExpProgress"] = backend::StoreFailure::Denied;
    Step("Planets", "Mars");
    EXPECT_EQ(Writes("AppExpProgress"), 0);
    EXPECT_EQ(Writes("AppProgress"), 0);
    Step("Planets", "Venus");  // the next step writes the whole record
    EXPECT_THAT(StoredRecord(), ::testing::HasSubstr(R"(["Mars","Venus"])"));
    EXPECT_EQ(StoredOverall(), 50);
}

// A chain reads AppProgress, then AppExpProgress, and ends in LoginDone. Each setting fails one
// query: one chain stops at AppProgress, the other gets past it and stops at AppExpProgress. So
// childProgress is filled and childAppProgress is not, and with neither chain at its end the
// blocker stays up.
TEST_F(ProgressManagerTest, AFailedReadStopsItsChainAndKeepsTheFields) {
    RememberParentWithChildren({"Ada"});
    store->failNextQuery["AppProgress"] = backend::StoreFailure::Unavailable;
    store->failNextQuery["AppExpProgress"] = backend::StoreFailure::Unavailable;
    LoadScreen();
    Settle();
    // Two chains started (filling and selecting); one AppProgress read failed, the other went on.
    EXPECT_TRUE(Logged(LogLevel::Warning, "Reading the child's overall progress failed"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Reading the child's app progress failed"));
    EXPECT_TRUE(ParentData::state().childProgress);
    EXPECT_FALSE(ParentData::state().childAppProgress) << "the one chain that reached it failed";
    EXPECT_TRUE(Shown(screen->loadingBlocker)) << "LoginDone was not called";
}

}  // namespace
}  // namespace lp
