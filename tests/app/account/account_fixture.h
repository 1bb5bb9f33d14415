/*
 * Gives the account tests a sign-in scene built from JSON, an in-memory store behind it, and
 * helpers to act on the screen and look at the outcome. A test usually fills the store first, then
 * calls LoadScreen, which sets `screen`; helpers that go through `screen` need that call before
 * them. Signing in only starts the requests, so Settle has to run frames before results are read.
 * Results are then checked on the screen, in the store's documents or in the runtime's log.
 */
#pragma once
// A sign-in screen scene over a MemoryStore, driven through real frames: the process-wide
// account objects (ParentData, ProgressManager with an experiment list, RecordProgressAssist
// with its floating recorder), the screen with its form, buttons, panels, blockers and child
// slots, and a page recorder ("Page") and a second one ("Other").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/account/child_box.h"
#include "app/account/login_manager.h"
#include "app/account/parent_data.h"
#include "app/account/record_progress.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "support/memory_store.h"
#include "support/temp_content.h"

namespace lp::test {

inline constexpr const char* kParentEmail = "parent@example.com";
inline constexpr const char* kParentPassword = "correct horse";
inline constexpr const char* kParentUid = "P1";
// The scene in LoadScreen spells this name out in its JSON, so the two must be changed together.
inline constexpr const char* kAppName = "Lumi";
// Planets has 3 steps, Moons a count of 0; 4 steps in all.
inline constexpr const char* kExperimentList =
    R"({"ExperimentTotals":{"Planets":3,"Moons":0,"Comets":1},"TotalExperiments":4})";

class AccountTest : public ::testing::Test {
protected:
    // The store is installed before a scene is loaded, so the scene's objects meet it from their
    // first frame. The one account added here is the parent the constants above describe.
    AccountTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        MemoryStore::Install(store);
        store->AddAccount(kParentEmail, kParentPassword, kParentUid);
    }

    // A parent signed in on an earlier launch, with children C1.. named by `nicks`.
    void RememberParentWithChildren(std::initializer_list<const char*> nicks) {
        store->Remember(kParentEmail);
        AddChildren(nicks);
    }
    void AddChildren(std::initializer_list<const char*> nicks) {
        // Numbering goes on from the documents already there: with C1 and C2 stored, the next
        // child is C3. This holds as long as the ids have no gaps.
        int n = static_cast<int>(store->documents["ChildInfo"].size());
        for (const char* nick : nicks) {
            backend::Fields& child = store->Document("ChildInfo", "C" + std::to_string(++n));
            child["ParentId"] = kParentUid;
            if (nick) child["ChildNick"] = nick;  // nullptr: a child document without a name
        }
    }

