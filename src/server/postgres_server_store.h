#pragma once
// The server's store in PostgreSQL: documents as JSONB beside their owner, a pool of connections
// with every statement prepared and parameterised, and the schema brought up to date by
// numbered migrations when the server starts.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/server_store.h"

namespace lp::server {

class PostgresServerStore : public ServerStore {
public:
    // `connection` is libpq's connection string (key=value pairs or a postgresql:// URI). Null
    // with `error` set when the database cannot be reached or its schema is newer than ours.
    static std::unique_ptr<PostgresServerStore> Open(const std::string& connection, int connections, std::string* error);
    ~PostgresServerStore() override;

    // The newest schema version this build knows.
    static int SchemaVersion();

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
    class Lease;
    struct Pooled;  // one connection with its statements prepared
    PostgresServerStore(std::string connection, int connections);
    // Runs `work` on a pooled connection, turning the database's exceptions into failures.
    template <class T, class Work>
    Outcome<T> With(Work work);

    std::string connectionString_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Pooled>> idle_;  // null: to be connected on first use
};

}  // namespace lp::server
