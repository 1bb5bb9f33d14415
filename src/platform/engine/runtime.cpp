#include "platform/engine/runtime.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <stdexcept>
#include <utility>

#include "platform/engine/registry.h"

namespace lp {

namespace {
template <class Callback>
void EachInTree(GameObject& object, Callback&& callback) {
    callback(object);
    const auto& children = object.transform()->children();
    for (size_t i = 0; i < children.size(); ++i) EachInTree(*children[i]->gameObject(), callback);
}
}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      hooks_(kPhaseCount),
      application_(ApplicationOptions{options_.contentPath, options_.persistentDataPath, {}}),
      assets_(options_.contentPath),
      scenes_(*this) {
    previous_ = current_;
    current_ = this;
    detail::currentSlots = &slots_;
    slots_.push_back({});  // slot 0 is never used, so a zeroed Ref is never alive
    owned_.emplace_back();
    log_.SetEcho(options_.echoLog);
    assets_.KeepDamagedMedia(options_.keepDamagedMedia);
    random_.InitState(options_.seed);
}

Runtime::~Runtime() {
    // Scene objects go first, with their callbacks, while every service still exists.
    for (Scene* scene : {&scenes_.activeScene(), &scenes_.persistentScene()})
        while (!scene->roots.empty()) DestroyImmediate(scene->roots.back()->gameObject());
    for (auto it = globalOrder_.rbegin(); it != globalOrder_.rend(); ++it) {
        GlobalEntry& entry = globals_[*it];
        entry.destroy(std::exchange(entry.value, nullptr));
    }
    for (auto& object : owned_)
        if (auto* go = dynamic_cast<GameObject*>(object.get()); go && !go->transform()->parent()) DiscardStaged(go);
    owned_.clear();
    current_ = previous_;
    detail::currentSlots = previous_ ? &previous_->slots_ : nullptr;
}

Runtime& Runtime::Current() {
    if (!current_) throw std::logic_error("no runtime in this process");
    return *current_;
}

// Generations are numbered across every runtime of the process, so a Ref kept from a runtime
// that has ended never matches an object of a later one that reuses its slot.
uint32_t Runtime::NextGeneration() {
    static std::atomic<uint32_t> last{detail::kFreeGeneration};
    uint32_t generation = last.fetch_add(1, std::memory_order_relaxed) + 1;
    while (generation == detail::kFreeGeneration) generation = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return generation;
}

namespace detail {
size_t NextGlobalId() {
    static std::atomic<size_t> next{1};  // 0 names nothing
    return next.fetch_add(1, std::memory_order_relaxed);
}

Runtime* CurrentRuntime() { return Runtime::CurrentOrNull(); }
Runtime& RequireRuntime() { return Runtime::Current(); }

void* GlobalValue(Runtime* runtime, size_t id, const GlobalType& type) {
    if (!runtime) return nullptr;
    auto& globals = runtime->globals_;
    if (id < globals.size() && globals[id].value) return globals[id].value;
    void* value = type.make();  // may make other values first, which grows the table
    if (id >= globals.size()) globals.resize(id + 1);
    globals[id] = {value, type.destroy};
    runtime->globalOrder_.push_back(id);
    return value;
}
}  // namespace detail

Preferences& Runtime::prefs() {
    if (!prefs_) prefs_ = std::make_unique<Preferences>(application_.persistentDataPath() / "preferences.json");
    return *prefs_;
}

void Runtime::AddPhaseHook(Phase phase, HookOrder order, Hook hook) {
    // A service first used inside a hook of its own phase joins once that walk is over.
    if (hooksRunning_ == phase) {
        lateHooks_.push_back({order, std::move(hook)});
        return;
    }
    auto& list = hooks_[static_cast<size_t>(phase)];
    const auto after = std::upper_bound(list.begin(), list.end(), order,
                                        [](HookOrder o, const PhaseHook& h) { return o < h.order; });
    list.insert(after, {order, std::move(hook)});
}

void Runtime::Post(Phase phase, std::function<void()> call) {
    const std::lock_guard lock(postLock_);
    incoming_.emplace_back(phase, std::move(call));
}

// At the start of a frame: what was posted until now is this frame's to run.
void Runtime::TakePosted() {
    const std::lock_guard lock(postLock_);
    for (auto& [phase, call] : incoming_)
        posted_[static_cast<size_t>(phase == Phase::Idle ? Phase::SceneChange : phase)].push_back(std::move(call));
    incoming_.clear();
}

// A phase begins with what was posted for it.
void Runtime::Enter(Phase phase) {
    phase_ = phase;
    auto& calls = posted_[static_cast<size_t>(phase)];
    // A call that posts again joins incoming_, so this list does not change during the walk.
    for (auto& call : calls) Guard("a posted call", call);
    calls.clear();
}

// ---- the frame ------------------------------------------------------------------------------

void Runtime::Step(double dt) {
    ++frame_;
    log_.SetFrame(frame_);
    TakePosted();

    Enter(Phase::SceneChange);
    scenes_.ApplyPending();

    Enter(Phase::Time);
    time_.Advance(dt);
    input_.BeginFrame();

    Enter(Phase::Fixed);
    RunFixedSteps();

    Enter(Phase::Start);
    RunStarts();

    Enter(Phase::Update);
    RunList(update_, [](Component* c) { c->Update(); });

    Enter(Phase::Routines);
    RunHooks(Phase::Routines);

    Enter(Phase::Tweens);
    RunHooks(Phase::Tweens);

    Enter(Phase::Timelines);
    RunHooks(Phase::Timelines);

    Enter(Phase::LateUpdate);
    RunList(late_, [](Component* c) { c->LateUpdate(); });

    Enter(Phase::Render);
    RunHooks(Phase::Render);

    Enter(Phase::EndOfFrame);
    RunHooks(Phase::EndOfFrame);
    FlushDestroys();
    CompactLists();
    phase_ = Phase::Idle;
}

void Runtime::RunFixedSteps() {
    for (int steps = time_.TakeFixedSteps(); steps > 0; --steps) {
        time_.AdvanceFixedStep();
        RunList(fixed_, [](Component* c) { c->FixedUpdate(); });
        RunHooks(Phase::Fixed);
    }
}

// A component created during a phase joins from the next frame, so only the entries present when
// the phase began are visited; entries removed meanwhile are null and skipped. Lists are compacted
// at the end of the frame, never during a walk.
template <class Call>
void Runtime::RunList(std::vector<Component*>& list, Call call) {
    const size_t count = list.size();
    size_t i = 0;
    while (i < count) {
        try {
            for (; i < count; ++i) {
                Component* c = list[i];
                if (c && c->runnable_) call(c);
            }
        } catch (const std::exception& e) {
            log_.Error(std::string("Exception in ") + (list[i] ? list[i]->name() : "?") + ": " + e.what());
            ++i;
        } catch (...) {
            log_.Error("Exception in " + (list[i] ? list[i]->name() : std::string("?")));
            ++i;
        }
    }
}

void Runtime::RunStarts() {
    const size_t count = startQueue_.size();
    bool started = false;
    for (size_t i = 0; i < count; ++i) {
        Component* c = startQueue_[i];
        if (!c || c->joinFrame_ > frame_) continue;
        if (!c->awoken_ || !c->enabled_ || c->destroying_ || !c->gameObject_->activeInHierarchy_) continue;
        startQueue_[i] = nullptr;
        c->startIndex_ = UINT32_MAX;
        started = true;
        c->started_ = true;
        c->UpdateRunnable();
        Guard("Start", [c] { c->Start(); });
    }
    if (started) Compact(startQueue_, &Component::startIndex_);
}

void Runtime::RunHooks(Phase phase) {
    hooksRunning_ = phase;
    const auto& list = hooks_[static_cast<size_t>(phase)];
    for (size_t i = 0; i < list.size(); ++i) list[i].hook();
    hooksRunning_ = Phase::Idle;
    for (PhaseHook& late : std::exchange(lateHooks_, {})) AddPhaseHook(phase, late.order, std::move(late.hook));
}

void Runtime::Guard(const char* what, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        log_.Error(std::string("Exception in ") + what + ": " + e.what());
    } catch (...) {
        log_.Error(std::string("Exception in ") + what);
    }
}

