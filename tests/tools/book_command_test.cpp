// `lumipage book print`: every page of a book's tracker data on a sheet of its own, drawn at its
// set size in its own colours, and on bad input a message naming the file with no PDF written.
#include "tools/book_command.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/ar/vision/target_tools.h"
#include "platform/render/png.h"
#include "support/case_name.h"
#include "support/temp_content.h"
#include "tools/book_pages.h"
#include "tools/book_sheet.h"
#include "tools/page_picture.h"
#include "tools/targets_command.h"

namespace lp::tools {
namespace {

// Binary mode keeps the bytes as they are, which PDF contents need. A missing file gives an empty
// string.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Moves on by one character after each hit, so overlapping matches count too: "aaa" holds "aa"
// twice.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The sheets' sizes, in points, as a PDF lists its pages' MediaBoxes.
std::vector<std::string> MediaBoxes(const std::string& pdf) {
    std::vector<std::string> boxes;
    // A page object and the page tree's /Type /Pages both match this search; the 12-character
    // comparison skips the tree. The box text starts 12 characters after the match, the length of
    // "/MediaBox [ ". It works only on PDFs whose objects are written uncompressed with this
    // spacing.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
        if (pdf.compare(at, 12, "/Type /Pages") == 0) continue;
        const size_t box = pdf.find("/MediaBox [ ", at), end = pdf.find(" ]", box);
        if (box == std::string::npos || end == std::string::npos) break;
        boxes.push_back(pdf.substr(box + 12, end - box - 12));
    }
    return boxes;
}

// A book of three made-up pages: page1 (PNG) and page2 (JPEG) of Book.xml set 150 mm wide, and
// page3 of Wall.xml set 300 mm wide, more than A4 holds. Made once, copied for each test.
class PrintBookTest : public ::testing::Test {
protected:
    // Building tracker data is done once for the suite. The pictures are 400x566, so 150 mm wide
    // means about 212 mm high, and 300 mm wide about 424 mm, which A4 and Letter cannot hold.
    static void SetUpTestSuite() {
        book_ = new test::TempContent;
        const auto pages = book_->root() / "pages";
        std::filesystem::create_directories(pages);
        const char* files[] = {"page1.png", "page2.jpg", "page3.png"};
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(vision::WriteBookPage(pages / files[i], 7, 400, 566, i));
        Track("Book", {pages / files[0], pages / files[1]}, 150);
        Track("Wall", {pages / files[2]}, 300);
    }
    static void TearDownTestSuite() { delete book_; }
    static void Track(const std::string& name, std::vector<std::filesystem::path> pages, double widthMm) {
        std::ostringstream quiet;
        ASSERT_EQ(BuildTargets({std::move(pages), name, widthMm, book_->root() / "tracker"}, quiet, quiet), 0) << quiet.str();
    }
    // Each test works on its own copy, so it may spoil pages or tracker data without touching the
    // shared book.
    void SetUp() override {
        for (const char* folder : {"pages", "tracker"})
            std::filesystem::copy(book_->root() / folder, content_.root() / folder, std::filesystem::copy_options::recursive);
        // Output gets its own folder, so counting the files there shows whether scratch files were
        // left.
        std::filesystem::create_directories(outFolder());
    }
    std::filesystem::path outFolder() const { return content_.root() / "out"; }
    // The streams are members and keep growing, so after several calls they hold the messages of
    // all of them.
    int Print(const std::string& paper = "a4") {
        return PrintBook({content_.root(), outFolder() / "book.pdf", paper}, out_, err_);
    }

