/*
 * Picks the ServerStore by the setting's prefix and hands the rest of the text to that store's
 * Open; an unknown prefix or an empty SQLite path gives null and a text in `error`.
 */
#include "server/open_server_store.h"

#include "server/postgres_server_store.h"
#include "server/sqlite_server_store.h"

namespace lp::server {

std::unique_ptr<ServerStore> OpenServerStore(const std::string& store, int databaseConnections, std::string* error) {
    if (store.rfind("sqlite:", 0) == 0) {
        // 7 is the length of "sqlite:", so sqlite:a.db opens a.db; likewise the 9 below for
        // "postgres:".
        const std::string path = store.substr(7);
        if (path.empty()) {
            if (error) *error = "sqlite: needs a file, as in sqlite:lumipage-server.sqlite";
            return nullptr;
        }
        return SqliteServerStore::Open(path, error);
    }
    if (store.rfind("postgres:", 0) == 0) return PostgresServerStore::Open(store.substr(9), databaseConnections, error);
    if (error) *error = "the store must be sqlite:PATH or postgres:CONNECTION";
    return nullptr;
}

std::string StoreDescription(const std::string& store) {
    if (store.rfind("postgres:", 0) == 0) return "PostgreSQL";
    return store;
}

}  // namespace lp::server
