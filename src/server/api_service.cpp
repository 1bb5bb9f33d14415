/*
 * Answers the API's requests: each handler parses its body, checks the input, calls the store and
 * returns an ApiReply with a status and JSON. Handlers that need a session run inside Signed,
 * which resolves the bearer token to a caller first and stamps the caller's uid on the reply.
 * Sign-in, registration and password changes also pass through attempt limiters, which are asked
 * before the store is searched or a password hashed. Tokens reach the store only as hashes; their
 * text goes to the client or into a mail. Store failures become HTTP statuses in one place,
 * FailureReply.
 */
#include "server/api_service.h"

#include <algorithm>
#include <chrono>

#include "platform/backend/embedded/crypto.h"
#include "platform/backend/embedded/values.h"
#include "platform/backend/sign_in_texts.h"
#include "server/api_requests.h"
#include "server/document_rules.h"
#include "server/tokens.h"

namespace lp::server {
namespace {

namespace embedded = backend::embedded;
using backend::kBadEmailText;
using backend::kBadPasswordText;
using backend::kNoUserText;
using backend::kThrottledText;

constexpr const char* kNoSession = "sign in again: the session is unknown, has ended or has expired";

constexpr size_t kUidLength = 28;
constexpr size_t kChildIdLength = 20;
constexpr size_t kMinPasswordCharacters = 8;
constexpr size_t kMaxPasswordBytes = 4096;
constexpr size_t kMaxNickCharacters = 64;
constexpr int64_t kVerificationSeconds = 24 * 3600;

// Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "é" is C3
// A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is 1. The text need not
// be valid UTF-8 for this to run.
size_t CharacterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Returns the problem as text, or an empty string when the password will do. The minimum is in
// characters and the maximum in bytes, so eight two-byte letters are long enough although they
// take 16 bytes.
std::string CheckNewPassword(const std::string& password) {
    if (CharacterCount(password) < kMinPasswordCharacters) return "the password must be at least 8 characters long";
    if (password.size() > kMaxPasswordBytes) return "the password is longer than 4096 bytes";
    if (!embedded::IsValidUtf8(password)) return "the password is not valid UTF-8";
    return {};
}

// Nicknames only: a child is known to the server by nothing else.
std::string CheckNick(const std::string& trimmed) {
    // Expects text already trimmed by the caller; that is how a nickname of nothing but blanks
    // ends up empty here.
    if (trimmed.empty()) return "the child's nickname is empty";
    if (!embedded::IsValidUtf8(trimmed)) return "the child's nickname is not valid UTF-8";
    if (CharacterCount(trimmed) > kMaxNickCharacters) return "the child's nickname is longer than 64 characters";
    // The cast matters where char is signed: without it every byte of a multi-byte character would
    // be negative, so below 0x20, and "Zoé" would be refused.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "the child's nickname holds a control character";
    return {};
}

ApiReply Ok(Value body) { return ApiReply{200, std::move(body), 0, {}}; }
ApiReply NoContent() { return ApiReply{204, nullptr, 0, {}}; }
// No StoreFailure maps to 404, so the reply is built as Invalid and its status replaced. Clients
// therefore see the failure name "Invalid" along with the 404.
ApiReply NotFound(std::string text) {
    ApiReply reply = FailureReply(StoreFailure::Invalid, std::move(text));
    reply.status = 404;
    return reply;
}

template <class T>
ApiReply FailureOf(const Outcome<T>& outcome) {
    return FailureReply(outcome.failure, outcome.error);
}

Value DocumentJson(const StoredDocument& document) {
    Value fields = Value::object();
    for (const auto& [name, value] : document.fields) fields[name] = value;
    return Value{{"id", document.id}, {"fields", std::move(fields)}};
}

// A child document without a nickname field gives an empty string instead of an error.
std::string NickOf(const StoredDocument& child) {
    const auto nick = child.fields.find(kChildNick);
    return nick == child.fields.end() ? std::string() : backend::TextOf(nick->second);
}

// Reads a percentage stored in whichever form: 37.9 gives 37, "42%" gives 42 because stoll stops
// at the first character that is not a digit. Text without a leading number, or one too large for
// the type, throws and falls through to 0, as do null, booleans and containers.
int64_t IntOf(const Value& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());
    if (value.is_string()) {
        try {
            return std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return 0;
}

}  // namespace

const char* FailureName(StoreFailure failure) {
    switch (failure) {
        case StoreFailure::None: return "None";
        case StoreFailure::Denied: return "Denied";
        case StoreFailure::NoUser: return "NoUser";
        case StoreFailure::BadPassword: return "BadPassword";
        case StoreFailure::Throttled: return "Throttled";
        case StoreFailure::Invalid: return "Invalid";
        case StoreFailure::Unavailable: return "Unavailable";
        case StoreFailure::Unusable: return "Unusable";
    }
    // Reached only by a value outside the enumerators.
    return "Unusable";
}

// The single table from failure to status. Callers that need another status, such as 401 for a
// missing session, change reply.status afterwards. The JSON carries both the text for people and
// the failure's name for programs.
ApiReply FailureReply(StoreFailure failure, const std::string& error) {
    int status = 500;
    switch (failure) {
        case StoreFailure::Invalid: status = 400; break;
        case StoreFailure::NoUser:
        case StoreFailure::BadPassword: status = 401; break;
        case StoreFailure::Denied: status = 403; break;
        case StoreFailure::Throttled: status = 429; break;
        case StoreFailure::Unavailable: status = 503; break;
        case StoreFailure::None:
        case StoreFailure::Unusable: status = 500; break;
    }
    return ApiReply{status, Value{{"error", error}, {"failure", FailureName(failure)}}, 0, {}};
}

// The outbox reads the member options_, since the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so options_ must be declared before outbox_.
ApiService::ApiService(ServerStore& store, ApiOptions options)
    : store_(store),
      options_(std::move(options)),
      outbox_(options_.mailOutbox),
      emails_({}),
      addresses_({20, 15 * 60, 30, 15 * 60}),
      registrations_({5, 3600, 60, 3600}) {
    // Done here so that the library is started before any request hashes a password or makes a
    // token.
    embedded::StartSodium();
}

// Whole seconds since the Unix epoch, the unit that session, verification and limiter times are
// reckoned in. A clock supplied in the options takes precedence.
int64_t ApiService::Now() const {
    if (options_.now) return options_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Holds a place in hashing_ while it works, which bounds how many hashes and verifications run at
// the same time; further threads wait in acquire. An empty result means hashing failed, which
// callers report as Unavailable.
std::optional<std::string> ApiService::Hash(const std::string& password) {
    hashing_.acquire();
    std::optional<std::string> hash = embedded::HashPassword(password, options_.fastPasswordHashing);
    hashing_.release();
    return hash;
}

// Shares hashing_ with Hash, so sign-ins and registrations draw on the same places. Callers must
// not hold one already.
bool ApiService::Verified(const std::string& hash, const std::string& password) {
    hashing_.acquire();
    const bool verified = embedded::VerifyPassword(hash, password);
    hashing_.release();
    return verified;
}

// Returns the caller, or nullopt after filling reply with the refusal. The caller keeps the
// token's hash as well, which SignOut needs to end this session and ChangePassword to spare it.
std::optional<ApiService::Caller> ApiService::Authenticate(const ApiRequest& request, ApiReply& reply) {
    const std::optional<std::string> hash = TokenHash(request.bearer);
    if (!hash) {
        reply = FailureReply(StoreFailure::Denied, request.bearer.empty() ? "sign in first: the request has no bearer token" : kNoSession);
        // Denied would give 403, which is right for a known user without the right to something.
        // Here nobody is signed in, so it becomes 401.
        reply.status = 401;
        return std::nullopt;
    }
    Outcome<std::optional<UserRecord>> user = store_.SessionUser(*hash, Now());
    if (!user.ok()) {
        reply = FailureOf(user);
        return std::nullopt;
    }
    // The store worked but has no live session for this hash at this time. That gets the same text
    // as a malformed token.
    if (!*user.value) {
        reply = FailureReply(StoreFailure::Denied, kNoSession);
        reply.status = 401;
        return std::nullopt;
    }
    return Caller{std::move(**user.value), *hash};
}

template <class Handle>
ApiReply ApiService::Signed(const ApiRequest& request, Handle handle) {
    // The handler runs only once a caller is known, and failures it returns get the uid too. A
    // refusal from Authenticate carries no uid.
    ApiReply refusal;
    const std::optional<Caller> caller = Authenticate(request, refusal);
    if (!caller) return refusal;
    ApiReply reply = handle(*caller);
    reply.uid = caller->user.uid;
    return reply;
}

// ---- the app's API ----

ApiReply ApiService::SignIn(const ApiRequest& request) {
    // The checks run from cheap to costly: form of the body, form of the e-mail, limiter, account
    // lookup and only then the password hash.
    Outcome<Value> body = ParseBody(request.body);
    if (!body.ok()) return FailureOf(body);
    Outcome<Credentials> credentials = ReadCredentials(*body.value);
    if (!credentials.ok()) return FailureOf(credentials);
    const std::string email = embedded::Trimmed(credentials.value->email);
    if (!IsPlausibleEmail(email)) return FailureReply(StoreFailure::Invalid, kBadEmailText);
    // EmailKey gives the form that accounts are looked up by, so spellings it treats as one share
    // one count. ChangePassword uses the same "email:" key in the same limiter.
    const std::string emailKey = "email:" + EmailKey(email);
    const std::string addressKey = "address:" + request.client;
    const int64_t now = Now();
    // The longer of the two waits decides: 0 for the e-mail and 120 for the address gives a
    // retryAfter of 120. Coming before the lookup, it also refuses a correct password while the
    // wait lasts.
    if (const int64_t wait = std::max(emails_.Wait(emailKey, now), addresses_.Wait(addressKey, now)); wait > 0) {
        ApiReply reply = FailureReply(StoreFailure::Throttled, kThrottledText);
        reply.retryAfter = wait;
        return reply;
    }
    Outcome<std::optional<Account>> account = store_.FindAccount(EmailKey(email));
    if (!account.ok()) return FailureOf(account);
    // The conditions below stop at the first that applies. An account that is absent is never
    // dereferenced, and a password over 4096 bytes, which CheckNewPassword would not have
    // accepted, counts as wrong without being hashed.
    const std::string& password = credentials.value->password;
    // Unknown e-mails count too: guessing addresses is slowed down like guessing passwords.
    const StoreFailure failure = !*account.value ? StoreFailure::NoUser
                                 : password.size() > kMaxPasswordBytes || !Verified((*account.value)->passwordHash, password)
                                     ? StoreFailure::BadPassword
                                     : StoreFailure::None;
    // A failure counts against both the e-mail and the client's address, so trying many accounts
    // from one address is slowed as well as trying one account from many addresses.
    if (failure != StoreFailure::None) {
        emails_.Failed(emailKey, now);
        addresses_.Failed(addressKey, now);
        return FailureReply(failure, failure == StoreFailure::NoUser ? kNoUserText : kBadPasswordText);
    }
    const Account& found = **account.value;
    // Asked only after the password has matched, so somebody without it does not learn that the
    // account awaits confirmation. This refusal neither adds to the counts nor clears them.
    if (!found.verified)
        return FailureReply(StoreFailure::Denied, "confirm your e-mail address first: follow the link in the mail the portal sent");
    // Only the e-mail's count is cleared. The address keeps its own, or signing in to one account
    // would wipe out the failures collected on others.
    emails_.Succeeded(emailKey);
    // The hash goes to the store and the text to the client. The session has to be stored before
    // the reply is built, as a token without a stored session would be refused by Authenticate.
    const Token token = NewToken();
    const int64_t expiresAt = now + options_.sessionSeconds;
    if (Outcome<Done> added = store_.AddSession(token.hash, found.user.uid, now, expiresAt); !added.ok()) return FailureOf(added);
    ApiReply reply = Ok(Value{{"uid", found.user.uid}, {"email", found.user.email}, {"token", token.text}, {"expiresAt", expiresAt}});
    // Sign-in does not go through Signed, so it sets the uid itself.
    reply.uid = found.user.uid;
    return reply;
}

ApiReply ApiService::SignOut(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        // Removes the session of the token that made this request; the user's other sessions are
        // not named here.
        if (Outcome<Done> removed = store_.RemoveSession(caller.tokenHash); !removed.ok()) return FailureOf(removed);
        return NoContent();
    });
}

ApiReply ApiService::Session(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        return Ok(Value{{"uid", caller.user.uid}, {"email", caller.user.email}});
    });
}

