/*
 * Holds one step's names across scene changes so that a later scene can book it.
 * SetupRecordProgress fills the RecordProgress found on the same object, and TriggerSave has that
 * component book the step, so the setup must come first.
 */
#include "app/account/record_progress_assist.h"

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/engine/single_instance.h"

namespace lp {

namespace {

[[maybe_unused]] const auto registration = Register<RecordProgressAssist>("RecordProgressAssist")
    .About("Keeps a step begun on a page for a later scene to book; one for the whole run")
    .StateProperty("floatingRecorder", [](const RecordProgressAssist& a) { return Ref<RecordProgress>(a.floatingRecorder()); })
    .Op("TriggerSave", &RecordProgressAssist::TriggerSave);

}  // namespace

RecordProgressAssist* RecordProgressAssist::instance() { return SingleInstance<RecordProgressAssist>::Get(); }

void RecordProgressAssist::Awake() {
    // A second instance stops here, before it looks for a recorder or asks to survive scene loads.
    if (!SingleInstance<RecordProgressAssist>::Claim(this)) return;
    floatingRecorder_ = Ref<RecordProgress>(GetComponent<RecordProgress>());
    if (!floatingRecorder_) LogError("RecordProgressAssist: its object " + gameObject()->Path() + " has no RecordProgress");
    // The floating recorder must outlive the page's scene to book the step in the next one.
    DontDestroyOnLoad(gameObject());
}

void RecordProgressAssist::OnDestroy() {
    SingleInstance<RecordProgressAssist>::Release(this);
}

void RecordProgressAssist::SetupRecordProgress(const std::string& appName, const std::string& expName,
                                               const std::string& stepNum) {
    RecordProgress* recorder = floatingRecorder();
    // Without a recorder the step is dropped silently here; Awake has already logged the cause.
    if (!recorder) return;
    // There is room for one step only: a new setup overwrites one not yet saved.
    recorder->appName = appName;
    recorder->expName = expName;
    recorder->stepNum = stepNum;
}

// The names stay in place after saving, so a second call submits the same step again.
void RecordProgressAssist::TriggerSave() {
    if (RecordProgress* recorder = floatingRecorder()) recorder->RegisterStepCompletion();
}

}  // namespace lp
