#include "platform/ar/vision/vision_tracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/ar/vision/pose.h"
#include "platform/ar/vision/target_data.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime_options.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/services/log.h"

namespace lp::vision {

namespace {
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Log(bool error, const std::string& text) {
    if (!HasRuntime()) return;
    if (error) LogError(text);
    else LogWarning(text);
}

// One spelling per file: "books/./Book.xml" and "books/Book.xml" are the same file.
std::string FileKey(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return (ec ? std::filesystem::path(path).lexically_normal() : canonical).string();
}
}  // namespace

VisionTracker::VisionTracker(std::unique_ptr<FrameSource> source)
    : source_(std::move(source)), reader_(source_ ? std::make_unique<FrameReader>(*source_) : nullptr) {}

VisionTracker::~VisionTracker() { StopCamera(); }

bool VisionTracker::LoadData(const std::vector<std::string>& paths) {
    bool any = false;
    std::vector<TargetDatabase> read;
    for (const std::string& path : paths) {
        // The app adds a page's file once per page that names it: a file already read is not
        // read again. One that failed is, and says why again.
        const std::string key = FileKey(path);
        if (std::find(loadedFiles_.begin(), loadedFiles_.end(), key) != loadedFiles_.end()) {
            any = true;
            continue;
        }
        try {
            TargetDatabase db = ReadDatabase(path);
            // A copy of a book already loaded, under another path, is loaded once too.
            const auto named = [&](const TargetDatabase& other) { return other.name == db.name; };
            if (std::find(books_.begin(), books_.end(), db.name) == books_.end() && std::none_of(read.begin(), read.end(), named))
                read.push_back(std::move(db));
            loadedFiles_.push_back(key);
            any = true;
        } catch (const std::exception& e) {
            Log(true, e.what());
        }
    }
    if (!read.empty()) AddBooks(std::move(read));
    return any;
}

// Each book is added to the detector as it was read, its features shared with other pages
// already marked; only what it shares with the books loaded before is marked here.
void VisionTracker::AddBooks(std::vector<TargetDatabase> books) {
    ++rebuilds_;
    const bool searching = search_.running();
    search_.Stop();
    for (TargetDatabase& db : books) {
        const std::string name = db.name;
        try {
            detector_.Add(std::move(db));
            books_.push_back(name);
        } catch (const std::invalid_argument& e) {
            Log(true, "Tracker data of " + name + ": " + e.what() + "; skipped");
        }
    }
    followed_.clear();
    current_.reset();
    if (searching) search_.Start(searchHook_);
}

void VisionTracker::Release() {
    StopCamera();
    books_.clear();
    loadedFiles_.clear();
    detector_.Clear();
}

void VisionTracker::StartCamera() {
    if (!reader_ || (reader_->running() && !reader_->openFailed())) return;
    // Without a runtime, as a runtime's options say by default.
    lockstep_ = !HasRuntime() || CurrentOptions().deterministicLoads;
    LoseAll();
    taken_ = {};
    grayNumber_ = askedFrame_ = -1;
    reportedCameraGone_ = false;
    search_.Start(searchHook_);
    reader_->Start(lockstep_ ? FrameReader::Pace::Lockstep : FrameReader::Pace::Live);
    ReportCameraProblem();
}

void VisionTracker::StopCamera() {
    if (reader_) reader_->Stop();
    search_.Stop();
    LoseAll();
}

// Once for the tracker's life, as the camera may be started again and again.
void VisionTracker::ReportCameraProblem() {
    const std::string problem = reader_->TakeProblem();
    if (problem.empty() || reportedCameraProblem_) return;
    Log(true, "Cannot open the camera (" + source_->description() + "): " + problem + "; tracking without pictures");
    reportedCameraProblem_ = true;
}

void VisionTracker::LoseAll() {
    followed_.clear();
    current_.reset();
    search_.Forget();
}

void VisionTracker::SetZoom(float zoom) {
    // A search of the picture as it was would be carried into another picture.
    if (zoom != zoom_) search_.Forget();
    zoom_ = zoom;
}

// The name changes only when the page in view does, so a steady frame allocates nothing.
void VisionTracker::NoteShownPage() {
    if (taken_.pageShown == shownPage_) return;
    shownPage_ = taken_.pageShown;
    shownName_ = shownPage_ >= 0 ? source_->pageName(shownPage_) : std::string();
}

const std::string* VisionTracker::pageInView() const {
    return taken_.number >= 0 && shownPage_ != FrameSource::kNotKnown ? &shownName_ : nullptr;
}

// A digital zoom: the centre of the picture, scaled back up; the focal length grows with it.
void VisionTracker::ApplyZoom(const cv::Mat& frame) {
    const double magnification = 1 + 0.1 * std::clamp(static_cast<double>(zoom_), 0.0, static_cast<double>(kMaxZoom));
    zoomed_ = taken_.camera;
    if (magnification <= 1.0001) {
        view_ = frame;
        return;
    }
    const cv::Size size(static_cast<int>(frame.cols / magnification), static_cast<int>(frame.rows / magnification));
    const cv::Rect centre((frame.cols - size.width) / 2, (frame.rows - size.height) / 2, size.width, size.height);
    cv::resize(frame(centre), view_, frame.size(), 0, 0, cv::INTER_LINEAR);
    zoomed_.fx *= magnification;
    zoomed_.fy *= magnification;
}

bool VisionTracker::Update(ar::TrackingState& state, bool tracking) {
    state.result.Clear();
    if (!reader_ || !reader_->running()) {
        LoseAll();
        return true;
    }
    ReportCameraProblem();
    const FrameReader::Taken taken = reader_->Take(frame_, taken_);
    if (taken == FrameReader::Taken::Failed) {
        if (taken_.number >= 0 && !reportedCameraGone_) {
            Log(false, "The camera (" + source_->description() + ") stopped delivering pictures");
            reportedCameraGone_ = true;
        }
        LoseAll();
        return true;
    }
    if (taken == FrameReader::Taken::Picture) {
        NoteShownPage();
        ApplyZoom(frame_);
        ShowFrame(state, view_);
    }
    if (taken_.number < 0) return true;  // no picture yet
    if (!tracking || detector_.targetCount() == 0) {
        search_.Forget();
        return true;
    }
    // Once per picture: a frame without a new one reports what the last one showed.
    const bool newPicture = grayNumber_ != taken_.number;
    if (newPicture) {
        cv::cvtColor(view_, gray_, cv::COLOR_BGR2GRAY);
        flow_.Set(gray_);
        grayNumber_ = taken_.number;
        Follow();
    }
    Adopt(false);
    if (followed_.size() < maxPages() && search_.idle() && askedFrame_ != taken_.number) Ask();
    if (lockstep_) Adopt(true);
    if (newPicture) Remember();

    if (followed_.empty()) {
        if (current_) Report(state, *current_, zoomed_);  // where it was last seen
        return true;
    }
    for (const Sighting& page : followed_) Report(state, page.found, zoomed_);
    return true;
}

void VisionTracker::Follow() {
    if (followed_.size() > maxPages()) followed_.resize(maxPages());
    if (followed_.empty()) return;
    const auto start = std::chrono::steady_clock::now();
    std::erase_if(followed_, [&](Sighting& page) {
        const auto found = page.follower.Track(flow_);
        if (found) page.found = *found;
        return !found;
    });
    lastTrackMs_ = MillisecondsSince(start);
}

void VisionTracker::Ask() {
    skip_.clear();
    for (const Sighting& page : followed_) skip_.push_back(page.found.target);
    search_.Ask(gray_, taken_.number, skip_, static_cast<int>(maxPages() - followed_.size()));
    askedFrame_ = taken_.number;
}

// What the search found, carried on from the frame it looked at to this one.
void VisionTracker::Adopt(bool wait) {
    if (!search_.Take(answer_, wait)) return;
    lastDetectMs_ = answer_.ms;
    for (Sighting& page : answer_.pages) {
        if (followed_.size() >= maxPages()) break;
        if (answer_.frame != grayNumber_) {
            const auto carried = page.follower.Track(flow_);
            if (!carried) continue;
            page.found = *carried;
        }
        followed_.push_back(std::move(page));
    }
}

// The first page for the extended option, once per picture.
void VisionTracker::Remember() {
    if (!followed_.empty()) {
        current_ = followed_.front().found;
        lostFrames_ = 0;
    } else if (!current_ || option_ != ar::TrackingOption::Extended || ++lostFrames_ > kExtendedFrames) {
        current_.reset();
    }
}

void VisionTracker::Report(ar::TrackingState& state, const Detection& found, const CameraIntrinsics& camera) const {
    const TargetRecord& target = detector_.target(found.target);
    ar::TrackedTarget& out = state.result.Add();
    if (out.name != target.name) out.name = target.name;
    if (out.id != target.name) out.id = target.name;
    out.pose = PoseFromHomography(found.homography, {target.imageWidth, target.imageHeight}, target.widthM, target.heightM, camera);
}

// The picture for the camera background: RGBA, rows from the bottom.
void VisionTracker::ShowFrame(ar::TrackingState& state, const cv::Mat& bgr) {
    if (!picture_) picture_ = std::make_shared<Texture>();
    if (picture_->width() != bgr.cols || picture_->height() != bgr.rows) picture_->Resize(bgr.cols, bgr.rows);
    std::vector<Color32>& pixels = picture_->pixels();
    for (int y = 0; y < bgr.rows; ++y) {
        const uchar* row = bgr.ptr<uchar>(y);
        Color32* out = pixels.data() + static_cast<size_t>(bgr.rows - 1 - y) * static_cast<size_t>(bgr.cols);
        for (int x = 0; x < bgr.cols; ++x) out[x] = Color32{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
    }
    picture_->Apply();
    state.frame = picture_;
}

}  // namespace lp::vision
