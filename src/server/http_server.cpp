/*
 * Puts ApiService on the network through cpp-httplib. Make builds a plain or a TLS server and has
 * Route register the hooks and endpoints; Bind then takes the port, and Run serves until Stop. For
 * an API request the pre-routing hook starts the clock, a wrapper builds an ApiRequest and calls
 * the ApiService method, Send writes the reply, and the logger turns the outcome into an access
 * log entry. The start time and the uid pass between these steps in thread-local variables, so
 * they hold good only while one thread handles one request from start to end.
 */
#include "server/http_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>

namespace lp::server {
namespace {

using Clock = std::chrono::steady_clock;

// A request is handled on one thread from routing to logging: what the log needs rides along here.
thread_local Clock::time_point requestStart;
// Cleared before routing, since pool threads are reused: a request that does not reach Send would
// otherwise be logged under the uid of the one before it.
thread_local std::string requestUid;

// The replace handler turns invalid UTF-8 into U+FFFD. The default one would throw, and the client
// would get a 500 in place of its answer.
std::string Dump(const Value& body) { return body.dump(-1, ' ', false, Value::error_handler_t::replace); }

// A null body leaves the response empty; if the status is an error, the error handler in Route
// then fills in a general text.
void Send(const ApiReply& reply, httplib::Response& res) {
    res.status = reply.status;
    requestUid = reply.uid;
    if (reply.retryAfter > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter));
    if (!reply.body.is_null()) res.set_content(Dump(reply.body), "application/json");
}

// "Bearer abc" gives "abc". A missing header, another scheme, or nothing after the space gives "",
// which the API method receives as the token.
std::string Bearer(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return {};
    return header.substr(kScheme.size());
}

bool IsJson(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // Parameters are cut off: "Application/JSON ; charset=utf-8" becomes "Application/JSON ",
    // loses its space and is then lowered. Without a semicolon find gives npos and the whole text
    // stays.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));  // media types ignore case
    return type == "application/json";
}

// Texts for error answers that come without a body, such as the library's own refusals; a status
// not listed gets the general one.
std::string StatusText(int status) {
    switch (status) {
        case 404: return "there is no such page or endpoint";
        case 405: return "that method is not used here";
        case 413: return "the request body is larger than this server takes";
        case 414: return "the request's address is too long";
        default: return "the request could not be handled";
    }
}

}  // namespace

