// The processor's state that the decoding libraries and the colour step rely on, shared by the
// program and the photo codecs' module.
#pragma once

namespace tk {

// Lets the scalar floating point and SSE code that follows run at its speed: Qt's vector code
// may leave the upper halves of the vector registers in use, and until they are cleared such
// instructions wait on them (lcms2 took 20 ms instead of 2.4 to build a transform after a
// QImage::fill, and turned a 12-megapixel picture at two threads no faster than at one).
// Called where a decode or a step of it starts; costs one instruction.
void clear_vector_registers();

} // namespace tk
