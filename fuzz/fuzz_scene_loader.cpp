// The bytes as a scene file: parsed, instantiated, then either discarded or attached, run for
// a frame and destroyed; then read again in checking mode and discarded. A LoadError is an ordinary answer; any other exception escapes and
// counts as a finding, like a crash, a leak or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_content.h"
#include "platform/engine/load_check.h"
#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lp::fuzz::FuzzContent& content = lp::fuzz::FuzzContent::Get();
    // A fresh runtime per input, so every finding reproduces from its input alone.
    lp::Runtime runtime(lp::RuntimeOptions{content.content(), content.data()});
    runtime.application().SetUrlLauncher([](const std::string&) { return true; });
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const lp::SceneFile file = lp::ParseSceneText(text, "fuzz.json");
        const std::vector<lp::GameObject*> roots = lp::InstantiateScene(runtime, file, runtime.assets());
        // Both ways out of staging get exercised; the length picks one, so it is reproducible.
        if (size % 2 == 1) {
            for (auto it = roots.rbegin(); it != roots.rend(); ++it) runtime.DiscardStaged(*it);
            return 0;
        }
        lp::Scene& scene = runtime.scenes().activeScene();
        runtime.AttachToScene(roots, scene);
        runtime.Step(1.0 / 60.0);
        for (lp::Transform* root : std::vector<lp::Transform*>(scene.roots)) runtime.Destroy(root->gameObject());
        runtime.Step(1.0 / 60.0);
    } catch (const lp::LoadError&) {
    }
    // The same bytes read the way `lumipage check` reads them: every problem recorded, the rest
    // built, then discarded. Only the file's own form may stop it.
    try {
        const lp::SceneFile file = lp::ParseSceneText(text, "fuzz.json");
        lp::LoadCheck check;
        const std::vector<lp::GameObject*> roots = lp::InstantiateScene(runtime, file, runtime.assets(), &check);
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) runtime.DiscardStaged(*it);
    } catch (const lp::LoadError&) {
    }
    return 0;
}
