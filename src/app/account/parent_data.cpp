/*
 * Books completed steps into the selected child's record, works out the percents and passes the
 * results to ProgressManager to be saved. A step enters through UpdateExperimentProgress, which
 * queues it while the child's record is not loaded; BookWaitingSteps later sends the queue through
 * the same method. UpdateOverallProgress carries the record's total over to the overall document.
 * The methods are static and share one State per runtime, so they work without a ParentData
 * component in the scene.
 */
#include "app/account/parent_data.h"

#include <algorithm>
#include <limits>
#include <utility>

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
    .About("Keeps the signed-in parent and the selected child for the whole run")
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

// A stored percent written by someone else may be any number in any form (80, 80.0, " 80",
// "+80", beyond 32 bits); something that is no number at all is kept as it is, not replaced.
std::optional<double> StoredPercent(const backend::Value& value) {
    if (std::optional<double> percent = NumberOf(value)) return percent;
    // Dumped with the replace handler, so that invalid UTF-8 in the stored value cannot throw
    // while the warning is being written.
    LogWarning("The stored overall progress " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
               " is not a number; it is kept as it is");
    return std::nullopt;
}

// May return null, so callers test the result. The argument completes the error line with what is
// left undone.
ProgressManager* Manager(const char* forWhat) {
    ProgressManager* manager = ProgressManager::instance();
    if (!manager) LogError(std::string("No ProgressManager: ") + forWhat);
    return manager;
}

}  // namespace

ParentData::State& ParentData::state() { return Global<State>(); }

void ParentData::Awake() { DontDestroyOnLoad(gameObject()); }

// The fields and their reference are replaced together, so that they keep describing the same
// document.
void ParentData::PopulateOverallProgress(backend::Fields document, backend::DocumentReference reference) {
    State& s = state();
    s.childProgress = std::move(document);
    s.childProgressRef = std::move(reference);
}

// Setting childAppProgress is what opens the way for steps: until then UpdateExperimentProgress
// queues them and BookWaitingSteps returns at once.
void ParentData::PopulateChildAppProgress(backend::Fields document, backend::DocumentReference reference,
                                          ExperimentProgressData record) {
    State& s = state();
    s.expProgressData = std::move(record);
    s.childAppProgressRef = std::move(reference);
    s.childAppProgress = std::move(document);
}

void ParentData::UpdateExperimentProgress(const std::string& expName, const std::string& stepName) {
    State& s = state();
    if (s.childDocumentId.empty() || !s.childAppProgress) {
        // A step repeated while waiting is queued once.
        const bool waiting = std::any_of(s.waitingSteps.begin(), s.waitingSteps.end(), [&](const State::Step& w) {
            return w.experiment == expName && w.step == stepName;
        });
        if (!waiting) s.waitingSteps.push_back({expName, stepName});
        if (s.childDocumentId.empty() && !s.warnedNoChild) {
            // Warns once, not for each step; BookWaitingSteps arms the warning again.
            s.warnedNoChild = true;
            LogWarning("No child is selected: steps are kept for the child chosen next");
        }
        return;
    }
    // A loaded document without a record starts from an empty one.
    if (!s.expProgressData) s.expProgressData.emplace();
    ExperimentProgressData& record = *s.expProgressData;

    auto found = record.Experiments.find(expName);
    if (found != record.Experiments.end()) {
        std::vector<std::string>& viewed = found->second.ExperimentViewedList;
        // Returning here keeps a repeated step from raising the total count or causing another
        // save.
        if (std::find(viewed.begin(), viewed.end(), stepName) != viewed.end()) return;
        viewed.push_back(stepName);
    } else {
        // A new experiment starts at 0 percent with this step as its first, so the list length
        // below is 1.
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

    // Stops at the largest int, because signed overflow is undefined. The count also rises for an
    // experiment that is not listed.
    if (record.CurrentTotalCount < std::numeric_limits<int>::max()) ++record.CurrentTotalCount;
    if (const std::optional<int> percent = TruncatedPercent(record.CurrentTotalCount, s.expListData.TotalExperiments))
        record.TotalProgress = *percent;
    else
        LogWarning("The experiment list has " + std::to_string(s.expListData.TotalExperiments) +
                   " steps in all; the overall percent stays " + std::to_string(record.TotalProgress));

    if (ProgressManager* manager = Manager("the progress is not saved")) manager->SaveAppProgress();
}

void ParentData::BookWaitingSteps() {
    State& s = state();
    // The same conditions under which UpdateExperimentProgress queues a step; without them the
    // steps would go straight back into the queue.
    if (s.childDocumentId.empty() || !s.childAppProgress || s.waitingSteps.empty()) return;
    LogInfo("Booking " + std::to_string(s.waitingSteps.size()) + " step(s) done before the record of child " +
            s.childDocumentId + " was read");
    s.warnedNoChild = false;
    // The queue is moved out before the loop. Should a step have to wait again, it is appended to
    // the emptied member and not to the vector being walked.
    const std::vector<State::Step> waiting = std::exchange(s.waitingSteps, {});
    for (const State::Step& w : waiting) UpdateExperimentProgress(w.experiment, w.step);
}

void ParentData::UpdateOverallProgress() {
    State& s = state();
    if (!s.childProgress || !s.expProgressData) return;
    const std::string& appName = LoginManager::AppName();
    const auto field = s.childProgress->find(appName);
    // Only a field that already exists is raised; a document without this app's name is not
    // extended.
    if (field == s.childProgress->end()) return;
    const std::optional<double> stored = StoredPercent(field->second);
    if (!stored) return;
    const int reached = s.expProgressData->TotalProgress;
    LogInfo("TotalProgress " + std::to_string(reached) + ", stored overall progress " + backend::TextOf(field->second));
    // Stored 40 with 55 reached is raised to 55; stored 55 or 55.5 stays, and nothing is saved.
    if (*stored >= reached) return;
    LogInfo("saving progress");
    field->second = reached;
    if (ProgressManager* manager = Manager("the overall progress is not saved")) manager->SaveOverallProgress();
}

// The old documents go before the reading starts, so a step done meanwhile waits instead of
// landing in the previous child's record. Steps already waiting are kept for the next record.
void ParentData::ClearChildData() {
    State& s = state();
    s.childProgress.reset();
    s.childProgressRef = {};
    s.childAppProgress.reset();
    s.childAppProgressRef = {};
    s.expProgressData.reset();
    if (ProgressManager* manager = Manager("the child's progress is not read")) {
        // The app's own record is requested only after the overall one has called back.
        manager->RetrieveChildsProgress([] {
            if (ProgressManager* again = ProgressManager::instance()) again->RetrieveChildAppProgress();
        });
    }
}

}  // namespace lp
