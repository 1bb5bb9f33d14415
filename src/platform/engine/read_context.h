#pragma once
// ReadContext: what a value reader needs while content is read: the file, the JSON path of the
// value being read (for messages), the assets, and fix-ups for object references, which are
// resolved once every object of the scene exists.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

    std::string Path() const;
    [[noreturn]] void Fail(const std::string& problem) const { throw LoadError(file_, Path(), problem); }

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

    // Runs `fixup` once all objects exist; it reports problems through Fail() at this path.
    void Defer(std::function<void(ReadContext&)> fixup) { fixups_.push_back({path_, std::move(fixup)}); }
    void RunFixups();
    GameObject* FindObject(std::string_view path) const { return finder_ ? finder_(path) : nullptr; }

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
};

}  // namespace lp
