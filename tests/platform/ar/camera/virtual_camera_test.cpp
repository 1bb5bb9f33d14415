/*
 * Renders a coloured page from known views and checks the picture against the truth the camera
 * reports with it. A test builds a path of keys, gives it to a camera, opens it, and reads frames
 * in turn or renders one by its number; pose, corners and coverage are then compared with values
 * worked out here. The quadrant colours and the page corners share one order, so a corner's index
 * also picks its colour. Further tests cover refused input, written videos, interpolation between
 * keys and the JSON form of a path.
 */
#include "platform/ar/camera/virtual_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "platform/ar/camera/video_file_source.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

constexpr double kPageWidthM = 0.2;
const cv::Size kPageImage(400, 560);  // a 0.2 × 0.28 m page
constexpr double kPageHeightM = kPageWidthM * 560 / 400;

// BGR quadrant colours: the page's top-left red, top-right green, bottom-right blue, bottom-left yellow.
const std::array<cv::Vec3b, 4> kQuadrants{cv::Vec3b(0, 0, 255), cv::Vec3b(0, 255, 0), cv::Vec3b(255, 0, 0), cv::Vec3b(0, 255, 255)};

// Fills four 200 × 280 rectangles clockwise from the top left. That order must stay the same as in
// PageCorners, because the pose test looks up the colour beside corner i as kQuadrants[i].
cv::Mat QuadrantPage() {
    cv::Mat page(kPageImage, CV_8UC3);
    const int w = kPageImage.width / 2, h = kPageImage.height / 2;
    page(cv::Rect(0, 0, w, h)).setTo(kQuadrants[0]);
    page(cv::Rect(w, 0, w, h)).setTo(kQuadrants[1]);
    page(cv::Rect(w, h, w, h)).setTo(kQuadrants[2]);
    page(cv::Rect(0, h, w, h)).setTo(kQuadrants[3]);
    return page;
}

std::vector<VirtualPage> OnePage() { return {{QuadrantPage(), kPageWidthM}}; }

// Moves the key to time 0, so that a path made of it alone shows exactly this view in its first
// frame.
PathKey Still(PathKey key) {
    key.time = 0;
    return key;
}

// Pinhole projection of a page point, in pixels. Camera space has y up while picture rows count
// downwards, hence the minus in the second term. The point must not lie in the camera's own plane,
// where c.z is 0.
cv::Point2d Project(const Matrix4x4& pose, const CameraIntrinsics& k, const Vector3& pagePoint) {
    const Vector3 c = pose.MultiplyPoint3x4(pagePoint);
    return {k.fx * c.x / c.z + k.cx, k.cy - k.fy * c.y / c.z};
}

// The page's corners in page space, in the truth's order (top-left, top-right, bottom-right, bottom-left).
std::array<Vector3, 4> PageCorners() {
    const float x = static_cast<float>(kPageWidthM / 2), z = static_cast<float>(kPageHeightM / 2);
    return {Vector3{-x, 0, z}, Vector3{x, 0, z}, Vector3{x, 0, -z}, Vector3{-x, 0, -z}};
}

Vector3 AimPoint(const PathKey& key) {
    return {static_cast<float>((key.aim.x - 0.5) * kPageWidthM), 0.f, static_cast<float>((0.5 - key.aim.y) * kPageHeightM)};
}

struct RenderedView {
    cv::Mat frame;
    VirtualFrameTruth truth;
    CameraIntrinsics intrinsics;
};

// Opens a camera on a one-key path and reads a single frame. The truth is fetched after Read,
// since it describes the frame read last. Failures here are recorded without stopping, so the
// caller still gets a view back.
RenderedView RenderStill(const PathKey& key, VirtualCameraOptions options = {}) {
    VirtualCamera camera(OnePage(), {Still(key)}, options);
    std::string error;
    EXPECT_TRUE(camera.Open(&error)) << error;
    RenderedView view;
    EXPECT_TRUE(camera.Read(view.frame));
    view.truth = camera.truth();
    view.intrinsics = camera.intrinsics();
    return view;
}

