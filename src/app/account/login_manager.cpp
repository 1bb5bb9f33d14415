/*
 * Signs a parent in, lists the parent's children in the screen's slots and starts the reading of
 * progress. Start sets up the backend and carries on with a remembered user; otherwise the parent
 * submits the form through LoginParent. Both ways meet in OnSignedIn, whose child query fills the
 * list in ParentData and then calls PopulateChildList. Results arrive in callbacks that may
 * outlast the screen, so they are stored in ParentData's state first and the screen is touched
 * only if its Ref still resolves. LoginDone ends either the start-up check or a change of child,
 * depending on switchingChild.
 */
#include "app/account/login_manager.h"

#include "app/account/child_box.h"
#include "app/account/parent_data.h"
#include "app/account/progress_manager.h"
#include "platform/backend/backend_app.h"
#include "platform/backend/settings.h"
#include "platform/engine/registry.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"

namespace lp {

namespace {

// Held through Global, so it belongs to the runtime and not to a scene. OnDestroy empties only the
// reference; the name stays for callbacks that finish later, such as the one in RecordOwnedApp.
struct LoginManagerSlot {
    Ref<LoginManager> instance;
    std::string appName;  // kept beside the reference: it outlives the screen
};

LoginManagerSlot& Slot() { return Global<LoginManagerSlot>(); }

using backend::QuerySnapshot;
using backend::Task;
using backend::User;

[[maybe_unused]] const auto registration = Register<LoginManager>("LoginManager")
    .About("The parents' sign-in screen and the choice of child")
    .Field("emailIF", &LoginManager::emailIF)
        .About("the e-mail InputField")
    .Field("pwordIF", &LoginManager::pwordIF)
        .About("the password InputField")
    .Field("errorMessage", &LoginManager::errorMessage)
        .About("the Text that shows what went wrong")
    .Field("loginBtn", &LoginManager::loginBtn)
        .About("shown while no parent is signed in")
    .Field("childSelectBtn", &LoginManager::childSelectBtn)
        .About("shown while a parent is signed in")
    .Field("loginDialog", &LoginManager::loginDialog)
        .About("the dialog holding both panels")
    .Field("loginPanel", &LoginManager::loginPanel)
        .About("the e-mail and password panel")
    .Field("childPanel", &LoginManager::childPanel)
        .About("the panel listing the children")
    .Field("childListHolder", &LoginManager::childListHolder)
        .About("the parent of the child slots (a ChildBox each)")
    .Field("selectedChild", &LoginManager::selectedChild)
        .About("the slot of the child chosen")
    .Field("appName", &LoginManager::appName)
        .About("this app's name in the parent's records")
    .Field("loginBlocker", &LoginManager::loginBlocker)
        .About("covers the screen until the remembered sign-in is checked")
    .Field("loadingBlocker", &LoginManager::loadingBlocker)
        .About("covers the screen while the child's progress is read")
    .Field("switchingChild", &LoginManager::switchingChild)
        .About("the screen opens on the choice of child")
    .Op("LoginParent", &LoginManager::LoginParent)
    .Op("RecheckChild", &LoginManager::RecheckChild)
    .Op("SwitchChild", &LoginManager::SwitchChild)
    .Op("FinishedSwitchingChild", &LoginManager::FinishedSwitchingChild)
    .Op("LoginDone", &LoginManager::LoginDone);

// A reference that resolves to nothing is passed over, so a scene may leave out a button, panel or
// blocker.
void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->SetActive(active);
}

std::string FieldText(const Ref<InputField>& field) {
    const InputField* f = field.get();
    return f ? f->text : std::string();
}

// Characters, not bytes: a password's length as the parent counts it.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    // In UTF-8 a continuation byte has the top bits 10, so masking with 0xC0 gives 0x80 and it is
    // not counted. "é" is the bytes C3 A9: C3 counts, A9 does not, which makes one character.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Precondition: a parent is signed in, since the optional is dereferenced without a check. The
// reference points into the shared state, so copy the id if it is needed after the parent may have
// changed.
const std::string& Uid() { return ParentData::state().parent->userId; }

}  // namespace

