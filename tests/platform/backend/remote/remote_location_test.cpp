// Where a remote store may be: https anywhere, plain http to this machine only, nothing that
// would put a secret in the settings or send a token somewhere unnamed.
#include <gtest/gtest.h>

#include "platform/backend/remote_location.h"

namespace lp::backend {
namespace {

TEST(RemoteLocation, HttpsAnywhereAndPlainHttpToThisMachineOnly) {
    struct Case {
        const char* location;
        const char* origin;  // null: refused
        const char* basePath;
        const char* why;     // a part of the refusal's text
    };
    const Case cases[] = {
        {"https://books.example.org", "https://books.example.org:443", "", ""},
        {"https://books.example.org:8443/lumi/", "https://books.example.org:8443", "/lumi", ""},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "", ""},
        {"http://localhost:9", "http://localhost:9", "", ""},
        {"http://[::1]:8080/x", "http://[::1]:8080", "/x", ""},
        {"http://books.example.org", nullptr, nullptr, "plain http would send passwords and tokens in the clear"},
        {"http://127.0.0.1.example.org", nullptr, nullptr, "plain http"},
        {"http://192.168.1.5:8080", nullptr, nullptr, "plain http"},
        {"http://127.0.0.256", nullptr, nullptr, "plain http"},
        {"https://parent:secret@books.example.org", nullptr, nullptr, "no user name or password"},
        {"https://books.example.org/?token=x", nullptr, nullptr, "no query"},
        {"https://", nullptr, nullptr, "no host"},
        {"https://books.example.org:0", nullptr, nullptr, "port"},
        {"https://books.example.org:99999", nullptr, nullptr, "port"},
        {"https://bad_host", nullptr, nullptr, "not a host name"},
        {"ftp://books.example.org", nullptr, nullptr, "starts with https://"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<RemoteLocation> parsed = ParseRemoteLocation(c.location, &error);
        if (c.origin) {
            ASSERT_TRUE(parsed) << c.location << ": " << error;
            EXPECT_EQ(parsed->Origin(), c.origin) << c.location;
            EXPECT_EQ(parsed->basePath, c.basePath) << c.location;
        } else {
            EXPECT_FALSE(parsed) << c.location;
            EXPECT_NE(error.find(c.why), std::string::npos) << c.location << ": " << error;
        }
    }
}

// Two locations never share a folder (and so never a token or a journal); a trailing slash
// does not make another server.
TEST(RemoteLocation, EachServerHasAFolderOfItsOwn) {
    const std::filesystem::path data = "/data";
    EXPECT_NE(RemoteStoreFolder("https://a.example.org/x_y", data), RemoteStoreFolder("https://a.example.org/x/y", data));
    EXPECT_NE(RemoteStoreFolder("https://a.example.org:8443", data), RemoteStoreFolder("https://a.example.org_8443", data));
    EXPECT_EQ(RemoteStoreFolder("https://a.example.org/", data), RemoteStoreFolder("https://a.example.org", data));
    EXPECT_EQ(RemoteStoreFolder("https://a.example.org", data).parent_path(), data / "remote");
}

}  // namespace
}  // namespace lp::backend
