#pragma once
// A store from the `store` setting: sqlite:PATH or postgres:CONNECTION.
#include <memory>
#include <string>

#include "server/server_store.h"

namespace lp::server {

std::unique_ptr<ServerStore> OpenServerStore(const std::string& store, int databaseConnections, std::string* error);
// What the setting names, fit for a log: a PostgreSQL connection string may hold a password.
std::string StoreDescription(const std::string& store);

}  // namespace lp::server
