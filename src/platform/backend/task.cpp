#include "platform/backend/task.h"

#include <exception>
#include <string>

#include "platform/engine/runtime.h"

namespace lp::backend {

// Completions run in the routine phase of the next frame, never inside the call that asked.
void PostToMainThread(std::function<void()> call) {
    Runtime::Current().Post(Phase::Routines, [call = std::move(call)] {
        try {
            call();
        } catch (const std::exception& error) {
            LogError(std::string("backend completion failed: ") + error.what());
        }
    });
}

}  // namespace lp::backend