// ---- objects --------------------------------------------------------------------------------

void Runtime::Register(Object* object) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
        owned_.emplace_back();
    }
    slots_[slot].object = object;
    slots_[slot].generation = NextGeneration();
    owned_[slot].reset(object);
    object->slot_ = slot;
    object->generation_ = slots_[slot].generation;
    ++liveObjects_;
}

void Runtime::Free(Object* object) {
    const uint32_t slot = object->slot_;
    assert(slots_[slot].object == object);
    slots_[slot].generation = detail::kFreeGeneration;
    slots_[slot].object = nullptr;
    freeSlots_.push_back(slot);
    --liveObjects_;
    owned_[slot].reset();
}

GameObject* Runtime::CreateGameObject(std::string name, Scene* scene) {
    auto* object = new GameObject();
    object->name = std::move(name);
    Register(object);
    AddComponent(*object, new Transform(), Registry::Get().Find(typeid(Transform)), 0);
    object->transform_ = static_cast<Transform*>(object->components_.front());
    if (scene) AttachToScene({object}, *scene);
    return object;
}

void Runtime::AddComponent(GameObject& owner, Component* component, const TypeInfo* type, uint8_t hooks) {
    component->gameObject_ = &owner;
    component->type_ = type ? type : Registry::Get().Find(typeid(*component));
    component->hooks_ = hooks;
    Register(component);
    owner.components_.push_back(component);
    // Created while a frame runs: starts next frame, unless the scene change (phase 1) made it.
    component->joinFrame_ = (phase_ == Phase::SceneChange) ? frame_ : frame_ + 1;
    auto push = [component](std::vector<Component*>& list, uint32_t& index) {
        index = static_cast<uint32_t>(list.size());
        list.push_back(component);
    };
    push(all_, component->allIndex_);
    if (hooks & kHookUpdate) push(update_, component->updateIndex_);
    if (hooks & kHookLateUpdate) push(late_, component->lateIndex_);
    if (hooks & kHookFixedUpdate) push(fixed_, component->fixedIndex_);
    if (component != owner.transform_ && !dynamic_cast<Transform*>(component)) push(startQueue_, component->startIndex_);
    if (owner.activeInHierarchy_) {
        component->awoken_ = true;
        Guard("Awake", [component] { component->Awake(); });
        if (component->enabled_ && owner.activeInHierarchy_ && !component->destroying_) {
            component->enabledState_ = true;
            Guard("OnEnable", [component] { component->OnEnable(); });
        }
    }
    component->UpdateRunnable();
}

