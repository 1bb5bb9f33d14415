/*
 * Turns a scripted path into frames whose page pose and visibility are known exactly. Read,
 * Render, TruthAt and WriteVideo all go through RenderFrame, which samples the path at the frame's
 * time, makes a pose from the key, then handles desk, page and hand before the camera's own
 * defects. With a null picture the masks are still built, because coverage is counted from them.
 * Only Open and WriteVideo check the setup; Render and TruthAt rely on a path that has passed.
 * Every frame overwrites the same scratch members, so one camera must not render on two threads at
 * once.
 */
#include "platform/ar/camera/virtual_camera.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>

#include "platform/ar/camera/hand_blob.h"
#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"

namespace lp::vision {

namespace {

// A key without a page still needs a plane to aim at: an A4 sheet's place on the desk.
constexpr double kNominalWidthM = 0.21, kNominalHeightM = 0.297;
constexpr double kDeskM = 1.6;
constexpr int kDeskPixels = 512;
constexpr double kNearDepthM = 0.01;
// Corners carry 4 fractional bits, sixteenths of a pixel: x = 10.5 becomes 168. ToFixedPoint and
// the shift given to each OpenCV fill or line call must use the same value, or shapes land at the
// wrong scale.
constexpr int kSubpixelBits = 4;
const cv::Scalar kWallColour(58, 56, 54);

// Level 0 shares its pixels with `image`; each later level averages the one before. Halving goes
// on while the shorter side is at least 32, so a 512-pixel desk gives 512, 256, 128, 64, 32 and
// 16. Odd sizes round up: 33 becomes 17.
std::vector<cv::Mat> Halvings(const cv::Mat& image) {
    std::vector<cv::Mat> levels{image};
    while (std::min(levels.back().cols, levels.back().rows) >= 32) {
        cv::Mat half;
        cv::resize(levels.back(), half, cv::Size((levels.back().cols + 1) / 2, (levels.back().rows + 1) / 2), 0, 0,
                   cv::INTER_AREA);
        levels.push_back(std::move(half));
    }
    return levels;
}

// The result has pixels of its own, and its type must be CV_8UC3 like the frame: DrawPlane's
// masked copyTo would otherwise reallocate the frame in the page's type.
cv::Mat ToBgr(const cv::Mat& image) {
    cv::Mat bgr;
    if (image.channels() == 1) cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    else if (image.channels() == 4) cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    else bgr = image.clone();
    if (bgr.depth() != CV_8U) bgr.convertTo(bgr, CV_8U);
    return bgr;
}

// Shoelace sum: the absolute value makes the winding direction irrelevant, and an empty polygon
// gives 0 without reaching the modulo.
double PolygonArea(const std::vector<cv::Point2d>& polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point2d& a = polygon[i];
        const cv::Point2d& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// Frame pixels to fixed-point corners for the fill, kept inside what int arithmetic survives.
void ToFixedPoint(const std::vector<cv::Point2d>& pixels, std::vector<cv::Point>& points) {
    // The largest result is 2^20 · 16 = 2^24, well below the int limit of 2^31 - 1, which leaves
    // room for the fill's own arithmetic. A corner near the camera plane can project much further
    // out than that.
    constexpr double limit = 1 << 20, scale = 1 << kSubpixelBits;
    points.clear();
    for (const cv::Point2d& p : pixels)
        points.emplace_back(cvRound(std::clamp(p.x, -limit, limit) * scale), cvRound(std::clamp(p.y, -limit, limit) * scale));
}

// The origin is the plane's centre and y points up, so a 0.2 by 0.3 m page starts at (-0.1, 0.15).
// The order is the one VirtualFrameTruth::corners promises, so it must not change here alone.
void PlaneCorners(double widthM, double heightM, std::vector<cv::Point2d>& polygon) {
    polygon.assign({{-widthM / 2, heightM / 2}, {widthM / 2, heightM / 2}, {widthM / 2, -heightM / 2}, {-widthM / 2, -heightM / 2}});
}

// Seed and frame number alone decide the state, so a frame's noise does not depend on what was
// rendered before it. Frame -1, used for the desk, wraps to a large unsigned value and stays apart
// from the real frames. Seed 0 with frame 0 would give zero, hence the substitute.
uint64_t NoiseState(uint32_t seed, int frame) {
    uint64_t state = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(frame) * 0x9E3779B97F4A7C15ull);
    return state == 0 ? 0x2545F4914F6CDD1Dull : state;
}

// The side is odd so that the line has a centre pixel: length 5 at angle 0 gives half = 3, a 7 by
// 7 kernel and a line from x = 0.5 to 5.5. Dividing by the sum keeps the picture's brightness, and
// needs the float conversion first.
void MakeLineKernel(double length, double angleDegrees, cv::Mat& kernel) {
    const int half = static_cast<int>(std::ceil(length / 2));
    cv::Mat line = cv::Mat::zeros(2 * half + 1, 2 * half + 1, CV_8U);
    const double a = angleDegrees * CV_PI / 180, scale = 1 << kSubpixelBits;
    const cv::Point2d d(std::cos(a) * length / 2, std::sin(a) * length / 2), c(half, half);
    const auto fixed = [&](const cv::Point2d& p) { return cv::Point(cvRound(p.x * scale), cvRound(p.y * scale)); };
    cv::line(line, fixed(c - d), fixed(c + d), 255, 1, cv::LINE_AA, kSubpixelBits);
    line.convertTo(kernel, CV_32F);
    kernel /= cv::sum(kernel)[0];
}

}  // namespace

VirtualCamera::VirtualCamera(std::vector<VirtualPage> pages, std::vector<PathKey> path, VirtualCameraOptions options)
    : pages_(std::move(pages)), path_(std::move(path)), options_(options),
      intrinsics_(CameraIntrinsics::FromFieldOfView(options.width, options.height, options.verticalFov)) {
    for (VirtualPage& page : pages_) {
        if (!page.image.empty()) page.image = ToBgr(page.image);
        // A page without a picture still gets an entry, which keeps pageLevels_ and pages_ on the
        // same index. Problem reports such a page later.
        pageLevels_.push_back(page.image.empty() ? Levels{} : Halvings(page.image));
    }
    MakeDesk();
}

void VirtualCamera::MakeDesk() {
    // A plain surface in one of a few desk tones, with a gentle unevenness and a fine grain.
    static const cv::Scalar tones[] = {{118, 160, 196}, {150, 148, 146}, {212, 214, 210}, {62, 92, 124}};
    // The tone, the coarse field and the grain are drawn from one generator in this order;
    // reordering the draws changes the desk every seed gives.
    cv::RNG rng(NoiseState(options_.seed, -1));
    const cv::Scalar tone = tones[rng.uniform(0, 4)];
    cv::Mat coarse(8, 8, CV_32F), grain(kDeskPixels / 2, kDeskPixels / 2, CV_32F), shade, fine;
    rng.fill(coarse, cv::RNG::NORMAL, 0, 8);
    rng.fill(grain, cv::RNG::NORMAL, 0, 3);
    // 8 by 8 values stretched to 512 make soft patches about 64 pixels wide, while the 256-pixel
    // grain is only doubled.
    cv::resize(coarse, shade, cv::Size(kDeskPixels, kDeskPixels), 0, 0, cv::INTER_CUBIC);
    cv::resize(grain, fine, shade.size(), 0, 0, cv::INTER_LINEAR);
    shade += fine;
    cv::Mat channels[3];
    // One shade is added to all three channels, so the brightness varies and the tint hardly does.
    // The sum saturates: 212 + 50 is stored as 255.
    for (int c = 0; c < 3; ++c) shade.convertTo(channels[c], CV_8U, 1, tone[c]);
    cv::Mat desk;
    cv::merge(channels, 3, desk);
    desk_ = Halvings(desk);
}

std::string VirtualCamera::Problem() const {
    if (options_.width <= 0 || options_.height <= 0) return "the picture size must be positive";
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(options_.fps > 0)) return "fps must be more than 0";
    if (!(options_.verticalFov > 0 && options_.verticalFov < 180)) return "the field of view must be between 0 and 180 degrees";
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].image.empty()) return "page " + std::to_string(i) + " has no picture";
        if (!(pages_[i].widthM > 0)) return "page " + std::to_string(i) + " needs a width above 0 metres";
    }
    std::string problem = ProblemWithPath(path_);
    if (!problem.empty()) return problem;
    // ProblemWithPath has already refused pages below -1, so only the upper bound is left; -1
    // passes as "no page".
    for (size_t i = 0; i < path_.size(); ++i)
        if (path_[i].page >= static_cast<int>(pages_.size()))
            return "path key " + std::to_string(i) + " shows page " + std::to_string(path_[i].page) + " but there " +
                   (pages_.size() == 1 ? "is 1 page" : "are " + std::to_string(pages_.size()) + " pages");
    return {};
}

