#pragma once
// What the tracker knows of one printed page, and a database of them (one book's NAME.xml and
// NAME.dat). Page-image pixels have their origin at the image's top-left, x right, y down.
#include <opencv2/core.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/vision/reference_picture.h"

namespace lp::vision {

// A keypoint whose class_id is this shows something another page of the book shows too (a
// border, a character drawn on both): it helps to place the page once chosen, but says nothing
// about which page is in view.
inline constexpr int kSharedFeature = 1;
// Features of two pages this close are the same printed thing (the same picture seen by a
// camera matches at 40..60 bits; unrelated features lie beyond 80).
inline constexpr int kSharedDistance = 32;

// Shared too, but only with the page's rivals (a picture a few pages print, FindSharing): it
// tells which few pages may be in view, so it votes for them.
inline constexpr int kRivalFeature = 2;

inline bool IsShared(const cv::KeyPoint& k) { return k.class_id == kSharedFeature || k.class_id == kRivalFeature; }

// Keypoints of this pyramid level and coarser were found on the page shrunk past what a camera
// close up sees, for a page across the desk: each describes a good part of the page, so it
// tells which page is far off, not what one small patch of it shows.
inline constexpr int kFarOctave = 8;

inline bool IsFar(const cv::KeyPoint& k) { return k.octave >= kFarOctave; }

// Whether the feature votes for its page: what many pages share does not, nor a far feature (a
// page far off still draws the votes of its close ones; its far ones only place it).
inline bool Votes(const cv::KeyPoint& k) { return k.class_id != kSharedFeature && !IsFar(k); }

// A page of the same book that shares much of this one, such as the same main picture with
// other words or details on it: the page is told from it only where they differ.
struct Rival {
    int page = -1;       // the rival's place in its book
    cv::Matx33d toPage;  // the rival's page pixels to this page's pixels
    int shared = 0;      // features the two share under that map
};

struct TargetRecord {
    std::string name;
    float widthM = 0, heightM = 0;        // the printed page's physical size, in metres
    int imageWidth = 0, imageHeight = 0;  // the page image's size, in pixels
    // In page-image pixels, with octave, response and class_id (kSharedFeature, kRivalFeature
    // or -1); size and angle served making the descriptors and are not kept.
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;                  // CV_8U, one 32-byte binary descriptor row per keypoint
    ReferencePicture reference;           // for the appearance check and frame-to-frame tracking
    float referenceScale = 1;             // reference pixels per page-image pixel
    std::vector<Rival> rivals;            // most shared first (FindSharing)
    // The CRC-32 of the page picture file's bytes the page was made from, when made from a file.
    std::optional<std::uint32_t> pictureCrc;
    // What `descriptors` lie in when they were read from a file (its mapping), kept alive with them.
    std::shared_ptr<const void> storage;
};

// How an index over a book's descriptors keys them: per table, the bit positions it samples.
// Choosing them is the costly part of making the index, so a book's tracker data keeps them.
struct IndexKeys {
    std::vector<std::vector<int>> tables;
    bool empty() const { return tables.empty(); }
    bool operator==(const IndexKeys&) const = default;
};

struct TargetDatabase {
    std::string name;
    std::vector<TargetRecord> targets;
    // The keys of the detector's index for these pages' features (with the detector's own index
    // options), as the tracker data keeps them; empty when not known, and then chosen anew.
    IndexKeys indexKeys;
};

}  // namespace lp::vision
