#pragma once
// `lumipage check`: everything that would break a book, found before it is printed or played:
// every problem of every scene (each located by its object's path and its JSON pointer), and
// what only the whole book shows (tracker data, scene and audio names, gaze items).
#include <filesystem>
#include <iosfwd>

namespace lp::tools {

struct CheckOptions {
    bool json = false;  // one JSON array of the problems instead of lines
};

// Exit codes: 0 no errors (warnings perhaps), 2 errors.
int CheckContent(const std::filesystem::path& content, const CheckOptions& options, std::ostream& out);

}  // namespace lp::tools
