#pragma once
// RecordProgressAssist: holds the floating recorder, so a step that ends in another scene (VR,
// 360 video) is booked under the experiment and step of the page that started it. One per
// process: a second one removes its own object.
#include <string>

#include "app/account/record_progress.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class RecordProgressAssist : public Component {
public:
    // The live one; nullptr when there is none.
    static RecordProgressAssist* instance();

    RecordProgress* floatingRecorder() const { return floatingRecorder_.get(); }

    void SetupRecordProgress(const std::string& appName, const std::string& expName, const std::string& stepNum);
    void TriggerSave();

    void Awake() override;
    void OnDestroy() override;

private:
    Ref<RecordProgress> floatingRecorder_;
};

}  // namespace lp
