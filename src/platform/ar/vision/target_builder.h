#pragma once
// Making tracker data from page images: a page's keypoints and descriptors (from the page as
// printed and from a few tilted views of it, so a page seen at a slant is still recognised),
// thinning a book's pages to what tells them apart, and rating how recognisable a page is.
#include <opencv2/core.hpp>

#include <string>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// `pageBgr`: 8-bit BGR (grey and BGRA are accepted too). `widthM`: the printed page's width;
// its height follows from the picture's aspect. Throws std::invalid_argument for an empty
// picture or a width that is not positive.
TargetRecord BuildTarget(const cv::Mat& pageBgr, const std::string& name, float widthM);

// Marks the features of each page that nearly equal a feature of another page of `db`
// (kSharedFeature), so decoration, headers and pictures the pages share never vote for either
// of them; they still help to place a page once it is chosen.
void MarkSharedFeatures(TargetDatabase& db);

// Page-image pixels across the patch a keypoint of `octave` describes on `page`, as BuildTarget
// finds them (tracker data keeps a keypoint's octave, not its size).
double FeatureSpan(const TargetRecord& page, int octave);

struct FeatureRating {
    float stars = 0;    // 0..5 in half stars: how well the page will be recognised
    int keypoints = 0;  // strong keypoints found
    cv::Mat picture;    // the page (BGR) with those keypoints drawn, for the author
};

// Throws std::invalid_argument for an empty picture.
FeatureRating RateImage(const cv::Mat& pageBgr);

}  // namespace lp::vision
