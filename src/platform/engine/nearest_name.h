#pragma once
// Did-you-mean: of the names content could have used, the one nearest a name that matched none,
// when it is near enough to be a slip of the keyboard ("Chim" for "Chime", "audioId" for "audioID").
#include <string>
#include <string_view>
#include <vector>

namespace lp {

// Edits from `a` to `b` (insert, delete or change a letter, or swap two neighbours), ignoring case.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest `wanted`, or "" when none is within a third of its length in edits (at
// least 1, at most 3). The first of equally near candidates wins.
std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates);

}  // namespace lp