// Asks for the runtime itself instead of using Slot(), so that a call without a current runtime
// gives null.
LoginManager* LoginManager::instance() {
    Runtime* runtime = Runtime::CurrentOrNull();
    return runtime ? runtime->Global<LoginManagerSlot>().instance.get() : nullptr;
}

const std::string& LoginManager::AppName() { return Slot().appName; }

void LoginManager::UseAppName(const std::string& name) { Slot().appName = name; }

void LoginManager::SetUpBackend() {
    ParentData::State& s = ParentData::state();
    std::string error;
    std::optional<backend::AppSettings> settings = backend::LoadAppSettings(&error);
    // Unreadable settings are logged and replaced by default ones, so the handles below are still
    // filled in.
    if (!settings) {
        LogError("Parent sign-in: " + error);
        settings = backend::AppSettings{};
    }
    backend::BackendApp& app = backend::BackendApp::Create(*settings, kBackendName);
    s.auth = app.auth();
    s.db = app.database();
}

void LoginManager::Awake() {
    backend::BackendApp::DefaultInstance();
    // A newer screen simply takes the slot over from an older one.
    Slot().instance = Ref<LoginManager>(this);
    Slot().appName = appName;
    const ParentData::State& s = ParentData::state();
    // On the first screen of a run auth is still unset, so the sign-in button shows until Start
    // has looked for a remembered user. On a later screen both values are there and the buttons
    // are right at once.
    ShowSignedIn(s.auth && s.parent);
}

void LoginManager::OnDestroy() {
    // Clears the slot only if it still names this screen. When a new screen has woken before the
    // old one is destroyed, the slot already belongs to the new one and must stay.
    if (Slot().instance.raw() == this) Slot().instance.reset();
}

void LoginManager::ShowSignedIn(bool signedIn) {
    SetActive(loginBtn, !signedIn);
    SetActive(childSelectBtn, signedIn);
}

void LoginManager::Start() {
    ParentData::State& s = ParentData::state();
    // The flag is kept for the run, so a later screen neither creates the backend again nor
    // repeats the queries; Awake has already set its buttons.
    if (s.loginDone) return;

    SetUpBackend();
    s.parent = s.auth->currentUser();
    if (s.parent) {
        ShowSignedIn(true);
        OnSignedIn();
    } else {
        ShowSignedIn(false);
        // Nobody is remembered, so there is nothing to wait for and the start-up check ends here,
        // which uncovers the form.
        LoginDone();
    }
}

// The field checks apply only while no parent is signed in. They run in order, and the first that
// fails shows its message and ends the attempt before anything is sent.
void LoginManager::LoginParent() {
    LogInfo("login started");
    if (Text* message = errorMessage.get()) message->gameObject()->SetActive(false);

    const ParentData::State& s = ParentData::state();
    const bool signedIn = s.parent.has_value();
    const std::string email = FieldText(emailIF);
    const std::string password = FieldText(pwordIF);
    if (email.empty() && !signedIn) {
        DisplayErrorPopup("Invalid email", "Please enter a valid email.");
        return;
    }
    // Refuses only text that has neither sign: "anna" is turned down here, while "anna@home" goes
    // on to the backend, which decides.
    if (email.find('@') == std::string::npos && email.find('.') == std::string::npos && !signedIn) {
        DisplayErrorPopup("Invalid email", "Please verify your email address");
        return;
    }
    // Seven characters are refused and eight pass. Seven "é" are 14 bytes but still count as
    // seven.
    if (!signedIn && CharacterCount(password) <= 7) {
        DisplayErrorPopup("Invalid password", "Please enter a password that is at least 8 characters.");
        return;
    }
    // The handle is set by SetUpBackend, which Start calls, so a press that comes earlier ends
    // here.
    if (!s.auth) {
        LogError("Parent sign-in is not ready yet: the backend has not been set up");
        return;
    }
    LogInfo("before submit");
    // The callback holds a Ref and not a bare pointer, because the screen may be destroyed before
    // the backend answers; get() then gives null and the screen's part is skipped.
    s.auth->SignInWithEmailAndPassword(email, password).ContinueWith([self = Ref<LoginManager>(this)](const Task<User>& task) {
        LogInfo("submitted");
        if (task.IsCanceled()) {
            LogInfo("cancelled");
            return;
        }
        if (task.IsFaulted()) {
            LogWarning("faulted");
            if (LoginManager* screen = self.get()) screen->HandleLoginFailure(task.Error());
            return;
        }
        // The sign-in holds for the process even if the screen has gone meanwhile.
        ParentData::state().parent = task.Result();
        LogInfo("login success");
        if (LoginManager* screen = self.get()) screen->OnSignedIn();
    });
}

