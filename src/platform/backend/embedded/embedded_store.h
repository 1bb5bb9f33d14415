#pragma once
// The embedded store: accounts and documents in one SQLite file on this device. Passwords are
// kept as Argon2id hashes, the session as the hash of a token whose only copy sits in an
// owner-only file beside the store. Every write is durable before it returns success.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/store.h"

namespace lp::backend {

namespace embedded {
class Connection;
class StoredValue;
}  // namespace embedded

struct EmbeddedStoreOptions {
    std::filesystem::path sessionFile;  // the remembered session token; empty: "<store file>.session"
    bool fastPasswordHashing = false;   // tests: the cheapest hashing instead of the interactive cost
    std::function<int64_t()> nowSeconds;  // tests: a clock for sign-in throttling; empty: the system clock
    int busyTimeoutMs = 5000;             // how long a call waits for another process's write to end
};

class EmbeddedStore : public Store {
public:
    // Opens or creates the SQLite file. A file that exists but is not a store of ours, is
    // damaged or unreadable gives null with `error` naming the file and the reason; such a file
    // is never overwritten or repaired.
    static std::unique_ptr<EmbeddedStore> Open(const std::filesystem::path& file, std::string* error,
                                               EmbeddedStoreOptions options = {});
    ~EmbeddedStore() override;

    Outcome<UserRecord> SignIn(const std::string& email, const std::string& password) override;
    std::optional<UserRecord> ResumeSession() override;
    Outcome<std::vector<StoredDocument>> Query(const std::string& uid, const std::string& collection,
                                               const std::vector<Filter>& filters) override;
    // Applies each write once by itself: a local transaction's answer cannot be lost.
    Outcome<Done> SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                           const Fields& fields, const std::string& writeId = {}) override;
    std::string NewDocumentId() override;

    // Administration (the accounts command, scenario seeding): no access rule.
    Outcome<UserRecord> AddParent(const std::string& email, const std::string& password, const std::string& uid = "");
    // A "ChildInfo" document {ParentId, ChildNick} (the nickname trimmed); its id.
    Outcome<std::string> AddChild(const std::string& parentUid, const std::string& nick);
    // Also ends that user's sessions.
    Outcome<Done> ResetPassword(const std::string& email, const std::string& password);
    // Ordered by e-mail.
    Outcome<std::vector<UserRecord>> Parents();
    // Forgets the failed sign-ins of `email`; true when it had any.
    Outcome<bool> Unblock(const std::string& email);
    // Nicknames are stored trimmed. An unknown child fails as NoUser.
    Outcome<Done> RenameChild(const std::string& childId, const std::string& nick);

    struct DocumentName {
        std::string collection, id;
    };
    // The child's "ChildInfo" document first, then every document whose "ChildId" is the child's.
    Outcome<std::vector<DocumentName>> ChildDocuments(const std::string& childId);
    // Every document whose field `field` is the string `value`, by collection and id.
    Outcome<std::vector<DocumentName>> DocumentsWith(const std::string& field, const std::string& value);
    // The child with all of ChildDocuments, in one transaction.
    Outcome<Done> RemoveChild(const std::string& childId);
    // The account, its sessions, and every document whose "ParentId" is its user id.
    Outcome<Done> RemoveParent(const std::string& uid);
    // The account of `email` (compared as sign-in compares it), if there is one.
    Outcome<std::optional<UserRecord>> FindParent(const std::string& email);
    // No filters: the whole collection. Ascending id order.
    Outcome<std::vector<StoredDocument>> AdminQuery(const std::string& collection, const std::vector<Filter>& filters);
    Outcome<Done> AdminPut(const std::string& collection, const std::string& id, const Fields& fields);

    const std::filesystem::path& file() const;

private:
    struct Account;
    EmbeddedStore(std::unique_ptr<embedded::Connection> connection, EmbeddedStoreOptions options);

    // Set with merge; with `uid` set, the access rule applies to the stored and merged document.
    Outcome<Done> Merge(const std::string* uid, const std::string& collection, const std::string& id, const Fields& fields);
    Outcome<std::vector<StoredDocument>> Find(const std::string& collection, const std::vector<Filter>& filters);
    Outcome<std::optional<Account>> FindAccount(const std::string& emailKey);
    Outcome<Done> CountFailure(const std::string& emailKey, int64_t now);
    // With `removeAccount` set, that account and its sessions go in the same transaction.
    Outcome<Done> RemoveDocuments(const std::vector<DocumentName>& documents, const std::string& removeAccount);
    int64_t Now() const;

    std::unique_ptr<embedded::Connection> connection_;
    EmbeddedStoreOptions options_;
    std::vector<embedded::StoredValue> values_;  // a write's values, kept to reuse their buffers
};

}  // namespace lp::backend
