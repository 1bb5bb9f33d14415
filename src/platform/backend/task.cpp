#include "platform/backend/task.h"

#include "platform/engine/runtime.h"

namespace lp::backend {

// Completions run in the routine phase of the next frame, never inside the call that asked.
void PostToMainThread(std::function<void()> call) { Runtime::Current().Post(Phase::Routines, std::move(call)); }

}  // namespace lp::backend
