#pragma once
// Pictures for the vision tests, made at run time: richly drawn pages (seeded, so a page can
// share its header band or main picture with another) and camera views of them rendered
// through a chosen homography.
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace lp::vision::test {

struct PageLayout {
    uint64_t seed = 1;           // everything not shared
    uint64_t headerSeed = 0;     // 0: the header comes from `seed`
    uint64_t pictureSeed = 0;    // 0: the main picture comes from `seed`
    cv::Size size{600, 800};
};

cv::Mat MakePage(const PageLayout& layout);
// Random strokes, shapes and text all over: texture that belongs to no page.
cv::Mat MakeClutter(cv::Size size, uint64_t seed);

// How the virtual camera sees a page: tilts in degrees (about the page's horizontal axis — top
// away from the camera for positive — and its vertical axis), the share of the frame the page
// covers, and where its centre falls, in frame pixels from the frame's centre.
struct ViewPose {
    double tiltX = 0, tiltY = 0, roll = 0;
    double coverage = 0.5;
    cv::Point2d offset{0, 0};
};

// Maps page-image pixels to frame pixels for a camera with a 50° vertical field of view.
cv::Matx33d ViewHomography(cv::Size page, cv::Size frame, const ViewPose& pose);
std::array<cv::Point2f, 4> ProjectCorners(const cv::Matx33d& pageToFrame, cv::Size page);
// The page warped into a frame over `background` (same size as the frame, BGR).
cv::Mat RenderView(const cv::Mat& page, const cv::Matx33d& pageToFrame, const cv::Mat& background);
double MaxCornerError(const std::array<cv::Point2f, 4>& a, const std::array<cv::Point2f, 4>& b);

}  // namespace lp::vision::test
