#pragma once
// The embedded store's secrets: Argon2id password hashes, random ids and session tokens, all
// from libsodium. Tokens are kept only as hashes; neither they nor passwords are ever logged.
#include <optional>
#include <string>
#include <string_view>

namespace lp::backend::embedded {

// False when libsodium cannot start (then nothing here may be used).
bool StartSodium();

// `fast`: the library's minimum cost, for tests; otherwise its interactive cost.
std::optional<std::string> HashPassword(std::string_view password, bool fast);
bool VerifyPassword(const std::string& hash, std::string_view password);

// `length` characters of [A-Za-z0-9], uniformly drawn.
std::string RandomAlphanumeric(size_t length);

struct SessionToken {
    std::string hex;   // what the session file holds
    std::string hash;  // what the store holds (raw bytes)
};
SessionToken NewSessionToken();
// The hash of a token read back from the session file; nullopt when it is not a token.
std::optional<std::string> SessionTokenHash(std::string_view hex);

}  // namespace lp::backend::embedded
