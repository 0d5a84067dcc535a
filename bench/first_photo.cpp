// Benchmark: the first HEIF, AVIF or JPEG XL picture of a run against the later ones; the
// first pays for loading the photo codecs' module and its libraries, once.
#include "bench/measure.h"
#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "first_photo: " << what << '\n';
    std::exit(1);
}

// One deal of the file's bytes, read afresh, up to its first paint, in milliseconds; then the
// built-in picture again, so that every deal starts from the same board.
double deal(const std::string& file)
{
    const tk::PictureBytes bytes = tk::read_file(file);
    const double start = bench::now_ms();
    picture::take_picture(bytes);
    tk::process_events();
    const double took = bench::now_ms() - start;
    if (tk::get_int(ids::画板1, tk::Property::width) <= 0) {
        fail(file + " was not dealt");
    }
    picture::take_picture(picture::built_in_picture());
    tk::process_events();
    return took;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--runs")) {
        fail("usage: first_photo FILE [--runs N]");
    }
    const std::string file = argv[1];
    const int runs = argc == 4 ? std::atoi(argv[3]) : 7;
    if (runs < 1) {
        fail("--runs needs a number of at least 1");
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string load_before = bench::load_average();
    game::create_global_tables();
    tk::start_runtime();
    tk::testing::on_message_box([](const tk::testing::MessageSeen&) { fail("a message box"); });
    ui::load_main_window();
    tk::process_events();

    const double first = deal(file);
    std::vector<double> later;
    for (int run = 0; run < runs; ++run) {
        later.push_back(deal(file));
    }
    const double usual = bench::median(later);
    std::printf("%s; load average %s before, %s after\n", file.c_str(), load_before.c_str(),
                bench::load_average().c_str());
    std::printf("first deal of the run, up to its first paint  %9.2f ms\n", first);
    std::printf("later deals, median of %-3d                   %9.2f ms\n", runs, usual);
    std::printf("the first one's extra: loading the module       %9.2f ms\n", first - usual);
    return 0;
}
