/*
 * Runs JSON scenarios through RunScenarioFile and checks the summary it returns together with the
 * trace it writes to a stream. The scenario files on disk must pass, and a table of faulty ones
 * must be refused with exit code 2 and a message that says where the problem is. The remaining
 * tests write small scenarios into a temporary folder to pin down failure reports, the number of
 * frames in a wait, the routine and tween trace, and the order of log expectations. Exit code 0
 * means that the run succeeded and 1 that an expectation failed. A small component defined here
 * gives the trace test a tween and a routine to show.
 */
#include "app/sim/scenario_runner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::sim {
namespace {

// The name is taken by value: the coroutine goes on after its caller has returned, and a reference
// to the caller's temporary string would dangle by then.
Routine SayLater(std::string name) {
    co_await WaitSeconds(0.1);
    LogInfo("Pulse done on " + name);
}

// Grows its object with a tween and logs from a routine a little later.
class Pulser : public Component {
public:
    // Starts a tween and a routine of 0.1 s each, so one call gives the trace both kinds of entry
    // to report.
    void Pulse() {
        Tweens::Get().Scale(gameObject(), Vector3{2, 2, 2}, 0.1f);
        StartCoroutine(SayLater(name()));
    }
};
// Registration happens while the program's globals are set up, before a scenario is loaded, and
// lets JSON refer to the component and its operation by these names. The variable itself is not
// read.
[[maybe_unused]] const auto pulser = Register<Pulser>("Pulser").Op("Pulse", &Pulser::Pulse);

const std::filesystem::path kScenarios = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "tests/scenarios";

// Lists a single folder without going into subfolders, so the faulty files under "bad" are not
// picked up as scenarios that should pass. A folder that does not exist throws.
std::vector<std::string> ScenariosIn(const std::filesystem::path& folder, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().ends_with(suffix)) out.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the tests the same on each
    // machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Cuts the name at its first dot, so "a.scenario.json" becomes "a", before it is made into a test
// name. Two files that share the part before the dot would ask for the same name.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    return test::TestNameOf(info.param.substr(0, info.param.find('.')));
}

class Scenarios : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenarios, EveryExpectationHolds) {
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(kScenarios / GetParam(), trace);
    EXPECT_EQ(result.exitCode, 0) << trace.str();
    EXPECT_EQ(result.failed, 0) << trace.str();
    // A scenario without expectations would fail none; asking for at least one that passed keeps
    // such a file from counting as a success.
    EXPECT_GT(result.passed, 0) << trace.str();
}
// The folder is read when the test program runs, so a new scenario file becomes a test without a
// change here.
INSTANTIATE_TEST_SUITE_P(Files, Scenarios, ::testing::ValuesIn(ScenariosIn(kScenarios, ".scenario.json")), TestName);

// `message` is a part of the trace to look for, not the whole of it.
struct BadInput {
    const char* file;
    const char* message;
};

class BadScenarios : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadScenarios, ExitTwoWithTheFilePathAndProblem) {
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(kScenarios / "bad" / GetParam().file, trace);
    // Code 2 sets a scenario that cannot be carried out apart from one that ran and had a failed
    // expectation, which gives 1.
    EXPECT_EQ(result.exitCode, 2) << trace.str();
    EXPECT_NE(trace.str().find(GetParam().file), std::string::npos) << trace.str();
    EXPECT_NE(trace.str().find(GetParam().message), std::string::npos) << trace.str();
}
// Paths such as /steps/1 count from 0 while the step numbers beside them count from 1, so "step 2
// (/steps/1)" names one step. The test names are made from the file names by wrapping each in the
// parameter type that TestName expects.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScenarios,
    ::testing::Values(BadInput{"not_json.json", "not valid JSON"},
                      BadInput{"unknown_step.json", "at /steps/1: unknown step \"jump\""},
                      BadInput{"unknown_operation.json", "at /steps/0/call/operation: Probe has no operation \"Fly\""},
                      BadInput{"wrong_argument.json", "at /steps/0/call/arg: Probe.Show does not take int"},
                      BadInput{"unknown_field.json", "Probe has no setting or state \"colour\""},
                      BadInput{"missing_scene.json", "Atlantis.json: cannot open the file"},
                      BadInput{"wrong_type.json", "at /steps/0/frames: expected a whole number"},
                      BadInput{"backend_user_without_password.json", "at /backend: backend/users: each user needs string \"email\" and \"password\""},
                      BadInput{"unknown_target.json", "step 2 (/steps/1): no image target is named \"page-9\""},
                      BadInput{"unknown_look.json", "step 1 (/steps/0): no object at \"Nowhere/Else\""},
                      BadInput{"camera_without_target.json", "at /steps/0/camera: a camera needs a tracked target"},
                      BadInput{"missing_camera_file.json", "at /camera/virtual: cannot open the camera file"},
                      BadInput{"screen_without_dpi.json", "at /screen/dpi: expected dots per inch above 0"}),
    [](const auto& param) { return TestName({std::string(param.param.file), param.index}); });

