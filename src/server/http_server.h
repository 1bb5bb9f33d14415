#pragma once
// The API and the portal over HTTP(S) with cpp-httplib: routes to ApiService, JSON errors for
// what the library refuses itself (too large, no such route), the request size limit, the
// access log, and security headers on every answer.
#include <filesystem>
#include <memory>
#include <string>

#include "server/access_log.h"
#include "server/api_service.h"
#include "server/server_settings.h"

namespace httplib {
class Server;
}

namespace lp::server {

class HttpServer {
public:
    // Null with `error` when the TLS files cannot be used.
    static std::unique_ptr<HttpServer> Make(const ServerSettings& settings, ApiService& api, AccessLog* log, std::string* error);
    ~HttpServer();

    // Binds the listen address; the port bound (the one asked for, or a free one for 0), or -1.
    int Bind();
    // Serves until Stop; false when it could not.
    bool Run();
    void Stop();
    bool tls() const { return tls_; }

private:
    HttpServer(std::unique_ptr<httplib::Server> server, const ServerSettings& settings, ApiService& api, AccessLog* log, bool tls);
    void Route();

    std::unique_ptr<httplib::Server> server_;
    ServerSettings settings_;
    ApiService& api_;
    AccessLog* log_;
    bool tls_;
    int listenSocket_ = -1;
};

}  // namespace lp::server
