/*
 * Packs a JSON array under one named member and takes it out again, giving the reason for unusable
 * text through an error string.
 */
#include "app/account/json_helper.h"

#include "platform/engine/json_text.h"

namespace lp::json_array {

std::string Wrap(const char* member, nlohmann::ordered_json array, bool pretty) {
    nlohmann::ordered_json root;
    root[member] = std::move(array);
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    return root.dump(pretty ? 4 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::ordered_json> Unwrap(const char* member, std::string_view text, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<nlohmann::ordered_json> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Checked first, so text nested too deeply is never parsed.
    if (!JsonNestingWithin(text)) return fail(JsonTooDeepReason());
    // With exceptions off, bad syntax gives a discarded value.
    nlohmann::ordered_json root = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return fail("it is not valid JSON");
    if (!root.is_object()) return fail("it is not a JSON object");
    const auto found = root.find(member);
    if (found == root.end() || !found->is_array())
        return fail(std::string("\"") + member + "\" is missing or not an array");
    return std::move(*found);
}

}  // namespace lp::json_array
