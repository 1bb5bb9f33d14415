// The parents' portal's calls: registration by mail, children, progress, export and deletion.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "server/server_fixture.h"

namespace lp::test {
namespace {

using PortalApi = ServerTest;

// Reads each .eml file in the outbox. With the error code passed in, a folder that does not exist
// gives an empty list instead of an exception. Directory order is unspecified, so a test with
// several mails must tell them apart by content, not by index.
std::vector<std::string> Mails(const std::filesystem::path& outbox) {
    std::vector<std::string> mails;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outbox, ec)) {
        if (entry.path().extension() != ".eml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        mails.push_back(text.str());
    }
    return mails;
}

// Returns the token of the first link, or an empty string when the mail has none; callers check
// the length to catch that. Matching ends at the first character outside letters, digits, - and _,
// so a line break after the link is not taken along.
std::string LinkToken(const std::string& mail) {
    std::smatch match;
    return std::regex_search(mail, match, std::regex("#verify=([A-Za-z0-9_-]+)")) ? match[1].str() : "";
}

TEST_P(PortalApi, RegistrationIsConfirmedByTheLinkInTheMail) {
    ASSERT_EQ(Client().Post("/register", {{"email", "short@example.org"}, {"password", "seven77"}}).status, 400);
    const Reply registered = Client().Post("/register", {{"email", "Family@Example.org"}, {"password", "password123"}});
    ASSERT_EQ(registered.status, 202) << registered.text;
    const std::vector<std::string> mails = Mails(outbox());
    // Exactly one mail also shows that the registration refused above, with its seven-character
    // password, sent none.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: Family@Example.org\r\n"), std::string::npos);
    const std::string token = LinkToken(mails[0]);
    ASSERT_EQ(token.size(), 43u);
    EXPECT_NE(mails[0].find("http://127.0.0.1:" + std::to_string(Server().port()) + "/#verify="), std::string::npos);
    // Masks the mode down to the read bit for other users, which must be clear because the file
    // holds a working link.
    EXPECT_EQ(std::filesystem::status(outbox() / std::filesystem::directory_iterator(outbox())->path().filename()).permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // The first character becomes one that surely differs but is still in the token's alphabet, so
    // the refusal is about the value and not the form. The real token is tried afterwards, which
    // shows that a wrong guess does not use it up.
    std::string altered = token;
    altered[0] = altered[0] == 'A' ? 'B' : 'A';
    EXPECT_EQ(Client().Post("/verify", {{"token", altered}}).status, 400);
    const Reply verified = Client().Post("/verify", {{"token", token}});
    ASSERT_EQ(verified.status, 200) << verified.text;
    // The reply keeps the spelling given at registration, while the sign-in below finds the
    // account in small letters: the lookup ignores case, the stored address keeps it.
    EXPECT_EQ(verified.body["email"], "Family@Example.org");
    EXPECT_EQ(Client().Post("/verify", {{"token", token}}).status, 400);  // once only
    EXPECT_EQ(SignIn("family@example.org").email, "Family@Example.org");

    // Registering a taken address answers the same and changes nothing; the owner gets a note.
    EXPECT_EQ(Client().Post("/register", {{"email", "family@example.org"}, {"password", "another-password"}}).status, 202);
    EXPECT_EQ(Mails(outbox()).size(), 2u);
    // The account was confirmed with password123; the password sent with the second registration
    // must not have replaced it.
    EXPECT_EQ(Client().Post("/sign-in", {{"email", "family@example.org"}, {"password", "another-password"}}).status, 401);
    // The log never holds the link's token.
    EXPECT_EQ(Server().AccessLog().find(token), std::string::npos);
}

TEST_P(PortalApi, WhoeverRegisteredAnAddressFirstCannotKeepTheAccount) {
    // Someone registers another's address with a password of theirs; its owner registers too,
    // and confirms with the link of their own registration.
    ASSERT_EQ(Client().Post("/register", {{"email", "owner@example.org"}, {"password", "squatter-password"}}).status, 202);
    // Read while there is a single mail, so this link is known to belong to the first
    // registration.
    const std::vector<std::string> first = Mails(outbox());
    ASSERT_EQ(first.size(), 1u);
    const std::string squattersLink = LinkToken(first[0]);
    ASSERT_EQ(Client().Post("/register", {{"email", "owner@example.org"}, {"password", "owners-password"}}).status, 202);
    std::string ownersLink;
    // Finds the second mail as the one whose link differs, since the order of Mails() says nothing
    // about age. A second mail without a link would leave the string empty and fail the length
    // check.
    for (const std::string& mail : Mails(outbox()))
        if (LinkToken(mail) != squattersLink) ownersLink = LinkToken(mail);
    ASSERT_EQ(ownersLink.size(), 43u);

    ASSERT_EQ(Client().Post("/verify", {{"token", ownersLink}}).status, 200);
    // A password belongs to its own registration, not to the address: confirming the second link
    // puts owners-password in force, and the first one is refused.
    EXPECT_EQ(Client().Post("/sign-in", {{"email", "owner@example.org"}, {"password", "squatter-password"}}).status, 401);
    EXPECT_EQ(SignIn("owner@example.org", "owners-password").email, "owner@example.org");
    // The other registration's link is dead now.
    EXPECT_EQ(Client().Post("/verify", {{"token", squattersLink}}).status, 400);
}

TEST_P(PortalApi, ChildrenAreAddedRenamedShownExportedAndDeleted) {
    const Parent p = NewParent("kids@example.org");
    const Parent other = NewParent("neighbour@example.org");
    const Reply added = Client().Post("/children", {{"nick", "  Mia  "}}, p.token);
    ASSERT_EQ(added.status, 201) << added.text;
    EXPECT_EQ(added.body["nick"], "Mia");
    const std::string mia = added.body["id"];
    const std::string leo = Client().Post("/children", {{"nick", "Leo"}}, p.token).body["id"];
    // A nick of spaces is empty after the trimming seen above, and 65 characters are too many.
    // Neither call may add a child, which the count of two below confirms.
    EXPECT_EQ(Client().Post("/children", {{"nick", "   "}}, p.token).status, 400);
    EXPECT_EQ(Client().Post("/children", {{"nick", std::string(65, 'x')}}, p.token).status, 400);
    EXPECT_EQ(Client().Patch("/children/" + mia, {{"nick", "Mia R."}}, p.token).status, 200);

    // What the app writes for a child, as it writes it.
    const std::string record = R"({"Experiments":{"Moon":{"TotalExperiments":66,"ExperimentViewedList":["crater","orbit"]},)"
                               R"("Stars":{"TotalExperiments":100,"ExperimentViewedList":["shine"]}},"TotalProgress":42,"CurrentTotalCount":3})";
    // Experiments is sent as one string of JSON text, not as a nested object, so the progress call
    // has to parse it before it can list Moon and Stars.
    ASSERT_EQ(SetMerge(p, "AppExpProgress", "exp1", {{"ParentId", p.uid}, {"ChildId", mia}, {"AppId", "SpaceBook"}, {"Experiments", record}}).status, 200);
    ASSERT_EQ(SetMerge(p, "AppProgress", "all1", {{"ParentId", p.uid}, {"ChildId", mia}, {"SpaceBook", 42}}).status, 200);
    // Same parent, other child: this document must stay out of Mia's progress and export, and must
    // survive her deletion.
    ASSERT_EQ(SetMerge(p, "AppProgress", "all2", {{"ParentId", p.uid}, {"ChildId", leo}, {"SpaceBook", 7}}).status, 200);

    const Reply children = Client().Get("/children", p.token);
    ASSERT_EQ(children.status, 200);
    ASSERT_EQ(children.body["children"].size(), 2u);
    EXPECT_EQ(Client().Get("/children", other.token).body["children"].size(), 0u);

    const Reply progress = Client().Get("/children/" + mia + "/progress", p.token);
    ASSERT_EQ(progress.status, 200) << progress.text;
    EXPECT_EQ(progress.body["child"]["nick"], "Mia R.");
    ASSERT_EQ(progress.body["subjects"].size(), 1u);
    const Json& subject = progress.body["subjects"][0];
    EXPECT_EQ(subject["app"], "SpaceBook");
    // 42 stands both in the record's TotalProgress and in the AppProgress document, so the two
    // must be changed together here.
    EXPECT_EQ(subject["percent"], 42);
    ASSERT_EQ(subject["experiments"].size(), 2u);
    // Compares the whole object, so an extra or missing field fails too. TotalExperiments comes
    // back as percent and ExperimentViewedList as steps, in the order written.
    EXPECT_EQ(subject["experiments"][0], Json({{"name", "Moon"}, {"percent", 66}, {"steps", {"crater", "orbit"}}}));
    EXPECT_EQ(subject["experiments"][1]["name"], "Stars");

    // Another parent cannot see, rename, export or delete the child: it is unknown to them.
    EXPECT_EQ(Client().Get("/children/" + mia + "/progress", other.token).status, 404);
    EXPECT_EQ(Client().Get("/children/" + mia + "/export", other.token).status, 404);
    EXPECT_EQ(Client().Patch("/children/" + mia, {{"nick", "Taken"}}, other.token).status, 404);
    EXPECT_EQ(Client().Delete("/children/" + mia, other.token).status, 404);

    // The child is still there for its own parent, so the refused deletion just above had no
    // effect.
    const Reply exported = Client().Get("/children/" + mia + "/export", p.token);
    ASSERT_EQ(exported.status, 200);
    std::set<std::string> names;
    // Joins collection and id, since an id alone does not say which collection it is from, and
    // uses a set so that the order of the export does not matter.
    for (const Json& document : exported.body["documents"]) names.insert(document["collection"].get<std::string>() + "/" + document["id"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"ChildInfo/" + mia, "AppExpProgress/exp1", "AppProgress/all1"}));

    // Deleting a child takes all their data and nothing else.
    EXPECT_EQ(Client().Delete("/children/" + mia, p.token).status, 204);
    EXPECT_EQ(Client().Get("/children/" + mia + "/progress", p.token).status, 404);
    EXPECT_EQ(Client().Get("/documents/AppExpProgress/exp1", p.token).status, 404);
    EXPECT_EQ(Client().Get("/documents/AppProgress/all1", p.token).status, 404);
    EXPECT_EQ(Client().Get("/documents/AppProgress/all2", p.token).status, 200);
    EXPECT_EQ(Client().Get("/children", p.token).body["children"].size(), 1u);
}

TEST_P(PortalApi, ChangingThePasswordEndsOtherSessions) {
    const Parent here = NewParent("change@example.org");
    // NewParent has already signed in once, so this gives the same account a second live token.
    const Parent phone = SignIn("change@example.org");
    EXPECT_EQ(Client().Post("/password", {{"currentPassword", "wrong-one"}, {"newPassword", "a-new-password"}}, here.token).status, 401);
    EXPECT_EQ(Client().Post("/password", {{"currentPassword", "password123"}, {"newPassword", "short"}}, here.token).status, 400);
    // The old password is still accepted as the current one, so neither of the two refused calls
    // changed it.
    EXPECT_EQ(Client().Post("/password", {{"currentPassword", "password123"}, {"newPassword", "a-new-password"}}, here.token).status, 204);
    EXPECT_EQ(Client().Get("/session", here.token).status, 200);
    EXPECT_EQ(Client().Get("/session", phone.token).status, 401);
    EXPECT_EQ(Client().Post("/sign-in", {{"email", "change@example.org"}, {"password", "password123"}}).status, 401);
    EXPECT_EQ(SignIn("change@example.org", "a-new-password").uid, here.uid);
}

TEST_P(PortalApi, GuessingTheCurrentPasswordBacksOffLikeSigningIn) {
    const Parent p = NewParent("guessed@example.org");
    // Five wrong guesses are still answered 401; the wait shows from the next call on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Client().Post("/password", {{"currentPassword", "guess-" + std::to_string(i)}, {"newPassword", "a-new-password"}}, p.token).status, 401);
    // The current password is right this time and the answer is still 429: during a wait, knowing
    // the password does not help.
    const Reply throttled = Client().Post("/password", {{"currentPassword", "password123"}, {"newPassword", "a-new-password"}}, p.token);
    EXPECT_EQ(throttled.status, 429);
    EXPECT_FALSE(throttled.retryAfter.empty());
    // Failures made through /password hold up /sign-in as well, so switching between the two calls
    // gains no extra guesses.
    EXPECT_EQ(Client().Post("/sign-in", {{"email", "guessed@example.org"}, {"password", "password123"}}).status, 429);
}

// Runs each test above once per store, with names ending in /Sqlite and /Postgres. Where
// PostgreSQL cannot start, SetUp skips the second run.
INSTANTIATE_TEST_SUITE_P(Stores, PortalApi, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace lp::test
