// Benchmark: the window, a photo dealt, moved from a screen at 100 % to one at 200 %, as a
// player drags it to a second monitor: how long the move takes (the picture decoded again
// for the denser screen, before any paint) and how long each paint on the new screen takes.
//
// move_screen FILE [--runs N] [--profile ICC]
// Runs on an off-screen desktop of two screens side by side, the right one at 200 %. Each run
// deals the file afresh and moves the window across. Qt's off-screen platform keeps the
// window at 200 % once it has been there, so only the first run deals at 100 % and decodes
// the picture again on the way; the later ones time the paints at 200 % alone. With a profile,
// each run then has the screen announce it and take it away again, as a colour manager does
// when it calibrates: each change is timed until the window has painted in the new colours.
#include "bench/measure.h"
#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <algorithm>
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
    std::cerr << "move_screen: " << what << '\n';
    std::exit(1);
}

constexpr int dense_left = 1024;

// Qt's off-screen platform, told of the two screens by a file of its own.
void two_screens()
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "tavelin-move-screen.json";
    std::ofstream(file) << R"({"screens": [
  {"name": "plain", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
  {"name": "dense", "x": 1024, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 2}
]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.string()).c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    int runs = 5;
    tk::PictureBytes profile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--profile" && i + 1 < argc) {
            profile = tk::read_file(argv[++i]);
        } else if (file.empty() && arg.rfind("--", 0) != 0) {
            file = arg;
        } else {
            fail("usage: move_screen FILE [--runs N] [--profile ICC]");
        }
    }
    if (file.empty() || runs < 1) {
        fail("usage: move_screen FILE [--runs N] [--profile ICC]");
    }
    two_screens();
    const std::string load_before = bench::load_average();
    game::create_global_tables();
    tk::start_runtime();
    tk::testing::on_message_box([](const tk::testing::MessageSeen&) { fail("a message box"); });
    ui::load_main_window();
    tk::process_events();

    std::vector<double> moves;
    std::vector<double> changes;
    std::vector<double> longest;
    std::vector<double> all_paints;
    int first_held = 0; // of the first run, the one whose move decodes the picture again
    int first_held_after = 0;
    const std::uint64_t natural_before = tk::testing::natural_size_decodes();
    for (int run = 0; run < runs; ++run) {
        tk::testing::move_window(100, 100);
        picture::take_picture(tk::read_file(file));
        tk::process_events();
        if (tk::get_int(ids::画板1, tk::Property::width) <= 0) {
            fail(file + " was not dealt");
        }
        const int held = tk::testing::held_reduction(ids::参考图片图片框);
        double took = 0;
        const std::vector<double> paints = tk::testing::paint_times_ms([&took] {
            const double start = bench::now_ms();
            tk::testing::move_window(dense_left + 100, 100);
            tk::process_events();
            took = bench::now_ms() - start;
        });
        if (paints.empty()) {
            fail("nothing painted on the dense screen");
        }
        if (run == 0) {
            first_held = held;
            first_held_after = tk::testing::held_reduction(ids::参考图片图片框);
        }
        for (const std::span<const std::uint8_t> screen :
             {profile.span(), std::span<const std::uint8_t>()}) {
            if (profile.size() == 0) {
                break;
            }
            const double start = bench::now_ms();
            if (!tk::testing::set_screen_profile(screen)) {
                fail("the profile describes no screen");
            }
            tk::testing::paint_times_ms([] { tk::process_events(); });
            changes.push_back(bench::now_ms() - start);
        }
        moves.push_back(took);
        longest.push_back(*std::max_element(paints.begin(), paints.end()));
        all_paints.insert(all_paints.end(), paints.begin(), paints.end());
    }
    const std::uint64_t natural = tk::testing::natural_size_decodes() - natural_before;
    std::printf("%s, %d runs; load average %s before, %s after\n", file.c_str(), runs,
                load_before.c_str(), bench::load_average().c_str());
    std::printf("first move to 200 %%, paints included         %9.2f ms\n", moves.front());
    std::printf("  pixels held, 1 in this many across and down: %d before, %d after\n", first_held,
                first_held_after);
    std::printf("  its longest paint                         %9.2f ms   target <= 16 ms\n",
                longest.front());
    std::printf("later moves, paints included, median        %9.2f ms\n",
                runs > 1 ? bench::median({moves.begin() + 1, moves.end()}) : 0.0);
    std::printf("longest paint of a run, median              %9.2f ms   target <= 16 ms\n",
                bench::median(longest));
    std::printf("longest paint of all runs                   %9.2f ms\n",
                *std::max_element(all_paints.begin(), all_paints.end()));
    std::printf("paints, all runs                            %9zu\n", all_paints.size());
    if (!changes.empty()) {
        std::printf("screen's colours changed, paints included:   %9.2f ms median, %.2f ms most"
                    "   target <= 100 ms\n",
                    bench::median(changes), *std::max_element(changes.begin(), changes.end()));
    }
    std::printf("natural-size decodes                        %9llu\n",
                static_cast<unsigned long long>(natural));
    return 0;
}