    static inline test::TempContent* book_ = nullptr;
    test::TempContent content_;
    std::ostringstream out_, err_;
};

TEST_F(PrintBookTest, PrintsEveryTargetOfEveryTrackerFileOnASheetOfItsOwn) {
    std::ostringstream quiet;
    const auto pages = FindBookPages(content_.root(), quiet);
    ASSERT_TRUE(pages) << quiet.str();
    std::vector<std::string> names;
    // The names are compared in order: the targets of Book come before that of Wall.
    for (const BookPage& page : *pages) names.push_back(page.target + " " + page.image.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"page1 page1.png", "page2 page2.jpg", "page3 page3.png"}));
    EXPECT_NEAR((*pages)[0].widthMm, 150, 0.01);
    EXPECT_NEAR((*pages)[2].widthMm, 300, 0.01);

    // Sizes in points, 72 to the inch: A4 is 210 / 25.4 * 72 = 595.275591 wide, and Letter 8.5 *
    // 72 = 612.
    for (const auto& [paper, mediaBox] : {std::pair{"a4", "0 0 595.275591 841.889764"}, {"letter", "0 0 612 792"}}) {
        ASSERT_EQ(Print(paper), 0) << err_.str();
        const std::string pdf = ReadText(outFolder() / "book.pdf");
        ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
        EXPECT_EQ(MediaBoxes(pdf), std::vector<std::string>(3, mediaBox)) << paper;
        // DCTDecode is the PDF filter for JPEG data. Exactly one means the two PNG pages were not
        // turned into JPEGs.
        EXPECT_EQ(Count(pdf, "/DCTDecode"), 1u) << "page2's JPEG goes in as it is";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outFolder()), {}), 1) << "no scratch file left";
    }
    EXPECT_NE(out_.str().find("3 pages on Letter"), std::string::npos) << out_.str();
    // Only the wide page is shrunk, and the warning says what that costs.
    EXPECT_EQ(err_.str().find("page1 (150"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("warning: page3 (300 x"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("will not see a shrunk page at its set size"), std::string::npos) << err_.str();
}

TEST_F(PrintBookTest, APictureOfAnotherShapeThanItsTrackerDataIsPrintedWithAWarning) {
    // Swaps the sides of page1 to 566x400 after the tracker data was made from 400x566. The
    // mismatch costs a warning, and the exit code stays 0.
    ASSERT_TRUE(vision::WriteBookPage(content_.root() / "pages/page1.png", 7, 566, 400, 0));
    EXPECT_EQ(Print(), 0) << err_.str();
    EXPECT_NE(err_.str().find("page1.png is 566x400, but the tracker data of page1 was made from a 400x566 picture"),
              std::string::npos) << err_.str();
}

TEST(PagePicture, KeepsItsColoursAndAJpegItsOwnBytes) {
    test::TempContent folder;
    // Two RGBA pixels, opaque red and blue at alpha 128.
    const uint8_t redThenHalfBlue[] = {255, 0, 0, 255, 0, 0, 255, 128};
    ASSERT_TRUE(render::WritePng(folder.root() / "two.png", 2, 1, redThenHalfBlue, nullptr));
    std::string error;
    const CairoSurface png = ReadPagePicture(folder.root() / "two.png", &error);
    ASSERT_TRUE(png) << error;
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png.get()));
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // Cairo stores colour multiplied by alpha: 255 * 128 / 255 = 128, so blue and alpha are both
    // 0x80.
    EXPECT_EQ(pixels[1], 0x80000080u) << "premultiplied";
    const unsigned char* bytes = nullptr;
    unsigned long length = 0;
    // Cairo sets the pointer to null when no JPEG data is attached, as must be so for a picture
    // read from a PNG.
    cairo_surface_get_mime_data(png.get(), CAIRO_MIME_TYPE_JPEG, &bytes, &length);
    EXPECT_EQ(bytes, nullptr);

    ASSERT_TRUE(vision::WriteBookPage(folder.root() / "page.jpg", 1, 200, 283, 0));
    const CairoSurface jpeg = ReadPagePicture(folder.root() / "page.jpg", &error);
    ASSERT_TRUE(jpeg) << error;
    cairo_surface_get_mime_data(jpeg.get(), CAIRO_MIME_TYPE_JPEG, &bytes, &length);
    // The attached data is as long as the file, so the JPEG was not encoded again at another size.
    EXPECT_EQ(length, std::filesystem::file_size(folder.root() / "page.jpg"));
}

// The sheet drawn onto pixels, 2 per millimetre: where the page's (red) picture lands.
struct Drawn {
    double left = 0, top = 0, width = 0, height = 0;  // mm
    double inkBottom = 0;                              // the lowest ink on the sheet: the caption's
};

// Draws a plain red page through LayOutSheet and DrawSheet, then finds it again by colour, so the
// tests measure what was really drawn and not the numbers of the layout.
Drawn DrawAt2PxPerMm(const Paper& paper, double widthMm, double heightMm) {
    constexpr double kPxPerMm = 2;
    const int w = static_cast<int>(paper.widthMm * kPxPerMm), h = static_cast<int>(paper.heightMm * kPxPerMm);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // As finely drawn as a real page, 3 px/mm: its edges blur by a fraction of a millimetre only.
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(widthMm * 3),
                                                          static_cast<int>(heightMm * 3));
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Turns points into pixels: a millimetre is kPointsPerMm points and so ends up 2 pixels long.
    cairo_scale(cr, kPxPerMm / kPointsPerMm, kPxPerMm / kPointsPerMm);  // DrawSheet draws in points
    DrawSheet(cr, LayOutSheet(paper, widthMm, heightMm), picture, "page — print at 100 %");
    cairo_destroy(cr);
    cairo_surface_flush(sheet);

    // The bounds start inside out. If no red is found, right stays -1 and left stays w, the width
    // comes out negative and the size checks fail.
    int left = w, right = -1, top = h, bottom = -1, inkBottom = -1;
    const unsigned char* rows = cairo_image_surface_get_data(sheet);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The stride counts bytes and may be more than w * 4, so the row is found in bytes
            // before the cast to pixels.
            const uint32_t p = reinterpret_cast<const uint32_t*>(rows + y * cairo_image_surface_get_stride(sheet))[x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (r > 200 && g < 60 && b < 60) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                                               bottom = std::max(bottom, y);
            // Needs all three channels dark, which leaves out white paper and the red page, whose
            // red channel is high. What remains is the caption, including fairly dark smoothed
            // edges.
            if (r < 200 && g < 200 && b < 200) inkBottom = std::max(inkBottom, y);
        }
    cairo_surface_destroy(picture);
    cairo_surface_destroy(sheet);
    // The bounds include their last pixel, hence the + 1: columns 60 to 359 are 300 pixels, or 150
    // mm.
    return {left / kPxPerMm, top / kPxPerMm, (right + 1 - left) / kPxPerMm, (bottom + 1 - top) / kPxPerMm,
            (inkBottom + 1) / kPxPerMm};
}

