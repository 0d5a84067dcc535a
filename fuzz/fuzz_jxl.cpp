// Fuzz target: JPEG XL bytes through libjxl as the toolkit drives it, limits included.
#include "fuzz/taken.h"
#include "toolkit/imaging/codecs/codecs.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::check_taken(tk::decode_jxl({data, size}, {{}, {}, 2}));
    return 0;
}
