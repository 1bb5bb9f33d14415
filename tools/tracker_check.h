#pragma once
// The checks of `lumipage check` on a book's tracker data as its pages use it: each page's
// target in the data its page names, data that is there and readable, no two pages on one
// target, every target of the data used by a page, and each target's picture in pages/ (for
// `book print`) no newer than the data made from it.
#include <filesystem>
#include <optional>

#include "tools/check_report.h"

namespace lp::vision {
struct TargetSummary;
}

namespace lp::tools {

class CheckedBook;

void CheckTrackerData(const CheckedBook& book, CheckReport& report);

// Whether `picture` is the one `target` was made from, by what the tracker data records of its
// picture. Today's data records nothing to tell it by, so this is nullopt, and the check goes by
// modification times instead; data that keeps a checksum of each picture answers here.
std::optional<bool> MadeFromPicture(const vision::TargetSummary& target, const std::filesystem::path& picture);

}  // namespace lp::tools
