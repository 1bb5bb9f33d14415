/*
 * Keeps documents, accounts, sign-in failures and sessions in a SQLite file and applies the access
 * rules to them. Query and SetMerge check the uid they are given, then share Find and Merge with
 * the unrestricted admin calls. Statements are cached on the connection by Slot, and writes of
 * several steps run inside a Transaction, so a failed step leaves nothing behind. SignIn goes from
 * the failure record to the account, the password check and a new session, whose token
 * ResumeSession later reads back from the session file. Open comes first: it starts libsodium and
 * prepares the connection.
 */
#include "platform/backend/embedded/embedded_store.h"

#include <algorithm>
#include <chrono>

#include "platform/backend/embedded/crypto.h"
#include "platform/backend/embedded/schema.h"
#include "platform/backend/session_file.h"
#include "platform/backend/sign_in_texts.h"
#include "platform/backend/embedded/sqlite.h"
#include "platform/backend/embedded/values.h"

namespace lp::backend {

using embedded::Connection;
using embedded::Statement;

namespace {

constexpr const char* kParentId = "ParentId";

// Generated ids are not looked up before use. One of 62 characters carries about 5.95 bits, so 20
// of them give about 119 bits and 28 about 167, which makes a repeat practically impossible.
constexpr size_t kUidLength = 28;
constexpr size_t kDocumentIdLength = 20;
constexpr size_t kMaxEmailBytes = 320;
constexpr size_t kMaxPasswordBytes = 4096;

// Failures count while each comes within this long of the one before; from the fifth on, the
// e-mail waits a back-off that doubles from 30 s up to the same 15 minutes.
constexpr int64_t kFailureWindowSeconds = 15 * 60;
constexpr int64_t kFailuresBeforeBackOff = 5;
constexpr int64_t kFirstBackOffSeconds = 30;
constexpr int64_t kMaxBackOffSeconds = 15 * 60;

// Prepared once per connection, in these slots.
enum Slot : size_t {
    kBegin,
    kCommit,
    kRollback,
    kDocumentOwner,
    kAddDocument,
    kFieldKey,
    kAddField,
    kSetField,
    kSetFieldValue,
    kDocumentSize,
    kFindIndexed,
    kFindAll,
    kAccountByEmail,
    kAccountByUid,
    kAddAccount,
    kSetPassword,
    kAccounts,
    kGetFailures,
    kPutFailures,
    kClearFailures,
    kAddSession,
    kSessionUser,
    kRemoveSession,
    kRemoveSessionsOf,
    kDocumentsWithField,
    kRemoveFields,
    kRemoveDocument,
    kRemoveAccount,
};

// The position of each text must match its Slot. The assertion below notices a missing or extra
// entry, but not two that changed places. Parameters count from 1, result columns from 0.
constexpr const char* kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // A row when the document exists; its "ParentId" if it has one.
    "SELECT f.type, f.value FROM documents d LEFT JOIN fields f ON f.collection = d.collection AND f.id = d.id AND f.name = ?3 "
    "WHERE d.collection = ?1 AND d.id = ?2",
    "INSERT INTO documents(collection, id) VALUES(?1, ?2)",
    "SELECT key FROM fields WHERE collection = ?1 AND id = ?2 AND name = ?3",
    "INSERT INTO fields(collection, id, name, type, key, json_bytes, value) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "UPDATE fields SET type = ?4, key = ?5, json_bytes = ?6, value = ?7 WHERE collection = ?1 AND id = ?2 AND name = ?3",
    // Same key: the index stays as it is.
    "UPDATE fields SET json_bytes = ?4, value = ?5 WHERE collection = ?1 AND id = ?2 AND name = ?3",
    "SELECT count(*), coalesce(sum(json_bytes), 0) FROM fields WHERE collection = ?1 AND id = ?2",
    // Rows come grouped by document, the documents in ascending id order.
    "SELECT f.id, f.name, f.type, f.value FROM fields i JOIN fields f ON f.collection = i.collection AND f.id = i.id "
    "WHERE i.collection = ?1 AND i.name = ?2 AND i.key = ?3 ORDER BY i.id",
    "SELECT d.id, f.name, f.type, f.value FROM documents d LEFT JOIN fields f ON f.collection = d.collection AND f.id = d.id "
    "WHERE d.collection = ?1 ORDER BY d.id",
    "SELECT uid, email, password_hash FROM users WHERE email_key = ?1",
    "SELECT uid, email FROM users WHERE uid = ?1",
    "INSERT INTO users(uid, email, email_key, password_hash) VALUES(?1, ?2, ?3, ?4)",
    "UPDATE users SET password_hash = ?2 WHERE uid = ?1",
    "SELECT uid, email FROM users ORDER BY email_key, uid",
    "SELECT failures, last_failure, blocked_until FROM sign_in_failures WHERE email_key = ?1",
    "INSERT OR REPLACE INTO sign_in_failures(email_key, failures, last_failure, blocked_until) VALUES(?1, ?2, ?3, ?4)",
    "DELETE FROM sign_in_failures WHERE email_key = ?1",
    "INSERT INTO sessions(token_hash, uid, created_at) VALUES(?1, ?2, ?3)",
    "SELECT u.uid, u.email FROM sessions s JOIN users u ON u.uid = s.uid WHERE s.token_hash = ?1",
    "DELETE FROM sessions WHERE token_hash = ?1",
    "DELETE FROM sessions WHERE uid = ?1",
    "SELECT DISTINCT collection, id FROM fields WHERE name = ?1 AND key = ?2 ORDER BY collection, id",
    "DELETE FROM fields WHERE collection = ?1 AND id = ?2",
    "DELETE FROM documents WHERE collection = ?1 AND id = ?2",
    "DELETE FROM users WHERE uid = ?1",
};
static_assert(std::size(kSql) == kRemoveAccount + 1, "one statement per slot");

using embedded::Trimmed;

// Case-insensitive for ASCII; other letters are compared as written.
std::string EmailKey(const std::string& trimmed) {
    std::string key = trimmed;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Checks the shape only: there must be text on both sides of the first '@', so "a@b" passes while
// "@b", "a@" and the empty string do not.
bool IsPlausibleEmail(const std::string& trimmed) {
    const size_t at = trimmed.find('@');
    if (trimmed.size() > kMaxEmailBytes || at == std::string::npos || at == 0 || at + 1 == trimmed.size()) return false;
    if (!embedded::IsValidUtf8(trimmed)) return false;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, below 0x21, and an
    // accented letter would be refused. As unsigned it is 195 and passes, while spaces, control
    // characters and DEL do not.
    return std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; });
}

