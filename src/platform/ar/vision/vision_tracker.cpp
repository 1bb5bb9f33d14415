#include "platform/ar/vision/vision_tracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/ar/vision/pose.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/engine/current.h"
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

VisionTracker::VisionTracker(std::unique_ptr<FrameSource> source) : source_(std::move(source)) {}

VisionTracker::~VisionTracker() { StopCamera(); }

bool VisionTracker::LoadData(const std::vector<std::string>& paths) {
    bool any = false, added = false;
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
            bool known = false;
            for (const TargetDatabase& loaded : databases_) known = known || loaded.name == db.name;
            if (!known) {
                databases_.push_back(std::move(db));
                added = true;
            }
            loadedFiles_.push_back(key);
            any = true;
        } catch (const std::exception& e) {
            Log(true, e.what());
        }
    }
    // Rebuilding costs a second or more for a long book, and loses the page being followed.
    if (added) Rebuild();
    return any;
}

// Every loaded page in one detector; features two pages share do not tell them apart.
void VisionTracker::Rebuild() {
    ++rebuilds_;
    TargetDatabase all;
    for (const TargetDatabase& db : databases_)
        for (const TargetRecord& target : db.targets) {
            if (!target.descriptors.empty() && (target.descriptors.type() != CV_8U || target.descriptors.cols != 32)) {
                Log(true, "Tracker data of \"" + target.name + "\" (" + db.name + ") holds features of another kind; skipped");
                continue;
            }
            all.targets.push_back(target);
        }
    MarkSharedFeatures(all);
    detector_.Clear();
    detector_.Add(all);
    current_.reset();
    follower_.Reset();
}

void VisionTracker::Release() {
    StopCamera();
    databases_.clear();
    loadedFiles_.clear();
    detector_.Clear();
    current_.reset();
    follower_.Reset();
}

void VisionTracker::StartCamera() {
    if (cameraOpen_ || !source_) return;
    std::string problem;
    cameraOpen_ = source_->Open(&problem);
    if (!cameraOpen_ && !reportedCameraProblem_) {
        Log(true, "Cannot open the camera (" + source_->description() + "): " + problem + "; tracking without pictures");
        reportedCameraProblem_ = true;
    }
}

void VisionTracker::StopCamera() {
    if (cameraOpen_ && source_) source_->Close();
    cameraOpen_ = false;
}

// A digital zoom: the centre of the picture, scaled back up; the focal length grows with it.
void VisionTracker::ApplyZoom(const cv::Mat& frame) {
    const CameraIntrinsics camera = source_->intrinsics();
    const double magnification = 1 + 0.1 * std::clamp(static_cast<double>(zoom_), 0.0, static_cast<double>(kMaxZoom));
    zoomed_ = camera;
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
    if (!cameraOpen_ || !source_->Read(frame_) || frame_.empty()) {
        current_.reset();
        follower_.Reset();
        return true;
    }
    ApplyZoom(frame_);
    ShowFrame(state, view_);
    if (!tracking || detector_.targetCount() == 0) return true;
    cv::cvtColor(view_, gray_, cv::COLOR_BGR2GRAY);

    std::optional<Detection> found;
    if (follower_.tracking()) {
        const auto start = std::chrono::steady_clock::now();
        found = follower_.Track(gray_);
        lastTrackMs_ = MillisecondsSince(start);
    }
    if (!found) {
        const auto start = std::chrono::steady_clock::now();
        // One slanted look a frame: the next frame shows the page again, and the picture stays live.
        found = detector_.Detect(gray_, Looks::OneSlant);
        lastDetectMs_ = MillisecondsSince(start);
        if (found) follower_.Start(gray_, *found, detector_.target(found->target));
    }
    if (found) {
        current_ = found;
        lostFrames_ = 0;
    } else if (current_ && option_ == ar::TrackingOption::Extended && ++lostFrames_ <= kExtendedFrames) {
        found = current_;  // where it was last seen
    } else {
        current_.reset();
    }
    if (!found) return true;
    Report(state, *found, zoomed_);
    if (option_ == ar::TrackingOption::MultiTarget) {
        skip_.assign(1, found->target);
        detector_.DetectAll(gray_, skip_, 4, others_);
        for (const Detection& other : others_) Report(state, other, zoomed_);
    }
    return true;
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
