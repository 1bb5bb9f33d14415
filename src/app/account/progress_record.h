#pragma once
// The progress records kept for a child: the app's experiment list (how many steps each
// experiment has) and one child's record of the steps done. Both travel as JSON text: the list
// as an authored text asset, the record as the "Experiments" field of the child's
// "AppExpProgress" document, written compactly with its members in a fixed order.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lp {

struct ExperimentList {
    std::map<std::string, int> ExperimentTotals;  // steps per experiment
    int TotalExperiments = 0;                     // steps of all experiments together
};

struct Experiment {
    int TotalExperiments = 0;  // percent (0..100) of this experiment's steps done
    std::vector<std::string> ExperimentViewedList;  // steps done, in order, without repeats
};

struct ExperimentProgressData {
    // In the order the experiments were first recorded, which is the order they are written.
    nlohmann::ordered_map<std::string, Experiment> Experiments;
    int TotalProgress = 0;      // percent (0..100) of all the app's steps done
    int CurrentTotalCount = 0;  // steps done over all experiments
};

// Null, with the reason in `error`, when the text is not JSON or not a record's shape: an
// object whose "Experiments" maps names to objects with an integer "TotalExperiments" and a
// string array "ExperimentViewedList", beside integer "TotalProgress" and "CurrentTotalCount".
// Other members are ignored.
std::optional<ExperimentProgressData> ParseProgressRecord(std::string_view text, std::string* error);
// Compact, members in the order "Experiments", "TotalProgress", "CurrentTotalCount".
std::string ProgressRecordToJson(const ExperimentProgressData& record);

// Null, with the reason in `error`, when the text is not an object with an "ExperimentTotals"
// object of integers and an integer "TotalExperiments".
std::optional<ExperimentList> ParseExperimentList(std::string_view text, std::string* error);

// done / total × 100 in single precision, truncated toward zero; null when total is not
// positive (no percent can be had from it).
std::optional<int> TruncatedPercent(int done, int total);

}  // namespace lp