ApiReply ApiService::Query(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        Outcome<Value> body = ParseBody(request.body);
        if (!body.ok()) return FailureOf(body);
        Outcome<QueryRequest> query = ReadQuery(*body.value);
        if (!query.ok()) return FailureOf(query);
        // Malformed names and filters are answered with 400 before the access rule is asked, which
        // answers 403. Keep this order: QueryAccessProblem then sees only a collection and filters
        // that passed their checks.
        if (std::string problem = CheckCollection(query.value->collection); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        if (std::string problem = CheckFilters(query.value->filters); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        if (std::string problem = QueryAccessProblem(caller.user.uid, query.value->collection, query.value->filters); !problem.empty())
            return FailureReply(StoreFailure::Denied, problem);
        Outcome<std::vector<StoredDocument>> found = store_.Query(caller.user.uid, query.value->collection, query.value->filters);
        if (!found.ok()) return FailureOf(found);
        Value documents = Value::array();
        for (const StoredDocument& document : *found.value) documents.push_back(DocumentJson(document));
        return Ok(Value{{"documents", std::move(documents)}});
    });
}

ApiReply ApiService::GetDocument(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        // The route must supply two parameters, the collection and then the id; at() throws if
        // either is missing.
        const std::string& collection = request.params.at(0);
        const std::string& id = request.params.at(1);
        if (std::string problem = CheckCollection(collection); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        if (std::string problem = embedded::CheckDocumentId(id); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        Outcome<std::optional<OwnedDocument>> found = store_.Get(collection, id);
        if (!found.ok()) return FailureOf(found);
        // A document that does not exist gives 404, one that belongs to somebody else 403. This
        // differs from OwnChild, which answers 404 to both.
        if (!*found.value) return NotFound("there is no document \"" + collection + "/" + id + "\"");
        if ((*found.value)->owner != caller.user.uid)
            return FailureReply(StoreFailure::Denied, "permission denied: the document \"" + collection + "/" + id + "\" belongs to another user");
        return Ok(DocumentJson((*found.value)->document));
    });
}

