/*
 * Keeps accounts, sign-in sessions, pending verifications and owned documents in one SQLite file,
 * and turns SQLite's result codes into Outcome values. Open identifies or sets up the file before
 * a store object exists, so the methods can count on the tables being there. Each public method
 * holds the mutex for its whole length, because the connection, its prepared statements and its
 * change counter are shared. Changes that must stand or fall together run inside a Transaction,
 * which rolls back on an early return. Documents are stored whole as JSON text: filters and merges
 * work on the parsed fields in memory.
 */
#include "server/sqlite_server_store.h"

#include "platform/backend/embedded/sqlite.h"
#include "server/document_rules.h"

namespace lp::server {

using backend::embedded::Connection;
using backend::embedded::Statement;

namespace {

// The file header marks a file as this server's ("LPSV"); user_version is the schema's version.
constexpr int64_t kApplicationId = 0x4C505356;
constexpr int64_t kSchemaVersion = 1;

// One row per document: its owner beside its fields (compact JSON), so a parent's documents of
// a collection are one range of the owner index, already in id order.
constexpr const char* kSchema = R"sql(
CREATE TABLE users(
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    verified INTEGER NOT NULL
);
CREATE TABLE sessions(
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_uid ON sessions(uid);
CREATE TABLE verifications(
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    password_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE documents(
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    owner TEXT NOT NULL,
    fields TEXT NOT NULL,
    PRIMARY KEY(collection, id)
) WITHOUT ROWID;
CREATE INDEX documents_by_owner ON documents(owner, collection, id);
CREATE TABLE applied_writes(
    uid TEXT NOT NULL,
    write_id TEXT NOT NULL,
    PRIMARY KEY(uid, write_id)
) WITHOUT ROWID;
)sql";

// The number of a slot is both its index in kSql and the key its prepared statement is asked for
// by, so a new slot needs its SQL at the same position there.
enum Slot : size_t {
    kBegin,
    kCommit,
    kRollback,
    kAccountByEmail,
    kAddAccount,
    kSetPassword,
    kEndOtherSessions,
    kAddVerification,
    kVerificationUser,
    kRemoveVerifications,
    kMarkVerified,
    kAddSession,
    kRemoveExpiredSessions,
    kSessionUser,
    kRemoveSession,
    kQuery,
    kGet,
    kRecordWrite,
    kPutDocument,
    kRemoveChildInfo,
    kRemoveChildDocuments,
};

// BEGIN IMMEDIATE takes the write lock at the start, so what a transaction reads cannot be changed
// by another writer before it writes. INSERT OR IGNORE lets a repeated write id pass as a success
// that changes no row. In the last statement, json_extract gives an array or object back as its
// JSON text, so the json_type test keeps such a ChildId from matching an id of the same
// characters.
constexpr const char* kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT uid, email, password_hash, verified FROM users WHERE email_key = ?1",
    "INSERT INTO users(uid, email, email_key, password_hash, verified) VALUES(?1, ?2, ?3, ?4, ?5)",
    "UPDATE users SET password_hash = ?2 WHERE uid = ?1",
    "DELETE FROM sessions WHERE uid = ?1 AND token_hash <> ?2",
    "INSERT INTO verifications(token_hash, uid, password_hash, expires_at) VALUES(?1, ?2, ?3, ?4)",
    "SELECT u.uid, u.email, v.expires_at, v.password_hash FROM verifications v JOIN users u ON u.uid = v.uid WHERE v.token_hash = ?1",
    "DELETE FROM verifications WHERE uid = ?1 OR token_hash = ?2",
    "UPDATE users SET verified = 1, password_hash = ?2 WHERE uid = ?1",
    "INSERT INTO sessions(token_hash, uid, expires_at) VALUES(?1, ?2, ?3)",
    "DELETE FROM sessions WHERE uid = ?1 AND expires_at <= ?2",
    "SELECT u.uid, u.email FROM sessions s JOIN users u ON u.uid = s.uid WHERE s.token_hash = ?1 AND s.expires_at > ?2",
    "DELETE FROM sessions WHERE token_hash = ?1",
    "SELECT id, fields FROM documents WHERE owner = ?1 AND collection = ?2 ORDER BY id",
    "SELECT owner, fields FROM documents WHERE collection = ?1 AND id = ?2",
    "INSERT OR IGNORE INTO applied_writes(uid, write_id) VALUES(?1, ?2)",
    "INSERT OR REPLACE INTO documents(collection, id, owner, fields) VALUES(?1, ?2, ?3, ?4)",
    "DELETE FROM documents WHERE owner = ?1 AND collection = 'ChildInfo' AND id = ?2",
    "DELETE FROM documents WHERE owner = ?1 AND json_extract(fields, '$.ChildId') = ?2 AND json_type(fields, '$.ChildId') = 'text'",
};
// This checks the count, not the order: the last slot is 20, so there must be 21 statements. A
// slot added at the end has to take the place of the name used here.
static_assert(std::size(kSql) == kRemoveChildDocuments + 1, "one statement per slot");

template <class T>
Outcome<T> Fail(Connection& connection, int code) {
    return connection.Fail<T>(code);
}

// Runs the statement of `slot` with what `bind` binds; SQLite's result code.
template <class Bind>
int Run(Connection& connection, Slot slot, Bind bind) {
    sqlite3_stmt* prepared = connection.Prepared(slot, kSql[slot]);
    // Without a statement there is nothing to step, so the connection's error code stands in and
    // callers handle it like a failed step.
    if (!prepared) return sqlite3_errcode(connection.db());
    Statement statement(prepared);
    bind(statement);
    // One step is enough, since the statements sent through here return no rows. Success is
    // therefore SQLITE_DONE, not SQLITE_OK, and callers compare with that.
    return statement.Step();
}

// A write transaction that rolls back unless committed.
class Transaction {
public:
    // A constructor cannot return a failure, so the caller must ask open() before running anything
    // else and take the reason from code().
    explicit Transaction(Connection& connection) : connection_(connection) {
        code_ = Run(connection, kBegin, [](Statement&) {});
        // After a failed BEGIN there is no transaction of ours, and the destructor must not send a
        // ROLLBACK.
        open_ = code_ == SQLITE_DONE;
    }
    // Covers each return between BEGIN and a successful COMMIT. The methods declare their lock
    // before the Transaction, so this runs first and the rollback still happens under the mutex.
    ~Transaction() {
        if (open_) Run(connection_, kRollback, [](Statement&) {});
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool open() const { return open_; }
    int code() const { return code_; }
    int Commit() {
        code_ = Run(connection_, kCommit, [](Statement&) {});
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // open in SQLite. open_ then stays true and the destructor rolls it back.
        if (code_ == SQLITE_DONE) open_ = false;
        return code_;
    }

private:
    Connection& connection_;
    bool open_ = false;
    int code_ = SQLITE_ERROR;
};

// Reads the first column of the first row with a statement of its own, outside the slots, as these
// queries run only while opening. When there is no row or the SQL cannot be prepared, it returns
// false and leaves *value alone.
bool ReadInt(Connection& connection, const char* sql, int64_t* value) {
    sqlite3_stmt* statement = nullptr;
    bool read = sqlite3_prepare_v2(connection.db(), sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
    if (read) *value = sqlite3_column_int64(statement, 0);
    // Finalizing a null statement does nothing, so a failed prepare needs no branch of its own.
    sqlite3_finalize(statement);
    return read;
}

// Returns an empty string when the file is ready, otherwise the message for the user. The order
// matters: the file is identified first and changed only if it is empty or already ours.
std::string Prepare(Connection& connection) {
    const std::string name = connection.file().string();
    // Set before the first read, so that the reads and the set-up below also wait up to 5 seconds
    // for another process's lock.
    sqlite3_busy_timeout(connection.db(), 5000);
    int64_t applicationId = 0, version = 0, objects = 0;
    // SQLite reads a file only when it needs to, so a file that is no database at all can first
    // show up as a failure here.
    if (!ReadInt(connection, "PRAGMA application_id", &applicationId) || !ReadInt(connection, "PRAGMA user_version", &version) ||
        !ReadInt(connection, "SELECT count(*) FROM sqlite_master", &objects))
        return name + " is not a readable server store (" + sqlite3_errmsg(connection.db()) + ")";
    // Both conditions are needed: a file with tables but no application id belongs to some other
    // program and must fall through to the refusal below.
    if (applicationId == 0 && objects == 0) {
        // Tables, application id and version are written in one transaction, since SQLite keeps
        // both numbers in the database header. A set-up that breaks off leaves an empty file,
        // which the next opening sets up again, and not a half-made store.
        const std::string setup = std::string("BEGIN IMMEDIATE;") + kSchema + "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;";
        if (connection.Run(setup.c_str()) != SQLITE_OK) {
            // The message is taken before the ROLLBACK, because running another statement replaces
            // the connection's last error.
            std::string failed = connection.Error();
            connection.Run("ROLLBACK");
            return "cannot make a server store in " + failed;
        }
        // The values read above are out of date after the set-up; with these the new file passes
        // the same checks as an old one.
        applicationId = kApplicationId;
        version = kSchemaVersion;
    }
    if (applicationId != kApplicationId)
        return name + " is not a lumipage-server store (another program's SQLite file, or the app's own store); it was left as it is";
    if (version > kSchemaVersion)
        return name + " was written by a newer lumipage-server (store version " + std::to_string(version) + ", this one reads up to " +
               std::to_string(kSchemaVersion) + ")";
    int64_t ignored = 0;
    ReadInt(connection, "PRAGMA journal_mode = WAL", &ignored);
    if (connection.Run("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON") != SQLITE_OK) return "cannot set up " + connection.Error();
    return {};
}

Outcome<Done> Ok() { return Outcome<Done>::Ok({}); }

}  // namespace

std::unique_ptr<SqliteServerStore> SqliteServerStore::Open(const std::filesystem::path& file, std::string* error) {
    // Returns nullptr, which converts to an empty unique_ptr, so a failure is reported and
    // returned in one expression. `error` may be null.
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return nullptr;
    };
    std::string openError;
    std::unique_ptr<Connection> connection = backend::embedded::OpenStoreFile(file, openError);
    if (!connection) return fail(std::move(openError));
    if (std::string problem = Prepare(*connection); !problem.empty()) return fail(std::move(problem));
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<SqliteServerStore>(new SqliteServerStore(std::move(connection)));
}

SqliteServerStore::SqliteServerStore(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// Defined here because the header only declares Connection, and unique_ptr needs the complete type
// to delete it.
SqliteServerStore::~SqliteServerStore() = default;

Outcome<std::optional<Account>> SqliteServerStore::FindAccount(const std::string& emailKey) {
    std::lock_guard lock(mutex_);
    // Run is no use for reading: the columns must be taken while the statement still stands on its
    // row.
    sqlite3_stmt* prepared = connection_->Prepared(kAccountByEmail, kSql[kAccountByEmail]);
    if (!prepared) return Fail<std::optional<Account>>(*connection_, sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    find.Text(1, emailKey);
    const int code = find.Step();
    // No row is an answer, not a failure: the caller gets Ok with nullopt. More than one row
    // cannot occur, as email_key is unique.
    if (code == SQLITE_DONE) return Outcome<std::optional<Account>>::Ok(std::nullopt);
    if (code != SQLITE_ROW) return Fail<std::optional<Account>>(*connection_, code);
    // The columns are copied into strings here because SQLite's column memory does not outlast the
    // row.
    return Outcome<std::optional<Account>>::Ok(
        Account{{std::string(find.ColumnText(0)), std::string(find.ColumnText(1))}, std::string(find.ColumnText(2)), find.ColumnInt(3) != 0});
}

Outcome<Done> SqliteServerStore::AddAccount(const Account& account, const std::string& emailKey) {
    std::lock_guard lock(mutex_);
    const int code = Run(*connection_, kAddAccount, [&](Statement& s) {
        s.Text(1, account.user.uid).Text(2, account.user.email).Text(3, emailKey).Text(4, account.passwordHash).Int(5, account.verified);
    });
    // Extended result codes keep the primary code in their low byte, so the mask works with either
    // kind: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    if ((code & 0xFF) == SQLITE_CONSTRAINT)
        return Outcome<Done>::Fail(StoreFailure::Invalid, "there is already an account for " + account.user.email);
    if (code != SQLITE_DONE) return Fail<Done>(*connection_, code);
    return Ok();
}

// Changes the password and ends the user's other sessions in one transaction, so a new password
// never takes effect while the old sessions live on. keepSession is compared with token_hash, so
// it must be a token's hash, not its text. An unknown uid changes no rows and still gives Ok.
Outcome<Done> SqliteServerStore::SetPassword(const std::string& uid, const std::string& passwordHash, const std::string& keepSession) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*connection_);
    if (!transaction.open()) return Fail<Done>(*connection_, transaction.code());
    int code = Run(*connection_, kSetPassword, [&](Statement& s) { s.Text(1, uid).Text(2, passwordHash); });
    if (code == SQLITE_DONE) code = Run(*connection_, kEndOtherSessions, [&](Statement& s) { s.Text(1, uid).Text(2, keepSession); });
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return Fail<Done>(*connection_, code);
    return Ok();
}

Outcome<Done> SqliteServerStore::AddVerification(const std::string& tokenHash, const std::string& uid, const std::string& passwordHash,
                                                 int64_t expiresAt) {
    std::lock_guard lock(mutex_);
    // The password hash waits in this row and reaches the users table only when Verify accepts the
    // token. The uid must already have an account, or the foreign key refuses the row.
    const int code = Run(*connection_, kAddVerification,
                         [&](Statement& s) { s.Text(1, tokenHash).Text(2, uid).Text(3, passwordHash).Int(4, expiresAt); });
    if (code != SQLITE_DONE) return Fail<Done>(*connection_, code);
    return Ok();
}

Outcome<std::optional<UserRecord>> SqliteServerStore::Verify(const std::string& tokenHash, int64_t now) {
    using Result = Outcome<std::optional<UserRecord>>;
    std::lock_guard lock(mutex_);
    Transaction transaction(*connection_);
    if (!transaction.open()) return Fail<std::optional<UserRecord>>(*connection_, transaction.code());
    std::optional<UserRecord> user;
    int64_t expiresAt = 0;
    std::string passwordHash;
    {
        // The values are copied into variables declared outside this block, because `find` ends
        // with it, before the statements that change the tables run.
        sqlite3_stmt* prepared = connection_->Prepared(kVerificationUser, kSql[kVerificationUser]);
        if (!prepared) return Fail<std::optional<UserRecord>>(*connection_, sqlite3_errcode(connection_->db()));
        Statement find(prepared);
        find.Text(1, tokenHash);
        const int code = find.Step();
        if (code == SQLITE_ROW) {
            user = UserRecord{std::string(find.ColumnText(0)), std::string(find.ColumnText(1))};
            expiresAt = find.ColumnInt(2);
            passwordHash = find.ColumnText(3);
        } else if (code != SQLITE_DONE) {
            return Fail<std::optional<UserRecord>>(*connection_, code);
        }
    }
    // An unknown token leaves through here with the transaction open; the rollback has nothing to
    // undo.
    if (!user) return Result::Ok(std::nullopt);
    int code = SQLITE_DONE;
    // The moment of expiry already counts as expired: with expiresAt 100, a token is good at 99
    // and refused at 100.
    if (expiresAt <= now) {  // an expired token is forgotten all the same
        code = Run(*connection_, kRemoveVerifications, [&](Statement& s) { s.Text(1, "").Text(2, tokenHash); });
        // The caller gets the same nullopt as for an unknown token, but the method goes on to the
        // commit so that the delete lasts.
        user.reset();
    } else {
        // Passing the uid removes all of this user's pending verifications, so an older token
        // cannot later replace the password with the one stored beside it.
        code = Run(*connection_, kRemoveVerifications, [&](Statement& s) { s.Text(1, user->uid).Text(2, tokenHash); });
        if (code == SQLITE_DONE) code = Run(*connection_, kMarkVerified, [&](Statement& s) { s.Text(1, user->uid).Text(2, passwordHash); });
    }
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return Fail<std::optional<UserRecord>>(*connection_, code);
    return Result::Ok(std::move(user));
}

Outcome<Done> SqliteServerStore::AddSession(const std::string& tokenHash, const std::string& uid, int64_t now, int64_t expiresAt) {
    std::lock_guard lock(mutex_);
    // The new row survives the clean-up below as long as expiresAt is later than now: with now
    // 100, only rows up to 100 go.
    int code = Run(*connection_, kAddSession, [&](Statement& s) { s.Text(1, tokenHash).Text(2, uid).Int(3, expiresAt); });
    // A user's ended sessions are forgotten when they sign in again.
    if (code == SQLITE_DONE) code = Run(*connection_, kRemoveExpiredSessions, [&](Statement& s) { s.Text(1, uid).Int(2, now); });
    if (code != SQLITE_DONE) return Fail<Done>(*connection_, code);
    return Ok();
}

Outcome<std::optional<UserRecord>> SqliteServerStore::SessionUser(const std::string& tokenHash, int64_t now) {
    using Result = Outcome<std::optional<UserRecord>>;
    std::lock_guard lock(mutex_);
    sqlite3_stmt* prepared = connection_->Prepared(kSessionUser, kSql[kSessionUser]);
    if (!prepared) return Fail<std::optional<UserRecord>>(*connection_, sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    // The query itself compares the expiry with `now`, so an ended session and an unknown token
    // both come back as no row. The boundary is the same as in the clean-up: a session expiring at
    // 100 is over at 100.
    find.Text(1, tokenHash).Int(2, now);
    const int code = find.Step();
    if (code == SQLITE_DONE) return Result::Ok(std::nullopt);
    if (code != SQLITE_ROW) return Fail<std::optional<UserRecord>>(*connection_, code);
    return Result::Ok(UserRecord{std::string(find.ColumnText(0)), std::string(find.ColumnText(1))});
}

Outcome<Done> SqliteServerStore::RemoveSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    // Deleting a hash that is not there is also SQLITE_DONE, so signing out twice succeeds both
    // times.
    const int code = Run(*connection_, kRemoveSession, [&](Statement& s) { s.Text(1, tokenHash); });
    if (code != SQLITE_DONE) return Fail<Done>(*connection_, code);
    return Ok();
}

Outcome<std::vector<StoredDocument>> SqliteServerStore::Query(const std::string& owner, const std::string& collection,
                                                              const std::vector<Filter>& filters) {
    using Result = Outcome<std::vector<StoredDocument>>;
    std::lock_guard lock(mutex_);
    sqlite3_stmt* prepared = connection_->Prepared(kQuery, kSql[kQuery]);
    if (!prepared) return Fail<std::vector<StoredDocument>>(*connection_, sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    find.Text(1, owner).Text(2, collection);
    std::vector<StoredDocument> documents;
    StoredDocument document;
    int code;
    while ((code = find.Step()) == SQLITE_ROW) {
        document.id = find.ColumnText(0);
        // One unreadable document fails the whole query, so the caller never mistakes a list with
        // a gap for the full one.
        if (!ReadStoredFields(find.ColumnText(1), &document.fields))
            return Result::Fail(StoreFailure::Unusable, connection_->file().string() + ": the document \"" + collection + "/" +
                                                            document.id + "\" is damaged");
        // SQL narrows only by owner and collection; the filters are applied here to the parsed
        // fields. The matches keep the id order of the query.
        if (Matches(document.fields, filters)) documents.push_back(std::move(document));
    }
    // The loop ends on an error as well as on the last row; a list cut short by an error is
    // dropped, not returned.
    if (code != SQLITE_DONE) return Fail<std::vector<StoredDocument>>(*connection_, code);
    return Result::Ok(std::move(documents));
}

// Looks a document up whoever owns it and hands the owner back with it; no access check is made
// here.
Outcome<std::optional<OwnedDocument>> SqliteServerStore::Get(const std::string& collection, const std::string& id) {
    using Result = Outcome<std::optional<OwnedDocument>>;
    std::lock_guard lock(mutex_);
    sqlite3_stmt* prepared = connection_->Prepared(kGet, kSql[kGet]);
    if (!prepared) return Fail<std::optional<OwnedDocument>>(*connection_, sqlite3_errcode(connection_->db()));
    Statement find(prepared);
    find.Text(1, collection).Text(2, id);
    const int code = find.Step();
    if (code == SQLITE_DONE) return Result::Ok(std::nullopt);
    if (code != SQLITE_ROW) return Fail<std::optional<OwnedDocument>>(*connection_, code);
    // The id comes from the argument, since the statement selects only the owner and the fields.
    OwnedDocument found{{id, {}}, std::string(find.ColumnText(0))};
    if (!ReadStoredFields(find.ColumnText(1), &found.document.fields))
        return Result::Fail(StoreFailure::Unusable, connection_->file().string() + ": the document \"" + collection + "/" + id + "\" is damaged");
    return Result::Ok(std::move(found));
}

Outcome<bool> SqliteServerStore::SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                          const Fields& fields, const std::string& writeId) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*connection_);
    if (!transaction.open()) return Fail<bool>(*connection_, transaction.code());
    if (!writeId.empty()) {
        // The write id is recorded in the same transaction as the document. If a later check
        // refuses the write, the record is rolled back too, and a retry with that id is judged
        // afresh instead of being taken for done.
        const int code = Run(*connection_, kRecordWrite, [&](Statement& s) { s.Text(1, uid).Text(2, writeId); });
        if (code != SQLITE_DONE) return Fail<bool>(*connection_, code);
        // The count belongs to the latest change on the connection, so it must be read before
        // another statement runs. Zero means the pair of uid and write id was already there.
        if (sqlite3_changes(connection_->db()) == 0) return Outcome<bool>::Ok(false);  // applied before: nothing to do
    }
    // Stays empty when the document does not exist yet, which is how AccessProblem can tell a new
    // document from one with an owner.
    std::optional<std::string> storedOwner;
    Fields merged;
    {
        sqlite3_stmt* prepared = connection_->Prepared(kGet, kSql[kGet]);
        if (!prepared) return Fail<bool>(*connection_, sqlite3_errcode(connection_->db()));
        Statement find(prepared);
        find.Text(1, collection).Text(2, id);
        const int code = find.Step();
        if (code == SQLITE_ROW) {
            storedOwner = std::string(find.ColumnText(0));
            if (!ReadStoredFields(find.ColumnText(1), &merged))
                return Outcome<bool>::Fail(StoreFailure::Unusable,
                                           connection_->file().string() + ": the document \"" + collection + "/" + id + "\" is damaged");
        } else if (code != SQLITE_DONE) {
            return Fail<bool>(*connection_, code);
        }
    }
    // The check needs the stored owner, and the write lock held since BEGIN keeps that owner from
    // changing before the write below.
    if (std::string problem = AccessProblem(uid, collection, id, storedOwner, fields); !problem.empty())
        return Outcome<bool>::Fail(StoreFailure::Denied, problem);
    // Merges by top-level name: stored A=1, B=2 with incoming B=3, C=4 becomes A=1, B=3, C=4. A
    // value is replaced whole, and fields not named in the write stay.
    for (const auto& [name, value] : fields) merged.insert_or_assign(name, value);
    const std::string text = StoredText(merged);
    // The merged text is measured, not the incoming fields, since small writes can add up to a
    // large document.
    if (std::string problem = CheckMergedSize(collection, id, text.size()); !problem.empty())
        return Outcome<bool>::Fail(StoreFailure::Invalid, problem);
    // Replaces the whole row and makes uid its owner, so it must come after the access check.
    int code = Run(*connection_, kPutDocument, [&](Statement& s) { s.Text(1, collection).Text(2, id).Text(3, uid).Text(4, text); });
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return Fail<bool>(*connection_, code);
    return Outcome<bool>::Ok(true);
}

// Removes a child's ChildInfo document and then the owner's documents, in whichever collection,
// whose ChildId is that child. Both deletes share one transaction, so no documents are left behind
// without their child.
Outcome<bool> SqliteServerStore::RemoveChild(const std::string& owner, const std::string& childId) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*connection_);
    if (!transaction.open()) return Fail<bool>(*connection_, transaction.code());
    int code = Run(*connection_, kRemoveChildInfo, [&](Statement& s) { s.Text(1, owner).Text(2, childId); });
    if (code != SQLITE_DONE) return Fail<bool>(*connection_, code);
    // No such child under this owner: the answer is false and the other documents are not touched,
    // even if some carry that ChildId.
    if (sqlite3_changes(connection_->db()) == 0) return Outcome<bool>::Ok(false);
    code = Run(*connection_, kRemoveChildDocuments, [&](Statement& s) { s.Text(1, owner).Text(2, childId); });
    if (code == SQLITE_DONE) code = transaction.Commit();
    if (code != SQLITE_DONE) return Fail<bool>(*connection_, code);
    return Outcome<bool>::Ok(true);
}

}  // namespace lp::server
