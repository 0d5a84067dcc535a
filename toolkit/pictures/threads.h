// How many threads one decode may use, shared by every decoder and the photo codecs' module.
//
// A decoding library may spread one picture over the machine's cores; its threads end before
// the call that started them returns. Each of the program and the module holds its own count,
// and the program tells the module its count before each call.
#pragma once

namespace tk {

// The machine's cores, unless set; at least 1.
int decoding_threads();
// From now on, at most this many threads a decode; 0 for the machine's cores.
void set_decoding_threads(int threads);

} // namespace tk
