// The bytes as a child's stored progress record (the "Experiments" field of an
// "AppExpProgress" document) and as an experiment list. A refusal is an ordinary answer; a
// record that is read must write out, read back and write out again to the same text, and the
// percent arithmetic on whatever counts it holds must stay defined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/account/progress_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const std::optional<lp::ExperimentProgressData> record = lp::ParseProgressRecord(input, &error)) {
        const std::string text = lp::ProgressRecordToJson(*record);
        const std::optional<lp::ExperimentProgressData> again = lp::ParseProgressRecord(text, &error);
        if (!again || lp::ProgressRecordToJson(*again) != text) std::abort();
        for (const auto& [name, experiment] : record->Experiments)
            (void)lp::TruncatedPercent(static_cast<int>(experiment.ExperimentViewedList.size()), experiment.TotalExperiments);
        (void)lp::TruncatedPercent(record->CurrentTotalCount, record->TotalProgress);
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    error.clear();
    if (const std::optional<lp::ExperimentList> list = lp::ParseExperimentList(input, &error)) {
        for (const auto& [name, total] : list->ExperimentTotals) (void)lp::TruncatedPercent(total, list->TotalExperiments);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
