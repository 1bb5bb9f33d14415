// The sign-in screen through real frames over a MemoryStore: the form's checks and messages,
// signing in, the owned-apps record, the child list and its slots, selecting a child, and what
// a return to the screen does.
#include "app/account/login_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "app/account/account_fixture.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using backend::Fields;

constexpr Color kSelected{0.f, 1.f, 46.f / 255.f, 1.f};

class LoginManagerTest : public test::AccountTest {
protected:
    // Walks the log once and keeps the lines whose whole text equals a wanted one. The result is
    // in log order, whatever order the texts are asked in, and a text logged twice comes back
    // twice, so one comparison checks order and repetition together.
    std::vector<std::string> InfoLines(std::initializer_list<const char*> wanted) {
        std::vector<std::string> out;
        for (const LogLine& line : runtime.log().Lines())
            for (const char* w : wanted)
                if (line.text == w) out.push_back(line.text);
        return out;
    }
    std::vector<std::string> Nicks() {
        std::vector<std::string> out;
        for (const ChildData& c : ParentData::state().children) out.push_back(c.childNickName);
        return out;
    }
    std::string LastSelected() { return runtime.prefs().GetString(LoginManager::kLastSelectedChild, "(none)"); }
};

// One row of form input and its outcome. signedIn puts a remembered parent in the store before the
// screen loads; sent and message are independent, since a request that goes out can still end in a
// message.
struct FormCase {
    std::string what;
    std::string email, password;
    bool signedIn;
    bool sent;            // the sign-in request goes out
    std::string message;  // shown afterwards; empty: none
    friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.what; }
};

constexpr const char* kNoAccount =
    "We were unable to locate the account, please verify your information or create your account in the parent portal.";

class LoginFormTest : public LoginManagerTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(LoginFormTest, ChecksTheFormInOrder) {
    const FormCase& c = GetParam();
    if (c.signedIn) store->Remember(test::kParentEmail);
    // Both extra accounts have an eight-character password, so rows that pass the form with them
    // sign in and leave no message; a popup in such a row would mean the form had refused the
    // input.
    store->AddAccount("parent.example", "12345678", "P2");
    store->AddAccount("ééé@x", "ééééééé8", "P3");
    LoadScreen();
    Settle();
    // An older popup is put up first. A row that expects no message thus also proves that
    // submitting takes the old one down, not merely that none was raised.
    screen->DisplayErrorPopup("Old", "an earlier message");
    SignIn(c.email, c.password);
    Settle();
    EXPECT_EQ(Logged(LogLevel::Info, "before submit"), c.sent);
    EXPECT_EQ(store->signIns, c.sent ? 1 : 0);
    EXPECT_EQ(ErrorShown(), !c.message.empty());
    if (!c.message.empty()) {
        EXPECT_EQ(ErrorText(), c.message);
    }
    EXPECT_EQ(screen->emailIF->text, c.email) << "the form is left as it was";
}

// The e-mail check asks for an at sign or a dot, not both: "parent.example" goes out and
// "parentexample" does not. Password length is counted in characters: seven é take 14 bytes in
// UTF-8 and are refused, while an added 8 makes eight characters in 15 bytes, which are sent. For
// a signed-in parent the checks are skipped, so the empty form reaches the store and comes back as
// an unknown account.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoginFormTest,
    ::testing::Values(
        FormCase{"empty e-mail", "", "12345678", false, false, "Please enter a valid email."},
        FormCase{"neither at nor dot", "parentexample", "12345678", false, false, "Please verify your email address"},
        FormCase{"only a dot passes", "parent.example", "12345678", false, true, ""},
        FormCase{"no password", "parent@example.com", "", false, false, "Please enter a password that is at least 8 characters."},
        FormCase{"seven characters", "parent@example.com", "1234567", false, false,
                 "Please enter a password that is at least 8 characters."},
        FormCase{"seven characters in more bytes", "ééé@x", "ééééééé", false, false,
                 "Please enter a password that is at least 8 characters."},
        FormCase{"eight characters are sent", "ééé@x", "ééééééé8", false, true, ""},
        FormCase{"unknown account", "who@example.com", "12345678", false, true, kNoAccount},
        FormCase{"signed in: an empty form is sent", "", "", true, true, kNoAccount}),
    test::CaseName());

