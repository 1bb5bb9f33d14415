// Progress writes through lumipage-server on loopback with PostgreSQL, at 1, 16 and 64 client
// connections, against bare PostgreSQL upserts of the same body from as many connections, in
// one run on one throwaway cluster. Each server request is what the app sends after a step: a
// set-merge of the child's "AppExpProgress" document with a fresh write id, over a kept-alive
// connection. Prints requests per second, p50 and p99 for both, and the ratio.
#include <httplib.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server/api_service.h"
#include "server/http_server.h"
#include "server/postgres_server_store.h"
#include "support/postgres_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;
using lp::server::Value;

// Main runs both measurements at each level in this order, but only the 16-connection level
// decides whether the goals are met.
constexpr int kLevels[] = {1, 16, 64};

// rate is calls per second, p50 and p99 are milliseconds. A call that fails is still timed, so it
// counts in these three as well as in failures.
struct Figures {
    double rate = 0, p50 = 0, p99 = 0;
    long failures = 0;
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_server: %s\n", why.c_str());
    std::exit(1);
}

// A child's record after a few steps, as the app writes it.
const std::string kRecord =
    R"({"Experiments":{"Moon":{"TotalExperiments":66,"ExperimentViewedList":["crater","orbit"]},"Stars":{"TotalExperiments":100,)"
    R"("ExperimentViewedList":["shine","twinkle","constellation"]}},"TotalProgress":41,"CurrentTotalCount":5})";

