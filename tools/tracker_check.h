#pragma once
// The checks of `lumipage check` on a book's tracker data as its pages use it: each page's
// target in the data its page names, data that is there and readable, no two pages on one
// target, every target of the data used by a page, and each target's picture in pages/ (for
// `book print`) the one the data was made from (by its checksum, else no newer than the data).
#include <filesystem>
#include <optional>

#include "tools/check_report.h"

namespace lp::vision {
struct TargetSummary;
}

namespace lp::tools {

class CheckedBook;

void CheckTrackerData(const CheckedBook& book, CheckReport& report);

// Whether `picture` is the one `target` was made from, by the checksum the tracker data keeps
// of its picture file; nullopt when the data keeps none (a page not made from a file) or the
// picture cannot be read, and the check then goes by modification times.
std::optional<bool> MadeFromPicture(const vision::TargetSummary& target, const std::filesystem::path& picture);

}  // namespace lp::tools
