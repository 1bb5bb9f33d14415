#include "platform/ar/runtime_permissions.h"

#include <cstdlib>
#include <sstream>

#include "platform/engine/global.h"

namespace lp::ar {

RuntimePermissions& RuntimePermissions::Get() { return Global<RuntimePermissions>(); }

std::vector<PermissionResult> RuntimePermissions::Request(const std::vector<std::string>& names) {
    std::vector<PermissionResult> results;
    results.reserve(names.size());
    for (const std::string& name : names) results.push_back(AnswerFor(name));
    return results;
}

PermissionResult RuntimePermissions::AnswerFor(const std::string& name) const {
    if (const auto it = answers_.find(name); it != answers_.end()) return it->second;
    if (const char* denied = std::getenv("LUMIPAGE_DENIED_PERMISSIONS")) {
        std::istringstream list(denied);
        for (std::string entry; std::getline(list, entry, ',');)
            if (entry == name) return PermissionResult::Denied;
    }
    return PermissionResult::Granted;
}

}  // namespace lp::ar
