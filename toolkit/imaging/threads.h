// How many threads a decode may be given, and the bands of rows that share a picture's work
// among them; built into the photo codecs' module too.
//
// A decoding library may spread one picture over the cores; its threads end before the call
// that started them returns. How many one decode uses is asked of it with the decode
// (DecodeRequest::threads), not set for the program.
#pragma once

#include <cstdint>
#include <functional>

namespace tk {

// More threads than this gain a photo nothing: the libraries split a picture into tiles or
// groups of rows, of which a phone's photo has a few dozen.
inline constexpr int most_threads = 16;

// The cores this process may use (its CPU affinity, within its container's quota), at most
// most_threads; at least 1.
int decoding_threads();
// Runs work(first, end) over the rows [0, rows) of a picture of the given pixels in bands, one
// a thread, at most `threads` and as many as the pixels pay for: a thread starts in some
// 0.1 ms, so a band holds at least a quarter megapixel. Every thread ends before this returns;
// where none can be started, this one does its band. An exception thrown by a band's work
// (std::bad_alloc, say) comes out of this call once every band has ended.
void in_bands(int rows, std::int64_t pixels, int threads,
              const std::function<void(int, int)>& work);

} // namespace tk
