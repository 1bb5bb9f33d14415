/*
 * Keeps accounts, sessions, verifications and documents in PostgreSQL. Open runs the migrations on
 * a first connection and puts it into a pool of fixed size, whose other slots stay null until
 * calls need them. Operations run through With, which leases a slot, gives the work its connection
 * and turns exceptions into a failed Outcome. Calls of one statement use a nontransaction; steps
 * that must hold together use pqxx::work and count only once committed. A document merge is one
 * call of a database function, which settles the access rule, the merge and the size limit
 * together.
 */
#include "server/postgres_server_store.h"

#include <pqxx/pqxx>

#include "platform/backend/embedded/values.h"
#include "server/document_rules.h"

namespace lp::server {
namespace {

// Each migration runs once, in order, in its own transaction; a database records the ones it
// has had. Released migrations are never edited: a change is a new one.
const std::vector<std::string>& Migrations() {
    // A migration's version is its position counted from 1. New ones go at the end: inserting or
    // reordering would make Migrate skip or repeat scripts on databases already in use.
    static const std::vector<std::string> migrations{
        R"sql(
CREATE TABLE users(
    uid text PRIMARY KEY,
    email text NOT NULL,
    email_key text NOT NULL UNIQUE,
    password_hash text NOT NULL,
    verified boolean NOT NULL
);
CREATE TABLE sessions(
    token_hash text PRIMARY KEY,
    uid text NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    expires_at bigint NOT NULL
);
CREATE INDEX sessions_by_uid ON sessions(uid);
CREATE TABLE verifications(
    token_hash text PRIMARY KEY,
    uid text NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    password_hash text NOT NULL,
    expires_at bigint NOT NULL
);
-- Ids sort bytewise ("C"), as the app expects of ascending id order.
CREATE TABLE documents(
    collection text COLLATE "C" NOT NULL,
    id text COLLATE "C" NOT NULL,
    owner text COLLATE "C" NOT NULL,
    fields jsonb NOT NULL,
    PRIMARY KEY(collection, id)
);
-- Every query the app makes is one parent's documents of one collection, most of them of one child.
CREATE INDEX documents_by_owner ON documents(owner, collection, (fields -> 'ChildId'), id);
CREATE TABLE applied_writes(
    uid text NOT NULL,
    write_id text NOT NULL,
    PRIMARY KEY(uid, write_id)
);
-- A set with merge in one round trip, atomic as one statement: the write id is recorded, the
-- fields merged into the writer's own document (or a new one, when the fields name the writer
-- as its owner), and an exception undoes both when the access rule or the size refuses it.
-- The result: the merged document's size in bytes, or -1 when the write id was applied before.
CREATE FUNCTION lumipage_set_merge(p_collection text, p_id text, p_uid text, p_fields jsonb, p_write_id text,
                                   p_sets_owner boolean, p_max_bytes integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    bytes integer;
BEGIN
    IF p_write_id <> '' THEN
        INSERT INTO applied_writes(uid, write_id) VALUES (p_uid, p_write_id) ON CONFLICT DO NOTHING;
        IF NOT FOUND THEN
            RETURN -1;
        END IF;
    END IF;
    IF p_sets_owner THEN
        INSERT INTO documents(collection, id, owner, fields) VALUES (p_collection, p_id, p_uid, p_fields)
            ON CONFLICT (collection, id) DO UPDATE SET fields = documents.fields || EXCLUDED.fields
            WHERE documents.owner = EXCLUDED.owner
            RETURNING octet_length(fields::text) INTO bytes;
    ELSE
        UPDATE documents SET fields = fields || p_fields WHERE collection = p_collection AND id = p_id AND owner = p_uid
            RETURNING octet_length(fields::text) INTO bytes;
    END IF;
    IF bytes IS NULL THEN
        RAISE EXCEPTION 'not the writer''s document' USING ERRCODE = 'LP403';
    END IF;
    IF bytes > p_max_bytes THEN
        RAISE EXCEPTION '%', bytes USING ERRCODE = 'LP413';
    END IF;
    RETURN bytes;
END
$$;
)sql",
    };
    return migrations;
}

// Any number will do, as long as nothing else in the database takes the same advisory lock.
constexpr long kMigrationLock = 0x4C505356;

// The methods below run these by name and read result columns by position, so a change to a SELECT
// or RETURNING list must be matched where its rows are read.
const std::vector<std::pair<const char*, const char*>>& Statements() {
    static const std::vector<std::pair<const char*, const char*>> statements{
        {"account_by_email", "SELECT uid, email, password_hash, verified FROM users WHERE email_key = $1"},
        {"add_account", "INSERT INTO users(uid, email, email_key, password_hash, verified) VALUES($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING"},
        {"set_password", "UPDATE users SET password_hash = $2 WHERE uid = $1"},
        {"end_other_sessions", "DELETE FROM sessions WHERE uid = $1 AND token_hash <> $2"},
        {"add_verification", "INSERT INTO verifications(token_hash, uid, password_hash, expires_at) VALUES($1, $2, $3, $4)"},
        {"take_verification", "DELETE FROM verifications WHERE token_hash = $1 RETURNING uid, expires_at, password_hash"},
        {"forget_verifications", "DELETE FROM verifications WHERE uid = $1"},
        {"mark_verified", "UPDATE users SET verified = true, password_hash = $2 WHERE uid = $1 RETURNING uid, email"},
        {"add_session", "INSERT INTO sessions(token_hash, uid, expires_at) VALUES($1, $2, $3)"},
        {"remove_expired_sessions", "DELETE FROM sessions WHERE uid = $1 AND expires_at <= $2"},
        {"session_user",
         "SELECT u.uid, u.email FROM sessions s JOIN users u ON u.uid = s.uid WHERE s.token_hash = $1 AND s.expires_at > $2"},
        {"remove_session", "DELETE FROM sessions WHERE token_hash = $1"},
        {"query", "SELECT id, fields::text FROM documents WHERE owner = $1 AND collection = $2 AND fields @> $3::jsonb ORDER BY id"},
        {"query_child",
         "SELECT id, fields::text FROM documents WHERE owner = $1 AND collection = $2 AND fields -> 'ChildId' = $4::jsonb "
         "AND fields @> $3::jsonb ORDER BY id"},
        {"get", "SELECT owner, fields::text FROM documents WHERE collection = $1 AND id = $2"},
        {"set_merge", "SELECT lumipage_set_merge($1, $2, $3, $4::jsonb, $5, $6, $7)"},
        {"document_exists", "SELECT 1 FROM documents WHERE collection = $1 AND id = $2"},
        {"remove_child_info", "DELETE FROM documents WHERE owner = $1 AND collection = 'ChildInfo' AND id = $2"},
        {"remove_child_documents", "DELETE FROM documents WHERE owner = $1 AND fields -> 'ChildId' = to_jsonb($2::text)"},
    };
    return statements;
}

// The pending migrations and their version rows share this one transaction: an exception or the
// early return rolls all of it back.
std::string Migrate(pqxx::connection& connection) {
    pqxx::work work(connection);
    // The lock is held until the transaction ends. Of two servers starting together the second
    // waits here, then reads the version that the first has committed.
    work.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    work.exec0("CREATE TABLE IF NOT EXISTS schema_migrations(version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    // max is null on an empty table, so coalesce makes a new database version 0. The loop then
    // starts at version 1, which is Migrations()[0].
    const int have = work.exec1("SELECT coalesce(max(version), 0) FROM schema_migrations")[0].as<int>();
    const int known = static_cast<int>(Migrations().size());
    if (have > known)
        return "the database's schema is version " + std::to_string(have) + ", newer than this lumipage-server knows (" +
               std::to_string(known) + "); it was left as it is";
    for (int version = have + 1; version <= known; ++version) {
        work.exec(Migrations()[static_cast<size_t>(version - 1)]);
        work.exec0("INSERT INTO schema_migrations(version) VALUES(" + std::to_string(version) + ")");
    }
    work.commit();
    return {};
}


// The JSON object that a document contains exactly when it matches the filters' values;
// the documents' own values then decide, by type as well.
std::string Containment(const std::vector<Filter>& filters) {
    // No filters give {}, which every JSON object contains. Two filters on one field leave only
    // the later value here, but Matches still tests both.
    Value object = Value::object();
    for (const Filter& filter : filters) object[filter.field] = filter.value;
    return object.dump();
}

template <class T>
Outcome<T> Fail(StoreFailure failure, std::string text) {
    return Outcome<T>::Fail(failure, std::move(text));
}

// The first two characters of an SQLSTATE are its class: 23505 (unique violation) is Invalid,
// 40001 (serialization failure) is Unavailable, where a retry may help, and 42P01 (undefined
// table) is Unusable.
StoreFailure FailureOfState(const std::string& state) {
    const std::string group = state.substr(0, 2);
    if (group == "22" || group == "23" || group == "54") return StoreFailure::Invalid;  // data, constraint, too complex
    if (group == "40" || group == "53" || group == "57" || group == "08") return StoreFailure::Unavailable;
    return StoreFailure::Unusable;
}

}  // namespace

// Prepared statements belong to one database session, so each new connection has to prepare them
// again.
struct PostgresServerStore::Pooled {
    explicit Pooled(const std::string& connectionString) : connection(connectionString) {
        for (const auto& [name, sql] : Statements()) connection.prepare(name, sql);
    }
    pqxx::connection connection;
};

// One connection taken from the pool for one call, put back (or, broken, dropped) after it.
class PostgresServerStore::Lease {
public:
    // Waits without a time limit until a slot is free. The slot may hold a null pointer, which
    // means a place without an open connection, not an error.
    explicit Lease(PostgresServerStore& store) : store_(store) {
        std::unique_lock lock(store.mutex_);
        store.returned_.wait(lock, [&store] { return !store.idle_.empty(); });
        // Slots are taken from and put back at the end, so the connection used last is used next,
        // and it mostly takes overlapping calls to reach the null ones.
        connection_ = std::move(store.idle_.back());
        store.idle_.pop_back();
    }
    ~Lease() {
        // Done before the lock is taken, so that closing a connection does not hold up other
        // calls.
        if (connection_ && !connection_->connection.is_open()) connection_.reset();
        std::lock_guard lock(store_.mutex_);
        // The slot goes back even when it is null. Otherwise each broken connection would shrink
        // the pool, until a Lease waited forever.
        store_.idle_.push_back(std::move(connection_));
        store_.returned_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    pqxx::connection& connection() {
        // Connects here and not in the constructor, so that With's handlers catch a failure; the
        // lease is complete by then, and its destructor returns the slot.
        if (!connection_) connection_ = std::make_unique<Pooled>(store_.connectionString_);
        return connection_->connection;
    }
    // Leaves the slot null, so the next call that gets it connects anew.
    void Drop() { connection_.reset(); }

private:
    PostgresServerStore& store_;
    std::unique_ptr<Pooled> connection_;
};

// The version a database has once the last known migration has been applied.
int PostgresServerStore::SchemaVersion() { return static_cast<int>(Migrations().size()); }

std::unique_ptr<PostgresServerStore> PostgresServerStore::Open(const std::string& connection, int connections, std::string* error) {
    // At least one slot, since with none every Lease would wait forever.
    std::unique_ptr<PostgresServerStore> store(new PostgresServerStore(connection, std::max(1, connections)));
    try {
        auto first = std::make_unique<Pooled>(connection);
        if (std::string problem = Migrate(first->connection); !problem.empty()) {
            if (error) *error = "PostgreSQL: " + problem;
            return nullptr;
        }
        // The last slot is the one Lease takes first, so this connection serves the first call.
        store->idle_.back() = std::move(first);
    } catch (const std::exception& e) {
        if (error) *error = std::string("PostgreSQL: ") + e.what();
        return nullptr;
    }
    return store;
}

// Fills the pool with null slots; their number is the limit on connections in use at once.
PostgresServerStore::PostgresServerStore(std::string connection, int connections) : connectionString_(std::move(connection)) {
    idle_.resize(static_cast<size_t>(connections));
}

// Defined where Pooled is a complete type, which deleting the slots needs.
PostgresServerStore::~PostgresServerStore() = default;

// Callers name T, as it cannot be deduced from the lambda. The work may return a failed Outcome
// itself or throw; a transaction it leaves uncommitted is rolled back when its object is
// destroyed.
template <class T, class Work>
Outcome<T> PostgresServerStore::With(Work work) {
    // Stands outside the try, so the handlers can still drop its connection.
    Lease lease(*this);
    try {
        return work(lease.connection());
    } catch (const pqxx::broken_connection& e) {
        lease.Drop();
        return Fail<T>(StoreFailure::Unavailable, std::string("the database cannot be reached: ") + e.what());
    } catch (const pqxx::in_doubt_error& e) {
        lease.Drop();
        return Fail<T>(StoreFailure::Unavailable, std::string("the database did not say whether it kept the write: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        const StoreFailure failure = FailureOfState(e.sqlstate());
        return Fail<T>(failure, (failure == StoreFailure::Invalid ? "the database refused the value: " : "the database failed: ") +
                                    std::string(e.what()));
    } catch (const std::exception& e) {
        lease.Drop();
        return Fail<T>(StoreFailure::Unavailable, std::string("the database failed: ") + e.what());
    }
}

// Ok with nullopt means there is no such account, while a failure means the database could not
// tell; callers have to keep the two apart.
Outcome<std::optional<Account>> PostgresServerStore::FindAccount(const std::string& emailKey) {
    return With<std::optional<Account>>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        const pqxx::result rows = work.exec_prepared("account_by_email", emailKey);
        if (rows.empty()) return Outcome<std::optional<Account>>::Ok(std::nullopt);
        const pqxx::row row = rows[0];
        return Outcome<std::optional<Account>>::Ok(
            Account{{row[0].as<std::string>(), row[1].as<std::string>()}, row[2].as<std::string>(), row[3].as<bool>()});
    });
}

Outcome<Done> PostgresServerStore::AddAccount(const Account& account, const std::string& emailKey) {
    return With<Done>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        const pqxx::result added =
            work.exec_prepared("add_account", account.user.uid, account.user.email, emailKey, account.passwordHash, account.verified);
        // The conflict clause turns a clash into zero rows instead of an error. Of two sign-ups at
        // once for the same e-mail one inserts and the other ends here, with no lookup beforehand
        // that could be outdated.
        if (added.affected_rows() == 0) return Fail<Done>(StoreFailure::Invalid, "there is already an account for " + account.user.email);
        return Outcome<Done>::Ok({});
    });
}

