#pragma once
// The server's store in one SQLite file: the zero-set-up choice. One connection, one request at a
// time (SQLite writes one at a time anyway); every write is durable before it returns.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "server/server_store.h"

namespace lp::backend::embedded {
class Connection;
}

namespace lp::server {

class SqliteServerStore : public ServerStore {
public:
    // Creates the file, or opens one made by this server (checking its version); null with
    // `error` naming the file for anything else, which is left as it is.
    static std::unique_ptr<SqliteServerStore> Open(const std::filesystem::path& file, std::string* error);
    ~SqliteServerStore() override;

    Outcome<std::optional<Account>> FindAccount(const std::string& emailKey) override;
    Outcome<Done> AddAccount(const Account& account, const std::string& emailKey) override;
    Outcome<Done> SetPassword(const std::string& uid, const std::string& passwordHash, const std::string& keepSession) override;
    Outcome<Done> AddVerification(const std::string& tokenHash, const std::string& uid, const std::string& passwordHash,
                                  int64_t expiresAt) override;
    Outcome<std::optional<UserRecord>> Verify(const std::string& tokenHash, int64_t now) override;
    Outcome<Done> AddSession(const std::string& tokenHash, const std::string& uid, int64_t now, int64_t expiresAt) override;
    Outcome<std::optional<UserRecord>> SessionUser(const std::string& tokenHash, int64_t now) override;
    Outcome<Done> RemoveSession(const std::string& tokenHash) override;
    Outcome<std::vector<StoredDocument>> Query(const std::string& owner, const std::string& collection,
                                               const std::vector<Filter>& filters) override;
    Outcome<std::optional<OwnedDocument>> Get(const std::string& collection, const std::string& id) override;
    Outcome<bool> SetMerge(const std::string& uid, const std::string& collection, const std::string& id, const Fields& fields,
                           const std::string& writeId) override;
    Outcome<bool> RemoveChild(const std::string& owner, const std::string& childId) override;

private:
    explicit SqliteServerStore(std::unique_ptr<backend::embedded::Connection> connection);

    std::mutex mutex_;
    std::unique_ptr<backend::embedded::Connection> connection_;
};

}  // namespace lp::server
