// Numbers read from a file's bytes in either byte order; the caller has checked that they lie
// within the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tk {

inline std::uint32_t read_le16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
}
inline std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return read_le16(bytes, at) | (read_le16(bytes, at + 2) << 16);
}
inline std::uint32_t read_be16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}
inline std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (read_be16(bytes, at) << 16) | read_be16(bytes, at + 2);
}

} // namespace tk
