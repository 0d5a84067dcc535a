// Benchmark: the wait a player has between the file dialog's Open and the board dealt and
// painted, with the photo's row chosen at the Open, 300 ms before (a double-click's pace) and
// 2 s before (a click, a look, then Open); the wait from the release of a drag held over the
// window for 500 ms; each against one plain decode of the file by its format's library on one
// thread, in the same run.
//
// dialog_deal FILE [--runs N]
// The real dialog of the real window (offscreen will do). The file is copied twice into a
// folder of its own as .jpg files, names the dialog lists, and the deals take the copies in
// turn, so that the dialog never opens on the file the player chooses; the content decides how
// it decodes. Each deal follows one of the built-in picture, so that the photo counts as new.
#include "bench/floor_decode.h"
#include "bench/measure.h"
#include "game/state.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "dialog_deal: " << what << '\n';
    std::exit(1);
}

// Two copies of the file in a fresh folder, named as the dialog lists them.
std::array<std::string, 2> listed_copies(const tk::PictureBytes& photo)
{
    std::string folder = (std::filesystem::temp_directory_path() / "tavelin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        fail("no temporary folder");
    }
    std::array<std::string, 2> copies{folder + "/first.jpg", folder + "/second.jpg"};
    for (const std::string& copy : copies) {
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo.data()),
                   static_cast<std::streamsize>(photo.size()));
    }
    return copies;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--runs")) {
        fail("usage: dialog_deal FILE [--runs N]");
    }
    const int runs = argc == 4 ? std::atoi(argv[3]) : 5;
    const tk::PictureBytes photo = tk::read_file(argv[1]);
    if (runs < 1 || photo.size() == 0) {
        fail("needs a readable file and --runs of at least 1");
    }
    const std::array<std::string, 2> copies = listed_copies(photo);
    game::create_global_tables();
    tk::start_runtime();
    tk::testing::on_message_box([](const tk::testing::MessageSeen&) { fail("a message box"); });
    ui::load_main_window();
    tk::process_events();

    using std::chrono::milliseconds;
    constexpr std::array<milliseconds, 3> aheads{milliseconds{0}, milliseconds{300},
                                                 milliseconds{2000}};
    std::array<std::vector<double>, aheads.size()> waits;
    std::vector<double> floors;
    std::vector<double> drops;
    constexpr milliseconds held{500};
    double opened = 0;
    std::size_t deals = 0;
    const std::uint64_t taken = tk::testing::decodes_taken_ahead();
    // The first round loads what a first photo loads, and counts for nothing.
    for (int run = -1; run < runs; ++run) {
        for (std::size_t a = 0; a < aheads.size(); ++a) {
            picture::take_picture(picture::built_in_picture());
            tk::process_events();
            tk::testing::pick_in_file_dialogs([&] {
                return tk::testing::DialogPicks{{copies.at(deals++ % copies.size())},
                                                aheads[a],
                                                [&opened] { opened = bench::now_ms(); },
                                                true};
            });
            picture::handle_reference_press();
            tk::process_events();
            if (run >= 0) {
                waits[a].push_back(bench::now_ms() - opened);
            }
        }
        picture::take_picture(picture::built_in_picture());
        tk::process_events();
        double start = bench::now_ms();
        if (!tk::testing::drop_on_window({copies.at(deals++ % copies.size())}, held)) {
            fail("the drop was refused");
        }
        if (run >= 0) {
            drops.push_back(bench::now_ms() - start - static_cast<double>(held.count()));
        }
        start = bench::now_ms();
        bench::decode_floor(photo.span());
        if (run >= 0) {
            floors.push_back(bench::now_ms() - start);
        }
    }
    std::filesystem::remove_all(std::filesystem::path(copies[0]).parent_path());
    const double floor = bench::median(floors);
    const double at_open = bench::median(waits[0]);
    std::printf("%s (%s), %d runs; load average %s\n", argv[1],
                bench::format_name(bench::format_of(photo.span())), runs,
                bench::load_average().c_str());
    std::printf("one decode by %s on one thread, median %9.1f ms\n",
                bench::floor_library(bench::format_of(photo.span())), floor);
    for (std::size_t a = 0; a < aheads.size(); ++a) {
        const double wait = bench::median(waits[a]);
        std::printf("chosen %4lld ms before the Open: Open to board %8.1f ms, %5.2f x the decode,"
                    " %5.2f x chosen at the Open\n",
                    static_cast<long long>(aheads[a].count()), wait, wait / floor, wait / at_open);
    }
    const double drop = bench::median(drops);
    std::printf("dropped after a %lld ms drag: release to board %8.1f ms, %5.2f x the decode\n",
                static_cast<long long>(held.count()), drop, drop / floor);
    std::printf("decodes ahead taken: %llu of %zu deals\n",
                static_cast<unsigned long long>(tk::testing::decodes_taken_ahead() - taken), deals);
    return 0;
}
