// An app process for the end-to-end tests: a runtime as the player has it (it never waits for
// the store), its backend on the server given, its device data in the folder given. It signs in
// (or resumes the session an earlier run remembered), makes COUNT writes, one a frame, and says
// "acked N" for each the SDK acknowledges. Then it keeps running frames, so the journal is
// retried, until SIGTERM or a minute has passed.
//   lumipage_test_app_writer LOCATION DATA_FOLDER EMAIL PASSWORD CHILD_ID COUNT
// Write N goes to AppProgress "W<N>" as {ParentId, ChildId, "n": N}.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/backend/backend_app.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/runtime.h"

namespace {

volatile sig_atomic_t stopping = 0;

}  // namespace

int main(int argc, char** argv) {
    using namespace lp;
    if (argc != 7) {
        std::cerr << "usage: lumipage_test_app_writer LOCATION DATA_FOLDER EMAIL PASSWORD CHILD_ID COUNT\n";
        return 2;
    }
    const std::string location = argv[1], email = argv[3], password = argv[4], child = argv[5];
    const std::filesystem::path data = argv[2];
    const int count = std::atoi(argv[6]);
    signal(SIGTERM, [](int) { stopping = 1; });
    std::filesystem::create_directories(data);

    RuntimeOptions options{data, data};
    options.deterministicLoads = false;
    Runtime runtime(options);
    runtime.log().Subscribe([](const LogLine& line) { std::cout << "log: " << line.text << std::endl; });
    backend::UseLocation(location);
    backend::BackendApp& app = backend::BackendApp::Create({}, "Writer");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    const auto frame = [&runtime] {
        runtime.Step(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const auto until = [&](const auto& done) {
        while (!done() && !stopping && std::chrono::steady_clock::now() < deadline) frame();
        return done();
    };

    // A session remembered by an earlier run is resumed once the store has answered a request.
    app.auth().currentUser();
    const auto probe = app.database().Collection("ChildInfo").WhereEqualTo("ParentId", "").Get();
    until([&] { return probe.IsCompleted(); });
    std::string uid;
    if (const auto user = app.auth().currentUser()) {
        uid = user->userId;
    } else {
        const auto signIn = app.auth().SignInWithEmailAndPassword(email, password);
        if (!until([&] { return signIn.IsCompleted(); }) || signIn.IsFaulted()) {
            std::cout << "sign-in failed: " << (signIn.IsCompleted() ? signIn.Error() : "no answer") << std::endl;
            return 1;
        }
        uid = signIn.Result().userId;
    }
    std::cout << "signed in " << uid << std::endl;

    for (int n = 1; n <= count && !stopping; ++n) {
        app.database()
            .Collection("AppProgress")
            .Document("W" + std::to_string(n))
            .Set({{"ParentId", uid}, {"ChildId", child}, {"n", n}})
            .ContinueWith([n](const backend::Task<backend::Nothing>& done) {
                if (done.IsFaulted()) std::cout << "failed " << n << ": " << done.Error() << std::endl;
                else std::cout << "acked " << n << std::endl;
            });
        frame();
    }
    until([] { return false; });
    return 0;
}
