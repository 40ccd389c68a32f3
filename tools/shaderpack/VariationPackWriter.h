// Writes and reads shader variation pack files: text lines (format number, a free
// line, the variation count) and per variation its kind ('v' or 'p'), its
// flags text, its byte size and the compiled shader followed by a line end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shaderpack {

struct Variation {
    char kind = 'p';               // 'v' vertex, 'p' pixel
    std::string flags = "U1";      // letter-digit text
    std::vector<uint32_t> tokens;  // the compiled shader
};

// The pack's bytes. The format number is written as it stands (packs the
// game reads are above 101).
std::string WriteVariationPack(const std::vector<Variation>& variations, int format = 102);

// The variations of a pack's bytes; false with a message for bytes that do
// not hold a whole pack.
bool ReadVariationPack(const std::string& bytes, std::vector<Variation>* variations, std::string* error);

} // namespace shaderpack
