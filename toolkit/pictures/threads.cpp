// The number of threads one decode may use.
#include "toolkit/pictures/threads.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tk {

namespace {

// More threads than this gain a photo nothing: the libraries split a picture into tiles or
// groups of rows, of which a phone's photo has a few dozen.
constexpr int most_threads = 16;

int machine_cores()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most_threads);
}

int& threads_set()
{
    static int threads = 0;
    return threads;
}

} // namespace

int decoding_threads()
{
    const int threads = threads_set();
    return threads > 0 ? threads : machine_cores();
}

void set_decoding_threads(int threads)
{
    threads_set() = std::clamp(threads, 0, most_threads);
}

void in_bands(int rows, std::int64_t pixels, const std::function<void(int, int)>& work)
{
    constexpr std::int64_t pixels_a_band = std::int64_t{1} << 18;
    const int bands =
        static_cast<int>(std::clamp<std::int64_t>(pixels / pixels_a_band, 1, decoding_threads()));
    std::vector<std::jthread> helpers; // joined as they go out of scope
    for (int band = 1; band < bands; ++band) {
        const int first = rows * band / bands;
        const int end = rows * (band + 1) / bands;
        try {
            helpers.emplace_back(work, first, end);
        } catch (const std::system_error&) {
            work(first, end);
        }
    }
    work(0, rows / bands);
}

} // namespace tk