void LoginManager::HandleLoginFailure(const std::string& failure) {
    // Recognises an unknown account by the wording of the backend's error, so this text must match
    // what the backend sends. Other failures leave the error text hidden.
    if (failure.find("There is no user record corresponding to this identifier") == std::string::npos) return;
    DisplayErrorPopup("Account not found",
                      "We were unable to locate the account, please verify your information or create your account in "
                      "the parent portal.");
}

void LoginManager::DisplayErrorPopup(const std::string& /*header*/, const std::string& message) {
    Text* text = errorMessage.get();
    if (!text) return;
    text->text = message;
    text->gameObject()->SetActive(true);
}

// The owned-apps record and the child list are fetched side by side.
void LoginManager::OnSignedIn() {
    RecordOwnedApp();
    LoadChildren();
}

// Notes in the parent's "Apps" documents that the parent has this app. Nothing waits on it.
void LoginManager::RecordOwnedApp() {
    const ParentData::State& s = ParentData::state();
    // Copied, because the callback writes this id into a new document after this method has
    // returned.
    const std::string uid = Uid();
    s.db->Collection("Apps").WhereEqualTo("ParentId", uid).Get().ContinueWith([uid](const Task<QuerySnapshot>& task) {
        if (task.IsCanceled() || task.IsFaulted()) {
            LogWarning("Reading the parent's apps failed: " + task.Error());
            return;
        }
        // Taken from the slot and not from the screen, which may be gone by now.
        const std::string& name = AppName();
        const std::vector<backend::DocumentSnapshot>& documents = task.Result().documents;
        if (documents.empty()) {
            // The handle is looked up again, as the state may hold none when the answer arrives.
            if (const auto& db = ParentData::state().db)
                db->Collection("Apps").Document().Set({{name, "owned"}, {"ParentId", uid}});
            return;
        }
        // Documents that already have a field with the app's name are left alone, so signing in
        // again writes nothing to them.
        for (const backend::DocumentSnapshot& document : documents)
            if (!document.fields.contains(name)) document.reference.Set({{name, "owned"}});
    });
}

void LoginManager::LoadChildren() {
    ParentData::State& s = ParentData::state();
    // Emptied before the query, because the callback only appends; a second sign-in would
    // otherwise list the children twice.
    s.children.clear();
    const std::string remembered = CurrentPrefs().GetString(kLastSelectedChild, "");
    s.db->Collection("ChildInfo").WhereEqualTo("ParentId", Uid()).Get().ContinueWith(
        [self = Ref<LoginManager>(this), remembered](const Task<QuerySnapshot>& task) {
            if (task.IsCanceled() || task.IsFaulted()) {
                LogWarning("Reading the parent's children failed: " + task.Error());
                return;
            }
            const std::vector<backend::DocumentSnapshot>& documents = task.Result().documents;
            LogInfo("Children found: " + std::to_string(documents.size()));
            if (documents.empty()) return;
            std::vector<ChildData>& children = ParentData::state().children;
            for (size_t i = 0; i < documents.size(); ++i) {
                const backend::DocumentSnapshot& document = documents[i];
                // With no child remembered, the first document in query order becomes the
                // remembered one. PopulateChildList reads the preference afresh and so marks that
                // child's slot.
                if (i == 0 && remembered.empty()) CurrentPrefs().SetString(kLastSelectedChild, document.id);
                const auto nick = document.fields.find("ChildNick");
                // A child without a nickname has no text for a slot and is left out, so the list
                // can be shorter than the number of documents logged above.
                if (nick == document.fields.end()) continue;
                children.push_back({backend::TextOf(nick->second), document.id});
            }
            // The list is in ParentData by now, so it stays available even without a screen to
            // show it.
            if (LoginManager* screen = self.get()) screen->PopulateChildList();
        });
}

