// The middle of a benchmark's samples, the figure the benchmarks print.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quellmark::bench {

// The middle value, or the mean of the two middle values of an even count; needs one sample.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace quellmark::bench
