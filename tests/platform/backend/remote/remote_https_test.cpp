// The remote store over https: a server whose certificate is trusted is used; one whose
// certificate is not is refused with a clear reason, and a write to it waits instead of being
// taken for refused.
#include <gtest/gtest.h>

#include "platform/backend/remote/api_server.h"
#include "platform/backend/remote/remote_store.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

using namespace std::chrono_literals;

TEST(RemoteHttps, TheServersCertificateIsChecked) {
    test::ApiServer server(test::ApiServer::Transport::Https);
    server.AddUser("p@example.org", "password1", "P1");
    test::TempContent content;
    const auto open = [&](const std::string& caFile) {
        RemoteStoreOptions options;
        options.folder = content.data() / "remote";
        options.caFile = caFile;
        options.timeouts = {2s, 2s};
        std::string error;
        std::unique_ptr<RemoteStore> store = RemoteStore::Open(server.location(), &error, std::move(options));
        EXPECT_TRUE(store) << error;
        return store;
    };

    const std::unique_ptr<RemoteStore> trusting = open(server.caFile());
    const Outcome<UserRecord> signedIn = trusting->SignIn("p@example.org", "password1");
    ASSERT_TRUE(signedIn.ok()) << signedIn.error;
    const Outcome<Done> written = trusting->SetMerge("P1", "AppProgress", "A", {{"ParentId", "P1"}}, "w1");
    EXPECT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(server.Applied(), std::vector<std::string>{"w1"});

    // The system's certificates do not vouch for it.
    const std::unique_ptr<RemoteStore> doubting = open("");
    const Outcome<UserRecord> refused = doubting->SignIn("p@example.org", "password1");
    EXPECT_EQ(refused.failure, StoreFailure::Unavailable);
    EXPECT_NE(refused.error.find("its certificate is not trusted"), std::string::npos) << refused.error;
    const Outcome<Done> waiting = doubting->SetMerge("P1", "AppProgress", "A", {{"ParentId", "P1"}}, "w2");
    EXPECT_EQ(waiting.failure, StoreFailure::Unavailable) << waiting.error;
    EXPECT_EQ(server.Applied(), std::vector<std::string>{"w1"});
}

}  // namespace
}  // namespace lp::backend
