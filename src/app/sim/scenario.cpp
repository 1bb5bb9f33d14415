/*
 * Reads a scenario script from JSON and checks it before it is run, so that a mistake is reported
 * with its place in the file. ReadScenario loads the text and hands it to ParseScenario, which
 * fills in the settings, then looks up each step's key in kSteps and gives its value to CheckStep.
 * Calls and expected fields are checked against the type Registry, so component types must be
 * registered before parsing. Scopes opened with ctx.Enter build the path that errors and steps
 * carry, and the checks count on Fail not returning.
 */
#include "app/sim/scenario.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/engine/codec.h"
#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"
#include "platform/engine/read_context.h"
#include "platform/engine/registry.h"

namespace lp::sim {

namespace {

struct StepEntry {
    const char* key;
    StepKind kind;
};
// Read in both directions: the parser turns a key into its kind, StepName a kind into its key. A
// new kind needs a row here, or its key is refused as unknown, and a case in CheckStep, or its
// value goes unchecked.
constexpr StepEntry kSteps[] = {
    {"frames", StepKind::Frames},   {"seconds", StepKind::Seconds},
    {"call", StepKind::Call},       {"click", StepKind::Click},
    {"type", StepKind::Type},       {"touches", StepKind::Touches},
    {"pinch", StepKind::Pinch},
    {"pause", StepKind::Pause},     {"focus", StepKind::Focus},
    {"expect", StepKind::Expect},   {"track", StepKind::Track},
    {"look", StepKind::Look},       {"noTrackingState", StepKind::NoTrackingState},
    {"backend", StepKind::Backend},
};

// Callers run this first, because their later lookups assume an object that holds the required
// keys. Unknown keys are reported before missing ones, so "scen" written for "scene" is named as
// it was typed and not as a missing "scene".
void RequireKeys(const Json& j, std::initializer_list<const char*> allowed, std::initializer_list<const char*> required,
                 ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object, got " + DescribeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* key : allowed) known |= it.key() == key;
        if (!known) {
            auto scope = ctx.Enter(it.key());
            ctx.Fail("unknown key \"" + it.key() + "\"");
        }
    }
    // A missing key has no place of its own in the file, so the error carries the path of the
    // object around it.
    for (const char* key : required)
        if (!j.contains(key)) ctx.Fail(std::string("missing \"") + key + "\"");
}

// The key must be there, since at throws when it is not. Callers either list it as required or
// test contains first.
void CheckString(const Json& j, const char* key, ReadContext& ctx) {
    auto scope = ctx.Enter(key);
    if (!j.at(key).is_string()) ctx.Fail("expected a string, got " + DescribeJson(j.at(key)));
}

void CheckPathMap(const Json& j, ReadContext& ctx) {
    // An empty map is refused, as it would name no object to look at.
    if (!j.is_object() || j.empty()) ctx.Fail("expected {\"object/path\": true or false, …}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto scope = ctx.Enter(it.key());
        if (!it.value().is_boolean()) ctx.Fail("expected true or false, got " + DescribeJson(it.value()));
    }
}

void CheckCall(const Json& j, ReadContext& ctx) {
    // Has to come before the lookups below: operator[] on a const Json needs the key to exist.
    RequireKeys(j, {"object", "component", "operation", "arg"}, {"object", "component", "operation"}, ctx);
    for (const char* key : {"object", "component", "operation"}) CheckString(j, key, ctx);
    const std::string typeName = j["component"];
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) {
        auto scope = ctx.Enter("component");
        ctx.Fail("unknown component type \"" + typeName + "\"");
    }
    // An absent argument counts as null, so leaving it out and writing "arg": null resolve in the
    // same way.
    const Json arg = j.contains("arg") ? j["arg"] : Json(nullptr);
    const std::string op = j["operation"];
    // Operations can share a name, as the two SetMode forms of MainMenuManager do, so the kind of
    // the argument takes part in the lookup.
    if (!type->ResolveOperation(op, KindOfJson(arg))) {
        // The path points at arg only when the operation exists and an argument was written;
        // otherwise the fault is in the name or in something left out, and operation is the
        // nearest place.
        auto scope = ctx.Enter(type->FindOperations(op).empty() || !j.contains("arg") ? "operation" : "arg");
        if (type->FindOperations(op).empty()) ctx.Fail(typeName + " has no operation \"" + op + "\"");
        ctx.Fail(typeName + "." + op + " does not take " + ArgKindName(KindOfJson(arg)));
    }
}

