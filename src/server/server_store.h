#pragma once
// ServerStore: what lumipage-server keeps — accounts, sessions, e-mail verifications and
// documents — behind one interface with a SQLite and a PostgreSQL implementation. Calls are
// synchronous and may come from many request threads at once.
//
// Documents carry their owner (their "ParentId" when it is a string) beside their fields, so the
// access rule is one indexed comparison: Query and RemoveChild only ever see one parent's
// documents, and SetMerge refuses a write that would make or leave a document not the writer's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/store.h"

namespace lp::server {

using backend::Done;
using backend::Fields;
using backend::Filter;
using backend::Outcome;
using backend::StoredDocument;
using backend::StoreFailure;
using backend::UserRecord;
using backend::Value;

struct Account {
    UserRecord user;
    std::string passwordHash;  // Argon2id, in libsodium's string form
    bool verified = false;     // the e-mail's owner followed the verification link
};

struct OwnedDocument {
    StoredDocument document;
    std::string owner;  // "" when the document has no string "ParentId"
};

class ServerStore {
public:
    virtual ~ServerStore() = default;

    // Accounts, by the e-mail's key (see EmailKey).
    virtual Outcome<std::optional<Account>> FindAccount(const std::string& emailKey) = 0;
    // Invalid when the e-mail or the uid already has an account.
    virtual Outcome<Done> AddAccount(const Account& account, const std::string& emailKey) = 0;
    // Ends every session of the account but `keepSession` (a token hash; may be "").
    virtual Outcome<Done> SetPassword(const std::string& uid, const std::string& passwordHash,
                                      const std::string& keepSession) = 0;

    // Verification tokens are kept as hashes, used once. Each carries the password of the
    // registration that asked for it, so that whoever registered an address first cannot keep
    // a password in an account its owner confirms.
    virtual Outcome<Done> AddVerification(const std::string& tokenHash, const std::string& uid, const std::string& passwordHash,
                                          int64_t expiresAt) = 0;
    // Marks the account verified with the token's password and forgets the account's tokens;
    // nullopt when the token is unknown or expired.
    virtual Outcome<std::optional<UserRecord>> Verify(const std::string& tokenHash, int64_t now) = 0;

    // Also forgets the user's sessions that ended by `now`.
    virtual Outcome<Done> AddSession(const std::string& tokenHash, const std::string& uid, int64_t now, int64_t expiresAt) = 0;
    // The session's user while it has not expired.
    virtual Outcome<std::optional<UserRecord>> SessionUser(const std::string& tokenHash, int64_t now) = 0;
    virtual Outcome<Done> RemoveSession(const std::string& tokenHash) = 0;

    // `owner`'s documents of `collection` whose fields equal every filter, in ascending id order.
    virtual Outcome<std::vector<StoredDocument>> Query(const std::string& owner, const std::string& collection,
                                                       const std::vector<Filter>& filters) = 0;
    virtual Outcome<std::optional<OwnedDocument>> Get(const std::string& collection, const std::string& id) = 0;
    // Set with merge under the access rule (Denied otherwise). With a `writeId`, a write that
    // `uid` already applied under that id changes nothing and gives false.
    virtual Outcome<bool> SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                   const Fields& fields, const std::string& writeId) = 0;
    // The child's "ChildInfo" document and every document of `owner` whose "ChildId" is the
    // child's, in one transaction; false when `owner` has no such child.
    virtual Outcome<bool> RemoveChild(const std::string& owner, const std::string& childId) = 0;
};

}  // namespace lp::server
