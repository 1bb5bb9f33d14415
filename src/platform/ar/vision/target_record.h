#pragma once
// What the tracker knows of one printed page, and a database of them (one book's NAME.xml and
// NAME.dat). Page-image pixels have their origin at the image's top-left, x right, y down.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace lp::vision {

// A keypoint whose class_id is this shows something another page of the book shows too (a
// border, a character drawn on both): it helps to place the page once chosen, but says nothing
// about which page is in view.
inline constexpr int kSharedFeature = 1;

inline bool IsShared(const cv::KeyPoint& k) { return k.class_id == kSharedFeature; }

// Keypoints of this pyramid level and coarser were found on the page shrunk past what a camera
// close up sees, for a page across the desk: each describes a good part of the page, so it
// tells which page is far off, not what one small patch of it shows.
inline constexpr int kFarOctave = 8;

inline bool IsFar(const cv::KeyPoint& k) { return k.octave >= kFarOctave; }

struct TargetRecord {
    std::string name;
    float widthM = 0, heightM = 0;        // the printed page's physical size, in metres
    int imageWidth = 0, imageHeight = 0;  // the page image's size, in pixels
    std::vector<cv::KeyPoint> keypoints;  // in page-image pixels; class_id kSharedFeature or -1
    cv::Mat descriptors;                  // CV_8U, one binary descriptor row per keypoint
    cv::Mat reference;                    // the page in grey, scaled down, for frame-to-frame tracking
    float referenceScale = 1;             // reference pixels per page-image pixel
};

struct TargetDatabase {
    std::string name;
    std::vector<TargetRecord> targets;
};

}  // namespace lp::vision
