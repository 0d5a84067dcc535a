// What one decode is asked to deliver: passed down the road of a picture with each call, and
// into the photo codecs' module, so that no setting of the program holds any of it.
#pragma once

#include <QSize>

#include <atomic>
#include <cstdint>

#include <span>

namespace tk {

struct DecodeRequest {
    // The size (device pixels) that the pixels held must cover; empty for natural size.
    QSize cover;
    // The ICC profile of the screen whose colours the picture is turned into; empty for sRGB,
    // as the program's own pictures are decoded (their numbers as drawn). It must outlive the
    // call; a profile that describes no screen counts as none.
    std::span<const std::uint8_t> screen;
    // At most this many threads within the decode.
    int threads = 1;
    // Once this holds true, the decode may end early with no picture: nobody wants it any more
    // (a file chosen ahead, then superseded). Null for a decode that always finishes; it must
    // outlive the call.
    const std::atomic<bool>* stop = nullptr;
    // The most pixels that a step turning samples one by one (deep, HDR) turns at natural size
    // before averaging them. A picture of more is held reduced with its blocks averaged before
    // the step, where they show alike: close, not exact, to the average of what it shows, and
    // the step's cost bounded (a hostile file of 100 megapixels in a few megabytes).
    std::int64_t most_turned_whole = 32'000'000;

    [[nodiscard]] bool stopped() const { return stop != nullptr && stop->load(); }
};

} // namespace tk
