#pragma once
// Making tracker data from page images: a page's keypoints and descriptors (from the page as
// printed and from a few tilted views of it, so a page seen at a slant is still recognised),
// thinning a book's pages to what tells them apart, and rating how recognisable a page is.
#include <opencv2/core.hpp>

#include <cstddef>
#include <string>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// `pageBgr`: 8-bit BGR (grey and BGRA are accepted too). `widthM`: the printed page's width;
// its height follows from the picture's aspect. Throws std::invalid_argument for an empty
// picture or a width that is not positive.
TargetRecord BuildTarget(const cv::Mat& pageBgr, const std::string& name, float widthM);

// Marks the features of each page that nearly equal a feature of another page of `db`
// (kSharedFeature), so decoration, headers and pictures the pages share never vote for either
// of them; they still help to place a page once it is chosen. Then finds each page's rivals,
// the few pages sharing a picture with it (FindSharing), and marks what only they share
// kRivalFeature: that votes for them.
void MarkSharedFeatures(TargetDatabase& db);

// Page-image pixels across the patch a keypoint of `octave` describes on `page`, as BuildTarget
// finds them (tracker data keeps a keypoint's octave, not its size).
double FeatureSpan(const TargetRecord& page, int octave);

// The features a page keeps in its book's tracker data, at most: chosen by measurement
// (bench_tracker's recall against the data's size).
inline constexpr size_t kPageFeatureBudget = 1500;

// Keeps each page of `db` to `budget` features: those that vote first (see MarkSharedFeatures),
// then the shared ones; what is thinned is thinned evenly along the page's features, which come
// a view of the page at a time, so every view keeps its share. (Kept by strength instead, the
// slanted views' softer features went first, and with them the steep pages.) The far features
// (IsFar), a few hundred, are kept before all the others.
void KeepFeatureBudget(TargetDatabase& db, size_t budget = kPageFeatureBudget);

struct FeatureRating {
    float stars = 0;    // 0..5 in half stars: how well the page will be recognised
    int keypoints = 0;  // strong keypoints found
    cv::Mat picture;    // the page (BGR) with those keypoints drawn, for the author
};

// Throws std::invalid_argument for an empty picture. The picture with the keypoints drawn is
// only made when asked for.
FeatureRating RateImage(const cv::Mat& pageBgr, bool withPicture = true);

}  // namespace lp::vision
