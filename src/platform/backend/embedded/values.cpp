/*
 * Checks names, ids and values, and converts values to and from the form they are stored in: a
 * one-letter type tag, a text and an index key. StoredValue::Assign makes all three, and
 * ReadStoredValue turns a tag and text back into a value. Values should pass CheckValue before
 * Assign, since dump throws on a nested string that is not UTF-8. Keys and comparisons both start
 * from the type tag, so the integer 1 and the float 1.0 count as different values. The checks
 * return an empty string when all is well, else the first problem found.
 */
#include "platform/backend/embedded/values.h"

#include <sodium.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/engine/json_text.h"

namespace lp::backend::embedded {
namespace {

// Deeper values are refused: nothing the app stores nests, and recursion must stay bounded.
constexpr int kMaxDepth = 64;
// Index keys longer than this are stored as a hash; matches are then checked on the document.
constexpr size_t kMaxPlainKeyBytes = 200;

std::string Quoted(std::string_view text) {
    // CheckName quotes an overlong name before its encoding has been checked, so bad bytes are
    // kept out of the message here.
    if (!IsValidUtf8(text)) return "(not valid UTF-8)";
    constexpr size_t kShown = 40;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    // With a three-byte character at bytes 39 to 41, byte 40 is a continuation byte, so the cut
    // moves back to 39 and drops the whole character.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    return "\"" + std::string(text.substr(0, cut)) + "…\"";
}

// `path` names the value for people; it grows and shrinks in place, so checking allocates only
// when something is wrong (or a path outgrows its buffer).
std::string CheckNested(const Value& value, std::string& path, int depth) {
    // The outermost value has depth 0, so 65 arrays inside one another pass and a 66th is refused.
    // ReadStoredValue allows the same 65 levels; keep the two in step, or values that were
    // accepted could not be read back.
    if (depth > kMaxDepth) return path + " nests deeper than " + std::to_string(kMaxDepth) + " levels";
    switch (value.type()) {
        case Value::value_t::string:
            if (!IsValidUtf8(value.get_ref<const std::string&>())) return path + " is a string that is not valid UTF-8";
            return {};
        case Value::value_t::number_float:
            // JSON has no NaN or infinity: dump would write null, and the value would come back as
            // another type.
            if (!std::isfinite(value.get<double>())) return path + " is not a finite number";
            return {};
        case Value::value_t::number_unsigned:
            // NormaliseIntegers can turn only this range into signed integers; 9223372036854775808
            // is the first number refused.
            if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return path + " is an integer beyond the 64-bit signed range";
            return {};
        case Value::value_t::object: {
            const size_t length = path.size();
            for (const auto& [key, item] : value.items()) {
                if (!IsValidUtf8(key)) return path + " has a key that is not valid UTF-8";
                path.append(".").append(key);
                if (std::string problem = CheckNested(item, path, depth + 1); !problem.empty()) return problem;
                // Cuts the path back to the parent, so the next sibling is not named as if it lay
                // inside this one.
                path.resize(length);
            }
            return {};
        }
        case Value::value_t::array: {
            const size_t length = path.size();
            size_t index = 0;
            for (const Value& item : value) {
                path.append("[").append(std::to_string(index++)).append("]");
                if (std::string problem = CheckNested(item, path, depth + 1); !problem.empty()) return problem;
                path.resize(length);
            }
            return {};
        }
        case Value::value_t::binary: return path + " holds binary data, which documents cannot";
        case Value::value_t::discarded: return path + " is not a value";
        default: return {};
    }
}

// Large values are scanned in blocks of plain loops the compiler turns into vector code.
constexpr size_t kBlock = 64;

// Reads exactly kBlock bytes, so the caller must make sure that many remain. One byte with its top
// bit set is enough to make the result false.
bool BlockIsAscii(const unsigned char* p) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k) any |= p[k];
    return (any & 0x80) == 0;
}

// Signed and unsigned integers share a tag because the library may hold the same number as either.
// The tag also begins each index key and is checked again on reading, so changing a letter would
// break values already stored.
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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Strips ASCII whitespace only. No byte of a multi-byte UTF-8 character matches, so valid text
// stays valid.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // A block with any high byte falls through to the decoding below, which moves on by one
        // character before a block is tried again.
        if (static_cast<size_t>(end - p) >= kBlock && BlockIsAscii(p)) {
            p += kBlock;
            continue;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        uint32_t code;
        // C0 and C1 could only start overlong forms, and F5 and above lie past U+10FFFF. For E2 82
        // AC the length is 3 and the code grows from 0x2 to 0x82 to 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
        else return false;
        // The text ends in the middle of a character; checking first keeps the loop from reading
        // past the end.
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

std::string CheckName(std::string_view what, std::string_view name) {
    if (name.empty()) return std::string(what) + " is empty";
    if (name.size() > kMaxNameBytes)
        return std::string(what) + " " + Quoted(name) + " is longer than " + std::to_string(kMaxNameBytes) + " bytes";
    if (!IsValidUtf8(name)) return std::string(what) + " is not valid UTF-8";
    return {};
}

// An id that passes is pure ASCII, so its byte count is also its character count. The size test
// comes first, but a failing id is still walked to its end.
std::string CheckDocumentId(std::string_view id) {
    bool fine = !id.empty() && id.size() <= kMaxIdBytes;
    for (char c : id) fine = fine && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
    if (fine) return {};
    return "document id " + Quoted(id) + " is not 1 to " + std::to_string(kMaxIdBytes) +
           " characters of A-Z, a-z, 0-9, '_' and '-'";
}

std::string CheckFields(const Fields& fields) {
    for (const auto& [name, value] : fields) {
        // The name is checked before it becomes part of the path in messages about its value.
        if (std::string problem = CheckName("field name", name); !problem.empty()) return problem;
        if (std::string problem = CheckValue(value, "field \"" + name + "\""); !problem.empty()) return problem;
    }
    return {};
}

std::string CheckValue(const Value& value, const std::string& where) {
    // A copy, because the walk extends it to point at the fault: NaN in {"b": [1, NaN]} under
    // field "a" is reported as field "a".b[1].
    std::string path = where;
    return CheckNested(value, path, 0);
}

// Parsing gives 5 as unsigned, while code that assigns an int gives it as signed; this settles on
// signed, at every level. A number too large for that is left alone instead of wrapping to a
// negative one.
void NormaliseIntegers(Value& value) {
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) value = static_cast<int64_t>(n);
    } else if (value.is_structured()) {
        for (Value& item : value) NormaliseIntegers(item);
    }
}