// Several keys may stand together in one expectation. The value of equals may be of any type, and
// document is accepted here without a look inside.
void CheckExpect(const Json& j, ReadContext& ctx) {
    RequireKeys(j, {"log", "noLog", "active", "exists", "field", "scene", "document"}, {}, ctx);
    if (j.empty()) ctx.Fail("an expectation needs at least one of log, noLog, active, exists, field, scene, document");
    for (const char* key : {"log", "noLog", "scene"})
        if (j.contains(key)) CheckString(j, key, ctx);
    for (const char* key : {"active", "exists"})
        if (j.contains(key)) {
            auto scope = ctx.Enter(key);
            CheckPathMap(j[key], ctx);
        }
    if (j.contains("field")) {
        auto scope = ctx.Enter("field");
        const Json& f = j["field"];
        RequireKeys(f, {"object", "component", "name", "equals"}, {"object", "component", "name", "equals"}, ctx);
        // Must precede the get<std::string> calls below, which would throw a plain JSON exception,
        // without the path, for another type.
        for (const char* key : {"object", "component", "name"}) CheckString(f, key, ctx);
        const TypeInfo* type = Registry::Get().Find(f["component"].get<std::string>());
        auto inner = ctx.Enter("component");
        if (!type) ctx.Fail("unknown component type " + f["component"].dump());
        // FindField covers settings and state alike, so read-only state such as isFading can be
        // expected too.
        if (!type->FindField(f["name"].get<std::string>()))
            ctx.Fail(type->name + " has no setting or state " + f["name"].dump());
    }
}

// Where the scripted tracker's camera is, relative to the tracked page.
void CheckCamera(const Json& j, ReadContext& ctx) {
    // No key is required, so an empty object passes.
    RequireKeys(j, {"distance", "lookAt", "tilt"}, {}, ctx);
    if (j.contains("lookAt")) CheckString(j, "lookAt", ctx);
    if (j.contains("distance")) {
        auto scope = ctx.Enter("distance");
        if (!j["distance"].is_number() || !(j["distance"].get<double>() > 0)) ctx.Fail("expected a distance more than 0");
    }
    if (j.contains("tilt")) {
        auto scope = ctx.Enter("tilt");
        // Both ends are left out: 89.5 and -89.5 pass, 90 and -90 do not.
        if (!j["tilt"].is_number() || std::abs(j["tilt"].get<double>()) >= 90) ctx.Fail("expected a tilt in degrees, between -90 and 90");
    }
}

