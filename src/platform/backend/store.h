#pragma once
// Store: what holds the accounts and documents behind a backend app. The embedded store (one
// SQLite file) is the default; the remote one speaks to lumipage-server. Calls are synchronous;
// the SDK makes them one at a time on its worker thread and turns them into tasks.
// NewDocumentId alone is called on the main thread, possibly while another call runs.
//
// The access rule is the store's to enforce: a signed-in parent queries and writes only
// documents whose "ParentId" is their own user id; anything else fails as denied.
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/value.h"

namespace lp::backend {

struct UserRecord {
    std::string uid;
    std::string email;
};

struct StoredDocument {
    std::string id;
    Fields fields;
};

struct Filter {
    std::string field;
    Value value;
};

enum class StoreFailure {
    None,
    Denied,       // the access rule refused it
    NoUser,       // sign-in: no account has that e-mail
    BadPassword,  // sign-in: wrong password
    Throttled,    // sign-in: too many failures for that e-mail just now
    Invalid,      // a malformed request (bad names, values, ids)
    Unavailable,  // the store cannot be reached or written now (busy, locked, disk full): worth a retry
    Unusable,     // the store cannot be used at all (damaged, read-only, not opened): a retry cannot pass
};

template <class T>
struct Outcome {
    std::optional<T> value;  // set on success
    StoreFailure failure = StoreFailure::None;
    std::string error;       // the failure's text, for people

    bool ok() const { return failure == StoreFailure::None; }
    static Outcome Ok(T value) { return {std::move(value), StoreFailure::None, {}}; }
    static Outcome Fail(StoreFailure failure, std::string error) { return {std::nullopt, failure, std::move(error)}; }
};

struct Done {};

class Store {
public:
    virtual ~Store() = default;

    // Signs in and remembers the session for ResumeSession. An unknown e-mail fails as NoUser
    // with the text "There is no user record corresponding to this identifier. The user may
    // have been deleted."
    virtual Outcome<UserRecord> SignIn(const std::string& email, const std::string& password) = 0;
    // The user of the session remembered by the last sign-in on this device, if still valid.
    virtual std::optional<UserRecord> ResumeSession() = 0;

    // Documents of `collection` whose fields equal every filter, in ascending id order.
    virtual Outcome<std::vector<StoredDocument>> Query(const std::string& uid, const std::string& collection,
                                                       const std::vector<Filter>& filters) = 0;
    // Set with merge: the fields given replace those stored, other stored fields stay; the
    // document is created if missing. Durable before it returns success. `writeId` names this
    // write (random, kept with it while it waits; empty for a write sent at once to a store
    // whose answers cannot be lost): a store whose answers can be lost applies a write id once,
    // so sending it again after an answer that never came changes nothing.
    virtual Outcome<Done> SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                   const Fields& fields, const std::string& writeId) = 0;
    // True when a call's answer can be lost on the way (a network between): the SDK then keeps
    // every write in its journal before it is sent, and sends it again until it is answered.
    virtual bool AnswersCanBeLost() const { return false; }
    // A fresh random document id (20 characters of [A-Za-z0-9]). Must not touch what the
    // other calls use: it may run beside one of them.
    virtual std::string NewDocumentId() = 0;
};

}  // namespace lp::backend