bool VirtualCamera::Open(std::string* error) {
    const std::string problem = Problem();
    open_ = problem.empty();
    if (!open_) {
        if (error) *error = "virtual camera: " + problem;
        return false;
    }
    next_ = 0;
    // Clears the last run's truth, so pageShown reports no page until the first Read.
    truth_ = {};
    return true;
}

bool VirtualCamera::Read(cv::Mat& bgr) {
    if (!open_ || next_ >= frameCount()) return false;
    RenderFrame(next_++, &bgr, truth_);
    return true;
}

std::string VirtualCamera::description() const {
    std::ostringstream out;
    out << "virtual camera (" << pages_.size() << (pages_.size() == 1 ? " page, " : " pages, ") << duration() << " s)";
    return out.str();
}

std::string VirtualCamera::pageName(int page) const {
    return page >= 0 && page < static_cast<int>(pageNames_.size()) ? pageNames_[page] : std::string();
}

int VirtualCamera::frameCount() const {
    if (path_.empty()) return 0;
    // Both ends count: 2 s at 30 fps gives frames 0 to 60, which is 61. The small term repairs
    // products that fall just short of a whole number: 0.29 · 100 is 28.999999999999996 in doubles
    // and would lose the last frame.
    return static_cast<int>(std::floor(duration() * options_.fps + 1e-9)) + 1;
}

