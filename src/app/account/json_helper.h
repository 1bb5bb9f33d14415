#pragma once
// JSON array helpers: an array travels as the only member of an object — "Items" for
// JsonHelper, "Anchors" for JsonHelperForAnchor — so that readers that take only objects can
// carry it. Element types are those nlohmann::json converts (numbers, strings, and types with
// to_json/from_json).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lp {

namespace json_array {
// `{"<member>": array}`, compact or indented by four spaces.
std::string Wrap(const char* member, nlohmann::ordered_json array, bool pretty);
// The array under `member`; null (and the reason in `error`) when the text is not such an object.
std::optional<nlohmann::ordered_json> Unwrap(const char* member, std::string_view text, std::string* error);
}  // namespace json_array

template <const char* Member>
struct JsonArrayHelper {
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
        return json_array::Wrap(Member, nlohmann::ordered_json(array), prettyPrint);
    }
    // Empty, with the reason in `error`, when the text is not such an object or an element does
    // not convert to T.
    template <class T>
    static std::vector<T> FromJson(std::string_view json, std::string* error = nullptr) {
        const std::optional<nlohmann::ordered_json> array = json_array::Unwrap(Member, json, error);
        if (!array) return {};
        try {
            return array->get<std::vector<T>>();
        } catch (const nlohmann::json::exception& e) {
            if (error) *error = std::string("an element of \"") + Member + "\" does not fit: " + e.what();
            return {};
        }
    }
};

inline constexpr char kItemsMember[] = "Items";
inline constexpr char kAnchorsMember[] = "Anchors";

using JsonHelper = JsonArrayHelper<kItemsMember>;
using JsonHelperForAnchor = JsonArrayHelper<kAnchorsMember>;

}  // namespace lp
