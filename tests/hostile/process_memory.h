// The process's resident memory and its peak, from /proc/self, with the peak resettable.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace hostile {

// A "Vm...:" field of /proc/self/status in bytes; 0 when it cannot be read.
inline std::int64_t status_field(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            std::int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

inline std::int64_t resident_bytes()
{
    return status_field("VmRSS");
}

inline std::int64_t peak_resident_bytes()
{
    return status_field("VmHWM");
}

// Brings the peak down to the present resident size ("5" to clear_refs); false where
// the kernel does not allow it, and the peak then still holds earlier highs.
inline bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return clear.good();
}

} // namespace hostile
