// Measuring helpers: clock, /proc/self memory figures, medians and the load average.
#include "bench/measure.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace bench {

namespace {

// A "Vm...: N kB" line of /proc/self/status, in bytes.
std::int64_t status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream in(line.substr(field.size() + 1));
            std::int64_t kib = 0;
            in >> kib;
            return kib * 1024;
        }
    }
    std::cerr << "bench: no " << field << " in /proc/self/status\n";
    std::exit(1);
}

} // namespace

double now_ms()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

double processor_ms()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1000 + static_cast<double>(used.tv_nsec) / 1e6;
}

PeakWindow::PeakWindow()
{
    // Freed blocks that malloc keeps would otherwise count as resident at the start
    // and hide part of the next peak.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) {
        std::cerr << "bench: cannot reset the peak through /proc/self/clear_refs\n";
        std::exit(1);
    }
    start_ = status_bytes("VmRSS");
}

std::int64_t PeakWindow::peak_above_start() const
{
    return status_bytes("VmHWM") - start_;
}

double median(std::vector<double> samples)
{
    if (samples.empty()) {
        return 0;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    if (samples.size() % 2 == 1) {
        return *middle;
    }
    return (*middle + *std::max_element(samples.begin(), middle)) / 2;
}

std::string load_average()
{
    std::ifstream loadavg("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    loadavg >> one >> five >> fifteen;
    std::ostringstream out;
    out << one << " " << five << " " << fifteen;
    return out.str();
}

} // namespace bench
