#pragma once
// SplitBinaryManager: copies tracker data files ("tracker/NAME.dat" and ".xml") from the
// packaged assets into the app's storage, one after another, then loads the next scene. A file
// that cannot be staged stops it, with the paths and the reason shown on three 3D texts.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/routine/routine.h"

namespace lp {

class SplitBinaryManager : public Component {
public:
    std::string sceneName;
    std::vector<std::string> dataFileName;
    Ref<TextMesh> uriText;
    Ref<TextMesh> targetFilePathText;
    Ref<TextMesh> errorText;

    void Start() override;

private:
    Routine Stage();
    void ShowError(const std::string& source, const std::string& destination, const std::string& error);
};

}  // namespace lp