void Runtime::RemoveFromLists(Component* c) {
    auto clear = [c](std::vector<Component*>& list, uint32_t index) {
        if (index < list.size() && list[index] == c) list[index] = nullptr;
    };
    clear(all_, c->allIndex_);
    clear(update_, c->updateIndex_);
    clear(late_, c->lateIndex_);
    clear(fixed_, c->fixedIndex_);
    clear(startQueue_, c->startIndex_);
    listsDirty_ = true;
}

void Runtime::Compact(std::vector<Component*>& list, uint32_t Component::*index) {
    std::erase(list, nullptr);
    for (size_t i = 0; i < list.size(); ++i) list[i]->*index = static_cast<uint32_t>(i);
}

void Runtime::CompactLists() {
    if (!listsDirty_) return;
    Compact(all_, &Component::allIndex_);
    Compact(update_, &Component::updateIndex_);
    Compact(late_, &Component::lateIndex_);
    Compact(fixed_, &Component::fixedIndex_);
    Compact(startQueue_, &Component::startIndex_);
    listsDirty_ = false;
}

// ---- activation -----------------------------------------------------------------------------

void Runtime::PropagateActive(GameObject& object, bool active) {
    MarkActive(object, active);
    if (active)
        CallEnable(object);
    else
        CallDisable(object);
}

// Flags first, for the whole subtree, so every object is active (or not) before any callback.
void Runtime::MarkActive(GameObject& object, bool active) {
    if (active) {
        if (!object.activeSelf_ || object.activeInHierarchy_) return;
        object.activeInHierarchy_ = true;
    } else {
        if (!object.activeInHierarchy_) return;
        object.activeInHierarchy_ = false;
        object.deactivating_ = true;
    }
    for (Transform* child : object.transform_->children_) MarkActive(*child->gameObject(), active);
}

void Runtime::CallEnable(GameObject& object) {
    if (!object.activeInHierarchy_) return;
    for (size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.activeInHierarchy_) return;  // a callback turned it off again
        Component* c = object.components_[i];
        if (c->destroying_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Guard("Awake", [c] { c->Awake(); });
        }
        if (c->enabled_ && !c->enabledState_ && object.activeInHierarchy_ && !c->destroying_) {
            c->enabledState_ = true;
            Guard("OnEnable", [c] { c->OnEnable(); });
        }
        c->UpdateRunnable();
    }
    const auto& children = object.transform_->children_;
    for (size_t i = 0; i < children.size(); ++i) CallEnable(*children[i]->gameObject());
}

void Runtime::CallDisable(GameObject& object) {
    if (!object.deactivating_) return;
    object.deactivating_ = false;
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i];
        if (c->enabledState_ && !object.activeInHierarchy_) {
            c->enabledState_ = false;
            Guard("OnDisable", [c] { c->OnDisable(); });
        }
        c->UpdateRunnable();
    }
    objectDeactivated.Raise(&object);
    const auto& children = object.transform_->children_;
    for (size_t i = 0; i < children.size(); ++i) CallDisable(*children[i]->gameObject());
}

