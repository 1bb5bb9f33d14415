#pragma once
// What the embedded store accepts as names, ids and values, and how it compares values: by type
// and value, so int 5, double 5.0 and string "5" are three different values.
#include <string>
#include <string_view>

#include "platform/backend/value.h"

namespace lp::backend::embedded {

inline constexpr size_t kMaxNameBytes = 256;
inline constexpr size_t kMaxIdBytes = 128;
inline constexpr size_t kMaxDocumentBytes = 1024 * 1024;

bool IsValidUtf8(std::string_view text);
// Without ASCII white space at either end: e-mails and nicknames are kept so.
std::string Trimmed(std::string_view text);

// Each returns the problem for people, or "" when fine. `what` says which name it is.
std::string CheckName(std::string_view what, std::string_view name);
std::string CheckDocumentId(std::string_view id);
std::string CheckFields(const Fields& fields);
// `where` names the value in the problem, e.g. "filter on \"ChildId\"".
std::string CheckValue(const Value& value, const std::string& where);

// Integers read back from JSON text arrive unsigned when positive; the store's values are int64.
void NormaliseIntegers(Value& value);

// A field's value as the store keeps it: a type tag, and the string itself for strings or the
// compact JSON of anything else. A string's text is a view of the value, so it must outlive this.
class StoredValue {
public:
    // Made once per written value: the only serialisation a write does.
    void Assign(const Value& value);
    char type() const { return type_; }
    std::string_view text() const { return string_ ? std::string_view(*string_) : std::string_view(dumped_); }
    // What an equality index holds: the type and the text, hashed when long.
    const std::string& key() const { return key_; }
    // The bytes the value takes in the document's JSON form.
    size_t jsonBytes() const;

private:
    char type_ = 'n';
    const std::string* string_ = nullptr;
    std::string dumped_, key_;
};

// A stored value read back; false when `text` is not what `type` says.
bool ReadStoredValue(char type, std::string_view text, Value* value);

// The bytes a string takes in JSON, quotes and escapes included.
size_t JsonStringBytes(std::string_view text);

std::string IndexKey(const Value& value);
bool SameValue(const Value& a, const Value& b);

}  // namespace lp::backend::embedded
