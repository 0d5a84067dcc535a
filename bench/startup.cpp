// Times process start to the first painted frame, for the program and a bare Qt window.
//
// startup PROGRAM [--floor PATH] [--runs N]
// Starts PROGRAM, the floor window (floor_window beside this driver unless given) and the
// floor window with one line of text, in turn, N times each (default 11) after one untimed
// start of each, on the X
// server of DISPLAY or, when DISPLAY is not set, on an Xvfb of its own. Each start is
// timed from just before the process is spawned to the first screenshot in which the
// window's board area and reference picture area both show a picture, read through xcb
// from the root window every millisecond or so. Prints medians and their ratio.
#include "bench/measure.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int window_width = 500;
constexpr int window_height = 505;
constexpr double give_up_ms = 20000;
constexpr int row_step = 10;

// The Xvfb this driver started, ended on every way out.
pid_t own_server = 0;

void stop_own_server()
{
    if (own_server > 0) {
        kill(own_server, SIGTERM);
        waitpid(own_server, nullptr, 0);
        own_server = 0;
    }
}

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "startup: " << what << "\n";
    stop_own_server();
    std::exit(1);
}

struct Rect {
    int x, y, width, height;
};

// Starts Xvfb on a free display, which is put in DISPLAY.
void start_xvfb()
{
    int fds[2];
    if (pipe(fds) != 0) {
        fail("no pipe for Xvfb");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Xvfb's chatter stays off the benchmark's output.
        if (std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    own_server = pid;
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (pid < 0 || number.empty()) {
        fail("Xvfb did not start (is it installed?)");
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

// Reads rectangles of the root window, which hold whatever the screen shows there.
class Screen {
public:
    Screen()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            fail("cannot connect to the X server");
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() { xcb_disconnect(connection_); }

    // Where a centred window of the program's size lies.
    [[nodiscard]] Rect centred_window() const
    {
        return {(width_ - window_width) / 2, (height_ - window_height) / 2, window_width,
                window_height};
    }

    // The pixels (0xRRGGBB) of every row_step-th row of each rectangle, all asked for before
    // any answer is read. Reading a few rows, not the whole areas, keeps this driver and the X
    // server near idle while they wait: polled whole every millisecond, the two areas kept a
    // core busy, and a program that works on both cores would start as on one.
    std::vector<std::vector<std::uint32_t>> grab(const std::vector<Rect>& rects)
    {
        std::vector<xcb_get_image_cookie_t> cookies;
        for (const Rect& r : rects) {
            for (int y = r.y; y < r.y + r.height; y += row_step) {
                cookies.push_back(xcb_get_image(
                    connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(r.x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(r.width), 1, ~0u));
            }
        }
        std::vector<std::vector<std::uint32_t>> images;
        std::size_t next = 0;
        for (const Rect& r : rects) {
            std::vector<std::uint32_t> pixels;
            const auto width = static_cast<std::size_t>(r.width);
            for (int y = r.y; y < r.y + r.height; y += row_step) {
                xcb_get_image_reply_t* reply =
                    xcb_get_image_reply(connection_, cookies[next++], nullptr);
                if (!reply ||
                    static_cast<std::size_t>(xcb_get_image_data_length(reply)) != width * 4) {
                    fail("the screen is not 32 bits a pixel");
                }
                const std::size_t at = pixels.size();
                pixels.resize(at + width);
                std::memcpy(pixels.data() + at, xcb_get_image_data(reply), width * 4);
                std::free(reply);
            }
            for (std::uint32_t& p : pixels) {
                p &= 0xFFFFFFu;
            }
            images.push_back(std::move(pixels));
        }
        return images;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A picture shows in an area when the area has changed from what was there before the
// start in most places and holds many colours: a flat fill, the bare window and the
// screen's background all have few.
bool shows_picture(const std::vector<std::uint32_t>& now, const std::vector<std::uint32_t>& before)
{
    std::set<std::uint32_t> colours;
    std::size_t changed = 0;
    std::size_t sampled = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        colours.insert(now[i]);
        changed += now[i] != before[i] ? 1 : 0;
        ++sampled;
    }
    return colours.size() >= 32 && changed * 2 > sampled;
}

struct Watch {
    std::vector<Rect> areas;
    std::vector<std::vector<std::uint32_t>> before;
};

void sleep_ms(long ms)
{
    const timespec pause{0, ms * 1000000};
    nanosleep(&pause, nullptr);
}

struct Start {
    double ms = 0;
    long polls = 0;
};

// One start: spawn, poll until both areas show a picture, then end the process and
// wait until the screen is as it was.
Start time_start(Screen& screen, const Watch& watch, const std::string& path,
                 const char* option = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    std::string word = option ? option : "";
    char* argv[] = {name.data(), option ? word.data() : nullptr, nullptr};
    pid_t pid = 0;
    const double start = bench::now_ms();
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
        fail("cannot start " + path);
    }
    posix_spawn_file_actions_destroy(&actions);
    Start result;
    for (;;) {
        const auto images = screen.grab(watch.areas);
        const double seen = bench::now_ms();
        ++result.polls;
        if (shows_picture(images[0], watch.before[0]) &&
            shows_picture(images[1], watch.before[1])) {
            result.ms = seen - start;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fail(path + " ended before its window showed a picture");
        }
        if (seen - start > give_up_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            fail(path + " showed no picture within 20 s");
        }
        sleep_ms(1);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int i = 0; i < 2000 && screen.grab(watch.areas) != watch.before; ++i) {
        sleep_ms(1);
    }
    return result;
}

struct Options {
    std::string program;
    std::string floor;
    int runs = 11;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
        } else if (arg == "--floor" && i + 1 < argc) {
            options.floor = argv[++i];
        } else if (options.program.empty() && arg.rfind("--", 0) != 0) {
            options.program = arg;
        } else {
            fail("usage: startup PROGRAM [--floor PATH] [--runs N]");
        }
    }
    if (options.program.empty() || options.runs < 1) {
        fail("usage: startup PROGRAM [--floor PATH] [--runs N]");
    }
    if (options.floor.empty()) {
        options.floor =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "floor_window")
                .string();
    }
    return options;
}

void print_row(const char* what, const std::vector<double>& ms)
{
    std::printf("%-32s %9.1f %9.1f %9.1f\n", what, bench::median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        start_xvfb();
    }
    // The children draw on the X server, never offscreen, whatever this driver was given.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string load_before = bench::load_average();
    {
        Screen screen;
        const Rect window = screen.centred_window();
        Watch watch;
        watch.areas = {{window.x + 14, window.y + 88, 300, 400},
                       {window.x + 328, window.y + 115, 147, 149}};
        watch.before = screen.grab(watch.areas);

        // The contenders: the program, the bare floor, and the floor with one line of text.
        const std::string* paths[] = {&options.program, &options.floor, &options.floor};
        const char* words[] = {nullptr, nullptr, "--text"};
        constexpr int contenders = 3;
        for (int who = 0; who < contenders; ++who) {
            time_start(screen, watch, *paths[who], words[who]);
        }
        std::array<std::vector<double>, contenders> times;
        double polls = 0;
        double total_ms = 0;
        for (int run = 0; run < options.runs; ++run) {
            // The order turns every round, so none always meets a warmer system.
            for (int turn = 0; turn < contenders; ++turn) {
                const int who = (run + turn) % contenders;
                const Start start = time_start(screen, watch, *paths[who], words[who]);
                times[static_cast<std::size_t>(who)].push_back(start.ms);
                polls += static_cast<double>(start.polls);
                total_ms += start.ms;
            }
        }
        std::printf("start-up to the first painted frame, %d starts each on DISPLAY %s\n",
                    options.runs, std::getenv("DISPLAY"));
        std::printf("screen read every %.2f ms on average; load average %s before, %s after\n\n",
                    total_ms / polls, load_before.c_str(), bench::load_average().c_str());
        std::printf("program  %s\nfloor    %s\n\n", options.program.c_str(), options.floor.c_str());
        std::printf("%-32s %9s %9s %9s\n", "", "median ms", "min ms", "max ms");
        print_row("program: board dealt", times[0]);
        print_row("floor: bare Qt window", times[1]);
        print_row("floor with one line of text", times[2]);
        std::printf("\nprogram / floor (medians): %.3f\n",
                    bench::median(times[0]) / bench::median(times[1]));
        std::printf("program / floor with text (medians): %.3f   target <= 1.15\n",
                    bench::median(times[0]) / bench::median(times[2]));
    }
    stop_own_server();
    return 0;
}