void LoginManager::PopulateChildList() {
    LogInfo("Populating list");
    const std::vector<ChildData>& children = ParentData::state().children;
    if (Transform* holder = childListHolder.get()) {
        const std::vector<Transform*> slots = holder->children();
        for (size_t i = 0; i < slots.size(); ++i) {
            GameObject* slot = slots[i]->gameObject();
            // The slots are those the scene provides; none are created. With five slots and three
            // children, slots 0 to 2 are filled and 3 and 4 hidden. With seven children the last
            // two get no slot.
            if (i >= children.size()) {
                slot->SetActive(false);
                continue;
            }
            LogInfo("Adding child");
            const std::string last = CurrentPrefs().GetString(kLastSelectedChild, "");
            if (ChildBox* box = slot->GetComponent<ChildBox>())
                box->SetupBox(children[i], last == children[i].childDocId);
            else
                LogWarning("Child slot " + slot->Path() + " has no ChildBox");
            slot->SetActive(true);
        }
    }
    SetActive(loginPanel, false);
    SetActive(childPanel, true);
    ShowSignedIn(true);

    ProgressManager* manager = ProgressManager::instance();
    if (!manager) {
        LogError("No ProgressManager: the child's progress is not read");
        return;
    }
    // The second reading is started from the first one's callback, which keeps the two in order.
    // The manager is fetched again there because it may have gone in between.
    manager->RetrieveChildsProgress([] {
        if (ProgressManager* again = ProgressManager::instance()) again->RetrieveChildAppProgress();
    });
}

void LoginManager::SetSelectedChild(GameObject* slot, const std::string& childId) {
    ParentData::State& s = ParentData::state();
    // Choosing the current child again must change nothing: going on would drop the loaded record
    // and read it anew. The slot may be null, in which case the child's id alone decides.
    if ((slot && selectedChild.get() == slot) || childId == s.childDocumentId) return;
    // The old slot is repainted before selectedChild is overwritten, as that reference is the only
    // way back to it from here.
    if (GameObject* previous = selectedChild.get())
        if (ChildBox* box = previous->GetComponent<ChildBox>()) box->SetBaseColor();
    selectedChild = Ref<GameObject>(slot);
    if (slot)
        if (ChildBox* box = slot->GetComponent<ChildBox>()) box->SetSelectedColor();
    CurrentPrefs().SetString(kLastSelectedChild, childId);
    // Set before ClearChildData, which starts the next reading at once and needs the state to name
    // the new child.
    s.childDocumentId = childId;
    // Makes the next LoginDone lift the loading blocker shown below.
    switchingChild = true;
    SetActive(loadingBlocker, true);
    ParentData::ClearChildData();
}

// While a child is being switched, only the loading blocker goes. Otherwise this marks the
// start-up check as finished for the run, which makes Start on later screens return early.
void LoginManager::LoginDone() {
    if (switchingChild) {
        SetActive(loadingBlocker, false);
        return;
    }
    ParentData::state().loginDone = true;
    SetActive(loginBlocker, false);
}

// Repaints every box from the child id in ParentData and points selectedChild at the match. A new
// screen thus regains the selection made on an earlier one. If no box matches, selectedChild keeps
// its value.
void LoginManager::RecheckChild() {
    const ParentData::State& s = ParentData::state();
    if (!s.auth || !s.auth->currentUser()) return;
    Transform* holder = childListHolder.get();
    const std::vector<ChildBox*> boxes = holder ? holder->gameObject()->GetComponentsInChildren<ChildBox>() : std::vector<ChildBox*>();
    LogInfo("Child boxes: " + std::to_string(boxes.size()));
    for (ChildBox* box : boxes) {
        if (box->CheckId(s.childDocumentId)) {
            box->SetSelectedColor();
            selectedChild = Ref<GameObject>(box->gameObject());
        } else {
            box->SetBaseColor();
        }
    }
}

void LoginManager::SwitchChild() {
    SetActive(loginDialog, true);
    SetActive(loginPanel, false);
    SetActive(childPanel, true);
    RecheckChild();
}

void LoginManager::FinishedSwitchingChild() { SetActive(loginDialog, false); }

}  // namespace lp
