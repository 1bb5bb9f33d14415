#include "app/account/parent_data.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/account/login_manager.h"
#include "app/account/progress_manager.h"
#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp {

namespace {

[[maybe_unused]] const auto registration = Register<ParentData>("ParentData")
    .StateProperty("loginDone", [](const ParentData&) { return ParentData::state().loginDone; })
    .StateProperty("parentId", [](const ParentData&) {
        const auto& parent = ParentData::state().parent;
        return parent ? parent->userId : std::string();
    })
    .StateProperty("childDocumentId", [](const ParentData&) { return ParentData::state().childDocumentId; })
    .StateProperty("childCount", [](const ParentData&) { return static_cast<int>(ParentData::state().children.size()); })
    .StateProperty("TotalProgress", [](const ParentData&) {
        const auto& record = ParentData::state().expProgressData;
        return record ? record->TotalProgress : 0;
    });

// A stored percent written by someone else may be anything; an unreadable one counts as 0, so
// the next real percent replaces it.
int StoredPercent(const backend::Value& value) {
    const std::string text = backend::TextOf(value);
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc() && end == text.data() + text.size()) return parsed;
    LogWarning("The stored overall progress \"" + text + "\" is not a whole number; it counts as 0");
    return 0;
}

ProgressManager* Manager(const char* forWhat) {
    ProgressManager* manager = ProgressManager::instance();
    if (!manager) LogError(std::string("No ProgressManager: ") + forWhat);
    return manager;
}

}  // namespace

ParentData::State& ParentData::state() { return Global<State>(); }

void ParentData::Awake() { DontDestroyOnLoad(gameObject()); }

void ParentData::PopulateOverallProgress(backend::Fields document, backend::DocumentReference reference) {
    State& s = state();
    s.childProgress = std::move(document);
    s.childProgressRef = std::move(reference);
}

void ParentData::PopulateChildAppProgress(backend::Fields document, backend::DocumentReference reference,
                                          ExperimentProgressData record) {
    State& s = state();
    s.expProgressData = std::move(record);
    s.childAppProgressRef = std::move(reference);
    s.childAppProgress = std::move(document);
}

void ParentData::UpdateExperimentProgress(const std::string& expName, const std::string& stepName) {
    State& s = state();
    if (!s.expProgressData) s.expProgressData.emplace();
    ExperimentProgressData& record = *s.expProgressData;

    auto found = record.Experiments.find(expName);
    if (found != record.Experiments.end()) {
        std::vector<std::string>& viewed = found->second.ExperimentViewedList;
        if (std::find(viewed.begin(), viewed.end(), stepName) != viewed.end()) return;
        viewed.push_back(stepName);
    } else {
        found = record.Experiments.emplace(expName, Experiment{0, {stepName}}).first;
    }
    Experiment& experiment = found->second;
    const int listLength = static_cast<int>(experiment.ExperimentViewedList.size());

    // Without a usable step count the percent cannot be had; the step still counts.
    const auto total = s.expListData.ExperimentTotals.find(expName);
    const bool listed = total != s.expListData.ExperimentTotals.end();
    const int steps = listed ? total->second : 0;
    if (!listed) {
        LogWarning("Experiment \"" + expName + "\" is not in the experiment list; its percent stays " +
                   std::to_string(experiment.TotalExperiments));
    } else if (const std::optional<int> percent = TruncatedPercent(listLength, steps)) {
        experiment.TotalExperiments = *percent;
    } else {
        LogWarning("Experiment \"" + expName + "\" has " + std::to_string(steps) +
                   " steps in the experiment list; its percent stays " + std::to_string(experiment.TotalExperiments));
    }
    LogInfo("Experiment \"" + expName + "\": " + std::to_string(steps) + " steps, " + std::to_string(listLength) +
            " done, " + std::to_string(experiment.TotalExperiments) + "%");

    if (record.CurrentTotalCount < std::numeric_limits<int>::max()) ++record.CurrentTotalCount;
    if (const std::optional<int> percent = TruncatedPercent(record.CurrentTotalCount, s.expListData.TotalExperiments))
        record.TotalProgress = *percent;
    else
        LogWarning("The experiment list has " + std::to_string(s.expListData.TotalExperiments) +
                   " steps in all; the overall percent stays " + std::to_string(record.TotalProgress));

    if (ProgressManager* manager = Manager("the progress is not saved")) manager->SaveAppProgress();
}

void ParentData::UpdateOverallProgress() {
    State& s = state();
    if (!s.childProgress || !s.expProgressData) return;
    const std::string& appName = LoginManager::AppName();
    const auto field = s.childProgress->find(appName);
    if (field == s.childProgress->end()) return;
    const int stored = StoredPercent(field->second);
    const int reached = s.expProgressData->TotalProgress;
    LogInfo("TotalProgress " + std::to_string(reached) + ", stored overall progress " + std::to_string(stored));
    if (stored >= reached) return;
    LogInfo("saving progress");
    field->second = reached;
    if (ProgressManager* manager = Manager("the overall progress is not saved")) manager->SaveOverallProgress();
}

void ParentData::ClearChildData() {
    State& s = state();
    s.childProgress.reset();
    s.childProgressRef = {};
    s.childAppProgress.reset();
    s.childAppProgressRef = {};
    s.expProgressData.reset();
    if (ProgressManager* manager = Manager("the child's progress is not read")) {
        manager->RetrieveChildsProgress([] {
            if (ProgressManager* again = ProgressManager::instance()) again->RetrieveChildAppProgress();
        });
    }
}

}  // namespace lp
