#pragma once
// VirtualCamera: a phone looking at a book, rendered. It shows the book's page images lying on a
// desk as a camera moving along a scripted path would see them — perspective, lighting, motion
// blur, sensor noise and a hand over the page — and knows the truth of every frame, so the
// tracker can be measured on pictures whose answer is known.
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/ar/camera/frame_source.h"
#include "platform/ar/camera/virtual_camera_options.h"
#include "platform/ar/camera/virtual_camera_path.h"
#include "platform/ar/camera/virtual_camera_pose.h"
#include "platform/engine/math/matrix4x4.h"

namespace lp::vision {

struct VirtualPage {
    cv::Mat image;  // BGR (grey and BGRA are converted)
    double widthM = 0.2;  // the height follows from the image's aspect
};

// The truth of one frame.
struct VirtualFrameTruth {
    // The path's page, also while it is out of view (then visible is false); -1 for a key
    // without a page (pose identity, corners zero).
    int page = -1;
    // The page in camera space, in the engine's convention: what a perfect tracker reports.
    Matrix4x4 pose = Matrix4x4::identity;
    // The page image's corners in frame pixels (top-left, top-right, bottom-right, bottom-left),
    // also when outside the frame; meaningless for a corner behind the camera.
    std::array<cv::Point2f, 4> corners{};
    // Fraction of the frame the page shows in: in the frame, in front of the camera and not
    // under the hand.
    float coverage = 0;
    // Some of the page is seen (coverage > 0).
    bool visible = false;
};

class VirtualCamera : public FrameSource {
public:
    using PathKey = lp::vision::PathKey;

    VirtualCamera(std::vector<VirtualPage> pages, std::vector<PathKey> path, VirtualCameraOptions options = {});

    // Fails when the path is bad or names a page that is not there; starts from the first frame.
    bool Open(std::string* error) override;
    // The next frame of the path; false after the last one (or before Open).
    bool Read(cv::Mat& bgr) override;
    void Close() override { open_ = false; }
    CameraIntrinsics intrinsics() const override { return intrinsics_; }
    std::string description() const override;
    double framesPerSecond() const override { return options_.fps; }
    int pageShown() const override { return truth_.visible ? truth_.page : kNoPage; }
    std::string pageName(int page) const override;
    // The pages' names, as the tracker data names them, in the pages' order.
    void NamePages(std::vector<std::string> names) { pageNames_ = std::move(names); }

    // The truth of the frame last Read.
    const VirtualFrameTruth& truth() const { return truth_; }
    // Frame i shows the path at i / fps; the last frame is at or just before duration().
    double duration() const { return path_.empty() ? 0 : path_.back().time; }
    int frameCount() const;
    const VirtualCameraOptions& options() const { return options_; }

    // Any frame, without moving the reading position (the path must be valid: see Open).
    void Render(int frame, cv::Mat& bgr, VirtualFrameTruth& truth);
    // The truth of any frame, without drawing its pixels.
    VirtualFrameTruth TruthAt(int frame);

    // Renders the whole path into a video file at the path's fps: Motion-JPEG for .avi (the safe
    // choice), MPEG-4 (mp4v) for .mp4. False with the reason otherwise.
    bool WriteVideo(const std::filesystem::path& file, std::string* error);

    // The JSON form of a path (see virtual_camera_path.h); throws lp::LoadError.
    static std::vector<PathKey> ReadPath(const nlohmann::json& json) { return ReadPathJson(json); }
    // Reads a path file (JSON, comments allowed); throws lp::LoadError naming the file.
    static std::vector<PathKey> ReadPathFile(const std::filesystem::path& file);

private:
    // A picture of a plane, halved level by level, so a far page is not drawn from too fine a picture.
    using Levels = std::vector<cv::Mat>;

    // What keeps the camera from opening, or empty.
    std::string Problem() const;
    void RenderFrame(int frame, cv::Mat* bgr, VirtualFrameTruth& truth);
    // Fills `mask` where the plane shows and, with a frame, draws the plane's picture there.
    void DrawPlane(const Levels& levels, const PlanePose& pose, double widthM, double heightM, cv::Mat* frame,
                   cv::Mat& mask);
    void DrawHand(const PathKey& key, const PlanePose& pose, double widthM, double heightM, cv::Mat* frame);
    void ApplyCamera(const PathKey& key, int frame, cv::Mat& bgr);
    void MakeDesk();

    std::vector<VirtualPage> pages_;
    std::vector<std::string> pageNames_;
    std::vector<Levels> pageLevels_;
    std::vector<PathKey> path_;
    VirtualCameraOptions options_;
    CameraIntrinsics intrinsics_;
    Levels desk_;
    bool open_ = false;
    int next_ = 0;
    VirtualFrameTruth truth_;

    // Reused between frames.
    cv::Mat warped_, pageMask_, deskMask_, handMask_, linear_, blurred_, noise_, ramp_, kernel_;
    std::vector<cv::Point2d> polygon_, pixels_;
    std::vector<cv::Point> points_;
    std::vector<std::vector<cv::Point2d>> handParts_;
};

}  // namespace lp::vision
