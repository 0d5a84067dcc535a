// The number of threads one decode may use.
#include "toolkit/imaging/threads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tk {

namespace {

// The cores a container's CPU quota pays for (cgroup v2's cpu.max: quota and period), rounded
// up; 0 where no quota is set. Read once: a quota is set when the container starts.
int quota_cores()
{
    static const int cores = [] {
        std::ifstream file("/sys/fs/cgroup/cpu.max");
        std::string quota;
        long long period = 0;
        if (!(file >> quota >> period) || quota == "max" || period <= 0) {
            return 0;
        }
        const long long allowed = std::atoll(quota.c_str());
        return allowed > 0 ? static_cast<int>(
                                 std::min<long long>((allowed + period - 1) / period, most_threads))
                           : 0;
    }();
    return cores;
}

} // namespace

// The cores this process may run on now: those of its CPU affinity (which taskset and
// container runtimes narrow), fewer where a quota pays for fewer.
int decoding_threads()
{
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = CPU_COUNT(&allowed);
    }
    const int quota = quota_cores();
    if (quota > 0) {
        cores = std::min(cores, quota);
    }
    return std::clamp(cores, 1, most_threads);
}

void in_bands(int rows, std::int64_t pixels, int threads, const std::function<void(int, int)>& work)
{
    constexpr std::int64_t pixels_a_band = std::int64_t{1} << 18;
    const int bands = static_cast<int>(
        std::clamp<std::int64_t>(pixels / pixels_a_band, 1, std::clamp(threads, 1, most_threads)));
    // What a band throws (memory run short) is handed to the caller once every band has
    // ended, as the band of this thread would hand it; a thread must not end in an exception.
    std::vector<std::exception_ptr> thrown(static_cast<std::size_t>(bands));
    const auto band_work = [&work, &thrown](int band, int first, int end) {
        try {
            work(first, end);
        } catch (...) {
            thrown[static_cast<std::size_t>(band)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers; // joined as they go out of scope
        helpers.reserve(static_cast<std::size_t>(bands));
        for (int band = 1; band < bands; ++band) {
            const int first = rows * band / bands;
            const int end = rows * (band + 1) / bands;
            try {
                helpers.emplace_back(band_work, band, first, end);
            } catch (const std::system_error&) {
                band_work(band, first, end);
            }
        }
        band_work(0, 0, rows / bands);
    }
    for (const std::exception_ptr& band : thrown) {
        if (band) {
            std::rethrow_exception(band);
        }
    }
}

} // namespace tk
