#pragma once
// Runs a scenario headless: loads its content and scene into a fresh runtime, plays its steps
// at a fixed frame time and prints a readable trace. Exit codes: 0 when every expectation holds,
// 1 when one fails (the trace names the step), 2 on bad input.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "app/sim/scenario.h"

namespace lp::sim {

struct RunSummary {
    int exitCode = 0;
    int passed = 0;
    int failed = 0;
    int unsupported = 0;
};

struct SimOptions {
    // Empty: the run's own embedded store. Else a lumipage-server location ("https://…", or
    // "http://" to this machine) that every backend app of the run uses, and that the
    // scenario's "backend" block and "document" expectations go to.
    std::string backend;
};

RunSummary RunScenario(const Scenario& scenario, std::ostream& out, const SimOptions& options = {});
// Reads, checks and runs a scenario file; bad input is reported on `out` with exit code 2.
RunSummary RunScenarioFile(const std::filesystem::path& file, std::ostream& out, const SimOptions& options = {});

}  // namespace lp::sim