// `keepSession` is the token hash of the one session to spare. Both statements commit together, or
// a failure between them could leave old sessions signed in after the password has changed.
Outcome<Done> PostgresServerStore::SetPassword(const std::string& uid, const std::string& passwordHash, const std::string& keepSession) {
    return With<Done>([&](pqxx::connection& c) {
        pqxx::work work(c);
        work.exec_prepared("set_password", uid, passwordHash);
        work.exec_prepared("end_other_sessions", uid, keepSession);
        work.commit();
        return Outcome<Done>::Ok({});
    });
}

// The password hash waits in the verification's row and reaches the account only when Verify takes
// the token. An unknown uid breaks the foreign key, which comes back as Invalid.
Outcome<Done> PostgresServerStore::AddVerification(const std::string& tokenHash, const std::string& uid, const std::string& passwordHash,
                                                   int64_t expiresAt) {
    return With<Done>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        work.exec_prepared("add_verification", tokenHash, uid, passwordHash, expiresAt);
        return Outcome<Done>::Ok({});
    });
}

Outcome<std::optional<UserRecord>> PostgresServerStore::Verify(const std::string& tokenHash, int64_t now) {
    using Result = Outcome<std::optional<UserRecord>>;
    return With<std::optional<UserRecord>>([&](pqxx::connection& c) {
        pqxx::work work(c);
        // Deletes and reads the row in one statement, so a token works once: a second request with
        // it waits for the first to commit and then finds nothing.
        const pqxx::result taken = work.exec_prepared("take_verification", tokenHash);
        if (taken.empty()) return Result::Ok(std::nullopt);
        // A token is already expired in the second it names: with expires_at 100 it works at 99
        // but not at 100. Sessions follow the same limit.
        if (taken[0][1].as<int64_t>() <= now) {
            work.commit();  // an expired token is forgotten all the same
            return Result::Ok(std::nullopt);
        }
        const std::string uid = taken[0][0].as<std::string>();
        // The user's other tokens go as well, since each carries a password hash that
        // mark_verified would put into the account later.
        work.exec_prepared("forget_verifications", uid);
        const pqxx::result user = work.exec_prepared("mark_verified", uid, taken[0][2].as<std::string>());
        work.commit();
        if (user.empty()) return Result::Ok(std::nullopt);
        return Result::Ok(UserRecord{user[0][0].as<std::string>(), user[0][1].as<std::string>()});
    });
}