// Builds a key from the angles in degrees. Unless told otherwise it aims at the page's middle from
// 0.4 m, and fields not set here, such as noise and blur, keep the defaults of PathKey.
PathKey View(double tilt, double heading, double roll, float u = 0.5f, float v = 0.5f, double distance = 0.4) {
    PathKey key;
    key.tilt = tilt;
    key.heading = heading;
    key.roll = roll;
    key.aim = {u, v};
    key.distance = distance;
    return key;
}

struct PoseCase {
    const char* what;
    PathKey key;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.what; }

class VirtualCameraPoseTest : public ::testing::TestWithParam<PoseCase> {};

// The strongest check of the pose convention: the truth pose, applied to the page's corners and
// projected with the intrinsics, lands on the truth corners, and the rendered page really is
// there (each corner's quadrant colour just inside it). The aimed point sits at the picture's
// centre at the key's distance, and the view axis leans from the page normal by the tilt.
TEST_P(VirtualCameraPoseTest, TruthPoseProjectsOntoTheRenderedPage) {
    const PathKey& key = GetParam().key;
    const RenderedView view = RenderStill(key);
    ASSERT_EQ(view.truth.page, 0);
    ASSERT_TRUE(view.truth.visible);
    const std::array<Vector3, 4> corners = PageCorners();
    cv::Point2d centroid(0, 0);
    // Dividing each corner by 4 as it is added makes the sum the mean of the four.
    for (const cv::Point2f& c : view.truth.corners) centroid += cv::Point2d(c) / 4;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d projected = Project(view.truth.pose, view.intrinsics, corners[i]);
        EXPECT_NEAR(projected.x, view.truth.corners[i].x, 0.02) << "corner " << i;
        EXPECT_NEAR(projected.y, view.truth.corners[i].y, 0.02) << "corner " << i;
        // Moves 15% of the way from the corner to the centroid: a corner at (100, 100) with the
        // centroid at (300, 300) is sampled at (130, 130). The colour comparison below is exact,
        // so the sample has to stay clear of edges where colours mix.
        const cv::Point2d inside = cv::Point2d(view.truth.corners[i]) + 0.15 * (centroid - cv::Point2d(view.truth.corners[i]));
        const cv::Point pixel(cvRound(inside.x), cvRound(inside.y));
        // A view that runs off the picture has no pixel to look at here; its corners were still
        // checked by projection above.
        if (!cv::Rect(0, 0, view.frame.cols, view.frame.rows).contains(pixel)) continue;
        EXPECT_EQ(view.frame.at<cv::Vec3b>(pixel), kQuadrants[i]) << "corner " << i << " at " << pixel;
    }
    const cv::Point2d aimed = Project(view.truth.pose, view.intrinsics, AimPoint(key));
    EXPECT_NEAR(aimed.x, view.intrinsics.cx, 1e-3);
    EXPECT_NEAR(aimed.y, view.intrinsics.cy, 1e-3);
    EXPECT_NEAR(view.truth.pose.MultiplyPoint3x4(AimPoint(key)).z, key.distance, 1e-5);
    // The page's normal (+y) in camera space, against the direction back towards the camera.
    const Vector4 normal = view.truth.pose.GetColumn(1);
    // Head-on the normal is (0, 0, -1), so the angle is acos(1) = 0; with a tilt of 60 its z is
    // -0.5 and acos(0.5) gives 60 back. Heading and roll do not enter into it.
    EXPECT_NEAR(std::acos(-normal.z) * 180 / 3.14159265358979, key.tilt, 1e-3);
    EXPECT_TRUE(view.truth.pose.ValidTRS());
}