// `connections` threads, each doing `work(thread, n)` until `seconds` pass; every call timed.
template <class MakeWorker>
Figures Measure(int connections, double seconds, MakeWorker makeWorker) {
    // One list per thread, all created before the first thread starts. Each thread appends only to
    // its own list and the outer vector is never resized, so no lock is needed.
    std::vector<std::vector<double>> times(static_cast<size_t>(connections));
    std::atomic<long> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto until = [seconds](Clock::time_point start) { return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)); };
    Clock::time_point start;
    for (int t = 0; t < connections; ++t)
        threads.emplace_back([&, t] {
            // Runs on the new thread before the gate opens, so setting up a worker is not among
            // the timed calls. Several threads call the same makeWorker at once, so it may only
            // read what they share.
            auto work = makeWorker(t);
            while (!go.load()) std::this_thread::yield();
            const Clock::time_point end = until(start);
            for (long n = 0;; ++n) {
                // The deadline is checked before a call, not during it: a call begun just before
                // the end is finished and counted. That is why the rate is later divided by the
                // elapsed time measured after the joins and not by the requested seconds.
                const Clock::time_point before = Clock::now();
                if (before >= end) break;
                if (!work(n)) ++failures;
                times[static_cast<size_t>(t)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    start = Clock::now();
    // start must be written before this store. Threads read start only after they see go as true,
    // so the atomic makes the plain time point visible to them without a race, and all of them
    // share one deadline.
    go = true;
    for (std::thread& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& list : times) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Must come before the percentiles: with an empty list, size() - 1 would wrap round and the
    // index would be out of range.
    if (all.empty()) Fail("no request finished");
    // Picks the sample at index p times the count, rounded down and capped at the last one. With
    // 150 sorted times, p50 reads index 75 and p99 reads index 148 (from 148.5).
    const auto at = [&](double p) { return all[std::min(all.size() - 1, static_cast<size_t>(p * static_cast<double>(all.size())))]; };
    return {static_cast<double>(all.size()) / elapsed, at(0.5), at(0.99), failures.load()};
}

void Usage() {
    std::printf("usage: bench_server [--seconds S] [--quick]\n"
                "  Progress writes through lumipage-server (PostgreSQL, loopback) at 1, 16 and 64 connections\n"
                "  against bare PostgreSQL upserts of the same body; S seconds a level (default 3; --quick: 1).\n");
}

}  // namespace

// Builds the cluster, store, API and server in that order, as each is made from the one before it.
// Unknown arguments return 2 and failed setup exits with 1; missing the goals is only printed and
// still returns 0.
int main(int argc, char** argv) {
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            Usage();
            return 0;
        } else if (!std::strcmp(argv[i], "--quick")) {
            seconds = 1;
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            // atof gives 0 for text that is not a number. The deadline then equals the start, no
            // thread makes a call, and Measure ends the program through Fail. A trailing --seconds
            // without a value goes to the usage text instead.
            seconds = std::atof(argv[++i]);
        } else {
            Usage();
            return 2;
        }
    }
    lp::test::PostgresCluster cluster;
    if (!cluster.ok()) Fail("PostgreSQL could not start: " + cluster.problem());

    std::string error;
    auto store = lp::server::PostgresServerStore::Open(cluster.Connection(), 64, &error);
    if (!store) Fail(error);
    lp::server::ApiOptions options;
    options.fastPasswordHashing = true;
    lp::server::ApiService api(*store, options);
    lp::server::ServerSettings settings;
    // Port 0 asks the system for any free port; the clients use the number that Bind returns.
    settings.listen = "127.0.0.1:0";
    settings.threads = 96;
    auto server = lp::server::HttpServer::Make(settings, api, nullptr, &error);
    if (!server) Fail(error);
    const int port = server->Bind();
    if (port < 0) Fail("cannot listen on loopback");
    // Run occupies its own thread because main goes on to drive the clients. Bind has been checked
    // by then, so a listening error is reported before any thread exists.
    std::thread serving([&] { server->Run(); });

    const auto parent = api.AddVerifiedAccount("bench@example.org", "bench-password");
    if (!parent.ok()) Fail(parent.error);
    const std::string uid = parent.value->uid;
    httplib::Client signer("127.0.0.1", port);
    // The account is added directly through the API object, but the token comes from a real
    // sign-in over HTTP. All connections of all levels then share this one token and account.
    const auto signedIn = signer.Post("/api/v1/sign-in", R"({"email":"bench@example.org","password":"bench-password"})", "application/json");
    if (!signedIn || signedIn->status != 200) Fail("cannot sign in");
    const std::string token = Value::parse(signedIn->body)["token"];

    {
        pqxx::connection setup(cluster.Connection());
        pqxx::work work(setup);
        // INCLUDING ALL copies the indexes too, and the ON CONFLICT (collection, id) of the bare
        // upsert needs a unique index on those columns. A separate table keeps the bare rows apart
        // from those the server writes.
        work.exec("CREATE TABLE bare_documents (LIKE documents INCLUDING ALL)");
        work.commit();
    }

    // Used by both sides so that they write the same fields. The thread number gives each
    // connection its own ChildId.
    const auto fieldsOf = [&uid](int thread) {
        return Value{{"ParentId", uid}, {"ChildId", "child" + std::to_string(thread)}, {"AppId", "SpaceBook"}, {"Experiments", kRecord}};
    };
    int round = 0;
    std::printf("\nProgress writes, PostgreSQL 15 on a Unix socket (fsync on), the server on 127.0.0.1, %.0f s a level.\n", seconds);
    std::printf("%-12s %12s %10s %10s   %12s %10s %10s   %8s\n", "connections", "server/s", "p50 ms", "p99 ms", "bare/s", "p50 ms",
                "p99 ms", "ratio");
    bool goalsMet = true;
    for (const int connections : kLevels) {
        // The round goes into every write id, so ids stay distinct between levels: thread 0's
        // write 5 is r1t0n5 at 1 connection and r2t0n5 at 16.
        ++round;
        const Figures viaServer = Measure(connections, seconds, [&](int thread) {
            auto client = std::make_shared<httplib::Client>("127.0.0.1", port);
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);  // as the app's remote store sends
            const httplib::Headers headers{{"Authorization", "Bearer " + token}};
            const std::string prefix = "r" + std::to_string(round) + "t" + std::to_string(thread) + "n";
            // The document id depends only on the thread, so a connection keeps merging into one
            // document and two connections never write the same one. Later levels meet the
            // documents left by earlier levels, as the bare side does with its rows.
            Value body{{"collection", "AppExpProgress"}, {"id", "progress" + std::to_string(thread)}, {"fields", fieldsOf(thread)}};
            // mutable because each call replaces writeId in the worker's own copy of the body;
            // everything else is sent unchanged. The shared pointer keeps the client, and with it
            // the kept-alive connection, for the worker's whole life.
            return [client, headers, prefix, body](long n) mutable {
                body["writeId"] = prefix + std::to_string(n);
                const Clock::time_point sent = Clock::now();
                const auto reply = client->Post("/api/v1/set-merge", headers, body.dump(), "application/json");
                if (reply && reply->status == 200) return true;
                // Static, so one counter serves all threads and levels: at most three failures are
                // described in the whole run, while Measure still counts the rest.
                static std::atomic<int> told{0};
                if (told++ < 3)
                    std::fprintf(stderr, "bench_server: write %ld of a connection failed after %.0f ms: %s\n", n,
                                 std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
                                 reply ? (std::to_string(reply->status) + " " + reply->body).c_str() : httplib::to_string(reply.error()).c_str());
                return false;
            };
        });
        const Figures bare = Measure(connections, seconds, [&](int thread) {
            auto connection = std::make_shared<pqxx::connection>(cluster.Connection());
            connection->prepare("upsert",
                                "INSERT INTO bare_documents(collection, id, owner, fields) VALUES($1, $2, $3, $4::jsonb) "
                                "ON CONFLICT (collection, id) DO UPDATE SET fields = bare_documents.fields || EXCLUDED.fields");
            const std::string id = "progress" + std::to_string(thread), fields = fieldsOf(thread).dump();
            return [connection, id, fields, uid](long) {
                // The worker runs inside a std::thread, where an escaping exception would end the
                // program, so a database error becomes a counted failure.
                try {
                    // Without an explicit transaction PostgreSQL commits each statement by itself,
                    // so every timed call includes its own commit. The upsert's || replaces
                    // top-level keys of the stored JSON with the new ones.
                    pqxx::nontransaction work(*connection);
                    work.exec_prepared("upsert", "AppExpProgress", id, uid, fields);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            };
        });
        const double ratio = viaServer.rate / bare.rate;
        std::printf("%-12d %12.0f %10.3f %10.3f   %12.0f %10.3f %10.3f   %8.2f\n", connections, viaServer.rate, viaServer.p50, viaServer.p99,
                    bare.rate, bare.p50, bare.p99, ratio);
        if (viaServer.failures + bare.failures > 0)
            std::printf("  failed requests: %ld through the server, %ld bare\n", viaServer.failures, bare.failures);
        // Both conditions must hold: 2,000 writes per second against 4,000 bare is a ratio of 0.5
        // and passes only if the server's p99 is at most 20 ms.
        if (connections == 16) goalsMet = ratio >= 0.5 && viaServer.p99 <= 20;
    }
    std::printf("\nat 16 connections: goal >= 0.5x the bare rate and p99 <= 20 ms: %s\n", goalsMet ? "met" : "NOT met");
    // Stop comes first because join waits for Run to return. The join cannot be dropped either:
    // destroying a thread that is still joinable terminates the program.
    server->Stop();
    serving.join();
    return 0;
}
