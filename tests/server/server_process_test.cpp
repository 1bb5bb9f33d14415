// The server as a program: its settings, what it refuses to start with, HTTPS, and the portal's files.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "server/server_harness.h"
#include "server/server_settings.h"
#include "server/sign_in_throttle.h"
#include "support/temp_content.h"

namespace lp::test {
namespace {

using server::LoadServerSettings;
using server::ServerSettings;

// Settings come in layers: defaults, then the file, then the environment on top. A wrong file
// gives no settings at all, only an error text.
TEST(ServerSettingsFile, TheFileThenTheEnvironmentDecide) {
    TempContent temp;
    temp.Write("server.json", R"({"listen": "127.0.0.1:9000", "threads": 8, "store": "sqlite:from-file.sqlite"})");
    const std::map<std::string, std::string> environment{{"LUMIPAGE_SERVER_THREADS", "12"}, {"LUMIPAGE_SERVER_MAIL_OUTBOX", "/var/mail/out"}};
    // Stands in for getenv: null means not set. The pointers lead into `environment`, which must
    // outlive the load.
    const auto lookup = [&environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    std::string error;
    const std::optional<ServerSettings> settings = LoadServerSettings(temp.root() / "server.json", lookup, &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->listen, "127.0.0.1:9000");
    // The file says 8 and the environment 12, so 12 wins; the store below is named only in the
    // file and stays.
    EXPECT_EQ(settings->threads, 12);
    EXPECT_EQ(settings->store, "sqlite:from-file.sqlite");
    EXPECT_EQ(settings->mailOutbox, "/var/mail/out");
    // Neither source names it, so this is the default: 30 days, or 2,592,000 seconds.
    EXPECT_EQ(settings->sessionSeconds, 30 * 24 * 3600);

    const struct {
        const char* file;
        const char* says;
    } bad[] = {{R"({"threads": "many"})", "threads must be a whole number"},
               {R"({"threads": 0})", "threads must be a whole number"},
               {R"({"colour": "blue"})", "no setting \"colour\""},
               {R"({"password_cost": "none"})", "password_cost"},
               {"[1]", "not a JSON object"},
               {"{", "not a JSON object"}};
    // The lookup still supplies 12 threads here, yet "many" and 0 in the file are refused: a value
    // from the environment does not hide a wrong one in the file.
    for (const auto& c : bad) {
        temp.Write("bad.json", c.file);
        EXPECT_FALSE(LoadServerSettings(temp.root() / "bad.json", lookup, &error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ServerSettingsCheck, PlainHttpOnlyOnLoopback) {
    ServerSettings settings;
    // Besides the loopback rule, the rows cover a certificate without its key, an address with no
    // host, and port 99999, above the highest possible 65535. Port 0 is accepted.
    const struct {
        std::string listen, cert, key;
        bool fine;
    } cases[] = {{"127.0.0.1:8080", "", "", true}, {"[::1]:8080", "", "", true},   {"localhost:0", "", "", true},
                 {"0.0.0.0:8080", "", "", false}, {"10.0.0.5:443", "", "", false}, {"0.0.0.0:443", "c.pem", "k.pem", true},
                 {"0.0.0.0:443", "c.pem", "", false}, {"8080", "", "", false},     {"127.0.0.1:99999", "", "", false}};
    for (const auto& c : cases) {
        settings.listen = c.listen;
        settings.tlsCert = c.cert;
        settings.tlsKey = c.key;
        // CheckSettings returns the problem as text, so empty means fine. The other settings keep
        // their defaults, so each result depends on these three fields.
        EXPECT_EQ(server::CheckSettings(settings).empty(), c.fine) << c.listen << " " << c.cert << " " << c.key;
    }
}

TEST(SignInThrottle, WaitsDoubleWithinTheWindowAndAreForgivenAfterIt) {
    // As the checks below show, the third failure starts a wait, the first wait is 10, and no wait
    // goes beyond 35. Times are passed in, so the test needs no sleeping.
    server::SignInThrottle throttle({3, 100, 10, 35});
    throttle.Failed("k", 0);
    throttle.Failed("k", 1);
    EXPECT_EQ(throttle.Wait("k", 1), 0);
    throttle.Failed("k", 2);
    EXPECT_EQ(throttle.Wait("k", 2), 10);
    // Each new failure comes just as the last wait ends: 2 + 10 = 12, then 12 + 20 = 32. The next
    // doubling would give 40, which the cap cuts to 35.
    throttle.Failed("k", 12);
    EXPECT_EQ(throttle.Wait("k", 12), 20);
    throttle.Failed("k", 32);
    EXPECT_EQ(throttle.Wait("k", 32), 35);  // capped
    // Counts are kept per key, so the five failures of "k" do not slow down another.
    EXPECT_EQ(throttle.Wait("other", 32), 0);
    // A failure after a quiet window starts the count again.
    throttle.Failed("k", 500);
    // From 32 to 500 is 468, longer than the window of 100, so the five old failures are dropped
    // and this one counts as the first.
    EXPECT_EQ(throttle.Wait("k", 500), 0);
    throttle.Failed("k", 501);
    throttle.Failed("k", 502);
    // The failures at 500, 501 and 502 make three again, and the wait is back at 10 instead of
    // going on from 35.
    EXPECT_EQ(throttle.Wait("k", 502), 10);
    // A success clears the key at once, even with a wait of 10 still running.
    throttle.Succeeded("k");
    EXPECT_EQ(throttle.Wait("k", 502), 0);
}

TEST(ServerProgram, RefusesToStartOnBadSettingsSayingWhy) {
    TempContent temp;
    temp.Write("not-a-store.sqlite", "this is not a database, and stays as it is");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--listen", "0.0.0.0:0"}, "loopback"},
        {{"--store", "mysql:x"}, "sqlite:PATH or postgres:CONNECTION"},
        {{"--store", "sqlite:" + (temp.root() / "not-a-store.sqlite").string()}, "not a readable server store"},
        {{"--store", "sqlite:/no/such/folder/x.sqlite"}, "does not exist"},
        {{"--store", "postgres:host=/nonexistent-socket-folder dbname=x password=hunter2"}, "PostgreSQL"},
        {{"--tls-cert", (temp.root() / "missing.pem").string(), "--tls-key", (temp.root() / "missing.key").string()}, "cannot use the certificate"},
        {{"--threads", "lots"}, "threads"},
    };
    // Each case must make the program end by itself: RunServerCommand has no time limit, so a
    // server that did start would hang the test instead of failing it.
    for (const auto& c : cases) {
        std::string out;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--access-log", (temp.root() / "log").string()});
        // A crash by signal gives -1 and would pass this check alone; the expected words in the
        // output rule it out.
        EXPECT_NE(RunServerCommand(args, "", &out), 0) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The password is in the PostgreSQL case's connection string. An error may name the
        // problem but must not repeat that string in full.
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    }
    std::ifstream kept(temp.root() / "not-a-store.sqlite");
    std::string text;
    std::getline(kept, text);
    // The refused file must not have been overwritten with a new store; its text is a single line,
    // so one getline reads it all.
    EXPECT_EQ(text, "this is not a database, and stays as it is");
    std::string help;
    EXPECT_EQ(RunServerCommand({"--help"}, "", &help), 0);
    EXPECT_NE(help.find("--store"), std::string::npos);
}

TEST(ServerProgram, ServesHttpsWithTheCertificateGiven) {
    TempContent temp;
    const std::string cert = (temp.root() / "cert.pem").string(), key = (temp.root() / "key.pem").string();
    // -nodes leaves the key without a passphrase, so the server can load it unattended.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + key + " -out " + cert +
                             " >/dev/null 2>&1";
    // A missing or failing openssl gives a non-zero result and skips the test, since it says
    // nothing about the server.
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl could not make a test certificate";
    const std::string store = "sqlite:" + (temp.root() / "s.sqlite").string();
    std::string out;
    // Added straight into the store before the server starts, so the sign-in below has an account
    // to find over HTTPS.
    ASSERT_EQ(RunServerCommand({"--add-parent", "tls@example.org", "--store", store, "--password-cost", "minimum"}, "password123\n", &out), 0) << out;
    ServerProcess server(temp.root() / "server", {"--store", store, "--password-cost", "minimum", "--tls-cert", cert, "--tls-key", key});
    ASSERT_TRUE(server.ok()) << server.output();
    EXPECT_NE(server.output().find("https://127.0.0.1:"), std::string::npos);
    httplib::SSLClient client("127.0.0.1", server.port());
    // The certificate is self-signed, so verification would fail. The test is about the server
    // speaking TLS with it, not about trust.
    client.enable_server_certificate_verification(false);
    const auto reply = client.Post("/api/v1/sign-in", R"({"email":"tls@example.org","password":"password123"})", "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Plain HTTP to the HTTPS port gets nothing.
    httplib::Client plain("127.0.0.1", server.port());
    // The server may simply wait for a TLS handshake that does not come, so the read is cut off
    // after 2 seconds. No answer and an answer other than 200 both pass.
    plain.set_read_timeout(2);
    const auto refused = plain.Get("/api/v1/session");
    EXPECT_TRUE(!refused || refused->status != 200);
}

TEST(ServerProgram, ServesThePortalWithStrictHeaders) {
    TempContent temp;
    ServerProcess server(temp.root() / "server", {"--store", "sqlite:" + (temp.root() / "s.sqlite").string()});
    ASSERT_TRUE(server.ok()) << server.output();
    httplib::Client client("127.0.0.1", server.port());
    // The page, its script and its styles are checked alike, so the headers must be on static
    // files too and not only on the front page.
    for (const char* path : {"/", "/portal.js", "/portal.css"}) {
        const auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        // Looks for this one directive, so others may be added to the policy without changing the
        // test; X-Frame-Options must match exactly.
        EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
        EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
    }
    EXPECT_NE(client.Get("/")->body.find("portal.js"), std::string::npos);
    // Asks for a file above the portal's folder. An answer is required and any status but 200 will
    // do, so a dropped connection fails here as well.
    const auto outside = client.Get("/../CMakeLists.txt");
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200);
}

}  // namespace
}  // namespace lp::test
