// Picture bytes: shared immutable buffers compared byte by byte.
#include "toolkit/picture_bytes.h"

#include <algorithm>

namespace tk {

PictureBytes::PictureBytes(std::vector<std::uint8_t> bytes)
{
    // Empty input keeps buffer_ null, so empty bytes equal a default-constructed value.
    if (!bytes.empty()) {
        buffer_ = std::make_shared<const Buffer>(Buffer{std::move(bytes), {}});
    }
}

PictureBytes::PictureBytes(const std::uint8_t* data, std::size_t size)
    : PictureBytes(std::vector<std::uint8_t>(data, data + size))
{
}

const std::uint8_t* PictureBytes::data() const
{
    return buffer_ ? buffer_->bytes.data() : nullptr;
}

bool operator==(const PictureBytes& a, const PictureBytes& b)
{
    // The same buffer, or both empty, is equal without comparing bytes.
    if (a.buffer_ == b.buffer_) {
        return true;
    }
    // equal on spans also compares their lengths, so bytes of different sizes are unequal.
    return std::ranges::equal(a.span(), b.span());
}

std::shared_ptr<const DecodedPicture> PictureBytes::cached_decode() const
{
    return buffer_ ? buffer_->decoded : nullptr;
}

void PictureBytes::cache_decode(std::shared_ptr<const DecodedPicture> decoded) const
{
    // Stored on the shared buffer, so every copy sees it; an empty value keeps nothing.
    if (buffer_) {
        buffer_->decoded = std::move(decoded);
    }
}

} // namespace tk