TEST_F(LoginManagerTest, SigningInRecordsTheAppListsTheChildrenAndSelectsTheFirst) {
    AddChildren({"Ada", "Ben"});
    LoadScreen();
    Settle();
    EXPECT_TRUE(Shown(screen->loginBtn));
    EXPECT_FALSE(Shown(screen->childSelectBtn));
    EXPECT_TRUE(ParentData::state().loginDone) << "no one remembered: the start-up check is done";
    EXPECT_FALSE(Shown(screen->loginBlocker));

    SignIn(test::kParentEmail, test::kParentPassword);
    Settle();
    // "Adding child" is expected twice, once each for Ada and Ben. None of these lines may come
    // from the start-up check before the sign-in, or the list would be longer.
    EXPECT_THAT(InfoLines({"login started", "before submit", "submitted", "login success", "Populating list", "Adding child"}),
                ElementsAre("login started", "before submit", "submitted", "login success", "Populating list", "Adding child",
                            "Adding child"));
    for (const LogLine& line : runtime.log().Lines()) EXPECT_THAT(line.text, ::testing::Not(::testing::HasSubstr(test::kParentPassword)));

    const std::vector<Fields> apps = store->Where("Apps", "ParentId", test::kParentUid);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0], (Fields{{"Lumi", "owned"}, {"ParentId", test::kParentUid}}));

    EXPECT_THAT(Nicks(), ElementsAre("Ada", "Ben"));
    EXPECT_EQ(LastSelected(), "C1");
    EXPECT_EQ(ParentData::state().childDocumentId, "C1");
    EXPECT_EQ(SlotColor(0), kSelected);
    EXPECT_EQ(SlotColor(1), Color::white);
    EXPECT_EQ(Box(0)->childNickTxt->text, "Ada");
    EXPECT_TRUE(Slot(1)->gameObject()->activeSelf());
    EXPECT_FALSE(Slot(2)->gameObject()->activeSelf());
    EXPECT_EQ(screen->selectedChild.get(), Slot(0)->gameObject());
    EXPECT_FALSE(Shown(screen->loginPanel));
    EXPECT_TRUE(Shown(screen->childPanel));
    EXPECT_FALSE(Shown(screen->loginBtn));
    EXPECT_TRUE(Shown(screen->childSelectBtn));
    EXPECT_TRUE(screen->switchingChild);
    EXPECT_FALSE(Shown(screen->loadingBlocker)) << "both read chains ended in LoginDone";
    EXPECT_TRUE(ParentData::state().childAppProgress);
}

// A wrong password and an unknown account end differently: the first leaves a warning in the log
// and no popup, the second raises the popup. The wrong password goes first, while no popup has
// been shown yet, so ErrorShown() can be checked as false.
TEST_F(LoginManagerTest, FailedSignInsShowOnlyTheAccountNotFoundMessage) {
    LoadScreen();
    Settle();
    SignIn(test::kParentEmail, "wrong password");
    Settle();
    EXPECT_TRUE(Logged(LogLevel::Warning, "faulted"));
    EXPECT_FALSE(ErrorShown());
    EXPECT_FALSE(ParentData::state().parent);
    EXPECT_TRUE(Shown(screen->loginPanel));

    SignIn("nobody@example.com", "12345678");
    Settle();
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(ErrorText(), kNoAccount);
    EXPECT_EQ(screen->emailIF->text, "nobody@example.com");
    EXPECT_EQ(store->queries, 0) << "nothing is read for a failed sign-in";
}

// Three documents, one for each situation: X1 is this parent's and lacks the app, X2 has it
// already, X3 belongs to another parent. Only X1 may change, and since the parent has documents,
// no fourth one may be made.
TEST_F(LoginManagerTest, TheAppIsAddedToEachAppsDocumentThatLacksIt) {
    store->Document("Apps", "X1") = {{"ParentId", test::kParentUid}, {"Other", "owned"}};
    store->Document("Apps", "X2") = {{"ParentId", test::kParentUid}, {"Lumi", "owned"}};
    store->Document("Apps", "X3") = {{"ParentId", "someone else"}};
    RememberParentWithChildren({"Ada"});
    LoadScreen();
    Settle();
    EXPECT_EQ(store->documents["Apps"]["X1"], (Fields{{"ParentId", test::kParentUid}, {"Other", "owned"}, {"Lumi", "owned"}}));
    EXPECT_EQ(store->documents["Apps"].size(), 3u) << "no new document";
    // The write log is asked because rewriting X2 with the same value would leave its fields equal
    // and pass unnoticed.
    EXPECT_EQ(std::count(store->writeLog.begin(), store->writeLog.end(), "Apps/X2"), 0);
    EXPECT_EQ(store->documents["Apps"]["X3"], (Fields{{"ParentId", "someone else"}}));
}

// The nullptr makes a child without a name. Of four children three remain in ParentData, and the
// two slots show the first two of those: Cy moves up to slot 1 rather than leaving a gap for the
// unnamed child, and Dee stays in the list without a slot.
TEST_F(LoginManagerTest, OnlyNamedChildrenAreListedAndOnlyAsManyAsThereAreSlots) {
    RememberParentWithChildren({"Ada", nullptr, "Cy", "Dee"});
    LoadScreen(2);
    Settle();
    EXPECT_THAT(Nicks(), ElementsAre("Ada", "Cy", "Dee"));
    EXPECT_EQ(Box(0)->childNickTxt->text, "Ada");
    EXPECT_EQ(Box(1)->childNickTxt->text, "Cy");
    EXPECT_TRUE(Slot(0)->gameObject()->activeSelf());
    EXPECT_TRUE(Slot(1)->gameObject()->activeSelf());
}

