#pragma once
// A hand resting on a page, for occlusion: palm, four fingers towards the page's top, a thumb
// and the wrist, each a convex polygon of page points (x, z) in metres.
#include <opencv2/core.hpp>
#include <vector>

namespace lp::vision {

// The hand covering `fraction` of a widthM × heightM page's area (overlaps between its parts
// counted once), its palm centred at page fractions (u, v). No parts for fraction 0.
void HandParts(double fraction, double u, double v, double widthM, double heightM,
               std::vector<std::vector<cv::Point2d>>& parts);

// Skin, in BGR.
inline const cv::Scalar kSkinColour(122, 152, 208);

}  // namespace lp::vision
