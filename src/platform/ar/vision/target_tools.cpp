/*
 * Turns picture files and tracker data on disk into plain result structs, keeping cv::Mat and the
 * tracker's own types behind the calls. Building a book goes in two stages: AddPages rates
 * pictures on several threads and gathers the good ones in the builder's database, then Write
 * marks, trims and stores what has gathered. The trial rating and the database summary keep
 * nothing between calls, while a PageFinder holds a detector that Load must fill before Find can
 * name a page. Failures in reading or making a page mostly come back as text or an empty result,
 * not as exceptions.
 */
#include "platform/ar/vision/target_tools.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/picture_file.h"
#include "platform/ar/vision/page_trial.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/target_data_crc.h"

namespace lp::vision {

namespace {

cv::Mat ReadColourImage(const std::filesystem::path& path, std::uint32_t* crc = nullptr) {
    return ReadPictureFile(path, nullptr, crc);
}

ImageRating Plain(const FeatureRating& rating) { return {rating.stars, rating.keypoints}; }

}  // namespace

// The decoded picture is thrown away; only the reason ReadPictureFile leaves in `problem` matters,
// and it stays empty when there is none.
std::string PictureProblem(const std::filesystem::path& image) {
    std::string problem;
    ReadPictureFile(image, &problem);
    return problem;
}

RatedBook RatePageFiles(const std::vector<std::filesystem::path>& images, const std::filesystem::path& pictureDir,
                        const PageTrialOptions& options, const std::function<void(size_t, const std::string&)>& progress) {
    RatedBook book;
    std::vector<TrialPage> pages;
    // Unreadable files get an entry in book.files but no trial, so trial indices and file indices
    // drift apart. With three files of which the second cannot be read, fileOf is {0, 2}, and
    // trial page 1 is file 2.
    std::vector<size_t> fileOf;  // per page tried
    for (const std::filesystem::path& image : images) {
        RatedPageFile& file = book.files.emplace_back();
        file.file = image;
        cv::Mat picture = ReadPictureFile(image, &file.problem);
        if (picture.empty()) continue;
        fileOf.push_back(book.files.size() - 1);
        pages.push_back({image.stem().string(), std::move(picture)});
    }
    if (pages.empty()) return book;
    const BookTrial trial = TryPages(pages, options, [&](size_t page, const std::string& name) {
        if (progress) progress(fileOf[page], name);
    });
    // A folder that cannot be made does not throw: the ratings are still returned, and the failed
    // picture writes show in pictureWritten.
    std::error_code ec;
    std::filesystem::create_directories(pictureDir, ec);
    std::vector<std::string> taken;
    for (size_t p = 0; p < pages.size(); ++p) {
        RatedPageFile& file = book.files[fileOf[p]];
        file.rating = trial.pages[p];
        // Pages from different folders may share a name; each keeps a picture of its own.
        std::string name = pages[p].name;
        // Checks against the names already given out, suffixed ones included. Stems p1, p1 and
        // p1-2 become p1, p1-2 and p1-2-2, so no picture overwrites another from this run.
        for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n) name = pages[p].name + "-" + std::to_string(n);
        taken.push_back(name);
        file.picture = pictureDir / (name + ".rating.png");
        try {
            file.pictureWritten = cv::imwrite(file.picture.string(), trial.pictures[p]);
        } catch (const cv::Exception&) {
            file.pictureWritten = false;
        }
    }
    // The trial numbers its pages without the skipped files, so both ends go through fileOf: with
    // fileOf {0, 2}, the pair (0, 1) becomes (0, 2).
    for (LookAlikePages pair : trial.lookAlikes) {
        pair.first = fileOf[pair.first];
        pair.second = fileOf[pair.second];
        book.lookAlikes.push_back(pair);
    }
    return book;
}

BookTargetsBuilder::BookTargetsBuilder(std::string name) : db_(std::make_unique<TargetDatabase>()) {
    db_->name = std::move(name);
}

// Defined here, where TargetDatabase is complete; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
BookTargetsBuilder::~BookTargetsBuilder() = default;

