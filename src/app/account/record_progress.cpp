#include "app/account/record_progress.h"

#include "app/account/parent_data.h"
#include "app/account/record_progress_assist.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<RecordProgress>("RecordProgress")
    .Field("appName", &RecordProgress::appName)
    .Field("expName", &RecordProgress::expName)
    .Field("stepNum", &RecordProgress::stepNum)
    .Op("RegisterStepCompletion", &RecordProgress::RegisterStepCompletion)
    .Op("SetFloaterProgress", &RecordProgress::SetFloaterProgress);
}  // namespace

void RecordProgress::RegisterStepCompletion() {
    if (!ParentData::state().parent) return;
    ParentData::UpdateExperimentProgress(expName, stepNum);
}

void RecordProgress::SetFloaterProgress() {
    if (!ParentData::state().parent) return;
    if (RecordProgressAssist* assist = RecordProgressAssist::instance())
        assist->SetupRecordProgress(appName, expName, stepNum);
    else
        LogError("No RecordProgressAssist: the step \"" + stepNum + "\" of \"" + expName + "\" cannot be booked later");
}

}  // namespace lp
