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

// Each returns the problem for people, or "" when fine. `what` says which name it is.
std::string CheckName(std::string_view what, std::string_view name);
std::string CheckDocumentId(std::string_view id);
std::string CheckFields(const Fields& fields);
// `where` names the value in the problem, e.g. "filter on \"ChildId\"".
std::string CheckValue(const Value& value, const std::string& where);

// Integers read back from JSON text arrive unsigned when positive; the store's values are int64.
void NormaliseIntegers(Value& value);

// The text an equality index holds for a value: its type and canonical form (hashed when long).
std::string IndexKey(const Value& value);
bool SameValue(const Value& a, const Value& b);

}  // namespace lp::backend::embedded
