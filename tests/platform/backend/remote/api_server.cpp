#include "platform/backend/remote/api_server.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace lp::test {
namespace {

void Error(httplib::Response& response, int status, const std::string& failure, const std::string& text) {
    response.status = status;
    response.set_content(nlohmann::json{{"error", text}, {"failure", failure}}.dump(), "application/json");
}

void Json(httplib::Response& response, const nlohmann::json& body) { response.set_content(body.dump(), "application/json"); }

}  // namespace

ApiServer::ApiServer(Transport transport) {
    if (transport == Transport::Https) {
        // A self-signed certificate for 127.0.0.1, made fresh: no key is kept in the tree.
        key_.reset(EVP_EC_gen("P-256"), EVP_PKEY_free);
        certificate_.reset(X509_new(), X509_free);
        X509* cert = certificate_.get();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key_.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, names, -1);
        X509_EXTENSION_free(names);
        X509_sign(cert, key_.get(), EVP_sha256());
        std::random_device entropy;
        caFile_ = (std::filesystem::temp_directory_path() / ("lumipage-test-ca-" + std::to_string(entropy()) + ".pem")).string();
        FILE* out = std::fopen(caFile_.c_str(), "w");
        PEM_write_X509(out, cert);
        std::fclose(out);
    }
    Start();
}

ApiServer::~ApiServer() {
    Stop();
    if (!caFile_.empty()) std::remove(caFile_.c_str());
}

