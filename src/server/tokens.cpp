/*
 * Makes random tokens and turns a token sent by a client into the hash it is looked up by. Both
 * paths hash the 32 raw bytes, not the text, through the same function, so a token's hash comes
 * out the same when its text returns.
 */
#include "server/tokens.h"

#include <sodium.h>

#include <array>

namespace lp::server {
namespace {

constexpr size_t kTokenBytes = 32;
// 256 bits at 6 bits a character make 42.67, rounded up to 43.
constexpr size_t kTokenChars = 43;  // base64url of 32 bytes without padding

std::string HexHash(const unsigned char* bytes, size_t size) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, size, nullptr, 0);
    std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    // The buffer's last character is the terminating null, which is left out.
    return std::string(hex.data(), digest.size() * 2);
}

}  // namespace

Token NewToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::array<char, sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)> text{};
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    Token token{std::string(text.data(), kTokenChars), HexHash(bytes.data(), bytes.size())};
    sodium_memzero(bytes.data(), bytes.size());
    return token;
}

std::optional<std::string> TokenHash(std::string_view text) {
    if (text.size() != kTokenChars) return std::nullopt;
    std::array<unsigned char, kTokenBytes> bytes{};
    size_t length = 0;
    const char* end = nullptr;
    // A decoding error, too few bytes or unread characters each reject the text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != kTokenBytes || end != text.data() + text.size())
        return std::nullopt;
    std::string hash = HexHash(bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    return hash;
}

}  // namespace lp::server
