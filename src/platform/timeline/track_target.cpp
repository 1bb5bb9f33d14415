/*
 * Resolves a slash-separated path to a GameObject, or to null when nothing matches. A relative
 * path is searched below the owner. A leading slash starts from a root's name instead, in the
 * loaded scenes or, while a scene is being built, through the read context.
 */
#include "platform/timeline/track_target.h"

#include <initializer_list>

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/read_context.h"
#include "platform/engine/scene_manager.h"

namespace lp {
namespace {

// For "Root/A/B" the root must be named "Root" and "A/B" goes to Find; a path without a slash
// names the root itself.
GameObject* Below(Transform* root, std::string_view path) {
    const size_t cut = path.find('/');
    if (root->name() != path.substr(0, cut)) return nullptr;
    if (cut == std::string_view::npos) return root->gameObject();
    Transform* found = root->Find(path.substr(cut + 1));
    return found ? found->gameObject() : nullptr;
}

// Roots may share a name: one that lacks the rest of the path does not stop the search.
GameObject* InRoots(const std::vector<Transform*>& roots, std::string_view path) {
    for (Transform* root : roots)
        if (GameObject* found = Below(root, path)) return found;
    return nullptr;
}

}  // namespace

GameObject* FindTrackTarget(GameObject& owner, std::string_view path) {
    if (path.empty()) return &owner;
    if (!path.starts_with('/')) {
        Transform* found = owner.transform()->Find(path);
        return found ? found->gameObject() : nullptr;
    }
    path.remove_prefix(1);
    Scene* own = owner.scene();
    if (!own) return Below(owner.transform()->root(), path);
    if (GameObject* found = InRoots(own->roots, path)) return found;
    SceneManager& scenes = CurrentScenes();
    for (Scene* scene : {&scenes.activeScene(), &scenes.persistentScene()})
        if (scene != own)
            if (GameObject* found = InRoots(scene->roots, path)) return found;
    return nullptr;
}

GameObject* FindTrackTarget(GameObject& owner, std::string_view path, const ReadContext& ctx) {
    if (path.starts_with('/')) return ctx.FindObject(path);
    return FindTrackTarget(owner, path);
}

}  // namespace lp
