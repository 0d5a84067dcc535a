// The colour step through lcms2: profiles and primaries from files, turned into the screen's.
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/transform.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/threads.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace tk {

namespace {

// lcms2 reports a damaged profile through its log; a file's damage is not the user's business.
void keep_quiet(cmsContext, cmsUInt32Number, const char*) {}

// Counted by apply before it starts helpers, on whichever thread decodes.
std::atomic<std::uint64_t> pixels_turned = 0;

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile open_profile(std::span<const std::uint8_t> icc)
{
    static const bool quiet = (cmsSetLogErrorHandler(keep_quiet), true);
    (void)quiet;
    if (icc.empty() || icc.size() > max_profile_bytes) {
        return nullptr;
    }
    return Profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

Profile primaries_profile(const RgbPrimaries& primaries)
{
    const auto& xy = primaries.xy;
    if (!real_chromaticities(xy)) {
        return nullptr;
    }
    const cmsCIExyY white{xy[0], xy[1], 1.0};
    const cmsCIExyYTRIPLE rgb{{xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}, {xy[6], xy[7], 1.0}};
    // Both sRGB's and BT.709's curves are lcms2's type 4: (a x + b)^g above d, c x below it.
    const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    const cmsFloat64Number bt709[] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
    cmsToneCurve* curve =
        primaries.curve == ToneCurve::power  ? cmsBuildGamma(nullptr, primaries.gamma)
        : primaries.curve == ToneCurve::srgb ? cmsBuildParametricToneCurve(nullptr, 4, srgb)
                                             : cmsBuildParametricToneCurve(nullptr, 4, bt709);
    if (curve == nullptr) {
        return nullptr;
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile profile(cmsCreateRGBProfile(&white, &rgb, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

// The screen's profile opened, shared; null for sRGB: an empty profile, or one that describes
// no screen (it must turn colours into RGB, which a matrix and curves or a table in the
// direction of the device does). The one opened last is kept for the next picture, which
// nearly always names the same screen.
std::shared_ptr<void> screen_profile_of(std::span<const std::uint8_t> icc)
{
    if (icc.empty()) {
        return nullptr;
    }
    static std::mutex guard;
    static std::vector<std::uint8_t> last_icc;
    static std::shared_ptr<void> last;
    const std::lock_guard lock(guard);
    if (!std::equal(icc.begin(), icc.end(), last_icc.begin(), last_icc.end())) {
        last_icc.assign(icc.begin(), icc.end());
        Profile profile = open_profile(icc);
        if (profile && (cmsGetColorSpace(profile.get()) != cmsSigRgbData ||
                        !cmsIsIntentSupported(profile.get(), INTENT_RELATIVE_COLORIMETRIC,
                                              LCMS_USED_AS_OUTPUT))) {
            profile.reset();
        }
        last = std::shared_ptr<void>(profile.release(), ProfileCloser());
    }
    return last;
}

const Profile& srgb_profile()
{
    static const Profile srgb(cmsCreate_sRGBProfile());
    return srgb;
}

Transform to_screen_from(const Profile& from, cmsUInt32Number input_format,
                         std::span<const std::uint8_t> screen)
{
    clear_vector_registers();
    const std::shared_ptr<void> shown = screen_profile_of(screen);
    void* const to = shown ? shown.get() : srgb_profile().get();
    if (!from || to == nullptr) {
        return nullptr;
    }
    // Without lcms2's cache of the last pixel, one transform may serve several threads at once.
    return Transform(cmsCreateTransform(from.get(), input_format, to, qrgb_layout,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
}

// The one road from a description to the screen, which every ColourStep takes.
Transform transform_for(const ColourDescription& description, Stored stored,
                        std::span<const std::uint8_t> screen)
{
    // A grey picture is decoded with three equal channels; its profile reads one of them.
    return transform_to_screen(description, stored,
                               stored == Stored::grey ? TYPE_GRAY_8 : qrgb_layout, screen);
}

} // namespace

void TransformDeleter::operator()(void* transform) const
{
    if (transform != nullptr) {
        cmsDeleteTransform(transform);
    }
}

Transform transform_to_screen(const ColourDescription& description, Stored stored,
                              std::uint32_t input_format, std::span<const std::uint8_t> screen)
{
    if (description.empty()) {
        return nullptr;
    }
    const Profile profile = description.icc.empty() ? primaries_profile(description.primaries)
                                                    : open_profile(description.icc);
    if (!profile || cmsGetColorSpace(profile.get()) !=
                        (stored == Stored::grey ? cmsSigGrayData : cmsSigRgbData)) {
        return nullptr;
    }
    return to_screen_from(profile, input_format, screen);
}

Transform transform_from_srgb(std::uint32_t input_format, std::span<const std::uint8_t> screen)
{
    return screen_profile_of(screen) ? to_screen_from(srgb_profile(), input_format, screen)
                                     : nullptr;
}

bool describes_a_screen(std::span<const std::uint8_t> icc)
{
    return screen_profile_of(icc) != nullptr;
}

bool real_chromaticities(const std::array<double, 8>& xy)
{
    for (std::size_t i = 0; i < xy.size(); i += 2) {
        if (!(xy[i] >= 0 && xy[i + 1] > 0 && xy[i] + xy[i + 1] <= 1)) {
            return false;
        }
    }
    // White lies inside the primaries' triangle, as in every colour space; with a white outside
    // it, which a file may claim, the transform turns white into some other colour.
    const auto turn = [&xy](std::size_t from, std::size_t to) {
        return (xy[to] - xy[from]) * (xy[1] - xy[from + 1]) -
               (xy[to + 1] - xy[from + 1]) * (xy[0] - xy[from]);
    };
    const double red_green = turn(2, 4);
    const double green_blue = turn(4, 6);
    const double blue_red = turn(6, 2);
    return (red_green > 0 && green_blue > 0 && blue_red > 0) ||
           (red_green < 0 && green_blue < 0 && blue_red < 0);
}

RgbPrimaries adobe_rgb()
{
    return {{0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, 563.0 / 256.0};
}

RgbPrimaries h273_colours(int primaries, int transfer)
{
    constexpr std::array<double, 8> bt709{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    constexpr std::array<double, 8> bt2020{0.3127, 0.3290, 0.708, 0.292,
                                           0.170,  0.797,  0.131, 0.046};
    constexpr std::array<double, 8> p3_d65{0.3127, 0.3290, 0.680, 0.320,
                                           0.265,  0.690,  0.150, 0.060};
    RgbPrimaries colours;
    switch (primaries) {
    case 1:
        colours.xy = bt709;
        break;
    case 9:
        colours.xy = bt2020;
        break;
    case 12:
        colours.xy = p3_d65;
        break;
    default:
        return {};
    }
    switch (transfer) {
    case 1:  // BT.709
    case 6:  // BT.601
    case 14: // BT.2020, 10 bits
    case 15: // BT.2020, 12 bits
        colours.curve = ToneCurve::bt709;
        colours.gamma = 1 / 0.45;
        break;
    case 13: // sRGB
        colours.curve = ToneCurve::srgb;
        colours.gamma = 2.4;
        break;
    case 4:
        colours.gamma = 2.2;
        break;
    case 5:
        colours.gamma = 2.8;
        break;
    case 8: // linear
        colours.gamma = 1;
        break;
    default:
        return {};
    }
    // sRGB's own colours need no step.
    if (primaries == 1 && transfer == 13) {
        return {};
    }
    return colours;
}

ColourStep::ColourStep(const ColourDescription& description, Stored stored,
                       const DecodeRequest& request)
    : threads_(request.threads)
{
    // lcms2 takes a few milliseconds to build a transform, more than it takes to turn the
    // pixels that a JPEG held at 1/8 shows; the step built last is kept for the next picture.
    struct Last {
        bool valid = false;
        std::shared_ptr<const ColourDescription> description;
        Stored stored = Stored::rgb;
        std::vector<std::uint8_t> screen;
        std::shared_ptr<void> transform;
        bool described = false;
        bool grey = false;
    };
    static Last last;
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const std::span<const std::uint8_t> screen = request.screen;
    const RgbPrimaries& p = description.primaries;
    const bool same_description =
        last.valid && last.stored == stored && last.description->icc == description.icc &&
        p.xy == last.description->primaries.xy && p.gamma == last.description->primaries.gamma &&
        p.curve == last.description->primaries.curve;
    if (!(same_description &&
          std::equal(screen.begin(), screen.end(), last.screen.begin(), last.screen.end()))) {
        Transform transform = transform_for(description, stored, screen);
        const bool described = transform != nullptr;
        if (!transform) {
            // Not described: its numbers are sRGB's, which an sRGB screen shows as they are.
            transform = transform_from_srgb(qrgb_layout, screen);
        }
        last = {true,
                same_description ? last.description
                                 : std::make_shared<const ColourDescription>(description),
                stored,
                {screen.begin(), screen.end()},
                std::shared_ptr<void>(transform.release(), TransformDeleter()),
                described,
                described && stored == Stored::grey};
    }
    transform_ = last.transform;
    description_ = last.description;
    grey_stored_ = stored == Stored::grey;
    described_ = last.described;
    grey_ = last.grey;
}

std::uint64_t turned_pixels()
{
    return pixels_turned;
}

bool ColourStep::apply(QImage& image) const
{
    if (!transform_ || image.isNull()) {
        return true;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    clear_vector_registers();
    const int width = image.width();
    const int height = image.height();
    pixels_turned += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Taken once here: scanLine() of a shared image would detach it, on whichever thread.
    std::uint8_t* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    // The bands allocate nothing: what in_bands allocates, it does before any row is turned.
    const auto turn_rows = [&](int first, int end) {
        constexpr int chunk = 1024;
        std::array<std::uint8_t, chunk> levels{};
        for (int y = first; y < end; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + stride * static_cast<std::size_t>(y));
            // In place: the output leaves each pixel's alpha byte as it was.
            if (!grey_) {
                cmsDoTransform(transform_.get(), row, row, static_cast<cmsUInt32Number>(width));
                continue;
            }
            for (int x = 0; x < width; x += chunk) {
                const int count = std::min(chunk, width - x);
                for (int i = 0; i < count; ++i) {
                    levels[static_cast<std::size_t>(i)] =
                        static_cast<std::uint8_t>(qGreen(row[x + i]));
                }
                cmsDoTransform(transform_.get(), levels.data(), row + x,
                               static_cast<cmsUInt32Number>(count));
            }
        }
    };
    // In a thread's start lcms2 turns some 15 000 pixels, so a band pays for it many times.
    try {
        in_bands(height, std::int64_t{width} * height, threads_, turn_rows);
    } catch (const std::bad_alloc&) {
        return false; // memory ran short before any row was turned
    }
    return true;
}

std::unique_ptr<CmykToScreen> CmykToScreen::make(std::span<const std::uint8_t> icc, bool inverted,
                                                 std::span<const std::uint8_t> screen)
{
    const Profile profile = open_profile(icc);
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData) {
        return nullptr;
    }
    // Adobe's writers store CMYK inverted, 0 for full ink; lcms2 reads them so when told.
    Transform transform = to_screen_from(profile, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, screen);
    if (!transform) {
        return nullptr;
    }
    return std::unique_ptr<CmykToScreen>(new CmykToScreen(transform.release()));
}

CmykToScreen::~CmykToScreen()
{
    cmsDeleteTransform(transform_);
}

void CmykToScreen::convert(const std::uint8_t* cmyk, std::uint32_t* pixels, int count) const
{
    cmsDoTransform(transform_, cmyk, pixels, static_cast<cmsUInt32Number>(count));
    // The transform writes no alpha; an RGB32 pixel's padding byte must be 0xFF.
    for (int x = 0; x < count; ++x) {
        pixels[x] |= 0xFF000000u;
    }
}

} // namespace tk
