#pragma once
// LoginManager: the sign-in screen. A parent signs in with e-mail and password; the app notes
// that the parent has this app, lists the parent's children and selects one, whose progress is
// then read. The sign-in state lives in ParentData for the process, so a return to the screen
// only refreshes its buttons.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace lp {

class InputField;
class Text;

class LoginManager : public Component {
public:
    static constexpr const char* kBackendName = "Secondary";
    static constexpr const char* kLastSelectedChild = "LastSelectedChild";

    Ref<InputField> emailIF;
    Ref<InputField> pwordIF;
    Ref<Text> errorMessage;  // hidden until an error is shown
    Ref<GameObject> loginBtn;        // shown while no parent is known
    Ref<GameObject> childSelectBtn;  // shown while a parent is known
    Ref<GameObject> loginDialog;
    Ref<GameObject> loginPanel;
    Ref<GameObject> childPanel;
    Ref<Transform> childListHolder;  // parent of the child slots, one ChildBox each
    Ref<GameObject> selectedChild;
    std::string appName;  // this app's name in the backend documents
    Ref<GameObject> loginBlocker;    // hidden when the start-up check has finished
    Ref<GameObject> loadingBlocker;  // shown while the selected child's progress is read
    bool switchingChild = false;

    // The last sign-in screen created; nullptr once it is gone.
    static LoginManager* instance();
    // appName of the last sign-in screen created, also after it is gone.
    static const std::string& AppName();
    // The app's name where the parent signs in without the screen (the player's --sign-in).
    static void UseAppName(const std::string& appName);
    // The backend the sign-in talks to, made once from the app's settings.
    static void SetUpBackend();

    void LoginParent();
    void RecheckChild();
    // Opens the child list on the dialog, with the selected child marked.
    void SwitchChild();
    // Closes the dialog.
    void FinishedSwitchingChild();

    void LoginDone();
    void SetSelectedChild(GameObject* slot, const std::string& childId);
    // Shows the message in errorMessage; the header is not shown.
    void DisplayErrorPopup(const std::string& header, const std::string& message);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnSignedIn();
    void RecordOwnedApp();
    void LoadChildren();
    void PopulateChildList();
    void HandleLoginFailure(const std::string& failure);
    void ShowSignedIn(bool signedIn);
};

}  // namespace lp
