// The remote store against a server of the API's shape on loopback, through the SDK as the
// player runs it (store calls on the worker, answers in later frames): sign-in remembered as a
// token only, writes through the journal that survive being offline and a restart and land in
// order, an answer lost on the way applied once, refusals reported, an expired sign-in asked for
// again without losing what waits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/backend/backend_app.h"
#include "platform/backend/remote/api_server.h"
#include "platform/backend/remote/remote_store.h"
#include "platform/backend/remote_location.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnswerTimeout = 300ms;  // the client's; a lost answer comes after it

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The write ids in the journal, in its order.
std::vector<std::string> JournalIds(const std::filesystem::path& journal) {
    std::vector<std::string> ids;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) ids.push_back(nlohmann::json::parse(line).at("writeId"));
    return ids;
}

class RemoteBackend : public ::testing::Test {
protected:
    void SetUp() override {
        server_.AddUser("p@example.org", "password1", "P1");
        Start();
    }
    void Start() {
        RuntimeOptions options{content_.root(), content_.data()};
        options.deterministicLoads = false;
        runtime_ = std::make_unique<Runtime>(options);
        SetRemoteStoreOpener([this](const std::string& location, const std::filesystem::path& folder, std::string* error) {
            RemoteStoreOptions o;
            o.folder = folder;
            o.timeouts = {kAnswerTimeout, kAnswerTimeout};
            o.nowSeconds = [offset = clockOffset_] {
                return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + offset;
            };
            return std::unique_ptr<Store>(RemoteStore::Open(location, error, std::move(o)));
        });
    }
    BackendApp& App(const std::string& location = {}) {
        AppSettings settings;
        settings.location = location.empty() ? server_.location() : location;
        return BackendApp::Create(settings, "Secondary");
    }
    std::filesystem::path Folder() const { return RemoteStoreFolder(server_.location(), content_.data()); }
    std::filesystem::path Journal() const { return Folder() / "pending.jsonl"; }

    // Steps frames, a little apart, until `done` holds; false after 10 s.
    bool StepUntil(const std::function<bool()>& done) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (done()) return true;
            runtime_->Step(0.25);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    template <class T>
    bool Finish(const Task<T>& task) {
        return StepUntil([&] { return task.IsCompleted(); });
    }
    void SignIn() {
        const auto signIn = App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
        ASSERT_TRUE(Finish(signIn));
        ASSERT_FALSE(signIn.IsFaulted()) << signIn.Error();
    }
    // The user resumed from an earlier launch, once the store has answered: a query asked
    // after the resume is answered after it.
    std::optional<User> ResumedUser() {
        App().auth().currentUser();
        const auto barrier = App().database().Collection("AppProgress").WhereEqualTo("ParentId", "P1").Get();
        EXPECT_TRUE(Finish(barrier));
        return App().auth().currentUser();
    }
    Task<Nothing> Write(const std::string& id, Fields fields) {
        return App().database().Collection("AppProgress").Document(id).Set(fields);
    }
    bool Warned(const std::string& text) const { return runtime_->log().Contains(LogLevel::Warning, text); }