ApiReply ApiService::SetMerge(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        Outcome<Value> body = ParseBody(request.body);
        if (!body.ok()) return FailureOf(body);
        Outcome<SetMergeRequest> write = ReadSetMerge(*body.value);
        if (!write.ok()) return FailureOf(write);
        const SetMergeRequest& w = *write.value;
        if (std::string problem = CheckWrite(w.collection, w.id, w.fields); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        // Ownership is not checked here: the caller's uid goes along and the store's outcome
        // decides.
        Outcome<bool> applied = store_.SetMerge(caller.user.uid, w.collection, w.id, w.fields, w.writeId);
        if (!applied.ok()) return FailureOf(applied);
        // A write the store reports as not applied is still a success with status 200; the client
        // tells the two apart by the flag.
        return Ok(Value{{"applied", *applied.value}});
    });
}

// ---- the portal's API ----

Outcome<UserRecord> ApiService::AddVerifiedAccount(const std::string& email, const std::string& password, const std::string& uid) {
    // Creates an account that can sign in at once, with no mail and no limiter. An empty uid asks
    // for a random one; a given uid must have the form of a document id.
    const std::string trimmed = embedded::Trimmed(email);
    if (!IsPlausibleEmail(trimmed)) return Outcome<UserRecord>::Fail(StoreFailure::Invalid, kBadEmailText);
    if (std::string problem = CheckNewPassword(password); !problem.empty()) return Outcome<UserRecord>::Fail(StoreFailure::Invalid, problem);
    if (!uid.empty() && !embedded::CheckDocumentId(uid).empty())
        return Outcome<UserRecord>::Fail(StoreFailure::Invalid, "a user id is 1 to 128 characters of A-Z, a-z, 0-9, '_' and '-'");
    const std::optional<std::string> hash = Hash(password);
    if (!hash) return Outcome<UserRecord>::Fail(StoreFailure::Unavailable, "not enough memory to hash the password");
    // The final true marks the account as verified. The e-mail is kept as typed apart from
    // trimming, while the lookup key is passed separately in the form EmailKey gives.
    Account account{{uid.empty() ? embedded::RandomAlphanumeric(kUidLength) : uid, trimmed}, *hash, true};
    if (Outcome<Done> added = store_.AddAccount(account, EmailKey(trimmed)); !added.ok())
        return Outcome<UserRecord>::Fail(added.failure, added.error);
    return Outcome<UserRecord>::Ok(account.user);
}