void VirtualCamera::Render(int frame, cv::Mat& bgr, VirtualFrameTruth& truth) { RenderFrame(frame, &bgr, truth); }

VirtualFrameTruth VirtualCamera::TruthAt(int frame) {
    VirtualFrameTruth truth;
    RenderFrame(frame, nullptr, truth);
    return truth;
}

void VirtualCamera::RenderFrame(int frame, cv::Mat* bgr, VirtualFrameTruth& truth) {
    const PathKey key = PathAt(path_, frame / options_.fps);
    // Checked again here because Render and TruthAt can be called without Open.
    const bool hasPage = key.page >= 0 && key.page < static_cast<int>(pages_.size()) && !pages_[key.page].image.empty();
    double widthM = kNominalWidthM, heightM = kNominalHeightM;
    if (hasPage) {
        const VirtualPage& page = pages_[key.page];
        widthM = page.widthM;
        // A 0.2 m wide page of 1000 by 1400 pixels is 0.28 m high. The double comes first in the
        // product, so nothing is cut to an integer.
        heightM = page.widthM * page.image.rows / page.image.cols;
    }
    const PlanePose pose = PoseFromKey(key, widthM, heightM);

    truth = {};
    truth.page = hasPage ? key.page : -1;
    if (hasPage) {
        truth.pose = pose.ToMatrix();
        PlaneCorners(widthM, heightM, polygon_);
        for (size_t i = 0; i < 4; ++i) {
            const cv::Point2d p = ProjectToPixel(pose.ToCamera(polygon_[i].x, polygon_[i].y), intrinsics_);
            truth.corners[i] = cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
        }
    }

    const cv::Size size(options_.width, options_.height);
    if (bgr) {
        bgr->create(size, CV_8UC3);
        bgr->setTo(kWallColour);
    }
    // The desk is the page's plane, centred under it.
    if (bgr) DrawPlane(desk_, pose, kDeskM, kDeskM, bgr, deskMask_);
    pageMask_.create(size, CV_8U);
    pageMask_.setTo(0);
    if (hasPage) DrawPlane(pageLevels_[key.page], pose, widthM, heightM, bgr, pageMask_);
    DrawHand(key, pose, widthM, heightM, bgr);

    if (hasPage) {
        // The hand must be drawn by now: its pixels leave the page mask before the count. In a 640
        // by 480 frame, 76800 remaining pixels give a coverage of 0.25.
        pageMask_.setTo(0, handMask_);
        truth.coverage = static_cast<float>(cv::countNonZero(pageMask_)) / static_cast<float>(size.area());
        truth.visible = truth.coverage > 0;
    }
    // Runs last so that blur, light and noise also affect desk and hand; the truth is settled
    // before it and ignores them.
    if (bgr) ApplyCamera(key, frame, *bgr);
}