    int64_t clockOffset_ = 0;  // seconds the store's clock is ahead, from the next Start
    test::TempContent content_;
    test::ApiServer server_;
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(RemoteBackend, ASignInIsRememberedAsATokenOnlyAndResumedAfterARestart) {
    const auto unknown = App().auth().SignInWithEmailAndPassword("nobody@example.org", "password1");
    const auto wrong = App().auth().SignInWithEmailAndPassword("p@example.org", "wrong");
    ASSERT_TRUE(Finish(unknown) && Finish(wrong));
    EXPECT_EQ(unknown.Error(), "There is no user record corresponding to this identifier. The user may have been deleted.");
    EXPECT_EQ(wrong.Error(), "The password is wrong.");
    SignIn();

    const std::filesystem::path session = Folder() / "session";
    struct stat info {};
    ASSERT_EQ(::stat(session.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string kept = Read(session);
    EXPECT_NE(kept.find("token-"), std::string::npos);
    EXPECT_EQ(kept.find("password1"), std::string::npos);

    runtime_.reset();
    Start();
    App().auth().currentUser();  // asks the server whether the remembered token still holds
    ASSERT_TRUE(StepUntil([&] { return App().auth().currentUser().has_value(); }));
    EXPECT_EQ(App().auth().currentUser()->userId, "P1");
    EXPECT_EQ(App().auth().currentUser()->email, "p@example.org");
}

TEST_F(RemoteBackend, WritesMadeOfflineSurviveARestartAndLandInTheOrderTheyWereMade) {
    SignIn();
    server_.Stop();
    const std::vector<std::pair<std::string, int>> writes = {{"A", 1}, {"B", 2}, {"A", 3}};
    for (const auto& [id, step] : writes) {
        const auto write = Write(id, {{"ParentId", "P1"}, {"Step", step}});
        ASSERT_TRUE(Finish(write));
        EXPECT_EQ(write.status(), TaskStatus::Done) << "acknowledged once in the journal: " << write.Error();
    }
    EXPECT_TRUE(Warned("they are kept in " + Journal().string()));
    runtime_.reset();  // the phone is switched off, and on again, still offline

    Start();
    App().auth().currentUser();  // the server cannot say: the remembered parent goes on
    ASSERT_TRUE(StepUntil([&] { return App().auth().currentUser().has_value(); }));
    EXPECT_EQ(App().auth().currentUser()->userId, "P1");
    const auto later = Write("C", {{"ParentId", "P1"}, {"Step", 4}});
    ASSERT_TRUE(Finish(later));
    EXPECT_EQ(later.status(), TaskStatus::Done) << later.Error();
    const std::vector<std::string> ids = JournalIds(Journal());
    ASSERT_EQ(ids.size(), 4u);
    runtime_.reset();

    server_.Start();
    Start();
    App();  // the app comes back online; its waiting writes go out on their own
    ASSERT_TRUE(StepUntil([&] { return server_.Applied().size() == 4; }));
    EXPECT_EQ(server_.Applied(), ids);
    EXPECT_EQ(server_.Document("AppProgress", "A")["Step"], 3);  // the later write of A is the one that stays
    EXPECT_EQ(server_.Document("AppProgress", "B")["Step"], 2);
    EXPECT_EQ(server_.Document("AppProgress", "C")["Step"], 4);
    ASSERT_TRUE(StepUntil([&] { return !std::filesystem::exists(Journal()); }));
}

// Offline past the sign-in's expiry: the device knows it ended without asking the server, and
// what waits is sent after the next sign-in. Online, the server judges: a device clock two hours
// ahead of the server's does not end a fresh sign-in.
TEST_F(RemoteBackend, ASignInThatExpiresOfflineEndsThereAndWhatWaitsIsKept) {
    SignIn();
    server_.Stop();
    ASSERT_TRUE(Finish(Write("A", {{"ParentId", "P1"}, {"Step", 1}})));
    runtime_.reset();
    clockOffset_ = 2 * 3600;  // the server's tokens last an hour
    Start();
    EXPECT_FALSE(ResumedUser());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "session"));
    EXPECT_TRUE(std::filesystem::exists(Journal()));

    server_.Start();
    SignIn();
    ASSERT_TRUE(StepUntil([&] { return !server_.Document("AppProgress", "A").is_null(); }));
}

// A journal from before writes had ids: each write gets one as it is read, and lands.
TEST_F(RemoteBackend, WritesKeptBeforeWritesHadIdsLandAllTheSame) {
    SignIn();
    runtime_.reset();
    std::ofstream(Journal()) << R"({"uid":"P1","collection":"AppProgress","id":"old","fields":{"ParentId":"P1","Step":7}})" << "\n";
    Start();
    App();
    ASSERT_TRUE(StepUntil([&] { return !server_.Document("AppProgress", "old").is_null(); }));
    EXPECT_EQ(server_.Document("AppProgress", "old")["Step"], 7);
    EXPECT_EQ(server_.Applied().size(), 1u);
}

// The server applied the write but its answer never came: the write goes again under its id,
// and the server, which has it, does not apply it twice, so a later change from another device
// stays.
TEST_F(RemoteBackend, AWriteWhoseAnswerWasLostIsAppliedOnce) {
    SignIn();
    server_.LoseWriteAnswers(3 * kAnswerTimeout);
    const auto write = Write("A", {{"ParentId", "P1"}, {"Step", 1}});
    ASSERT_TRUE(Finish(write));
    EXPECT_EQ(write.status(), TaskStatus::Done) << write.Error();
    ASSERT_EQ(server_.Applied().size(), 1u);
    EXPECT_EQ(JournalIds(Journal()), server_.Applied()) << "kept until an answer comes";

    server_.LoseWriteAnswers(0ms);
    server_.Put("AppProgress", "A", {{"Step", 2}});  // another device, meanwhile
    ASSERT_TRUE(StepUntil([&] { return server_.setMergeCalls() >= 2 && !std::filesystem::exists(Journal()); }));
    EXPECT_EQ(server_.Applied().size(), 1u);
    EXPECT_EQ(server_.Document("AppProgress", "A")["Step"], 2);
}

TEST_F(RemoteBackend, AWriteTheServerRefusesIsReportedAndTheOthersStillLand) {
    SignIn();
    // Answered at once: the write's own task says why.
    const auto direct = Write("theirs", {{"ParentId", "P2"}});
    ASSERT_TRUE(Finish(direct));
    EXPECT_TRUE(direct.IsFaulted());
    EXPECT_NE(direct.Error().find("permission denied"), std::string::npos) << direct.Error();

    // Refused after waiting offline: the log says which and why; the ones behind it go on.
    server_.Stop();
    const auto refused = Write("theirs", {{"ParentId", "P2"}});
    const auto kept = Write("mine", {{"ParentId", "P1"}, {"Step", 4}});
    ASSERT_TRUE(Finish(refused) && Finish(kept));
    EXPECT_EQ(refused.status(), TaskStatus::Done);  // kept, as far as anyone can know yet
    server_.Start();
    ASSERT_TRUE(StepUntil([&] { return !server_.Document("AppProgress", "mine").is_null(); }));
    ASSERT_TRUE(StepUntil([&] { return Warned("a waiting write was refused: AppProgress/theirs: permission denied"); }));
    EXPECT_TRUE(server_.Document("AppProgress", "theirs").is_null());
    ASSERT_TRUE(StepUntil([&] { return !std::filesystem::exists(Journal()); }));
}

// JSON carries UTF-8 only: a value that is not is refused as the embedded store refuses it,
// and never goes out.
TEST_F(RemoteBackend, AValueThatIsNotUtf8IsRefusedBeforeItIsSent) {
    SignIn();
    const auto write = Write("A", {{"ParentId", "P1"}, {"ChildNick", "\xff\xfe"}});
    ASSERT_TRUE(Finish(write));
    EXPECT_TRUE(write.IsFaulted());
    EXPECT_NE(write.Error().find("not valid UTF-8"), std::string::npos) << write.Error();
    EXPECT_EQ(server_.setMergeCalls(), 0);
    EXPECT_FALSE(std::filesystem::exists(Journal()));
}

// A server that cannot take writes for a while (busy, throttling, failing, a location that is
// no API) is waited for, not taken for a refusal: nothing is dropped.
TEST_F(RemoteBackend, AServerThatCannotTakeWritesNowKeepsThemWaiting) {
    SignIn();
    const std::pair<int, const char*> answers[] = {{503, "Unavailable"}, {429, "Throttled"}, {500, "Unusable"}, {404, "Invalid"}};
    for (const auto& [status, failure] : answers) {
        server_.FailWrites(status, failure);
        const auto write = Write(std::string("W") + std::to_string(status), {{"ParentId", "P1"}});
        ASSERT_TRUE(Finish(write));
        EXPECT_EQ(write.status(), TaskStatus::Done) << status;
        ASSERT_TRUE(std::filesystem::exists(Journal())) << status;
        server_.FailWrites(0, "");
        ASSERT_TRUE(StepUntil([&] { return !std::filesystem::exists(Journal()); })) << status;
    }
    EXPECT_EQ(server_.Applied().size(), std::size(answers));
}

// An expired sign-in: reads fail saying to sign in again, writes wait for it, the remembered
// session is gone after a restart, and the next sign-in sends what waited.
TEST_F(RemoteBackend, AnExpiredSignInIsAskedForAgainAndWhatWaitsIsSentAfterIt) {
    SignIn();
    server_.ExpireTokens();
    const auto query = App().database().Collection("AppProgress").Get();
    ASSERT_TRUE(Finish(query));
    EXPECT_TRUE(query.IsFaulted());
    EXPECT_NE(query.Error().find("sign in again"), std::string::npos) << query.Error();
    EXPECT_FALSE(std::filesystem::exists(Folder() / "session"));

    const auto write = Write("A", {{"ParentId", "P1"}, {"Step", 5}});
    ASSERT_TRUE(Finish(write));
    EXPECT_EQ(write.status(), TaskStatus::Done);
    runtime_->Step(3);  // a retry comes and goes: still nobody to send it as
    EXPECT_TRUE(std::filesystem::exists(Journal()));
    EXPECT_TRUE(Warned("sign in again"));

    runtime_.reset();
    Start();
    EXPECT_FALSE(ResumedUser());
    SignIn();
    ASSERT_TRUE(StepUntil([&] { return !server_.Document("AppProgress", "A").is_null(); }));
    EXPECT_EQ(server_.Document("AppProgress", "A")["Step"], 5);
}

TEST_F(RemoteBackend, QueriesGoAsTheSignedInParentInIdOrder) {
    SignIn();
    for (const char* id : {"c", "a", "b"}) ASSERT_TRUE(Finish(Write(id, {{"ParentId", "P1"}, {"Book", 1}})));
    server_.Put("AppProgress", "z", {{"ParentId", "P2"}, {"Book", 1}});
    const int64_t asked = runtime_->frame();
    const auto found = App().database().Collection("AppProgress").WhereEqualTo("ParentId", "P1").WhereEqualTo("Book", 1).Get();
    const auto theirs = App().database().Collection("AppProgress").WhereEqualTo("ParentId", "P2").Get();
    int64_t answeredIn = -1;
    std::thread::id answeredOn;
    found.ContinueWith([&](const auto&) {
        answeredIn = runtime_->frame();
        answeredOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(Finish(found) && Finish(theirs));
    EXPECT_GT(answeredIn, asked);  // in a later frame, on the main thread
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    ASSERT_FALSE(found.IsFaulted()) << found.Error();
    std::vector<std::string> ids;
    for (const DocumentSnapshot& d : found.Result().documents) ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(theirs.IsFaulted());
    EXPECT_NE(theirs.Error().find("permission denied"), std::string::npos) << theirs.Error();
}

TEST_F(RemoteBackend, PlainHttpToAnotherHostIsRefusedByName) {
    BackendApp& app = App("http://books.example.org");
    const auto query = app.database().Collection("AppProgress").Get();
    ASSERT_TRUE(Finish(query));
    EXPECT_TRUE(query.IsFaulted());
    EXPECT_NE(app.openError().find("plain http would send passwords and tokens in the clear"), std::string::npos) << app.openError();
}

}  // namespace
}  // namespace lp::backend