ApiReply ApiService::Register(const ApiRequest& request) {
    // Without an outbox no confirmation link could be sent, so the request is refused before
    // anything is parsed or stored.
    if (!outbox_.enabled())
        return FailureReply(StoreFailure::Unavailable, "registration is not open on this server (it has no mail outbox set up)");
    Outcome<Value> body = ParseBody(request.body);
    if (!body.ok()) return FailureOf(body);
    Outcome<Credentials> credentials = ReadCredentials(*body.value);
    if (!credentials.ok()) return FailureOf(credentials);
    const std::string email = embedded::Trimmed(credentials.value->email);
    if (!IsPlausibleEmail(email)) return FailureReply(StoreFailure::Invalid, kBadEmailText);
    if (std::string problem = CheckNewPassword(credentials.value->password); !problem.empty())
        return FailureReply(StoreFailure::Invalid, problem);
    // Every registration sends mail: a client may ask for only a few an hour.
    const int64_t now = Now();
    // One limiter holds both kinds of key here; the prefixes "register:" and "register-email:"
    // keep an address and an e-mail from sharing a count.
    const std::string addressKey = "register:" + request.client;
    if (const int64_t wait = registrations_.Wait(addressKey, now); wait > 0) {
        ApiReply reply = FailureReply(StoreFailure::Throttled, "too many registrations from this address just now; try again later");
        reply.retryAfter = wait;
        return reply;
    }
    // Failed serves as "one more attempt": it counts every registration that gets this far,
    // whatever comes of it. Waiting is asked first, so a refused attempt does not add to the
    // address's count.
    registrations_.Failed(addressKey, now);

    // Nor may anyone have many mails sent to one address.
    const std::string emailKey = "register-email:" + EmailKey(email);
    if (const int64_t wait = registrations_.Wait(emailKey, now); wait > 0) {
        ApiReply reply = FailureReply(StoreFailure::Throttled, "too many registrations for this address just now; try again later");
        reply.retryAfter = wait;
        return reply;
    }
    // Counted before the account is looked up, so existing and new addresses are limited alike. A
    // request refused just above for its e-mail has already counted against the client's address.
    registrations_.Failed(emailKey, now);

    Outcome<std::optional<Account>> existing = store_.FindAccount(EmailKey(email));
    if (!existing.ok()) return FailureOf(existing);
    std::string uid;
    // Hashed before the code branches on the account, so a known address costs the same hashing as
    // a new one, although the branch for verified accounts makes no use of the result.
    const std::optional<std::string> hash = Hash(credentials.value->password);
    if (!hash) return FailureReply(StoreFailure::Unavailable, "not enough memory to hash the password");
    if (*existing.value && (*existing.value)->verified) {
        // The same answer as for a new address, so registering tells nobody who has an account.
        if (std::string problem = outbox_.Send(email, "Your lumipage parents' account",
                                               "Someone asked to register this address for a lumipage parents' account, but it "
                                               "already has one. Sign in at " + options_.publicUrl + "/ ; if you forgot the password, "
                                               "ask the server's administrator to reset it.\n");
            !problem.empty())
            return FailureReply(StoreFailure::Unavailable, problem);
        return ApiReply{202, Value{{"status", "check your mail for the link that confirms the address"}}, 0, {}};
    }
    // An unconfirmed account is reused with its uid, since its e-mail key is already taken.
    // Otherwise one is added that SignIn refuses until Verify has run.
    if (*existing.value) {
        uid = (*existing.value)->user.uid;  // not confirmed yet: this link confirms this registration's password
    } else {
        Account account{{embedded::RandomAlphanumeric(kUidLength), email}, *hash, false};
        if (Outcome<Done> added = store_.AddAccount(account, EmailKey(email)); !added.ok()) return FailureOf(added);
        uid = account.user.uid;
    }
    const Token token = NewToken();
    // The verification carries its own password hash and expiry: with now at 1000000 it lasts
    // until 1087400 less 1000, that is 1086400. An account registered twice before confirming thus
    // has each link tied to the password given with it.
    if (Outcome<Done> added = store_.AddVerification(token.hash, uid, *hash, now + kVerificationSeconds); !added.ok()) return FailureOf(added);
    // Sent last, so the link's hash is stored before anyone can open it. If sending fails the
    // account and verification stay behind, and a later registration takes the branch for
    // unconfirmed accounts.
    if (std::string problem = outbox_.Send(email, "Confirm your lumipage parents' account",
                                           "To finish registering, open this link within 24 hours:\n\n" + options_.publicUrl +
                                               "/#verify=" + token.text + "\n\nIf you did not ask for an account, ignore this mail.\n");
        !problem.empty())
        return FailureReply(StoreFailure::Unavailable, problem);
    return ApiReply{202, Value{{"status", "check your mail for the link that confirms the address"}}, 0, {}};
}