void CheckStep(StepKind kind, const Json& v, ReadContext& ctx) {
    switch (kind) {
        case StepKind::Frames:
        case StepKind::NoTrackingState:
            // Only JSON integers pass: 3 and 0 do, while 3.0 is parsed as a floating-point number
            // and fails.
            if (!v.is_number_integer() || v.get<int64_t>() < 0) ctx.Fail("expected a whole number of frames ≥ 0");
            break;
        case StepKind::Seconds:
            if (!v.is_number() || v.get<double>() < 0) ctx.Fail("expected a number of seconds ≥ 0");
            break;
        case StepKind::Call: CheckCall(v, ctx); break;
        case StepKind::Click:
        case StepKind::Look:
            if (!v.is_string()) ctx.Fail("expected an object path, got " + DescribeJson(v));
            break;
        case StepKind::Type:
            RequireKeys(v, {"field", "text"}, {"field", "text"}, ctx);
            CheckString(v, "field", ctx);
            CheckString(v, "text", ctx);
            break;
        case StepKind::Touches:
            // An empty list passes, since the loop below then has nothing to refuse.
            if (!v.is_array()) ctx.Fail("expected a list of touches [x, y, dx, dy]");
            for (size_t i = 0; i < v.size(); ++i) {
                auto scope = ctx.Enter(i);
                const Json& t = v[i];
                bool ok = t.is_array() && (t.size() == 2 || t.size() == 4);
                // Also runs when t is not a list; ok is already false by then, and the && keeps it
                // so.
                for (const auto& n : t) ok = ok && n.is_number();
                if (!ok) ctx.Fail("a touch is [x, y] or [x, y, dx, dy]");
            }
            break;
        // The braces confine the scope variable, because a jump to a later case may not pass its
        // initialisation.
        case StepKind::Pinch: {
            RequireKeys(v, {"at", "from", "by", "seconds"}, {"from", "by", "seconds"}, ctx);
            if (v.contains("at")) {
                auto scope = ctx.Enter("at");
                const Json& at = v["at"];
                if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number())
                    ctx.Fail("expected a screen point [x, y]");
            }
            for (const char* key : {"from", "by"}) {
                auto scope = ctx.Enter(key);
                if (!v[key].is_number()) ctx.Fail("expected a number of pixels, got " + DescribeJson(v[key]));
            }
            auto scope = ctx.Enter("seconds");
            if (!v["seconds"].is_number() || !(v["seconds"].get<double>() > 0)) ctx.Fail("expected a number of seconds more than 0");
            // A negative by moves the fingers together, at most until they meet: from 200 with by
            // -200 ends at 0 and passes, by -250 would end at -50 and fails.
            if (v["from"].is_number() && v["by"].is_number() && v["from"].get<double>() + v["by"].get<double>() < 0)
                ctx.Fail("the fingers cannot close past each other (from + by < 0)");
            break;
        }
        case StepKind::Pause:
        case StepKind::Focus:
            if (!v.is_boolean()) ctx.Fail("expected true or false, got " + DescribeJson(v));
            break;
        case StepKind::Expect: CheckExpect(v, ctx); break;
        case StepKind::Track:
            // Null is a real value here and means that nothing is tracked, so an empty name is not
            // accepted as another way to say it.
            if (!v.is_string() && !v.is_null()) ctx.Fail("expected a target name, or null for nothing tracked");
            if (v.is_string() && v.get<std::string>().empty()) ctx.Fail("expected a target name, or null for nothing tracked");
            break;
        case StepKind::Backend: break;  // checked by the systems that bring them
    }
}

}  // namespace

const char* StepName(StepKind kind) {
    for (const auto& entry : kSteps)
        if (entry.kind == kind) return entry.key;
    // Reached only for a kind that has no row in kSteps.
    return "?";
}

