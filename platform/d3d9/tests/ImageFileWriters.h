// Writers of small image files for the tests: DDS (either byte order), TGA
// (raw or run-length, either origin) and baseline JPEG through libjpeg-turbo.
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace image_files {

struct DDSFile {
    DDSFile(uint32_t width_, uint32_t height_, uint32_t mips_, D3DFORMAT format_) : width(width_), height(height_), mips(mips_), format(format_) {}

    uint32_t width, height, mips;
    D3DFORMAT format; // DXT codes and G16R16F go in as codes, the rest as masks
    bool swapped = false;               // header words in the other byte order
    uint32_t caps2 = 0;
    uint32_t depth = 0;
    std::optional<std::array<uint32_t, 4>> masks; // R, G, B, A instead of the format's own
    uint32_t flags = 0;                            // instead of the usual flags when not 0
    uint32_t linearSize = 0;
};

std::vector<uint8_t> WriteDDS(const DDSFile& file, const std::vector<uint8_t>& pixels);
// type 2, 3, 10 or 11; pixels are written as given (already run-length coded for 10 and 11).
std::vector<uint8_t> WriteTGA(uint16_t width, uint16_t height, uint8_t depth, uint8_t type, bool topLeft,
                              const std::vector<uint8_t>& pixels);
// Rows top to bottom, 1 or 3 components, quality 95.
std::vector<uint8_t> WriteJPEG(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels);
size_t FrameOffset(const std::vector<uint8_t>& jpeg); // where the baseline frame marker starts

} // namespace image_files
