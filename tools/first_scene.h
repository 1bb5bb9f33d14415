#pragma once
// The scene a book opens on: the one its book.json names ({ "firstScene": "Splash" }), else the
// first of its scenes by name.
#include <filesystem>
#include <string>
#include <vector>

namespace lp::tools {

struct FirstScene {
    std::string name;     // empty when `problem` says why there is none
    std::string problem;  // what is wrong with book.json, or empty
};

// `scenes` are the book's scene names, sorted.
FirstScene FindFirstScene(const std::filesystem::path& content, const std::vector<std::string>& scenes);

}  // namespace lp::tools
