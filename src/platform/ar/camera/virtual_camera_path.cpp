/*
 * Checks, samples, reads and writes the keys of a camera path. One field table serves the reader,
 * the writer and the list of names in the unknown-field message, so the JSON names cannot drift
 * apart. ReadPathJson applies the same per-key check as ProblemWithPath, but reports the failure
 * at its place in the JSON. PathAt checks nothing and relies on times that never go back.
 */
#include "platform/ar/camera/virtual_camera_path.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/codec.h"
#include "platform/engine/read_context.h"

namespace lp::vision {

namespace {

// A new PathKey number needs an entry here, a range check in ProblemWithPathKey and a line in
// PathAt; without the last it would jump at each key instead of moving.
struct KeyFields {
    static void Describe(StructFields<PathKey>& f) {
        f.Field("time", &PathKey::time)
            .Field("page", &PathKey::page)
            .Field("distance", &PathKey::distance)
            .Field("tilt", &PathKey::tilt)
            .Field("heading", &PathKey::heading)
            .Field("roll", &PathKey::roll)
            .Field("aim", &PathKey::aim)
            .Field("blurLength", &PathKey::blurLength)
            .Field("blurAngle", &PathKey::blurAngle)
            .Field("focusBlur", &PathKey::focusBlur)
            .Field("noise", &PathKey::noise)
            .Field("gain", &PathKey::gain)
            .Field("offset", &PathKey::offset)
            .Field("gradient", &PathKey::gradient)
            .Field("gradientAngle", &PathKey::gradientAngle)
            .Field("handFraction", &PathKey::handFraction)
            .Field("handAt", &PathKey::handAt);
    }
    static const StructFields<PathKey>& Get() {
        // Built on the first call and then shared; C++ makes the initialisation of a local static
        // thread-safe.
        static const StructFields<PathKey> fields = [] {
            StructFields<PathKey> f;
            Describe(f);
            return f;
        }();
        return fields;
    }
};

std::string FieldNames() {
    std::string names;
    for (const auto& entry : KeyFields::Get().entries()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Computed in double and narrowed to float only at the end.
Vector2 Lerp(const Vector2& a, const Vector2& b, double t) {
    return {static_cast<float>(Lerp(a.x, b.x, t)), static_cast<float>(Lerp(a.y, b.y, t))};
}

}  // namespace

// Returns the first problem found. Finiteness is tested before the ranges because NaN < 0 is
// false, so a NaN would slip through a plain range test. The number of pages is unknown here, so a
// page index that is too high is left to the camera.
std::string ProblemWithPathKey(const PathKey& key) {
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(key.time) || key.time < 0) return "time must be 0 or more seconds";
    if (key.page < -1) return "page must be a page index, or -1 for none";
    if (!finite(key.distance) || key.distance <= 0) return "distance must be more than 0 metres";
    if (!finite(key.tilt) || key.tilt < 0 || key.tilt >= 89) return "tilt must be 0 or more and below 89 degrees";
    if (!finite(key.heading) || !finite(key.roll) || !finite(key.blurAngle) || !finite(key.gradientAngle))
        return "angles must be finite numbers";
    if (!std::isfinite(key.aim.x) || !std::isfinite(key.aim.y) || !std::isfinite(key.handAt.x) || !std::isfinite(key.handAt.y))
        return "aim and handAt must be finite page fractions";
    if (!finite(key.blurLength) || key.blurLength < 0) return "blurLength must be 0 or more pixels";
    if (!finite(key.focusBlur) || key.focusBlur < 0) return "focusBlur must be 0 or more pixels";
    if (!finite(key.noise) || key.noise < 0) return "noise must be 0 or more";
    if (!finite(key.gain) || key.gain < 0 || !finite(key.offset)) return "gain must be 0 or more and offset finite";
    if (!finite(key.gradient) || std::fabs(key.gradient) > 1) return "gradient must be between -1 and 1";
    if (!finite(key.handFraction) || key.handFraction < 0 || key.handFraction > 1) return "handFraction must be between 0 and 1";
    return {};
}

std::string ProblemWithPath(const std::vector<PathKey>& path) {
    if (path.empty()) return "the path has no keys";
    for (size_t i = 0; i < path.size(); ++i) {
        const std::string problem = ProblemWithPathKey(path[i]);
        if (!problem.empty()) return "path key " + std::to_string(i) + ": " + problem;
        // Equal times are allowed: they make a cut.
        if (i > 0 && path[i].time < path[i - 1].time)
            return "path key " + std::to_string(i) + ": time goes back (" + std::to_string(path[i].time) + " s after " +
                   std::to_string(path[i - 1].time) + " s)";
    }
    return {};
}

PathKey PathAt(const std::vector<PathKey>& path, double time) {
    if (path.empty()) return {};
    // The last key at or before `time`: of two keys with the same time (a cut) the later wins.
    size_t k = 0;
    while (k + 1 < path.size() && path[k + 1].time <= time) ++k;
    // With keys at 0, 2, 2 and 5 s, time 2 selects the third key, while 1.9 still moves from the
    // first towards the second.
    const PathKey& a = path[k];
    // Covers a time on the key itself, before the first key or after the last. The key comes back
    // unchanged, with its own time rather than the one asked for.
    if (k + 1 == path.size() || time <= a.time) return a;
    const PathKey& b = path[k + 1];
    // The divisor cannot be zero: the search stopped because b is later than `time`, and `time` is
    // later than a. Keys at 1 and 3 s asked for 1.5 s give t = 0.25, so distances 0.4 and 0.8 give
    // 0.5.
    const double t = (time - a.time) / (b.time - a.time);
    // Starting from a copy keeps a's page until b's time is reached, as a page index cannot be
    // blended.
    PathKey out = a;
    out.time = time;
    out.distance = Lerp(a.distance, b.distance, t);
    out.tilt = Lerp(a.tilt, b.tilt, t);
    out.heading = Lerp(a.heading, b.heading, t);
    out.roll = Lerp(a.roll, b.roll, t);
    out.aim = Lerp(a.aim, b.aim, t);
    out.blurLength = Lerp(a.blurLength, b.blurLength, t);
    out.blurAngle = Lerp(a.blurAngle, b.blurAngle, t);
    out.focusBlur = Lerp(a.focusBlur, b.focusBlur, t);
    out.noise = Lerp(a.noise, b.noise, t);
    out.gain = Lerp(a.gain, b.gain, t);
    out.offset = Lerp(a.offset, b.offset, t);
    out.gradient = Lerp(a.gradient, b.gradient, t);
    out.gradientAngle = Lerp(a.gradientAngle, b.gradientAngle, t);
    out.handFraction = Lerp(a.handFraction, b.handFraction, t);
    out.handAt = Lerp(a.handAt, b.handAt, t);
    return out;
}

std::vector<PathKey> ReadPathJson(const nlohmann::json& json, const std::string& file) {
    ReadContext ctx(file, nullptr);
    if (!json.is_array()) ctx.Fail("expected a path: an array of keys, got " + DescribeJson(json));
    if (json.empty()) ctx.Fail("the path has no keys");
    std::vector<PathKey> path;
    path.reserve(json.size());
    // Holds the defaults until the first key has been read.
    PathKey previous;
    for (size_t i = 0; i < json.size(); ++i) {
        auto keyScope = ctx.Enter(i);
        const nlohmann::json& j = json[i];
        if (!j.is_object()) ctx.Fail("expected a path key (an object), got " + DescribeJson(j));
        if (!j.contains("time")) ctx.Fail("a path key needs a \"time\"");
        // Fields left out carry over: noise 4 on the first key stays 4 on the following ones until
        // a key sets it again.
        PathKey key = previous;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto fieldScope = ctx.Enter(it.key());
            const auto& entries = KeyFields::Get().entries();
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return it.key() == e.name; });
            if (entry == entries.end()) ctx.Fail("unknown field \"" + it.key() + "\" (expected one of " + FieldNames() + ")");
            entry->read(key, it.value(), ctx);
        }
        // Checked once all fields are in, so inherited and new values are judged together.
        const std::string problem = ProblemWithPathKey(key);
        if (!problem.empty()) ctx.Fail(problem);
        if (i > 0 && key.time < previous.time) {
            auto timeScope = ctx.Enter("time");
            ctx.Fail("time goes back (" + std::to_string(key.time) + " s after " + std::to_string(previous.time) + " s)");
        }
        path.push_back(key);
        previous = key;
    }
    return path;
}

// Every field is written for every key, so no key in the output leans on the one before it. An
// empty path becomes an empty array, which ReadPathJson refuses.
nlohmann::json WritePathJson(const std::vector<PathKey>& path) {
    nlohmann::json out = nlohmann::json::array();
    for (const PathKey& key : path) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& entry : KeyFields::Get().entries()) j[entry.name] = entry.write(key);
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace lp::vision
