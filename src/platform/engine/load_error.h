#pragma once
// The one kind of error content loading reports: which file, where in it (a JSON pointer such
// as /objects/0/components/1/usesReticle) and what is wrong.
#include <stdexcept>
#include <string>

namespace lp {

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string jsonPath, std::string problem)
        : std::runtime_error(Format(file, jsonPath, problem)),
          file_(std::move(file)), jsonPath_(std::move(jsonPath)), problem_(std::move(problem)) {}

    const std::string& file() const { return file_; }
    const std::string& jsonPath() const { return jsonPath_; }
    const std::string& problem() const { return problem_; }

private:
    static std::string Format(const std::string& file, const std::string& path, const std::string& problem) {
        std::string out = file.empty() ? std::string("<input>") : file;
        out += ": ";
        if (!path.empty()) out += "at " + path + ": ";
        return out + problem;
    }
    std::string file_, jsonPath_, problem_;
};

}  // namespace lp
