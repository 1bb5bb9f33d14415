#pragma once
// Scene files: JSON (comments allowed) with a name and a tree of objects, each with its
// transform, components (type + authored settings) and children. Loading is all or nothing:
// any problem throws one LoadError naming the file, the JSON path and the problem, and leaves
// no object behind; only a checking load goes on past a problem.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lp {

class AssetDatabase;
struct LoadCheck;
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
// roots in file order; the caller attaches them. With `check` (checking mode, for `lumipage
// check`) every problem is recorded there instead of stopping the load, and the objects are
// built without what was wrong: for looking at, never for playing.
std::vector<GameObject*> InstantiateScene(Runtime& runtime, const SceneFile& scene, AssetDatabase& assets,
                                          LoadCheck* check = nullptr);

// Every {"asset": path} the scene names, in file order, without duplicates.
std::vector<std::string> AssetPathsOf(const nlohmann::json& json);

}  // namespace lp
