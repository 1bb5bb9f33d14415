// Recording progress: steps through ParentData::UpdateExperimentProgress into the embedded
// store, against a bare SQLite upsert loop at the same durability (WAL, a synced commit per
// write), in one run. The steps go twice: with the main thread waiting for each write (as in
// headless runs, RuntimeOptions::deterministicLoads) and with the store on its worker thread
// and nothing waiting (the live player). Prints steps per second and the time each request
// takes on the main thread; and the same for a sign-in at the interactive hashing cost.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/account/parent_data.h"
#include "app/account/progress_manager.h"
#include "platform/backend/backend_app.h"
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"

namespace {

// Scenario and bench accounts need no protection against guessing.
lp::backend::EmbeddedStoreOptions FastHashing() {
    lp::backend::EmbeddedStoreOptions options;
    options.fastPasswordHashing = true;
    return options;
}

using Clock = std::chrono::steady_clock;

struct Figures {
    double stepsPerSecond = 0, p50 = 0, p99 = 0;
};

Figures Summarise(std::vector<double> ms, double totalSeconds) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))]; };
    return {static_cast<double>(ms.size()) / totalSeconds, at(0.5), at(0.99)};
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_progress: %s\n", why.c_str());
    std::exit(1);
}

// How the runtime treats work beside the frame: headless runs wait for it, the player does not.
enum class Mode { Waiting, Worker };

lp::RuntimeOptions OptionsFor(const std::filesystem::path& data, Mode mode) {
    lp::RuntimeOptions options{{}, data};
    options.deterministicLoads = mode == Mode::Waiting;
    return options;
}

// Frames, a little apart, until `done` holds: the player's loop while answers are on their way.
void StepUntil(lp::Runtime& runtime, const std::function<bool()>& done) {
    while (!done()) {
        runtime.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// The steps of one experiment recorded one by one, as page content reports them; the time of
// each is what the main thread spends in UpdateExperimentProgress. On the worker, every
// kInFlight steps wait for the store to catch up (the record is written whole each time, so an
// unbounded queue would hold every version of it); the total runs until the last write is
// durable, the runtime's end included.
Figures Ours(const std::filesystem::path& folder, int steps, Mode mode) {
    using namespace lp;
    constexpr int kInFlight = 32;
    const auto data = folder / (mode == Mode::Waiting ? "waiting" : "worker");
    const auto file = data / "backend.sqlite";
    std::filesystem::create_directories(data);
    std::string error;
    {
        auto store = backend::EmbeddedStore::Open(file, &error, FastHashing());
        if (!store) Fail(error);
        if (!store->AddParent("parent@example.org", "password1", "P1").ok()) Fail("cannot add the parent");
    }
    auto runtime = std::make_unique<Runtime>(OptionsFor(data, mode));
    backend::SetStoreFactory([file](const backend::AppSettings&, std::string* e) -> std::unique_ptr<backend::Store> {
        return backend::EmbeddedStore::Open(file, e, FastHashing());
    });
    backend::BackendApp& app = backend::BackendApp::Create({}, "Secondary");
    bool signedIn = false;
    app.auth().SignInWithEmailAndPassword("parent@example.org", "password1").ContinueWith([&](const auto&) { signedIn = true; });
    StepUntil(*runtime, [&] { return signedIn; });
    if (!app.auth().currentUser()) Fail("cannot sign in: " + app.openError());

    runtime->CreateGameObject("Progress")->AddComponent<ProgressManager>();
    ParentData::State& s = ParentData::state();
    s.parent = app.auth().currentUser();
    s.auth = app.auth();
    s.db = app.database();
    s.childDocumentId = "C1";
    s.expListData.ExperimentTotals["Bench"] = steps;
    s.expListData.TotalExperiments = steps;
    ParentData::PopulateOverallProgress({{"ParentId", "P1"}, {"ChildId", "C1"}, {"bench", 0}},
                                        app.database().Collection("AppProgress").Document());
    ParentData::PopulateChildAppProgress({{"ParentId", "P1"}, {"ChildId", "C1"}, {"AppId", "bench"}},
                                         app.database().Collection("AppExpProgress").Document(), {});

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(steps));
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        ParentData::UpdateExperimentProgress("Bench", "step" + std::to_string(i));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        runtime->Step(1.0 / 60);  // completions, and the overall percent when it rises
        if (mode == Mode::Worker && (i + 1) % kInFlight == 0) {
            bool caughtUp = false;  // answers come in order: this one comes after every write before it
            app.database().Collection("AppProgress").WhereEqualTo("ParentId", "P1").Get().ContinueWith(
                [&](const auto&) { caughtUp = true; });
            StepUntil(*runtime, [&] { return caughtUp; });
        }
    }
    runtime.reset();
    return Summarise(ms, std::chrono::duration<double>(Clock::now() - start).count());
}

// A sign-in at the interactive hashing cost, as a parent's would be: what it costs the main
// thread, against the whole of it (until the answer arrives).
struct SignInFigures {
    double mainMs = 0, answerMs = 0;
};