std::string CheckPassword(const std::string& password) {
    if (password.empty()) return "the password is empty";
    if (password.size() > kMaxPasswordBytes) return "the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
    return {};
}

std::string CheckNick(const std::string& trimmed) {
    if (trimmed.empty()) return "the child's nickname is empty";
    if (trimmed.size() > embedded::kMaxNameBytes) return "the child's nickname is longer than 256 bytes";
    if (!embedded::IsValidUtf8(trimmed)) return "the child's nickname is not valid UTF-8";
    return {};
}

template <class T>
Outcome<T> Invalid(std::string text) {
    return Outcome<T>::Fail(StoreFailure::Invalid, std::move(text));
}

template <class T>
Outcome<T> Denied(std::string text) {
    return Outcome<T>::Fail(StoreFailure::Denied, "permission denied: " + std::move(text));
}

// A write transaction that rolls back unless committed.
class Transaction {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so what a method reads inside the
    // transaction cannot be changed by another connection before it writes. If the statement
    // cannot be prepared, code_ keeps SQLITE_ERROR; callers must test open() before going on.
    explicit Transaction(Connection& connection) : connection_(connection) {
        if (sqlite3_stmt* begin = connection.Prepared(kBegin, kSql[kBegin])) code_ = Statement(begin).Step();
        open_ = code_ == SQLITE_DONE;
    }
    // An early return is enough to undo everything, because open_ is still true until a commit
    // succeeds. The result of the rollback is dropped, as a destructor has no way to report it.
    ~Transaction() {
        if (open_)
            if (sqlite3_stmt* rollback = connection_.Prepared(kRollback, kSql[kRollback])) Statement(rollback).Step();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool open() const { return open_; }
    int code() const { return code_; }
    // SQLITE_DONE when durable.
    int Commit() {
        sqlite3_stmt* commit = connection_.Prepared(kCommit, kSql[kCommit]);
        // When COMMIT fails, for instance with SQLITE_BUSY, open_ stays true and the destructor
        // still rolls back.
        code_ = commit ? Statement(commit).Step() : sqlite3_errcode(connection_.db());
        if (code_ == SQLITE_DONE) open_ = false;
        return code_;
    }

private:
    Connection& connection_;
    bool open_ = false;
    int code_ = SQLITE_ERROR;
};

// What a field adds to its document's JSON form: "name":value and a comma (or the closing brace).
int64_t FieldJsonBytes(std::string_view name, const embedded::StoredValue& value) {
    // For the name "a" with the value 1 this is 3 + 1 + 1 + 1 = 6: the quoted name, the colon, the
    // digit and the separator. Merge relies on the separator being counted here when it adds up a
    // document.
    return static_cast<int64_t>(embedded::JsonStringBytes(name) + 1 + value.jsonBytes() + 1);
}

// Runs one cached statement with the arguments `bind` gives it; the SQLite result code.
template <class Bind>
int RunStatement(embedded::Connection& connection, Slot slot, Bind bind) {
    sqlite3_stmt* prepared = connection.Prepared(slot, kSql[slot]);
    if (!prepared) return sqlite3_errcode(connection.db());
    Statement statement(prepared);
    bind(statement);
    return statement.Step();
}

}  // namespace

struct EmbeddedStore::Account {
    UserRecord user;
    std::string passwordHash;
};

std::unique_ptr<EmbeddedStore> EmbeddedStore::Open(const std::filesystem::path& file, std::string* error,
                                                   EmbeddedStoreOptions options) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (!embedded::StartSodium()) return fail(file.string() + ": the password library (libsodium) could not start");
    std::string openError;
    std::unique_ptr<Connection> connection = embedded::OpenStoreFile(file, openError);
    if (!connection) return fail(std::move(openError));
    if (std::string problem = embedded::PrepareStore(*connection, options.busyTimeoutMs); !problem.empty()) return fail(std::move(problem));
    if (options.sessionFile.empty()) options.sessionFile = file.string() + ".session";
    return std::unique_ptr<EmbeddedStore>(new EmbeddedStore(std::move(connection), std::move(options)));
}

EmbeddedStore::EmbeddedStore(std::unique_ptr<Connection> connection, EmbeddedStoreOptions options)
    : connection_(std::move(connection)), options_(std::move(options)) {}

EmbeddedStore::~EmbeddedStore() = default;

const std::filesystem::path& EmbeddedStore::file() const { return connection_->file(); }

