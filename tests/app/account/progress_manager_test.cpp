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

TEST_F(ProgressManagerTest, AFirstStepWorthNoWholePercentWritesTheRecordButNotTheOverallDocument) {
    SignedInWithChild(R"({"ExperimentTotals":{"Planets":3},"TotalExperiments":200})");
    Step("Planets", "Mars");
    EXPECT_EQ(ParentData::state().expProgressData->TotalProgress, 0);
    EXPECT_EQ(Writes("AppExpProgress"), 1);
    EXPECT_EQ(Writes("AppProgress"), 0);
    EXPECT_FALSE(Logged(LogLevel::Info, "saving progress"));
}

struct StoredOverallCase {
    std::string what;
    Value stored;
    Value after;  // one step of 25%
    bool warned;
};

class StoredOverallTest : public ProgressManagerTest, public ::testing::WithParamInterface<StoredOverallCase> {};

TEST_P(StoredOverallTest, IsRaisedOnlyWhenTheRecordIsHigher) {
    RememberParentWithChildren({"Ada"});
    Fields& overall = store->Document("AppProgress", "A1");
    overall = {{"ParentId", test::kParentUid}, {"ChildId", "C1"}, {test::kAppName, GetParam().stored}, {"Other", 40}};
    LoadScreen();
    Settle();
    Step("Planets", "Mars");
    EXPECT_EQ(store->documents["AppProgress"]["A1"].at(test::kAppName), GetParam().after);
    EXPECT_EQ(store->documents["AppProgress"]["A1"].at("Other"), 40) << "another app's field stays";
    EXPECT_EQ(Logged(LogLevel::Warning, "is not a whole number; it counts as 0"), GetParam().warned);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredOverallTest,
                         ::testing::Values(StoredOverallCase{"80 stays 80", 80, 80, false},
                                           StoredOverallCase{"25 stays 25", 25, 25, false},
                                           StoredOverallCase{"text 80 stays", "80", "80", false},
                                           StoredOverallCase{"10 rises to 25", 10, 25, false},
                                           StoredOverallCase{"unreadable counts as 0", "lots", 25, true}),
                         test::CaseName());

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
    EXPECT_EQ(Writes("AppProgress"), 0);
    const Fields& app = store->documents["AppExpProgress"]["E1"];
    EXPECT_EQ(app.at("Extra"), "kept");
    EXPECT_EQ(backend::TextOf(app.at("Experiments")),
              R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Mars","Venus"]}},"TotalProgress":50,"CurrentTotalCount":2})");
}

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

TEST_F(ProgressManagerTest, AListWithNoStepsInAllLeavesTheOverallPercentUnchanged) {
    SignedInWithChild(R"({"ExperimentTotals":{"Planets":3},"TotalExperiments":0})");
    Step("Planets", "Mars");
    const ExperimentProgressData& record = *ParentData::state().expProgressData;
    EXPECT_EQ(record.Experiments.at("Planets").TotalExperiments, 33);
    EXPECT_EQ(record.TotalProgress, 0);
    EXPECT_EQ(record.CurrentTotalCount, 1);
    EXPECT_TRUE(Logged(LogLevel::Warning, "The experiment list has 0 steps in all; the overall percent stays 0"));
}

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
    std::string reason;
};

class UnreadableRecordTest : public ProgressManagerTest, public ::testing::WithParamInterface<UnreadableRecordCase> {};

TEST_P(UnreadableRecordTest, StartsAFreshRecordWithOneWarning) {
    RememberParentWithChildren({"Ada"});
    store->Document("AppExpProgress", "E1") = {
        {"ParentId", test::kParentUid}, {"ChildId", "C1"}, {"AppId", test::kAppName}, {"Experiments", GetParam().stored}};
    LoadScreen();
    Settle();
    // Both read chains read it; each says so once.
    EXPECT_TRUE(Logged(LogLevel::Warning, "The progress record of AppExpProgress document E1 cannot be read (" +
                                              GetParam().reason + "); starting a fresh record"));
    Step("Planets", "Mars");
    EXPECT_EQ(backend::TextOf(store->documents["AppExpProgress"]["E1"].at("Experiments")),
              R"({"Experiments":{"Planets":{"TotalExperiments":33,"ExperimentViewedList":["Mars"]}},"TotalProgress":25,"CurrentTotalCount":1})");
}

INSTANTIATE_TEST_SUITE_P(
    Stored, UnreadableRecordTest,
    ::testing::Values(UnreadableRecordCase{"not JSON", "not json", "it is not valid JSON"},
                      UnreadableRecordCase{"wrong shape", R"({"Experiments":[]})", "\"Experiments\" is not an object"},
                      UnreadableRecordCase{"not text", "", "it is not valid JSON"}),
    test::CaseName());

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
