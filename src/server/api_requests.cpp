/*
 * Turns request bodies into typed structs in two stages. ParseBody bounds the nesting, parses the
 * text and insists on an object; the readers then pick members out of that object and check their
 * types. The first problem ends a reader with an Invalid outcome whose text names the member at
 * fault, so a struct is handed on only when complete. Numbers inside filters and fields are
 * normalised on the way, and members a reader does not ask for are ignored.
 */
#include "server/api_requests.h"

#include "platform/backend/embedded/values.h"

namespace lp::server {
namespace {

// Deeper than any document value may be (64) plus the request's own levels.
constexpr int kMaxDepth = 70;
constexpr size_t kMaxWriteIdBytes = 128;

template <class T>
Outcome<T> Invalid(std::string text) {
    return Outcome<T>::Fail(StoreFailure::Invalid, std::move(text));
}

// Nesting counted before parsing, so that a body of a million brackets is refused cheaply.
bool TooDeep(std::string_view body) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : body) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 70 still passes; the 71st open bracket is refused at once, without scanning
            // the rest.
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched and depth may fall below zero on malformed text; the
            // parser rejects such a body afterwards.
            --depth;
        }
    }
    return false;
}

// The pointer refers into body, so it lasts only as long as body does and is left unchanged. Null
// means the member is absent, while a JSON null yields a pointer to a null value.
const Value* Member(const Value& body, const char* name) {
    const auto found = body.find(name);
    return found == body.end() ? nullptr : &*found;
}

// An absent member and one of another type both give nullopt, hence the single "must be a string"
// text for both.
std::optional<std::string> StringMember(const Value& body, const char* name) {
    const Value* member = Member(body, name);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::string MustBeString(const char* name) { return std::string("\"") + name + "\" must be a string"; }

}  // namespace

Outcome<Value> ParseBody(std::string_view body) {
    if (TooDeep(body)) return Invalid<Value>("the body nests deeper than " + std::to_string(kMaxDepth) + " levels");
    Value parsed;
    try {
        parsed = Value::parse(body);
    } catch (const Value::parse_error& e) {
        return Invalid<Value>("the body is not JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const Value::out_of_range&) {
        return Invalid<Value>("the body holds a number beyond what a double can hold");
    }
    if (!parsed.is_object()) return Invalid<Value>("the body must be a JSON object");
    return Outcome<Value>::Ok(std::move(parsed));
}

Outcome<Credentials> ReadCredentials(const Value& body) {
    std::optional<std::string> email = StringMember(body, "email");
    if (!email) return Invalid<Credentials>(MustBeString("email"));
    std::optional<std::string> password = StringMember(body, "password");
    if (!password) return Invalid<Credentials>(MustBeString("password"));
    return Outcome<Credentials>::Ok({std::move(*email), std::move(*password)});
}

Outcome<QueryRequest> ReadQuery(const Value& body) {
    QueryRequest query;
    std::optional<std::string> collection = StringMember(body, "collection");
    if (!collection) return Invalid<QueryRequest>(MustBeString("collection"));
    query.collection = std::move(*collection);
    const Value* filters = Member(body, "filters");
    // The member is required, but an empty array passes here.
    if (!filters || !filters->is_array()) return Invalid<QueryRequest>("\"filters\" must be an array of {\"field\", \"value\"}");
    for (const Value& filter : *filters) {
        if (!filter.is_object()) return Invalid<QueryRequest>("each filter must be an object {\"field\", \"value\"}");
        std::optional<std::string> field = StringMember(filter, "field");
        if (!field) return Invalid<QueryRequest>("a filter's \"field\" must be a string");
        const Value* value = Member(filter, "value");
        if (!value) return Invalid<QueryRequest>("the filter on \"" + *field + "\" has no \"value\"");
        // The body is const and normalising works in place, so it is done on a copy.
        Value copy = *value;
        backend::embedded::NormaliseIntegers(copy);
        query.filters.push_back({std::move(*field), std::move(copy)});
    }
    return Outcome<QueryRequest>::Ok(std::move(query));
}

Outcome<SetMergeRequest> ReadSetMerge(const Value& body) {
    SetMergeRequest request;
    std::optional<std::string> collection = StringMember(body, "collection");
    if (!collection) return Invalid<SetMergeRequest>(MustBeString("collection"));
    std::optional<std::string> id = StringMember(body, "id");
    if (!id) return Invalid<SetMergeRequest>(MustBeString("id"));
    const Value* fields = Member(body, "fields");
    if (!fields || !fields->is_object()) return Invalid<SetMergeRequest>("\"fields\" must be an object");
    request.collection = std::move(*collection);
    request.id = std::move(*id);
    for (const auto& [name, value] : fields->items()) {
        Value copy = value;
        backend::embedded::NormaliseIntegers(copy);
        request.fields.emplace(name, std::move(copy));
    }
    // An absent or null writeId leaves request.writeId empty, which means none.
    if (const Value* writeId = Member(body, "writeId"); writeId && !writeId->is_null()) {
        if (!writeId->is_string()) return Invalid<SetMergeRequest>(MustBeString("writeId"));
        request.writeId = writeId->get<std::string>();  // "" as none
        // CheckDocumentId returns a problem text, so a result that is not empty means refusal. An
        // empty id skips both checks.
        if (!request.writeId.empty() && (request.writeId.size() > kMaxWriteIdBytes || !backend::embedded::CheckDocumentId(request.writeId).empty()))
            return Invalid<SetMergeRequest>("\"writeId\" must be 1 to 128 characters of A-Z, a-z, 0-9, '_' and '-'");
    }
    return Outcome<SetMergeRequest>::Ok(std::move(request));
}

Outcome<PasswordChange> ReadPasswordChange(const Value& body) {
    std::optional<std::string> current = StringMember(body, "currentPassword");
    if (!current) return Invalid<PasswordChange>(MustBeString("currentPassword"));
    std::optional<std::string> replacement = StringMember(body, "newPassword");
    if (!replacement) return Invalid<PasswordChange>(MustBeString("newPassword"));
    return Outcome<PasswordChange>::Ok({std::move(*current), std::move(*replacement)});
}

Outcome<std::string> ReadString(const Value& body, const char* name) {
    std::optional<std::string> value = StringMember(body, name);
    if (!value) return Invalid<std::string>(MustBeString(name));
    return Outcome<std::string>::Ok(std::move(*value));
}

}  // namespace lp::server
