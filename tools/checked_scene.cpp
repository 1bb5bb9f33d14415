/*
 * Loads a book's scenes without playing them, so that checks can read built objects and their JSON
 * side by side. The CheckedBook constructor works in two passes: it parses the scene files and
 * gathers their object paths, then builds each parsed scene in one shared runtime, because a
 * reference may name an object of a scene that sorts later. Problems from both passes go to the
 * caller's report. The destructor discards the built objects, so component pointers taken from a
 * scene are good only while the book lives.
 */
#include "tools/checked_scene.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/transform.h"

namespace lp::tools {

namespace {

// Every object path of a scene file, by the names its JSON gives, for references that reach
// for another scene's objects.
void CollectPaths(const nlohmann::json& objects, const std::string& prefix, std::vector<std::string>& out) {
    // Anything but an array ends the walk, the null of a missing list included.
    if (!objects.is_array()) return;
    for (const nlohmann::json& object : objects) {
        // An object without a string name is left out with all its children, since no path could
        // be formed for them. "Page" with a child "Button" gives "Page" and "Page/Button".
        if (!object.is_object() || !object.contains("name") || !object["name"].is_string()) continue;
        const std::string path = prefix + object["name"].get<std::string>();
        out.push_back(path);
        if (object.contains("children")) CollectPaths(object["children"], path + "/", out);
    }
}

void CollectComponents(const Transform& at, std::vector<Component*>& out) {
    for (Component* component : at.gameObject()->components()) out.push_back(component);
    for (int i = 0; i < at.childCount(); ++i) CollectComponents(*at.GetChild(i), out);
}

}  // namespace

// The setting is appended to the component's JSON pointer as it stands: "/objects/0/components/1"
// with "clip" gives "/objects/0/components/1/clip". A component absent from check.sources gets an
// empty pointer but still its object path.
CheckProblem CheckedScene::At(const Component& component, const std::string& setting, Severity severity, std::string message,
                              std::string suggestion) const {
    std::string pointer;
    if (const auto found = check.sources.find(&component); found != check.sources.end())
        pointer = found->second + (setting.empty() ? "" : "/" + setting);
    return {severity, name, file, component.gameObject()->Path(), pointer, std::move(message), std::move(suggestion)};
}

// The result points into this scene's json, so it lasts only as long as that value is left
// unchanged.
const nlohmann::json* CheckedScene::JsonOf(const Component& component) const {
    const auto found = check.sources.find(&component);
    if (found == check.sources.end()) return nullptr;
    const nlohmann::json::json_pointer pointer(found->second);
    return json.contains(pointer) ? &json.at(pointer) : nullptr;
}

std::vector<Component*> ComponentsOf(const std::vector<GameObject*>& roots) {
    std::vector<Component*> out;
    for (const GameObject* root : roots) CollectComponents(*root->transform(), out);
    return out;
}

CheckedBook::CheckedBook(const std::filesystem::path& content, CheckReport& report)
    : content_(content),
      runtime_(std::make_unique<Runtime>(
          RuntimeOptions{content, std::filesystem::temp_directory_path() / "lumipage-check", 0, false, true})) {
    std::vector<std::filesystem::path> files;
    // With an error code, a folder that cannot be opened yields an empty listing instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(content / "scenes", ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the report order repeatable and settles which
    // scene is named when several hold the same path.
    std::sort(files.begin(), files.end());

    std::vector<std::vector<std::string>> paths;  // per scene, for the others' references
    for (const std::filesystem::path& path : files) {
        auto scene = std::make_unique<CheckedScene>();
        scene->name = path.stem().string();
        scene->file = "scenes/" + path.filename().string();
        report.sceneFiles.push_back(scene->file);
        try {
            SceneFile parsed = ReadSceneFile(path);
            scene->json = std::move(parsed.json);
        } catch (const LoadError& e) {
            report.Add({Severity::Error, scene->name, scene->file, "", e.jsonPath(), e.problem(), e.suggestion()});
        }
        // Added even for a file that failed to parse, so that paths[i] and scenes_[i] stay the
        // same scene.
        paths.emplace_back();
        if (scene->json.is_object()) CollectPaths(scene->json["objects"], "", paths.back());
        scenes_.push_back(std::move(scene));
    }
    for (size_t i = 0; i < scenes_.size(); ++i) {
        // Answers with the first other scene holding exactly this path, or an empty string. Scene
        // i is skipped, as its own objects are no foreign reference.
        scenes_[i]->check.sceneWith = [this, &paths, i](std::string_view path) {
            for (size_t other = 0; other < scenes_.size(); ++other)
                if (other != i && std::find(paths[other].begin(), paths[other].end(), path) != paths[other].end())
                    return scenes_[other]->name;
            return std::string();
        };
        if (scenes_[i]->json.is_object()) Build(*scenes_[i], report);
        scenes_[i]->check.sceneWith = nullptr;  // `paths` goes
    }
}

CheckedBook::~CheckedBook() {
    // Done in the destructor's body because runtime_ is still alive here; the members go
    // afterwards.
    for (const auto& scene : scenes_)
        for (auto it = scene->roots.rbegin(); it != scene->roots.rend(); ++it) runtime_->DiscardStaged(*it);
}

void CheckedBook::Build(CheckedScene& scene, CheckReport& report) {
    SceneFile file{scene.json.value("name", std::string()), (content_ / scene.file).string(), scene.json};
    try {
        // If this throws, roots stays empty and the error joins those already recorded, so the
        // loop below reports both kinds alike.
        scene.roots = InstantiateScene(*runtime_, file, runtime_->assets(), &scene.check);
    } catch (const LoadError& e) {
        scene.check.problems.push_back(e);  // what checking mode could not go past
    }
    for (const LoadError& e : scene.check.problems)
        report.Add({Severity::Error, scene.name, scene.file, ObjectPathAt(scene.json, e.jsonPath()), e.jsonPath(), e.problem(),
                    e.suggestion()});
}

std::vector<std::string> CheckedBook::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& scene : scenes_) names.push_back(scene->name);
    return names;
}

}  // namespace lp::tools
