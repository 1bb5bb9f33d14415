#pragma once
// The one kind of error content loading reports: which file, where in it (a JSON pointer such
// as /objects/0/components/1/usesReticle), what is wrong and, for a name that matched nothing,
// the near name the author may have meant.
#include <stdexcept>
#include <string>

namespace lp {

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string jsonPath, std::string problem, std::string suggestion = {})
        : std::runtime_error(Format(file, jsonPath, problem, suggestion)),
          file_(std::move(file)), jsonPath_(std::move(jsonPath)), problem_(std::move(problem)), suggestion_(std::move(suggestion)) {}

    const std::string& file() const { return file_; }
    const std::string& jsonPath() const { return jsonPath_; }
    const std::string& problem() const { return problem_; }
    const std::string& suggestion() const { return suggestion_; }  // "" when there is none
    // "file: at /path: problem", without the suggestion: for a problem of one file reported
    // where another names it.
    std::string Located() const {
        return (file_.empty() ? "" : file_ + ": ") + (jsonPath_.empty() ? "" : "at " + jsonPath_ + ": ") + problem_;
    }

private:
    static std::string Format(const std::string& file, const std::string& path, const std::string& problem,
                              const std::string& suggestion) {
        std::string out = file.empty() ? std::string("<input>") : file;
        out += ": ";
        if (!path.empty()) out += "at " + path + ": ";
        out += problem;
        if (!suggestion.empty()) out += " (did you mean \"" + suggestion + "\"?)";
        return out;
    }
    std::string file_, jsonPath_, problem_, suggestion_;
};

}  // namespace lp
