#pragma once
// The current runtime's services, for code that needs one of them and not the runtime itself
// (whose header changes more often and costs more to read).
#include <cstdint>
#include <functional>

#include "platform/engine/phase.h"

namespace lp {

class Application;
class AssetDatabase;
class GameObject;
class Input;
class Logger;
class Preferences;
class SceneManager;
struct RuntimeOptions;
struct ScreenState;
struct TimeState;

// False between runtimes (a tool's work, a test's set-up): the others need one.
bool HasRuntime();
TimeState& CurrentTime();
ScreenState& CurrentScreen();
Input& CurrentInput();
Application& CurrentApplication();
AssetDatabase& CurrentAssets();
SceneManager& CurrentScenes();
Preferences& CurrentPrefs();
Logger& CurrentLog();
const RuntimeOptions& CurrentOptions();
int64_t CurrentFrame();
Phase CurrentPhase();

// Keeps `object`'s root when scenes change.
void DontDestroyOnLoad(GameObject* object);

// Hooks the current runtime's frame (see Runtime::AddPhaseHook).
void AddPhaseHook(Phase phase, HookOrder order, std::function<void()> hook);

}  // namespace lp
