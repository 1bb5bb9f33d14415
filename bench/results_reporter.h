#pragma once
// Prints the usual console table and keeps one result per benchmark for a summary line: the
// median of its repetitions when it has some, else its single run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace lp::bench {

class ResultsReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double time = 0;  // per iteration, in the benchmark's time unit
        std::map<std::string, double> counters;
        bool fromMedian = false;
    };

    // Colours only on a terminal, so piped output stays plain text.
    ResultsReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.function_name;
            if (!results_.contains(name)) order_.push_back(name);
            Result& result = results_[name];
            if (result.fromMedian && !median) continue;
            result.time = run.GetAdjustedRealTime();
            result.fromMedian = median;
            for (const auto& [key, counter] : run.counters) result.counters[key] = counter.value;
        }
    }

    // Null when the benchmark did not run (filtered out).
    const Result* Find(const std::string& name) const {
        const auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }
    // Benchmark names in the order they first reported.
    const std::vector<std::string>& names() const { return order_; }

private:
    std::map<std::string, Result> results_;
    std::vector<std::string> order_;
};

}  // namespace lp::bench
