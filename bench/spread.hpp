// How the benchmarks report a figure: the least, middle and largest of its per-run values, the
// floor's beside it and their ratio taken run by run, so that the spread of a busy machine shows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace quellmark::bench {

// The middle value, or the mean of the two middle values of an even count; needs one sample.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct spread {
    double min = 0, median = 0, max = 0;
};

inline spread spread_of(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, median(values), *high};
}

// "min / median / max" with `digits` decimals.
inline std::string show(const spread& s, int digits) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f / %.*f / %.*f", digits, s.min, digits, s.median, digits, s.max);
    return text;
}

// One figure and its floor over the same runs, each run's floor taken beside that run's figure.
struct paired_runs {
    std::vector<double> floor, figure;

    void add(double floor_value, double figure_value) {
        floor.push_back(floor_value);
        figure.push_back(figure_value);
    }
    std::vector<double> ratios() const {
        std::vector<double> r;
        for (std::size_t i = 0; i < floor.size(); ++i) r.push_back(floor[i] > 0 ? figure[i] / floor[i] : 0);
        return r;
    }
};

// The heading of a table of paired_runs rows.
inline void print_pair_heading(const char* unit) {
    std::printf("  %-34s %-26s %-26s %s\n", "", (std::string("floor ") + unit + " min/med/max").c_str(),
                (std::string("figure ") + unit + " min/med/max").c_str(), "ratio min/med/max");
}

// One row: the floor, the figure and their ratio, each as min / median / max over the runs.
inline void print_pair(const char* label, const paired_runs& runs, int digits = 2) {
    std::printf("  %-34s %-26s %-26s %s\n", label, show(spread_of(runs.floor), digits).c_str(),
                show(spread_of(runs.figure), digits).c_str(), show(spread_of(runs.ratios()), 2).c_str());
}

}  // namespace quellmark::bench
