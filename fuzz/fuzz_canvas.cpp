// Fuzz target: canvases in each display mode resized, given pictures, copied between with
// any rectangle and taken as BMP files that are held while the canvases go on changing;
// each step is checked against a plain model of the pixels it must leave.
//
// The input's last bytes choose the steps and their numbers; the bytes before them are the
// picture that the steps hand to the canvases, so a picture file followed by a few bytes
// is a good seed.
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"

#include <QThreadPool>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

using tk::DisplayMode;
using tk::Kind;
using tk::Property;
using tk::testing::Pixels;

constexpr std::uint32_t window_id = 0x46550001;
constexpr int max_side = 2048;
constexpr int max_steps = 8;

constexpr std::array<tk::ControlEntry, 4> canvases{{
    {.name = "top_left",
     .kind = Kind::DrawPanel,
     .id = 0x101,
     .width = 8,
     .height = 6,
     .shown = false,
     .back_colour = tk::rgb(200, 100, 50),
     .display_mode = DisplayMode::top_left},
    {.name = "tiled",
     .kind = Kind::DrawPanel,
     .id = 0x102,
     .width = 7,
     .height = 5,
     .shown = false,
     .back_colour = tk::rgb(0, 128, 0),
     .display_mode = DisplayMode::tiled},
    {.name = "stretched",
     .kind = Kind::DrawPanel,
     .id = 0x103,
     .width = 9,
     .height = 7,
     .shown = false,
     .display_mode = DisplayMode::stretched},
    {.name = "centred_fit",
     .kind = Kind::DrawPanel,
     .id = 0x104,
     .width = 5,
     .height = 9,
     .shown = false,
     .back_colour = tk::rgb(10, 20, 30),
     .display_mode = DisplayMode::centred_fit},
}};

// Pictures are held with few pixels that cover 4 x 3, so that most JPEG and WebP files are held
// reduced and their natural pixels made only when a step needs them.
const tk::WindowLayout window{.id = window_id,
                              .self_control = 0x100,
                              .title = "canvas fuzzing",
                              .width = 64,
                              .height = 48,
                              .picture_width = 4,
                              .picture_height = 3};

tk::ControlRef canvas(int index)
{
    return {window_id, canvases.at(static_cast<std::size_t>(index)).id};
}

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// 0x00RRGGBB of a canvas's back colour as its fresh pixels show it.
std::uint32_t back_rgb(int index)
{
    const tk::Colour colour = canvases.at(static_cast<std::size_t>(index)).back_colour;
    if (colour == tk::default_colour) {
        return tk::testing::button_face_rgb();
    }
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// What the canvas holds, read through a BMP file of it, which leaves the canvas unmade where it
// was (the picture keeps its natural pixels from the first read on, so later steps of a run
// compare them, not the reduced ones).
Pixels pixels_of(tk::ControlRef target)
{
    return tk::testing::decode(tk::canvas_image(target));
}

std::uint32_t& pixel(Pixels& pixels, std::int64_t x, std::int64_t y)
{
    return pixels.rgb[static_cast<std::size_t>(y * pixels.width + x)];
}

enum class StepKind : std::uint8_t { resize, background, copy, image };

struct Step {
    StepKind kind = StepKind::resize;
    int canvas = 0;
    int other = 0;
    std::array<int, 6> numbers{};
};

// Mostly small sides, one time in eight up to the bound, sometimes negative (a canvas
// clamps to 0); small canvases keep the runs fast.
int side(FuzzedDataProvider& in)
{
    return in.ConsumeIntegralInRange(0, 7) != 0 ? in.ConsumeIntegralInRange(-4, 40)
                                                : in.ConsumeIntegralInRange(-4, max_side);
}

// Near the canvases, far outside them, or very far: up to 2^30 - 1 either way, so that a
// position plus a size still fits an int. Sums past INT_MAX have a regression test of
// their own (tests/hostile/test_fuzz_findings.cpp).
int coordinate(FuzzedDataProvider& in)
{
    constexpr int far = (1 << 30) - 1;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return in.ConsumeIntegralInRange(-50, 60);
    case 1:
        return in.ConsumeIntegralInRange(-3000, 3000);
    default:
        return in.ConsumeIntegralInRange(-far, far);
    }
}

std::vector<Step> read_steps(FuzzedDataProvider& in)
{
    std::vector<Step> steps(in.ConsumeIntegralInRange(1, max_steps));
    for (Step& step : steps) {
        step.kind = static_cast<StepKind>(in.ConsumeIntegralInRange(0, 3));
        step.canvas = in.ConsumeIntegralInRange(0, 3);
        step.other = in.ConsumeIntegralInRange(0, 3);
        if (step.kind == StepKind::resize) {
            step.numbers[0] = side(in);
            step.numbers[1] = side(in);
        } else if (step.kind == StepKind::copy) {
            for (int& number : step.numbers) {
                number = coordinate(in);
            }
        }
    }
    return steps;
}

