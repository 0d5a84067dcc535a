// The frames of an animated picture one after another, shared by every player of frames and the
// photo codecs' module.
#pragma once

#include <QImage>

#include <algorithm>

namespace tk {

// The frames of an animated picture in order, and over again: an animated WebP as many times as
// its loop count says (0: forever), an AVIF sequence forever, since libavif 0.11 gives no count
// of repetitions.
class FramePlayer {
public:
    FramePlayer() = default;
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;
    virtual ~FramePlayer() = default;
    // The next frame, upright, and how long it stays in milliseconds; a null image when the
    // animation has ended or its data fails.
    virtual QImage next(int& delay_ms) = 0;
};

// How long a frame that asks for this many milliseconds stays: as browsers and Qt's GIF player
// do, 100 ms for 10 ms or less (or a duration that is not a number); at most a day, since a
// file may ask for more milliseconds than an int holds.
inline int shown_delay_ms(double asked_ms)
{
    constexpr double shortest_ms = 10;
    constexpr int for_shortest_ms = 100;
    constexpr int longest_ms = 24 * 60 * 60 * 1000;
    // Written so that a duration that is not a number counts as a short one.
    if (!(asked_ms > shortest_ms)) {
        return for_shortest_ms;
    }
    return static_cast<int>(std::min(asked_ms, double{longest_ms}));
}

} // namespace tk
