#include "platform/backend/task.h"

#include "platform/engine/runtime.h"

namespace lp::backend {
namespace {

// Calls posted during a frame (or between frames) run in the routine phase of the next one.
struct MainThreadQueue {
    struct Entry {
        int64_t frame;
        std::function<void()> call;
    };
    std::vector<Entry> entries, running;
    bool hooked = false;

    void Run(Runtime& runtime) {
        const int64_t now = runtime.frame();
        size_t keep = 0;
        running.clear();
        for (Entry& e : entries) {
            if (e.frame < now) running.push_back(std::move(e));
            else entries[keep++] = std::move(e);
        }
        entries.resize(keep);
        for (Entry& e : running) {
            try {
                e.call();
            } catch (const std::exception& error) {
                runtime.log().Error(std::string("backend completion failed: ") + error.what());
            }
        }
        running.clear();
    }
};

}  // namespace

void PostToMainThread(std::function<void()> call) {
    Runtime& runtime = Runtime::Current();
    MainThreadQueue& queue = runtime.Global<MainThreadQueue>();
    if (!queue.hooked) {
        queue.hooked = true;
        runtime.AddPhaseHook(Phase::Routines, [&queue, &runtime] { queue.Run(runtime); });
    }
    queue.entries.push_back({runtime.frame(), std::move(call)});
}

}  // namespace lp::backend
