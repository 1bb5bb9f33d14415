#pragma once
// RecordProgress: placed by page content to report that a step of an experiment is done —
// at once (RegisterStepCompletion), or later from a VR or 360-video scene through the floating
// recorder (SetFloaterProgress, then TriggerSave there). Nothing is recorded while no parent
// is signed in.
#include <string>

#include "platform/engine/component.h"

namespace lp {

class RecordProgress : public Component {
public:
    std::string appName;  // carried along; storage uses the process-wide app name
    std::string expName;  // the experiment
    std::string stepNum;  // the step's name

    void RegisterStepCompletion();
    void SetFloaterProgress();
};

}  // namespace lp
