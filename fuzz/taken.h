// What the fuzz targets ask of every picture the toolkit takes, and of an animation's frames.
#pragma once

#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/imaging.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace fuzz {

// A picture taken comes out in one of the two 32-bit formats and within the limits.
inline void check_taken(const QImage& image)
{
    if (!image.isNull() &&
        ((image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) ||
         !tk::within_limits(image.width(), image.height()))) {
        std::abort();
    }
}

// A still picture from the photo codecs' module taken, then turned into the screen's colours by
// the description its file gave, as the program turns what is shown of it.
inline void check_taken(tk::CodecPicture picture)
{
    check_taken(picture.image);
    if (picture.in_file_colours) {
        tk::ColourStep(picture.colours, picture.stored, {}).apply(picture.image);
    }
}

// The frames played twice round (at most 64), as a picture box plays them: each taken, each
// staying up a while, and of the first frame's size where one is given.
inline void check_playing(tk::FramePlayer& player, int frames, QSize first_size = {})
{
    constexpr int max_frames_played = 64;
    for (int i = 0; i < std::min(2 * frames, max_frames_played); ++i) {
        int delay_ms = 0;
        const QImage frame = player.next(delay_ms);
        if (frame.isNull()) {
            return;
        }
        check_taken(frame);
        if ((!first_size.isEmpty() && frame.size() != first_size) || delay_ms <= 0) {
            std::abort();
        }
    }
}

} // namespace fuzz
