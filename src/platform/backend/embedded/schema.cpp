#include "platform/backend/embedded/schema.h"

namespace lp::backend::embedded {
namespace {

// The file header's application id marks a file as ours ("LPST"); user_version is the schema.
constexpr int64_t kApplicationId = 0x4C505354;
constexpr int64_t kSchemaVersion = 2;
// Version 1 kept each document as one JSON text; no store of it was ever handed out.
constexpr int64_t kOldestReadVersion = 2;

// A document is a row in `documents` and one row per field in `fields`, so a merge writes only
// the fields given. A field's key (type and value, hashed when long) makes an equality query
// one range scan in id order. Its value comes last: the small columns before it are read
// without touching the pages a large value spills into. Sign-in failures are counted per
// normalised e-mail.
constexpr const char* kSchema = R"sql(
CREATE TABLE users(
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL
);
CREATE TABLE sessions(
    token_hash BLOB PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_uid ON sessions(uid);
CREATE TABLE sign_in_failures(
    email_key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_failure INTEGER NOT NULL,
    blocked_until INTEGER NOT NULL
);
CREATE TABLE documents(
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    PRIMARY KEY(collection, id)
) WITHOUT ROWID;
CREATE TABLE fields(
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    key TEXT NOT NULL,
    json_bytes INTEGER NOT NULL,
    value BLOB NOT NULL,
    UNIQUE(collection, id, name)
);
CREATE INDEX fields_by_value ON fields(collection, name, key, id);
)sql";

// A pragma's single integer; false with `error` set when SQLite cannot read it.
bool ReadInt(Connection& connection, const char* sql, int64_t* value, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection.db(), sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) *value = sqlite3_column_int64(statement, 0);
    }
    if (code != SQLITE_ROW) *error = sqlite3_errmsg(connection.db());
    sqlite3_finalize(statement);
    return code == SQLITE_ROW;
}

struct Header {
    int64_t applicationId = 0, version = 0, objects = 0;
};

bool ReadHeader(Connection& connection, Header* header, std::string* error) {
    return ReadInt(connection, "PRAGMA application_id", &header->applicationId, error) &&
           ReadInt(connection, "PRAGMA user_version", &header->version, error) &&
           ReadInt(connection, "SELECT count(*) FROM sqlite_master", &header->objects, error);
}

std::string Create(Connection& connection) {
    const std::string setup = std::string(kSchema) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (connection.Run("BEGIN IMMEDIATE") != SQLITE_OK) return connection.Error();
    // Another process may have made it meanwhile.
    Header header;
    std::string error;
    if (!ReadHeader(connection, &header, &error)) {
        connection.Run("ROLLBACK");
        return connection.file().string() + ": " + error;
    }
    if (header.objects == 0 && header.applicationId == 0 && connection.Run(setup.c_str()) != SQLITE_OK) {
        std::string failed = connection.Error();
        connection.Run("ROLLBACK");
        return "cannot make a store in " + failed;
    }
    if (connection.Run("COMMIT") != SQLITE_OK) {
        std::string failed = connection.Error();
        connection.Run("ROLLBACK");
        return "cannot make a store in " + failed;
    }
    return {};
}

// Why the store's header cannot be read, in the words that say what to do about it.
std::string UnreadableHeader(Connection& connection, const std::string& error) {
    const std::string name = connection.file().string();
    switch (sqlite3_errcode(connection.db()) & 0xFF) {
        case SQLITE_FULL: return name + ": the disk is full, so the store cannot be opened; free some space and start again (the store was left as it is)";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return name + " is in use by another program (" + error + "); try again when it has finished";
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY: return name + " cannot be opened for writing (" + error + ")";
        default: return name + " is not a readable lumipage store (" + error + ")";
    }
}

// A cheap check of the whole file (pages, records, indexes) before anything is written into it.
std::string CheckIntegrity(Connection& connection) {
    const std::string name = connection.file().string();
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection.db(), "PRAGMA quick_check(1)", -1, &statement, nullptr);
    std::string answer;
    if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        answer = text ? text : "";
    }
    const std::string error = sqlite3_errmsg(connection.db());
    sqlite3_finalize(statement);
    if (code == SQLITE_ROW && answer == "ok") return {};
    if (code != SQLITE_ROW && (FailureOf(code) == StoreFailure::Unavailable)) return UnreadableHeader(connection, error);
    return name + " is a damaged lumipage store (" + (code == SQLITE_ROW ? answer : error) +
           "); it was left as it is and nothing is written to it: restore it from a copy, or move it aside to start an empty one";
}

}  // namespace

std::string PrepareStore(Connection& connection, int busyTimeoutMs) {
    const std::string name = connection.file().string();
    sqlite3_busy_timeout(connection.db(), busyTimeoutMs);
    // Only reads until the file is known to be ours: another program's file stays untouched.
    Header header;
    std::string error;
    if (!ReadHeader(connection, &header, &error)) return UnreadableHeader(connection, error);
    if (header.applicationId == 0 && header.objects == 0) {
        if (std::string failed = Create(connection); !failed.empty()) return failed;
        if (!ReadHeader(connection, &header, &error)) return UnreadableHeader(connection, error);
    }
    if (header.applicationId != kApplicationId)
        return name + " is not a lumipage store (it is an SQLite database of another kind); it was left as it is";
    if (header.version > kSchemaVersion)
        return name + " was written by a newer lumipage (store version " + std::to_string(header.version) +
               ", this one reads up to " + std::to_string(kSchemaVersion) + ")";
    if (header.version < 1) return name + " is a damaged lumipage store (no store version)";
    if (header.version < kOldestReadVersion)
        return name + " is a lumipage store of an older version (" + std::to_string(header.version) +
               ") that this one does not read; it was left as it is";
    if (std::string damage = CheckIntegrity(connection); !damage.empty()) return damage;

    int64_t ignored = 0;
    // journal_mode answers with a row; a file system without shared memory keeps its mode.
    ReadInt(connection, "PRAGMA journal_mode = WAL", &ignored, &error);
    if (connection.Run("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON") != SQLITE_OK)
        return "cannot set up " + connection.Error();
    return {};
}

}  // namespace lp::backend::embedded
