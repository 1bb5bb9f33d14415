/*
 * Gathers the problems of a whole book into one report, prints it and turns it into an exit code.
 * Loading the book reports each scene's own problems, and the checks after it compare what the
 * loaded scenes hold.
 */
#include "tools/content_check.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "tools/book_checks.h"
#include "tools/checked_scene.h"
#include "tools/first_scene.h"
#include "tools/tracker_check.h"

namespace lp::tools {

int CheckContent(const std::filesystem::path& content, const CheckOptions& options, std::ostream& out) {
    CheckReport report;
    std::error_code ec;
    // Without the folder there is nothing to load, so this is the sole problem reported.
    if (!std::filesystem::is_directory(content / "scenes", ec)) {
        report.Add({Severity::Error, "", "", "", "", content.string() + " has no scenes folder (scenes/NAME.json)", {}});
    } else {
        const CheckedBook book(content, report);
        CheckSceneNames(book, report);
        CheckNames(book, report);
        CheckGazeItems(book, report);
        CheckPageControls(book, report);
        CheckPlaces(book, report);
        CheckMeshes(book, report);
        CheckTrackerData(book, report);
        // FindFirstScene falls back on the front name, so stems are sorted again: by file name
        // "a-b.json" comes before "a.json", but by stem "a" comes before "a-b".
        std::vector<std::string> names;
        for (const auto& scene : book.scenes()) names.push_back(scene->name);
        std::sort(names.begin(), names.end());
        if (const FirstScene opening = FindFirstScene(content, names); !opening.problem.empty())
            report.Add({Severity::Error, "", "book.json", "", "", opening.problem, {}});
    }
    report.Sort();
    if (options.json) out << ReportJson(report).dump(2) << "\n";
    else PrintReport(report, out);
    return report.Count(Severity::Error) ? 2 : 0;
}

}  // namespace lp::tools
