/*
 * Sends JSON requests and folds each outcome, from a lost connection to an error page, into one
 * ApiAnswer. Post and Get add the API's base path and the bearer token, then hand the raw result
 * to Answer, which sets the status, body, failure kind and message. Callers can therefore test the
 * failure kind alone, and look at the status where they need more detail. The connection settings
 * are made once, in the constructor, and hold for all later calls.
 */
#include "platform/backend/remote/api_client.h"

#include <httplib.h>

#include <algorithm>

#include "platform/engine/json_text.h"

namespace lp::backend::remote {
namespace {

constexpr std::pair<const char*, StoreFailure> kFailures[] = {
    {"Denied", StoreFailure::Denied},       {"NoUser", StoreFailure::NoUser},   {"BadPassword", StoreFailure::BadPassword},
    {"Throttled", StoreFailure::Throttled}, {"Invalid", StoreFailure::Invalid}, {"Unavailable", StoreFailure::Unavailable},
    {"Unusable", StoreFailure::Unusable},
};

// The kind a status means when the body names none (a proxy's page, an older server).
StoreFailure ForStatus(int status) {
    // Redirects are not followed, so a 302 arrives here and becomes Unusable through the default,
    // as a 404 does; a plain 500 becomes Unavailable.
    switch (status) {
        case 400:
        case 413: return StoreFailure::Invalid;
        case 401: return StoreFailure::BadPassword;
        case 403: return StoreFailure::Denied;
        case 429: return StoreFailure::Throttled;
        case 408:
        case 502:
        case 503:
        case 504: return StoreFailure::Unavailable;
        default: return status >= 500 ? StoreFailure::Unavailable : StoreFailure::Unusable;  // 404: no such API here
    }
}

// Text nested too deeply and text that is not JSON both come back as a discarded value, without an
// exception. Despite the name, arrays and plain values pass too, so callers test the type
// themselves.
nlohmann::json ParsedObject(const std::string& text) {
    if (!JsonNestingWithin(text)) return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace

// The base path and the client are built from location_, not from the parameter, which has been
// moved from by then. This relies on location_ being declared first in the class.
ApiClient::ApiClient(RemoteLocation location, ApiTimeouts timeouts, const std::string& caFile)
    : location_(std::move(location)), base_(location_.basePath + "/api/v1"), client_(std::make_unique<httplib::Client>(location_.Origin())) {
    client_->set_connection_timeout(timeouts.connect);
    client_->set_read_timeout(timeouts.answer);
    client_->set_write_timeout(timeouts.answer);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);  // a request's headers and body go out at once, not 40 ms apart
    client_->set_follow_location(false);  // a token goes to the server named and nowhere else
    if (location_.secure) {
        client_->enable_server_certificate_verification(true);
        if (!caFile.empty()) client_->set_ca_cert_path(caFile);
    }
}

ApiClient::~ApiClient() = default;

ApiAnswer ApiClient::Post(const std::string& path, const nlohmann::json& body, const std::string& token) {
    std::string text;
    try {
        text = body.dump();
    } catch (const nlohmann::json::type_error&) {  // JSON carries UTF-8 only
        // Status 0 with Invalid means that nothing was sent, whereas status 0 with Unavailable
        // means that no answer came.
        return {0, nullptr, StoreFailure::Invalid, "a text in the request is not valid UTF-8"};
    }
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return Answer(client_->Post(base_ + path, headers, text, "application/json"));
}

ApiAnswer ApiClient::Get(const std::string& path, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return Answer(client_->Get(base_ + path, headers));
}

ApiAnswer ApiClient::Answer(const httplib::Result& result) const {
    ApiAnswer answer;
    if (!result) {
        const httplib::Error error = result.error();
        answer.failure = StoreFailure::Unavailable;
        answer.error = error == httplib::Error::SSLServerVerification
                           ? "the server at " + location_.Origin() + " did not prove it is the one named (its certificate is not trusted)"
                           : "cannot reach the server at " + location_.Origin() + " (" + httplib::to_string(error) + ")";
        return answer;
    }
    answer.status = result->status;
    if (answer.status >= 200 && answer.status < 300) {
        // An empty body is a success with a null body, so callers that need content must check for
        // it.
        if (result->body.empty()) return answer;
        answer.body = ParsedObject(result->body);
        // A 2xx page that is not JSON, such as a network's login page, is treated as an outage, so
        // the request can be tried later.
        if (answer.body.is_discarded()) {
            answer.body = nullptr;
            answer.failure = StoreFailure::Unavailable;
            answer.error = "the answer from " + location_.Origin() + " is not the server's (not JSON)";
        }
        return answer;
    }
    const nlohmann::json body = ParsedObject(result->body);
    // The status gives a first guess, which a known name in the body's "failure" replaces: a 403
    // naming "Throttled" ends as Throttled. An unknown name leaves the guess in place.
    answer.failure = ForStatus(answer.status);
    answer.error = "the server answered " + std::to_string(answer.status);
    if (body.is_object()) {
        if (const auto named = body.find("failure"); named != body.end() && named->is_string())
            for (const auto& [name, kind] : kFailures)
                if (*named == name) answer.failure = kind;
        if (const auto text = body.find("error"); text != body.end() && text->is_string() && !text->get_ref<const std::string&>().empty())
            answer.error = text->get<std::string>();
    }
    // The header may also hold a date, which the digits test passes over. "30" adds "(try again in
    // 30 s)" to the message.
    if (answer.status == 429)
        if (const std::string after = result->get_header_value("Retry-After");
            !after.empty() && after.size() < 10 && std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; }))
            answer.error += " (try again in " + after + " s)";
    return answer;
}

}  // namespace lp::backend::remote
