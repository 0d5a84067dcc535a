// Picture bytes: an encoded image file held as an immutable, shared byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tk {

// Opaque decoded form that the toolkit attaches to a buffer, so that the same
// bytes met in several places are decoded once while any copy of them lives.
struct DecodedPicture;

// Copies share one buffer and cost nothing; the bytes never change after
// construction. Empty means "no picture". Equality is byte-wise.
class PictureBytes {
public:
    PictureBytes() = default;
    explicit PictureBytes(std::vector<std::uint8_t> bytes);
    PictureBytes(const std::uint8_t* data, std::size_t size);
    // Bytes that are made only when someone first reads them; produce must make exactly
    // size bytes, the same ones every time.
    static PictureBytes deferred(std::size_t size,
                                 std::function<std::vector<std::uint8_t>()> produce);

    [[nodiscard]] std::size_t size() const { return buffer_ ? buffer_->size : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const std::uint8_t* data() const;
    [[nodiscard]] std::span<const std::uint8_t> span() const { return {data(), size()}; }

    // True when both name the very same buffer (implies equal bytes).
    [[nodiscard]] bool shares_buffer_with(const PictureBytes& other) const
    {
        return buffer_ == other.buffer_;
    }

    friend bool operator==(const PictureBytes& a, const PictureBytes& b);

    // Toolkit-internal: the decoded form cached on this buffer, if any.
    [[nodiscard]] std::shared_ptr<const DecodedPicture> cached_decode() const;
    void cache_decode(std::shared_ptr<const DecodedPicture> decoded) const;
    // Toolkit-internal: the bytes in a holder of their own, which a decoded form that may decode
    // them again keeps without keeping this buffer (and so itself) alive.
    [[nodiscard]] std::shared_ptr<const std::vector<std::uint8_t>> shared_bytes() const;

private:
    // The bytes are a cache of produce's result where produce is given; neither they nor the
    // decoded form are part of the value.
    struct Buffer {
        std::size_t size = 0;
        mutable std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        mutable std::function<std::vector<std::uint8_t>()> produce;
        mutable std::shared_ptr<const DecodedPicture> decoded;
    };
    std::shared_ptr<const Buffer> buffer_;
};

} // namespace tk
