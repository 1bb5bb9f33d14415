#pragma once
// The scenes of a book as `lumipage check` looks at them: each read in checking mode (every
// problem recorded, the objects built without what was wrong), kept staged, never played, so
// that the checks across the book can read what the scenes hold.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/load_check.h"
#include "tools/check_report.h"

namespace lp {
class Component;
class GameObject;
class Runtime;
}  // namespace lp

namespace lp::tools {

struct CheckedScene {
    std::string name;  // the file's stem: what LoadScene is given
    std::string file;  // relative to the content folder
    nlohmann::json json;
    std::vector<GameObject*> roots;  // empty when the file could not be read
    LoadCheck check;

    // What the file says of `component`, or none.
    const nlohmann::json* JsonOf(const Component& component) const;
    // A problem at `component`'s `setting` ("" for the component itself).
    CheckProblem At(const Component& component, const std::string& setting, Severity severity, std::string message,
                    std::string suggestion = {}) const;
};

class CheckedBook {
public:
    // Reads and builds every scenes/*.json of `content`, by name; their load problems go to `report`.
    CheckedBook(const std::filesystem::path& content, CheckReport& report);
    ~CheckedBook();
    CheckedBook(const CheckedBook&) = delete;
    CheckedBook& operator=(const CheckedBook&) = delete;

    const std::filesystem::path& content() const { return content_; }
    const std::vector<std::unique_ptr<CheckedScene>>& scenes() const { return scenes_; }
    std::vector<std::string> SceneNames() const;
    Runtime& runtime() { return *runtime_; }

private:
    void Build(CheckedScene& scene, CheckReport& report);

    std::filesystem::path content_;
    std::unique_ptr<Runtime> runtime_;
    std::vector<std::unique_ptr<CheckedScene>> scenes_;
};

// Every component of `roots` and below, inactive ones too, parents before children.
std::vector<Component*> ComponentsOf(const std::vector<GameObject*>& roots);

}  // namespace lp::tools
