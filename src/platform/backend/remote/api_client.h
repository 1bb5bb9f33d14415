#pragma once
// ApiClient: JSON calls to lumipage-server's API ("{location}/api/v1/…") over one kept-alive
// connection, bounded by timeouts so a dead network never holds the caller for long. Its
// failures come as the store's kinds, from the server's own "failure" name where it gives one.
// Used from one thread at a time.
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/backend/remote_location.h"
#include "platform/backend/store.h"

namespace httplib {
class Client;
class Result;
}

namespace lp::backend::remote {

struct ApiTimeouts {
    std::chrono::milliseconds connect{5000};  // to reach the server
    std::chrono::milliseconds answer{15000};  // for each read or write on the connection
};

struct ApiAnswer {
    int status = 0;       // the HTTP status; 0 when no answer came
    nlohmann::json body;  // a success's JSON (null for an empty body)
    StoreFailure failure = StoreFailure::None;
    std::string error;    // for people

    bool ok() const { return failure == StoreFailure::None; }
};

class ApiClient {
public:
    // `caFile`: the certificates to trust for https; empty: the system's.
    ApiClient(RemoteLocation location, ApiTimeouts timeouts, const std::string& caFile);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // `path` below the API's base ("/sign-in"); `token` empty: no Authorization header.
    ApiAnswer Post(const std::string& path, const nlohmann::json& body, const std::string& token);
    ApiAnswer Get(const std::string& path, const std::string& token);

    const RemoteLocation& location() const { return location_; }

private:
    ApiAnswer Answer(const httplib::Result& result) const;

    RemoteLocation location_;
    std::string base_;  // basePath + "/api/v1"
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace lp::backend::remote
