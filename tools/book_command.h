#pragma once
// `lumipage book print`: a content folder's pages as a PDF to print, each page at the size its
// tracker data is set for, on a sheet of its own, so the printed book is the one the player knows.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace lp::tools {

struct PrintBookOptions {
    std::filesystem::path content;
    std::filesystem::path pdf = "book.pdf";
    std::string paper = "a4";
};

// Exit codes: 0 written, 2 bad input (each problem printed on `err`, and the PDF's file left as it was).
int PrintBook(const PrintBookOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lp::tools
