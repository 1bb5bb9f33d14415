// Recording progress: steps through ParentData::UpdateExperimentProgress into the embedded
// store, against a bare SQLite upsert loop at the same durability (WAL, a synced commit per
// write), in one run. Prints steps per second and the write latency of each.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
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

// The steps of one experiment recorded one by one, as page content reports them.
Figures Ours(const std::filesystem::path& folder, int steps) {
    using namespace lp;
    Runtime runtime(RuntimeOptions{{}, folder / "ours"});
    const auto file = folder / "ours" / "backend.sqlite";
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    {
        auto store = backend::EmbeddedStore::Open(file, &error, FastHashing());
        if (!store) Fail(error);
        if (!store->AddParent("parent@example.org", "password1", "P1").ok()) Fail("cannot add the parent");
    }
    backend::SetStoreFactory([file](const backend::AppSettings&, std::string* e) -> std::unique_ptr<backend::Store> {
        return backend::EmbeddedStore::Open(file, e, FastHashing());
    });
    backend::BackendApp& app = backend::BackendApp::Create({}, "Secondary");
    app.auth().SignInWithEmailAndPassword("parent@example.org", "password1");
    if (!app.auth().currentUser()) Fail("cannot sign in: " + app.openError());

    runtime.CreateGameObject("Progress")->AddComponent<ProgressManager>();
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
        runtime.Step(1.0 / 60);  // completions, and the overall percent when it rises
    }
    return Summarise(ms, std::chrono::duration<double>(Clock::now() - start).count());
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
                        "  against a bare SQLite upsert loop at the same durability; prints one table.\n");
            return std::strcmp(argv[i], "--help") && std::strcmp(argv[i], "-h") ? 2 : 0;
        }
    }
    std::random_device entropy;
    const auto folder = std::filesystem::temp_directory_path() / ("lumipage-bench-progress-" + std::to_string(entropy()));
    std::fprintf(stderr, "recording %d steps, ours then bare, in %s\n", steps, folder.c_str());
    const Figures ours = Ours(folder, steps);
    const Figures bare = Bare(folder, steps);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    const double ratio = ours.stepsPerSecond / bare.stepsPerSecond;
    std::printf("\nProgress records: %d steps of one experiment, each a durable write (WAL, synced commit).\n\n", steps);
    std::printf("%-28s %12s %12s %12s\n", "", "steps/s", "p50 ms", "p99 ms");
    std::printf("%-28s %12.0f %12.3f %12.3f\n", "UpdateExperimentProgress", ours.stepsPerSecond, ours.p50, ours.p99);
    std::printf("%-28s %12.0f %12.3f %12.3f\n", "bare SQLite upsert loop", bare.stepsPerSecond, bare.p50, bare.p99);
    std::printf("\nthroughput against the bare loop: %.2f (goal >= 0.5): %s\n", ratio, ratio >= 0.5 ? "met" : "NOT MET");
    return 0;
}
