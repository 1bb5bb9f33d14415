#include "app/account/progress_record.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lp {

namespace {

// Ordered, so a record's experiments keep the order they were written in.
using Json = nlohmann::ordered_json;

bool IntValue(const Json& value, int& out) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (!value.is_number_integer()) return false;
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadInt(const Json& object, const char* member, int& out, std::string& why) {
    const auto found = object.find(member);
    if (found == object.end()) {
        why = std::string("\"") + member + "\" is missing";
        return false;
    }
    if (IntValue(*found, out)) return true;
    why = std::string("\"") + member + "\" is not a 32-bit integer";
    return false;
}

const Json* ReadObject(const Json& object, const char* member, std::string& why) {
    const auto found = object.find(member);
    if (found != object.end() && found->is_object()) return &*found;
    why = std::string("\"") + member + (found == object.end() ? "\" is missing" : "\" is not an object");
    return nullptr;
}

// Parses without exceptions; null (and `why`) when the text is not one JSON object.
std::optional<Json> ParseObject(std::string_view text, std::string& why) {
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        why = "it is not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        why = "it is not a JSON object";
        return std::nullopt;
    }
    return root;
}

std::optional<Experiment> ReadExperiment(const std::string& name, const Json& value, std::string& why) {
    const auto fail = [&](const std::string& reason) -> std::optional<Experiment> {
        why = "experiment \"" + name + "\": " + reason;
        return std::nullopt;
    };
    if (!value.is_object()) return fail("not an object");
    Experiment experiment;
    std::string reason;
    if (!ReadInt(value, "TotalExperiments", experiment.TotalExperiments, reason)) return fail(reason);
    const auto list = value.find("ExperimentViewedList");
    if (list == value.end() || !list->is_array()) return fail("\"ExperimentViewedList\" is missing or not an array");
    for (const Json& step : *list) {
        if (!step.is_string()) return fail("\"ExperimentViewedList\" holds a value that is not a string");
        experiment.ExperimentViewedList.push_back(step.get<std::string>());
    }
    return experiment;
}

}  // namespace

std::optional<ExperimentProgressData> ParseProgressRecord(std::string_view text, std::string* error) {
    std::string why;
    const auto fail = [&]() -> std::optional<ExperimentProgressData> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::optional<Json> root = ParseObject(text, why);
    if (!root) return fail();
    const Json* experiments = ReadObject(*root, "Experiments", why);
    if (!experiments) return fail();
    ExperimentProgressData record;
    if (!ReadInt(*root, "TotalProgress", record.TotalProgress, why) ||
        !ReadInt(*root, "CurrentTotalCount", record.CurrentTotalCount, why))
        return fail();
    for (const auto& [name, value] : experiments->items()) {
        std::optional<Experiment> experiment = ReadExperiment(name, value, why);
        if (!experiment) return fail();
        record.Experiments[name] = std::move(*experiment);
    }
    return record;
}

namespace {

// A string as a JSON value. Plain text goes straight in; anything else (quotes, controls,
// non-ASCII) through the JSON writer, which also puts U+FFFD for bytes that are not UTF-8
// rather than losing the name.
void AppendString(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        out += Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

// Written straight out rather than through a JSON tree: the record is rewritten after every
// step and grows with every step.
std::string ProgressRecordToJson(const ExperimentProgressData& record) {
    size_t size = 64;
    for (const auto& [name, experiment] : record.Experiments) {
        size += name.size() + 64;
        for (const std::string& step : experiment.ExperimentViewedList) size += step.size() + 3;
    }
    std::string out;
    out.reserve(size);
    out += "{\"Experiments\":{";
    bool firstExperiment = true;
    for (const auto& [name, experiment] : record.Experiments) {
        if (!firstExperiment) out += ',';
        firstExperiment = false;
        AppendString(out, name);
        out += ":{\"TotalExperiments\":" + std::to_string(experiment.TotalExperiments) + ",\"ExperimentViewedList\":[";
        for (size_t i = 0; i < experiment.ExperimentViewedList.size(); ++i) {
            if (i) out += ',';
            AppendString(out, experiment.ExperimentViewedList[i]);
        }
        out += "]}";
    }
    out += "},\"TotalProgress\":" + std::to_string(record.TotalProgress) +
           ",\"CurrentTotalCount\":" + std::to_string(record.CurrentTotalCount) + "}";
    return out;
}

std::optional<ExperimentList> ParseExperimentList(std::string_view text, std::string* error) {
    std::string why;
    const auto fail = [&]() -> std::optional<ExperimentList> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::optional<Json> root = ParseObject(text, why);
    if (!root) return fail();
    const Json* totals = ReadObject(*root, "ExperimentTotals", why);
    if (!totals) return fail();
    ExperimentList list;
    for (const auto& [name, value] : totals->items()) {
        if (!IntValue(value, list.ExperimentTotals[name])) {
            why = "\"ExperimentTotals\": \"" + name + "\" is not a 32-bit integer";
            return fail();
        }
    }
    if (!ReadInt(*root, "TotalExperiments", list.TotalExperiments, why)) return fail();
    return list;
}

std::optional<int> TruncatedPercent(int done, int total) {
    if (total <= 0) return std::nullopt;
    const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.f;
    // Records from outside can hold any counts; the cast must stay defined.
    constexpr float kLimit = 2147483520.f;  // the largest float below 2^31
    if (!(percent < kLimit)) return std::numeric_limits<int>::max();
    if (!(percent > -kLimit)) return std::numeric_limits<int>::min();
    return static_cast<int>(percent);
}

}  // namespace lp