// The first views vary one angle at a time and the later ones combine them, so a failure in the
// combined views alone points to the order in which the rotations are applied.
INSTANTIATE_TEST_SUITE_P(VirtualCameraViews, VirtualCameraPoseTest,
                         ::testing::Values(PoseCase{"head-on", View(0, 0, 0)},
                                           PoseCase{"tilted 60 towards the bottom", View(60, 0, 0)},
                                           PoseCase{"tilted 45 towards the right", View(45, 90, 0)},
                                           PoseCase{"rolled 30", View(0, 0, 30)},
                                           PoseCase{"rolled and tilted", View(35, 230, -70)},
                                           PoseCase{"off-centre aim", View(25, 300, 10, 0.2f, 0.75f, 0.3)},
                                           PoseCase{"partly out of view", View(20, 0, 0, 0.05f, 0.5f, 0.25)}),
                         test::CaseName{});

TEST(VirtualCameraPose, HeadOnMatchesTheScriptedTrackersConvention) {
    const RenderedView centred = RenderStill(View(0, 0, 0, 0.5f, 0.5f, 0.5));
    // The numbers are listed column by column: page x stays x, the page's normal points back at
    // the camera along -z, page z becomes up, and the last column puts the page 0.5 m ahead.
    EXPECT_TRUE(ApproxEqual(centred.truth.pose, Matrix4x4{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1}}))
        << centred.truth.pose;
    const PathKey offCentre = View(0, 0, 0, 0.3f, 0.8f, 0.45);
    const RenderedView off = RenderStill(offCentre);
    // The truth pose takes page points into camera space, the opposite way to HeadOn's result,
    // hence the inverse. This view is off the page's middle in both directions, so a swapped sign
    // in x or z would show.
    EXPECT_TRUE(ApproxEqual(off.truth.pose, ar::ScriptedTracker::HeadOn(AimPoint(offCentre), 0.45f).inverse(), 1e-5f))
        << off.truth.pose;
}

// What heading and roll mean, as seen in the picture.
TEST(VirtualCameraPose, HeadingAndRollMoveThePageAsDocumented) {
    using Corners = std::array<cv::Point2f, 4>;
    const auto length = [](const cv::Point2f& a, const cv::Point2f& b) { return cv::norm(a - b); };
    struct Case {
        const char* what;
        PathKey key;
        std::function<bool(const Corners&)> holds;
    };
    // Corners run top-left, top-right, bottom-right, bottom-left, so c[3] to c[2] is the bottom
    // edge and c[0] to c[3] the left one. The nearer edge must look over 1.2 times as long as the
    // opposite one. Picture y grows downwards, so c[0].y < c[3].y means the page's top is still
    // up.
    const Case cases[] = {
        {"heading 0 leans towards the bottom edge: it is nearer, so longer, and the top stays up",
         View(50, 0, 0), [&](const Corners& c) { return length(c[3], c[2]) > 1.2 * length(c[0], c[1]) && c[0].y < c[3].y; }},
        {"heading 90 leans towards the right edge", View(50, 90, 0),
         [&](const Corners& c) { return length(c[1], c[2]) > 1.2 * length(c[0], c[3]) && c[0].y < c[3].y; }},
        {"heading 180 leans towards the top edge", View(50, 180, 0),
         [&](const Corners& c) { return length(c[0], c[1]) > 1.2 * length(c[3], c[2]) && c[0].y < c[3].y; }},
        {"roll 90 turns the page clockwise: its top to the right", View(0, 0, 90),
         [](const Corners& c) { return c[0].x > c[3].x + 100 && c[1].y > c[0].y + 100; }},
    };
    for (const Case& c : cases) {
        const RenderedView view = RenderStill(c.key);
        EXPECT_TRUE(c.holds(view.truth.corners)) << c.what;
    }
}

