#pragma once
// Document values: null, bool, int64, double, string, map and array — exactly what a JSON value
// holds, so nlohmann::json is the value type. A document is a map of field names to values.
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace lp::backend {

using Value = nlohmann::json;
using Fields = std::map<std::string, Value>;

// A value's text form: a string as it is, numbers and bools as they are written in JSON, null
// as "", maps and arrays as compact JSON.
std::string TextOf(const Value& value);

}  // namespace lp::backend
