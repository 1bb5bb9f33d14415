#pragma once
// Pages that are the same picture twice: a book cannot tell them apart, so building refuses an
// identical pair and warns of a nearly identical one.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace lp::vision {

struct PictureTwins {
    size_t first = 0, second = 0;  // indices into the files given
    bool identical = false;        // the same pixels; else nearly so
};

// The pairs among `files` that are identical, or nearly (the same picture resaved, or barely
// touched). Files that cannot be read are left out.
std::vector<PictureTwins> FindPictureTwins(const std::vector<std::filesystem::path>& files);

}  // namespace lp::vision