TEST(VirtualCamera, CoverageIsTheShareOfTheFrameThePageShowsIn) {
    // These must be the intrinsics that RenderStill's default options produce, or the expected
    // shares below would describe another picture.
    const CameraIntrinsics k = CameraIntrinsics::FromFieldOfView(640, 480, 60);
    const auto pageShare = [&](double distance) {
        // Projects the page's width and height and cuts each at the frame's side. This holds only
        // for a centred, head-on view, where the page appears as an upright rectangle about the
        // middle. At 0.5 m the page is 0.4 fx wide and 0.56 fy high; at 0.2 m it grows to fx by
        // 1.4 fy, and the cut matters.
        const double w = std::min(640.0, k.fx * kPageWidthM / distance), h = std::min(480.0, k.fy * kPageHeightM / distance);
        return w * h / (640.0 * 480.0);
    };
    struct Case {
        const char* what;
        PathKey key;
        double expected;
    };
    PathKey handOnPage = View(0, 0, 0, 0.5f, 0.5f, 0.5);
    handOnPage.handFraction = 0.25;
    // An aim of 3.0 lies 0.5 m right of the page's centre, so the page's nearest edge is 0.4 m to
    // the side at a distance of 0.4 m. That is 45 degrees off the view axis, outside the picture.
    PathKey offPage = View(0, 0, 0, 3.0f, 0.5f, 0.4);
    const Case cases[] = {
        {"whole page in view", View(0, 0, 0, 0.5f, 0.5f, 0.5), pageShare(0.5)},
        {"page overflowing the frame", View(0, 0, 0, 0.5f, 0.5f, 0.2), pageShare(0.2)},
        {"a hand over a quarter of the page", handOnPage, 0.75 * pageShare(0.5)},
        {"aimed far off the page", offPage, 0},
    };
    for (const Case& c : cases) {
        const RenderedView view = RenderStill(c.key);
        // The tolerance is 2% of the expected share; the small constant leaves some room when that
        // share is 0.
        EXPECT_NEAR(view.truth.coverage, c.expected, 0.02 * c.expected + 1e-6) << c.what;
        EXPECT_EQ(view.truth.visible, c.expected > 0) << c.what;
        // Out of view the page keeps its index: the path still shows it, the tracker should not.
        EXPECT_EQ(view.truth.page, 0) << c.what;
    }
}

TEST(VirtualCamera, KeysWithoutAPageShowOnlyTheDesk) {
    PathKey desk = View(30, 0, 0);
    // A page index of -1 stands for no page at all, unlike the case above where a page is on the
    // path but out of sight.
    desk.page = -1;
    const RenderedView view = RenderStill(desk);
    EXPECT_EQ(view.truth.page, -1);
    EXPECT_FALSE(view.truth.visible);
    EXPECT_EQ(view.truth.coverage, 0.f);
    EXPECT_EQ(view.truth.pose, Matrix4x4::identity);
    ASSERT_EQ(view.frame.size(), cv::Size(640, 480));
    cv::Mat hsv;
    cv::cvtColor(view.frame, hsv, cv::COLOR_BGR2HSV);
    double maxSaturation = 0;
    std::vector<cv::Mat> channels;
    cv::split(hsv, channels);
    cv::minMaxLoc(channels[1], nullptr, &maxSaturation);
    // Red, green, blue and yellow at full strength each have a saturation of 255 in 8-bit HSV, so
    // a maximum below 200 rules out even one clean page pixel.
    EXPECT_LT(maxSaturation, 200) << "none of the page's pure colours";
}