SignInFigures SignIn(const std::filesystem::path& folder, Mode mode, int times) {
    using namespace lp;
    const auto data = folder / (mode == Mode::Waiting ? "sign-in-waiting" : "sign-in-worker");
    const auto file = data / "backend.sqlite";
    std::filesystem::create_directories(data);
    std::string error;
    {
        auto store = backend::EmbeddedStore::Open(file, &error);
        if (!store) Fail(error);
        if (!store->AddParent("parent@example.org", "correct horse", "P1").ok()) Fail("cannot add the parent");
    }
    Runtime runtime(OptionsFor(data, mode));
    backend::SetStoreFactory([file](const backend::AppSettings&, std::string* e) -> std::unique_ptr<backend::Store> {
        return backend::EmbeddedStore::Open(file, e);
    });
    backend::BackendApp& app = backend::BackendApp::Create({}, "Secondary");
    std::vector<double> onMain, untilAnswer;
    for (int i = 0; i < times; ++i) {
        bool answered = false;
        const auto t0 = Clock::now();
        const auto task = app.auth().SignInWithEmailAndPassword("parent@example.org", "correct horse");
        onMain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        task.ContinueWith([&](const auto&) { answered = true; });
        StepUntil(runtime, [&] { return answered; });
        untilAnswer.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (task.IsFaulted()) Fail("cannot sign in: " + task.Error());
    }
    std::sort(onMain.begin(), onMain.end());
    std::sort(untilAnswer.begin(), untilAnswer.end());
    return {onMain[onMain.size() / 2], untilAnswer[untilAnswer.size() / 2]};
}

// The same document written as a bare upsert of its JSON text, one synced commit each.
Figures Bare(const std::filesystem::path& folder, int steps) {
    std::filesystem::create_directories(folder / "bare");
    sqlite3* db = nullptr;
    if (sqlite3_open((folder / "bare" / "bare.sqlite").c_str(), &db) != SQLITE_OK) Fail("cannot open the bare store");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE docs(collection TEXT, id TEXT, body TEXT, PRIMARY KEY(collection, id));",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs(collection, id, body) VALUES('AppExpProgress', 'D1', ?1) "
                           "ON CONFLICT(collection, id) DO UPDATE SET body = excluded.body", -1, &upsert, nullptr);
    std::string viewed;
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(steps));
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        viewed += (i ? ",\"step" : "\"step") + std::to_string(i) + "\"";
        const std::string body = "{\"ParentId\":\"P1\",\"ChildId\":\"C1\",\"AppId\":\"bench\",\"Experiments\":\"{\\\"Experiments\\\":{\\\"Bench\\\":{\\\"TotalExperiments\\\":0,\\\"ExperimentViewedList\\\":[" + viewed + "]}}}\"}";
        sqlite3_bind_text(upsert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(upsert) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
        sqlite3_reset(upsert);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const Figures f = Summarise(ms, std::chrono::duration<double>(Clock::now() - start).count());
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 10000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
            steps = std::max(1, std::atoi(argv[++i]));
        } else {
            std::printf("usage: bench_progress [--steps N]\n"
                        "  Records N steps (default 10000) through the progress records into the embedded store,\n"
                        "  waiting for each write and on the store's worker thread, against a bare SQLite upsert\n"
                        "  loop at the same durability; then times a sign-in both ways. Prints the tables.\n");
            return std::strcmp(argv[i], "--help") && std::strcmp(argv[i], "-h") ? 2 : 0;
        }
    }
    std::random_device entropy;
    const auto folder = std::filesystem::temp_directory_path() / ("lumipage-bench-progress-" + std::to_string(entropy()));
    std::fprintf(stderr, "recording %d steps, waiting, on the worker, then bare, in %s\n", steps, folder.c_str());
    const Figures waiting = Ours(folder, steps, Mode::Waiting);
    const Figures worker = Ours(folder, steps, Mode::Worker);
    const Figures bare = Bare(folder, steps);
    constexpr int kSignIns = 5;
    const SignInFigures signInWaiting = SignIn(folder, Mode::Waiting, kSignIns);
    const SignInFigures signInWorker = SignIn(folder, Mode::Worker, kSignIns);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    const double waitingRatio = waiting.stepsPerSecond / bare.stepsPerSecond;
    const double workerRatio = worker.stepsPerSecond / bare.stepsPerSecond;
    std::printf("\nProgress records: %d steps of one experiment, each a durable write (WAL, synced commit).\n", steps);
    std::printf("ms: the main thread's time per request (the bare loop: per upsert).\n\n");
    std::printf("%-40s %12s %12s %12s\n", "", "steps/s", "p50 ms", "p99 ms");
    std::printf("%-40s %12.0f %12.3f %12.3f\n", "UpdateExperimentProgress, waiting", waiting.stepsPerSecond, waiting.p50, waiting.p99);
    std::printf("%-40s %12.0f %12.3f %12.3f\n", "UpdateExperimentProgress, on the worker", worker.stepsPerSecond, worker.p50, worker.p99);
    std::printf("%-40s %12.0f %12.3f %12.3f\n", "bare SQLite upsert loop", bare.stepsPerSecond, bare.p50, bare.p99);
    // The goal is the player's, whose writes go through the worker; headless runs trade some
    // throughput (a hand-over to the worker and back per request) for repeating exactly.
    std::printf("\nthroughput against the bare loop: %.2f on the worker (goal >= 0.5): %s; %.2f waiting\n", workerRatio,
                workerRatio >= 0.5 ? "met" : "NOT MET", waitingRatio);
    std::printf("\nSign-in at the interactive hashing cost, median of %d: ms on the main thread / until the answer\n", kSignIns);
    std::printf("%-40s %12.3f %12.3f\n", "waiting", signInWaiting.mainMs, signInWaiting.answerMs);
    std::printf("%-40s %12.3f %12.3f\n", "on the worker", signInWorker.mainMs, signInWorker.answerMs);
    return 0;
}