// The clean-up's `expires_at <= now` is the exact opposite of the test in session_user, so it
// removes only sessions that no longer count.
Outcome<Done> PostgresServerStore::AddSession(const std::string& tokenHash, const std::string& uid, int64_t now, int64_t expiresAt) {
    return With<Done>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        work.exec_prepared("add_session", tokenHash, uid, expiresAt);
        work.exec_prepared("remove_expired_sessions", uid, now);  // a user's ended sessions go when they sign in again
        return Outcome<Done>::Ok({});
    });
}

// An unknown token and an expired one give the same nullopt. The expired row stays until that
// user's next AddSession.
Outcome<std::optional<UserRecord>> PostgresServerStore::SessionUser(const std::string& tokenHash, int64_t now) {
    using Result = Outcome<std::optional<UserRecord>>;
    return With<std::optional<UserRecord>>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        const pqxx::result rows = work.exec_prepared("session_user", tokenHash, now);
        if (rows.empty()) return Result::Ok(std::nullopt);
        return Result::Ok(UserRecord{rows[0][0].as<std::string>(), rows[0][1].as<std::string>()});
    });
}

// A token that is not there is Ok too, so signing out twice does no harm.
Outcome<Done> PostgresServerStore::RemoveSession(const std::string& tokenHash) {
    return With<Done>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        work.exec_prepared("remove_session", tokenHash);
        return Outcome<Done>::Ok({});
    });
}