// A soft lens spreads the page's edges; the sensor's noise comes after it, as strong as asked.
TEST(VirtualCamera, FocusBlurSoftensThePageBeforeTheNoise) {
    struct Measured {
        double edge = 0, noise = 0;
    };
    // Renders a head-on view and takes two numbers from its grey picture: the step across the red
    // and green border, and the spread within a flat patch of red.
    const auto measure = [](double focusBlur, double noise) {
        PathKey key = View(0, 0, 0);
        key.focusBlur = focusBlur;
        key.noise = noise;
        cv::Mat gray;
        cv::cvtColor(RenderStill(key).frame, gray, cv::COLOR_BGR2GRAY);
        // Float pixels are what the at<float> calls below need, and they let the difference go
        // negative before abs.
        gray.convertTo(gray, CV_32F);
        // The row through the top quadrants: red meets green at the picture's centre.
        const int y = 140, x = 320;
        Measured m;
        // Compares columns 318 and 321, leaving out the two pixels that touch the border. In grey,
        // red is about 76 and green about 150, a step of some 74 when sharp; blur spreads it wider
        // than these columns and the difference shrinks.
        m.edge = std::abs(gray.at<float>(y, x + 1) - gray.at<float>(y, x - 2));
        cv::Scalar mean, dev;
        // The patch covers columns 250 to 289 and rows 120 to 159, inside the red quadrant and 30
        // pixels from its border, so neither the edge nor its blur adds to the deviation.
        cv::meanStdDev(gray(cv::Rect(x - 70, y - 20, 40, 40)), mean, dev);
        m.noise = dev[0];
        return m;
    };
    const Measured sharp = measure(0, 0), soft = measure(3, 0), sharpNoisy = measure(0, 4), softNoisy = measure(3, 4);
    EXPECT_GT(sharp.edge, 50) << "the quadrants' edge, sharp";
    EXPECT_LT(soft.edge, 0.5 * sharp.edge);
    EXPECT_LT(soft.noise, 0.5);
    EXPECT_GT(sharpNoisy.noise, 1);
    // Blur applied after the noise would average neighbouring pixels and flatten it, leaving this
    // deviation far below the sharp picture's.
    EXPECT_NEAR(softNoisy.noise, sharpNoisy.noise, 0.2 * sharpNoisy.noise) << "the noise comes after the blur";
}

TEST(VirtualCamera, RendersTheSamePixelsForTheSameSeed) {
    PathKey start = View(20, 10, 5);
    start.noise = 6;
    start.blurLength = 7;
    start.blurAngle = 30;
    start.focusBlur = 1;
    start.gain = 0.9;
    start.offset = 10;
    start.gradient = 0.3;
    start.handFraction = 0.1;
    // Both keys hold the same view one second apart, so frames in between differ only by what
    // changes from frame to frame, the noise.
    PathKey end = start;
    end.time = 1;
    // Builds a new camera for each call and asks for the frame by number without reading those
    // before it. Equal results therefore depend on the seed and the frame number, not on what was
    // drawn earlier.
    const auto render = [&](uint32_t seed, int frame) {
        VirtualCameraOptions options;
        options.width = 160;
        options.height = 120;
        options.seed = seed;
        VirtualCamera camera(OnePage(), {start, end}, options);
        std::string error;
        EXPECT_TRUE(camera.Open(&error)) << error;
        cv::Mat bgr;
        VirtualFrameTruth truth;
        camera.Render(frame, bgr, truth);
        return bgr;
    };
    const auto differing = [](const cv::Mat& a, const cv::Mat& b) {
        cv::Mat diff;
        cv::absdiff(a, b, diff);
        // countNonZero takes a single channel, so the three are laid side by side and the count is
        // of channel values: 160 × 120 × 3 = 57600 in all.
        return cv::countNonZero(diff.reshape(1));
    };
    EXPECT_EQ(differing(render(7, 3), render(7, 3)), 0);
    EXPECT_GT(differing(render(7, 3), render(8, 3)), 1000) << "another seed, another desk and noise";
    EXPECT_GT(differing(render(7, 3), render(7, 4)), 1000) << "the same view, the next frame's noise";
}

