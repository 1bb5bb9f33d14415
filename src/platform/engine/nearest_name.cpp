/*
 * Finds the candidate closest to a possibly misspelt name. NearestName scores each candidate with
 * EditDistance, which ignores case, and keeps the best one within a limit that grows with the
 * length of the wanted name.
 */
#include "platform/engine/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace lp {

namespace {
// tolower is undefined for negative values other than EOF, hence the unsigned char cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

// Optimal string alignment: Levenshtein with transpositions of neighbours, three rows.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    // Row 0: building the first j characters of b from nothing takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows: the finished one becomes previous, and the oldest is reused for
        // overwriting.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates) {
    // One edit per three characters, within 1..3: length 5 allows 1, length 7 allows 2.
    const size_t allowed = std::clamp<size_t>(wanted.size() / 3, 1, 3);
    const std::string* best = nullptr;
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        if (candidate == wanted) continue;
        const size_t distance = EditDistance(wanted, candidate);
        // Strict comparison keeps the earliest candidate on a tie.
        if (distance < bestDistance) best = &candidate, bestDistance = distance;
    }
    return best ? *best : std::string();
}

}  // namespace lp
