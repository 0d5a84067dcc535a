// Picture bytes: shared immutable buffers compared byte by byte.
#include "toolkit/imaging/picture_bytes.h"

#include <algorithm>
#include <utility>

namespace tk {

// Empty input leaves buffer_ null, so empty bytes and a default-constructed value look the same:
// size 0, data null, and equal to each other.
PictureBytes::PictureBytes(std::vector<std::uint8_t> bytes)
{
    if (!bytes.empty()) {
        // The size is read before the vector is moved into its holder.
        const std::size_t size = bytes.size();
        auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        buffer_ = std::make_shared<const Buffer>(Buffer{size, std::move(held), {}, {}});
    }
}

PictureBytes::PictureBytes(const std::uint8_t* data, std::size_t size)
    : PictureBytes(std::vector<std::uint8_t>(data, data + size))
{
}

PictureBytes PictureBytes::deferred(std::size_t size,
                                    std::function<std::vector<std::uint8_t>()> produce)
{
    PictureBytes result;
    // A size of 0 gives an empty value, and produce is dropped without ever being run.
    if (size != 0) {
        result.buffer_ = std::make_shared<const Buffer>(Buffer{size, {}, std::move(produce), {}});
    }
    return result;
}

const std::uint8_t* PictureBytes::data() const
{
    if (!buffer_) {
        return nullptr;
    }
    // The first read runs produce once, and exchange clears it so later reads reuse the stored
    // bytes. The resize fixes the length at size; for example, size 4 with 3 bytes produced gives
    // a zero fourth byte.
    if (buffer_->produce) {
        auto produced = std::exchange(buffer_->produce, nullptr)();
        produced.resize(buffer_->size);
        buffer_->bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(produced));
    }
    return buffer_->bytes->data();
}

std::shared_ptr<const std::vector<std::uint8_t>> PictureBytes::shared_bytes() const
{
    // data() is called first so that deferred bytes are produced before their holder is handed
    // out.
    if (!buffer_ || !data()) {
        return nullptr;
    }
    return buffer_->bytes;
}

bool operator==(const PictureBytes& a, const PictureBytes& b)
{
    // The same buffer, including both being null, is equal without reading any bytes, so deferred
    // bytes stay unproduced.
    if (a.buffer_ == b.buffer_) {
        return true;
    }
    // The size test comes first, so buffers of unequal length never run produce.
    return a.size() == b.size() && std::ranges::equal(a.span(), b.span());
}

std::shared_ptr<const DecodedPicture> PictureBytes::cached_decode() const
{
    // The cache lives on the shared buffer, so every copy sees it.
    return buffer_ ? buffer_->decoded : nullptr;
}

void PictureBytes::cache_decode(std::shared_ptr<const DecodedPicture> decoded) const
{
    if (buffer_) {
        buffer_->decoded = std::move(decoded);
    }
}

} // namespace tk
