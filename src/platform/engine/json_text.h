#pragma once
// Parses a content file's JSON text (comments allowed). Every way the text can fail — bad syntax,
// a number too large for a double — is one LoadError "not valid JSON: …" naming the file.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lp {

nlohmann::json ParseJsonText(std::string_view text, const std::string& file);

}  // namespace lp
