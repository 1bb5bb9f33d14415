// The SDK as the live player runs it (RuntimeOptions::deterministicLoads false): the store is
// called on the session's worker thread and nothing on the main thread waits for it. Requests
// are answered in order, on the main thread, in a later frame; what was asked before the
// runtime ends still reaches the store or its journal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backend/backend_app.h"
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

using namespace std::chrono_literals;

// A store in memory whose calls stop at a gate the test opens and closes, so a test can hold
// the worker inside a call. Everything in it is shared with the worker, so under one lock.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    bool available = true;  // false: writes fail as a full disk would
    std::optional<UserRecord> remembered;
    std::vector<std::string> calls;  // in the order they reached the store, with the uid they carried
    std::map<std::string, Fields> documents;  // by "collection/id"

    void Set(bool isOpen) {
        const std::lock_guard hold(lock);
        open = isOpen;
        changed.notify_all();
    }
    // Opens the gate after `delay`, unless it is opened before.
    std::thread OpenAfter(std::chrono::milliseconds delay) {
        return std::thread([this, delay] {
            std::unique_lock hold(lock);
            changed.wait_for(hold, delay, [this] { return open; });
            open = true;
            changed.notify_all();
        });
    }
    bool IsOpen() {
        const std::lock_guard hold(lock);
        return open;
    }
    // Waits (a bounded while) until `n` calls have reached the store.
    bool WaitForCalls(size_t n) {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, 5s, [&] { return calls.size() >= n; });
    }
};

class GatedStore : public Store {
public:
    explicit GatedStore(Gate& gate) : gate_(gate) {}
    Outcome<UserRecord> SignIn(const std::string& email, const std::string&) override {
        auto hold = Enter("SignIn " + email);
        gate_.remembered = UserRecord{"P1", email};
        return Outcome<UserRecord>::Ok(*gate_.remembered);
    }
    std::optional<UserRecord> ResumeSession() override {
        auto hold = Enter("Resume");
        return gate_.remembered;
    }
    Outcome<std::vector<StoredDocument>> Query(const std::string& uid, const std::string& collection,
                                               const std::vector<Filter>&) override {
        auto hold = Enter("Query " + collection + " as " + uid);
        std::vector<StoredDocument> found;
        for (const auto& [key, fields] : gate_.documents)
            if (key.starts_with(collection + "/")) found.push_back({key.substr(collection.size() + 1), fields});
        return Outcome<std::vector<StoredDocument>>::Ok(found);
    }
    Outcome<Done> SetMerge(const std::string& uid, const std::string& collection, const std::string& id, const Fields& fields,
                           const std::string&) override {
        auto hold = Enter("SetMerge " + collection + "/" + id + " as " + uid);
        if (!gate_.available) return Outcome<Done>::Fail(StoreFailure::Unavailable, "disk full");
        for (const auto& [name, value] : fields) gate_.documents[collection + "/" + id][name] = value;
        return Outcome<Done>::Ok({});
    }
    std::string NewDocumentId() override { return "D" + std::to_string(++ids_); }  // main thread only

private:
    // Notes the call, then waits for the gate to be open; the lock is held through the call.
    std::unique_lock<std::mutex> Enter(std::string call) {
        std::unique_lock hold(gate_.lock);
        gate_.calls.push_back(std::move(call));
        gate_.changed.notify_all();
        gate_.changed.wait(hold, [this] { return gate_.open; });
        return hold;
    }

    Gate& gate_;
    int ids_ = 0;
};

class BackendWorker : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void Start() {
        RuntimeOptions options{content_.root(), content_.data()};
        options.deterministicLoads = false;
        runtime_ = std::make_unique<Runtime>(options);
        SetStoreFactory([this](const AppSettings&, std::string*) { return std::make_unique<GatedStore>(gate_); });
    }
    BackendApp& App() { return BackendApp::Create({}, "Secondary"); }

    // Steps frames (as a player would, a little apart) until `done` holds; false after 5 s.
    bool StepUntil(const std::function<bool()>& done) {
        for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
            if (done()) return true;
            runtime_->Step(0.25);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    // Where and when a continuation ran.
    struct Arrival {
        std::string what;
        int64_t frame;
        Phase phase;
        std::thread::id thread;
    };
    template <class T>
    void Note(const Task<T>& task, std::string what) {
        task.ContinueWith([this, what = std::move(what)](const Task<T>& t) {
            arrivals_.push_back({t.IsFaulted() ? what + " faulted: " + t.Error() : what, runtime_->frame(), runtime_->phase(),
                                 std::this_thread::get_id()});
        });
    }

    test::TempContent content_;
    Gate gate_;
    std::unique_ptr<Runtime> runtime_;
    std::vector<Arrival> arrivals_;
};

