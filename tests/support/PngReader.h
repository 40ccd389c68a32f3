// A strict reader of 8-bit RGB and RGBA PNG files for tests: it checks the
// signature, every chunk's CRC, the header, the zlib stream and each row's
// filter, as any standard reader does before it shows the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QoTest {

struct PngImage {
    int width = 0, height = 0;
    int channels = 0;              // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;   // rows top first, `channels` bytes a pixel
};

// The picture in the bytes, or false with the reason in `error`.
bool ReadPng(const std::string& bytes, PngImage* image, std::string* error);

}  // namespace QoTest
