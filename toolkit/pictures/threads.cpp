// The number of threads one decode may use.
#include "toolkit/pictures/threads.h"

#include <algorithm>
#include <thread>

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

} // namespace tk
