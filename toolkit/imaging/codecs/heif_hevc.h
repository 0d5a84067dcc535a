// The HEVC decoder that libheif is handed for a single coded picture: libde265 with a worker
// thread a core, where libheif 1.15's own use of libde265 starts one, so that a photo coded in
// rows of wavefronts or in tiles decodes on the cores. Only the HEIF decoder includes this.
#pragma once

#include <memory>

struct heif_context;

namespace tk {

// From now on, the HEVC pictures that this context decodes go to libde265 with `threads`
// worker threads; each decoder's threads end when libheif frees it, within the decode that
// made it. libheif's plugins take no data of their caller's, so the count is kept for the
// calling thread, where libheif 1.15 makes the decoder of a single coded picture (elsewhere
// it gets none). libheif 1.15 keeps the plugin to this context; later versions register it for
// every context, which costs a grid's tiles nothing but threads. The count goes back to one
// when the returned object goes, at the end of the decode.
class HevcWorkers {
public:
    HevcWorkers() = default;
    HevcWorkers(const HevcWorkers&) = delete;
    HevcWorkers& operator=(const HevcWorkers&) = delete;
    ~HevcWorkers();
};
[[nodiscard]] std::unique_ptr<HevcWorkers> decode_hevc_on_the_cores(heif_context* context,
                                                                    int threads);

} // namespace tk
