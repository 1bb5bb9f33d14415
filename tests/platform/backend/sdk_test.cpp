// The SDK around a store: when completions arrive, named instances, and writes that wait for a
// store that cannot take them yet — also across a restart.
#include <gtest/gtest.h>

#include <map>

#include "platform/backend/backend_app.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

// A store in memory that can be made unavailable, as a full disk or a lost server would be.
struct Shelf {
    // Keyed by (collection, id), so the same id in two collections names two documents.
    std::map<std::pair<std::string, std::string>, Fields> documents;
    std::vector<std::string> writes;  // "collection/id", in the order they landed
    bool available = true;
    bool usable = true;  // false: damaged or read-only, as no retry can mend
};

// Keeps a reference to the Shelf and none of its data, so documents and writes outlive the store
// object. The restart test depends on this: a second ShelfStore sees what the shelf already holds.
class ShelfStore : public Store {
public:
    explicit ShelfStore(Shelf& shelf) : shelf_(shelf) {}
    Outcome<UserRecord> SignIn(const std::string& email, const std::string& password) override {
        if (email != "p@example.org") return Outcome<UserRecord>::Fail(StoreFailure::NoUser, "There is no user record corresponding to this identifier. The user may have been deleted.");
        if (password != "password1") return Outcome<UserRecord>::Fail(StoreFailure::BadPassword, "wrong password");
        return Outcome<UserRecord>::Ok({"P1", email});
    }
    std::optional<UserRecord> ResumeSession() override { return std::nullopt; }
    Outcome<std::vector<StoredDocument>> Query(const std::string&, const std::string& collection,
                                               const std::vector<Filter>& filters) override {
        std::vector<StoredDocument> found;
        for (const auto& [key, fields] : shelf_.documents) {
            if (key.first != collection) continue;
            bool match = true;
            // The count check comes first because at() throws on a missing field; a document
            // lacking the filtered field simply doesn't match. With no filters, match stays true
            // and the whole collection is returned.
            for (const Filter& f : filters) match = match && fields.count(f.field) && fields.at(f.field) == f.value;
            if (match) found.push_back({key.second, fields});
        }
        return Outcome<std::vector<StoredDocument>>::Ok(found);
    }
    Outcome<Done> SetMerge(const std::string&, const std::string& collection, const std::string& id, const Fields& fields,
                           const std::string&) override {
        // Tested before available, so a shelf with both flags false reports Unusable. Either
        // failure returns before documents or writes is touched, which lets the tests read an
        // empty writes list as proof that nothing landed.
        if (!shelf_.usable) return Outcome<Done>::Fail(StoreFailure::Unusable, "shelf.sqlite: database disk image is malformed");
        if (!shelf_.available) return Outcome<Done>::Fail(StoreFailure::Unavailable, "disk full");
        // Merges field by field: {"a": 1} followed by {"b": 2} leaves both fields, while a
        // repeated name takes the later value. An empty fields map creates no document, yet is
        // still recorded in writes.
        for (const auto& [name, value] : fields) shelf_.documents[{collection, id}][name] = value;
        shelf_.writes.push_back(collection + "/" + id);
        return Outcome<Done>::Ok({});
    }
    std::string NewDocumentId() override { return "D" + std::to_string(++ids_); }

private:
    Shelf& shelf_;
    int ids_ = 0;
};

class BackendSdk : public ::testing::Test {
protected:
    // Also called by the restart test, which resets runtime_ first; without that, the new Runtime
    // would be constructed on the same data folder while the old one still existed.
    void Start() {
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{content_.root(), content_.data()});
        SetStoreFactory([this](const AppSettings&, std::string*) { return std::make_unique<ShelfStore>(shelf_); });
    }
    void SetUp() override { Start(); }
    // The name is fixed, so repeated calls within a test reach one instance and its waiting
    // writes.
    BackendApp& App() { return BackendApp::Create({}, "Secondary"); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->Step(1.0 / 60);
    }
    // Advances in quarter-second steps, so Seconds(3) is 12 frames. 0.25 is exact in binary, so t
    // gathers no rounding error that could add a frame.
    void Seconds(double s) {
        for (double t = 0; t < s; t += 0.25) runtime_->Step(0.25);
    }
    int Warnings(const std::string& text) {
        int n = 0;
        for (const LogLine& line : runtime_->log().Lines()) n += line.level == LogLevel::Warning && line.text.find(text) != std::string::npos;
        return n;
    }

    test::TempContent content_;
    Shelf shelf_;
    // Declared last so that it is destroyed first, while content_ and shelf_, which the runtime
    // and its stores use, still exist.
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(BackendSdk, CompletionsArriveInALaterFrameNeverInsideTheCall) {
    const auto query = App().database().Collection("ChildInfo").WhereEqualTo("ParentId", "P1").Get();
    ASSERT_TRUE(query.IsCompleted());  // the embedded work is done at once...
    // -1 means the continuation has not run; it can't be mistaken for the frame number expected
    // below.
    int64_t calledIn = -1;
    query.ContinueWith([&](const Task<QuerySnapshot>& t) {
        EXPECT_FALSE(t.IsFaulted());
        calledIn = runtime_->frame();
    });
    EXPECT_EQ(calledIn, -1);  // ...but only handed over in the routine phase of the next frame
    const int64_t before = runtime_->frame();
    Frames(1);
    EXPECT_EQ(calledIn, before + 1);
}

