/*
 * Passes the requested scene name to the current runtime's scene manager, and registers the
 * component with its single operation when the program's static objects are initialised.
 */
#include "platform/engine/scene_switch.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void SceneSwitch::LoadScene(const std::string& name) { Runtime::Current().scenes().LoadScene(name); }

namespace {
[[maybe_unused]] const auto registration = Register<SceneSwitch>("SceneSwitch")
    .About("Loads a scene by name when a button or event asks")
    .Op("LoadScene", &SceneSwitch::LoadScene)
        .About("loads the named scene at the start of the next frame")
        .Naming(NameOf::Scene);
}  // namespace

}  // namespace lp
