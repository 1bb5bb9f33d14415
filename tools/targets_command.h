#pragma once
// `lumipage targets`: make a book's tracker data from its page images, rate pages for how well
// they will be recognised, list what a database holds, and run detection on photos.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace lp::tools {

struct BuildTargetsOptions {
    std::vector<std::filesystem::path> pages;
    std::string name;
    double widthMm = 210;
    std::filesystem::path outDir;
};

// Exit codes: 0 done, 2 bad input (each problem printed, nothing written).
int BuildTargets(const BuildTargetsOptions& options, std::ostream& out, std::ostream& err);
struct RateTargetsOptions {
    std::vector<std::filesystem::path> images;
    std::filesystem::path pictureDir = "ratings";  // NAME.rating.png for each page
    double widthMm = 210;                          // the printed width the trials assume
};

// Rates the pages together, as one book, by letting a virtual camera try them. Exit codes: 0
// every page rated, 2 a page could not be read (the others are still rated).
int RateTargets(const RateTargetsOptions& options, std::ostream& out, std::ostream& err);
int InspectTargets(const std::filesystem::path& xml, std::ostream& out, std::ostream& err);
// 0 when every image was read (found or not), 2 when the database or an image could not be read.
// Writes `count` made-up pages of one book (page1.png, page2.png, …) into `outDir`, to try the
// tracker with before a real book's pages exist.
int SampleBook(int count, uint32_t seed, int width, const std::filesystem::path& outDir, std::ostream& out, std::ostream& err);
int DetectTargets(const std::filesystem::path& xml, const std::vector<std::filesystem::path>& images, bool json,
                  std::ostream& out, std::ostream& err);

}  // namespace lp::tools
