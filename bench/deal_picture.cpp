// Times and weighs dealing a picture file on the real window, against a plain decode.
//
// deal_picture FILE [--runs N] [--presses N] [--threads N]
// Loads the main window offscreen as the program does, then alternates N times between
// the deal of FILE (take_picture on freshly read bytes, then the first paint), the
// finish (the whole picture shown over the board) and the floor (one decode of the same
// bytes by the format's own library: libjpeg-turbo, libpng, libheif, libwebp or libjxl).
// Then it times the built-in picture's deal with its shuffle and presses on the board.
// --threads N lets a decode use N threads instead of the machine's cores. Prints one table of
// medians and ratios, of the time that passes and of the processor time used.
#include "bench/floor_decode.h"
#include "bench/measure.h"
#include "tests/support/tile_fidelity.h"

#include "assets/assets.h"
#include "game/moves.h"
#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/imaging/threads.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

namespace {

using tk::Property;

struct Samples {
    std::vector<double> ms;
    std::vector<double> peak_bytes;
    void add(double took_ms, std::int64_t peak)
    {
        ms.push_back(took_ms);
        peak_bytes.push_back(static_cast<double>(peak));
    }
};

int message_boxes = 0;

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "deal_picture: " << what << "\n";
    std::exit(1);
}

// What a deal must leave: the work canvas at the picture's size, the scratch canvas at
// a piece's, and every tile dealt.
void check_dealt(int width, int height)
{
    if (tk::get_int(ids::画板1, Property::width) != width ||
        tk::get_int(ids::画板1, Property::height) != height) {
        fail("the work canvas does not hold the picture at its size");
    }
    if (tk::get_int(ids::画板2, Property::width) != width / game::board_columns ||
        tk::get_int(ids::画板2, Property::height) != height / game::board_rows) {
        fail("the scratch canvas is not the size of one piece");
    }
    for (const tk::ControlRef tile : ids::tile_controls) {
        if (tk::get_property(tile, Property::picture).picture().empty()) {
            fail("a tile holds no piece after the deal");
        }
    }
}

// Deals the built-in picture again, so that the next deal of the file is a real one.
void back_to_built_in()
{
    picture::take_picture(picture::built_in_picture());
    tk::process_events();
}

// The deal of the file's bytes, read afresh so that nothing decoded is shared with
// an earlier run; the handler alone, and up to the first paint of the board.
void measure_deal(const std::string& file, int width, int height, Samples& handler,
                  Samples& painted, Samples& processor)
{
    const tk::PictureBytes bytes = tk::read_file(file);
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    const double start_processor = bench::processor_ms();
    picture::take_picture(bytes);
    const double dealt = bench::now_ms();
    handler.add(dealt - start, window.peak_above_start());
    tk::process_events();
    painted.add(bench::now_ms() - start, window.peak_above_start());
    processor.ms.push_back(bench::processor_ms() - start_processor);
    check_dealt(width, height);
}

// What the finish does with the picture: the work canvas's image shown over the board.
void measure_finish(Samples& handler, Samples& painted)
{
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    tk::set_property(ids::主图片框, Property::picture, tk::canvas_image(ids::画板1));
    tk::move_control(ids::主图片框, game::home_left(1), game::home_top(1),
                     game::tiles_span(game::tile_width, game::board_columns),
                     game::tiles_span(game::tile_height, game::board_rows));
    const double shown = bench::now_ms();
    handler.add(shown - start, window.peak_above_start());
    tk::process_events();
    painted.add(bench::now_ms() - start, window.peak_above_start());
}

// The floor decodes the picture as stored, which an Exif orientation may show turned.
void measure_floor(const std::string& file, int width, int height, Samples& floor,
                   Samples& processor)
{
    const tk::PictureBytes bytes = tk::read_file(file);
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    const double start_processor = bench::processor_ms();
    const bench::FloorPixels decoded = bench::decode_floor(bytes.span());
    floor.add(bench::now_ms() - start, window.peak_above_start());
    processor.ms.push_back(bench::processor_ms() - start_processor);
    if (decoded.width != width || decoded.height != height) {
        fail("the floor decode changed the picture's size");
    }
}

