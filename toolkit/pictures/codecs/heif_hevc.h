// The HEVC decoder that libheif is handed for a single coded picture: libde265 with worker
// threads, which libheif 1.15's own use of libde265 does not start, so that a photo coded in
// rows of wavefronts or tiles decodes on the cores. Only the HEIF decoder includes this.
#pragma once

struct heif_context;

namespace tk {

// From now on, the HEVC pictures that this context decodes go to libde265 with as many worker
// threads as a decode may use; each decoder's threads end when libheif frees it, within the
// decode that made it.
void decode_hevc_on_the_cores(heif_context* context);

} // namespace tk