TEST_F(BackendWorker, TheMainThreadGoesOnWhileTheStoreIsInACall) {
    gate_.Set(false);
    // Should the call wait for the store after all, the gate opens on its own and the test fails.
    std::thread watchdog = gate_.OpenAfter(3s);
    const auto query = App().database().Collection("ChildInfo").Get();
    const bool returnedWhileClosed = !gate_.IsOpen();
    Note(query, "query");
    ASSERT_TRUE(gate_.WaitForCalls(1));
    const int64_t asked = runtime_->frame();
    for (int i = 0; i < 5; ++i) runtime_->Step(0.25);  // frames go on while the store is held
    EXPECT_EQ(runtime_->frame(), asked + 5);
    EXPECT_FALSE(query.IsCompleted());
    gate_.Set(true);
    watchdog.join();
    EXPECT_TRUE(returnedWhileClosed);

    ASSERT_TRUE(StepUntil([&] { return !arrivals_.empty(); }));
    EXPECT_GT(arrivals_[0].frame, asked + 5);
    EXPECT_EQ(arrivals_[0].phase, Phase::Routines);
    EXPECT_EQ(arrivals_[0].thread, std::this_thread::get_id());
}

// A store another process holds locked may take seconds to open: the frames go on meanwhile.
TEST_F(BackendWorker, OpeningTheStoreStallsNoFrame) {
    gate_.Set(false);
    std::thread watchdog = gate_.OpenAfter(3s);
    SetStoreFactory([this](const AppSettings&, std::string*) {
        std::unique_lock hold(gate_.lock);
        gate_.calls.push_back("Open");
        gate_.changed.notify_all();
        gate_.changed.wait(hold, [this] { return gate_.open; });
        return std::make_unique<GatedStore>(gate_);
    });
    const auto query = App().database().Collection("ChildInfo").Get();
    const bool returnedWhileClosed = !gate_.IsOpen();
    ASSERT_TRUE(gate_.WaitForCalls(1));
    const int64_t asked = runtime_->frame();
    for (int i = 0; i < 5; ++i) runtime_->Step(0.25);
    EXPECT_EQ(runtime_->frame(), asked + 5);
    EXPECT_FALSE(query.IsCompleted());
    gate_.Set(true);
    watchdog.join();
    EXPECT_TRUE(returnedWhileClosed);
    ASSERT_TRUE(StepUntil([&] { return query.IsCompleted(); }));
    EXPECT_FALSE(query.IsFaulted()) << query.Error();
}

TEST_F(BackendWorker, AStoreThatCannotBeOpenedIsOneErrorAndFaultsEveryRequest) {
    SetStoreFactory([](const AppSettings&, std::string* error) -> std::unique_ptr<Store> {
        *error = "backend.sqlite is a damaged lumipage store";
        return nullptr;
    });
    const auto query = App().database().Collection("ChildInfo").Get();
    const auto write = App().database().Collection("AppProgress").Document("A").Set({{"x", 1}});
    ASSERT_TRUE(StepUntil([&] { return query.IsCompleted() && write.IsCompleted(); }));
    EXPECT_EQ(query.Error(), "backend.sqlite is a damaged lumipage store");
    EXPECT_TRUE(write.IsFaulted());
    EXPECT_EQ(App().openError(), "backend.sqlite is a damaged lumipage store");
    int errors = 0;
    for (const LogLine& line : runtime_->log().Lines()) errors += line.level == LogLevel::Error && line.text.find("damaged") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(BackendWorker, RequestsReachTheStoreAndAnswerInTheOrderTheyWereMade) {
    Database& db = App().database();
    const int64_t asked = runtime_->frame();
    Note(App().auth().SignInWithEmailAndPassword("p@example.org", "password1"), "sign-in");
    EXPECT_FALSE(App().auth().currentUser());  // known once the sign-in's answer arrives
    Note(db.Collection("Apps").Get(), "query");
    Note(db.Collection("Apps").Document("A").Set({{"ParentId", "P1"}, {"Lumi", "owned"}}), "write A");
    Note(db.Collection("Apps").Document("B").Set({{"ParentId", "P1"}}), "write B");
    Note(db.Collection("Apps").Get(), "query again");

    ASSERT_TRUE(StepUntil([&] { return arrivals_.size() == 5; }));
    std::vector<std::string> order;
    for (const Arrival& a : arrivals_) {
        order.push_back(a.what);
        EXPECT_GT(a.frame, asked) << a.what;
        EXPECT_EQ(a.phase, Phase::Routines) << a.what;
        EXPECT_EQ(a.thread, std::this_thread::get_id()) << a.what;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"sign-in", "query", "write A", "write B", "query again"}));
    // The sign-in was the store's before the query: the query went as the signed-in parent.
    EXPECT_EQ(gate_.calls, (std::vector<std::string>{"SignIn p@example.org", "Query Apps as P1", "SetMerge Apps/A as P1",
                                                     "SetMerge Apps/B as P1", "Query Apps as P1"}));
    ASSERT_TRUE(App().auth().currentUser());
    EXPECT_EQ(App().auth().currentUser()->userId, "P1");
}