Outcome<std::vector<StoredDocument>> PostgresServerStore::Query(const std::string& owner, const std::string& collection,
                                                                const std::vector<Filter>& filters) {
    using Result = Outcome<std::vector<StoredDocument>>;
    return With<std::vector<StoredDocument>>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        // A ChildId filter selects the statement with an equality on fields -> 'ChildId', the
        // expression indexed by documents_by_owner; containment alone cannot use that column of
        // the index. For the child abc, $4 is the JSON text "abc" with its quotes and $3 holds
        // {"ChildId":"abc"}.
        const auto child = std::find_if(filters.begin(), filters.end(), [](const Filter& f) { return f.field == kChildId; });
        const pqxx::result rows = child == filters.end()
                                      ? work.exec_prepared("query", owner, collection, Containment(filters))
                                      : work.exec_prepared("query_child", owner, collection, Containment(filters), child->value.dump());
        std::vector<StoredDocument> documents;
        for (const pqxx::row& row : rows) {
            StoredDocument document{row[0].as<std::string>(), {}};
            // One unreadable document fails the whole query, so that a shortened list is not taken
            // for the full one.
            if (!ReadStoredFields(row[1].c_str(), &document.fields))
                return Result::Fail(StoreFailure::Unusable, "the document \"" + collection + "/" + document.id + "\" is damaged");
            // jsonb counts 5 and 5.0 as equal and Matches does not, so rows that containment let
            // through may be dropped here. The order by id is kept.
            if (Matches(document.fields, filters)) documents.push_back(std::move(document));
        }
        return Result::Ok(std::move(documents));
    });
}