// Needs no session: holding the token from the mail is the proof. The user is found through the
// verification, and the reply opens no session, so the user still signs in afterwards.
ApiReply ApiService::Verify(const ApiRequest& request) {
    Outcome<Value> body = ParseBody(request.body);
    if (!body.ok()) return FailureOf(body);
    Outcome<std::string> token = ReadString(*body.value, "token");
    if (!token.ok()) return FailureOf(token);
    const std::optional<std::string> hash = TokenHash(*token.value);
    const char* unknown = "the link is unknown, was used already or has expired; register again for a new one";
    // A token of the wrong form and one the store does not find get the same text, so the reply
    // does not tell which it was.
    if (!hash) return FailureReply(StoreFailure::Invalid, unknown);
    Outcome<std::optional<UserRecord>> user = store_.Verify(*hash, Now());
    if (!user.ok()) return FailureOf(user);
    if (!*user.value) return FailureReply(StoreFailure::Invalid, unknown);
    ApiReply reply = Ok(Value{{"email", (*user.value)->email}});
    reply.uid = (*user.value)->uid;
    return reply;
}

ApiReply ApiService::ChangePassword(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        ApiReply reply;
        Outcome<Value> body = ParseBody(request.body);
        if (!body.ok()) return FailureOf(body);
        Outcome<PasswordChange> change = ReadPasswordChange(*body.value);
        if (!change.ok()) return FailureOf(change);
        // A stolen token must not let anyone guess the password faster than signing in would.
        const std::string emailKey = "email:" + EmailKey(caller.user.email);
        const int64_t now = Now();
        // Wrong guesses here and in SignIn add up under one key, so switching between the two
        // gains no extra tries. The client's address is not counted here.
        if (const int64_t wait = emails_.Wait(emailKey, now); wait > 0) {
            reply = FailureReply(StoreFailure::Throttled, kThrottledText);
            reply.retryAfter = wait;
            return reply;
        }
        Outcome<std::optional<Account>> account = store_.FindAccount(EmailKey(caller.user.email));
        if (!account.ok()) return FailureOf(account);
        // An account that has gone since the session was looked up is treated like a wrong
        // password, and the order of the test keeps it from being dereferenced.
        if (!*account.value || !Verified((*account.value)->passwordHash, change.value->current)) {
            emails_.Failed(emailKey, now);
            return FailureReply(StoreFailure::BadPassword, "the current password is not right");
        }
        if (std::string problem = CheckNewPassword(change.value->replacement); !problem.empty())
            return FailureReply(StoreFailure::Invalid, problem);
        // The new password is hashed only after the current one has matched and the new one has
        // passed its checks, so refused requests do not pay for this second hash.
        const std::optional<std::string> hash = Hash(change.value->replacement);
        if (!hash) return FailureReply(StoreFailure::Unavailable, "not enough memory to hash the password");
        // Other devices sign in again; this one stays signed in.
        if (Outcome<Done> set = store_.SetPassword(caller.user.uid, *hash, caller.tokenHash); !set.ok()) return FailureOf(set);
        return NoContent();
    });
}

