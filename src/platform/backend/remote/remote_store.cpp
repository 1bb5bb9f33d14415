/*
 * Implements the store over the server's HTTP API and keeps one signed-in session, in memory and
 * in a file. The constructor loads that session, ResumeSession has the server confirm it, and
 * SignIn replaces it. Query and SetMerge first get the token from TokenFor, which checks that the
 * caller is the signed-in user. A 401 to either of them, or to ResumeSession, makes Forget drop
 * both copies of the session. The failure kinds matter beyond the message, because
 * PendingWrites::Flush holds writes on Unavailable and Unusable and drops them on others.
 */
#include "platform/backend/remote/remote_store.h"

#include <algorithm>
#include <chrono>

#include "platform/backend/random_id.h"
#include "platform/backend/remote_location.h"
#include "platform/backend/session_file.h"
#include "platform/backend/sign_in_texts.h"
#include "platform/engine/json_text.h"

namespace lp::backend {
namespace {

constexpr const char* kSessionEnded = "the sign-in on this device has expired or ended: sign in again";
constexpr size_t kDocumentIdLength = 20;

template <class T>
Outcome<T> Fail(const remote::ApiAnswer& answer) {
    return Outcome<T>::Fail(answer.failure, answer.error);
}

// Set-merge and query always have a route: a 404 means the location names no lumipage-server
// API (a wrong path, a proxy's page), which no write is to be dropped for.
template <class T>
Outcome<T> Fail(const remote::ApiAnswer& answer, const RemoteLocation& location) {
    if (answer.status == 404)
        return Outcome<T>::Fail(StoreFailure::Unusable, "there is no lumipage-server API at " + location.Origin() + location.basePath);
    return Fail<T>(answer);
}

// Unusable is a kind on which Flush holds its writes, so an answer from some other server costs no
// queued write.
template <class T>
Outcome<T> NotTheServers(const std::string& what) {
    return Outcome<T>::Fail(StoreFailure::Unusable, "the server's answer to " + what + " is not one of lumipage-server's");
}

// An empty string counts as missing, so a blank token, uid or document id is turned away like an
// absent one.
bool IsString(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

}  // namespace

// Returns null with the reason in error when the location cannot be parsed or the folder cannot be
// made. The server is not contacted here, so a store opens offline too. An empty folder skips the
// directory step.
std::unique_ptr<RemoteStore> RemoteStore::Open(const std::string& location, std::string* error, RemoteStoreOptions options) {
    std::optional<RemoteLocation> parsed = ParseRemoteLocation(location, error);
    if (!parsed) return nullptr;
    std::error_code ec;
    if (!options.folder.empty()) std::filesystem::create_directories(options.folder, ec);
    if (ec) {
        if (error) *error = options.folder.string() + ": cannot make the folder for the remote store's session (" + ec.message() + ")";
        return nullptr;
    }
    // Takes what it needs from options before the next line moves them away.
    auto api = std::make_unique<remote::ApiClient>(*parsed, options.timeouts, options.caFile);
    return std::unique_ptr<RemoteStore>(new RemoteStore(std::move(api), std::move(options)));
}

RemoteStore::RemoteStore(std::unique_ptr<remote::ApiClient> api, RemoteStoreOptions options)
    : api_(std::move(api)), options_(std::move(options)), sessionFile_(options_.folder / "session") {
    // The remembered session, as far as the file tells: the server confirms it on ResumeSession.
    const std::optional<std::string> text = ReadSessionFile(sessionFile_);
    // A file that is absent, too deeply nested, malformed or incomplete leaves session_ empty,
    // which means signed out; it does not stop the store from opening.
    if (!text || !JsonNestingWithin(*text)) return;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !IsString(j, "token") || !IsString(j, "uid") || !j.contains("expiresAt") || !j["expiresAt"].is_number_integer())
        return;
    // A session for another location is not sent to this one.
    if (j.value("location", "") != Where()) return;
    // The expiry is not tested here. ResumeSession does that, and only when no answer comes from
    // the server.
    session_ = Signed{j["token"].get<std::string>(), j["uid"].get<std::string>(), j.value("email", ""), j["expiresAt"].get<int64_t>()};
}

RemoteStore::~RemoteStore() = default;

std::string RemoteStore::Where() const { return api_->location().Origin() + api_->location().basePath; }

// Seconds since the epoch, the unit expiresAt is compared in. A nowSeconds function in the options
// takes the place of the system clock.
int64_t RemoteStore::Now() const {
    if (options_.nowSeconds) return options_.nowSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Writes the keys the constructor reads back, so the two must change together: without the
// location, for example, the next start would ignore the session.
bool RemoteStore::Remember(const Signed& session, std::string* error) {
    const nlohmann::json j = {{"location", Where()},
                              {"token", session.token},
                              {"uid", session.uid},
                              {"email", session.email},
                              {"expiresAt", session.expiresAt}};
    return WriteSessionFile(sessionFile_, j.dump(), error);
}

// Clears both copies. If the file stayed, the next start would load the ended session again.
void RemoteStore::Forget() {
    session_.reset();
    RemoveSessionFile(sessionFile_);
}

Outcome<UserRecord> RemoteStore::SignIn(const std::string& email, const std::string& password) {
    const remote::ApiAnswer answer = api_->Post("/sign-in", {{"email", email}, {"password", password}}, {});
    if (!answer.ok()) {
        // The SDK promises this text for an unknown e-mail, whatever the server's words.
        if (answer.failure == StoreFailure::NoUser) return Outcome<UserRecord>::Fail(StoreFailure::NoUser, kNoUserText);
        return Fail<UserRecord>(answer);
    }
    const nlohmann::json& j = answer.body;
    // Checked before the old session is touched, so a failed or malformed sign-in leaves the
    // current user signed in.
    if (!j.is_object() || !IsString(j, "uid") || !IsString(j, "token") || !j.contains("expiresAt") || !j["expiresAt"].is_number_integer())
        return NotTheServers<UserRecord>("a sign-in");
    // The server's spelling of the e-mail wins; the typed one is used when the answer has none.
    const Signed signedIn{j["token"].get<std::string>(), j["uid"].get<std::string>(), j.value("email", email), j["expiresAt"].get<int64_t>()};
    // The session it replaces ends on the server too; should that not get through, it expires.
    if (session_ && session_->token != signedIn.token) api_->Post("/sign-out", nlohmann::json::object(), session_->token);
    session_ = signedIn;
    std::string ignored;  // not remembered: this launch is signed in, the next one asks again
    Remember(signedIn, &ignored);
    return Outcome<UserRecord>::Ok({signedIn.uid, signedIn.email});
}

// The server judges the token; the device's clock, which may be off, only while it cannot ask.
std::optional<UserRecord> RemoteStore::ResumeSession() {
    if (!session_) return std::nullopt;
    const remote::ApiAnswer answer = api_->Get("/session", session_->token);
    // Three things end a session: a 401, a success that names another user or is no object, and no
    // answer at all once the expiry is reached. With expiresAt 1000, an offline device keeps the
    // session at 999 and loses it at 1000. An error such as 503 has a status, so it leaves the
    // session alone.
    const bool ended = answer.status == 401 ||
                       (answer.ok() && (!answer.body.is_object() || answer.body.value("uid", "") != session_->uid)) ||
                       (answer.status == 0 && Now() >= session_->expiresAt);
    if (ended) {
        Forget();
        return std::nullopt;
    }
    if (answer.ok()) session_->email = answer.body.value("email", session_->email);
    // Offline, the remembered user goes on until the expiry: their writes wait in the journal.
    return UserRecord{session_->uid, session_->email};
}

// The kinds decide what happens to queued writes. With no session the failure is Unusable and
// Flush holds them until the next sign-in; an empty uid, or one other than the signed-in user's,
// is Denied and the write is refused for good.
Outcome<std::string> RemoteStore::TokenFor(const std::string& uid, const char* doing) {
    if (uid.empty()) return Outcome<std::string>::Fail(StoreFailure::Denied, std::string("permission denied: sign in before ") + doing);
    if (!session_) return Outcome<std::string>::Fail(StoreFailure::Unusable, kSessionEnded);
    if (session_->uid != uid)
        return Outcome<std::string>::Fail(StoreFailure::Denied, "permission denied: made by another user than the one signed in now");
    return Outcome<std::string>::Ok(session_->token);
}

Outcome<std::vector<StoredDocument>> RemoteStore::Query(const std::string& uid, const std::string& collection,
                                                        const std::vector<Filter>& filters) {
    using Result = Outcome<std::vector<StoredDocument>>;
    const Outcome<std::string> token = TokenFor(uid, "reading documents");
    if (!token.ok()) return Result::Fail(token.failure, token.error);
    nlohmann::json request = {{"collection", collection}, {"filters", nlohmann::json::array()}};
    for (const Filter& f : filters) request["filters"].push_back({{"field", f.field}, {"value", f.value}});
    remote::ApiAnswer answer = api_->Post("/query", request, *token.value);
    // After Forget, further calls fail in TokenFor without reaching the server, until someone
    // signs in.
    if (answer.status == 401) {
        Forget();
        return Result::Fail(StoreFailure::Unusable, kSessionEnded);
    }
    if (!answer.ok()) return Fail<std::vector<StoredDocument>>(answer, api_->location());
    if (!answer.body.is_object() || !answer.body.contains("documents") || !answer.body["documents"].is_array())
        return NotTheServers<std::vector<StoredDocument>>("a query");
    std::vector<StoredDocument> documents;
    for (nlohmann::json& d : answer.body["documents"]) {
        // One malformed document fails the whole query, so a caller does not mistake a partial
        // list for the full result.
        if (!d.is_object() || !IsString(d, "id") || !d.contains("fields") || !d["fields"].is_object())
            return NotTheServers<std::vector<StoredDocument>>("a query");
        StoredDocument document{d["id"].get<std::string>(), {}};
        // Moves the values out of the answer, which is why answer is not const here as it is in
        // SetMerge.
        for (auto& [name, value] : d["fields"].items()) document.fields.emplace(name, std::move(value));
        documents.push_back(std::move(document));
    }
    // Gives a fixed order by id, whatever order the server used. Ids compare as text, so "10"
    // comes before "9".
    std::sort(documents.begin(), documents.end(), [](const StoredDocument& a, const StoredDocument& b) { return a.id < b.id; });
    return Result::Ok(std::move(documents));
}

Outcome<Done> RemoteStore::SetMerge(const std::string& uid, const std::string& collection, const std::string& id, const Fields& fields,
                                    const std::string& writeId) {
    const Outcome<std::string> token = TokenFor(uid, "writing documents");
    if (!token.ok()) return Outcome<Done>::Fail(token.failure, token.error);
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [name, value] : fields) values[name] = value;
    const remote::ApiAnswer answer =
        api_->Post("/set-merge", {{"collection", collection}, {"id", id}, {"fields", std::move(values)}, {"writeId", writeId}}, *token.value);
    // Reported as Unusable and not as the BadPassword that a bare 401 maps to, because Flush would
    // drop the write on that kind.
    if (answer.status == 401) {
        Forget();
        return Outcome<Done>::Fail(StoreFailure::Unusable, kSessionEnded);
    }
    if (answer.ok()) {
        // The value of "applied" makes no difference; its presence as a boolean shows that the
        // answer came from the right API.
        if (!answer.body.is_object() || !answer.body.contains("applied") || !answer.body["applied"].is_boolean())
            return NotTheServers<Done>("a write");
        return Outcome<Done>::Ok({});  // applied now, or under this write id before
    }
    // Refused for good: the access rule, a malformed or too large write. The server's own
    // trouble (busy, throttled) passes with a retry; what cannot pass waits all the same.
    if (answer.status == 404) return Fail<Done>(answer, api_->location());
    // A 403 without a named failure arrives as Denied and a 413 as Invalid, and both go through
    // unchanged. A 429 arrives as Throttled and falls to the last line, where it becomes
    // Unavailable, so Flush keeps the write and stops there.
    if (answer.failure == StoreFailure::Denied || answer.failure == StoreFailure::Invalid || answer.failure == StoreFailure::Unusable)
        return Fail<Done>(answer);
    return Outcome<Done>::Fail(StoreFailure::Unavailable, answer.error);
}

// Made on the device without asking the server, from letters and digits alone, which also fits the
// id rule in CheckDocumentId.
std::string RemoteStore::NewDocumentId() { return RandomAlphanumeric(kDocumentIdLength); }

}  // namespace lp::backend