// Does not look at who asks: the owner is returned beside the fields for the caller to judge.
Outcome<std::optional<OwnedDocument>> PostgresServerStore::Get(const std::string& collection, const std::string& id) {
    using Result = Outcome<std::optional<OwnedDocument>>;
    return With<std::optional<OwnedDocument>>([&](pqxx::connection& c) {
        pqxx::nontransaction work(c);
        const pqxx::result rows = work.exec_prepared("get", collection, id);
        if (rows.empty()) return Result::Ok(std::nullopt);
        OwnedDocument found{{id, {}}, rows[0][0].as<std::string>()};
        if (!ReadStoredFields(rows[0][1].c_str(), &found.document.fields))
            return Result::Fail(StoreFailure::Unusable, "the document \"" + collection + "/" + id + "\" is damaged");
        return Result::Ok(std::move(found));
    });
}

// True when the write was applied now, false when this uid had applied `writeId` before. An empty
// `writeId` is not recorded, so such a write is merged every time.
Outcome<bool> PostgresServerStore::SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                            const Fields& fields, const std::string& writeId) {
    // Chooses the branch in lumipage_set_merge: fields that name the owner may create the
    // document, others can only update one that exists.
    const bool setsOwner = fields.count(kParentId) > 0;
    // The function stores p_uid as the owner without looking at ParentId's value, so fields naming
    // someone else must be stopped here. OwnerOf gives "" for a value that is not a string;
    // testing for an empty uid first keeps "" from matching it.
    if (uid.empty() || (setsOwner && OwnerOf(fields) != uid))
        return Fail<bool>(StoreFailure::Denied, AccessProblem(uid, collection, id, std::nullopt, fields));
    const std::string text = StoredText(fields);
    return With<bool>([&](pqxx::connection& c) {
        try {
            pqxx::nontransaction work(c);
            const int bytes = work.exec_prepared1("set_merge", collection, id, uid, text, writeId, setsOwner,
                                                  static_cast<int>(backend::embedded::kMaxDocumentBytes))[0].as<int>();
            // The function returns -1 for a write id applied earlier, which becomes false; a size
            // such as 812 becomes true.
            return Outcome<bool>::Ok(bytes >= 0);
        } catch (const pqxx::sql_error& e) {
            if (e.sqlstate() == "LP413") {  // the message is the merged size
                const std::string message = e.what();
                // The exception's text has a prefix such as "ERROR:", so the number starts at the
                // first digit, and stoull stops after its last one. If there is no digit, one byte
                // over the limit stands in.
                const size_t digits = message.find_first_of("0123456789");
                const size_t bytes = digits == std::string::npos ? backend::embedded::kMaxDocumentBytes + 1 : std::stoull(message.substr(digits));
                return Fail<bool>(StoreFailure::Invalid, CheckMergedSize(collection, id, bytes));
            }
            // Other states go on to With's handlers; a refusal by the access rule falls through to
            // the lookup below.
            if (e.sqlstate() != "LP403") throw;
        }
        // The nontransaction above ended with the try block, which matters because a connection
        // takes only one transaction object at a time.
        pqxx::nontransaction work(c);
        // The function's refusal does not tell a missing document from someone else's, and the
        // text depends on that. The real owner is not needed: "" differs from `uid`, which is not
        // empty here.
        const bool exists = !work.exec_prepared("document_exists", collection, id).empty();
        return Fail<bool>(StoreFailure::Denied, AccessProblem(uid, collection, id, exists ? std::optional<std::string>("") : std::nullopt, fields));
    });
}

Outcome<bool> PostgresServerStore::RemoveChild(const std::string& owner, const std::string& childId) {
    return With<bool>([&](pqxx::connection& c) {
        pqxx::work work(c);
        // Deleting the ChildInfo document first also proves that the child is this owner's. If no
        // row goes, the call ends without a commit and with nothing changed.
        if (work.exec_prepared("remove_child_info", owner, childId).affected_rows() == 0) return Outcome<bool>::Ok(false);
        // Reaches across all collections, but only within this owner's documents. to_jsonb makes
        // the id a JSON string, so childId 5 matches a stored "5" and not the number 5.
        work.exec_prepared("remove_child_documents", owner, childId);
        work.commit();
        return Outcome<bool>::Ok(true);
    });
}

}  // namespace lp::server