void ApiServer::Start() {
    if (certificate_)
        server_ = std::make_unique<httplib::SSLServer>(certificate_.get(), key_.get());
    else
        server_ = std::make_unique<httplib::Server>();
    server_->set_keep_alive_timeout(1);  // going down waits for idle connections this long
    server_->set_tcp_nodelay(true);
    Routes(*server_);
    if (port_ == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        server_->bind_to_port("127.0.0.1", port_);
    // Bound is listening: a connection made before the loop starts waits in the backlog.
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
}

void ApiServer::Stop() {
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
}

void ApiServer::AddUser(const std::string& email, const std::string& password, const std::string& uid) {
    const std::lock_guard hold(lock_);
    accounts_[email] = {password, uid};
    emails_[uid] = email;
}

void ApiServer::ExpireTokens() {
    const std::lock_guard hold(lock_);
    tokens_.clear();
}

void ApiServer::LoseWriteAnswers(std::chrono::milliseconds delay) {
    const std::lock_guard hold(lock_);
    loseAnswersFor_ = delay;
}

void ApiServer::FailWrites(int status, const std::string& failure) {
    const std::lock_guard hold(lock_);
    failStatus_ = status;
    failFailure_ = failure;
}

void ApiServer::Put(const std::string& collection, const std::string& id, const nlohmann::json& fields) {
    const std::lock_guard hold(lock_);
    for (const auto& [name, value] : fields.items()) documents_[collection][id][name] = value;
}

nlohmann::json ApiServer::Document(const std::string& collection, const std::string& id) {
    const std::lock_guard hold(lock_);
    const auto c = documents_.find(collection);
    if (c == documents_.end()) return nullptr;
    const auto d = c->second.find(id);
    return d == c->second.end() ? nlohmann::json(nullptr) : d->second;
}

std::vector<std::string> ApiServer::Applied() {
    const std::lock_guard hold(lock_);
    return applied_;
}

int ApiServer::setMergeCalls() {
    const std::lock_guard hold(lock_);
    return setMergeCalls_;
}

std::string ApiServer::Authorised(const httplib::Request& request, httplib::Response& response) {
    const std::string header = request.get_header_value("Authorization");
    const std::string token = header.starts_with("Bearer ") ? header.substr(7) : std::string();
    const auto found = tokens_.find(token);
    if (found != tokens_.end()) return found->second;
    Error(response, 401, "Denied", "the session has expired: sign in again");
    return {};
}

void ApiServer::Routes(httplib::Server& server) {
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404) Error(response, 404, "Invalid", "no such route");
    });
    server.Post("/api/v1/sign-in", [this](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("email") || !body.contains("password"))
            return Error(response, 400, "Invalid", "a sign-in has an e-mail and a password");
        const std::lock_guard hold(lock_);
        const auto account = accounts_.find(body["email"].get<std::string>());
        if (account == accounts_.end()) return Error(response, 401, "NoUser", "no such user");
        if (account->second.password != body["password"]) return Error(response, 401, "BadPassword", "The password is wrong.");
        const std::string token = "token-" + std::to_string(++nextToken_);
        tokens_[token] = account->second.uid;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        Json(response, {{"uid", account->second.uid},
                        {"email", account->first},
                        {"token", token},
                        {"expiresAt", std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600}});
    });
    server.Post("/api/v1/sign-out", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard hold(lock_);
        if (Authorised(request, response).empty()) return;
        tokens_.erase(request.get_header_value("Authorization").substr(7));
        response.status = 204;
    });
    server.Get("/api/v1/session", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard hold(lock_);
        const std::string uid = Authorised(request, response);
        if (!uid.empty()) Json(response, {{"uid", uid}, {"email", emails_[uid]}});
    });
    server.Post("/api/v1/query", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard hold(lock_);
        const std::string uid = Authorised(request, response);
        if (uid.empty()) return;
        nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("collection")) return Error(response, 400, "Invalid", "a query names its collection");
        const nlohmann::json filters = body.value("filters", nlohmann::json::array());
        if (std::none_of(filters.begin(), filters.end(), [&](const nlohmann::json& f) { return f.value("field", "") == "ParentId" && f.value("value", nlohmann::json()) == uid; }))
            return Error(response, 403, "Denied", "permission denied: a query asks for the caller's own ParentId");
        nlohmann::json documents = nlohmann::json::array();
        for (const auto& [id, fields] : documents_[body["collection"].get<std::string>()]) {
            bool matches = true;
            for (const auto& filter : filters)
                matches = matches && fields.contains(filter["field"].get<std::string>()) && fields[filter["field"].get<std::string>()] == filter["value"];
            if (matches) documents.push_back({{"id", id}, {"fields", fields}});
        }
        Json(response, {{"documents", documents}});
    });
    server.Post("/api/v1/set-merge", [this](const httplib::Request& request, httplib::Response& response) {
        std::chrono::milliseconds lose{0};
        [&] {
            const std::lock_guard hold(lock_);
            ++setMergeCalls_;
            lose = loseAnswersFor_;
            const std::string uid = Authorised(request, response);
            if (uid.empty()) return;
            if (failStatus_ != 0) return Error(response, failStatus_, failFailure_, "the server refuses writes just now");
            nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
            if (!body.is_object() || !body.contains("writeId") || !body["fields"].is_object())
                return Error(response, 400, "Invalid", "a write has a collection, an id, fields and a write id");
            const std::string writeId = body["writeId"].get<std::string>();
            if (writeIds_.contains(writeId)) return Json(response, {{"applied", false}});
            std::map<std::string, nlohmann::json>& collection = documents_[body["collection"].get<std::string>()];
            const std::string id = body["id"].get<std::string>();
            const auto existing = collection.find(id);
            const bool owned = existing == collection.end() || existing->second.value("ParentId", "") == uid;
            const nlohmann::json parent = body["fields"].contains("ParentId") ? body["fields"]["ParentId"]
                                          : existing != collection.end()      ? existing->second.value("ParentId", nlohmann::json())
                                                                              : nlohmann::json();
            if (!owned || parent != uid) return Error(response, 403, "Denied", "permission denied: the document is not yours");
            nlohmann::json& stored = collection[id];
            for (const auto& [name, value] : body["fields"].items()) stored[name] = value;
            writeIds_.insert(writeId);
            applied_.push_back(writeId);
            Json(response, {{"applied", true}});
        }();
        if (lose.count() > 0) std::this_thread::sleep_for(lose);  // whatever the answer, it comes too late
    });
}

}  // namespace lp::test
