#pragma once
// RuntimePermissions: asks for permissions by name and answers one result per name. On this
// desktop nobody is asked: a setting decides, and everything is granted unless the
// LUMIPAGE_DENIED_PERMISSIONS environment variable (comma-separated names) or SetAnswer says
// otherwise.
#include <map>
#include <string>
#include <vector>

namespace lp::ar {

enum class PermissionResult { Denied = 0, Granted = 1, ShouldAsk = 2 };

class RuntimePermissions {
public:
    static RuntimePermissions& Get();

    std::vector<PermissionResult> Request(const std::vector<std::string>& names);
    void SetAnswer(const std::string& name, PermissionResult result) { answers_[name] = result; }

private:
    PermissionResult AnswerFor(const std::string& name) const;
    std::map<std::string, PermissionResult> answers_;
};

}  // namespace lp::ar
