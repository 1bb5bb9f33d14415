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

// What reading a stored record had to take on trust or leave out.
struct ProgressRecordNotes {
    std::vector<std::string> warnings;  // one per value read leniently or left out
    bool incomplete = false;            // something was left out: the stored text says more
};

// Reads what has one clear meaning: a whole-valued float or a number written as text where an
// integer is expected, a missing "CurrentTotalCount" counted from the step lists, a missing
// percent as 0 (the next step computes it), text after the record; steps that are not text and
// experiments that are not objects are left out. Each such leniency is a warning in `notes`.
// Null, with the reason in `error`, when the text holds no record at all: not JSON, nested
// deeper than kMaxJsonDepth, not an object, or no "Experiments" object.
std::optional<ExperimentProgressData> ParseProgressRecord(std::string_view text, std::string* error,
                                                          ProgressRecordNotes* notes = nullptr);
// A record that could not be read in full is kept in its document under "UnreadableExperiments"
// (then "UnreadableExperiments2", … when an older one is already kept there), never written over.
inline constexpr const char* kUnreadableRecordField = "UnreadableExperiments";

// Compact, members in the order "Experiments", "TotalProgress", "CurrentTotalCount".
std::string ProgressRecordToJson(const ExperimentProgressData& record);

// Null, with the reason in `error`, when the text is not an object with an "ExperimentTotals"
// object of integers and an integer "TotalExperiments" (integers read as the record reads them).
std::optional<ExperimentList> ParseExperimentList(std::string_view text, std::string* error);

// A whole number that fits an int: an integer, a whole-valued float, or text holding one
// ("33", " 80", "+80"). Null otherwise.
std::optional<int> WholeNumberOf(const nlohmann::json& value);
std::optional<int> WholeNumberOf(const nlohmann::ordered_json& value);
// Any number, or text holding one; null for anything else (and for NaN or infinity).
std::optional<double> NumberOf(const nlohmann::json& value);

// done / total × 100 in single precision, truncated toward zero; null when total is not
// positive (no percent can be had from it).
std::optional<int> TruncatedPercent(int done, int total);

}  // namespace lp