void VirtualCamera::DrawPlane(const Levels& levels, const PlanePose& pose, double widthM, double heightM, cv::Mat* frame,
                              cv::Mat& mask) {
    const cv::Size size(options_.width, options_.height);
    mask.create(size, CV_8U);
    mask.setTo(0);
    PlaneCorners(widthM, heightM, polygon_);
    ProjectClipped(pose, intrinsics_, polygon_, kNearDepthM, pixels_);
    // Too little of the plane lies in front of the camera to form an area; the mask stays empty.
    if (pixels_.size() < 3) return;
    ToFixedPoint(pixels_, points_);
    cv::fillConvexPoly(mask, points_, 255, cv::LINE_8, kSubpixelBits);
    if (!frame || cv::countNonZero(mask) == 0) return;

    // The level whose pixels are about the size of a frame pixel (a far or small page would
    // otherwise shimmer from sampling too fine a picture).
    const cv::Mat& full = levels.front();
    // Frame pixels per picture pixel along one side, averaged over the plane. A 1000 by 1400
    // picture covering 87500 frame pixels gives 0.25, and the loop below then stops at level 2,
    // 250 by 350.
    const double shown = std::sqrt(PolygonArea(pixels_) / (static_cast<double>(full.cols) * full.rows));
    size_t level = 0;
    while (level + 1 < levels.size() && shown * (1 << (level + 1)) <= 1.0) ++level;
    const cv::Mat& image = levels[level];
    // Built from the chosen level's own size, so changing level alters the sharpness but not the
    // place.
    const cv::Matx33d toFrame = PlaneImageToFrame(pose, intrinsics_, image.cols, image.rows, widthM, heightM);
    // Repeating the border pixels keeps a dark fringe from appearing where the mask reaches
    // slightly past the picture's edge.
    cv::warpPerspective(image, warped_, cv::Mat(toFrame), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    warped_.copyTo(*frame, mask);
}

void VirtualCamera::DrawHand(const PathKey& key, const PlanePose& pose, double widthM, double heightM, cv::Mat* frame) {
    handMask_.create(options_.height, options_.width, CV_8U);
    // Cleared even when no hand follows, since RenderFrame always subtracts this mask from the
    // page's.
    handMask_.setTo(0);
    HandParts(key.handFraction, key.handAt.x, key.handAt.y, widthM, heightM, handParts_);
    // Each part is filled by itself into one mask, so overlapping parts count once. The parts
    // share the page's pose and thus lie flat on it.
    for (const auto& part : handParts_) {
        ProjectClipped(pose, intrinsics_, part, kNearDepthM, pixels_);
        if (pixels_.size() < 3) continue;
        ToFixedPoint(pixels_, points_);
        cv::fillConvexPoly(handMask_, points_, 255, cv::LINE_8, kSubpixelBits);
    }
    if (frame) frame->setTo(kSkinColour, handMask_);
}

void VirtualCamera::ApplyCamera(const PathKey& key, int frame, cv::Mat& bgr) {
    const bool lit = key.gain != 1 || key.offset != 0 || key.gradient != 0;
    const bool blurred = key.blurLength > 1;
    const bool soft = key.focusBlur > 0;
    const bool noisy = key.noise > 0;
    if (!lit && !blurred && !soft && !noisy) return;

    // The steps work in floats so that values above 255 or below 0 survive until the single
    // rounding at the end.
    bgr.convertTo(linear_, CV_32FC3, key.gain, key.offset);
    if (key.gradient != 0) {
        const double a = key.gradientAngle * CV_PI / 180;
        // Slope per pixel, so that the factor reaches 1 ± gradient at the frame's edge. With 640
        // columns, gradient 0.5 and angle 0, dx is 0.0015625: the last column is multiplied by
        // about 1.499 and the first by about 0.501.
        const double dx = 2 * key.gradient * std::cos(a) / bgr.cols, dy = 2 * key.gradient * std::sin(a) / bgr.rows;
        for (int y = 0; y < linear_.rows; ++y) {
            auto* row = linear_.ptr<cv::Vec3f>(y);
            const double rowBase = 1 + dy * (y + 0.5 - 0.5 * bgr.rows);
            for (int x = 0; x < linear_.cols; ++x) row[x] *= static_cast<float>(rowBase + dx * (x + 0.5 - 0.5 * bgr.cols));
        }
    }
    if (soft) {
        cv::GaussianBlur(linear_, blurred_, cv::Size(), key.focusBlur, key.focusBlur, cv::BORDER_REFLECT);
        // Swapping the headers moves the result back without copying pixels and keeps both buffers
        // for the next frame.
        std::swap(linear_, blurred_);
    }
    if (blurred) {
        MakeLineKernel(key.blurLength, key.blurAngle, kernel_);
        cv::filter2D(linear_, blurred_, -1, kernel_, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
        std::swap(linear_, blurred_);
    }
    // Added after both blurs, which would otherwise smooth the grain away.
    if (noisy) {
        noise_.create(linear_.size(), CV_32FC3);
        cv::RNG rng(NoiseState(options_.seed, frame));
        rng.fill(noise_, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(key.noise));
        linear_ += noise_;
    }
    linear_.convertTo(bgr, CV_8UC3);
}

// Needs no Open, and uses its own frame counter and truth, so a reading in progress keeps its
// position.
bool VirtualCamera::WriteVideo(const std::filesystem::path& file, std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    const std::string problem = Problem();
    if (!problem.empty()) return fail("virtual camera: " + problem);

    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int fourcc = 0;
    if (extension == ".avi") fourcc = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
    else if (extension == ".mp4") fourcc = cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    else return fail("cannot write " + file.string() + ": the video file must end in .avi or .mp4");

    cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG, fourcc, options_.fps, cv::Size(options_.width, options_.height));
    if (!writer.isOpened()) return fail("cannot write the video file " + file.string());
    cv::Mat frame;
    VirtualFrameTruth truth;
    for (int i = 0, n = frameCount(); i < n; ++i) {
        RenderFrame(i, &frame, truth);
        writer.write(frame);
    }
    // The container is completed on release, so the size check has to come after it.
    writer.release();
    std::error_code ec;
    // file_size does not return 0 on an error, so `ec` is tested as well.
    if (std::filesystem::file_size(file, ec) == 0 || ec) return fail("writing the video file " + file.string() + " failed");
    return true;
}

// Page numbers are not compared with any book here; Open does that once the pages are known.
std::vector<PathKey> VirtualCamera::ReadPathFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(file.string(), "", "cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return ReadPathJson(ParseJsonText(text.str(), file.string()), file.string());
}

}  // namespace lp::vision
