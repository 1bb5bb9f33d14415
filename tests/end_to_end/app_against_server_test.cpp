// The app's processes against a real lumipage-server on a throwaway PostgreSQL cluster: two
// devices of one parent, a server killed mid-stream, the database gone for ten seconds.
// Skipped, saying so, where PostgreSQL cannot start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "server/server_harness.h"
#include "support/postgres_cluster.h"
#include "support/temp_content.h"

namespace lp::test {
namespace {

using namespace std::chrono_literals;

const std::string kEmail = "parent@example.org", kPassword = "password1";

// A file that does not exist yet gives an empty string, so a poll may start before the child has
// opened its output.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program of the test, its output (both streams) in a file.
class Program {
public:
    // The args are taken by value and argv points into them, so the pointers are built before the
    // fork and stay good until execv. execv does not search PATH, so args[0] must be a path.
    Program(std::vector<std::string> args, std::filesystem::path output) : output_(std::move(output)) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // The second open appends, because "w" again would wipe what the first had made. _exit
            // leaves without flushing the stdio buffers copied from the test process; 126 means
            // the output could not be opened, 127 that the program could not be run.
            if (!freopen(output_.c_str(), "w", stdout) || !freopen(output_.c_str(), "a", stderr)) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Program() {
        // Wait and Stop leave pid_ at -1, so a program already reaped is not signalled again.
        // Otherwise SIGKILL gives it no chance to tidy up, which one test uses as the app's sudden
        // death.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    std::string Output() const { return ReadFile(output_); }
    // Its exit code once it ends; -1 when a signal ended it.
    int Wait() {
        // Blocks with no time limit. It is for one call per program: pid_ is -1 afterwards, and
        // waitpid would take that to mean any child of the test.
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The writer catches SIGTERM, leaves its frame loop and returns 0, so a test expecting 0 here
    // also learns that it had signed in and had not crashed.
    int Stop() {
        kill(pid_, SIGTERM);
        return Wait();
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
};

// Polls every 20 ms and asks once more after the limit, so a condition that came true during the
// last sleep still counts. The limit is checked between calls, so a slow condition can overrun it.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// The writes a writer's output says were acknowledged.
std::set<int> Acked(const std::string& output) {
    // "acked 12" gives 12; other lines, such as "log: ..." or "failed 12: ...", are passed over.
    std::set<int> acked;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("acked ")) acked.insert(std::stoi(line.substr(6)));
    return acked;
}

class AppAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp, and GoogleTest then leaves out the test body, so no test
        // runs without a database.
        if (!cluster_.ok()) GTEST_SKIP() << "PostgreSQL cannot start here: " << cluster_.problem();
        store_ = "postgres:" + cluster_.Connection();
        std::string out;
        // The account is made before the server starts, with the fixed uid P1 that Stored()
        // filters by and a refused scenario is told about.
        ASSERT_EQ(RunServerCommand({"--add-parent", kEmail, "--parent-uid", "P1", "--store", store_, "--password-cost", "minimum"},
                                   kPassword + "\n", &out),
                  0)
            << out;
        StartServer();
    }

    void StartServer() {
        // The old server is destroyed before its successor asks for the same port. port_ is 0 only
        // for the first start and is then read back, so a writer still running with the earlier
        // Location() reaches the restarted server.
        server_.reset();
        server_ = std::make_unique<ServerProcess>(temp_.root() / ("server" + std::to_string(++starts_)),
                                                  std::vector<std::string>{"--store", store_, "--password-cost", "minimum"}, port_);
        ASSERT_TRUE(server_->ok()) << server_->output();
        port_ = server_->port();
    }
    std::string Location() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The device name picks both the data folder and the output file. A second writer of the same
    // name therefore finds the first one's journal and session, but truncates its output, so read
    // that beforehand. The program is returned without a copy, whose destructor would kill the
    // process.
    Program Writer(const std::string& device, int count) {
        return Program({LUMIPAGE_TEST_APP_WRITER, Location(), (temp_.root() / device).string(), kEmail, kPassword, "C1", std::to_string(count)},
                       temp_.root() / (device + ".out"));
    }

