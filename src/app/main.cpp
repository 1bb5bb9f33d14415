// lumipage: the player's command line. `sim` runs a scenario headless; `check` validates a
// content folder's scenes; `types` lists what content can name.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/sim/scenario_runner.h"
#include "app/tools/content_check.h"

int main(int argc, char** argv) {
    CLI::App app{"lumipage: an augmented-reality book player"};
    app.require_subcommand(1);

    std::vector<std::string> scenarios;
    auto* sim = app.add_subcommand("sim", "Run scenarios headless at a fixed frame time and print their traces");
    sim->add_option("FILE", scenarios, "Scenario files (.json), run one after another")->required();

    std::string content;
    auto* check = app.add_subcommand("check", "Load every scene of a content folder and report problems");
    check->add_option("CONTENT", content, "Content folder")->required();

    std::string typeName;
    auto* types = app.add_subcommand("types", "List the component types content can name, or one type's settings");
    types->add_option("TYPE", typeName, "A type to describe");

    CLI11_PARSE(app, argc, argv);

    if (*sim) {
        // The worst outcome wins: 2 (bad input) over 1 (an expectation failed) over 0.
        int exitCode = 0;
        for (const std::string& file : scenarios) exitCode = std::max(exitCode, lp::sim::RunScenarioFile(file, std::cout).exitCode);
        return exitCode;
    }
    if (*check) return lp::tools::CheckContent(content, std::cout);
    if (*types) return lp::tools::ListTypes(typeName, std::cout);
    return 2;
}
