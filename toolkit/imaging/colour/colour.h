// The colour step: a decoded picture's colours, as its file describes them, turned into the
// colours of the screen a decode is asked for: sRGB, or the screen's own profile.
//
// Every description comes from a file and is hostile: a profile that lcms2 refuses, one over
// max_profile_bytes, one whose colour space is not that of the pixels, or primaries that are no
// chromaticities of real colours leave the picture as if untagged, with nothing printed. A
// picture without a description is never touched.
// Rendering intent: relative colorimetric, without black point compensation, for every profile.
#pragma once

#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/request.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tk {

// How stored numbers become light: a plain power, or the curves of sRGB and BT.709 (which
// BT.2020 shares), each a line near black and a power above it.
enum class ToneCurve : std::uint8_t { power, srgb, bt709 };

// Colours given by primaries and a tone curve rather than a profile: Adobe RGB (1998), a PNG
// file's gAMA with cHRM, or the code points of ITU-T H.273 (PNG's cICP, HEIF's nclx).
struct RgbPrimaries {
    // White, red, green and blue as CIE xy chromaticities.
    std::array<double, 8> xy{};
    // For a plain power, its exponent (2.2 for a gAMA of 1/2.2); 0 for no description.
    double gamma = 0;
    ToneCurve curve = ToneCurve::power;
};
// True when white, red, green and blue (CIE xy) are chromaticities of real colours (x at
// least 0, y above 0, x + y at most 1), white within the primaries' triangle. Any numbers from
// a file may come, NaN included; lcms2 builds a profile of them all, whose matrix then takes
// white to any colour at all.
bool real_chromaticities(const std::array<double, 8>& xy);
// Adobe RGB (1998), which an Exif block names by its interoperability index "R03".
RgbPrimaries adobe_rgb();

// The colours that H.273's colour primaries and transfer characteristics name, for the pictures
// of standard dynamic range whose colours differ from sRGB's; no description (gamma 0) for sRGB
// itself, and for code points it does not know or pictures of high dynamic range.
RgbPrimaries h273_colours(int primaries, int transfer);

// What a file says its colours mean; the first one given counts.
struct ColourDescription {
    std::vector<std::uint8_t> icc;
    RgbPrimaries primaries; // used when gamma > 0 and no profile is given
    [[nodiscard]] bool empty() const { return icc.empty() && !(primaries.gamma > 0); }
};

// What the file stored: colours, or grey levels (decoded into three equal channels). A profile
// of the other kind does not describe the picture.
enum class Stored : std::uint8_t { rgb, grey };

// The step for pictures of one description into the colours of the request's screen, on at
// most its threads, built once for a decoder that asks first whether the description counts
// and turns the picture after.
class ColourStep {
public:
    ColourStep(const ColourDescription& description, Stored stored, const DecodeRequest& request);
    // True when the description turns such pictures into the screen's colours: a profile lcms2
    // takes, of their kind, or primaries with a tone curve for colours, from which lcms2 builds
    // the transform.
    [[nodiscard]] bool describes() const { return described_; }
    // False when apply leaves every number as it is: sRGB's numbers on an sRGB screen.
    [[nodiscard]] bool changes_numbers() const { return transform_ != nullptr; }
    // The step for pictures of the same description into the colours of another request's
    // screen.
    [[nodiscard]] ColourStep for_screen(const DecodeRequest& request) const
    {
        return {*description_, grey_stored_ ? Stored::grey : Stored::rgb, request};
    }
    // Turns the pixels of the image from the described colours (sRGB where the description
    // does not describe them) into the screen's, in place; alpha stays as it is. An image of
    // any other format comes back as Format_RGB32, or Format_ARGB32 where it has alpha. False
    // where memory ran short first, the pixels left as they were.
    bool apply(QImage& image) const;

private:
    // Shared with the step built last, which the next picture of the same description takes
    // (a phone's photos carry one profile); none for sRGB's numbers on an sRGB screen.
    std::shared_ptr<void> transform_;
    // What the file said, kept for a step into another screen's colours; shared like the
    // transform.
    std::shared_ptr<const ColourDescription> description_;
    bool grey_stored_ = false;
    bool described_ = false;
    bool grey_ = false;
    int threads_ = 1;
};

// How many pixels the steps have turned so far (a count for tests).
std::uint64_t turned_pixels();

// True when the ICC profile describes a screen the step can turn pictures for: lcms2 takes it
// as an RGB output. A request's screen profile of any other kind counts as sRGB's. The imaging
// room's face declares it too.
bool describes_a_screen(std::span<const std::uint8_t> icc);
// Whether the description counts for such pictures, whatever the screen.
inline bool describes(const ColourDescription& description, Stored stored)
{
    return ColourStep(description, stored, {}).describes();
}
inline void to_screen(QImage& image, const ColourDescription& description,
                      const DecodeRequest& request, Stored stored = Stored::rgb)
{
    ColourStep(description, stored, request).apply(image);
}

// A conversion of CMYK rows (as libjpeg gives them, Adobe's inverted samples included) into
// the screen's pixels, built once per picture from its CMYK profile.
class CmykToScreen {
public:
    // Null when the profile is refused or is not a CMYK profile.
    static std::unique_ptr<CmykToScreen> make(std::span<const std::uint8_t> icc, bool inverted,
                                              std::span<const std::uint8_t> screen);
    CmykToScreen(const CmykToScreen&) = delete;
    CmykToScreen& operator=(const CmykToScreen&) = delete;
    ~CmykToScreen();
    // Writes count pixels of an RGB32 row from 4 bytes of CMYK each.
    void convert(const std::uint8_t* cmyk, std::uint32_t* pixels, int count) const;

private:
    explicit CmykToScreen(void* transform) : transform_(transform) {}
    void* transform_;
};

} // namespace tk
