#include "platform/engine/read_context.h"

#include <stdexcept>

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

void ReadContext::RunFixups() {
    auto fixups = std::move(fixups_);
    fixups_.clear();
    for (auto& fixup : fixups) {
        auto saved = std::move(path_);
        path_ = fixup.path;
        fixup.run(*this);
        path_ = std::move(saved);
    }
}

}  // namespace lp
