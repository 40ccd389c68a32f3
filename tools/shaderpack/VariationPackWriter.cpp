#include "tools/shaderpack/VariationPackWriter.h"

namespace shaderpack {

std::string WriteVariationPack(const std::vector<Variation>& variations, int format)
{
    std::string out = std::to_string(format) + "\nshader variations\n" + std::to_string(variations.size()) + "\n";
    for (const Variation& v : variations) {
        out += v.kind;
        out += "\n" + v.flags + "\n" + std::to_string(v.tokens.size() * 4) + "\n";
        for (const uint32_t token : v.tokens)
            for (int b = 0; b < 4; ++b)
                out += char((token >> (8 * b)) & 0xFF);
        out += '\n';
    }
    return out;
}

} // namespace shaderpack
