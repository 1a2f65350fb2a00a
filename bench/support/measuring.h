// What every benchmark reports beside its figures: medians, and the machine's load.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace host::bench {

// The median of `values` (the mean of the middle two for an even count); 0 when there are none.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The kernel's load line: the 1, 5 and 15-minute averages, the running and all tasks, the last id.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace host::bench