// Both expectations fail, and both are reported: the run goes on after the first failure, so one
// run shows what else is wrong.
TEST(ScenarioRunner, AFailedExpectationExitsOneAndNamesTheStep) {
    test::TempContent content;
    content.Scene("S", R"({ "name": "S", "objects": [ { "name": "A" } ] })");
    content.Write("s.json", R"({ "content": ".", "scene": "S", "steps": [
        { "frames": 1 }, { "expect": { "active": { "A": false } } }, { "expect": { "log": "never said" } } ] })");
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(content.root() / "s.json", trace);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.failed, 2);
    EXPECT_NE(trace.str().find("FAILED step 2 (/steps/1): active A: expected false, actual true"), std::string::npos)
        << trace.str();
    EXPECT_NE(trace.str().find("FAILED step 3 (/steps/2): log \"never said\""), std::string::npos) << trace.str();
}

// A dt written to seven digits is a hair short of 1/30 s: long waits must not gain a frame each.
TEST(ScenarioRunner, SecondsCoverWholeFramesOfARoundedFrameTime) {
    test::TempContent content;
    content.Scene("S", R"({ "name": "S", "objects": [ { "name": "A" } ] })");
    // 1.7 / 0.0333333 is 51.00005, which has to count as 51 frames and not 52; 0.2 s adds 6 and
    // gives 57. A real remainder still rounds up: 0.21 s is 6.3 frames, so 7 are run and 64 is
    // reached. The last step runs no frames and is there so that its trace line shows the frame
    // reached.
    content.Write("s.json", R"({ "content": ".", "scene": "S", "dt": 0.0333333, "steps": [
        { "seconds": 1.7 }, { "seconds": 0.2 }, { "seconds": 0.21 }, { "frames": 0 } ] })");
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(content.root() / "s.json", trace);
    EXPECT_EQ(result.exitCode, 0) << trace.str();
    for (const char* line : {"step 2 (f51)", "step 3 (f57)", "step 4 (f64)"})
        EXPECT_NE(trace.str().find(line), std::string::npos) << line << "\n" << trace.str();
}

TEST(ScenarioRunner, TraceShowsRoutinesAndTweensWhenAsked) {
    test::TempContent content;
    content.Scene("S", R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Pulser" } ] } ] })");
    // Four frames of 0.05 s make 0.2 s, enough for the tween and the routine of 0.1 s to end while
    // the run is still going. The "trace" list is what asks for the two kinds of entry.
    content.Write("s.json", R"({ "content": ".", "scene": "S", "dt": 0.05, "trace": ["routines", "tweens"], "steps": [
        { "call": { "object": "A", "component": "Pulser", "operation": "Pulse" } },
        { "frames": 4 },
        { "expect": { "log": "Pulse done on A" } } ] })");
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(content.root() / "s.json", trace);
    EXPECT_EQ(result.exitCode, 0) << trace.str();
    for (const char* line : {"routine 1 started on A", "routine 1 ended", "tween 1 started", "tween 1 completed"})
        EXPECT_NE(trace.str().find(line), std::string::npos) << line << "\n" << trace.str();
}

TEST(ScenarioRunner, LogExpectationsCheckOrder) {
    test::TempContent content;
    content.Scene("S", R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Probe" } ] } ] })");
    content.Write("s.json", R"({ "content": ".", "scene": "S", "steps": [
        { "call": { "object": "A", "component": "Probe", "operation": "Finish" } },
        { "call": { "object": "A", "component": "Probe", "operation": "SetTarget", "arg": "x" } },
        { "expect": { "log": "Target x" } },
        { "expect": { "log": "Finished A" } } ] })");
    std::ostringstream trace;
    const RunSummary result = RunScenarioFile(content.root() / "s.json", trace);
    // "Finished A" came before "Target x", so the second expectation cannot be met.
    EXPECT_EQ(result.exitCode, 1) << trace.str();
    // One pass shows that the first expectation was met, so the failure comes from the order alone
    // and not from a missing log line.
    EXPECT_EQ(result.passed, 1);
    EXPECT_NE(trace.str().find("FAILED step 4"), std::string::npos) << trace.str();
}

}  // namespace
}  // namespace lp::sim
