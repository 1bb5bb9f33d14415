#pragma once
// Runtime: the one object that holds all process-wide state — the object table, the loaded
// scenes, the frame's phase lists, the services and every value the app keeps "static".
// A test makes a fresh process with `Runtime runtime;`.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/asset_database.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/phase.h"
#include "platform/engine/runtime_options.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/preferences.h"
#include "platform/engine/services/random.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"

namespace lp {

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* CurrentOrNull() { return current_; }

    // Runs one frame of `dt` seconds.
    void Step(double dt);
    int64_t frame() const { return frame_; }
    Phase phase() const { return phase_; }

    Logger& log() { return log_; }
    Preferences& prefs();
    Random& random() { return random_; }
    TimeState& time() { return time_; }
    ScreenState& screen() { return screen_; }
    Input& input() { return input_; }
    Application& application() { return application_; }
    AssetDatabase& assets() { return assets_; }
    SceneManager& scenes() { return scenes_; }
    const RuntimeOptions& options() const { return options_; }

    // Process-wide values keyed by type (see global.h), of this runtime.
    template <class T>
    T& Global() { return *static_cast<T*>(detail::GlobalOf<T>(this)); }

    // Services hook their work into a phase (routines, tweens, timelines, rendering), at the
    // place `order` gives it there.
    using Hook = std::function<void()>;
    void AddPhaseHook(Phase phase, HookOrder order, Hook hook);

    // Any thread may call this: `call` runs on the main thread in `phase` of the next frame
    // (the frame after the one running, or the next one to start; Idle means its start), calls
    // posted for one phase in the order they were posted.
    void Post(Phase phase, std::function<void()> call);

    // Objects. A new object joins the active scene unless `scene` says otherwise; nullptr
    // keeps it outside every scene (staged by a loader, no lifecycle calls until attached).
    GameObject* CreateGameObject(std::string name, Scene* scene);
    GameObject* CreateGameObject(std::string name = "GameObject") { return CreateGameObject(std::move(name), &scenes_.activeScene()); }
    void Destroy(Object* object);           // at the end of the frame
    void DestroyImmediate(Object* object);  // now, with OnDisable/OnDestroy
    // Frees staged objects that never joined a scene: no lifecycle calls.
    void DiscardStaged(GameObject* root);
    // Puts staged roots into `scene`, then activates them: every object is active before the
    // first Awake, and Awake/OnEnable run object by object in order.
    void AttachToScene(const std::vector<GameObject*>& roots, Scene& scene);
    void DontDestroyOnLoad(GameObject* object);

    void SetPaused(bool paused);
    void SetFocused(bool focused);

    // Raised when an object stops being active in hierarchy (its own routines end) and when a
    // component is destroyed.
    Event<GameObject*> objectDeactivated;
    Event<Component*> componentDestroyed;

    template <class T> T* FindObjectOfType(bool includeInactive = false);
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    // Visits the roots of the loaded scenes (the active one first, then survivors).
    template <class F> void ForEachRoot(F&& visit);

    size_t liveObjectCount() const { return liveObjects_; }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;

    friend void* detail::GlobalValue(Runtime*, size_t, const detail::GlobalType&);
    static uint32_t NextGeneration();

    void Register(Object* object);
    void Free(Object* object);
    void AddComponent(GameObject& owner, Component* component, const TypeInfo* type, uint8_t hooks);
    void RemoveFromLists(Component* component);
    void PropagateActive(GameObject& object, bool active);
    void MarkActive(GameObject& object, bool active);
    void CallEnable(GameObject& object);
    void CallDisable(GameObject& object);
    void SetSceneRecursive(GameObject& object, Scene* scene);
    void SetComponentEnabled(Component& component, bool enabled);
    void DestroyTree(GameObject& object);

    void RunFixedSteps();
    void RunStarts();
    void RunHooks(Phase phase);
    void TakePosted();
    void Enter(Phase phase);
    template <class Call> void RunList(std::vector<Component*>& list, Call call);
    void FlushDestroys();
    void CompactLists();
    static void Compact(std::vector<Component*>& list, uint32_t Component::*index);
    void Guard(const char* what, const std::function<void()>& call);

    static inline Runtime* current_ = nullptr;
    Runtime* previous_ = nullptr;

    RuntimeOptions options_;
    std::vector<detail::Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::unique_ptr<Object>> owned_;  // indexed by slot
    size_t liveObjects_ = 0;

    int64_t frame_ = 0;
    Phase phase_ = Phase::Idle;

    std::vector<Component*> all_, update_, late_, fixed_, startQueue_;
    bool listsDirty_ = false;
    std::vector<Ref<Object>> destroyQueue_;
    struct PhaseHook {
        HookOrder order;
        Hook hook;
    };
    std::vector<std::vector<PhaseHook>> hooks_;
    Phase hooksRunning_ = Phase::Idle;
    std::vector<PhaseHook> lateHooks_;

    // Posted calls: `incoming_` from any thread (under the lock), moved at the start of each
    // frame into `posted_`, which the main thread alone touches.
    std::mutex postLock_;
    std::vector<std::pair<Phase, std::function<void()>>> incoming_;
    std::array<std::vector<std::function<void()>>, kPhaseCount> posted_;

    struct GlobalEntry {
        void* value = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    std::vector<GlobalEntry> globals_;  // by id
    std::vector<size_t> globalOrder_;   // ids, in the order made

    Logger log_;
    std::unique_ptr<Preferences> prefs_;
    Random random_;
    TimeState time_;
    ScreenState screen_;
    Input input_;
    Application application_;
    AssetDatabase assets_;
    SceneManager scenes_;
};

template <class F>
void Runtime::ForEachRoot(F&& visit) {
    for (Scene* scene : {&scenes_.activeScene(), &scenes_.persistentScene()})
        for (size_t i = 0; i < scene->roots.size(); ++i) visit(scene->roots[i]->gameObject());
}

template <class T>
T* Runtime::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    ForEachRoot([&](GameObject* root) {
        if (!found) found = root->GetComponentInChildren<T>(includeInactive);
    });
    return found;
}

template <class T>
std::vector<T*> Runtime::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    ForEachRoot([&](GameObject* root) {
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    });
    return out;
}

}  // namespace lp
