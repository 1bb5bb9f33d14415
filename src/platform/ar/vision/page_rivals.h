#pragma once
// Rival pages: pages of one book that share much of each other, such as the same main picture
// with other words or details on it. A page the detector found is held against its rivals on
// what differs between them (PageAppearance::Distinguish), and nothing is reported when the
// frame does not show which of them it is.
//
// Found when a book's tracker data is made, from the features marked shared (MarkSharedFeatures
// does both), and kept in it: everything here depends on the book's pages alone.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

struct BookSharing {
    // Per page, its rivals, most shared first.
    std::vector<std::vector<Rival>> rivals;
    // Per page, per keypoint: shared (kSharedFeature), but with its rivals only. Such a feature
    // tells which few pages may be in view, so it votes for them; what most pages share (a
    // border, a title band) tells nothing, makes no page a rival of another, and does not.
    std::vector<std::vector<uint8_t>> fewShare;
};

// At most `maxRivals` rivals a page.
BookSharing FindSharing(const std::vector<TargetRecord>& pages, int maxRivals = 3);

}  // namespace lp::vision
