// The clock, random numbers, the program's folder and whole-file reading.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/seam.h"
#include "toolkit/toolkit.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace tk {

namespace {

std::mt19937& generator()
{
    static std::mt19937 engine(1);
    return engine;
}

} // namespace

TimeStamp current_time()
{
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::seconds>(since_boot).count()};
}

std::int64_t seconds_between(TimeStamp later, TimeStamp earlier)
{
    // The difference plus a sliver of a second, truncated toward zero: a negative whole
    // difference ends one second nearer zero.
    const std::int64_t difference = later.seconds - earlier.seconds;
    return difference < 0 ? difference + 1 : difference;
}

void seed_random()
{
    static std::uint32_t calls = 0;
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    generator().seed(static_cast<std::uint32_t>(ticks.count()) + 7919u * ++calls);
    if (test_hooks().random_seeded) {
        test_hooks().random_seeded();
    }
}

int random_int(int low, int high)
{
    const int drawn = std::uniform_int_distribution<int>(low, high)(generator());
    if (test_hooks().random_drawn) {
        test_hooks().random_drawn(low, high, drawn);
    }
    return drawn;
}

std::string run_directory()
{
    std::string folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// Only a regular file of bounded size is read, opened without blocking, so that a FIFO or a
// device never holds the window.
std::vector<std::uint8_t> read_file_start(std::string_view name, std::size_t count)
{
    const std::string path(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= max_file_size) {
        bytes.resize(std::min(count, static_cast<std::size_t>(info.st_size)));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

PictureBytes read_file(std::string_view name)
{
    std::vector<std::uint8_t> bytes =
        read_file_start(name, static_cast<std::size_t>(max_file_size));
    return bytes.empty() ? PictureBytes{} : PictureBytes(std::move(bytes));
}

} // namespace tk
