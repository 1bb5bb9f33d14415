#include "app/account/record_progress_assist.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

namespace {

struct RecordProgressAssistSlot {
    Ref<RecordProgressAssist> instance;
};

[[maybe_unused]] const auto registration = Register<RecordProgressAssist>("RecordProgressAssist")
    .StateProperty("floatingRecorder", [](const RecordProgressAssist& a) { return Ref<RecordProgress>(a.floatingRecorder()); })
    .Op("TriggerSave", &RecordProgressAssist::TriggerSave);

}  // namespace

RecordProgressAssist* RecordProgressAssist::instance() {
    Runtime* runtime = Runtime::CurrentOrNull();
    return runtime ? runtime->Global<RecordProgressAssistSlot>().instance.get() : nullptr;
}

void RecordProgressAssist::Awake() {
    Ref<RecordProgressAssist>& slot = Runtime::Current().Global<RecordProgressAssistSlot>().instance;
    if (slot.alive() && slot.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    slot = Ref<RecordProgressAssist>(this);
    floatingRecorder_ = Ref<RecordProgress>(GetComponent<RecordProgress>());
    if (!floatingRecorder_) LogError("RecordProgressAssist: its object " + gameObject()->Path() + " has no RecordProgress");
    // The floating recorder must outlive the page's scene to book the step in the next one.
    Runtime::Current().DontDestroyOnLoad(gameObject());
}

void RecordProgressAssist::OnDestroy() {
    Ref<RecordProgressAssist>& slot = Runtime::Current().Global<RecordProgressAssistSlot>().instance;
    if (slot.raw() == this) slot.reset();
}

void RecordProgressAssist::SetupRecordProgress(const std::string& appName, const std::string& expName,
                                               const std::string& stepNum) {
    RecordProgress* recorder = floatingRecorder();
    if (!recorder) return;
    recorder->appName = appName;
    recorder->expName = expName;
    recorder->stepNum = stepNum;
}

void RecordProgressAssist::TriggerSave() {
    if (RecordProgress* recorder = floatingRecorder()) recorder->RegisterStepCompletion();
}

}  // namespace lp
