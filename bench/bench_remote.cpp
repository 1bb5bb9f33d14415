// The remote store's write path on loopback, against the test's API server: one set-merge
// round trip as the store makes it, and a write through the SDK as the app makes it (into the
// journal durably, sent, the journal cleared) until its task completes. The difference is what
// keeping every write on the disk before sending it costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend/backend_app.h"
#include "platform/backend/remote/api_server.h"
#include "platform/backend/remote/remote_store.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"
#include "bench_main.h"

namespace {

// Sets up both routes to one server: store talks to it directly, while app goes through the SDK
// and needs runtime stepped for its tasks to finish. Members are destroyed in reverse order, so
// the runtime and the store go before the server they use. app is a plain pointer to what Create
// returned and is not freed here.
struct RemoteFixture {
    lp::test::ApiServer server;
    std::filesystem::path data;
    std::unique_ptr<lp::backend::RemoteStore> store;
    std::unique_ptr<lp::Runtime> runtime;
    lp::backend::BackendApp* app = nullptr;

    explicit RemoteFixture(const std::filesystem::path& folder) : data(folder) {
        server.AddUser("parent@example.org", "password1", "P1");
        lp::backend::RemoteStoreOptions options;
        // The direct store and the SDK get separate folders, so neither works on the other's
        // files.
        options.folder = data / "direct";
        std::string error;
        store = lp::backend::RemoteStore::Open(server.location(), &error, options);
        if (!store || !store->SignIn("parent@example.org", "password1").ok()) Fail("cannot sign in directly: " + error);

        lp::RuntimeOptions runtimeOptions{{}, data / "sdk"};
        runtimeOptions.deterministicLoads = false;  // the player's way
        runtime = std::make_unique<lp::Runtime>(runtimeOptions);
        // Has to be registered before Create below, so that the app can open its store through it.
        lp::backend::SetRemoteStoreOpener([](const std::string& location, const std::filesystem::path& at, std::string* e) {
            lp::backend::RemoteStoreOptions o;
            o.folder = at;
            return std::unique_ptr<lp::backend::Store>(lp::backend::RemoteStore::Open(location, e, o));
        });
        lp::backend::AppSettings settings;
        settings.location = server.location();
        app = &lp::backend::BackendApp::Create(settings, "Secondary");
        const auto signIn = app->auth().SignInWithEmailAndPassword("parent@example.org", "password1");
        Until([&] { return signIn.IsCompleted(); });
        if (signIn.IsFaulted()) Fail("cannot sign in through the SDK: " + signIn.Error());
    }
    template <class Done>
    void Until(Done done) {
        // Runs frames until the condition holds, with no time limit, so it must become true in the
        // end. The steps and the 50 us sleeps are part of what the SDK benchmark measures.
        while (!done()) {
            runtime->Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "bench_remote: %s\n", why.c_str());
        std::exit(1);
    }
};

// Handed to lp::bench::Main below; the benchmarks use it without checking for null.
RemoteFixture* fixture = nullptr;

void BM_RemoteSetMerge(benchmark::State& state) {
    int64_t n = 0;
    for (auto _ : state) {
        // Writes the same document each time, so the collection does not grow, while the changing
        // Step gives each merge within a run a new value to store.
        const auto done = fixture->store->SetMerge("P1", "AppExpProgress", "D", {{"ParentId", "P1"}, {"Step", n}},
                                                   "direct-" + std::to_string(n));
        ++n;
        if (!done.ok()) state.SkipWithError(done.error.c_str());
    }
}

void BM_RemoteWriteThroughTheJournal(benchmark::State& state) {
    int64_t n = 0;
    for (auto _ : state) {
        const auto write = fixture->app->database().Collection("AppExpProgress").Document("D").Set({{"ParentId", "P1"}, {"Step", n++}});
        // Set only returns a task, so the iteration must wait for it. Otherwise it would time the
        // start of a write, and the error check below would come too early.
        fixture->Until([&] { return write.IsCompleted(); });
        if (write.IsFaulted()) state.SkipWithError(write.Error().c_str());
    }
}

// Both are reported in microseconds, which the summary's "us" and its subtraction rely on.
BENCHMARK(BM_RemoteSetMerge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteWriteThroughTheJournal)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return lp::bench::Main(argc, argv, "remote", fixture, [](const lp::bench::ResultsReporter& results) {
        const auto* direct = results.Find("BM_RemoteSetMerge");
        const auto* sdk = results.Find("BM_RemoteWriteThroughTheJournal");
        // A benchmark filter can leave either one out, and then there is no difference to print.
        if (direct && sdk)
            std::printf("remote write: %.0f us a round trip, %.0f us through the SDK's journal (%.0f us for the disk and the frames)\n",
                        direct->time, sdk->time, sdk->time - direct->time);
    });
}
