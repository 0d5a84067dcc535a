// Clearing the upper halves of the vector registers, on processors that have them.
#include "toolkit/imaging/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tk {

#if defined(__x86_64__)
namespace {

__attribute__((target("avx"))) void clear_upper_halves()
{
    _mm256_zeroupper();
}

} // namespace

void clear_vector_registers()
{
    static const bool avx = __builtin_cpu_supports("avx") != 0;
    if (avx) {
        clear_upper_halves();
    }
}
#else
void clear_vector_registers() {}
#endif

} // namespace tk
