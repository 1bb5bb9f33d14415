/*
 * Picks the scene a book opens on and returns any fault in book.json as text for the caller to
 * report, instead of letting its LoadError through.
 */
#include "tools/first_scene.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"

namespace lp::tools {

FirstScene FindFirstScene(const std::filesystem::path& content, const std::vector<std::string>& scenes) {
    const std::filesystem::path file = content / "book.json";
    std::error_code ec;
    // A missing book.json is allowed. With no scenes either, both name and problem come back
    // empty.
    if (!std::filesystem::exists(file, ec)) return {scenes.empty() ? "" : scenes.front(), ""};
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return {"", "could not be read"};
    nlohmann::json json;
    try {
        json = ParseJsonText(text.str(), "book.json");
    } catch (const LoadError& e) {
        return {"", e.problem()};
    }
    if (!json.is_object() || !json.contains("firstScene") || !json["firstScene"].is_string())
        return {"", "expected { \"firstScene\": NAME }, the scene the book opens on"};
    // Extra keys are refused, so a misspelt one is reported instead of being silently ignored.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "firstScene") return {"", "unknown key \"" + it.key() + "\" (it has only firstScene)"};
    const std::string name = json["firstScene"];
    // The match is exact, including case, against the names the caller collected.
    if (std::find(scenes.begin(), scenes.end(), name) == scenes.end())
        return {"", "firstScene \"" + name + "\" is not one of the book's scenes"};
    return {name, ""};
}

}  // namespace lp::tools
