// The program's own pictures: their JPEGs read ahead, and the skin decoded as drawn.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tk {

namespace {

// What the latest read-ahead was given and what it read: the thread writes only rows[i], for
// pictures[i], and the rows are read only once the thread has ended. A decode on another thread
// asks for the rows too, so asking takes the guard.
struct ReadAhead {
    std::mutex guard;
    std::vector<std::span<const std::uint8_t>> pictures;
    std::vector<JpegRows> rows;
    std::thread* thread = nullptr; // while it may still be reading
};

ReadAhead& read_ahead()
{
    static ReadAhead state;
    return state;
}

void wait_for_read_ahead()
{
    ReadAhead& state = read_ahead();
    if (state.thread && state.thread->joinable()) {
        state.thread->join();
    }
    state.thread = nullptr;
}

} // namespace

std::optional<JpegRows> take_read_ahead(std::span<const std::uint8_t> bytes)
{
    ReadAhead& state = read_ahead();
    const std::lock_guard lock(state.guard);
    const auto given = std::ranges::find_if(state.pictures, [&](const auto& picture) {
        return picture.size() == bytes.size() &&
               (picture.data() == bytes.data() || std::ranges::equal(picture, bytes));
    });
    if (given == state.pictures.end()) {
        return std::nullopt;
    }
    wait_for_read_ahead();
    const auto at = static_cast<std::size_t>(given - state.pictures.begin());
    *given = {};
    JpegRows read = std::exchange(state.rows[at], {});
    if (!read.pixels) {
        return std::nullopt;
    }
    return read;
}

OwnPicturesReadAhead::OwnPicturesReadAhead(std::vector<std::span<const std::uint8_t>> pictures)
{
    ReadAhead& state = read_ahead();
    const std::lock_guard lock(state.guard);
    wait_for_read_ahead();
    state.rows.clear();
    state.rows.resize(pictures.size());
    state.pictures = std::move(pictures);
    thread_ = std::thread([&state] {
        for (std::size_t i = 0; i < state.pictures.size(); ++i) {
            if (sniff_format(state.pictures[i]) == PictureFormat::jpeg) {
                state.rows[i] = read_jpeg(state.pictures[i]);
            }
        }
    });
    state.thread = &thread_;
}

OwnPicturesReadAhead::~OwnPicturesReadAhead()
{
    const std::lock_guard lock(read_ahead().guard);
    if (read_ahead().thread == &thread_) {
        wait_for_read_ahead();
    }
}

QImage decode_as_drawn(std::span<const std::uint8_t> bytes)
{
    // Asked for an sRGB screen, an untagged picture keeps its numbers.
    const DecodeRequest as_drawn{{}, {}, decoding_threads()};
    std::optional<JpegRows> read = take_read_ahead(bytes);
    if (!read) {
        return decode_image(bytes, as_drawn);
    }
    ReducedImage whole = decode_jpeg_reduced(std::move(*read), as_drawn);
    return shown({std::move(whole.image), std::move(whole.colours)});
}

} // namespace tk