// The ownership check for the handlers that take a child id. It returns the child's document, or
// nullopt with reply filled in, which the handler must then return unchanged.
std::optional<StoredDocument> ApiService::OwnChild(const Caller& caller, const std::string& childId, ApiReply& reply) {
    // The id comes from the request, so at most 40 bytes of it are repeated in the text; shorter
    // ids appear whole.
    const std::string missing = "you have no child with the id \"" + childId.substr(0, 40) + "\"";
    // An id of impossible form cannot name a child, so it gives 404 like any unknown one, and the
    // store is not asked.
    if (!embedded::CheckDocumentId(childId).empty()) {
        reply = NotFound(missing);
        return std::nullopt;
    }
    Outcome<std::optional<OwnedDocument>> found = store_.Get(kChildInfo, childId);
    if (!found.ok()) {
        reply = FailureOf(found);
        return std::nullopt;
    }
    // Another parent's child is as unknown as a child that never was.
    if (!*found.value || (*found.value)->owner != caller.user.uid) {
        reply = NotFound(missing);
        return std::nullopt;
    }
    return std::move((*found.value)->document);
}

ApiReply ApiService::Children(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        // Children are found by the parent id field that AddChild writes.
        Outcome<std::vector<StoredDocument>> found = store_.Query(caller.user.uid, kChildInfo, {{kParentId, caller.user.uid}});
        if (!found.ok()) return FailureOf(found);
        Value children = Value::array();
        // The JSON library reads a braced list of pairs that start with a string as an object, so
        // each child becomes {"id": ..., "nick": ...}.
        for (const StoredDocument& child : *found.value) children.push_back({{"id", child.id}, {"nick", NickOf(child)}});
        return Ok(Value{{"children", std::move(children)}, {"email", caller.user.email}});
    });
}