// The top-left part that both sizes share keeps its pixels; the rest shows the back colour.
void resize(const Step& step)
{
    const tk::ControlRef target = canvas(step.canvas);
    const Pixels before = pixels_of(target);
    tk::set_property(target, Property::width, step.numbers[0]);
    tk::set_property(target, Property::height, step.numbers[1]);
    Pixels after = pixels_of(target);
    check(after.width == std::max(1, tk::get_int(target, Property::width)));
    check(after.height == std::max(1, tk::get_int(target, Property::height)));
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const bool kept = x < before.width && y < before.height;
            check(pixel(after, x, y) == (kept ? before.at(x, y) : back_rgb(step.canvas)));
        }
    }
}

// The canvas keeps the picture when it decodes and drops it otherwise; its size stays.
void give_background(const Step& step, const tk::PictureBytes& picture)
{
    const tk::ControlRef target = canvas(step.canvas);
    const int width = tk::get_int(target, Property::width);
    tk::set_property(target, Property::background_picture, picture);
    const tk::ImageHandle handle = tk::load_image(picture);
    const tk::PictureBytes kept = tk::get_property(target, Property::background_picture).picture();
    check(handle != 0 ? kept == picture : kept.empty());
    tk::unload_image(handle);
    check(tk::get_int(target, Property::width) == width);
    check(pixels_of(target).width == std::max(1, width));
}

// A plain copy: every target pixel whose source pixel lies inside the source takes it, and
// every other target pixel keeps its own. Positions are worked out in 64 bits.
void copy(const Step& step)
{
    const tk::ControlRef from = canvas(step.canvas);
    const tk::ControlRef to = canvas(step.other);
    const auto [x, y, width, height, to_x, to_y] = step.numbers;
    const Pixels source = pixels_of(from);
    Pixels expected = pixels_of(to);
    if (width > 0 && height > 0) {
        const std::int64_t left = std::max<std::int64_t>(to_x, 0);
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t{to_x} + width, expected.width);
        const std::int64_t top = std::max<std::int64_t>(to_y, 0);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{to_y} + height, expected.height);
        for (std::int64_t ty = top; ty < bottom; ++ty) {
            for (std::int64_t tx = left; tx < right; ++tx) {
                const std::int64_t sx = tx - to_x + x;
                const std::int64_t sy = ty - to_y + y;
                if (sx >= 0 && sx < source.width && sy >= 0 && sy < source.height) {
                    pixel(expected, tx, ty) = source.at(static_cast<int>(sx), static_cast<int>(sy));
                }
            }
        }
    }
    tk::copy_canvas_rect(from, x, y, width, height, to, to_x, to_y);
    const Pixels after = pixels_of(to);
    check(after.width == expected.width && after.height == expected.height);
    check(after.rgb == expected.rgb);
}

// A canvas image is held, as a tile holds its piece, with the pixels the canvas had.
struct HeldImage {
    tk::PictureBytes file;
    Pixels pixels;
};

void take_image(const Step& step, std::vector<HeldImage>& held)
{
    const tk::ControlRef target = canvas(step.canvas);
    held.push_back({tk::canvas_image(target), pixels_of(target)});
}

// Each BMP file holds the pixels its canvas had when it was taken, whatever the canvases
// did since: read from fresh bytes, not from the decoded form attached to them.
void check_held(const std::vector<HeldImage>& held)
{
    for (const HeldImage& image : held) {
        const Pixels decoded =
            tk::testing::decode(tk::PictureBytes(image.file.data(), image.file.size()));
        check(decoded.width == image.pixels.width && decoded.height == image.pixels.height);
        check(decoded.rgb == image.pixels.rgb);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tk::start_runtime();
    // LeakSanitizer stops every thread after an input to look for leaks, and its tracer dies
    // when a thread ends meanwhile; the program lets Qt's pool threads end as soon as their
    // stretch or conversion is done. Here they stay for the whole run.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::vector<Step> steps = read_steps(in);
    const std::vector<std::uint8_t> rest = in.ConsumeRemainingBytes<std::uint8_t>();
    const tk::PictureBytes picture(rest.data(), rest.size());

    tk::load_window(window, canvases);
    std::vector<HeldImage> held;
    for (const Step& step : steps) {
        switch (step.kind) {
        case StepKind::resize:
            resize(step);
            break;
        case StepKind::background:
            give_background(step, picture);
            break;
        case StepKind::copy:
            copy(step);
            break;
        case StepKind::image:
            take_image(step, held);
            break;
        }
    }
    check_held(held);
    tk::testing::destroy_window_now();
    return 0;
}