TEST(VirtualCamera, ReadsEveryFrameOfThePathThenStops) {
    PathKey start = View(0, 0, 0);
    PathKey end = View(40, 0, 0);
    end.time = 0.5;
    VirtualCameraOptions options;
    options.width = 160;
    options.height = 120;
    options.fps = 10;
    VirtualCamera camera(OnePage(), {start, end}, options);
    cv::Mat frame;
    EXPECT_FALSE(camera.Read(frame)) << "not open yet";
    std::string error;
    ASSERT_TRUE(camera.Open(&error)) << error;
    // Half a second at 10 frames a second gives frames at 0, 0.1, 0.2, 0.3, 0.4 and 0.5 s: both
    // ends count, so it is 5 + 1.
    EXPECT_EQ(camera.frameCount(), 6);
    EXPECT_DOUBLE_EQ(camera.duration(), 0.5);
    // Gathers the cosine of each frame's tilt, which is minus the z of the page's normal in camera
    // space.
    std::vector<float> tiltCosines;
    while (camera.Read(frame)) tiltCosines.push_back(-camera.truth().pose.GetColumn(1).z);
    ASSERT_EQ(tiltCosines.size(), 6u);
    EXPECT_NEAR(tiltCosines[3], std::cos(24 * 3.14159265358979 / 180), 1e-5) << "0.3 s: 60% of the way to 40 degrees";
    // The loop ended with a Read that returned false, and the picture still has its size after it.
    EXPECT_EQ(frame.size(), cv::Size(160, 120));
    ASSERT_TRUE(camera.Open(&error));
    EXPECT_TRUE(camera.Read(frame)) << "opening again starts over";
}

