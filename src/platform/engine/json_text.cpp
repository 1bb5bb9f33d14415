#include "platform/engine/json_text.h"

#include "platform/engine/load_error.h"

namespace lp {

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    try {
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::exception& e) {
        const std::string what = e.what();
        const size_t cut = what.find("parse error");
        throw LoadError(file, "", "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut)));
    }
}

}  // namespace lp
