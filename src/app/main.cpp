// lumipage: the player's command line. `sim` runs a scenario headless; `check` validates a
// content folder's scenes; `types` lists what content can name.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/sim/scenario_runner.h"
#include "app/tools/content_check.h"

int main(int argc, char** argv) {
    CLI::App app{"lumipage: an augmented-reality book player"};
    app.require_subcommand(1);

    std::string scenario;
    auto* sim = app.add_subcommand("sim", "Run a scenario headless at a fixed frame time and print its trace");
    sim->add_option("FILE", scenario, "Scenario file (.json)")->required();

    std::string content;
    auto* check = app.add_subcommand("check", "Load every scene of a content folder and report problems");
    check->add_option("CONTENT", content, "Content folder")->required();

    std::string typeName;
    auto* types = app.add_subcommand("types", "List the component types content can name, or one type's settings");
    types->add_option("TYPE", typeName, "A type to describe");

    CLI11_PARSE(app, argc, argv);

    if (*sim) return lp::sim::RunScenarioFile(scenario, std::cout).exitCode;
    if (*check) return lp::tools::CheckContent(content, std::cout);
    if (*types) return lp::tools::ListTypes(typeName, std::cout);
    return 2;
}
