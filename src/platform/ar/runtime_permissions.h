#pragma once
// RuntimePermissions: the state of each named permission, and asking for it. On this desktop
// nobody is asked: settings decide. A permission is granted unless SetAnswer or the
// LUMIPAGE_DENIED_PERMISSIONS environment variable (comma-separated names) says Denied, or
// SetAnswer or LUMIPAGE_ASK_PERMISSIONS says ShouldAsk; asking then gets the answer SetAskAnswer
// gave (Granted unless set), which becomes the permission's state.
#include <map>
#include <string>
#include <vector>

namespace lp::ar {

enum class PermissionResult { Denied = 0, Granted = 1, ShouldAsk = 2 };

class RuntimePermissions {
public:
    static RuntimePermissions& Get();

    // The state now, without asking.
    PermissionResult Check(const std::string& name) const;
    // Asks where the state is ShouldAsk; answers the state otherwise.
    PermissionResult Request(const std::string& name);
    std::vector<PermissionResult> Request(const std::vector<std::string>& names);

    void SetAnswer(const std::string& name, PermissionResult result) { answers_[name] = result; }
    // What the user answers when asked.
    void SetAskAnswer(const std::string& name, PermissionResult result) { askAnswers_[name] = result; }
    int timesAsked() const { return asked_; }

private:
    std::map<std::string, PermissionResult> answers_;
    std::map<std::string, PermissionResult> askAnswers_;
    int asked_ = 0;
};

}  // namespace lp::ar
