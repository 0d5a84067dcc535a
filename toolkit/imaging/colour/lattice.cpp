// Mappings of three samples taken on a lattice and interpolated in tetrahedra.
#include "toolkit/imaging/colour/lattice.h"

#include "toolkit/imaging/threads.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tk {

namespace {

constexpr std::size_t node_count =
    std::size_t{SampleLattice::nodes} * SampleLattice::nodes * SampleLattice::nodes;
// A node's mapping costs about as much as the colour step's work on a few dozen pixels.
constexpr std::int64_t pixels_a_node = 32;

} // namespace

SampleLattice::SampleLattice(int top, int threads,
                             const std::function<std::array<float, 3>(int, int, int)>& map)
    : values_(node_count)
{
    const auto sample = [top](int node) { return (node * top + (nodes - 1) / 2) / (nodes - 1); };
    in_bands(nodes, static_cast<std::int64_t>(node_count) * pixels_a_node, threads,
             [&](int first, int end) {
                 for (int r = first; r < end; ++r) {
                     for (int g = 0; g < nodes; ++g) {
                         for (int b = 0; b < nodes; ++b) {
                             values_[(static_cast<std::size_t>(r) * nodes +
                                      static_cast<std::size_t>(g)) *
                                         nodes +
                                     static_cast<std::size_t>(b)] =
                                 map(sample(r), sample(g), sample(b));
                         }
                     }
                 }
             });
}

Transform SampleLattice::transform(std::uint32_t input_format) const
{
    // lcms2 spreads a table's nodes over its 16-bit words as these are spread over the samples.
    std::vector<cmsUInt16Number> table(node_count * 3);
    for (std::size_t i = 0; i < node_count; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            table[3 * i + c] = static_cast<cmsUInt16Number>(
                std::lround(std::clamp(values_[i][c], 0.0f, 1.0f) * 65535.0f));
        }
    }
    cmsPipeline* mapping = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* stage = cmsStageAllocCLut16bit(nullptr, nodes, 3, 3, table.data());
    if (mapping == nullptr && stage != nullptr) {
        cmsStageFree(stage);
    }
    // The pipeline holds the stage from here on, even where it then refuses it.
    const bool made = mapping != nullptr && stage != nullptr &&
                      cmsPipelineInsertStage(mapping, cmsAT_END, stage) != 0;
    // A device link of RGB to RGB that holds the mapping as its only table.
    cmsHPROFILE link = made ? cmsCreateProfilePlaceholder(nullptr) : nullptr;
    Transform transform;
    if (link != nullptr) {
        cmsSetProfileVersion(link, 4.3);
        cmsSetDeviceClass(link, cmsSigLinkClass);
        cmsSetColorSpace(link, cmsSigRgbData);
        cmsSetPCS(link, cmsSigRgbData);
        if (cmsWriteTag(link, cmsSigAToB0Tag, mapping) != 0) {
            // Without lcms2's cache of the last pixel, one transform may serve several threads.
            transform.reset(cmsCreateTransform(link, input_format, nullptr, qrgb_layout,
                                               INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
        }
        cmsCloseProfile(link);
    }
    if (mapping != nullptr) {
        cmsPipelineFree(mapping);
    }
    return transform;
}

} // namespace tk
