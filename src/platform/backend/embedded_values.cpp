/*
 * Decides which names, ids and values the embedded store takes, and gives each value a typed text
 * to index and compare it by. The checks return the first problem found as a sentence, or an empty
 * string, and CheckFields runs the name check and then the value check on one field after another.
 * CheckNested walks a value recursively and carries the path to it for the message. IndexKey and
 * SameValue both start from TypeTag, so type is settled before content. Nothing here keeps state
 * between calls.
 */
#include "platform/backend/embedded_values.h"

#include <sodium.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace lp::backend::embedded {
namespace {

// Deeper values are refused: nothing the app stores nests, and recursion must stay bounded.
constexpr int kMaxDepth = 64;
// Index keys longer than this are stored as a hash; matches are then checked on the document.
constexpr size_t kMaxPlainKeyBytes = 200;

// Makes a name or id fit for an error message: text that is not UTF-8 is replaced as a whole, and
// long text is cut at 40 bytes. Only text longer than that reaches the cut, so text[40] exists.
std::string Quoted(std::string_view text) {
    if (!IsValidUtf8(text)) return "(not valid UTF-8)";
    constexpr size_t kShown = 40;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    // Steps back while the first byte left out is a continuation byte. With a three-byte character
    // at bytes 39 to 41, byte 40 is a continuation, so cut becomes 39 and the whole character is
    // left out.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    return "\"" + std::string(text.substr(0, cut)) + "…\"";
}

// Depth is 0 for the value itself and grows by one per object or array, so a value at depth 64
// passes and one at 65 is refused before its content is looked at. The path grows along the way: a
// NaN in field "a" holding {"b":[1,NaN]} is reported as field "a".b[1].
std::string CheckNested(const Value& value, const std::string& where, int depth) {
    if (depth > kMaxDepth) return where + " nests deeper than " + std::to_string(kMaxDepth) + " levels";
    switch (value.type()) {
        case Value::value_t::string:
            if (!IsValidUtf8(value.get_ref<const std::string&>())) return where + " is a string that is not valid UTF-8";
            return {};
        // JSON has no form for NaN or infinity, so they are refused before anything tries to write
        // them as text.
        case Value::value_t::number_float:
            if (!std::isfinite(value.get<double>())) return where + " is not a finite number";
            return {};
        case Value::value_t::number_unsigned:
            // Unsigned values up to 9223372036854775807 pass, since NormaliseIntegers can turn
            // them into int64 without change; one more is refused.
            if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return where + " is an integer beyond the 64-bit signed range";
            return {};
        case Value::value_t::object:
            for (const auto& [key, item] : value.items()) {
                // Checked before the key is joined to the path, which keeps the message itself
                // valid UTF-8.
                if (!IsValidUtf8(key)) return where + " has a key that is not valid UTF-8";
                if (std::string problem = CheckNested(item, where + "." + key, depth + 1); !problem.empty()) return problem;
            }
            return {};
        case Value::value_t::array: {
            size_t index = 0;
            for (const Value& item : value) {
                if (std::string problem = CheckNested(item, where + "[" + std::to_string(index++) + "]", depth + 1); !problem.empty())
                    return problem;
            }
            return {};
        }
        case Value::value_t::binary: return where + " holds binary data, which documents cannot";
        case Value::value_t::discarded: return where + " is not a value";
        default: return {};
    }
}

// Signed and unsigned integers share one tag, so 5 is the same value whether it was parsed from
// text or built in code. Doubles have their own tag even when they are whole.
char TypeTag(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: return 'n';
        case Value::value_t::boolean: return 'b';
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned: return 'i';
        case Value::value_t::number_float: return 'd';
        case Value::value_t::string: return 's';
        case Value::value_t::object: return 'm';
        case Value::value_t::array: return 'a';
        default: return '?';
    }
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        uint32_t code;
        // C0 and C1 could only begin overlong forms, and lead bytes from F5 up lie past U+10FFFF.
        // For C3 A9, the lead gives 3 and the next byte 0x29, which combine to U+00E9.
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
        else return false;
        // Must come before the loop below, which would otherwise read past the end of text cut
        // inside a character.
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return false;
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        p += length;
    }
    return true;
}

// Length is tested before encoding, in bytes: 256 pass and 257 do not. Quoted copes with an
// overlong name that is not valid UTF-8 either.
std::string CheckName(std::string_view what, std::string_view name) {
    if (name.empty()) return std::string(what) + " is empty";
    if (name.size() > kMaxNameBytes)
        return std::string(what) + " " + Quoted(name) + " is longer than " + std::to_string(kMaxNameBytes) + " bytes";
    if (!IsValidUtf8(name)) return std::string(what) + " is not valid UTF-8";
    return {};
}

std::string CheckDocumentId(std::string_view id) {
    bool fine = !id.empty() && id.size() <= kMaxIdBytes;
    for (char c : id) fine = fine && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
    if (fine) return {};
    return "document id " + Quoted(id) + " is not 1 to " + std::to_string(kMaxIdBytes) +
           " characters of A-Z, a-z, 0-9, '_' and '-'";
}

std::string CheckFields(const Fields& fields) {
    // The name is checked first because it becomes part of the message for its value.
    for (const auto& [name, value] : fields) {
        if (std::string problem = CheckName("field name", name); !problem.empty()) return problem;
        if (std::string problem = CheckValue(value, "field \"" + name + "\""); !problem.empty()) return problem;
    }
    return {};
}

std::string CheckValue(const Value& value, const std::string& where) { return CheckNested(value, where, 0); }

// Changes the value in place, down through objects and arrays. Integers too large for int64 stay
// unsigned, which CheckNested then recognises and refuses.
void NormaliseIntegers(Value& value) {
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) value = static_cast<int64_t>(n);
    } else if (value.is_structured()) {
        for (Value& item : value) NormaliseIntegers(item);
    }
}

// Int 5 gives "i:5", double 5.0 gives "d:5.0", string "5" gives "s:5" and null gives "n:". The
// limit counts the two prefix bytes, so a string of 198 bytes stays plain and one of 199 is
// hashed.
std::string IndexKey(const Value& value) {
    std::string key(1, TypeTag(value));
    key += ':';
    if (value.is_string()) key += value.get_ref<const std::string&>();
    else if (!value.is_null()) key += value.dump();
    if (key.size() <= kMaxPlainKeyBytes) return key;
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
    // '#' stands where a plain key has ':', so a hashed key cannot equal a plain one. The result
    // is 34 bytes: the tag, '#' and 32 hex digits.
    std::string hashed = std::string(1, TypeTag(value)) + "#";
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hashed + hex;
}

bool SameValue(const Value& a, const Value& b) {
    // Needed before ==, because the JSON library compares numbers across types and would call 5
    // and 5.0 equal.
    if (TypeTag(a) != TypeTag(b)) return false;
    if (a.is_structured()) return a.dump() == b.dump();  // nested numbers compare by type too
    return a == b;
}

}  // namespace lp::backend::embedded
