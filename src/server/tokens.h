#pragma once
// Bearer and verification tokens: 32 random bytes, sent as base64url; the server keeps only a
// hash of each, so a copy of the database signs nobody in.
#include <optional>
#include <string>
#include <string_view>

namespace lp::server {

struct Token {
    std::string text;  // what the client holds (43 characters of base64url, no padding)
    std::string hash;  // what the store holds (hex)
};

Token NewToken();
// The hash of a token a client sent; nullopt when it is not one of ours in form.
std::optional<std::string> TokenHash(std::string_view text);

}  // namespace lp::server