TEST_F(LoginManagerTest, TheRememberedChildIsSelectedAndSelectingItAgainDoesNothing) {
    runtime.prefs().SetString(LoginManager::kLastSelectedChild, "C2");
    RememberParentWithChildren({"Ada", "Ben"});
    LoadScreen();
    Settle();
    EXPECT_EQ(ParentData::state().childDocumentId, "C2");
    EXPECT_EQ(LastSelected(), "C2") << "a stored choice is not replaced by the first child";
    EXPECT_EQ(SlotColor(0), Color::white);
    EXPECT_EQ(SlotColor(1), kSelected);

    const int queries = store->queries;
    Box(1)->SelectChild();
    Settle();
    EXPECT_EQ(store->queries, queries);
    EXPECT_FALSE(Shown(screen->loadingBlocker));

    // Another child: colours swap, its progress is read, the blocker comes and goes.
    Box(0)->SelectChild();
    // Checked before Settle, while the reads are still under way; once it has run, the blocker is
    // down and the new child's documents are in.
    EXPECT_TRUE(Shown(screen->loadingBlocker));
    EXPECT_FALSE(ParentData::state().childAppProgress) << "the old child's documents are dropped at once";
    EXPECT_EQ(SlotColor(0), kSelected);
    EXPECT_EQ(SlotColor(1), Color::white);
    EXPECT_EQ(LastSelected(), "C1");
    Settle();
    EXPECT_FALSE(Shown(screen->loadingBlocker));
    // One read chain for the new child makes two queries, for its overall progress and its app
    // progress. The snapshot dates from before the repeated selection above, so this also confirms
    // that the repeat cost none.
    EXPECT_EQ(store->queries, queries + 2);
    EXPECT_EQ(ParentData::state().childAppProgress->at("ChildId"), "C1");

    // RecheckChild marks the selected child again after the colours were disturbed.
    Box(0)->SetBaseColor();
    Box(1)->SetSelectedColor();
    screen->SwitchChild();
    EXPECT_EQ(SlotColor(0), kSelected);
    EXPECT_EQ(SlotColor(1), Color::white);
    EXPECT_TRUE(Shown(screen->childPanel));
    screen->FinishedSwitchingChild();
    EXPECT_FALSE(Shown(screen->loginDialog));
}

TEST_F(LoginManagerTest, AParentWithoutChildrenKeepsTheFormOpenAndTheBlockerUp) {
    LoadScreen();
    Settle();
    // Put up by hand because the start-up check has already taken it down. It then serves as a
    // probe: LoginDone would lower it, so finding it still up after a successful sign-in shows
    // that the empty child list stopped the flow before that call.
    screen->loginBlocker->SetActive(true);
    SignIn(test::kParentEmail, test::kParentPassword);
    Settle();
    EXPECT_TRUE(Logged(LogLevel::Info, "login success"));
    EXPECT_THAT(ParentData::state().children, IsEmpty());
    EXPECT_TRUE(Shown(screen->loginPanel));
    EXPECT_FALSE(Shown(screen->childPanel));
    EXPECT_TRUE(Shown(screen->loginBlocker)) << "LoginDone is not called";
    EXPECT_EQ(LastSelected(), "(none)");
}

// ParentData outlives the screen, so each LoadScreen meets what the visit before left behind. The
// visits have to run in this order, because loginDone becomes true on the second and the third
// depends on it.
TEST_F(LoginManagerTest, ReturningToTheScreenAfterTheStartUpCheckStartsNoRequests) {
    RememberParentWithChildren({"Ada"});
    LoadScreen();
    Settle();
    // First visit: the remembered child was selected automatically, so the check is not done.
    EXPECT_FALSE(ParentData::state().loginDone);
    EXPECT_TRUE(Shown(screen->loginBlocker));

    // Second visit: the child is selected already, no switch, and LoginDone finishes the check.
    LoadScreen();
    Settle();
    EXPECT_FALSE(screen->switchingChild);
    EXPECT_TRUE(ParentData::state().loginDone);
    EXPECT_FALSE(Shown(screen->loginBlocker));

    // Third visit: nothing is asked of the backend; the buttons show the signed-in parent.
    const int queries = store->queries, writes = store->writes;
    LoadScreen();
    Settle();
    EXPECT_EQ(store->queries, queries);
    EXPECT_EQ(store->writes, writes);
    EXPECT_FALSE(Shown(screen->loginBtn));
    EXPECT_TRUE(Shown(screen->childSelectBtn));
}

TEST_F(LoginManagerTest, ReturningSignedOutShowsTheSignInButton) {
    LoadScreen();
    Settle();
    ASSERT_TRUE(ParentData::state().loginDone);
    const int signIns = store->signIns, queries = store->queries;
    LoadScreen();
    Settle();
    EXPECT_TRUE(Shown(screen->loginBtn));
    EXPECT_FALSE(Shown(screen->childSelectBtn));
    EXPECT_EQ(store->signIns, signIns);
    EXPECT_EQ(store->queries, queries);
}

}  // namespace
}  // namespace lp
