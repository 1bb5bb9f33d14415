// The app hands the SDK both stores at start-up: a location of "https://…" (or "http://" to
// this machine) opens the remote one, whose refusals are its own, not a missing store's.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/backend/backend_app.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp {
namespace {

TEST(DefaultStore, ARemoteLocationOpensTheRemoteStore) {
    test::TempContent content;
    Runtime runtime(RuntimeOptions{content.root(), content.data()});  // waits for the store: no frames needed
    const std::pair<const char*, const char*> cases[] = {
        {"http://books.example.org", "plain http would send passwords and tokens in the clear"},
        // Nothing listens there: the remote store opened, and says it cannot reach the server.
        {"http://127.0.0.1:1", "cannot reach the server at http://127.0.0.1:1"},
    };
    for (const auto& [location, text] : cases) {
        backend::AppSettings settings;
        settings.location = location;
        backend::BackendApp& app = backend::BackendApp::Create(settings, location);
        const auto signIn = app.auth().SignInWithEmailAndPassword("p@example.org", "password1");
        ASSERT_TRUE(signIn.IsCompleted()) << location;
        EXPECT_NE(signIn.Error().find(text), std::string::npos) << location << ": " << signIn.Error();
    }
}

}  // namespace
}  // namespace lp
