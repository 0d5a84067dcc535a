// A photo codecs' module that breaks the contract in the one way that STAND_IN names, for the
// tests of the program's loading of the module.
#include "toolkit/imaging/codecs/codecs.h"

namespace {

QImage no_picture(std::span<const std::uint8_t>, const tk::DecodeRequest&)
{
    return {};
}

} // namespace

#if STAND_IN != 0
namespace {

tk::CodecPicture no_still(std::span<const std::uint8_t>, const tk::DecodeRequest&)
{
    return {};
}

} // namespace

extern "C" __attribute__((visibility("default"))) const tk::PhotoCodecs* tavelin_photo_codecs()
{
    // 1: no table; 2: a table of another build of the contract; 3: a table without a decoder.
    static constexpr tk::PhotoCodecs other_build{tk::photo_codecs_abi + 1, no_still, no_picture};
    static constexpr tk::PhotoCodecs missing_one{tk::photo_codecs_abi, no_still, no_picture};
    return STAND_IN == 1 ? nullptr : STAND_IN == 2 ? &other_build : &missing_one;
}
#else
// No entry point at all, only a function of another name.
extern "C" __attribute__((visibility("default"))) int tavelin_something_else()
{
    return no_picture({}, {}).isNull() ? 1 : 0;
}
#endif
