#pragma once
// The JSON bodies the API takes, read into plain structs. Every reader refuses what is not
// exactly of its form with a text for people, and accepts nothing deeper than a document may be.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_store.h"

namespace lp::server {

// The body as a JSON object; Invalid with the reason otherwise (not JSON, too deep, not an object).
Outcome<Value> ParseBody(std::string_view body);

struct Credentials {
    std::string email, password;
};
struct QueryRequest {
    std::string collection;
    std::vector<Filter> filters;
};
struct SetMergeRequest {
    std::string collection, id;
    Fields fields;
    std::string writeId;  // "" when the client sent none (or null, or "")
};
struct PasswordChange {
    std::string current, replacement;
};

Outcome<Credentials> ReadCredentials(const Value& body);
Outcome<QueryRequest> ReadQuery(const Value& body);
Outcome<SetMergeRequest> ReadSetMerge(const Value& body);
Outcome<PasswordChange> ReadPasswordChange(const Value& body);
// A member that must be a string (`name`: "nick", "token").
Outcome<std::string> ReadString(const Value& body, const char* name);

}  // namespace lp::server
