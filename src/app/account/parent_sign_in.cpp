/*
 * Signs a parent in with email and password and selects one of the parent's children, as two
 * backend calls chained through continuations. SignInParent stores the signed-in user in the
 * shared ParentData state, and only then does SelectChild query the children by that user's id.
 * Each exit calls `done` once, with a reason on failure or an empty text on success.
 */
#include "app/account/parent_sign_in.h"

#include "app/account/login_manager.h"
#include "app/account/parent_data.h"
#include "platform/backend/value.h"
#include "platform/engine/services/log.h"
#include "platform/engine/current.h"
#include "platform/engine/services/preferences.h"

namespace lp {

namespace {

using backend::QuerySnapshot;
using backend::Task;
using backend::User;
using Done = std::function<void(const std::string&)>;

void SelectChild(const std::string& childNick, const Done& done) {
    ParentData::State& s = ParentData::state();
    s.db->Collection("ChildInfo").WhereEqualTo("ParentId", s.parent->userId).Get().ContinueWith(
        [childNick, done](const Task<QuerySnapshot>& task) {
            if (task.IsCanceled() || task.IsFaulted()) return done("reading the parent's children failed: " + task.Error());
            ParentData::State& state = ParentData::state();
            // Cleared only once the query has succeeded, so a failed read leaves the earlier list
            // of children as it was.
            state.children.clear();
            std::string chosen;
            for (const backend::DocumentSnapshot& document : task.Result().documents) {
                const auto nick = document.fields.find("ChildNick");
                if (nick == document.fields.end()) continue;
                const std::string name = backend::TextOf(nick->second);
                state.children.push_back({name, document.id});
                // The first match wins: with children "Ann", "Bo", "Bo" and `childNick` "Bo", the
                // second document is chosen. The loop runs on so that `children` lists them all.
                if (chosen.empty() && (childNick.empty() || name == childNick)) chosen = document.id;
            }
            if (chosen.empty())
                return done(childNick.empty() ? "the parent has no child to record steps for"
                                              : "the parent has no child named \"" + childNick + "\"");
            CurrentPrefs().SetString(LoginManager::kLastSelectedChild, chosen);
            // Set before ClearChildData, because the progress reads filter by this id.
            state.childDocumentId = chosen;
            ParentData::ClearChildData();  // reads the child's records, as a choice on the screen does
            state.loginDone = true;
            done("");
        });
}

}  // namespace

void SignInParent(const std::string& appName, const std::string& email, const std::string& password,
                  const std::string& childNick, Done done) {
    LoginManager::UseAppName(appName);
    ParentData::State& s = ParentData::state();
    if (!s.auth) LoginManager::SetUpBackend();
    s.auth->SignInWithEmailAndPassword(email, password).ContinueWith([childNick, done](const Task<User>& task) {
        if (task.IsCanceled()) return done("the sign-in was cancelled");
        if (task.IsFaulted()) return done(task.Error());
        ParentData::state().parent = task.Result();
        LogInfo("login success");
        SelectChild(childNick, done);
    });
}

}  // namespace lp