std::vector<BookTargetsBuilder::Page> BookTargetsBuilder::AddPages(
    const std::vector<PageImage>& pages, float widthM, float minimumStars,
    const std::function<void(size_t finished, size_t index, const Page& page)>& done) {
    std::vector<Page> made(pages.size());
    // One slot per input page, so workers finishing in any order never touch the same element, and
    // the pages can be added in input order afterwards.
    std::vector<std::optional<TargetRecord>> records(pages.size());
    std::mutex lock;
    std::condition_variable finished;
    std::deque<size_t> ready;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic counter deals each index to exactly one worker; a worker stops once it draws
        // one past the end.
        for (size_t i; (i = next++) < pages.size();) {
            std::uint32_t crc = 0;
            const cv::Mat picture = ReadColourImage(pages[i].image, &crc);
            Page& page = made[i];
            page.read = !picture.empty();
            if (page.read) {
                try {
                    page.rating = Plain(RateImage(picture, false));
                    // A page below the minimum keeps its rating with `added` false and `problem`
                    // empty, which tells it from one that failed with an exception.
                    if (page.rating.stars >= minimumStars) {
                        records[i] = BuildTarget(picture, pages[i].name, widthM);
                        records[i]->pictureCrc = crc;
                        page.added = true;
                        page.features = records[i]->keypoints.size();
                    }
                } catch (const std::exception& e) {
                    page.problem = e.what();
                }
            }
            // made[i] is filled before its index is queued under the lock, so the calling thread
            // sees a finished Page when it takes that index out.
            const std::lock_guard<std::mutex> held(lock);
            ready.push_back(i);
            finished.notify_one();
        }
    };
    {
        // Each page on a core of its own: OpenCV's threads within a page would only contend.
        const int openCvThreads = cv::getNumThreads();
        // This setting is process-wide, hence the saved value put back below.
        cv::setNumThreads(1);
        // hardware_concurrency may return 0, which clamps to 1. The inner max keeps the upper
        // bound at 1 or more for an empty page list, as clamp needs low <= high.
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(1, pages.size()));
        std::vector<std::jthread> workers;
        for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
        for (size_t count = 0; count < pages.size();) {
            std::unique_lock<std::mutex> held(lock);
            finished.wait(held, [&] { return !ready.empty(); });
            const size_t i = ready.front();
            ready.pop_front();
            // Released before `done` runs, so a slow callback does not hold up workers that are
            // queueing their pages.
            held.unlock();
            if (done) done(++count, i, made[i]);
            else ++count;
        }
        // Joins the workers, so the thread setting is restored and `records` is read only after
        // they have ended.
        workers.clear();
        cv::setNumThreads(openCvThreads);
    }
    for (std::optional<TargetRecord>& record : records)
        if (record) db_->targets.push_back(std::move(*record));
    return made;
}

size_t BookTargetsBuilder::pageCount() const { return db_->targets.size(); }

size_t BookTargetsBuilder::featureBudget() { return kPageFeatureBudget; }

// Counts what the database holds now: before Write that is every feature made, after it what the
// budget left.
size_t BookTargetsBuilder::featureCount() const {
    size_t features = 0;
    for (const TargetRecord& t : db_->targets) features += t.keypoints.size();
    return features;
}

std::string BookTargetsBuilder::Write(const std::filesystem::path& dir, const std::function<void(const std::string& step)>& step) {
    if (step) step("marking the features pages share, and the pages that share a picture");
    // Marking comes before the budget is applied, so pages are compared on all their features and
    // the trimming sees the marks.
    MarkSharedFeatures(*db_);
    KeepFeatureBudget(*db_);
    if (step) step("writing " + (dir / (db_->name + ".dat")).string());
    try {
        WriteDatabase(*db_, dir);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::optional<std::uint32_t> FileCrc32(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> chunk(std::size_t{1} << 16);
    std::uint32_t crc = 0;
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        // The last read usually comes up short and sets the fail bit, yet its bytes count, so
        // gcount sets the length. A 100000-byte file is summed as 65536 and then 34464 bytes.
        crc = Crc32(std::string_view(chunk.data(), std::size_t(in.gcount())), crc);
    }
    // The loop also ends on a read error; only reaching the end of the file makes the sum
    // complete.
    if (!in.eof()) return std::nullopt;
    return crc;
}

std::optional<DatabaseSummary> SummariseDatabase(const std::filesystem::path& xml, std::string* error) {
    TargetDatabase db;
    try {
        db = ReadDatabase(xml);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    DatabaseSummary summary{db.name, {}};
    // The shared count takes in features shared only with rivals, though those still vote for
    // their page.
    for (const TargetRecord& t : db.targets)
        summary.targets.push_back({t.name, t.widthM, t.heightM, t.imageWidth, t.imageHeight, t.keypoints.size(),
                                   static_cast<size_t>(std::count_if(t.keypoints.begin(), t.keypoints.end(), IsShared)),
                                   t.pictureCrc});
    return summary;
}

PageFinder::PageFinder() : detector_(std::make_unique<Detector>()) {}
PageFinder::~PageFinder() = default;

bool PageFinder::Load(const std::filesystem::path& xml, std::string* error) {
    try {
        // ReadDatabase throws before Add is called, so a failed read leaves the detector as it
        // was.
        detector_->Add(ReadDatabase(xml));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

std::optional<PageFinder::Result> PageFinder::Find(const std::filesystem::path& image) {
    const cv::Mat picture = ReadColourImage(image);
    if (picture.empty()) return std::nullopt;
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    // The clock starts after decoding and grey conversion, so `ms` covers Detect alone.
    const auto start = std::chrono::steady_clock::now();
    const std::optional<Detection> found = detector_->Detect(gray);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A readable picture with no page in it still gives a Result, with its time and an empty
    // `found`; nullopt is kept for unreadable files.
    Result result;
    result.ms = ms;
    if (found) {
        Sighting& sighting = result.found.emplace();
        sighting.target = detector_->target(found->target).name;
        for (size_t i = 0; i < 4; ++i) sighting.corners[i] = {found->corners[i].x, found->corners[i].y};
    }
    return result;
}

bool WriteBookPage(const std::filesystem::path& file, uint32_t seed, int width, int height, int index) {
    // Asks for a single page starting at `index`, so element 0 is the wanted one.
    return cv::imwrite(file.string(), GenerateBookPages(1, seed, width, height, index)[0]);
}

}  // namespace lp::vision
