#pragma once
// SceneManager: the active scene, the scene of survivors, and scene changes.
//   LoadScene(name)       replaces the active scene at the start of the next frame; the last
//                         request of a frame wins.
//   LoadSceneAsync(name)  reads the scene and its assets in the background (progress 0..0.9);
//                         held at 0.9 while activation is not allowed; once allowed, replaces
//                         the active scene at the next frame start and reports done.
// A scene that fails to load is reported in the log and the current one stays.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/scene.h"

namespace lp {

class Runtime;
struct SceneFile;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    float progress_ = 0.f;
    bool done_ = false;
    bool failed_ = false;
    std::shared_ptr<std::atomic<float>> loaded = std::make_shared<std::atomic<float>>(0.f);
};

class SceneManager {
public:
    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    Scene& activeScene() { return active_; }
    Scene& persistentScene() { return survivors_; }
    const std::string& activeSceneName() const { return active_.name; }

    void LoadScene(std::string name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    // Replaces the active scene now (start-up, tools, tests); throws LoadError and keeps the
    // current scene when the new one does not load.
    void LoadSceneNow(const std::string& name);
    void LoadSceneNow(const SceneFile& file);

    std::filesystem::path ScenePath(const std::string& name) const;

    // Frame phase 1.
    void ApplyPending();

    Event<const std::string&> sceneLoaded;

private:
    struct AsyncLoad;  // a scene read in the background (scene_manager.cpp)
    SceneFile ReadInBackground(const std::string& name, std::shared_ptr<std::atomic<float>> loaded);
    void Replace(const SceneFile& file);

    Runtime& runtime_;
    Scene active_;
    Scene survivors_;
    std::optional<std::string> pending_;
    std::vector<std::unique_ptr<AsyncLoad>> async_;
};

}  // namespace lp
