#pragma once
// Percentiles (0..100) by nearest rank; the value type's zero for no values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace lp::tools {

template <class T>
T Percentile(std::vector<T> values, double percentile) {
    if (values.empty()) return T{};
    const size_t rank = static_cast<size_t>(std::ceil(percentile / 100.0 * static_cast<double>(values.size())));
    const size_t index = std::min(values.size() - 1, rank == 0 ? 0 : rank - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

}  // namespace lp::tools
