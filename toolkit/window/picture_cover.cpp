// Decoded pictures as the window uses them: with no more pixels than the window shows them with.
#include "toolkit/platform/platform.h"
#include "toolkit/window/window.h"

#include <QApplication>
#include <QWidget>

#include <cmath>

namespace tk {

namespace {

// Files of this size and more take long enough to decode for the player to notice.
constexpr std::size_t busy_pointer_bytes = std::size_t{1} << 20;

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

std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes)
{
    if (auto cached = bytes.cached_decode()) {
        return cached;
    }
    // The screen's colours are asked of the desktop once, before the first picture that shows
    // them; the skin's pictures, decoded before, stay as drawn anyway.
    static const bool screen_known =
        (set_screen_colours(announced_screen_profile(max_profile_bytes)), true);
    (void)screen_known;
    if (bytes.size() >= busy_pointer_bytes) {
        show_busy_until_idle();
    }
    return decode_picture(bytes, picture_cover());
}

} // namespace tk