// The JPEG floor at 1/8.
void measure_eighth(const std::string& file, Samples& eighth)
{
    const tk::PictureBytes bytes = tk::read_file(file);
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    const bench::FloorPixels decoded = bench::decode_jpeg_eighth(bytes.span());
    eighth.add(bench::now_ms() - start, window.peak_above_start());
    if (decoded.width == 0) {
        fail("the decode at 1/8 gave nothing");
    }
}

// The toolkit's own decode of the same bytes, to tell the decode from the rest of the deal.
void measure_toolkit_decode(const std::string& file, int width, Samples& decode)
{
    const tk::PictureBytes bytes = tk::read_file(file);
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    const tk::ImageHandle image = tk::load_image(bytes);
    decode.add(bench::now_ms() - start, window.peak_above_start());
    const int decoded_width = tk::image_width(ids::画板1, image);
    tk::unload_image(image);
    if (decoded_width != width) {
        fail("the toolkit decoded the picture at another size");
    }
}

// The built-in picture dealt with its shuffle: from fresh bytes as at start, or from
// the program's own copy as on a right-button release.
void measure_built_in(bool fresh, Samples& samples)
{
    const tk::PictureBytes bytes =
        fresh ? tk::PictureBytes(assets::built_in_picture.data(), assets::built_in_picture.size())
              : picture::built_in_picture();
    picture::last_picture_bytes = {};
    const bench::PeakWindow window;
    const double start = bench::now_ms();
    picture::take_picture(bytes);
    samples.add(bench::now_ms() - start, window.peak_above_start());
    tk::process_events();
    check_dealt(497, 497);
}

// Puts every tile home, then makes the given slides by the move rule (uncounted).
void arrange(std::initializer_list<int> slides)
{
    for (int i = 1; i <= game::tile_count; ++i) {
        tk::move_control(game::tile(i), game::home_left(i), game::home_top(i), game::tile_width,
                         game::tile_height);
    }
    for (const int i : slides) {
        game::try_move_tile(game::tile(i));
        if (game::last_move_accepted != 1) {
            fail("a slide that sets up the board did not move its tile");
        }
    }
    tk::process_events();
}

// Presses the same tile over and over: each press slides it into the blank, which
// leaves it next to the blank again. The boards keep two other tiles away from home, so
// no press solves the board.
void measure_presses(int tile, int presses, Samples& handler, Samples& painted)
{
    for (int i = 0; i < presses; ++i) {
        const double start = bench::now_ms();
        tk::testing::press(game::tile(tile), tk::testing::Button::left);
        const double pressed = bench::now_ms();
        if (game::last_move_accepted != 1) {
            fail("a press next to the blank did not move the tile");
        }
        tk::process_events();
        handler.ms.push_back((pressed - start) * 1000);
        painted.ms.push_back((bench::now_ms() - start) * 1000);
    }
}

// One line of the table. With a floor, "x floor" is the median over the runs of each
// run's time over the same run's floor: a run's parts follow each other within a second,
// so they meet the same load, which a ratio of medians taken minutes apart may not.
void print_row(const char* part, const Samples& samples, const Samples* floor, double decoded_bytes,
               const char* unit, const char* target)
{
    std::printf("%-34s %10.2f %-3s", part, bench::median(samples.ms), unit);
    if (floor) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < samples.ms.size(); ++i) {
            ratios.push_back(samples.ms[i] / floor->ms.at(i));
        }
        std::printf(" %7.2f", bench::median(ratios));
    } else {
        std::printf(" %7s", "");
    }
    if (!samples.peak_bytes.empty()) {
        const double peak = bench::median(samples.peak_bytes);
        std::printf(" %9.1f %8.2f", peak / bench::mib, peak / decoded_bytes);
    } else {
        std::printf(" %9s %8s", "", "");
    }
    std::printf("   %s\n", target);
}

