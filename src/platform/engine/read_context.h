#pragma once
// ReadContext: what a value reader needs while content is read: the file, the JSON path of the
// value being read (for messages), the assets, and fix-ups for object references, which are
// resolved once every object of the scene exists. In checking mode (SetCheck) problems are
// recorded and reading goes on from the next step that can stand without the failed one.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/load_check.h"
#include "platform/engine/load_error.h"

namespace lp {

class AssetDatabase;
class GameObject;

class ReadContext {
public:
    ReadContext(std::string file, AssetDatabase* assets) : file_(std::move(file)), assets_(assets) {}

    const std::string& file() const { return file_; }
    AssetDatabase& assets() const;
    bool hasAssets() const { return assets_ != nullptr; }
    AssetDatabase* assetsOrNull() const { return assets_; }

    std::string Path() const;
    [[noreturn]] void Fail(const std::string& problem, std::string suggestion = {}) const {
        throw LoadError(file_, Path(), problem, std::move(suggestion));
    }

    // Checking mode: problems go to `check` (which outlives the reading) instead of stopping it.
    void SetCheck(LoadCheck* check) { check_ = check; }
    LoadCheck* check() const { return check_; }
    // Fails; in checking mode records the problem and returns, and the caller carries on.
    void Report(const std::string& problem, std::string suggestion = {}) const;
    void Report(const LoadError& problem) const;
    // Runs one step of reading that the rest can do without. Outside checking mode a problem
    // stops the load as ever; in it the problem is recorded, the fix-ups the step had asked for
    // are dropped, and false says the step did not finish.
    template <class Step>
    bool Attempt(Step&& step) {
        if (!check_) {
            step();
            return true;
        }
        const size_t mark = fixups_.size();
        try {
            step();
            return true;
        } catch (const LoadError& e) {
            fixups_.erase(fixups_.begin() + static_cast<std::ptrdiff_t>(mark), fixups_.end());
            Report(e);
            return false;
        }
    }

    class Scope {
    public:
        explicit Scope(ReadContext& c) : c_(c) {}
        ~Scope() { c_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        ReadContext& c_;
    };
    [[nodiscard]] Scope Enter(std::string_view key) {
        path_.emplace_back(key);
        return Scope(*this);
    }
    [[nodiscard]] Scope Enter(size_t index) { return Enter(std::to_string(index)); }

    // Finds an object by its path from the scene root while fix-ups run.
    using ObjectFinder = std::function<GameObject*(std::string_view path)>;
    void SetObjectFinder(ObjectFinder finder) { finder_ = std::move(finder); }
    // Lists the path of every object of the scene, for the near name of a broken reference.
    using ObjectLister = std::function<std::vector<std::string>()>;
    void SetObjectLister(ObjectLister lister) { lister_ = std::move(lister); }

    // Runs `fixup` once all objects exist; it reports problems through Fail() at this path.
    void Defer(std::function<void(ReadContext&)> fixup) { fixups_.push_back({path_, std::move(fixup)}); }
    void RunFixups();
    GameObject* FindObject(std::string_view path) const { return finder_ ? finder_(path) : nullptr; }

    // Why a reference to `path` (from the scene root) finds nothing: the problem, with the other
    // scene that has such an object in checking mode, and the nearest of this scene's paths.
    struct Miss {
        std::string problem, suggestion;
    };
    Miss NoObjectAt(std::string_view path) const;
    // The same for a path below some object, `candidates` being the paths there are.
    Miss NoObjectAt(std::string_view path, const std::vector<std::string>& candidates) const;

private:
    struct Fixup {
        std::vector<std::string> path;
        std::function<void(ReadContext&)> run;
    };
    std::string file_;
    AssetDatabase* assets_;
    std::vector<std::string> path_;
    std::vector<Fixup> fixups_;
    ObjectFinder finder_;
    ObjectLister lister_;
    LoadCheck* check_ = nullptr;
};

}  // namespace lp
