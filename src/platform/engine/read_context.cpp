/*
 * Carries the state a reader needs while content is parsed, chiefly the JSON path, and turns
 * failures into messages that name it. Report throws or records depending on whether a check is
 * set. References wait in the fix-up list until RunFixups resolves them, and NoObjectAt words the
 * message for one that finds nothing.
 */
#include "platform/engine/read_context.h"

#include <stdexcept>

#include "platform/engine/nearest_name.h"

namespace lp {

AssetDatabase& ReadContext::assets() const {
    if (!assets_) throw LoadError(file_, Path(), "asset references are not allowed here");
    return *assets_;
}

std::string ReadContext::Path() const {
    std::string out;
    for (const auto& part : path_) out += "/" + part;
    return out;
}

void ReadContext::Report(const std::string& problem, std::string suggestion) const {
    Report(LoadError(file_, Path(), problem, std::move(suggestion)));
}

void ReadContext::Report(const LoadError& problem) const {
    if (!check_) throw problem;
    check_->problems.push_back(problem);
}

void ReadContext::RunFixups() {
    // The list is moved out first, so a fix-up that calls Defer adds to a fresh list. That entry
    // waits for another RunFixups, and a failing fix-up drops only what it deferred itself.
    auto fixups = std::move(fixups_);
    fixups_.clear();
    for (auto& fixup : fixups) {
        auto saved = std::move(path_);
        path_ = fixup.path;
        Attempt([&] { fixup.run(*this); });
        path_ = std::move(saved);
    }
}

ReadContext::Miss ReadContext::NoObjectAt(std::string_view path) const {
    Miss miss = NoObjectAt(path, lister_ ? lister_() : std::vector<std::string>{});
    std::string_view fromRoot = path;
    if (fromRoot.starts_with('/')) fromRoot.remove_prefix(1);
    if (check_ && check_->sceneWith)
        if (const std::string scene = check_->sceneWith(fromRoot); !scene.empty())
            miss.problem += " (scene \"" + scene + "\" has one, but a reference reaches only objects of its own scene)";
    return miss;
}

ReadContext::Miss ReadContext::NoObjectAt(std::string_view path, const std::vector<std::string>& candidates) const {
    std::string_view bare = path;
    const bool fromRoot = bare.starts_with('/');
    if (fromRoot) bare.remove_prefix(1);
    std::string near = NearestName(bare, candidates);
    // Candidates carry no leading slash, so it is put back: "/Dor" near "Door" suggests "/Door".
    if (fromRoot && !near.empty()) near.insert(0, "/");
    return {"no object at \"" + std::string(path) + "\"", near};
}

}  // namespace lp
