/*
 * Decides when one scene gives way to another. LoadScene and LoadSceneAsync only record a request,
 * the latter also starting a background read; ApplyPending later carries out at most one change
 * per call, on the thread that calls it. LoadSceneNow does the swap at once, and the queued paths
 * end in it too, through Replace.
 */
#include "platform/engine/scene_manager.h"

#include <future>

#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_loader.h"

namespace lp {

// The future can be read only once, so `ready` marks that its value has moved to `result`, where
// it waits until activation is allowed.
struct SceneManager::AsyncLoad {
    std::shared_ptr<AsyncOperation> op;
    std::string name;
    std::future<SceneFile> file;
    bool ready = false;
    SceneFile result;
};

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {
    survivors_.name = "DontDestroyOnLoad";
    survivors_.persistent = true;
}

// Defined here because AsyncLoad is complete only in this file. Destroying a future made by
// std::async waits for its task, so no background read outlives the manager.
SceneManager::~SceneManager() = default;

std::filesystem::path SceneManager::ScenePath(const std::string& name) const {
    return runtime_.assets().Resolve("scenes/" + name + ".json");
}

// A second call before ApplyPending replaces the first name.
void SceneManager::LoadScene(std::string name) { pending_ = std::move(name); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    auto load = std::make_unique<AsyncLoad>();
    load->op = op;
    load->name = name;
    load->file = std::async(std::launch::async, &SceneManager::ReadInBackground, this, name, op->loaded);
    async_.push_back(std::move(load));
    return op;
}

// Off the main thread: parse the scene and read its assets' bytes into the cache; objects are
// made on the main thread when the scene is activated.
SceneFile SceneManager::ReadInBackground(const std::string& name, std::shared_ptr<std::atomic<float>> loaded) {
    SceneFile file = ReadSceneFile(ScenePath(name));
    const auto assets = AssetPathsOf(file.json);
    for (size_t i = 0; i < assets.size(); ++i) {
        runtime_.assets().Prefetch(assets[i]);
        loaded->store(static_cast<float>(i + 1) / static_cast<float>(assets.size()));
    }
    // Covers a scene without assets, where the loop never stores a value.
    loaded->store(1.f);
    return file;
}

void SceneManager::LoadSceneNow(const std::string& name) {
    LoadSceneNow(ReadSceneFile(ScenePath(name)));
}

void SceneManager::LoadSceneNow(const SceneFile& file) {
    // Building comes first: if it throws, the old scene is still whole.
    std::vector<GameObject*> roots = InstantiateScene(runtime_, file, runtime_.assets());
    // Old scene destroyed completely, then the new one created.
    while (!active_.roots.empty()) runtime_.DestroyImmediate(active_.roots.back()->gameObject());
    // Set before attaching, so that Awake and OnEnable already see the new scene's name.
    active_.name = file.name;
    active_.path = file.file;
    runtime_.AttachToScene(roots, active_);
    sceneLoaded.Raise(active_.name);
}

void SceneManager::Replace(const SceneFile& file) {
    try {
        LoadSceneNow(file);
    } catch (const LoadError& e) {
        runtime_.log().Error(std::string("Scene \"") + file.name + "\" could not be loaded: " + e.what());
    }
}

void SceneManager::ApplyPending() {
    for (auto& entry : async_) {
        AsyncLoad& load = *entry;
        if (!load.ready) {
            const bool finished = runtime_.options().deterministicLoads ||
                                  load.file.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (finished) {
                try {
                    load.result = load.file.get();
                    load.ready = true;
                } catch (const std::exception& e) {
                    runtime_.log().Error("Scene \"" + load.name + "\" could not be loaded: " + e.what());
                    load.op->failed_ = load.op->done_ = true;
                    continue;
                }
            }
            // Reading fills the first 0.9: half the assets gives 0.45, and 1 is set only after
            // activation.
            load.op->progress_ = 0.9f * (load.ready ? 1.f : load.op->loaded->load());
        }
    }
    std::erase_if(async_, [](const std::unique_ptr<AsyncLoad>& l) { return l->op->done_; });

    if (pending_) {
        std::string name = std::move(*pending_);
        // Cleared before the swap, so that a LoadScene called from the new scene's Awake is kept
        // for the next call.
        pending_.reset();
        try {
            Replace(ReadSceneFile(ScenePath(name)));
        } catch (const std::exception& e) {
            runtime_.log().Error("Scene \"" + name + "\" could not be loaded: " + e.what());
        }
        return;
    }
    for (size_t i = 0; i < async_.size(); ++i) {
        AsyncLoad& load = *async_[i];
        if (!load.ready || !load.op->allowSceneActivation) continue;
        // Everything needed is taken out and the entry erased before Replace, because scene code
        // run there may call LoadSceneAsync and change async_.
        auto op = load.op;
        SceneFile file = std::move(load.result);
        async_.erase(async_.begin() + static_cast<std::ptrdiff_t>(i));
        Replace(file);
        op->progress_ = 1.f;
        op->done_ = true;
        return;  // one scene change per frame
    }
}

}  // namespace lp