int64_t EmbeddedStore::Now() const {
    // A clock given in the options replaces the system's. It must count in seconds too, the unit
    // of the back-off constants and of the stored times.
    if (options_.nowSeconds) return options_.nowSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- documents ----

Outcome<std::vector<StoredDocument>> EmbeddedStore::Query(const std::string& uid, const std::string& collection,
                                                          const std::vector<Filter>& filters) {
    using Result = Outcome<std::vector<StoredDocument>>;
    if (uid.empty()) return Denied<std::vector<StoredDocument>>("sign in before reading documents");
    if (std::string problem = embedded::CheckName("collection name", collection); !problem.empty()) return Invalid<std::vector<StoredDocument>>(problem);
    // The rule is enforced on the question, not on the answer: Find returns only documents that
    // satisfy every filter, so one filter pinning "ParentId" to the uid keeps other users'
    // documents out, and further filters can only narrow the result. The is_string test has to
    // come before get_ref, which demands a matching type.
    const bool ownOnly = std::any_of(filters.begin(), filters.end(), [&uid](const Filter& f) {
        return f.field == kParentId && f.value.is_string() && f.value.get_ref<const std::string&>() == uid;
    });
    if (!ownOnly)
        return Denied<std::vector<StoredDocument>>("a query of \"" + collection +
                                                   "\" must ask for \"ParentId\" equal to the signed-in user's id");
    Result found = Find(collection, filters);
    return found;
}

Outcome<std::vector<StoredDocument>> EmbeddedStore::AdminQuery(const std::string& collection, const std::vector<Filter>& filters) {
    if (std::string problem = embedded::CheckName("collection name", collection); !problem.empty()) return Invalid<std::vector<StoredDocument>>(problem);
    return Find(collection, filters);
}

Outcome<std::vector<StoredDocument>> EmbeddedStore::Find(const std::string& collection, const std::vector<Filter>& filters) {
    using Result = Outcome<std::vector<StoredDocument>>;
    for (const Filter& filter : filters) {
        if (std::string problem = embedded::CheckName("filter field name", filter.field); !problem.empty()) return Invalid<std::vector<StoredDocument>>(problem);
        if (std::string problem = embedded::CheckValue(filter.value, "the filter on \"" + filter.field + "\""); !problem.empty())
            return Invalid<std::vector<StoredDocument>>(problem);
    }
    // One filter picks the candidates through the index, the document decides. "ParentId" is
    // the least selective field of all, so another is preferred when there is one.
    const Filter* lead = nullptr;
    // With filters on "ParentId" and "ChildId", the first is taken and then replaced by the
    // second; in the other order "ChildId" stays. A lead other than "ParentId" is not replaced
    // again. Without filters lead stays null and the whole collection is read.
    for (const Filter& filter : filters)
        if (!lead || (lead->field == kParentId && filter.field != kParentId)) lead = &filter;
    sqlite3_stmt* prepared = lead ? connection_->Prepared(kFindIndexed, kSql[kFindIndexed]) : connection_->Prepared(kFindAll, kSql[kFindAll]);
    if (!prepared) return connection_->Fail<std::vector<StoredDocument>>(sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    std::string key;
    find.Text(1, collection);
    if (lead) {
        key = embedded::IndexKey(lead->value);
        find.Text(2, lead->field).Text(3, key);
    }
    std::vector<StoredDocument> documents;
    int code;
    while ((code = find.Step()) == SQLITE_ROW) {
        const std::string_view id = find.ColumnText(0);
        // Rows arrive one per field, and a new document starts when the id changes. This relies on
        // the ORDER BY of both statements: if the rows of one id were not adjacent, they would
        // produce two partial documents.
        if (documents.empty() || documents.back().id != id) documents.push_back({std::string(id), {}});
        if (find.ColumnIsNull(1)) continue;  // a document without fields
        Value value;
        const std::string_view type = find.ColumnText(2);
        // One unreadable field fails the whole query; leaving it out would hand the caller a
        // document that looks complete.
        if (type.size() != 1 || !embedded::ReadStoredValue(type[0], find.ColumnBlob(3), &value))
            return Result::Fail(StoreFailure::Unavailable, file().string() + ": the document \"" + collection + "/" +
                                                               std::string(id) + "\" is damaged");
        documents.back().fields.emplace(find.ColumnText(1), std::move(value));
    }
    if (code != SQLITE_DONE) return connection_->Fail<std::vector<StoredDocument>>(code);
    // The index picked candidates; the documents decide.
    std::erase_if(documents, [&filters](const StoredDocument& document) {
        // Two things are settled here: the filters other than the lead, which SQL never saw, and a
        // lead whose key matched without the value being equal, possible when the key is a hash. A
        // missing field never matches. With no filters all_of is true and everything stays.
        return !std::all_of(filters.begin(), filters.end(), [&document](const Filter& filter) {
            const auto field = document.fields.find(filter.field);
            return field != document.fields.end() && embedded::SameValue(field->second, filter.value);
        });
    });
    return Result::Ok(std::move(documents));
}

Outcome<Done> EmbeddedStore::SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                      const Fields& fields, const std::string&) {
    if (uid.empty()) return Denied<Done>("sign in before writing documents");
    // Passing the address of uid switches the ownership rules on; AdminPut passes null and skips
    // them.
    return Merge(&uid, collection, id, fields);
}

Outcome<Done> EmbeddedStore::AdminPut(const std::string& collection, const std::string& id, const Fields& fields) {
    return Merge(nullptr, collection, id, fields);
}

Outcome<Done> EmbeddedStore::Merge(const std::string* uid, const std::string& collection, const std::string& id,
                                   const Fields& fields) {
    // Stored fields not named in `fields` stay as they are, and a document that does not exist is
    // created. Names and values are checked before the transaction starts; after that, any return
    // before a successful Commit undoes the writes made so far.
    if (std::string problem = embedded::CheckName("collection name", collection); !problem.empty()) return Invalid<Done>(problem);
    if (std::string problem = embedded::CheckDocumentId(id); !problem.empty()) return Invalid<Done>(problem);
    if (std::string problem = embedded::CheckFields(fields); !problem.empty()) return Invalid<Done>(problem);
    const auto db = [this] { return sqlite3_errcode(connection_->db()); };
    const auto given = [this](Slot slot) { return connection_->Prepared(slot, kSql[slot]); };

    // Each value is serialised and keyed once, before the transaction.
    if (values_.size() < fields.size()) values_.resize(fields.size());
    {
        // values_ is a member reused between calls and never shrunk here, so entries past
        // fields.size() may be left from an earlier document. Entry n belongs to the nth field,
        // and the write loop below must walk `fields` in the same order. Doing this work here
        // shortens the time under the write lock.
        size_t n = 0;
        for (const auto& field : fields) values_[n++].Assign(field.second);
    }

    Transaction transaction(*connection_);
    if (!transaction.open()) return connection_->Fail<Done>(transaction.code());

    // Only the stored "ParentId" is read for the access rule; the other stored fields are not.
    bool existed = false, owned = false;
    {
        sqlite3_stmt* prepared = given(kDocumentOwner);
        if (!prepared) return connection_->Fail<Done>(db());
        Statement owner(prepared);
        owner.Text(1, collection).Text(2, id).Text(3, kParentId);
        const int code = owner.Step();
        if (code == SQLITE_ROW) {
            existed = true;
            // Both the type letter and the bytes must match. A document without "ParentId" is
            // therefore owned by nobody, and only AdminPut can change it. For an admin call uid is
            // null and owned stays false.
            owned = uid && owner.ColumnText(0) == "s" && owner.ColumnBlob(1) == *uid;
        } else if (code != SQLITE_DONE) {
            return connection_->Fail<Done>(code);
        }
    }
    // Tested before the new fields are looked at, so that writing one's own uid as "ParentId"
    // cannot take over somebody else's document.
    if (uid && existed && !owned)
        return Denied<Done>("the document \"" + collection + "/" + id + "\" belongs to another user");
    if (uid) {
        // The rule must hold after the write as well. When "ParentId" is not being written, the
        // stored owner counts; for a new document that is false, so a first write has to include
        // it. When it is given, it must be the caller's own uid, which keeps a document from being
        // handed to another user.
        const auto parent = fields.find(kParentId);
        const bool ownedAfter = parent == fields.end()
                                    ? owned
                                    : parent->second.is_string() && parent->second.get_ref<const std::string&>() == *uid;
        if (!ownedAfter) return Denied<Done>("a document written must have \"ParentId\" equal to the signed-in user's id");
    }
    if (!existed) {
        sqlite3_stmt* prepared = given(kAddDocument);
        if (!prepared) return connection_->Fail<Done>(db());
        Statement add(prepared);
        add.Text(1, collection).Text(2, id);
        if (const int code = add.Step(); code != SQLITE_DONE) return connection_->Fail<Done>(code);
    }

    size_t n = 0;
    for (const auto& [name, unused] : fields) {
        const embedded::StoredValue& value = values_[n++];
        const char type[1] = {value.type()};
        // The stored key tells whether the value changed without reading the value itself.
        Slot write = kAddField;
        if (existed) {
            sqlite3_stmt* prepared = given(kFieldKey);
            if (!prepared) return connection_->Fail<Done>(db());
            Statement old(prepared);
            old.Text(1, collection).Text(2, id).Text(3, name);
            const int code = old.Step();
            if (code == SQLITE_ROW) {
                // The keys are compared first, and only for equal keys does the form of the key
                // tell whether the values are surely equal. The length is tested before oldKey[1]
                // so that a key of one character or none is not read past its end.
                const std::string_view oldKey = old.ColumnText(0);
                if (oldKey != value.key()) write = kSetField;
                else if (oldKey.size() > 1 && oldKey[1] == ':') continue;  // a plain key holds the whole value: unchanged
                else write = kSetFieldValue;                                 // a hashed key: write the value, keep the index
            } else if (code != SQLITE_DONE) {
                return connection_->Fail<Done>(code);
            }
        }
        sqlite3_stmt* prepared = given(write);
        if (!prepared) return connection_->Fail<Done>(db());
        Statement put(prepared);
        put.Text(1, collection).Text(2, id).Text(3, name);
        // kSetFieldValue has its own numbering, with the size as ?4 and the value as ?5, while the
        // other two statements share ?4 to ?7. Those two texts must keep the same order of
        // parameters.
        const int64_t bytes = FieldJsonBytes(name, value);
        if (write == kSetFieldValue) put.Int(4, bytes).Blob(5, value.text());
        else put.Text(4, std::string_view(type, 1)).Text(5, value.key()).Int(6, bytes).Blob(7, value.text());
        if (const int code = put.Step(); code != SQLITE_DONE) return connection_->Fail<Done>(code);
    }

    // The document's JSON size, from the sizes its fields were stored with.
    {
        sqlite3_stmt* prepared = given(kDocumentSize);
        if (!prepared) return connection_->Fail<Done>(db());
        Statement size(prepared);
        size.Text(1, collection).Text(2, id);
        if (const int code = size.Step(); code != SQLITE_ROW) return connection_->Fail<Done>(code);
        // An empty document is "{}", 2 bytes. Otherwise the one byte added is the opening brace,
        // as each field's size already includes a comma or the closing brace: {"a":1,"b":2} is 1 +
        // 6 + 6 = 13.
        const int64_t bytes = size.ColumnInt(0) == 0 ? 2 : 1 + size.ColumnInt(1);
        // Measured after the fields are written, because only then do the rows show the merged
        // document, with old fields kept and changed ones at their new size. Going over the limit
        // returns without Commit, which takes those writes back; exactly the limit is allowed.
        if (bytes > static_cast<int64_t>(embedded::kMaxDocumentBytes))
            return Invalid<Done>("the document \"" + collection + "/" + id + "\" would be larger than 1 MiB (" +
                                 std::to_string(bytes) + " bytes)");
    }
    if (const int code = transaction.Commit(); code != SQLITE_DONE) return connection_->Fail<Done>(code);
    return Outcome<Done>::Ok({});
}

std::string EmbeddedStore::NewDocumentId() { return embedded::RandomAlphanumeric(kDocumentIdLength); }

// ---- accounts ----

Outcome<std::optional<EmbeddedStore::Account>> EmbeddedStore::FindAccount(const std::string& emailKey) {
    using Result = Outcome<std::optional<Account>>;
    // A database error is a failure, an unknown address is Ok with nullopt. Callers must test ok()
    // first and then the inner optional, and the argument has to come from EmailKey, not from raw
    // input.
    sqlite3_stmt* prepared = connection_->Prepared(kAccountByEmail, kSql[kAccountByEmail]);
    if (!prepared) return connection_->Fail<std::optional<Account>>(sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    find.Text(1, emailKey);
    const int code = find.Step();
    if (code == SQLITE_DONE) return Result::Ok(std::nullopt);
    if (code != SQLITE_ROW) return connection_->Fail<std::optional<Account>>(code);
    return Result::Ok(Account{{std::string(find.ColumnText(0)), std::string(find.ColumnText(1))}, std::string(find.ColumnText(2))});
}

// Reads, raises and stores the count in a single write transaction, so two connections that fail
// at the same time are both counted instead of overwriting each other.
Outcome<Done> EmbeddedStore::CountFailure(const std::string& emailKey, int64_t now) {
    Transaction transaction(*connection_);
    if (!transaction.open()) return connection_->Fail<Done>(transaction.code());
    int64_t failures = 0;
    {
        sqlite3_stmt* prepared = connection_->Prepared(kGetFailures, kSql[kGetFailures]);
        if (!prepared) return connection_->Fail<Done>(sqlite3_errcode(connection_->db()));
        Statement get(prepared);
        get.Text(1, emailKey);
        const int code = get.Step();
        // An old record counts as zero. The window runs from the last failure, not the first: a
        // failure 900 s after the previous one continues the series, one after 901 s starts again
        // at 1.
        if (code == SQLITE_ROW && now - get.ColumnInt(1) <= kFailureWindowSeconds) failures = get.ColumnInt(0);
        else if (code != SQLITE_ROW && code != SQLITE_DONE) return connection_->Fail<Done>(code);
    }
    ++failures;
    int64_t blockedUntil = 0;
    if (failures >= kFailuresBeforeBackOff) {
        // The fifth failure gives 0 doublings and 30 s, the sixth 60 s, the ninth 480 s; the tenth
        // would give 960 s and is cut to 900. Capping the doublings at 16 keeps the shift within
        // int64_t however large the count grows.
        const int64_t doublings = std::min<int64_t>(failures - kFailuresBeforeBackOff, 16);
        blockedUntil = now + std::min(kFirstBackOffSeconds << doublings, kMaxBackOffSeconds);
    }
    {
        sqlite3_stmt* prepared = connection_->Prepared(kPutFailures, kSql[kPutFailures]);
        if (!prepared) return connection_->Fail<Done>(sqlite3_errcode(connection_->db()));
        Statement put(prepared);
        put.Text(1, emailKey).Int(2, failures).Int(3, now).Int(4, blockedUntil);
        if (const int code = put.Step(); code != SQLITE_DONE) return connection_->Fail<Done>(code);
    }
    if (const int code = transaction.Commit(); code != SQLITE_DONE) return connection_->Fail<Done>(code);
    return Outcome<Done>::Ok({});
}

// The throttle is tested before the account is looked up, so a blocked e-mail costs no password
// hashing and gets the same answer whether or not an account exists. The password is verified
// outside any transaction, since that is slow and the write lock would hold up other connections.
Outcome<UserRecord> EmbeddedStore::SignIn(const std::string& email, const std::string& password) {
    const std::string trimmed = Trimmed(email);
    if (!IsPlausibleEmail(trimmed)) return Invalid<UserRecord>(kBadEmailText);
    if (password.size() > kMaxPasswordBytes) return Outcome<UserRecord>::Fail(StoreFailure::BadPassword, kBadPasswordText);
    const std::string key = EmailKey(trimmed);
    const int64_t now = Now();
    {
        sqlite3_stmt* prepared = connection_->Prepared(kGetFailures, kSql[kGetFailures]);
        if (!prepared) return connection_->Fail<UserRecord>(sqlite3_errcode(connection_->db()));
        Statement get(prepared);
        get.Text(1, key);
        const int code = get.Step();
        if (code == SQLITE_ROW && get.ColumnInt(2) > now) return Outcome<UserRecord>::Fail(StoreFailure::Throttled, kThrottledText);
        if (code != SQLITE_ROW && code != SQLITE_DONE) return connection_->Fail<UserRecord>(code);
    }
    Outcome<std::optional<Account>> account = FindAccount(key);
    if (!account.ok()) return Outcome<UserRecord>::Fail(account.failure, account.error);
    // Unknown e-mails count too: guessing addresses is slowed down like guessing passwords.
    const StoreFailure failure = !*account.value ? StoreFailure::NoUser
                                 : !embedded::VerifyPassword((*account.value)->passwordHash, password) ? StoreFailure::BadPassword
                                                                                                       : StoreFailure::None;
    if (failure != StoreFailure::None) {
        // The failure is stored before the caller learns of it. If it cannot be stored, the caller
        // gets the database error in place of the verdict.
        if (Outcome<Done> counted = CountFailure(key, now); !counted.ok()) return Outcome<UserRecord>::Fail(counted.failure, counted.error);
        return Outcome<UserRecord>::Fail(failure, failure == StoreFailure::NoUser ? kNoUserText : kBadPasswordText);
    }
    const UserRecord user = (*account.value)->user;

    const embedded::SessionToken token = embedded::NewSessionToken();
    // The token of the last sign-in is read before WriteSessionFile replaces it; afterwards its
    // row in `sessions` could no longer be found. When there is no usable token, nothing is
    // removed.
    const std::optional<std::string> previous = ReadSessionFile(options_.sessionFile);
    const std::optional<std::string> previousHash = previous ? embedded::SessionTokenHash(*previous) : std::nullopt;
    {
        Transaction transaction(*connection_);
        if (!transaction.open()) return connection_->Fail<UserRecord>(transaction.code());
        const auto run = [this](Slot slot, auto bind) { return RunStatement(*connection_, slot, bind); };
        // Clearing the failures, dropping the old session and adding the new one succeed or fail
        // together. Each step runs only while the code is SQLITE_DONE, so the first error skips
        // the rest and the commit.
        int code = run(kClearFailures, [&key](Statement& s) { s.Text(1, key); });
        if (code == SQLITE_DONE && previousHash) code = run(kRemoveSession, [&previousHash](Statement& s) { s.Blob(1, *previousHash); });
        if (code == SQLITE_DONE)
            code = run(kAddSession, [&token, &user, now](Statement& s) { s.Blob(1, token.hash).Text(2, user.uid).Int(3, now); });
        if (code == SQLITE_DONE) code = transaction.Commit();
        if (code != SQLITE_DONE) return connection_->Fail<UserRecord>(code);
    }
    // The sign-in stands even if the device cannot remember it: the next launch asks again.
    std::string ignored;
    // Written only after the commit: a sign-in that was rolled back leaves the previous token in
    // the file, and its session row in the database.
    WriteSessionFile(options_.sessionFile, token.hex, &ignored);
    return Outcome<UserRecord>::Ok(user);
}

// Each way this can fail, from an absent file to a database error, gives nullopt, which a caller
// sees simply as not signed in. The join with `users` means that a session whose account is gone
// finds nothing.
std::optional<UserRecord> EmbeddedStore::ResumeSession() {
    const std::optional<std::string> token = ReadSessionFile(options_.sessionFile);
    const std::optional<std::string> hash = token ? embedded::SessionTokenHash(*token) : std::nullopt;
    if (!hash) return std::nullopt;
    sqlite3_stmt* prepared = connection_->Prepared(kSessionUser, kSql[kSessionUser]);
    if (!prepared) return std::nullopt;
    Statement find(prepared);
    find.Blob(1, *hash);
    if (find.Step() != SQLITE_ROW) return std::nullopt;
    return UserRecord{std::string(find.ColumnText(0)), std::string(find.ColumnText(1))};
}

// Checks and hashes first, then adds the account with one INSERT, which SQLite commits by itself,
// so no Transaction is needed. An empty `uid` asks for a random one; a given one must pass the
// test for document ids.
Outcome<UserRecord> EmbeddedStore::AddParent(const std::string& email, const std::string& password, const std::string& uid) {
    const std::string trimmed = Trimmed(email);
    if (!IsPlausibleEmail(trimmed)) return Invalid<UserRecord>("\"" + (embedded::IsValidUtf8(trimmed) ? trimmed : "?") + "\" is not an e-mail address");
    if (std::string problem = CheckPassword(password); !problem.empty()) return Invalid<UserRecord>(problem);
    const std::string newUid = uid.empty() ? embedded::RandomAlphanumeric(kUidLength) : uid;
    if (!uid.empty() && !embedded::CheckDocumentId(uid).empty())
        return Invalid<UserRecord>("the user id is not 1 to 128 characters of A-Z, a-z, 0-9, '_' and '-'");
    const std::optional<std::string> hash = embedded::HashPassword(password, options_.fastPasswordHashing);
    if (!hash) return Outcome<UserRecord>::Fail(StoreFailure::Unavailable, "not enough memory to hash the password");
    const std::string key = EmailKey(trimmed);

    sqlite3_stmt* prepared = connection_->Prepared(kAddAccount, kSql[kAddAccount]);
    if (!prepared) return connection_->Fail<UserRecord>(sqlite3_errcode(connection_->db()));
    int code;
    {
        Statement add(prepared);
        add.Text(1, newUid).Text(2, trimmed).Text(3, key).Text(4, *hash);
        code = add.Step();
    }
    // The insert itself finds duplicates; a lookup beforehand could be overtaken by another
    // connection. Extended result codes keep the primary code in the low byte:
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT. FindAccount then
    // only chooses the message.
    if ((code & 0xFF) == SQLITE_CONSTRAINT) {
        Outcome<std::optional<Account>> existing = FindAccount(key);
        if (existing.ok() && *existing.value) return Invalid<UserRecord>("there is already an account for " + trimmed);
        return Invalid<UserRecord>("there is already an account with the user id " + newUid);
    }
    if (code != SQLITE_DONE) return connection_->Fail<UserRecord>(code);
    return Outcome<UserRecord>::Ok({newUid, trimmed});
}

// AdminPut does not check owners, so the parent's existence is verified here; otherwise a mistyped
// uid would create a child that belongs to no account. The "ParentId" written is what later lets
// the parent's own Query and SetMerge reach the document.
Outcome<std::string> EmbeddedStore::AddChild(const std::string& parentUid, const std::string& nick) {
    {
        sqlite3_stmt* prepared = connection_->Prepared(kAccountByUid, kSql[kAccountByUid]);
        if (!prepared) return connection_->Fail<std::string>(sqlite3_errcode(connection_->db()));
        Statement find(prepared);
        find.Text(1, parentUid);
        const int code = find.Step();
        if (code == SQLITE_DONE) return Outcome<std::string>::Fail(StoreFailure::NoUser, "there is no parent with the user id \"" + parentUid + "\"");
        if (code != SQLITE_ROW) return connection_->Fail<std::string>(code);
    }
    const std::string trimmed = Trimmed(nick);
    if (std::string problem = CheckNick(trimmed); !problem.empty()) return Invalid<std::string>(problem);
    const std::string id = NewDocumentId();
    Outcome<Done> put = AdminPut("ChildInfo", id, {{kParentId, parentUid}, {"ChildNick", trimmed}});
    if (!put.ok()) return Outcome<std::string>::Fail(put.failure, put.error);
    return Outcome<std::string>::Ok(id);
}

Outcome<Done> EmbeddedStore::ResetPassword(const std::string& email, const std::string& password) {
    const std::string trimmed = Trimmed(email);
    const std::string key = EmailKey(trimmed);
    Outcome<std::optional<Account>> account = FindAccount(key);
    if (!account.ok()) return Outcome<Done>::Fail(account.failure, account.error);
    if (!*account.value) return Outcome<Done>::Fail(StoreFailure::NoUser, kNoUserText);
    if (std::string problem = CheckPassword(password); !problem.empty()) return Invalid<Done>(problem);
    // Hashed before the transaction starts, because it is slow and would otherwise hold the write
    // lock.
    const std::optional<std::string> hash = embedded::HashPassword(password, options_.fastPasswordHashing);
    if (!hash) return Outcome<Done>::Fail(StoreFailure::Unavailable, "not enough memory to hash the password");
    const std::string& uid = (*account.value)->user.uid;

    Transaction transaction(*connection_);
    if (!transaction.open()) return connection_->Fail<Done>(transaction.code());
    const auto run = [this](Slot slot, auto bind) { return RunStatement(*connection_, slot, bind); };
    // Besides the new password, the user's sessions are removed, so a device signed in with the
    // old one has to sign in again, and the failure record goes, so a blocked e-mail can use the
    // new password at once. One transaction covers all three, so the password cannot change while
    // the old sessions stay.
    int code = run(kSetPassword, [&](Statement& s) { s.Text(1, uid).Text(2, *hash); });
    if (code == SQLITE_DONE) code = run(kRemoveSessionsOf, [&](Statement& s) { s.Text(1, uid); });
    if (code == SQLITE_DONE) code = run(kClearFailures, [&](Statement& s) { s.Text(1, key); });
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return connection_->Fail<Done>(code);
    return Outcome<Done>::Ok({});
}

Outcome<std::optional<UserRecord>> EmbeddedStore::FindParent(const std::string& email) {
    Outcome<std::optional<Account>> account = FindAccount(EmailKey(Trimmed(email)));
    if (!account.ok()) return Outcome<std::optional<UserRecord>>::Fail(account.failure, account.error);
    if (!*account.value) return Outcome<std::optional<UserRecord>>::Ok(std::nullopt);
    return Outcome<std::optional<UserRecord>>::Ok((*account.value)->user);
}

Outcome<std::vector<UserRecord>> EmbeddedStore::Parents() {
    using Result = Outcome<std::vector<UserRecord>>;
    sqlite3_stmt* prepared = connection_->Prepared(kAccounts, kSql[kAccounts]);
    if (!prepared) return connection_->Fail<std::vector<UserRecord>>(sqlite3_errcode(connection_->db()));
    Statement list(prepared);
    std::vector<UserRecord> parents;
    int code;
    while ((code = list.Step()) == SQLITE_ROW) parents.push_back({std::string(list.ColumnText(0)), std::string(list.ColumnText(1))});
    if (code != SQLITE_DONE) return connection_->Fail<std::vector<UserRecord>>(code);
    return Result::Ok(std::move(parents));
}

Outcome<bool> EmbeddedStore::Unblock(const std::string& email) {
    const std::string key = EmailKey(Trimmed(email));
    int code = RunStatement(*connection_, kClearFailures, [&](Statement& s) { s.Text(1, key); });
    if (code != SQLITE_DONE) return connection_->Fail<bool>(code);
    // sqlite3_changes counts the rows of the delete just run, so it must be read before another
    // write on this connection. True means there was a failure record, even one with too few
    // failures for a block.
    return Outcome<bool>::Ok(sqlite3_changes(connection_->db()) > 0);
}

Outcome<Done> EmbeddedStore::RenameChild(const std::string& childId, const std::string& nick) {
    // AdminPut creates a document that does not exist, so an unknown id must be caught first, or
    // renaming would add a child without "ParentId". The merge then writes "ChildNick" alone.
    Outcome<std::vector<StoredDocument>> children = Find("ChildInfo", {});
    if (!children.ok()) return Outcome<Done>::Fail(children.failure, children.error);
    if (std::none_of(children.value->begin(), children.value->end(), [&](const StoredDocument& d) { return d.id == childId; }))
        return Outcome<Done>::Fail(StoreFailure::NoUser, "there is no child with the id " + childId);
    const std::string trimmed = Trimmed(nick);
    if (std::string problem = CheckNick(trimmed); !problem.empty()) return Invalid<Done>(problem);
    return AdminPut("ChildInfo", childId, {{"ChildNick", trimmed}});
}

// Searches all collections, with no owner check, for documents whose `field` equals the string
// `value`. The index gives candidates by key, then Find compares the values in each candidate's
// collection, and a name stays only if its id is among the matches.
Outcome<std::vector<EmbeddedStore::DocumentName>> EmbeddedStore::DocumentsWith(const std::string& field, const std::string& value) {
    using Result = Outcome<std::vector<DocumentName>>;
    sqlite3_stmt* prepared = connection_->Prepared(kDocumentsWithField, kSql[kDocumentsWithField]);
    if (!prepared) return connection_->Fail<std::vector<DocumentName>>(sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    const std::string key = embedded::IndexKey(Value(value));
    find.Text(1, field).Text(2, key);
    std::vector<DocumentName> names;
    int code;
    while ((code = find.Step()) == SQLITE_ROW) names.push_back({std::string(find.ColumnText(0)), std::string(find.ColumnText(1))});
    if (code != SQLITE_DONE) return connection_->Fail<std::vector<DocumentName>>(code);
    // A long value's key is a hash: the documents decide.
    std::erase_if(names, [&](const DocumentName& name) {
        Outcome<std::vector<StoredDocument>> found = Find(name.collection, {{field, value}});
        return !found.ok() || std::none_of(found.value->begin(), found.value->end(), [&](const StoredDocument& d) { return d.id == name.id; });
    });
    return Result::Ok(std::move(names));
}

// Other documents refer to a child by "ChildId", while its own record in "ChildInfo" is known by
// document id and is therefore added separately, at the front. Without that record the answer is
// NoUser, even if documents with this "ChildId" exist.
Outcome<std::vector<EmbeddedStore::DocumentName>> EmbeddedStore::ChildDocuments(const std::string& childId) {
    Outcome<std::vector<DocumentName>> documents = DocumentsWith("ChildId", childId);
    if (!documents.ok()) return documents;
    Outcome<std::vector<StoredDocument>> children = Find("ChildInfo", {});
    if (!children.ok()) return Outcome<std::vector<DocumentName>>::Fail(children.failure, children.error);
    if (std::none_of(children.value->begin(), children.value->end(), [&](const StoredDocument& d) { return d.id == childId; }))
        return Outcome<std::vector<DocumentName>>::Fail(StoreFailure::NoUser, "there is no child with the id " + childId);
    documents.value->insert(documents.value->begin(), {"ChildInfo", childId});
    return documents;
}

// Deletes the named documents and, if `removeAccount` is not empty, that user's sessions and
// account, all or nothing. Each document takes two deletes, as its fields are rows of another
// table. A name that matches no row is not an error, since the DELETE still ends in SQLITE_DONE.
Outcome<Done> EmbeddedStore::RemoveDocuments(const std::vector<DocumentName>& documents, const std::string& removeAccount) {
    Transaction transaction(*connection_);
    if (!transaction.open()) return connection_->Fail<Done>(transaction.code());
    const auto run = [this](Slot slot, auto bind) { return RunStatement(*connection_, slot, bind); };
    int code = SQLITE_DONE;
    for (const DocumentName& d : documents) {
        if (code == SQLITE_DONE) code = run(kRemoveFields, [&](Statement& s) { s.Text(1, d.collection).Text(2, d.id); });
        if (code == SQLITE_DONE) code = run(kRemoveDocument, [&](Statement& s) { s.Text(1, d.collection).Text(2, d.id); });
    }
    if (!removeAccount.empty()) {
        if (code == SQLITE_DONE) code = run(kRemoveSessionsOf, [&](Statement& s) { s.Text(1, removeAccount); });
        if (code == SQLITE_DONE) code = run(kRemoveAccount, [&](Statement& s) { s.Text(1, removeAccount); });
    }
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return connection_->Fail<Done>(code);
    return Outcome<Done>::Ok({});
}

Outcome<Done> EmbeddedStore::RemoveChild(const std::string& childId) {
    Outcome<std::vector<DocumentName>> documents = ChildDocuments(childId);
    if (!documents.ok()) return Outcome<Done>::Fail(documents.failure, documents.error);
    // The empty string means that no account is removed: the parent keeps theirs, and its
    // sessions.
    return RemoveDocuments(*documents.value, "");
}

// The children go too, because their "ChildInfo" documents carry the parent's uid in "ParentId",
// and so does any other document with that value, in whatever collection. Without documents the
// list is empty and just the sessions and the account are removed.
Outcome<Done> EmbeddedStore::RemoveParent(const std::string& uid) {
    Outcome<std::vector<DocumentName>> documents = DocumentsWith(kParentId, uid);
    if (!documents.ok()) return Outcome<Done>::Fail(documents.failure, documents.error);
    return RemoveDocuments(*documents.value, uid);
}

}  // namespace lp::backend
