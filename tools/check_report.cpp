/*
 * Sorts, counts and prints the problems collected in a CheckReport, as text or as JSON, and finds
 * the names of the objects a JSON pointer passes through. Sort and PrintReport build the same
 * order of files, the scenes first and then the others as first met. Neither output sorts by
 * itself, so Sort has to be called beforehand for problems to come in the order of their files.
 * Pointers are split by one helper, for comparing and for naming alike.
 */
#include "tools/check_report.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>

namespace lp::tools {

namespace {

const char* SeverityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

std::string Counted(size_t count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// "/objects/9/children" gives "objects", "9" and "children"; "" gives nothing, and so does text
// that does not begin with a slash.
std::vector<std::string> Segments(const std::string& pointer) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < pointer.size() && pointer[at] == '/') {
        const size_t next = pointer.find('/', at + 1);
        out.push_back(pointer.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next == std::string::npos ? pointer.size() : next;
    }
    return out;
}

// JSON pointers in the order of the file: numbers as numbers, an object's own keys first.
bool PointerBefore(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = Segments(a), y = Segments(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] == y[i]) continue;
        // Fewer than ten digits always fit an unsigned long, so the stoul below cannot throw;
        // longer runs are compared as keys.
        auto number = [](const std::string& s) {
            return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
        };
        // Puts "/objects/9" before "/objects/10", which comparing text would turn around.
        if (number(x[i]) && number(y[i])) return std::stoul(x[i]) < std::stoul(y[i]);
        // An object's keys in the order they are written in (and the loader lists them).
        static const std::vector<std::string> order{"name", "active", "tag", "layer", "transform", "components", "children"};
        // A key not in the list gets the rank past its end, so such keys follow the known ones and
        // are ordered among themselves by the text comparison below. Adding a key to the list
        // moves its problems forward.
        const auto rank = [&](const std::string& key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
        if (rank(x[i]) != rank(y[i])) return rank(x[i]) < rank(y[i]);
        return x[i] < y[i];
    }
    // One pointer is the start of the other, so the shorter goes first: a problem of the object
    // itself before those inside it. Equal pointers give false, as a sort's comparison must.
    return x.size() < y.size();
}

}  // namespace

void CheckReport::Sort() {
    std::vector<std::string> files = sceneFiles;  // then the others, as first found
    for (const CheckProblem& p : problems)
        if (std::find(files.begin(), files.end(), p.file) == files.end()) files.push_back(p.file);
    // Each problem's file was added to the list above if it was not there, so the search always
    // finds it.
    auto rank = [&](const std::string& file) { return std::find(files.begin(), files.end(), file) - files.begin(); };
    // Stable, because problems with the same file and pointer compare equal and have to stay in
    // the order they were added.
    std::stable_sort(problems.begin(), problems.end(), [&](const CheckProblem& a, const CheckProblem& b) {
        if (a.file != b.file) return rank(a.file) < rank(b.file);
        return PointerBefore(a.pointer, b.pointer);
    });
}

size_t CheckReport::Count(Severity severity) const {
    return static_cast<size_t>(
        std::count_if(problems.begin(), problems.end(), [&](const CheckProblem& p) { return p.severity == severity; }));
}

void PrintReport(const CheckReport& report, std::ostream& out) {
    std::vector<std::string> files = report.sceneFiles;
    // A file outside the scenes gets in only by having a problem, so the "ok" line below is for
    // scenes alone.
    for (const CheckProblem& p : report.problems)
        if (std::find(files.begin(), files.end(), p.file) == files.end()) files.push_back(p.file);
    for (const std::string& file : files) {
        bool any = false;
        for (const CheckProblem& p : report.problems) {
            if (p.file != file) continue;
            any = true;
            out << (p.file.empty() ? "book" : p.file) << ": " << SeverityName(p.severity) << ": ";
            if (!p.object.empty()) out << p.object << ": ";
            out << p.message;
            if (!p.suggestion.empty()) out << " (did you mean \"" << p.suggestion << "\"?)";
            if (!p.pointer.empty()) out << " [" << p.pointer << "]";
            out << "\n";
        }
        if (!any) out << file << ": ok\n";
    }
    // The closing line counts scenes looked at, not files with problems: "3 scenes checked: 1
    // error, 0 warnings".
    const size_t errors = report.Count(Severity::Error), warnings = report.Count(Severity::Warning);
    out << Counted(report.sceneFiles.size(), "scene") << " checked: ";
    if (!errors && !warnings) out << "no problems\n";
    else out << Counted(errors, "error") << ", " << Counted(warnings, "warning") << "\n";
}

nlohmann::ordered_json ReportJson(const CheckReport& report) {
    // The ordered kind keeps the keys as written below; the plain json type would sort them by
    // name.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const CheckProblem& p : report.problems)
        out.push_back(nlohmann::ordered_json{{"severity", SeverityName(p.severity)},
                       {"scene", p.scene},
                       {"file", p.file},
                       {"object", p.object},
                       {"pointer", p.pointer},
                       {"message", p.message},
                       {"suggestion", p.suggestion}});
    return out;
}

// Walks down the pointer two segments at a time, adding a name for each object passed. For
// /objects/9/children/2/components/1/audioID it takes "objects" 9 and "children" 2, then stops at
// "components", which gives "StarPage/Sun".
std::string ObjectPathAt(const nlohmann::json& scene, const std::string& pointer) {
    const std::vector<std::string> segments = Segments(pointer);
    const nlohmann::json* list = scene.is_object() && scene.contains("objects") ? &scene["objects"] : nullptr;
    std::string path;
    // Pairs of "objects" (then "children") and an index, as deep as they go.
    for (size_t i = 0; list && i + 1 < segments.size(); i += 2) {
        if (segments[i] != (i == 0 ? "objects" : "children")) break;
        const std::string& index = segments[i + 1];
        if (index.empty() || !std::all_of(index.begin(), index.end(), [](unsigned char c) { return std::isdigit(c); })) break;
        const size_t n = std::stoul(index);
        // An index the scene does not have ends the walk, and the names found so far are still
        // returned.
        if (!list->is_array() || n >= list->size()) break;
        const nlohmann::json& object = (*list)[n];
        // An object without a text name still takes its place in the path, as "(object 2)", so the
        // depth stays right.
        const bool named = object.is_object() && object.contains("name") && object["name"].is_string();
        path += (path.empty() ? "" : "/") + (named ? object["name"].get<std::string>() : "(object " + index + ")");
        // Without children the list becomes null, which ends the loop.
        list = object.is_object() && object.contains("children") ? &object["children"] : nullptr;
    }
    return path;
}

}  // namespace lp::tools
