// Benchmark: a photo pasted with Ctrl+V from a real clipboard owner, against the same file
// chosen in the real file dialog: each from the key (or the dialog's Open) to the board dealt,
// painted; and the file read and dealt with no dialog at all.
//
// paste_picture FILE [--runs N]
// Runs on the X display that DISPLAY names (Xvfb will do), where xclip, started here, offers the
// file's bytes as image/png for a PNG, image/heic for a HEIF, else image/jpeg; the content
// decides how they decode. Each run
// deals the built-in picture first, so that the photo counts as new, then the file both ways.
#include "bench/measure.h"
#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "paste_picture: " << what << '\n';
    std::exit(1);
}

// The clipboard's owner while it lives: xclip, serving one request after another.
class Owner {
public:
    Owner(const std::string& file, const std::string& type)
    {
        std::vector<std::string> words = {"xclip", "-quiet", "-selection", "clipboard", "-loops",
                                          "0",     "-t",     type,         "-i",        file};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int started = posix_spawnp(&pid_, "xclip", &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (started != 0) {
            fail("xclip did not start");
        }
    }
    ~Owner()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

private:
    pid_t pid_ = 0;
};

std::string type_of(const tk::PictureBytes& bytes)
{
    const std::span<const std::uint8_t> b = bytes.span();
    if (b.size() > 8 && b[0] == 0x89 && b[1] == 'P') {
        return "image/png";
    }
    return b.size() > 12 && b[4] == 'f' && b[5] == 't' ? "image/heic" : "image/jpeg";
}

// Runs the event loop until the photo has been taken, or 5 s have passed.
bool until_taken(const tk::PictureBytes& photo)
{
    const double start = bench::now_ms();
    while (!(picture::current_picture_bytes == photo)) {
        if (bench::now_ms() - start > 5000) {
            return false;
        }
        tk::process_events();
        usleep(100); // the owner and the X server share the cores
    }
    tk::process_events();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--runs")) {
        fail("usage: paste_picture FILE [--runs N]");
    }
    const std::string file = argv[1];
    const int runs = argc == 4 ? std::atoi(argv[3]) : 5;
    if (runs < 1 || std::getenv("DISPLAY") == nullptr) {
        fail("needs --runs of at least 1 and an X display");
    }
    const tk::PictureBytes photo = tk::read_file(file);
    if (photo.size() == 0) {
        fail(file + " cannot be read");
    }
    game::create_global_tables();
    tk::start_runtime();
    tk::testing::on_message_box([](const tk::testing::MessageSeen&) { fail("a message box"); });
    ui::load_main_window();
    tk::process_events();
    const Owner owner(file, type_of(photo));
    usleep(300'000); // xclip takes the clipboard

    std::vector<double> read;
    std::vector<double> picked;
    std::vector<double> pasted;
    double opened = 0;
    tk::testing::on_file_dialog([&](const tk::testing::DialogSeen&) {
        opened = bench::now_ms();
        return std::optional<std::string>(file);
    });
    for (int run = 0; run < runs; ++run) {
        picture::take_picture(picture::built_in_picture());
        tk::process_events();
        double start = bench::now_ms();
        picture::take_picture(tk::read_file(file));
        tk::process_events();
        read.push_back(bench::now_ms() - start);

        picture::take_picture(picture::built_in_picture());
        tk::process_events();
        picture::handle_reference_press();
        tk::process_events();
        picked.push_back(bench::now_ms() - opened);

        picture::take_picture(picture::built_in_picture());
        tk::process_events();
        start = bench::now_ms();
        tk::testing::key_paste(ids::主窗口);
        if (!until_taken(photo)) {
            fail("the paste was not taken within 5 s");
        }
        pasted.push_back(bench::now_ms() - start);
    }
    const double pick = bench::median(picked);
    const double paste = bench::median(pasted);
    std::printf("%s, %d runs; load average %s\n", file.c_str(), runs,
                bench::load_average().c_str());
    std::printf("read and dealt, no dialog, median              %9.2f ms\n", bench::median(read));
    std::printf("chosen in the dialog, from its Open, median    %9.2f ms\n", pick);
    std::printf("pasted with Ctrl+V and dealt, median           %9.2f ms\n", paste);
    std::printf("pasted / chosen in the dialog                  %9.2f     target <= 1.10\n",
                paste / pick);
    return 0;
}