// The server keeps a reference to `api` and the pointer `log`, so both must outlive it. `log` may
// be null, which turns access logging off.
std::unique_ptr<HttpServer> HttpServer::Make(const ServerSettings& settings, ApiService& api, AccessLog* log, std::string* error) {
    std::unique_ptr<httplib::Server> server;
    // The certificate setting alone decides between HTTPS and HTTP.
    const bool tls = !settings.tlsCert.empty();
    if (tls) {
        auto secure = std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
        if (!secure->is_valid()) {
            if (error) *error = "cannot use the certificate " + settings.tlsCert.string() + " with the key " + settings.tlsKey.string();
            return nullptr;
        }
        server = std::move(secure);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // Written with new because the constructor is private, out of make_unique's reach.
    std::unique_ptr<HttpServer> made(new HttpServer(std::move(server), settings, api, log, tls));
    made->Route();
    return made;
}

HttpServer::HttpServer(std::unique_ptr<httplib::Server> server, const ServerSettings& settings, ApiService& api, AccessLog* log, bool tls)
    : server_(std::move(server)), settings_(settings), api_(api), log_(log), tls_(tls) {}

// Defaulted here because the header only declares httplib::Server, and deleting it through
// unique_ptr needs the full type.
HttpServer::~HttpServer() = default;

void HttpServer::Route() {
    httplib::Server& s = *server_;
    const int threads = settings_.threads;
    // Keep-alive connections each hold a thread while open: the pool is the number served at once.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_payload_max_length(static_cast<size_t>(settings_.maxBodyBytes));
    // Answers go out at once: Nagle's wait on top of a client's delayed acknowledgement costs
    // tens of milliseconds a request.
    s.set_tcp_nodelay(true);
    // With a count this high it is in practice the idle timeout of 5 seconds that ends a kept
    // connection and frees its pool thread.
    s.set_keep_alive_max_count(1000000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(10);
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"},
                           {"X-Frame-Options", "DENY"},
                           {"Cache-Control", "no-store"},
                           {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'self'"}});

    // The library listens with a backlog of 5: a burst of new connections would overflow it and
    // wait for the client's SYN to be sent again, a second later. Bind raises it.
    s.set_socket_options([this](int socket) {
        // A callback of our own replaces the library's default socket options, so they are applied
        // here first.
        httplib::default_socket_options(socket);
        listenSocket_ = socket;
    });
    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Clock::now();
        requestUid.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A reply that Send gave a body keeps it; only empty error answers are filled in. A bare
        // 404 counts as Invalid, a bare 503 as Unusable.
        if (!res.body.empty()) return;
        const StoreFailure failure = res.status >= 500 ? StoreFailure::Unusable : StoreFailure::Invalid;
        res.set_content(Dump(Value{{"error", StatusText(res.status)}, {"failure", FailureName(failure)}}), "application/json");
    });
    // The exception's text is not passed on to the client, who gets this fixed answer.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(Dump(Value{{"error", "the server failed on this request"}, {"failure", "Unusable"}}), "application/json");
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!log_) return;
        AccessEntry entry;
        entry.remote = req.remote_addr;
        entry.method = req.method;
        entry.path = req.path;
        entry.status = res.status;
        entry.uid = requestUid;
        entry.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        entry.bytesIn = static_cast<int64_t>(req.body.size());
        entry.bytesOut = static_cast<int64_t>(res.body.size());
        log_->Write(entry);
    });

    using Method = ApiReply (ApiService::*)(const ApiRequest&);
    // Every body the API takes is JSON, and must say so: a plain form from another site cannot.
    const auto handler = [this](Method method, bool takesBody) {
        // Method and flag are captured by value, since this wrapper lives on in the route table
        // after the call that made it.
        return [this, method, takesBody](const httplib::Request& req, httplib::Response& res) {
            if (takesBody && !IsJson(req))
                return Send(FailureReply(StoreFailure::Invalid, "send the body as JSON, with Content-Type: application/json"), res);
            ApiRequest request{req.body, Bearer(req), req.remote_addr, {}};
            // matches[0] is the whole path, so the groups start at 1: documents/ChildInfo/abc
            // gives the params "ChildInfo" and "abc", in the order of the route's pattern.
            for (size_t i = 1; i < req.matches.size(); ++i) request.params.push_back(req.matches[i].str());
            Send((api_.*method)(request), res);
        };
    };
    // In the patterns below [^/]+ takes exactly one non-empty path segment, so children/x/progress
    // does not match the plain children route.
    const std::string api = "/api/v1";
    s.Post(api + "/sign-in", handler(&ApiService::SignIn, true));
    s.Post(api + "/sign-out", handler(&ApiService::SignOut, false));
    s.Get(api + "/session", handler(&ApiService::Session, false));
    s.Post(api + "/query", handler(&ApiService::Query, true));
    s.Get(api + "/documents/([^/]+)/([^/]+)", handler(&ApiService::GetDocument, false));
    s.Post(api + "/set-merge", handler(&ApiService::SetMerge, true));
    s.Post(api + "/register", handler(&ApiService::Register, true));
    s.Post(api + "/verify", handler(&ApiService::Verify, true));
    s.Post(api + "/password", handler(&ApiService::ChangePassword, true));
    s.Get(api + "/children", handler(&ApiService::Children, false));
    s.Post(api + "/children", handler(&ApiService::AddChild, true));
    s.Patch(api + "/children/([^/]+)", handler(&ApiService::RenameChild, true));
    s.Delete(api + "/children/([^/]+)", handler(&ApiService::RemoveChild, false));
    s.Get(api + "/children/([^/]+)/progress", handler(&ApiService::ChildProgress, false));
    s.Get(api + "/children/([^/]+)/export", handler(&ApiService::ExportChild, false));

    if (!settings_.portalDir.empty()) s.set_mount_point("/", settings_.portalDir.string());
}

// A listen setting that cannot be parsed gives -1, as a failed bind does. With port 0 the library
// picks a free port and that number is returned.
int HttpServer::Bind() {
    const std::optional<ListenAddress> listen = ParseListen(settings_.listen);
    if (!listen) return -1;
    const int port = listen->port == 0 ? server_->bind_to_any_port(listen->host)
                                       : server_->bind_to_port(listen->host, listen->port) ? listen->port : -1;
    // Listening again on a listening socket only changes its backlog.
    if (port > 0 && listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    return port;
}

// Needs a successful Bind first: it only accepts connections on the socket that is already bound.
bool HttpServer::Run() { return server_->listen_after_bind(); }

// Called from another thread while Run blocks, as main's signal thread does.
void HttpServer::Stop() { server_->stop(); }

}  // namespace lp::server