    // The parent's writer documents on the server, by their "n".
    std::set<int> Stored() {
        // Signs in afresh on each call, so it works across server restarts. A refused sign-in or
        // query gives an empty set, which lets WaitFor simply try again.
        ApiClient api(port_);
        const Reply signedIn = api.Post("/sign-in", {{"email", kEmail}, {"password", kPassword}});
        if (signedIn.status != 200) return {};
        const Reply found = api.Post("/query", {{"collection", "AppProgress"}, {"filters", {{{"field", "ParentId"}, {"value", "P1"}}}}},
                                     signedIn.body["token"]);
        std::set<int> stored;
        if (found.status == 200)
            for (const Json& d : found.body["documents"])
                if (d["fields"].contains("n")) stored.insert(d["fields"]["n"].get<int>());
        return stored;
    }

    // The writer documents' ids in the order the database took them: each is made by a
    // transaction of its own, and transaction ids grow.
    std::vector<std::string> IdsInCommitOrder() {
        // xmin is the id of the transaction that wrote the row's current version; it goes through
        // text because PostgreSQL has no direct cast from xid to bigint. -At prints bare values,
        // one id a line.
        const std::string command = "/usr/lib/postgresql/15/bin/psql \"" + cluster_.Connection() +
                                    "\" -At -c \"SELECT id FROM documents WHERE collection = 'AppProgress' ORDER BY xmin::text::bigint\"";
        std::vector<std::string> ids;
        FILE* psql = popen(command.c_str(), "r");
        if (!psql) return ids;
        char line[256];
        while (fgets(line, sizeof line, psql)) ids.emplace_back(line, strcspn(line, "\n"));
        pclose(psql);
        return ids;
    }

    // Both ends are included: Numbers(1, 3) is {1, 2, 3}.
    static std::set<int> Numbers(int from, int to) {
        std::set<int> all;
        for (int n = from; n <= to; ++n) all.insert(n);
        return all;
    }

    // Members are destroyed in reverse order, so the server goes before the folder and the
    // database it uses.
    PostgresCluster cluster_;
    TempContent temp_;
    std::string store_;
    std::unique_ptr<ServerProcess> server_;
    int port_ = 0, starts_ = 0;
};

TEST_F(AppAgainstServer, TwoDevicesOfOneParentSeeEachOthersProgress) {
    // The last argument 0 keeps a driver the caller has already chosen. The simulator inherits the
    // setting, so it needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path scenarios = LUMIPAGE_SOURCE_DIR "/tests/end_to_end";
    for (const char* device : {"progress_first_device.json", "progress_second_device.json"}) {
        // The devices run one after the other: the first has exited before the second starts, and
        // the second reuses sim.out.
        Program sim({LUMIPAGE_BINARY_DIR "/lumipage", "sim", "--backend", Location(), (scenarios / device).string()}, temp_.root() / "sim.out");
        EXPECT_EQ(sim.Wait(), 0) << sim.Output();
    }
}

// The server keeps its accounts to itself: a scenario's block cannot make them, and says how.
TEST_F(AppAgainstServer, AScenarioBlockTheServerCannotTakeIsRefusedSayingWhy) {
    const struct {
        Json backend;
        std::string says;
    } cases[] = {
        {{{"users", {{{"email", "other@example.org"}, {"password", "password1"}}}}}, "add it with lumipage-server --add-parent other@example.org"},
        {{{"users", {{{"email", kEmail}, {"password", kPassword}, {"uid", "P9"}}}}}, "is user P1 on the server, not P9"},
        {{{"users", {{{"email", kEmail}, {"password", "wrong-password"}}}}}, "cannot sign in"},
        {{{"users", {{{"email", kEmail}, {"password", kPassword}}}}, {"documents", {{"ChildInfo", {{"C9", {{"ChildNick", "Cy"}}}}}}}},
         "give it the \"ParentId\" of one of the scenario's users"},
    };
    for (const auto& c : cases) {
        const Json scenario = {{"content", LUMIPAGE_SOURCE_DIR "/content/demo"}, {"scene", "Login"}, {"backend", c.backend},
                               {"steps", {{{"frames", 1}}}}};
        // The temporary stream is closed at the end of this statement, so the scenario is wholly
        // on disk before the simulator reads it.
        std::ofstream(temp_.root() / "bad.json") << scenario.dump();
        Program sim({LUMIPAGE_BINARY_DIR "/lumipage", "sim", "--backend", Location(), (temp_.root() / "bad.json").string()},
                    temp_.root() / "sim.out");
        // Exactly 2, so that a simulator that never started (127) or was ended by a signal (-1)
        // does not pass for a refusal.
        EXPECT_EQ(sim.Wait(), 2) << sim.Output();
        EXPECT_NE(sim.Output().find(c.says), std::string::npos) << sim.Output();
    }
}

TEST_F(AppAgainstServer, NoAcknowledgedWriteIsLostWhenTheServerIsKilled) {
    constexpr int kWrites = 60;
    Program writer = Writer("device", kWrites);
    // The writer makes at most one write per 20 ms frame, so at 15 acknowledgements it normally
    // has many of its 60 still to make when the server is killed.
    ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() >= 15; }, 30s)) << writer.Output();
    server_->Kill();
    // Writes made while it is down are acknowledged from the journal.
    const size_t before = Acked(writer.Output()).size();
    ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() >= before + 10; }, 30s)) << writer.Output();
    StartServer();
    ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() == kWrites; }, 30s)) << writer.Output();
    // Equality checks both ways: nothing acknowledged is missing and no other number has appeared.
    EXPECT_TRUE(WaitFor([&] { return Stored() == Numbers(1, kWrites); }, 30s)) << writer.Output();
    EXPECT_EQ(writer.Stop(), 0);
}