namespace {

// The string abc becomes s:abc. The limit includes the two-byte prefix, so a text of 198 bytes is
// kept plain and one of 199 is hashed to 34 bytes: the tag, '#' and 32 hex digits. The differing
// second byte keeps a plain key from ever equalling a hashed one. Stored keys depend on this exact
// form, so changing it would make lookups miss existing rows.
void KeyOf(char type, std::string_view text, std::string* key) {
    key->clear();
    if (text.size() + 2 <= kMaxPlainKeyBytes) {
        key->push_back(type);
        key->push_back(':');
        key->append(text);
        return;
    }
    const char head[2] = {type, ':'};
    unsigned char digest[16];
    crypto_generichash_state state;
    // Hashing in parts takes in the prefix without first copying a large text.
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(head), sizeof head);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_generichash_final(&state, digest, sizeof digest);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    key->push_back(type);
    key->push_back('#');
    key->append(hex);
}

}  // namespace

// A string is borrowed, not copied: the value must stay alive and unchanged while this object is
// in use. Other types are dumped into a buffer owned here.
void StoredValue::Assign(const Value& value) {
    type_ = TypeTag(value);
    if (value.is_string()) {
        string_ = &value.get_ref<const std::string&>();
    } else {
        // Objects are reused, and jsonBytes chooses its source by this pointer; one left from an
        // earlier string would give the wrong size.
        string_ = nullptr;
        dumped_ = value.dump();
    }
    // Must come last, since the key is built from the tag and text set above.
    KeyOf(type_, text(), &key_);
}

// A string is held raw, so its quotes and escapes have to be counted; a dump is already JSON.
size_t StoredValue::jsonBytes() const { return string_ ? JsonStringBytes(*string_) : dumped_.size(); }

bool ReadStoredValue(char type, std::string_view text, Value* value) {
    if (type == 's') {
        *value = std::string(text);
        return true;
    }
    // Written values nest at most kMaxDepth deep; deeper text is damage, and must not be parsed.
    if (!JsonNestingWithin(text, kMaxDepth + 1)) return false;
    *value = Value::parse(text, nullptr, false);
    // Parsing was told not to throw, so malformed text shows up as a discarded value.
    if (value->is_discarded()) return false;
    NormaliseIntegers(*value);
    // Text that parses but disagrees with its tag is refused too: tag i with 1.5 parses as a
    // float, d. After false, the output may already have been overwritten.
    return TypeTag(*value) == type;
}

// Gives the length of the text as a JSON string without building it. For the four bytes a, quote,
// b, newline: 2 for the outer quotes, 4 for the text and 1 for the escaped quote make 7, and the
// newline adds 1, giving 8.
size_t JsonStringBytes(std::string_view text) {
    // Quotes and backslashes take one byte more; control characters are counted exactly below.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t escaped = 0, controls = 0, i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        // Byte-sized counters cannot overflow here, as each gains at most 64 per block; a kBlock
        // above 255 would need wider ones.
        unsigned char blockEscaped = 0, blockControls = 0;
        for (size_t k = 0; k < kBlock; ++k) {
            blockEscaped += (p[i + k] == '"') | (p[i + k] == '\\');
            blockControls += p[i + k] < 0x20;
        }
        escaped += blockEscaped;
        controls += blockControls;
    }
    for (; i < text.size(); ++i) {
        escaped += (p[i] == '"') | (p[i] == '\\');
        controls += p[i] < 0x20;
    }
    size_t bytes = 2 + text.size() + escaped;
    // Without control characters the sum is already exact, and the slower second pass is skipped.
    if (controls == 0) return bytes;
    for (const char c : text) {
        switch (c) {
            case '\b': case '\f': case '\n': case '\r': case '\t': bytes += 1; break;  // \n and the like
            default: bytes += static_cast<unsigned char>(c) < 0x20 ? 5 : 0;      // \u00XX
        }
    }
    return bytes;
}

// Goes through Assign, so a key made for a lookup matches the key stored for an equal value.
std::string IndexKey(const Value& value) {
    StoredValue stored;
    stored.Assign(value);
    return stored.key();
}

// The tags are compared first because == finds 1 and 1.0 equal. Inside arrays and objects it would
// do the same, so those are compared as text, where [1] and [1.0] differ.
bool SameValue(const Value& a, const Value& b) {
    if (TypeTag(a) != TypeTag(b)) return false;
    if (a.is_structured()) return a.dump() == b.dump();  // nested numbers compare by type too
    return a == b;
}

}  // namespace lp::backend::embedded
