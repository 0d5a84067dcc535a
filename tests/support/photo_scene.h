// A photo-like scene for the benchmarks and the tests, drawn a row at a time.
#pragma once

#include <cstdint>
#include <memory>

namespace support {

// Smooth gradients, value noise over six octaves down to 2 pixels, sensor-like grain, thin
// dark lines and signs with rows of seven-segment glyphs. The same seed always gives the
// same pixels.
class Scene {
public:
    Scene(int width, int height, std::uint64_t seed);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // Row y as 8-bit RGB triples.
    void row(int y, std::uint8_t* out) const;

private:
    class Painter;
    std::unique_ptr<const Painter> painter_;
};

} // namespace support