TEST(VirtualCamera, OpenNamesWhatIsWrong) {
    struct Case {
        const char* what;
        std::vector<VirtualPage> pages;
        std::vector<PathKey> path;
        const char* problem;
    };
    PathKey secondPage;
    secondPage.page = 1;
    PathKey tooTilted;
    tooTilted.tilt = 95;
    // Each of these keys is valid alone; only their order in the path, 2 s before 1 s, is wrong.
    PathKey later, earlier;
    later.time = 2;
    earlier.time = 1;
    const Case cases[] = {
        {"no keys", OnePage(), {}, "the path has no keys"},
        {"a page that is not there", OnePage(), {secondPage}, "path key 0 shows page 1 but there is 1 page"},
        {"a page without a picture", {{cv::Mat(), 0.2}}, {PathKey{}}, "page 0 has no picture"},
        {"a page without a width", {{QuadrantPage(), 0}}, {PathKey{}}, "page 0 needs a width"},
        {"a bad key", OnePage(), {PathKey{}, tooTilted}, "path key 1: tilt must be"},
        {"time going back", OnePage(), {later, earlier}, "path key 1: time goes back"},
    };
    // The constructor takes the faulty input and Open is what refuses it. The text is searched for
    // as a part of the message, so the message may say more around it.
    for (const Case& c : cases) {
        VirtualCamera camera(c.pages, c.path);
        std::string error;
        EXPECT_FALSE(camera.Open(&error)) << c.what;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
}

struct VideoCase {
    const char* what;
    const char* file;
};
// Prints the file name, whose ending is what sets the formats apart.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.file; }

class VirtualCameraVideoTest : public ::testing::TestWithParam<VideoCase> {};

// Writes the path to a file, reads it back through VideoFileSource, and compares size, frame count
// and one picture. WriteVideo is called without Open before it, and the same camera can render
// single frames afterwards.
TEST_P(VirtualCameraVideoTest, WrittenVideoReadsBackFrameForFrame) {
    test::TempContent folder;
    PathKey start = View(10, 0, 0);
    PathKey end = View(30, 45, 10, 0.4f, 0.6f, 0.35);
    end.time = 1;
    VirtualCameraOptions options;
    options.width = 160;
    options.height = 120;
    VirtualCamera camera(OnePage(), {start, end}, options);
    const std::filesystem::path file = folder.root() / GetParam().file;
    std::string error;
    ASSERT_TRUE(camera.WriteVideo(file, &error)) << error;

    VideoFileSource video(file);
    ASSERT_TRUE(video.Open(&error)) << error;
    EXPECT_EQ(video.intrinsics().width, 160);
    EXPECT_EQ(video.intrinsics().height, 120);
    cv::Mat frame, rendered;
    VirtualFrameTruth truth;
    int frames = 0;
    while (video.Read(frame)) {
        ASSERT_EQ(frame.size(), cv::Size(160, 120));
        // At 30 frames a second, frame 15 is at 0.5 s, halfway along the path with a tilt of 20.
        if (frames == 15) {
            camera.Render(15, rendered, truth);
            // The L1 norm sums the differences of all channel values; dividing by the pixels and
            // by 3 gives the mean per value. Lossy encoding changes pixels a little, so up to 6
            // levels out of 255 are allowed.
            EXPECT_LT(cv::norm(frame, rendered, cv::NORM_L1) / frame.total() / 3, 6) << "the encoded frame is the rendered one";
        }
        ++frames;
    }
    EXPECT_EQ(frames, camera.frameCount());
    // One second at 30 frames a second, with the frames at both ends: 30 + 1.
    EXPECT_EQ(frames, 31);
}

INSTANTIATE_TEST_SUITE_P(VirtualCameraFormats, VirtualCameraVideoTest,
                         ::testing::Values(VideoCase{"Motion JPEG", "path.avi"}, VideoCase{"MPEG 4", "path.mp4"}),
                         test::CaseName{});

TEST(VirtualCamera, WriteVideoExplainsFailures) {
    test::TempContent folder;
    // The options are filled by position, so moving a member of VirtualCameraOptions would change
    // what these numbers set.
    VirtualCamera camera(OnePage(), {PathKey{}}, {160, 120, 60, 30, 1});
    struct Case {
        std::filesystem::path file;
        const char* problem;
    };
    // The first file fails for its ending. The second has a good ending but lies in a folder that
    // was not created, so it gets as far as opening the file.
    const Case cases[] = {
        {folder.root() / "path.gif", "must end in .avi or .mp4"},
        {folder.root() / "missing" / "folder" / "path.avi", "cannot write the video file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(camera.WriteVideo(c.file, &error)) << c.file;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(VirtualCameraPath, InterpolatesNumbersAndCutsPages) {
    PathKey a, b, c;
    a.distance = 0.2;
    a.aim = {0.2f, 0.4f};
    b.time = 2;
    b.distance = 0.6;
    b.aim = {0.6f, 0.8f};
    b.handFraction = 0.4;
    c = b;
    c.page = 3;  // a cut: the same time, another page
    const std::vector<PathKey> path{a, b, c};
    // Time 1 is midway between the keys at 0 and 2, so numbers are averaged: distance (0.2 + 0.6)
    // / 2 = 0.4, and the hand goes from 0 to 0.2. The page index is not blended and stays that of
    // the earlier key.
    const PathKey half = PathAt(path, 1);
    EXPECT_DOUBLE_EQ(half.distance, 0.4);
    EXPECT_FLOAT_EQ(half.aim.x, 0.4f);
    EXPECT_FLOAT_EQ(half.aim.y, 0.6f);
    EXPECT_DOUBLE_EQ(half.handFraction, 0.2);
    EXPECT_EQ(half.page, 0);
    // Two keys share time 2 and the later one in the list wins, which is what makes a cut. Past
    // the end the last key goes on holding.
    EXPECT_EQ(PathAt(path, 2).page, 3);
    EXPECT_EQ(PathAt(path, 9).page, 3);
    EXPECT_DOUBLE_EQ(PathAt(path, 9).distance, 0.6);
}

TEST(VirtualCameraPath, JsonKeysKeepThePreviousValuesAndRoundTrip) {
    const auto path = VirtualCamera::ReadPath(ParseJsonText(R"([
        {"time": 0, "page": 1, "distance": 0.3, "tilt": 20, "aim": [0.25, 0.75], "noise": 3},
        {"time": 1.5, "tilt": 40, "handFraction": 0.2, "handAt": [0.5, 0.9], "focusBlur": 1.5}
    ])", "path.json"));
    ASSERT_EQ(path.size(), 2u);
    // The second key gives no page, distance, aim or noise, so the values checked here come from
    // the first key and not from the defaults.
    EXPECT_EQ(path[1].page, 1);
    EXPECT_DOUBLE_EQ(path[1].distance, 0.3);
    EXPECT_DOUBLE_EQ(path[1].tilt, 40);
    EXPECT_FLOAT_EQ(path[1].aim.y, 0.75f);
    EXPECT_DOUBLE_EQ(path[1].noise, 3);
    EXPECT_FLOAT_EQ(path[1].handAt.y, 0.9f);
    EXPECT_DOUBLE_EQ(path[1].focusBlur, 1.5);
    EXPECT_DOUBLE_EQ(path[0].gain, 1) << "the defaults";
    // Compares what is written before and after another reading, which covers the fields of the
    // keys that are written without listing them.
    EXPECT_EQ(WritePathJson(VirtualCamera::ReadPath(WritePathJson(path))), WritePathJson(path));
}

TEST(VirtualCameraPath, JsonErrorsNameTheKeyAndTheProblem) {
    struct Case {
        const char* what;
        const char* text;
        const char* jsonPath;
        const char* problem;
    };
    // The JSON path leads to the place at fault, counting keys from 0. A wrong type or unknown
    // name points at the field, as in /1/tilit, while a value out of range points at its key, as
    // in /0.
    const Case cases[] = {
        {"not an array", R"({"time": 0})", "", "expected a path: an array of keys"},
        {"no keys", "[]", "", "the path has no keys"},
        {"a key that is no object", "[3]", "/0", "expected a path key (an object)"},
        {"no time", R"([{"tilt": 3}])", "/0", "needs a \"time\""},
        {"misspelt field", R"([{"time": 0}, {"time": 1, "tilit": 30}])", "/1/tilit", "unknown field \"tilit\""},
        {"wrong type", R"([{"time": 0, "distance": "far"}])", "/0/distance", "expected a number"},
        {"whole page number", R"([{"time": 0, "page": 1.5}])", "/0/page", "expected a whole number"},
        {"aim of three numbers", R"([{"time": 0, "aim": [1, 2, 3]}])", "/0/aim", "2 numbers"},
        {"tilt too far", R"([{"time": 0, "tilt": 90}])", "/0", "tilt must be"},
        {"negative focus blur", R"([{"time": 0, "focusBlur": -1}])", "/0", "focusBlur must be"},
        {"time going back", R"([{"time": 2}, {"time": 1}])", "/1/time", "time goes back"},
    };
    for (const Case& c : cases) {
        try {
            VirtualCamera::ReadPath(ParseJsonText(c.text, "path.json"));
            // Reached only when ReadPath throws nothing; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.jsonPath(), c.jsonPath) << c.what;
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(VirtualCameraPath, ReadsPathFilesAndNamesTheFile) {
    test::TempContent folder;
    // Strict JSON has no comments, so this file also shows that the reader accepts them.
    folder.Write("good.json", R"([{"time": 0}, // comments are fine
                                  {"time": 2, "tilt": 30}])");
    folder.Write("bad.json", R"([{"time": 0, "tilt": -5}])");
    EXPECT_EQ(VirtualCamera::ReadPathFile(folder.root() / "good.json").size(), 2u);
    // One file exists but holds a tilt below 0, and the other was never written; both errors must
    // carry the file's name.
    for (const char* name : {"bad.json", "missing.json"}) {
        try {
            VirtualCamera::ReadPathFile(folder.root() / name);
            ADD_FAILURE() << name << ": no error";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace lp::vision
