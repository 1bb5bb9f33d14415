#pragma once
// BackendApp: a named instance of the backend SDK ("[DEFAULT]", "Secondary", …), made from
// deployment settings, with its authentication service and document database. Instances live
// for the runtime; creating a name again hands back the existing instance.
#include <memory>
#include <string>

#include "platform/backend/auth.h"
#include "platform/backend/database.h"
#include "platform/backend/settings.h"

namespace lp::backend {

class Session;

class BackendApp {
public:
    static constexpr const char* kDefaultName = "[DEFAULT]";

    // The default instance, made from LoadAppSettings on first use.
    static BackendApp& DefaultInstance();
    // The instance called `name`; made from `settings` the first time, else the existing one.
    static BackendApp& Create(const AppSettings& settings, const std::string& name);

    const std::string& name() const { return name_; }
    Auth& auth() { return auth_; }
    Database& database() { return database_; }
    // Empty when the store opened; otherwise why it did not (every request then faults).
    const std::string& openError() const;

    BackendApp(std::string name, std::shared_ptr<Session> session);

private:
    std::string name_;
    std::shared_ptr<Session> session_;
    Auth auth_;
    Database database_;
};

}  // namespace lp::backend