struct Options {
    std::string file;
    int runs = 7;
    int presses = 300;
    int threads = 0;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--runs" || arg == "--presses" || arg == "--threads") && i + 1 < argc) {
            (arg == "--runs"      ? options.runs
             : arg == "--presses" ? options.presses
                                  : options.threads) = std::atoi(argv[++i]);
        } else if (options.file.empty() && arg.rfind("--", 0) != 0) {
            options.file = arg;
        } else {
            fail("usage: deal_picture FILE [--runs N] [--presses N] [--threads N]");
        }
    }
    if (options.file.empty() || options.runs < 1 || options.presses < 1 || options.threads < 0) {
        fail("usage: deal_picture FILE [--runs N] [--presses N] [--threads N]");
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    tk::testing::set_decode_threads(options.threads);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string load_before = bench::load_average();

    const tk::PictureBytes probe = tk::read_file(options.file);
    const bench::Format format = bench::format_of(probe.span());
    if (format == bench::Format::other) {
        fail(options.file + " is of no format that the floor decodes");
    }
    int stored_width = 0;
    int stored_height = 0;
    {
        const bench::FloorPixels decoded = bench::decode_floor(probe.span());
        stored_width = decoded.width;
        stored_height = decoded.height;
    }
    const double decoded_bytes = static_cast<double>(stored_width) * stored_height * 4;
    const double built_in_bytes = 497.0 * 497.0 * 4;

    game::create_global_tables();
    tk::start_runtime();
    tk::testing::on_message_box([](const tk::testing::MessageSeen&) { ++message_boxes; });
    ui::load_main_window();
    tk::process_events();
    // The size as shown: the stored one, or turned a quarter by an Exif orientation.
    int width = 0;
    int height = 0;
    {
        const tk::ImageHandle image = tk::load_image(tk::read_file(options.file));
        width = tk::image_width(ids::画板1, image);
        height = tk::image_height(ids::画板1, image);
        tk::unload_image(image);
    }
    // Past the limits, the toolkit's natural size is the picture at 1/2, 1/4 or 1/8.
    const auto side_at = [](int side, int reduction) { return (side + reduction - 1) / reduction; };
    int limited = 1;
    while (limited < 8 && side_at(stored_width, limited) != width &&
           side_at(stored_width, limited) != height) {
        limited *= 2;
    }
    const int shown_width = side_at(stored_width, limited);
    const int shown_height = side_at(stored_height, limited);
    const bool turned = width == shown_height && height == shown_width && width != height;
    if (!turned && (width != shown_width || height != shown_height)) {
        fail("the toolkit decodes the picture at another size than the floor");
    }
    Samples deal;
    Samples deal_painted;
    Samples finish;
    Samples finish_painted;
    Samples floor;
    Samples deal_processor;
    Samples floor_processor;
    Samples eighth;
    Samples toolkit_decode;
    const bool jpeg = format == bench::Format::jpeg;
    double psnr = 0;
    for (int run = 0; run < options.runs; ++run) {
        measure_deal(options.file, width, height, deal, deal_painted, deal_processor);
        if (run == 0) {
            psnr = support::tiles_psnr(tk::testing::decode(tk::read_file(options.file)));
        }
        measure_finish(finish, finish_painted);
        back_to_built_in();
        measure_floor(options.file, stored_width, stored_height, floor, floor_processor);
        if (jpeg) {
            measure_eighth(options.file, eighth);
        }
        measure_toolkit_decode(options.file, width, toolkit_decode);
    }
    Samples built_in_fresh;
    Samples built_in_again;
    for (int run = 0; run < options.runs; ++run) {
        measure_built_in(true, built_in_fresh);
        measure_built_in(false, built_in_again);
    }
    picture::take_picture(tk::read_file(options.file));
    check_dealt(width, height);
    // The solved check processes pending events after each tile it finds at home, so a
    // press costs least with tile 1 away, more with tiles 1 ... 4 home and tile 5 sliding.
    Samples press_quick;
    Samples press_quick_painted;
    arrange({11, 10, 7, 4, 1});
    measure_presses(2, options.presses, press_quick, press_quick_painted);
    Samples press_checked;
    Samples press_checked_painted;
    arrange({11, 8});
    measure_presses(5, options.presses, press_checked, press_checked_painted);
    if (message_boxes != 0) {
        fail("a message box came up while measuring");
    }

    std::printf("picture  %s: %s %d x %d%s%s, %.1f MiB file, %.1f MiB as 32-bit pixels\n",
                options.file.c_str(), bench::format_name(format), width, height,
                turned ? " (stored turned a quarter)" : "",
                limited > 1 ? " (natural size within the limits; stored larger)" : "",
                static_cast<double>(probe.size()) / bench::mib, decoded_bytes / bench::mib);
    std::printf("runs     %d (medians), %d presses, %d decoding threads; load average %s before, "
                "%s after\n\n",
                options.runs, options.presses, tk::testing::decode_threads(), load_before.c_str(),
                bench::load_average().c_str());
    std::printf("%-34s %10s %-3s %7s %9s %8s   %s\n", "part", "median", "", "x floor", "peak MiB",
                "x pixels", "target");
    const std::string floor_name =
        std::string("floor: ") + bench::floor_library(format) + " decode";
    print_row(floor_name.c_str(), floor, &floor, decoded_bytes, "ms", "");
    if (jpeg) {
        print_row("floor at 1/8: libjpeg-turbo", eighth, &floor, decoded_bytes, "ms", "");
    }
    print_row("toolkit decode: tk::load_image", toolkit_decode, &floor, decoded_bytes, "ms", "");
    print_row("deal: take_picture", deal, &floor, decoded_bytes, "ms", "peak <= 0.1 x pixels");
    print_row("deal up to its first paint", deal_painted, &floor, decoded_bytes, "ms",
              "<= 0.6 x floor (200 %: 0.75 x); PNG, photo formats 1.3 x");
    if (jpeg) {
        print_row("  the same over the floor at 1/8", deal_painted, &eighth, decoded_bytes, "ms",
                  "<= 1.2 x");
    }
    print_row("  its processor time", deal_processor, &floor_processor, decoded_bytes, "ms",
              "<= 1.15 x the floor's");
    print_row("finish: canvas image over board", finish, &floor, decoded_bytes, "ms",
              "<= 0.3 x floor");
    print_row("finish up to its first paint", finish_painted, &floor, decoded_bytes, "ms", "");
    print_row("built-in deal + shuffle, at start", built_in_fresh, nullptr, built_in_bytes, "ms",
              "<= 15 ms");
    print_row("built-in deal + shuffle, again", built_in_again, nullptr, built_in_bytes, "ms",
              "<= 15 ms");
    print_row("press, tile 1 away from home", press_quick, nullptr, decoded_bytes, "us",
              "<= 1000 us");
    print_row("  up to its paint", press_quick_painted, nullptr, decoded_bytes, "us", "");
    print_row("press, tiles 1 ... 4 home", press_checked, nullptr, decoded_bytes, "us",
              "<= 1000 us");
    print_row("  up to its paint", press_checked_painted, nullptr, decoded_bytes, "us", "");
    std::printf("\ntiles against the area average of their pieces: %.1f dB (target >= 35)\n", psnr);
    std::printf("\nx floor: median over the runs of the run's time / the run's floor time; "
                "x pixels: median peak resident memory above the start / (width * height * 4)\n");
    tk::testing::destroy_window_now();
    return 0;
}
