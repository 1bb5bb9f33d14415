/*
 * Turns progress records and experiment lists from JSON text into structs, and records back into
 * text. Parsing goes through ParseFirstValue, which checks the nesting and tolerates text after
 * the first value. For a record, a Reader then gathers warnings and marks what was left out, so
 * that a partly damaged record still yields its readable part. The experiment list is stricter:
 * one bad count refuses it whole. Both take their numbers through the same lenient conversion,
 * which accepts whole-valued floats and numeric text but no value outside the range of int.
 */
#include "app/account/progress_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "platform/engine/json_text.h"

namespace lp {

namespace {

// Ordered, so a record's experiments keep the order they were written in.
using Json = nlohmann::ordered_json;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number written as text: surrounding spaces and a leading "+" allowed, nothing else after it.
std::optional<double> NumberInText(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // from_chars does not accept a leading "+", so one is removed here; "+80" gives 80, while
    // "++80" and "+ 80" are refused by the next line.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || IsSpace(text.front())) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" is caught by comparing
    // `end`. It also reads "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <class J>
std::optional<double> AnyNumberOf(const J& value) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and those
    // above the int64 maximum would come out wrong through the signed branch.
    if (value.is_number_unsigned()) return static_cast<double>(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.template get<std::int64_t>());
    if (value.is_number_float()) {
        const double v = value.template get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (value.is_string()) return NumberInText(value.template get_ref<const std::string&>());
    return std::nullopt;
}

template <class J>
std::optional<int> AnyWholeNumberOf(const J& value) {
    // Integers are taken as they are: a double would round the largest int64 values.
    if (value.is_number_unsigned()) {
        const auto v = value.template get<std::uint64_t>();
        // Compared in 64 bits before narrowing; a bare cast could turn 4294967297 into 1.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.template get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    // Only floats and text still get a value here: 33.0 and "33" both give 33, while 33.5 fails
    // because its truncation differs. The range is tested before the cast, since casting an
    // out-of-range double to int is undefined.
    const std::optional<double> number = AnyNumberOf(value);
    if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

// Reading one record: the reasons it cannot be had, and the leniencies it needed.
struct Reader {
    // Set only when the text yields no record; lesser problems go into `notes` and reading
    // continues.
    std::string why;
    ProgressRecordNotes notes;

    void Warn(std::string warning) { notes.warnings.push_back(std::move(warning)); }
    // Use this rather than Warn whenever stored content is lost: `incomplete` is what makes
    // ProgressManager keep the original text beside the record.
    void LeaveOut(std::string warning) {
        notes.incomplete = true;
        Warn(std::move(warning));
    }

    // A missing member is not an error here: the caller decides what it counts as.
    std::optional<int> Int(const Json& object, const char* member, const std::string& where) {
        const auto found = object.find(member);
        if (found == object.end()) return std::nullopt;
        // A true integer that fits is returned without a warning. One that does not, such as
        // 3000000000, skips the else branch and is left out below. The text "80" is accepted, but
        // with a warning that it was read as 80.
        if (found->is_number_integer()) {
            if (std::optional<int> v = AnyWholeNumberOf(*found)) return v;
        } else if (std::optional<int> v = AnyWholeNumberOf(*found)) {
            Warn(where + "\"" + member + "\" " + found->dump() + " read as " + std::to_string(*v));
            return v;
        }
        LeaveOut(where + "\"" + member + "\" " + found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                 " is not a whole number; left out");
        return std::nullopt;
    }

    // Null only when the value is not an object. A missing or wrong step list still gives an
    // experiment, with no steps and with its percent if that can be read.
    std::optional<Experiment> ReadExperiment(const std::string& name, const Json& value) {
        const std::string where = "experiment \"" + name + "\": ";
        if (!value.is_object()) {
            LeaveOut(where + "not an object; left out");
            return std::nullopt;
        }
        Experiment experiment;
        const auto list = value.find("ExperimentViewedList");
        if (list == value.end() || !list->is_array()) {
            LeaveOut(where + "\"ExperimentViewedList\" is missing or not an array; no steps read");
        } else {
            for (const Json& step : *list) {
                if (step.is_string()) {
                    experiment.ExperimentViewedList.push_back(step.get<std::string>());
                } else {
                    LeaveOut(where + "a step that is not text (" + step.dump() + ") is left out");
                }
            }
        }
        if (std::optional<int> percent = Int(value, "TotalExperiments", where)) {
            // When the member is present but unreadable, Int has already noted it and the percent
            // stays 0. Only a truly absent member reaches the warning below, and it does not make
            // the record incomplete, as no stored value was lost.
            experiment.TotalExperiments = *percent;
        } else if (!value.contains("TotalExperiments")) {
            Warn(where + "\"TotalExperiments\" is missing; 0 until its next step");
        }
        return experiment;
    }
};

// The first JSON value of the text; what follows it is a warning, not a failure.
std::optional<Json> ParseFirstValue(std::string_view text, Reader& reader) {
    // Tested on the raw text, before any tree is built from it.
    if (!JsonNestingWithin(text)) {
        reader.why = JsonTooDeepReason();
        return std::nullopt;
    }
    // With exceptions switched off, a failed parse returns a discarded value. This call demands
    // that the whole text be one value.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!root.is_discarded()) return root;
    // Not one value: perhaps a value with something after it.
    std::istringstream in{std::string(text)};
    // Stream extraction stops after the first value. For {"Experiments":{}} x, the strict parse
    // above fails, this one returns the object, and the x is noted as left out.
    try {
        in >> root;
    } catch (const nlohmann::json::exception&) {
        reader.why = "it is not valid JSON";
        return std::nullopt;
    }
    reader.LeaveOut("text after the record is left out");
    return root;
}

// Hands out only the reason, which is empty on success. The reader's notes end here, so extra text
// after a list raises no warning with the caller.
std::optional<Json> ParseObject(std::string_view text, std::string& why) {
    Reader reader;
    std::optional<Json> root = ParseFirstValue(text, reader);
    if (root && !root->is_object()) {
        reader.why = "it is not a JSON object";
        root.reset();
    }
    why = reader.why;
    return root;
}

}  // namespace

std::optional<int> WholeNumberOf(const nlohmann::json& value) { return AnyWholeNumberOf(value); }
std::optional<int> WholeNumberOf(const nlohmann::ordered_json& value) { return AnyWholeNumberOf(value); }
std::optional<double> NumberOf(const nlohmann::json& value) { return AnyNumberOf(value); }

std::optional<ExperimentProgressData> ParseProgressRecord(std::string_view text, std::string* error,
                                                          ProgressRecordNotes* notes) {
    Reader reader;
    // `error` is written only on failure and `notes` only on success, so a caller should look at
    // the result before either of them.
    const auto fail = [&]() -> std::optional<ExperimentProgressData> {
        if (error) *error = reader.why;
        return std::nullopt;
    };
    const std::optional<Json> root = ParseFirstValue(text, reader);
    if (!root) return fail();
    if (!root->is_object()) {
        reader.why = "it is not a JSON object";
        return fail();
    }
    const auto experiments = root->find("Experiments");
    if (experiments == root->end() || !experiments->is_object()) {
        reader.why = experiments == root->end() ? "\"Experiments\" is missing" : "\"Experiments\" is not an object";
        return fail();
    }
    ExperimentProgressData record;
    int stepsListed = 0;
    for (const auto& [name, value] : experiments->items()) {
        if (std::optional<Experiment> experiment = reader.ReadExperiment(name, value)) {
            // The size is capped at 16777216 before the cast, so a huge list cannot overflow int
            // in the conversion.
            stepsListed += static_cast<int>(std::min<size_t>(experiment->ExperimentViewedList.size(), 1 << 24));
            record.Experiments[name] = std::move(*experiment);
        }
    }
    if (std::optional<int> percent = reader.Int(*root, "TotalProgress", "")) {
        record.TotalProgress = *percent;
    } else if (!root->contains("TotalProgress")) {
        reader.Warn("\"TotalProgress\" is missing; 0 until the next step");
    }
    if (std::optional<int> count = reader.Int(*root, "CurrentTotalCount", "")) {
        record.CurrentTotalCount = *count;
    } else {
        // Reached both when the count is absent and when it is unreadable; lists of 3 and 2 steps
        // give 5. In the unreadable case Int has also marked the record incomplete.
        record.CurrentTotalCount = stepsListed;
        reader.Warn("\"CurrentTotalCount\" counted from the step lists: " + std::to_string(stepsListed));
    }
    if (notes) *notes = std::move(reader.notes);
    return record;
}

namespace {

// A string as a JSON value. Plain text goes straight in; anything else (quotes, controls,
// non-ASCII) through the JSON writer, which also puts U+FFFD for bytes that are not UTF-8
// rather than losing the name.
void AppendString(std::string& out, const std::string& text) {
    // The cast to unsigned matters where char is signed: bytes from 0x80 up would otherwise be
    // negative.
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
    // An estimate to avoid regrowing the string. Each step adds two quotes and a comma, hence 3,
    // and the fixed text and percent around an experiment's name fit in 64. Escaped characters may
    // exceed it, and then the string simply grows.
    size_t size = 64;
    for (const auto& [name, experiment] : record.Experiments) {
        size += name.size() + 64;
        for (const std::string& step : experiment.ExperimentViewedList) size += step.size() + 3;
    }
    std::string out;
    out.reserve(size);
    // One experiment "A" with one step "s1" comes out as
    // {"Experiments":{"A":{"TotalExperiments":50,"ExperimentViewedList":["s1"]}},"TotalProgress":10,"CurrentTotalCount":1}.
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
    const auto totals = root->find("ExperimentTotals");
    if (totals == root->end() || !totals->is_object()) {
        why = totals == root->end() ? "\"ExperimentTotals\" is missing" : "\"ExperimentTotals\" is not an object";
        return fail();
    }
    ExperimentList list;
    for (const auto& [name, value] : totals->items()) {
        // "12" and 12.0 pass as 12; 12.5 makes the whole list fail, so no caller gets a list with
        // some counts missing.
        const std::optional<int> steps = WholeNumberOf(value);
        if (!steps) {
            why = "\"ExperimentTotals\": \"" + name + "\" is not a 32-bit integer";
            return fail();
        }
        list.ExperimentTotals[name] = *steps;
    }
    const auto total = root->find("TotalExperiments");
    // The end test guards the dereference. The total is taken as written and is not compared with
    // the sum of the counts above.
    const std::optional<int> steps = total == root->end() ? std::nullopt : WholeNumberOf(*total);
    if (!steps) {
        why = total == root->end() ? "\"TotalExperiments\" is missing" : "\"TotalExperiments\" is not a 32-bit integer";
        return fail();
    }
    list.TotalExperiments = *steps;
    return list;
}

// 2 of 3 gives 66.67 and so 66; 5 of 5 gives 100. The result is not held to 100: 6 of 5 gives 120.
std::optional<int> TruncatedPercent(int done, int total) {
    if (total <= 0) return std::nullopt;
    const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.f;
    // Records from outside can hold any counts; the cast must stay defined.
    constexpr float kLimit = 2147483520.f;  // the largest float below 2^31
    // Example: 2147483647 of 1 would be about 2.1e11 percent, so the largest int is returned
    // instead.
    if (!(percent < kLimit)) return std::numeric_limits<int>::max();
    if (!(percent > -kLimit)) return std::numeric_limits<int>::min();
    return static_cast<int>(percent);
}

}  // namespace lp
