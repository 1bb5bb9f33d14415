/*
 * Opens the SQLite file, hands out its prepared statements and sorts result codes into the store's
 * failures. OpenStoreFile returns a Connection that owns both the handle and the statements
 * prepared through it. Run reports a failure by its code and Prepared by null; Error then reads
 * SQLite's last message, so ask for it before another call on the handle replaces it.
 */
#include "platform/backend/embedded/sqlite.h"

#include <fcntl.h>
#include <unistd.h>

namespace lp::backend::embedded {

StoreFailure FailureOf(int sqliteCode) {
    // The handle is opened with extended result codes, whose low byte is the primary code:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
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
    // Unused slots are null, which sqlite3_finalize ignores.
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* Connection::Prepared(size_t slot, const char* sql) {
    if (slot >= statements_.size()) statements_.resize(slot + 1, nullptr);
    // A failed prepare leaves the slot null, so the next call tries again.
    if (!statements_[slot] &&
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statements_[slot], nullptr) != SQLITE_OK)
        statements_[slot] = nullptr;
    return statements_[slot];
}

int Connection::Run(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string Connection::Error() const { return file_.string() + ": " + sqlite3_errmsg(db_); }

std::unique_ptr<Connection> OpenStoreFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + " is not a file, so it cannot be a store";
        return nullptr;
    }
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        error = file.string() + ": the folder " + folder.string() + " does not exist";
        return nullptr;
    }
    if (!std::filesystem::exists(file, ec)) {
        // Created here because SQLite would give a new file wider permissions. A failure is passed
        // over: another process may have just made the file, and otherwise the open below reports
        // the reason.
        const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (code != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        // SQLite usually gives a handle even when opening fails, and it must still be closed,
        // after its message has been copied.
        sqlite3_close_v2(db);
        error = file.string() + ": cannot open the store (" + reason + ")";
        return nullptr;
    }
    return std::make_unique<Connection>(db, file);
}

}  // namespace lp::backend::embedded