// Fails at the first problem, so a Scenario that is returned has passed the checks below. Optional
// keys that are left out keep the defaults of Scenario. The file name serves error messages and is
// kept in the result, while relative paths in the script start from baseDir.
Scenario ParseScenario(const std::string& text, const std::string& file, const std::filesystem::path& baseDir) {
    Scenario s;
    s.file = file;
    ReadContext ctx(file, nullptr);
    const Json j = ParseJsonText(text, file);
    RequireKeys(j, {"content", "scene", "dt", "seed", "trace", "backend", "camera", "screen", "deviceCameras", "permissions", "render", "steps"}, {"content", "scene", "steps"}, ctx);
    CheckString(j, "content", ctx);
    CheckString(j, "scene", ctx);
    // With baseDir "tests/scenarios", "../content" becomes "tests/content"; the folding works on
    // the text alone and does not ask the disk. An absolute path replaces baseDir altogether, as
    // operator/ does.
    s.content = (baseDir / j["content"].get<std::string>()).lexically_normal();
    s.scene = j["scene"];
    if (j.contains("dt")) {
        auto scope = ctx.Enter("dt");
        Codec<double>::Read(s.dt, j["dt"], ctx);
        // A dt of exactly 1 passes and 0 fails.
        if (!(s.dt > 0) || s.dt > 1) ctx.Fail("a frame time is more than 0 and at most 1 second");
    }
    if (j.contains("screen")) {
        auto scope = ctx.Enter("screen");
        const Json& screen = j["screen"];
        if (!screen.is_object()) ctx.Fail("expected { \"width\": pixels, \"height\": pixels, \"dpi\": dots per inch }");
        // A screen is given whole or not at all, so a script cannot mix its own width with a
        // default dpi.
        RequireKeys(screen, {"width", "height", "dpi"}, {"width", "height", "dpi"}, ctx);
        // The pairs tie each key to the member it fills. The codec writes straight into s, and the
        // range is tested on the stored number.
        for (auto [key, out] : {std::pair{"width", &s.screenWidth}, std::pair{"height", &s.screenHeight}}) {
            auto inner = ctx.Enter(key);
            Codec<int>::Read(*out, screen[key], ctx);
            if (*out <= 0) ctx.Fail("expected a number of pixels above 0");
        }
        auto inner = ctx.Enter("dpi");
        Codec<float>::Read(s.screenDpi, screen["dpi"], ctx);
        if (!(s.screenDpi > 0)) ctx.Fail("expected dots per inch above 0");
    }
    if (j.contains("seed")) {
        auto scope = ctx.Enter("seed");
        Codec<uint32_t>::Read(s.seed, j["seed"], ctx);
    }
    if (j.contains("trace")) {
        auto scope = ctx.Enter("trace");
        Codec<std::vector<std::string>>::Read(s.trace, j["trace"], ctx);
        // The options are checked by name here, so that a misspelt one fails with its index and
        // does not just trace nothing.
        for (size_t i = 0; i < s.trace.size(); ++i)
            if (s.trace[i] != "routines" && s.trace[i] != "tweens" && s.trace[i] != "directors") {
                auto item = ctx.Enter(i);
                ctx.Fail("unknown trace option \"" + s.trace[i] + "\" (routines, tweens, directors)");
            }
    }
    // backend and camera are copied as they stand, with no check of their shape at this point.
    if (j.contains("backend")) s.backend = j["backend"];
    if (j.contains("camera")) s.camera = j["camera"];
    if (j.contains("deviceCameras")) {
        auto scope = ctx.Enter("deviceCameras");
        if (!j["deviceCameras"].is_array())
            ctx.Fail("expected a list of cameras {name, isFrontFacing, width, height, rotationAngle, verticallyMirrored, picture}");
        // Done before the loop so that an empty list still counts as given: [] leaves an empty
        // list in s, a missing key leaves no list at all.
        s.deviceCameras.emplace();
        for (size_t i = 0; i < j["deviceCameras"].size(); ++i) {
            auto item = ctx.Enter(i);
            const Json& c = j["deviceCameras"][i];
            RequireKeys(c, {"name", "isFrontFacing", "width", "height", "rotationAngle", "verticallyMirrored", "picture"}, {"name"}, ctx);
            ar::VirtualDeviceSettings device;
            // value() uses its default only when the key is missing and throws when the type is
            // wrong. The catch turns that into a Fail, which adds the file and the camera's index.
            try {
            device.name = c.value("name", "");
            device.isFrontFacing = c.value("isFrontFacing", false);
            device.width = c.value("width", 640);
            device.height = c.value("height", 480);
            device.rotationAngle = c.value("rotationAngle", 0);
            device.verticallyMirrored = c.value("verticallyMirrored", false);
            // Resolved against baseDir in the same way as content; without the key the device
            // keeps its default picture.
            if (c.contains("picture")) device.picture = (baseDir / c["picture"].get<std::string>()).lexically_normal();
            } catch (const nlohmann::json::exception&) {
                ctx.Fail("expected name and picture as text, isFrontFacing and verticallyMirrored as true or false, "
                         "width, height and rotationAngle as whole numbers");
            }
            s.deviceCameras->push_back(std::move(device));
        }
    }
    if (j.contains("render")) {
        auto scope = ctx.Enter("render");
        Codec<bool>::Read(s.render, j["render"], ctx);
    }
    if (j.contains("permissions")) {
        auto scope = ctx.Enter("permissions");
        if (!j["permissions"].is_object()) ctx.Fail("expected an object: permission name → Denied, Granted or ShouldAsk");
        for (auto it = j["permissions"].begin(); it != j["permissions"].end(); ++it) {
            auto item = ctx.Enter(it.key());
            // A value that is not a string matches none of the three names and so ends in the Fail
            // below.
            const std::string state = it.value().is_string() ? it.value().get<std::string>() : "";
            if (state == "Denied") s.permissions.emplace_back(it.key(), ar::PermissionResult::Denied);
            else if (state == "Granted") s.permissions.emplace_back(it.key(), ar::PermissionResult::Granted);
            else if (state == "ShouldAsk") s.permissions.emplace_back(it.key(), ar::PermissionResult::ShouldAsk);
            else ctx.Fail("expected Denied, Granted or ShouldAsk");
        }
    }
    // This scope may stay open to the end of the function because the steps are read last; the
    // settings above close theirs with their blocks.
    auto scope = ctx.Enter("steps");
    if (!j["steps"].is_array()) ctx.Fail("expected a list of steps");
    const Json& steps = j["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        auto item = ctx.Enter(i);
        const Json& step = steps[i];
        // {"track": …, "camera": …} is the one step with a companion key.
        if (!step.is_object() || step.empty() || (step.size() > 1 && !(step.size() == 2 && step.contains("track") && step.contains("camera"))))
            ctx.Fail("a step is an object with one key, e.g. {\"frames\": 3}");
        // In a step with two keys the first one met may be "camera", so "track" is asked for by
        // name. A step with "camera" alone keeps that key, which has no row in kSteps, and is
        // refused as unknown.
        const std::string key = step.contains("track") ? "track" : step.begin().key();
        const StepEntry* entry = nullptr;
        for (const auto& candidate : kSteps)
            if (key == candidate.key) entry = &candidate;
        if (!entry) ctx.Fail("unknown step \"" + key + "\"");
        {
            // The extra block closes this scope before the camera's opens, so that the camera's
            // path lies beside the track key and not beneath it.
            auto inner = ctx.Enter(key);
            CheckStep(entry->kind, step[key], ctx);
        }
        if (step.contains("camera")) {
            auto inner = ctx.Enter("camera");
            // Indexing "track" is sound here, because a step that has a camera but no track was
            // refused above.
            if (step["track"].is_null()) ctx.Fail("a camera needs a tracked target");
            CheckCamera(step["camera"], ctx);
        }
        // The scope of the key is closed by now, so the stored path names the step by its index. A
        // track step is stored whole to keep its camera with it; the others store just the value
        // under their key.
        s.steps.push_back({entry->kind, ctx.Path(), entry->kind == StepKind::Track ? step : step[key]});
    }
    return s;
}

Scenario ReadScenario(const std::filesystem::path& path) {
    // Binary mode passes the bytes to the parser unchanged, without newline translation on
    // platforms that do it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path.string(), "", "cannot open the file");
    std::ostringstream text;
    text << in.rdbuf();
    // The script's own folder becomes baseDir, so its relative paths do not depend on the working
    // directory.
    return ParseScenario(text.str(), path.string(), path.parent_path());
}

}  // namespace lp::sim
