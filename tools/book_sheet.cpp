/*
 * Places one page and its caption on a sheet of paper and draws them with cairo. A paper from
 * FindPaper feeds LayOutSheet, which is plain arithmetic in millimetres, and its result feeds
 * DrawSheet, which scales the context once so that the same numbers serve as coordinates.
 */
#include "tools/book_sheet.h"

#include <algorithm>
#include <array>

namespace lp::tools {

namespace {

constexpr std::array<Paper, 3> kPapers{{{"a4", "A4", 210, 297}, {"letter", "Letter", 215.9, 279.4}, {"a3", "A3", 297, 420}}};

// Most home printers reach within 3-5 mm of the paper's edge.
constexpr double kMarginMm = 5;
// Held in millimetres, 3.175, because the text is drawn in a context already scaled to them.
constexpr double kCaptionSizeMm = 9 / kPointsPerMm;  // 9 pt
constexpr double kCaptionBaselineMm = 6;             // below the page
constexpr double kCaptionBandMm = 8;                 // the caption's room under the page, descenders and all
// A hairline a cutter can follow, drawn just outside the page so none of the page is lost.
constexpr double kCutLineMm = 0.2;

}  // namespace

std::optional<Paper> FindPaper(std::string_view name) {
    const auto found = std::find_if(kPapers.begin(), kPapers.end(), [name](const Paper& p) { return p.name == name; });
    if (found == kPapers.end()) return std::nullopt;
    return *found;
}

SheetLayout LayOutSheet(const Paper& paper, double widthMm, double heightMm) {
    const double roomWidth = paper.widthMm - 2 * kMarginMm;
    const double roomHeight = paper.heightMm - 2 * kMarginMm - kCaptionBandMm;
    SheetLayout sheet;
    // The 1.0 keeps a small page from being enlarged. On A4 the room is 200 x 279, so a 250 x 300
    // page gets min(1, 0.8, 0.93) = 0.8: 200 x 240 at x 5, y 24.5, with the caption's baseline at
    // 270.5.
    sheet.scale = std::min({1.0, roomWidth / widthMm, roomHeight / heightMm});
    sheet.widthMm = widthMm * sheet.scale;
    sheet.heightMm = heightMm * sheet.scale;
    sheet.x = (paper.widthMm - sheet.widthMm) / 2;
    sheet.y = (paper.heightMm - sheet.heightMm - kCaptionBandMm) / 2;
    sheet.captionBaselineMm = sheet.y + sheet.heightMm + kCaptionBaselineMm;
    return sheet;
}

void DrawSheet(cairo_t* cr, const SheetLayout& sheet, cairo_surface_t* picture, const std::string& caption) {
    cairo_save(cr);
    cairo_scale(cr, kPointsPerMm, kPointsPerMm);

    cairo_save(cr);
    cairo_translate(cr, sheet.x, sheet.y);
    // One unit is now one picture pixel: 1000 pixels over 200 mm are 0.2 mm each. The inner save
    // and restore keep this scale off the line and the caption.
    cairo_scale(cr, sheet.widthMm / cairo_image_surface_get_width(picture),
                sheet.heightMm / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);

    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, kCutLineMm);
    // A stroke is centred on its path, so moving the path out by half the line's width puts its
    // inner edge on the page's edge.
    cairo_rectangle(cr, sheet.x - kCutLineMm / 2, sheet.y - kCutLineMm / 2, sheet.widthMm + kCutLineMm,
                    sheet.heightMm + kCutLineMm);
    cairo_stroke(cr);

    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kCaptionSizeMm);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, caption.c_str(), &extents);
    // The ink starts x_bearing away from the pen, so that is taken off too: centre 105, bearing 1
    // and width 50 start the pen at 79 and the ink at 80, ending at 130.
    cairo_move_to(cr, sheet.x + sheet.widthMm / 2 - extents.x_bearing - extents.width / 2, sheet.captionBaselineMm);
    cairo_show_text(cr, caption.c_str());

    cairo_restore(cr);
}

}  // namespace lp::tools
