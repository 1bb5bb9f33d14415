/*
 * Forwards each call to the runtime that is current at that moment. Nothing is cached here, so
 * after a change of runtime the same function gives the new one's service, while a reference
 * obtained earlier does not follow. Apart from HasRuntime, the functions go through
 * Runtime::Current() and so need a runtime.
 */
#include "platform/engine/current.h"

#include "platform/engine/runtime.h"

namespace lp {

// Asks through CurrentOrNull, so it can be called when there is no runtime.
bool HasRuntime() { return Runtime::CurrentOrNull() != nullptr; }
TimeState& CurrentTime() { return Runtime::Current().time(); }
ScreenState& CurrentScreen() { return Runtime::Current().screen(); }
Input& CurrentInput() { return Runtime::Current().input(); }
Application& CurrentApplication() { return Runtime::Current().application(); }
AssetDatabase& CurrentAssets() { return Runtime::Current().assets(); }
SceneManager& CurrentScenes() { return Runtime::Current().scenes(); }
Preferences& CurrentPrefs() { return Runtime::Current().prefs(); }
Logger& CurrentLog() { return Runtime::Current().log(); }
const RuntimeOptions& CurrentOptions() { return Runtime::Current().options(); }
int64_t CurrentFrame() { return Runtime::Current().frame(); }
Phase CurrentPhase() { return Runtime::Current().phase(); }
void DontDestroyOnLoad(GameObject* object) { Runtime::Current().DontDestroyOnLoad(object); }

void LogInfo(std::string_view text) { Runtime::Current().log().Info(text); }
void LogWarning(std::string_view text) { Runtime::Current().log().Warning(text); }
void LogError(std::string_view text) { Runtime::Current().log().Error(text); }

void AddPhaseHook(Phase phase, HookOrder order, std::function<void()> hook) {
    Runtime::Current().AddPhaseHook(phase, order, std::move(hook));
}

}  // namespace lp
