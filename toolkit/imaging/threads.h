// How many threads one decode may use, shared by every decoder and the photo codecs' module.
//
// A decoding library may spread one picture over the machine's cores; its threads end before
// the call that started them returns. Each of the program and the module holds its own count,
// and the program tells the module its count before each call.
#pragma once

#include <cstdint>
#include <functional>

namespace tk {

// The cores this process may use (its CPU affinity, within its container's quota), unless
// set; at least 1.
int decoding_threads();
// From now on, at most this many threads a decode; 0 for the machine's cores.
void set_decoding_threads(int threads);
// Runs work(first, end) over the rows [0, rows) of a picture of the given pixels in bands, one
// a thread, as many as a decode may use and as the pixels pay for: a thread starts in some
// 0.1 ms, so a band holds at least a quarter megapixel. Every thread ends before this returns;
// where none can be started, this one does its band. An exception thrown by a band's work
// (std::bad_alloc, say) comes out of this call once every band has ended.
void in_bands(int rows, std::int64_t pixels, const std::function<void(int, int)>& work);

} // namespace tk
