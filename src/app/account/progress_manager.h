#pragma once
// ProgressManager: reads and writes the selected child's two progress documents — "AppProgress"
// (the overall percent per app) and "AppExpProgress" (this app's detailed record). One per
// process: a second one removes its own object. It reads the app's experiment list once.
#include <memory>

#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace lp {

class ProgressManager : public Component {
public:
    std::shared_ptr<TextAsset> expListText;  // the experiment list as JSON

    // The live one; nullptr when there is none.
    static ProgressManager* instance();

    // Reads the child's "AppProgress" document (a new one in memory if there is none), then
    // calls `completion`. A failed read calls nothing.
    void RetrieveChildsProgress(Action completion);
    // Reads the child's "AppExpProgress" document for this app, then calls `completion`.
    void RetrieveChildAppProgress(Action completion);
    // The same, ending in LoginDone of the sign-in screen.
    void RetrieveChildAppProgress();
    // Writes the record into "AppExpProgress"; once written, raises the overall percent.
    void SaveAppProgress();
    // Writes the overall percent into "AppProgress".
    void SaveOverallProgress();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace lp
