// What the picture corpus says of each of its files, and the sizes its own measurements give.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace hostile {

enum class Verdict : std::uint8_t {
    // Valid, of a format we decode: the picture must be dealt.
    deal,
    // Not a picture of any format we decode (TIFF, WebP, XPM, a licence text ...): refused.
    refuse,
    // Malformed, borderline or questionable: dealt or refused, within the limits.
    either,
    // Valid and of a format we decode, but of a variant that our decoders do not take.
    cannot_deal,
};

struct Entry {
    Verdict verdict = Verdict::either;
    // For cannot_deal: why the picture is not dealt.
    std::string_view reason;
};

// The verdict for a file, named by its path relative to the corpus folder.
Entry classify(std::string_view relative_path);

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Size& size)
    {
        return out << size.width << " x " << size.height;
    }
};

// The picture sizes that the corpus's result tables record for the files that
// Debian's libjpeg, libpng or Qt decoded, by relative path. libjpeg and libpng
// take precedence over Qt for the files both decoded.
std::map<std::string, Size> measured_sizes(const std::filesystem::path& corpus);

} // namespace hostile
