#pragma once
// What `lumipage check` finds, and how it is told: a line per problem for people, or one JSON
// array for editors and CI.
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lp::tools {

enum class Severity { Error, Warning };  // an error breaks the book; a warning may

struct CheckProblem {
    Severity severity = Severity::Error;
    std::string scene;       // the scene's name; "" for the book's tracker data
    std::string file;        // relative to the content folder: scenes/AR.json, tracker/Book.xml
    std::string object;      // the object's path of names, as a reference names it; "" for none
    std::string pointer;     // JSON pointer in `file`; "" for none
    std::string message;
    std::string suggestion;  // the name the author may have meant; "" for none
};

struct CheckReport {
    std::vector<CheckProblem> problems;
    std::vector<std::string> sceneFiles;  // every scene looked at, in order

    void Add(CheckProblem problem) { problems.push_back(std::move(problem)); }
    size_t Count(Severity severity) const;
    // Scene by scene, each in the order of its file (arrays by index, keys by name); the book's
    // other files after them. Problems at the same place keep the order they were found in.
    void Sort();
};

// `scenes/AR.json: error: StarPage/Sun: … (did you mean "Bird"?) [/objects/9/…]`, a line each,
// "ok" for a scene without problems, and a closing count.
void PrintReport(const CheckReport& report, std::ostream& out);
// [{"severity", "scene", "file", "object", "pointer", "message", "suggestion"}, …], "" for what a
// problem does not have.
nlohmann::ordered_json ReportJson(const CheckReport& report);

// The path of names of the object a scene file's JSON pointer is in ("StarPage/Sun" for
// /objects/9/children/2/components/1/audioID), "" when it is in no object.
std::string ObjectPathAt(const nlohmann::json& scene, const std::string& pointer);

}  // namespace lp::tools
