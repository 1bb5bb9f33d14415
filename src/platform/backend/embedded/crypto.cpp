/*
 * Wraps libsodium for the embedded store: password hashing and checking, random text, and session
 * tokens. A token has two forms, hex for the session file and a hash for the database. Both
 * directions hash the decoded 32 bytes through HashOf, so a token read back finds the row made for
 * it. StartSodium must succeed before the rest is called.
 */
#include "platform/backend/embedded/crypto.h"

#include <sodium.h>

#include <array>

namespace lp::backend::embedded {
namespace {

constexpr size_t kTokenBytes = 32;

std::string HashOf(const unsigned char* bytes, size_t size) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, size, nullptr, 0);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace

bool StartSodium() {
    // sodium_init gives 1 when the library is already running, so only a negative result is a
    // failure; the static keeps the first answer.
    static const bool started = sodium_init() >= 0;
    return started;
}

std::optional<std::string> HashPassword(std::string_view password, bool fast) {
    char hash[crypto_pwhash_STRBYTES];
    const unsigned long long ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;  // out of memory
    return std::string(hash);
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomAlphanumeric(size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(length, '0');
    // Minus 1 leaves out the terminating NUL: 63 - 1 = 62 possible indexes.
    for (char& c : text) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return text;
}

SessionToken NewSessionToken() {
    std::array<unsigned char, kTokenBytes> token{};
    randombytes_buf(token.data(), token.size());
    std::array<char, kTokenBytes * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), token.data(), token.size());
    SessionToken made{std::string(hex.data(), kTokenBytes * 2), HashOf(token.data(), token.size())};
    sodium_memzero(token.data(), token.size());
    sodium_memzero(hex.data(), hex.size());
    return made;
}

std::optional<std::string> SessionTokenHash(std::string_view hex) {
    if (hex.size() != kTokenBytes * 2) return std::nullopt;
    std::array<unsigned char, kTokenBytes> token{};
    size_t length = 0;
    const char* end = nullptr;
    // Decoding stops at the first non-hex character, so 62 digits followed by "zz" give 31 bytes
    // and are refused.
    if (sodium_hex2bin(token.data(), token.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != kTokenBytes || end != hex.data() + hex.size())
        return std::nullopt;
    std::string hash = HashOf(token.data(), token.size());
    sodium_memzero(token.data(), token.size());
    return hash;
}

}  // namespace lp::backend::embedded
