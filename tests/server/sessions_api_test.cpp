// Sign-in, sessions and back-off against a real server process.
#include <thread>

#include "server/server_fixture.h"

namespace lp::test {
namespace {

using SessionsApi = ServerTest;

// Follows one token from sign-in to sign-out, then searches the access log. The ASSERT stops the
// test if sign-in fails, since later steps read the token from that reply.
TEST_P(SessionsApi, SignInGivesATokenThatSignOutEnds) {
    const std::string uid = AddParent("Parent@Example.org");
    // E-mails compare with ASCII letters folded and ends trimmed.
    const Reply signIn = Client().Post("/sign-in", {{"email", "  parent@EXAMPLE.org "}, {"password", "password123"}});
    ASSERT_EQ(signIn.status, 200) << signIn.text;
    EXPECT_EQ(signIn.body["uid"], uid);
    EXPECT_EQ(signIn.body["email"], "Parent@Example.org");
    const std::string token = signIn.body["token"];
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    const int64_t expiresAt = signIn.body["expiresAt"];
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Thirty days is 2,592,000 seconds; the 60 either way absorbs the time the request takes.
    EXPECT_NEAR(static_cast<double>(expiresAt - now), 30.0 * 24 * 3600, 60);

    const Reply session = Client().Get("/session", token);
    EXPECT_EQ(session.status, 200);
    // Compares the whole body, so an extra field, such as the token echoed back, would fail here.
    EXPECT_EQ(session.body, Json({{"uid", uid}, {"email", "Parent@Example.org"}}));
    // A second sign-in is a second session: ending one leaves the other.
    const Parent second = SignIn("parent@example.org");
    EXPECT_EQ(Client().PostRaw("/sign-out", "", "application/json", token).status, 204);
    EXPECT_EQ(Client().Get("/session", token).status, 401);
    EXPECT_EQ(Client().Post("/query", {{"collection", "Apps"}, {"filters", Json::array()}}, token).status, 401);
    EXPECT_EQ(Client().Get("/session", second.token).status, 200);

    // Neither the password nor a token reaches the access log.
    const std::string log = Server().AccessLog();
    // Finding the sign-in path first shows that the log was really written and read; without it
    // the absences below would also hold for an empty log.
    EXPECT_NE(log.find("\"/api/v1/sign-in\""), std::string::npos);
    EXPECT_EQ(log.find("password123"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find(second.token), std::string::npos);
    EXPECT_NE(log.find("\"uid\":\"" + uid + "\""), std::string::npos);
}

TEST_P(SessionsApi, TokensThatAreNotSessionsAreRefused) {
    const Parent p = NewParent("tokens@example.org");
    std::string altered = p.token;
    // The replacement differs whatever the original was: 'A' becomes 'B', anything else becomes
    // 'A'. The length and alphabet stay those of a real token, so only its value is wrong.
    altered[0] = altered[0] == 'A' ? 'B' : 'A';
    for (const std::string& token : {std::string(), std::string("x"), altered, p.token + "A", std::string(43, '!')}) {
        const Reply reply = Client().Get("/session", token);
        EXPECT_EQ(reply.status, 401) << token;
        EXPECT_EQ(reply.body["failure"], "Denied");
    }
}

TEST_P(SessionsApi, ASessionEndsWhenItExpires) {
    // Expiry counts whole seconds: a two-second session lasts at least one, time enough to ask.
    Server({"--session-seconds", "2"});
    const Parent p = NewParent("brief@example.org");
    EXPECT_EQ(Client().Get("/session", p.token).status, 200);
    // 3.1 seconds is over a second past the two-second life, so counting in whole seconds cannot
    // keep the session alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    EXPECT_EQ(Client().Get("/session", p.token).status, 401);
    // The fields name the parent's own uid, so the 401 comes from the expired token and not from
    // who owns the document.
    EXPECT_EQ(Client().Post("/set-merge", {{"collection", "Apps"}, {"id", "a"}, {"fields", {{"ParentId", p.uid}}}}, p.token).status, 401);
}

TEST_P(SessionsApi, FailedSignInsBackOffPerEmailAndPerAddress) {
    AddParent("guarded@example.org");
    const auto attempt = [this](const std::string& email, const std::string& password) {
        return Client().Post("/sign-in", {{"email", email}, {"password", password}});
    };
    const Reply unknown = attempt("nobody@example.org", "password123");
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.body["failure"], "NoUser");
    EXPECT_EQ(unknown.body["error"], "There is no user record corresponding to this identifier. The user may have been deleted.");
    for (int i = 0; i < 4; ++i) {
        const Reply wrong = attempt("guarded@example.org", "wrong-password");
        EXPECT_EQ(wrong.status, 401);
        EXPECT_EQ(wrong.body["failure"], "BadPassword");
    }
    // The fifth failure makes the e-mail wait; then even the right password waits.
    EXPECT_EQ(attempt("guarded@example.org", "wrong-password").status, 401);
    const Reply throttled = attempt("guarded@example.org", "password123");
    EXPECT_EQ(throttled.status, 429);
    EXPECT_EQ(throttled.body["failure"], "Throttled");
    // atoi gives 0 for a missing or unreadable header, so this check fails in those cases too.
    EXPECT_GE(std::atoi(throttled.retryAfter.c_str()), 25);

    // One address guessing many e-mails waits too, after twenty failures in all.
    AddParent("fresh@example.org");
    // One unknown e-mail, five wrong passwords and these 14 make the twenty; the throttled attempt
    // is not in that sum. Each guess uses a new e-mail, so none reaches the per-e-mail limit of
    // five.
    for (int i = 0; i < 14; ++i) attempt("guess" + std::to_string(i) + "@example.org", "password123");
    // This e-mail has no failures of its own, so only the address's count can make it wait.
    const Reply fromAddress = attempt("fresh@example.org", "password123");
    EXPECT_EQ(fromAddress.status, 429) << fromAddress.text;
}

TEST_P(SessionsApi, AnUnconfirmedAccountCannotSignIn) {
    ASSERT_EQ(Client().Post("/register", {{"email", "new@example.org"}, {"password", "password123"}}).status, 202);
    // The password is the one just registered, so the refusal is 403 Denied, distinct from the 401
    // BadPassword of a wrong one.
    const Reply reply = Client().Post("/sign-in", {{"email", "new@example.org"}, {"password", "password123"}});
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body["failure"], "Denied");
}

// Runs each test above once per store, so both must give the same replies.
INSTANTIATE_TEST_SUITE_P(Stores, SessionsApi, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace lp::test