TEST_F(AppAgainstServer, WritesQueuedWhenTheAppDiesTooLandOnItsNextLaunch) {
    std::set<int> acked;
    {
        Program writer = Writer("device", 60);
        ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() >= 10; }, 30s)) << writer.Output();
        server_->Kill();
        ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() >= 20; }, 30s)) << writer.Output();
        // Saved now because the relaunched writer truncates the same output file.
        acked = Acked(writer.Output());
    }  // killed with its writes queued
    StartServer();
    // With a count of 0 it makes no writes of its own, so whatever newly arrives was queued by the
    // first run.
    Program relaunched = Writer("device", 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::set<int> stored = Stored();
            // A subset is enough: the first writer may have made more writes between the last look
            // at its output and its death. std::includes needs sorted ranges, which sets are.
            return std::includes(stored.begin(), stored.end(), acked.begin(), acked.end());
        },
        30s))
        << relaunched.Output();
    EXPECT_EQ(relaunched.Stop(), 0);
}

TEST_F(AppAgainstServer, WritesMadeWhileTheDatabaseIsDownLandInOrder) {
    constexpr int kWrites = 60;
    Program writer = Writer("device", kWrites);
    ASSERT_TRUE(WaitFor([&] { return Acked(writer.Output()).size() >= 10; }, 30s)) << writer.Output();
    ASSERT_TRUE(cluster_.Stop());
    std::this_thread::sleep_for(10s);
    // Read before the database returns, so these acknowledgements cannot owe anything to it. Ten
    // seconds is ample for 60 writes at about 20 ms each.
    const std::set<int> whileDown = Acked(writer.Output());
    ASSERT_TRUE(cluster_.Start());
    EXPECT_EQ(whileDown, Numbers(1, kWrites)) << "every write is acknowledged, kept in the journal\n" << writer.Output();
    ASSERT_TRUE(WaitFor([&] { return Stored() == Numbers(1, kWrites); }, 30s)) << writer.Output();
    // Built by number, since sorting the ids as text would put W10 before W2.
    std::vector<std::string> expected;
    for (int n = 1; n <= kWrites; ++n) expected.push_back("W" + std::to_string(n));
    EXPECT_EQ(IdsInCommitOrder(), expected);
    EXPECT_EQ(writer.Stop(), 0);
}

}  // namespace
}  // namespace lp::test
