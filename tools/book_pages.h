#pragma once
// The pages of a content folder's book, as its tracker data lists them, each with the picture
// it was made from: CONTENT/tracker/NAME.xml's targets and CONTENT/pages/TARGET.png or .jpg.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lp::tools {

struct BookPage {
    std::string target;
    std::filesystem::path trackerData;  // the .xml that lists it
    std::filesystem::path image;
    double widthMm = 0, heightMm = 0;   // its printed size
    int imageWidth = 0, imageHeight = 0;  // the picture's size when the tracker data was made
};

// The pictures in CONTENT/pages/ (.png, .jpg or .jpeg) by their names without the extension.
std::map<std::string, std::vector<std::filesystem::path>> PagePictures(const std::filesystem::path& content);

// Every target of every tracker data file, by file name, in the file's order; nullopt, each
// problem printed on `err` (a line naming the file), when the tracker data is missing or
// damaged or a page has no picture, or two.
std::optional<std::vector<BookPage>> FindBookPages(const std::filesystem::path& content, std::ostream& err);

}  // namespace lp::tools
