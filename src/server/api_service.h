#pragma once
// What each endpoint does, apart from HTTP: a request's body, bearer token and client address
// in, a status and a JSON body out. The HTTP server routes to these; tests and the fuzzer can
// call them directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "server/outbox.h"
#include "server/server_store.h"
#include "server/sign_in_throttle.h"

namespace lp::server {

struct ApiRequest {
    std::string_view body;
    std::string bearer;               // the Authorization header's token, "" when none
    std::string client;               // the peer's address
    std::vector<std::string> params;  // the path's parts (collection and id, child id)
};

struct ApiReply {
    int status = 200;
    Value body;              // null: no body (204)
    int64_t retryAfter = 0;  // seconds, for 429
    std::string uid;         // the signed-in user, for the access log
};

struct ApiOptions {
    int64_t sessionSeconds = 30 * 24 * 3600;
    bool fastPasswordHashing = false;
    std::string publicUrl;  // links in mail start with it
    std::filesystem::path mailOutbox;
    std::function<int64_t()> now;  // empty: the system clock
};

class ApiService {
public:
    ApiService(ServerStore& store, ApiOptions options);

    void SetPublicUrl(std::string url) { options_.publicUrl = std::move(url); }

    // The app's API.
    ApiReply SignIn(const ApiRequest& request);
    ApiReply SignOut(const ApiRequest& request);
    ApiReply Session(const ApiRequest& request);
    ApiReply Query(const ApiRequest& request);
    ApiReply GetDocument(const ApiRequest& request);  // params: collection, id
    ApiReply SetMerge(const ApiRequest& request);

    // The parents' portal's.
    ApiReply Register(const ApiRequest& request);
    ApiReply Verify(const ApiRequest& request);
    ApiReply ChangePassword(const ApiRequest& request);
    ApiReply Children(const ApiRequest& request);
    ApiReply AddChild(const ApiRequest& request);
    ApiReply RenameChild(const ApiRequest& request);    // params: child id
    ApiReply RemoveChild(const ApiRequest& request);    // params: child id
    ApiReply ChildProgress(const ApiRequest& request);  // params: child id
    ApiReply ExportChild(const ApiRequest& request);    // params: child id

    // Administration (tests, the demo): an account that is already verified; a random uid unless given.
    Outcome<UserRecord> AddVerifiedAccount(const std::string& email, const std::string& password, const std::string& uid = "");

private:
    struct Caller {
        UserRecord user;
        std::string tokenHash;
    };
    // The caller of a request with a valid session; else `reply` holds the refusal.
    std::optional<Caller> Authenticate(const ApiRequest& request, ApiReply& reply);
    // What `handle(caller)` answers for a signed-in caller (and the log learns who it was).
    template <class Handle>
    ApiReply Signed(const ApiRequest& request, Handle handle);
    // The caller's own child of that id; else `reply` holds a 404.
    std::optional<StoredDocument> OwnChild(const Caller& caller, const std::string& childId, ApiReply& reply);
    std::optional<std::string> Hash(const std::string& password);
    bool Verified(const std::string& hash, const std::string& password);
    int64_t Now() const;

    ServerStore& store_;
    ApiOptions options_;
    Outbox outbox_;
    SignInThrottle emails_, addresses_, registrations_;
    // Argon2id takes 64 MiB a hash at the interactive cost: a few at a time.
    std::counting_semaphore<64> hashing_{4};
};

// The reply for a failure: its status and {"error", "failure"}.
ApiReply FailureReply(StoreFailure failure, const std::string& error);
const char* FailureName(StoreFailure failure);

}  // namespace lp::server
