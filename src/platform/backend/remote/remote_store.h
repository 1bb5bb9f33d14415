#pragma once
// The remote store: accounts and documents kept by lumipage-server, reached over https (plain
// http to this machine only). The session is a token the server gave at sign-in, remembered in
// an owner-only file with whom it is for and until when; the password is never kept. Writes
// reach it through the SDK's journal (AnswersCanBeLost), each under its write id, which the
// server applies once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/remote/api_client.h"
#include "platform/backend/store.h"

namespace lp::backend {

struct RemoteStoreOptions {
    std::filesystem::path folder;         // where the session file is kept (RemoteStoreFolder)
    remote::ApiTimeouts timeouts;
    std::string caFile;                   // certificates to trust for https; empty: the system's
    std::function<int64_t()> nowSeconds;  // tests: a clock for the token's expiry; empty: the system clock
};

class RemoteStore : public Store {
public:
    // Null with `error` when `location` is not one to use (see ParseRemoteLocation) or the
    // folder cannot be made. Nothing is sent yet: the server may be unreachable for now.
    static std::unique_ptr<RemoteStore> Open(const std::string& location, std::string* error, RemoteStoreOptions options);
    ~RemoteStore() override;

    Outcome<UserRecord> SignIn(const std::string& email, const std::string& password) override;
    // The remembered user, confirmed by the server; while it cannot be reached, the remembered
    // user as the file has it, until the token's expiry by this device's clock.
    std::optional<UserRecord> ResumeSession() override;
    Outcome<std::vector<StoredDocument>> Query(const std::string& uid, const std::string& collection,
                                               const std::vector<Filter>& filters) override;
    // A write made while signed in but whose session has ended since fails as Unusable: it
    // waits for that user's next sign-in.
    Outcome<Done> SetMerge(const std::string& uid, const std::string& collection, const std::string& id, const Fields& fields,
                           const std::string& writeId) override;
    std::string NewDocumentId() override;
    bool AnswersCanBeLost() const override { return true; }

    const std::filesystem::path& sessionFile() const { return sessionFile_; }

private:
    struct Signed {
        std::string token, uid, email;
        int64_t expiresAt = 0;
    };
    RemoteStore(std::unique_ptr<remote::ApiClient> api, RemoteStoreOptions options);

    // The token to send for `uid`, or why there is none.
    Outcome<std::string> TokenFor(const std::string& uid, const char* doing);
    // The server no longer knows the token (expired, signed out elsewhere): it is forgotten.
    void Forget();
    bool Remember(const Signed& session, std::string* error);
    int64_t Now() const;
    std::string Where() const;  // the location, as the session file names it

    std::unique_ptr<remote::ApiClient> api_;
    RemoteStoreOptions options_;
    std::filesystem::path sessionFile_;
    std::optional<Signed> session_;
};

}  // namespace lp::backend
