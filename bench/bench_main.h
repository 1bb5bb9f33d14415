#pragma once
// The shared main of a benchmark executable: makes its fixture once (one runtime per process)
// with a data folder of its own, runs the registered benchmarks, prints the summary line, and
// cleans up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "results_reporter.h"

namespace lp::bench {

template <class Fixture, class Summary>
int Main(int argc, char** argv, const std::string& name, Fixture*& current, Summary summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("lumipage-bench-" + name);
    {
        auto fixture = std::make_unique<Fixture>(data);
        current = fixture.get();
        ResultsReporter results;
        benchmark::RunSpecifiedBenchmarks(&results);
        summary(results);
        current = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    benchmark::Shutdown();
    return 0;
}

}  // namespace lp::bench
