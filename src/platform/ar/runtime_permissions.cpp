/*
 * Answers permission queries from values held in memory and from two environment variables. Check
 * only reads, while Request builds on it and, for a name that should be asked about, stores the
 * prepared answer so that later checks find it.
 */
#include "platform/ar/runtime_permissions.h"

#include <cstdlib>
#include <sstream>

#include "platform/engine/global.h"

namespace lp::ar {

namespace {

bool Listed(const char* variable, const std::string& name) {
    const char* list = std::getenv(variable);
    if (!list) return false;
    std::istringstream entries(list);
    // Entries are compared exactly, blanks included: "A, B" lists "A" and " B", so asking for "B"
    // finds nothing.
    for (std::string entry; std::getline(entries, entry, ',');)
        if (entry == name) return true;
    return false;
}

}  // namespace

RuntimePermissions& RuntimePermissions::Get() { return Global<RuntimePermissions>(); }

PermissionResult RuntimePermissions::Check(const std::string& name) const {
    // A stored answer outranks both variables, and a name in both lists counts as Denied.
    if (const auto it = answers_.find(name); it != answers_.end()) return it->second;
    if (Listed("LUMIPAGE_DENIED_PERMISSIONS", name)) return PermissionResult::Denied;
    if (Listed("LUMIPAGE_ASK_PERMISSIONS", name)) return PermissionResult::ShouldAsk;
    return PermissionResult::Granted;
}

PermissionResult RuntimePermissions::Request(const std::string& name) {
    const PermissionResult state = Check(name);
    if (state != PermissionResult::ShouldAsk) return state;
    ++asked_;
    const auto it = askAnswers_.find(name);
    const PermissionResult answer = it != askAnswers_.end() ? it->second : PermissionResult::Granted;
    answers_[name] = answer;
    return answer;
}

std::vector<PermissionResult> RuntimePermissions::Request(const std::vector<std::string>& names) {
    std::vector<PermissionResult> results;
    results.reserve(names.size());
    for (const std::string& name : names) results.push_back(Request(name));
    return results;
}

}  // namespace lp::ar