TEST_F(BackendSdk, SignInFaultsWithTheStoresTextAndSucceedsWithTheUser) {
    std::string failure;
    App().auth().SignInWithEmailAndPassword("nobody@example.org", "password1").ContinueWith([&](const Task<User>& t) {
        ASSERT_TRUE(t.IsFaulted());
        failure = t.Error();
    });
    // The continuation fills failure in this frame; before it, the string is still empty.
    Frames(1);
    EXPECT_NE(failure.find("There is no user record corresponding to this identifier"), std::string::npos);
    EXPECT_FALSE(App().auth().currentUser());

    App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
    // Checked without stepping a frame: here the user is set by the time the sign-in call returns,
    // unlike a continuation, which waits for the next frame.
    ASSERT_TRUE(App().auth().currentUser());
    EXPECT_EQ(App().auth().currentUser()->userId, "P1");
}

TEST_F(BackendSdk, CreatingANameAgainHandsBackTheSameInstance) {
    BackendApp& first = BackendApp::Create({"key", "app", "project", "embedded"}, "Secondary");
    // The settings differ on purpose: the name alone picks the instance, and the second set does
    // not replace it.
    BackendApp& again = BackendApp::Create({"other", "other", "other", "embedded"}, "Secondary");
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&BackendApp::Create({}, "Third"), &first);
}

TEST_F(BackendSdk, AWriteTheStoreCannotTakeWaitsInOrderAndLandsLater) {
    auto doc = App().database().Collection("AppExpProgress").Document("A");
    shelf_.available = false;
    const auto first = doc.Set({{"Experiments", "one"}});
    const auto second = App().database().Collection("AppProgress").Document("B").Set({{"demo", 1}});
    Frames(1);
    // Kept durably, so acknowledged; nothing has reached the store.
    EXPECT_EQ(first.status(), TaskStatus::Done);
    EXPECT_EQ(second.status(), TaskStatus::Done);
    EXPECT_TRUE(shelf_.writes.empty());

    // Said once when writes start to wait, not once per write or per retry.
    Seconds(5);
    // Two writes wait through about 20 further frames, yet the count stays at 1. The text in
    // brackets is the error ShelfStore::SetMerge returned.
    EXPECT_EQ(Warnings("the store cannot take writes now (disk full); they are kept in "), 1);

    shelf_.available = true;
    // The store could take this write at once, but letting it overtake would have the older "one"
    // land last and overwrite "two".
    doc.Set({{"Experiments", "two"}});  // behind the waiting ones, not before them
    EXPECT_TRUE(shelf_.writes.empty());
    Seconds(3);
    // A appears twice because waiting writes to the same document are sent separately, not folded
    // into one.
    EXPECT_EQ(shelf_.writes, (std::vector<std::string>{"AppExpProgress/A", "AppProgress/B", "AppExpProgress/A"}));
    EXPECT_EQ(shelf_.documents[std::make_pair("AppExpProgress", "A")]["Experiments"], "two");
    EXPECT_TRUE(runtime_->log().Contains(LogLevel::Info, "the writes kept while the store could not take them are all saved"));
}

TEST_F(BackendSdk, AStoreNoRetryCanMendRefusesWritesInsteadOfKeepingThem) {
    shelf_.usable = false;
    const auto write = App().database().Collection("AppExpProgress").Document("A").Set({{"Experiments", "one"}});
    Seconds(3);
    EXPECT_TRUE(write.IsFaulted()) << "a write the store cannot take is not acknowledged";
    EXPECT_NE(write.Error().find("malformed"), std::string::npos) << write.Error();
    // Mending the shelf and running on gives a wrongly kept write the chance to land; without
    // this, the empty list below would prove nothing.
    shelf_.usable = true;
    Seconds(3);
    EXPECT_TRUE(shelf_.writes.empty()) << "nothing was kept to be sent later as if saved";
    EXPECT_EQ(Warnings("cannot take writes now"), 0);
}

TEST_F(BackendSdk, WaitingWritesSurviveARestart) {
    shelf_.available = false;
    App().database().Collection("AppExpProgress").Document("A").Set({{"Experiments", "kept"}});
    Frames(1);
    // shelf_ and content_ belong to the fixture and survive this, so the data folder is what
    // carries the write over to the next runtime.
    runtime_.reset();  // the process ends with the write still waiting

    shelf_.available = true;
    Start();
    // Called for its effect: creating the instance is enough to get the kept write sent, with no
    // new request made.
    App();  // the app comes back on the same data folder and finds the journal
    Seconds(3);
    EXPECT_EQ(shelf_.documents[std::make_pair("AppExpProgress", "A")]["Experiments"], "kept");
}

TEST(BackendSettings, AreReadFromTheFileAndTheEnvironmentAndRefusedWhenMalformed) {
    test::TempContent folder;
    const auto file = folder.root() / "backend.json";
    folder.Write("backend.json", R"({"apiKey": "k", "appId": "1:2:android:3", "projectId": "p"})");
    std::string error;
    auto settings = LoadAppSettings(&error, file);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->appId, "1:2:android:3");
    // The JSON names no location, so this value is a default.
    EXPECT_EQ(settings->location, "embedded");

    // Each pair is a file's text and a fragment its error must contain. The "apikey" case shows
    // that setting names are case-sensitive.
    const std::pair<const char*, const char*> bad[] = {
        {"[1, 2]", "is not a JSON object"}, {"{\"apiKey\": 5}", "\"apiKey\" must be a string"},
        {"{\"apikey\": \"k\"}", "unknown setting \"apikey\""}, {"{not json", "is not a JSON object"}};
    for (const auto& [text, why] : bad) {
        folder.Write("backend.json", text);
        // Cleared so that a message left by the previous case cannot satisfy the checks below.
        error.clear();
        EXPECT_FALSE(LoadAppSettings(&error, file)) << text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    // A missing file is accepted, whereas one that exists but is malformed is refused.
    EXPECT_TRUE(LoadAppSettings(&error, folder.root() / "missing.json"));  // no file: the defaults
}

}  // namespace
}  // namespace lp::backend
