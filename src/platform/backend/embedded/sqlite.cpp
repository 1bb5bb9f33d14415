#include "platform/backend/embedded/sqlite.h"

namespace lp::backend::embedded {

StoreFailure FailureOf(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
        case SQLITE_FORMAT: return StoreFailure::Invalid;
        // Another process holds the store, or the disk is full: a later try can pass.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL: return StoreFailure::Unavailable;
        // Damaged, read-only, gone, or failing the disk: trying again changes nothing.
        default: return StoreFailure::Unusable;
    }
}

Connection::~Connection() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* Connection::Prepared(size_t slot, const char* sql) {
    if (slot >= statements_.size()) statements_.resize(slot + 1, nullptr);
    if (!statements_[slot] &&
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statements_[slot], nullptr) != SQLITE_OK)
        statements_[slot] = nullptr;
    return statements_[slot];
}

int Connection::Run(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string Connection::Error() const { return file_.string() + ": " + sqlite3_errmsg(db_); }

}  // namespace lp::backend::embedded
