// Decoded pictures as the window uses them: with no more pixels than the window shows them with.
#include "toolkit/imaging/threads.h"
#include "toolkit/platform/platform.h"
#include "toolkit/window/runtime_state.h"
#include "toolkit/window/window.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tk {

namespace {

// Qt's readers decode on the main thread, where nothing can time them: the pointer shows busy at
// once for a file of this size and more, which takes long enough for the player to notice.
constexpr std::size_t busy_pointer_bytes = std::size_t{1} << 20;

// The profile, where it describes a screen; none for sRGB otherwise.
std::vector<std::uint8_t> usable_screen(std::vector<std::uint8_t> icc)
{
    return describes_a_screen(icc) ? std::move(icc) : std::vector<std::uint8_t>{};
}

} // namespace

QSize picture_cover()
{
    const WindowLayout& layout = main_window_layout();
    if (layout.picture_width <= 0 || layout.picture_height <= 0) {
        return {};
    }
    const QWidget* window = main_window();
    const qreal ratio = window ? window->devicePixelRatioF() : qApp->devicePixelRatio();
    return {static_cast<int>(std::ceil(layout.picture_width * ratio)),
            static_cast<int>(std::ceil(layout.picture_height * ratio))};
}

DecodeRequest picture_request()
{
    Runtime& rt = runtime();
    if (!rt.screen_known) {
        // Before any picture is shown: nothing to show again.
        rt.screen_known = true;
        rt.screen_profile =
            usable_screen(announced_screen_profile(main_window(), max_profile_bytes));
    }
    return {picture_cover(), rt.screen_profile,
            rt.decode_threads > 0 ? rt.decode_threads : decoding_threads()};
}

bool set_screen_profile(std::span<const std::uint8_t> icc)
{
    Runtime& rt = runtime();
    rt.screen_known = true;
    // Compared before lcms2 reads it: a colour manager announces the same profile again often.
    if (std::ranges::equal(icc, rt.screen_profile)) {
        return true;
    }
    const bool usable = describes_a_screen(icc);
    const std::span<const std::uint8_t> profile = usable ? icc : icc.last(0);
    if (std::ranges::equal(profile, rt.screen_profile)) {
        return usable || icc.empty();
    }
    // Copied first: the profile may be the window's own, and a request's span of it dies here.
    std::vector<std::uint8_t> copy(profile.begin(), profile.end());
    rt.screen_profile = std::move(copy);
    for (const auto& [key, control] : rt.controls) {
        control->follow_screen();
    }
    show_images_in(rt.screen_profile);
    return usable || icc.empty();
}

void follow_announced_screen()
{
    set_screen_profile(announced_screen_profile(main_window(), max_profile_bytes));
}

void set_decode_threads(int threads)
{
    runtime().decode_threads = std::clamp(threads, 0, most_threads);
}

std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes)
{
    const DecodeRequest request = picture_request();
    if (auto cached = bytes.cached_decode()) {
        // Decoded while the window was on a screen of other colours, perhaps.
        cached->show_in(request.screen);
        return cached;
    }
    Runtime& rt = runtime();
    Patience patience{std::chrono::steady_clock::now() + busy_pointer_after, show_busy_until_idle};
    if (rt.ahead) {
        if (auto ahead = rt.ahead->take(bytes, request, patience)) {
            ahead->keep_bytes_of(bytes);
            bytes.cache_decode(ahead);
            return ahead;
        }
    }
    const FormatRow* row = format_row(bytes.span());
    if (decodes_on_any_thread(row)) {
        return decode_waiting(row, bytes, request, patience);
    }
    if (bytes.size() >= busy_pointer_bytes) {
        show_busy_until_idle();
    }
    return decode_picture(row, bytes, request);
}

void decode_ahead(const std::string& path)
{
    Runtime& rt = runtime();
    if (!rt.window) {
        return;
    }
    if (!rt.ahead) {
        rt.ahead = std::make_unique<DecodingAhead>();
    }
    rt.ahead->choose(path, picture_request());
}

void forget_decoded_ahead()
{
    if (runtime().ahead) {
        runtime().ahead->forget();
    }
}

void forget_decoded_ahead_later()
{
    QTimer::singleShot(0, qApp, [] { forget_decoded_ahead(); });
}

std::uint64_t decodes_taken_ahead()
{
    return runtime().ahead ? runtime().ahead->taken() : 0;
}

} // namespace tk
