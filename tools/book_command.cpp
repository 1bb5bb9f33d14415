/*
 * Turns a content folder's pages into a PDF with one sheet a page. The paper and the page list are
 * settled before anything touches the disk; then each picture is read, laid out and drawn on a
 * cairo PDF surface, whose bytes pass through a callback into a scratch file. A bad picture stops
 * the drawing but not the reading of those after it. The scratch file takes the PDF's place only
 * once cairo has finished and both cairo and the stream report success, so the surface has to be
 * finished before the commit.
 */
#include "tools/book_command.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "tools/book_pages.h"
#include "tools/book_sheet.h"
#include "tools/page_picture.h"

namespace lp::tools {

namespace {

// "210", "197.3": millimetres to a tenth, as a person writes them.
std::string Mm(double mm) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << mm;
    std::string s = text.str();
    // Rounding has happened by now, so 209.96 arrives as "210.0" and leaves as "210", while 197.32
    // stays "197.3".
    if (s.ends_with(".0")) s.resize(s.size() - 2);
    return s;
}

// Whole percent, rounded down: a page shrunk at all never reads "100 %".
int Percent(double scale) { return static_cast<int>(std::floor(scale * 100)); }

// Both forms ask for 100 %, since a shrunk page must not be scaled a second time by the printer. A
// page set 250 mm wide but laid out at 200 mm reads "200 mm wide here, 80 % of its set 250 mm".
std::string Caption(const BookPage& page, const SheetLayout& sheet) {
    if (sheet.scale >= 1) return page.target + " — print at 100 %, " + Mm(page.widthMm) + " mm wide";
    return page.target + " — print at 100 %: " + Mm(sheet.widthMm) + " mm wide here, " + std::to_string(Percent(sheet.scale)) +
           " % of its set " + Mm(page.widthMm) + " mm";
}

// The PDF goes to a scratch file beside its place, renamed there once whole; dropped otherwise.
class PendingFile {
public:
    explicit PendingFile(std::filesystem::path file) : file_(std::move(file)), scratch_(file_) {
        scratch_ += ".tmp" + std::to_string(::getpid());  // the pid keeps two writers apart
        std::error_code ignored;
        // A failure here needs no report of its own: without the folder the open below fails, and
        // the stream keeps that state until Commit looks at it.
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
        stream_.open(scratch_, std::ios::binary | std::ios::trunc);
    }
    // Covers each way out without a commit, a failed rename included: the scratch file goes and
    // whatever stood at the PDF's own path stays.
    ~PendingFile() {
        if (committed_) return;
        stream_.close();
        std::error_code ignored;
        std::filesystem::remove(scratch_, ignored);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    std::ofstream& stream() { return stream_; }
    // False, with the reason, when the file could not be written whole.
    bool Commit(std::string* error) {
        // Closing flushes what is still buffered, so a full disk may show only here; the stream is
        // tested after the close for that reason.
        stream_.close();
        if (!stream_) {
            *error = "cannot write " + file_.string() + " (through " + scratch_.string() + ")";
            return false;
        }
        std::error_code ec;
        // Scratch and target share a folder, so this is a rename within one file system, which
        // replaces an older PDF in one step.
        std::filesystem::rename(scratch_, file_, ec);
        if (ec) {
            *error = "cannot write " + file_.string() + ": " + ec.message();
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    // The order of these two matters: the constructor moves its argument into `file_` and then
    // copies `file_` into `scratch_`, and members are initialised as declared.
    std::filesystem::path file_, scratch_;
    std::ofstream stream_;
    bool committed_ = false;
};

// cairo hands over the PDF in pieces as it produces them. An error returned here sticks to the
// surface as its status, which PrintBook reads after finishing it.
cairo_status_t WriteToStream(void* stream, const unsigned char* data, unsigned int length) {
    auto& out = *static_cast<std::ofstream*>(stream);
    out.write(reinterpret_cast<const char*>(data), length);
    return out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A picture of another shape than the one the tracker data was made from is likely another page.
bool SameShape(int width, int height, const BookPage& page) {
    // Only the proportions count, not the resolution: for data made from 1000x1414, a 2000x2828
    // picture passes, while 1000x1300 is about 9 % off and draws the warning.
    const double aspect = double(width) / height, expected = double(page.imageWidth) / page.imageHeight;
    return std::abs(aspect / expected - 1) < 0.01;
}

}  // namespace

int PrintBook(const PrintBookOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<Paper> paper = FindPaper(options.paper);
    if (!paper) {
        err << "book print: --paper must be a4, letter or a3, got \"" << options.paper << "\"\n";
        return 2;
    }
    const std::optional<std::vector<BookPage>> pages = FindBookPages(options.content, err);
    if (pages && pages->empty()) err << (options.content / "tracker").string() << ": the tracker data lists no pages\n";
    if (!pages || pages->empty()) {
        err << "book print: nothing written\n";
        return 2;
    }

    // Declared before the surface so that it is destroyed after it: the surface holds a pointer to
    // this stream and may write to it until it is finished.
    PendingFile pdf(options.pdf);
    CairoSurface document(cairo_pdf_surface_create_for_stream(WriteToStream, &pdf.stream(), paper->widthMm * kPointsPerMm,
                                                              paper->heightMm * kPointsPerMm),
                          cairo_surface_destroy);
    cairo_t* cr = cairo_create(document.get());
    bool ok = true;
    size_t shrunk = 0;
    for (size_t i = 0; i < pages->size(); ++i) {
        const BookPage& page = (*pages)[i];
        err << "book print: " << i + 1 << "/" << pages->size() << " " << page.target << "  " << Mm(page.widthMm) << " x "
            << Mm(page.heightMm) << " mm  " << page.image.filename().string() << "\n";
        std::string problem;
        const CairoSurface picture = ReadPagePicture(page.image, &problem);
        if (!picture) {
            err << problem << "\n";
            ok = false;
        }
        if (!ok) continue;  // the remaining pictures are still read, to name every bad one at once

        const int width = cairo_image_surface_get_width(picture.get()), height = cairo_image_surface_get_height(picture.get());
        // Only a warning: the picture is still drawn, stretched to the size the tracker data sets.
        if (!SameShape(width, height, page))
            err << "book print: warning: " << page.image.string() << " is " << width << "x" << height << ", but the tracker data of "
                << page.target << " was made from a " << page.imageWidth << "x" << page.imageHeight
                << " picture: it may be another page, which the player will not know\n";
        const SheetLayout sheet = LayOutSheet(*paper, page.widthMm, page.heightMm);
        if (sheet.scale < 1) {
            err << "book print: warning: " << page.target << " (" << Mm(page.widthMm) << " x " << Mm(page.heightMm)
                << " mm) does not fit inside the margins of " << paper->label << ": printed at " << Percent(sheet.scale) << " % ("
                << Mm(sheet.widthMm) << " mm wide)\n";
            ++shrunk;
        }
        DrawSheet(cr, sheet, picture.get(), Caption(page, sheet));
        // Emits the sheet and leaves a blank one for the next page.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Writes out the rest of the PDF through WriteToStream. The status check and the commit must
    // come after it, or the file would lack its end; the surface object itself stays alive, so its
    // status can still be read.
    cairo_surface_finish(document.get());
    if (!ok) {
        err << "book print: nothing written\n";
        return 2;
    }
    std::string problem;
    if (const cairo_status_t status = cairo_surface_status(document.get()); status != CAIRO_STATUS_SUCCESS)
        problem = "cannot write " + options.pdf.string() + ": " + cairo_status_to_string(status);
    // Commit is skipped when cairo has already failed, so the first reason is the one printed and
    // the scratch file is dropped.
    if (!problem.empty() || !pdf.Commit(&problem)) {
        err << "book print: " << problem << "\n";
        return 2;
    }
    if (shrunk)
        err << "book print: warning: the player will not see a shrunk page at its set size (it will seem farther away than it "
               "is); a larger --paper, or tracker data made with a smaller --width-mm, prints every page at 100 %\n";
    out << "wrote " << options.pdf.string() << ": " << pages->size() << (pages->size() == 1 ? " page" : " pages") << " on "
        << paper->label << "; print it at 100 % (actual size, no fit to page)\n";
    return 0;
}

}  // namespace lp::tools
