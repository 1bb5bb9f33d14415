#pragma once
// A thin layer over one SQLite connection for the embedded store: statements prepared once and
// kept, parameters always bound, and SQLite's result codes turned into the store's failures.
// Included by the store's .cpp files only: the SQLite header stays private to the store.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/store.h"

namespace lp::backend::embedded {

// Unavailable for what a retry may fix (busy, locked, disk full), Invalid for a refused request,
// Unusable for the rest (damaged, read-only, I/O errors).
StoreFailure FailureOf(int sqliteCode);

// One use of a prepared statement: binds, steps, reads columns; resets it when it goes.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Text(int index, std::string_view text) {
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        return *this;
    }
    Statement& Blob(int index, std::string_view bytes) {
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_STATIC);
        return *this;
    }
    Statement& Int(int index, int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(statement_); }
    std::string_view ColumnText(int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string_view();
    }
    std::string_view ColumnBlob(int column) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string_view();
    }
    int64_t ColumnInt(int column) { return sqlite3_column_int64(statement_, column); }
    bool ColumnIsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* statement_;
};

class Connection {
public:
    Connection(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() { return db_; }
    const std::filesystem::path& file() const { return file_; }

    // The statement of `slot`, prepared on first use (SQL must not change per slot). Null when
    // it cannot be prepared; then Error() says why.
    sqlite3_stmt* Prepared(size_t slot, const char* sql);
    // For schema work and pragmas: no parameters, rows ignored.
    int Run(const char* sql);
    // "FILE: what SQLite said".
    std::string Error() const;
    template <class T>
    Outcome<T> Fail(int code) const {
        return Outcome<T>::Fail(FailureOf(code), Error());
    }

private:
    sqlite3* db_;
    std::filesystem::path file_;
    std::vector<sqlite3_stmt*> statements_;
};

// Opens a store's SQLite file, making it if missing with only its owner allowed to read it (it
// holds password hashes; SQLite's side files follow its mode). On failure, null and `error` says
// why, naming the file.
std::unique_ptr<Connection> OpenStoreFile(const std::filesystem::path& file, std::string& error);

}  // namespace lp::backend::embedded
