#pragma once
// Work on a book's page targets given as files — rating page images, building a book's tracker
// data from them, listing a database, finding pages in photos, drawing made-up pages — in plain
// values, so a caller (the `targets` command) needs no OpenCV.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/vision/page_rating.h"
#include "platform/engine/math/vector2.h"

namespace lp::vision {

struct TargetDatabase;
class Detector;

// How well a page will be recognised (see RateImage).
struct ImageRating {
    float stars = 0;    // 0..5 in half stars
    int keypoints = 0;  // strong keypoints found
};

// Why `image` cannot be used as a page or frame (missing, not a PNG/JPEG picture, damaged, too
// small), or empty.
std::string PictureProblem(const std::filesystem::path& image);

struct RatedPageFile {
    std::filesystem::path file;
    std::string problem;  // why the file was not rated, or empty
    PageRating rating;
    std::filesystem::path picture;  // where its picture went
    bool pictureWritten = false;
};

struct RatedBook {
    std::vector<RatedPageFile> files;          // in the order given
    std::vector<LookAlikePages> lookAlikes;    // indices into files
};

// Rates the pages in `images` together, as one book, by trying them (see page_trial.h), and
// writes each page's picture into `pictureDir` as NAME.rating.png (making the folder).
// `progress` is told of each page as its trial starts.
RatedBook RatePageFiles(const std::vector<std::filesystem::path>& images, const std::filesystem::path& pictureDir,
                        const PageTrialOptions& options, const std::function<void(size_t, const std::string&)>& progress = {});

// A book's tracker data made from its page images, on the machine's cores, then written.
class BookTargetsBuilder {
public:
    struct PageImage {
        std::filesystem::path image;
        std::string name;
    };
    struct Page {
        bool read = false;    // the image is a picture (PNG or JPEG)
        std::string problem;  // why a picture that was read cannot be a page
        ImageRating rating;
        bool added = false;   // rated well enough to be a page of the book
        size_t features = 0;  // the page's features made, when added (some may not be kept)
    };

    explicit BookTargetsBuilder(std::string name);
    ~BookTargetsBuilder();

    // Reads and rates each picture, and adds it as a page, printed `widthM` wide, when it has at
    // least `minimumStars`; the pages are added in the order given. `done(finished, i, page)` is
    // called on this thread as each page is made, `finished` counting them (in any order).
    std::vector<Page> AddPages(const std::vector<PageImage>& pages, float widthM, float minimumStars,
                               const std::function<void(size_t finished, size_t index, const Page& page)>& done);
    size_t pageCount() const;
    size_t featureCount() const;  // kept, of all pages
    static size_t featureBudget();  // the most a page keeps
    // Marks the features the pages share, keeps each page to its feature budget and writes
    // dir/NAME.xml and dir/NAME.dat, telling
    // `step` what it is at: what went wrong, or empty.
    std::string Write(const std::filesystem::path& dir, const std::function<void(const std::string& step)>& step = {});

private:
    std::unique_ptr<TargetDatabase> db_;
};

struct TargetSummary {
    std::string name;
    float widthM = 0, heightM = 0;        // printed size
    int imageWidth = 0, imageHeight = 0;  // pixels
    size_t features = 0, sharedFeatures = 0;
    // The CRC-32 of the picture file the page was made from (FileCrc32), when the data keeps it.
    std::optional<std::uint32_t> pictureCrc;
};

struct DatabaseSummary {
    std::string name;
    std::vector<TargetSummary> targets;
};

// The CRC-32 of `file`'s bytes, as tracker data keeps it of a page's picture; nullopt when the
// file cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::filesystem::path& file);

// What the database `xml` (and the .dat beside it) holds; nullopt, with the reason in `error`,
// when it cannot be read.
std::optional<DatabaseSummary> SummariseDatabase(const std::filesystem::path& xml, std::string* error);

// Finds a book's pages in image files, as a still picture (every look).
class PageFinder {
public:
    struct Sighting {
        std::string target;
        std::array<Vector2, 4> corners;  // image pixels: the page's TL, TR, BR, BL
    };
    struct Result {
        std::optional<Sighting> found;
        double ms = 0;  // the detection alone
    };

    PageFinder();
    ~PageFinder();

    // Loads the book's tracker data; false, with the reason in `error`, when it cannot.
    bool Load(const std::filesystem::path& xml, std::string* error);
    // nullopt when `image` is no picture (missing, or not PNG/JPEG).
    std::optional<Result> Find(const std::filesystem::path& image);

private:
    std::unique_ptr<Detector> detector_;
};

// Writes page `index` + 1 of the made-up book GenerateBookPages draws from `seed` into `file`;
// false when it cannot be written.
bool WriteBookPage(const std::filesystem::path& file, uint32_t seed, int width, int height, int index);

}  // namespace lp::vision