struct SheetCase {
    const char* paper;
    double widthMm, heightMm;
    double printedWidthMm;  // the set width, or what the paper holds inside 5 mm margins
};

class DrawnSheet : public ::testing::TestWithParam<SheetCase> {};

// The tolerances of 0.5 to 1 mm allow for pixels of half a millimetre and blurred edges.
TEST_P(DrawnSheet, ThePageLandsAtItsSizeCentredWithItsCaptionUnder) {
    const SheetCase& c = GetParam();
    const Paper paper = *FindPaper(c.paper);
    const Drawn drawn = DrawAt2PxPerMm(paper, c.widthMm, c.heightMm);
    EXPECT_NEAR(drawn.width, c.printedWidthMm, 1.0);
    EXPECT_NEAR(drawn.height, c.printedWidthMm * c.heightMm / c.widthMm, 1.0) << "aspect kept";
    // Equal space left and right: a 150 mm page on A4 starts at (210 - 150) / 2 = 30 mm.
    EXPECT_NEAR(drawn.left, (paper.widthMm - c.printedWidthMm) / 2, 1.0);
    EXPECT_GE(drawn.top, 5 - 0.5) << "inside the margins";
    EXPECT_GT(drawn.inkBottom, drawn.top + drawn.height + 2) << "a caption under the page";
    EXPECT_LE(drawn.inkBottom, paper.heightMm - 5 + 0.5) << "inside the margins";
}

// The last two cases do not fit A4. 300x200 is limited by the width, 210 less two margins of 5,
// and prints 200 wide and about 133 high. 100x400 is limited by the height: 279 mm remain after
// the margins and the caption, so the width is 100 * 279 / 400 = 69.75.
INSTANTIATE_TEST_SUITE_P(Papers, DrawnSheet, ::testing::Values(
    SheetCase{"a4", 150, 212, 150},
    SheetCase{"letter", 150, 212, 150},
    SheetCase{"a3", 210, 297.15, 210},        // a full A4 page, at its size on A3
    SheetCase{"a4", 300, 200, 200},           // too wide: as wide as A4 inside its margins
    SheetCase{"a4", 100, 400, 100 * 279 / 400.0}));  // too tall: as tall as A4 holds with the caption

// One way to spoil a good book and the message it must cause. spoil is a plain function pointer,
// so the lambdas given for it cannot capture anything.
struct BadBook {
    const char* what;
    void (*spoil)(const std::filesystem::path& content);
    const char* message;  // after the content folder's path
};

// Takes the copied book and Print from PrintBookTest and adds the parameter, which a fixture not
// derived from TestWithParam gets through WithParamInterface.
class PrintBadBook : public PrintBookTest, public ::testing::WithParamInterface<BadBook> {};

TEST_P(PrintBadBook, NamesTheFileAndLeavesTheEarlierPdf) {
    // An earlier result is put in place first, so the test can tell an untouched file from one
    // that was emptied, replaced or deleted by the failed run.
    std::ofstream(outFolder() / "book.pdf") << "an earlier book";
    GetParam().spoil(content_.root());
    EXPECT_EQ(Print(), 2);
    EXPECT_NE(err_.str().find(content_.root().string() + GetParam().message), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("nothing written"), std::string::npos) << err_.str();
    EXPECT_EQ(ReadText(outFolder() / "book.pdf"), "an earlier book");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outFolder()), {}), 1) << "no scratch file left";
    EXPECT_TRUE(out_.str().empty()) << out_.str();
}

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Each case changes one thing in an otherwise good book, so the message can be traced to that
// change. Messages for damaged files name the file itself; those for missing or doubled ones name
// the folder searched.
INSTANTIATE_TEST_SUITE_P(Inputs, PrintBadBook, ::testing::Values(
    BadBook{"MissingPicture", [](const auto& c) { std::filesystem::remove(c / "pages/page2.jpg"); },
            "/pages: no picture of page2 (page2.png, .jpg or .jpeg)"},
    BadBook{"UnreadablePicture", [](const auto& c) { Write(c / "pages/page3.png", "not a picture"); },
            "/pages/page3.png: not a readable PNG or JPEG image"},
    BadBook{"TwoPictures", [](const auto& c) { std::filesystem::copy(c / "pages/page1.png", c / "pages/page1.jpeg"); },
            "/pages: two pictures of page1 (page1.jpeg, page1.png)"},
    BadBook{"NoTrackerData", [](const auto& c) { std::filesystem::remove_all(c / "tracker"); }, "/tracker: no tracker data"},
    BadBook{"DamagedTrackerData", [](const auto& c) { Write(c / "tracker/Wall.dat", "not tracker data"); }, "/tracker/Wall.dat: "}),
    test::CaseName());

}  // namespace
}  // namespace lp::tools