    // Writes the experiment list and the scene, loads it at once and sets `screen`. Another list
    // can be passed to try other totals, and `slots` sets how many children the screen has room
    // for.
    void LoadScreen(int slots = 3, const std::string& experimentList = kExperimentList) {
        content.Write("explist.json", experimentList);
        std::string slotObjects;
        for (int i = 0; i < slots; ++i) {
            const std::string name = "Slot" + std::to_string(i);
            // A comma goes before each slot but the first, to keep the JSON array valid. Each slot
            // has a child called Nick, so references use the full path, such as Holder/Slot1/Nick.
            slotObjects += std::string(i ? "," : "") + R"({ "name": ")" + name + R"(", "components": [ { "type": "Image" },
                { "type": "ChildBox", "childNickTxt": { "ref": "Holder/)" + name + R"(/Nick", "component": "Text" },
                  "bgImage": { "ref": "Holder/)" + name + R"(", "component": "Image" } } ],
                "children": [ { "name": "Nick", "components": [ { "type": "Text" } ] } ] })";
        }
        content.Scene("Login", R"({ "name": "Login", "objects": [
            { "name": "Parent", "components": [ { "type": "ParentData" } ] },
            { "name": "Progress", "components": [ { "type": "ProgressManager", "expListText": { "asset": "explist.json" } } ] },
            { "name": "Assist", "components": [ { "type": "RecordProgressAssist" }, { "type": "RecordProgress" } ] },
            { "name": "Screen", "components": [ { "type": "LoginManager", "appName": "Lumi",
                "emailIF": { "ref": "Email", "component": "InputField" },
                "pwordIF": { "ref": "Password", "component": "InputField" },
                "errorMessage": { "ref": "Error", "component": "Text" },
                "loginBtn": { "ref": "LoginBtn" }, "childSelectBtn": { "ref": "ChildSelectBtn" },
                "loginDialog": { "ref": "Dialog" }, "loginPanel": { "ref": "Dialog/LoginPanel" },
                "childPanel": { "ref": "Dialog/ChildPanel" }, "childListHolder": { "ref": "Holder", "component": "Transform" },
                "loginBlocker": { "ref": "LoginBlocker" }, "loadingBlocker": { "ref": "LoadingBlocker" } } ] },
            { "name": "Email", "components": [ { "type": "InputField" } ] },
            { "name": "Password", "components": [ { "type": "InputField", "isPassword": true } ] },
            { "name": "Error", "active": false, "components": [ { "type": "Text" } ] },
            { "name": "LoginBtn" }, { "name": "ChildSelectBtn" },
            { "name": "Dialog", "children": [ { "name": "LoginPanel" }, { "name": "ChildPanel", "active": false } ] },
            { "name": "Holder", "children": [ )" + slotObjects + R"( ] },
            { "name": "LoginBlocker" }, { "name": "LoadingBlocker", "active": false },
            { "name": "Page", "components": [ { "type": "RecordProgress", "appName": "Lumi", "expName": "Planets", "stepNum": "Mars" } ] },
            { "name": "Other", "components": [ { "type": "RecordProgress", "appName": "Lumi", "expName": "Planets", "stepNum": "Venus" } ] }
        ] })");
        Runtime::Current().scenes().LoadSceneNow("Login");
        // The pointer does not own the screen; it belongs to the scene just loaded.
        screen = LoginManager::instance();
    }

    // Enough frames for every request chain in flight to complete (in the current runtime, so
    // a test may start a fresh process of its own).
    static void Settle(int frames = 12) {
        // By default 12 frames of 0.02 seconds, 0.24 seconds of runtime clock.
        for (int i = 0; i < frames; ++i) Runtime::Current().Step(0.02);
    }

    // Types into the form and submits it, without waiting: call Settle before checking the result.
    void SignIn(const std::string& email, const std::string& password) {
        screen->emailIF->SetText(email);
        screen->pwordIF->SetText(password);
        screen->LoginParent();
    }

    // A null reference counts as not shown.
    static bool Shown(const Ref<GameObject>& object) { return object.get() && object->activeSelf(); }
    bool ErrorShown() const { return screen->errorMessage->gameObject()->activeSelf(); }
    const std::string& ErrorText() const { return screen->errorMessage->text; }

    // at() throws when `i` is not below the number of slots passed to LoadScreen, so a wrong index
    // stops the test instead of reading past the end.
    Transform* Slot(int i) const { return screen->childListHolder->children().at(static_cast<size_t>(i)); }
    ChildBox* Box(int i) const { return Slot(i)->gameObject()->GetComponent<ChildBox>(); }
    Color SlotColor(int i) const { return Box(i)->bgImage->color; }
    // The name must be that of an object in the loaded scene, such as "Page" or "Other", as the
    // result of Find is used unchecked.
    static RecordProgress* Recorder(const char* object) { return GameObject::Find(object)->GetComponent<RecordProgress>(); }

    // The one document of `collection` for the signed-in parent's child `childId`.
    const backend::Fields* DocumentOf(const std::string& collection, const std::string& childId = "C1") const {
        // Null means there is no document for the child. A second match is reported as a test
        // failure, but the search goes on and the last match is returned. The pointer leads into
        // the store's own data, so it shows later changes.
        const backend::Fields* found = nullptr;
        for (const auto& [id, fields] : store->documents[collection])
            if (auto c = fields.find("ChildId"); c != fields.end() && c->second == childId) {
                EXPECT_EQ(found, nullptr) << "two " << collection << " documents for " << childId;
                found = &fields;
            }
        return found;
    }

    static bool Logged(LogLevel level, const std::string& text) { return Runtime::Current().log().Contains(level, text); }
    static int LogCount(LogLevel level, const std::string& text) {
        int n = 0;
        // Adds 1 for each line of that level containing the text; a line that holds it twice still
        // counts once.
        for (const LogLine& line : Runtime::Current().log().Lines()) n += line.level == level && line.text.find(text) != std::string::npos;
        return n;
    }

    // The order of these members matters: the runtime is built from the paths of `content`, so
    // `content` must come first. Destruction goes the other way, so the runtime ends while the
    // files and the test's hold on the store are still there.
    TempContent content;
    std::shared_ptr<MemoryStore::Data> store = std::make_shared<MemoryStore::Data>();
    Runtime runtime;
    LoginManager* screen = nullptr;
};

}  // namespace lp::test