ApiReply ApiService::AddChild(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        Outcome<Value> body = ParseBody(request.body);
        if (!body.ok()) return FailureOf(body);
        Outcome<std::string> nick = ReadString(*body.value, "nick");
        if (!nick.ok()) return FailureOf(nick);
        const std::string trimmed = embedded::Trimmed(*nick.value);
        if (std::string problem = CheckNick(trimmed); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        // The server picks the id, 20 random characters, so a client cannot choose one or aim at
        // an existing child.
        const std::string id = embedded::RandomAlphanumeric(kChildIdLength);
        // Both fields are needed: the parent id makes the child appear in Children, the nickname
        // is what gets shown. The empty last argument means there is no write id.
        Outcome<bool> added = store_.SetMerge(caller.user.uid, kChildInfo, id, {{kParentId, caller.user.uid}, {kChildNick, trimmed}}, "");
        if (!added.ok()) return FailureOf(added);
        return ApiReply{201, Value{{"id", id}, {"nick", trimmed}}, 0, caller.user.uid};
    });
}

ApiReply ApiService::RenameChild(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        ApiReply reply;
        // Ownership is settled before the body is read, so a stranger's child gives 404 even when
        // the body is bad.
        if (!OwnChild(caller, request.params.at(0), reply)) return reply;
        Outcome<Value> body = ParseBody(request.body);
        if (!body.ok()) return FailureOf(body);
        Outcome<std::string> nick = ReadString(*body.value, "nick");
        if (!nick.ok()) return FailureOf(nick);
        const std::string trimmed = embedded::Trimmed(*nick.value);
        if (std::string problem = CheckNick(trimmed); !problem.empty()) return FailureReply(StoreFailure::Invalid, problem);
        // Only the nickname is passed to the merge. Plain indexing is enough here because at(0)
        // above has already proved that the parameter exists.
        Outcome<bool> set = store_.SetMerge(caller.user.uid, kChildInfo, request.params[0], {{kChildNick, trimmed}}, "");
        if (!set.ok()) return FailureOf(set);
        return Ok(Value{{"id", request.params[0]}, {"nick", trimmed}});
    });
}

ApiReply ApiService::RemoveChild(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        ApiReply reply;
        if (!OwnChild(caller, request.params.at(0), reply)) return reply;
        Outcome<bool> removed = store_.RemoveChild(caller.user.uid, request.params[0]);
        if (!removed.ok()) return FailureOf(removed);
        // The child passed OwnChild but may have been removed by another request since; that ends
        // as 404, too.
        if (!*removed.value) return NotFound("you have no child with the id \"" + request.params[0] + "\"");
        return NoContent();
    });
}

