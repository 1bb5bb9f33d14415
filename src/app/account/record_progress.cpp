/*
 * Reports a finished step of an experiment, either at once through ParentData or by handing its
 * names to the RecordProgressAssist for a later scene. Both ways do nothing while no parent is
 * signed in.
 */
#include "app/account/record_progress.h"

#include "app/account/parent_data.h"
#include "app/account/record_progress_assist.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<RecordProgress>("RecordProgress")
    .About("Books a finished step of an experiment for the signed-in parent's child (an InteractiveVideo or "
           "InteractiveImage beside it books it)")
    .Field("appName", &RecordProgress::appName)
        .About("the app's name, kept with the step")
    .Field("expName", &RecordProgress::expName)
        .About("the experiment (as in progress/experiments.json)")
    .Field("stepNum", &RecordProgress::stepNum)
        .About("the step's name")
    .Op("RegisterStepCompletion", &RecordProgress::RegisterStepCompletion)
    .Op("SetFloaterProgress", &RecordProgress::SetFloaterProgress);
}  // namespace

void RecordProgress::RegisterStepCompletion() {
    if (!ParentData::state().parent) return;
    // `appName` is not passed on; the step is booked by experiment and step name alone.
    ParentData::UpdateExperimentProgress(expName, stepNum);
}

void RecordProgress::SetFloaterProgress() {
    if (!ParentData::state().parent) return;
    // Copies the three names into the assist's own recorder and books nothing yet. That recorder
    // checks for a signed-in parent again when the step is saved.
    if (RecordProgressAssist* assist = RecordProgressAssist::instance())
        assist->SetupRecordProgress(appName, expName, stepNum);
    else
        LogError("No RecordProgressAssist: the step \"" + stepNum + "\" of \"" + expName + "\" cannot be booked later");
}

}  // namespace lp