TEST_F(BackendWorker, TheRememberedUserIsKnownFromTheFrameTheStoresAnswerArrives) {
    gate_.remembered = UserRecord{"P1", "p@example.org"};
    gate_.Set(false);
    EXPECT_FALSE(App().auth().currentUser());  // asked, not waited for
    ASSERT_TRUE(gate_.WaitForCalls(1));
    runtime_->Step(0.25);
    EXPECT_FALSE(App().auth().currentUser());  // asked only once
    gate_.Set(true);
    ASSERT_TRUE(StepUntil([&] { return App().auth().currentUser().has_value(); }));
    EXPECT_EQ(App().auth().currentUser()->userId, "P1");
    EXPECT_EQ(gate_.calls, std::vector<std::string>{"Resume"});
}

TEST_F(BackendWorker, WritesStillQueuedWhenTheRuntimeEndsReachTheStore) {
    App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
    gate_.Set(false);
    for (const char* id : {"A", "B", "C"}) App().database().Collection("AppProgress").Document(id).Set({{"ParentId", "P1"}});
    ASSERT_TRUE(gate_.WaitForCalls(1));  // the worker is held in the sign-in; the writes wait behind it
    std::thread opener = gate_.OpenAfter(50ms);
    runtime_.reset();  // the runtime's end waits for the worker to finish what was asked
    opener.join();
    EXPECT_EQ(gate_.documents.size(), 3u);
}

TEST_F(BackendWorker, AWriteKeptForAStoreThatCannotTakeItLandsAfterARestart) {
    App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
    gate_.available = false;
    const auto write = App().database().Collection("AppExpProgress").Document("A").Set({{"Experiments", "kept"}});
    ASSERT_TRUE(StepUntil([&] { return write.IsCompleted(); }));
    EXPECT_EQ(write.status(), TaskStatus::Done);  // acknowledged once in the journal
    runtime_.reset();

    gate_.available = true;
    Start();
    App();
    ASSERT_TRUE(StepUntil([&] {
        const std::lock_guard hold(gate_.lock);
        return gate_.documents.contains("AppExpProgress/A");
    }));
    const std::lock_guard hold(gate_.lock);
    EXPECT_EQ(gate_.documents["AppExpProgress/A"]["Experiments"], "kept");
}

// Behind a waiting write, one that cannot be written down (text that is not UTF-8) is refused
// by its task, and the waiting one still lands.
TEST_F(BackendWorker, AWriteThatCannotBeJournaledIsRefusedAndTheWaitingOnesStay) {
    App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
    gate_.available = false;
    const auto waiting = App().database().Collection("AppExpProgress").Document("A").Set({{"Experiments", "kept"}});
    const auto unwritable = App().database().Collection("AppExpProgress").Document("B").Set({{"Nick", "\xff"}});
    ASSERT_TRUE(StepUntil([&] { return waiting.IsCompleted() && unwritable.IsCompleted(); }));
    EXPECT_EQ(waiting.status(), TaskStatus::Done);
    EXPECT_TRUE(unwritable.IsFaulted());
    EXPECT_NE(unwritable.Error().find("not valid UTF-8"), std::string::npos) << unwritable.Error();
    {
        const std::lock_guard hold(gate_.lock);  // the worker retries meanwhile
        gate_.available = true;
    }
    ASSERT_TRUE(StepUntil([&] {
        const std::lock_guard hold(gate_.lock);
        return gate_.documents.contains("AppExpProgress/A");
    }));
}

// The real store on its SQLite file: the writes made just before the runtime ends are in the
// file when it is opened again.
TEST_F(BackendWorker, WritesMadeJustBeforeTheRuntimeEndsAreInTheEmbeddedStoresFile) {
    const auto file = content_.data() / "backend.sqlite";
    std::filesystem::create_directories(file.parent_path());
    EmbeddedStoreOptions fast;
    fast.fastPasswordHashing = true;
    std::string error;
    {
        const auto store = EmbeddedStore::Open(file, &error, fast);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->AddParent("p@example.org", "password1", "P1").ok());
    }
    SetStoreFactory([file, fast](const AppSettings&, std::string* e) -> std::unique_ptr<Store> {
        return EmbeddedStore::Open(file, e, fast);
    });
    App().auth().SignInWithEmailAndPassword("p@example.org", "password1");
    constexpr int kWrites = 20;
    for (int i = 0; i < kWrites; ++i)
        App().database().Collection("AppExpProgress").Document("D" + std::to_string(i % 10)).Set({{"ParentId", "P1"}, {"Step", i}});
    runtime_.reset();  // no frame after the writes

    const auto reopened = EmbeddedStore::Open(file, &error, fast);
    ASSERT_TRUE(reopened) << error;
    const auto found = reopened->AdminQuery("AppExpProgress", {});
    ASSERT_TRUE(found.ok()) << found.error;
    ASSERT_EQ(found.value->size(), 10u);
    for (const StoredDocument& d : *found.value)  // each document's last write, D0 = step 10, …
        EXPECT_EQ(d.fields.at("Step"), 10 + std::stoi(d.id.substr(1))) << d.id;
}

}  // namespace
}  // namespace lp::backend