ApiReply ApiService::ChildProgress(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        ApiReply reply;
        const std::optional<StoredDocument> child = OwnChild(caller, request.params.at(0), reply);
        if (!child) return reply;
        // Both queries name the parent and the child, so progress is matched on the two together.
        const std::vector<Filter> filters{{kParentId, caller.user.uid}, {kChildId, child->id}};
        Outcome<std::vector<StoredDocument>> overall = store_.Query(caller.user.uid, "AppProgress", filters);
        if (!overall.ok()) return FailureOf(overall);
        Outcome<std::vector<StoredDocument>> detail = store_.Query(caller.user.uid, "AppExpProgress", filters);
        if (!detail.ok()) return FailureOf(detail);

        // One subject per app: its overall percent, and each experiment's percent and steps.
        std::map<std::string, Value> subjects;
        // Finds or creates an app's entry. operator[] adds a null value for a new name, which is
        // how a first visit is recognised. References into a std::map stay valid as others are
        // added, so callers may hold on to the result.
        const auto subject = [&subjects](const std::string& app) -> Value& {
            Value& entry = subjects[app];
            if (entry.is_null()) entry = Value{{"app", app}, {"percent", 0}, {"experiments", Value::array()}};
            return entry;
        };
        // Every field here other than the two ids is taken as an app name with its percent. The
        // highest value wins: 40 in one document and "55" in another give 55, and a negative one
        // loses to the starting 0.
        for (const StoredDocument& document : *overall.value)
            for (const auto& [name, value] : document.fields)
                if (name != kParentId && name != kChildId) subject(name)["percent"] = std::max(IntOf(value), subject(name)["percent"].get<int64_t>());
        for (const StoredDocument& document : *detail.value) {
            const auto app = document.fields.find("AppId");
            const auto experiments = document.fields.find("Experiments");
            // A record without an app id, or whose experiments are not stored as text, is skipped
            // instead of failing the whole report.
            if (app == document.fields.end() || experiments == document.fields.end() || !experiments->second.is_string()) continue;
            // The field holds JSON inside a string. With exceptions turned off, bad text gives a
            // discarded value, which is not an object and so is skipped by the next line.
            const Value record = Value::parse(experiments->second.get<std::string>(), nullptr, false);
            if (!record.is_object()) continue;
            Value& entry = subject(backend::TextOf(app->second));
            // Runs before the list is examined, so a record with a total but no usable list still
            // raises the app's percent.
            if (const auto total = record.find("TotalProgress"); total != record.end())
                entry["percent"] = std::max(IntOf(*total), entry["percent"].get<int64_t>());
            const auto list = record.find("Experiments");
            if (list == record.end() || !list->is_object()) continue;
            for (const auto& [name, experiment] : list->items()) {
                Value steps = Value::array();
                int64_t percent = 0;
                // An experiment that is not an object is still listed, with 0 percent and no
                // steps.
                if (experiment.is_object()) {
                    if (const auto viewed = experiment.find("ExperimentViewedList"); viewed != experiment.end() && viewed->is_array())
                        for (const Value& step : *viewed) steps.push_back(backend::TextOf(step));
                    // Despite its name, the member is read as this experiment's percent. The clamp
                    // below limits it, so 130 is reported as 100.
                    if (const auto p = experiment.find("TotalExperiments"); p != experiment.end()) percent = IntOf(*p);
                }
                entry["experiments"].push_back({{"name", name}, {"percent", std::clamp<int64_t>(percent, 0, 100)}, {"steps", std::move(steps)}});
            }
        }
        Value list = Value::array();
        // The map is ordered, so subjects come out sorted by app name. Clamping waits until all
        // sources have been merged, and each entry is moved out, which leaves subjects unusable
        // afterwards.
        for (auto& [name, entry] : subjects) {
            entry["percent"] = std::clamp<int64_t>(entry["percent"].get<int64_t>(), 0, 100);
            list.push_back(std::move(entry));
        }
        return Ok(Value{{"child", {{"id", child->id}, {"nick", NickOf(*child)}}}, {"subjects", std::move(list)}});
    });
}

ApiReply ApiService::ExportChild(const ApiRequest& request) {
    return Signed(request, [&](const Caller& caller) {
        ApiReply reply;
        const std::optional<StoredDocument> child = OwnChild(caller, request.params.at(0), reply);
        if (!child) return reply;
        Value documents = Value::array();
        // The child's own document is added separately because AddChild gives it no child id
        // field, which the filter in the loop below asks for.
        Value info = DocumentJson(*child);
        info["collection"] = kChildInfo;
        documents.push_back(std::move(info));
        for (const std::string& collection : KnownCollections()) {
            Outcome<std::vector<StoredDocument>> found = store_.Query(caller.user.uid, collection, {{kParentId, caller.user.uid}, {kChildId, child->id}});
            // One failed query ends the export with that failure, so a client never receives a
            // partial export as if it were complete.
            if (!found.ok()) return FailureOf(found);
            for (const StoredDocument& document : *found.value) {
                Value entry = DocumentJson(document);
                // Documents from different collections share one flat list, and this member tells
                // them apart.
                entry["collection"] = collection;
                documents.push_back(std::move(entry));
            }
        }
        return Ok(Value{{"child", {{"id", child->id}, {"nick", NickOf(*child)}}}, {"exportedAt", Now()}, {"documents", std::move(documents)}});
    });
}

}  // namespace lp::server