void Runtime::SetComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    if (c.awoken_ && c.gameObject_->activeInHierarchy_ && !c.destroying_) {
        if (enabled && !c.enabledState_) {
            c.enabledState_ = true;
            Guard("OnEnable", [&c] { c.OnEnable(); });
        } else if (!enabled && c.enabledState_) {
            c.enabledState_ = false;
            Guard("OnDisable", [&c] { c.OnDisable(); });
        }
    }
    c.UpdateRunnable();
}

void Runtime::SetSceneRecursive(GameObject& object, Scene* scene) {
    EachInTree(object, [scene](GameObject& o) { o.scene_ = scene; });
}

void Runtime::AttachToScene(const std::vector<GameObject*>& roots, Scene& scene) {
    for (GameObject* root : roots) {
        SetSceneRecursive(*root, &scene);
        scene.roots.push_back(root->transform_);
    }
    for (GameObject* root : roots) MarkActive(*root, true);
    for (GameObject* root : roots) CallEnable(*root);
}

void Runtime::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object->transform_->root()->gameObject();
    Scene& survivors = scenes_.persistentScene();
    if (root->scene_ == &survivors) return;
    if (root->scene_) std::erase(root->scene_->roots, root->transform_);
    SetSceneRecursive(*root, &survivors);
    survivors.roots.push_back(root->transform_);
}

// ---- destruction ----------------------------------------------------------------------------

void Runtime::Destroy(Object* object) {
    if (!object || object->destroying_) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        EachInTree(*go, [](GameObject& o) {
            o.destroying_ = true;
            for (Component* c : o.components_) {
                c->destroying_ = true;
                c->runnable_ = false;
            }
        });
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c == c->gameObject_->transform_) {
            log_.Warning("A transform cannot be destroyed on its own; destroy its object instead");
            return;
        }
        c->destroying_ = true;
        c->runnable_ = false;
    }
    destroyQueue_.push_back(Ref<Object>(object));
}

void Runtime::FlushDestroys() {
    // OnDestroy may destroy more; keep going until the queue stays empty.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue)
            if (Object* o = ref.get()) DestroyImmediate(o);
    }
}

void Runtime::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyTree(*go);
        return;
    }
    auto* c = static_cast<Component*>(object);
    GameObject& owner = *c->gameObject_;
    if (c == owner.transform_) return;
    c->destroying_ = true;
    c->runnable_ = false;
    if (c->enabledState_) {
        c->enabledState_ = false;
        Guard("OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken_) Guard("OnDestroy", [c] { c->OnDestroy(); });
    componentDestroyed.Raise(c);
    std::erase(owner.components_, c);
    RemoveFromLists(c);
    Free(c);
}

void Runtime::DestroyTree(GameObject& root) {
    const Ref<GameObject> alive(&root);
    EachInTree(root, [](GameObject& o) { o.destroying_ = true; });
    if (root.activeInHierarchy_) PropagateActive(root, false);
    EachInTree(root, [this](GameObject& o) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i];
            c->destroying_ = true;
            c->runnable_ = false;
            if (c->awoken_) Guard("OnDestroy", [c] { c->OnDestroy(); });
            componentDestroyed.Raise(c);
        }
    });
    if (!alive.alive()) return;
    if (Transform* parent = root.transform_->parent_)
        std::erase(parent->children_, root.transform_);
    else if (root.scene_)
        std::erase(root.scene_->roots, root.transform_);
    DiscardStaged(&root);
}

void Runtime::DiscardStaged(GameObject* root) {
    // Children first, so every pointer freed is never read again.
    while (!root->transform_->children_.empty()) {
        Transform* child = root->transform_->children_.back();
        root->transform_->children_.pop_back();
        DiscardStaged(child->gameObject());
    }
    for (auto it = root->components_.rbegin(); it != root->components_.rend(); ++it) {
        RemoveFromLists(*it);
        Free(*it);
    }
    root->components_.clear();
    Free(root);
}

// ---- application state ----------------------------------------------------------------------

void Runtime::SetPaused(bool paused) {
    application_.SetPaused(paused);
    const size_t count = all_.size();
    for (size_t i = 0; i < count; ++i)
        if (Component* c = all_[i]; c && c->awoken_ && !c->destroying_ && c->gameObject_->activeInHierarchy_)
            Guard("OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void Runtime::SetFocused(bool focused) {
    application_.SetFocused(focused);
    const size_t count = all_.size();
    for (size_t i = 0; i < count; ++i)
        if (Component* c = all_[i]; c && c->awoken_ && !c->destroying_ && c->gameObject_->activeInHierarchy_)
            Guard("OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
}

}  // namespace lp
