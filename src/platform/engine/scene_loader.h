#pragma once
// Scene files: JSON (comments allowed) with a name and a tree of objects, each with its
// transform, components (type + authored settings) and children. Loading is all or nothing:
// any problem throws one LoadError naming the file, the JSON path and the problem, and leaves
// no object behind.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lp {

class AssetDatabase;
class GameObject;
class Runtime;

struct SceneFile {
    std::string name;
    std::string file;  // for messages
    nlohmann::json json;
};

// Parses scene text; checks only that it is JSON with a "name" and an "objects" array.
SceneFile ParseSceneText(std::string_view text, std::string file);
SceneFile ReadSceneFile(const std::filesystem::path& path);

// Creates the scene's objects outside every scene (no lifecycle calls yet) and returns the
// roots in file order; the caller attaches them.
std::vector<GameObject*> InstantiateScene(Runtime& runtime, const SceneFile& scene, AssetDatabase& assets);

// Every {"asset": path} the scene names, in file order, without duplicates.
std::vector<std::string> AssetPathsOf(const nlohmann::json& json);

}  // namespace lp
