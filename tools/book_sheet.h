#pragma once
// One printed sheet of a book: where a page goes on the paper, at its set size when it fits,
// and how the sheet is drawn (the page, a thin cutting line around it, a caption under it).
#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>

namespace lp::tools {

inline constexpr double kPointsPerMm = 72 / 25.4;

struct Paper {
    std::string_view name;   // as --paper names it
    std::string_view label;  // as people write it
    double widthMm = 0, heightMm = 0;
};

// nullopt for a name that is not a4, letter or a3.
std::optional<Paper> FindPaper(std::string_view name);

// Millimetres from the sheet's top-left corner.
struct SheetLayout {
    double x = 0, y = 0, widthMm = 0, heightMm = 0;  // the page as printed
    double scale = 1;                                // printed size over its set size; 1 when it fits
    double captionBaselineMm = 0;
};

// The page, `widthMm` x `heightMm` as set in the tracker data, and its caption centred on the
// paper inside the margins a printer can reach; shrunk, its aspect kept, when they do not hold it.
SheetLayout LayOutSheet(const Paper& paper, double widthMm, double heightMm);

// Draws the sheet on `cr`, whose units are points (a PDF page's own), `picture` stretched over
// the page's place.
void DrawSheet(cairo_t* cr, const SheetLayout& sheet, cairo_surface_t* picture, const std::string& caption);

}  // namespace lp::tools
