// Measuring helpers for the benchmarks: a monotonic clock, processor time, resident memory and
// medians.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Milliseconds on a monotonic clock.
double now_ms();
// Milliseconds of processor time that every thread of the process has used so far.
double processor_ms();

// Peak resident memory over a stretch of work, as the kernel counts it: the
// stretch starts with unused heap handed back and the high-water mark reset to
// what is resident now, so the peak is what the work itself added.
class PeakWindow {
public:
    PeakWindow();
    // Bytes by which the high-water mark now exceeds the start.
    [[nodiscard]] std::int64_t peak_above_start() const;

private:
    std::int64_t start_;
};

// The median of the samples; 0 for none.
double median(std::vector<double> samples);

// The load averages of the machine, as /proc/loadavg gives them.
std::string load_average();

inline constexpr double mib = 1024.0 * 1024.0;

} // namespace bench
