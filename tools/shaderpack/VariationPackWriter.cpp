/*
 * Turns shader variations into one byte string and back. Text lines carry the count, flags and
 * sizes, and each size line is followed by raw token bytes, lowest byte first whatever the host's
 * order. The reader walks the string with a single offset, which the line helper and the token
 * loop both move forward.
 */
#include "tools/shaderpack/VariationPackWriter.h"

#include <cstdlib>

namespace shaderpack {

std::string WriteVariationPack(const std::vector<Variation>& variations, int format)
{
    // One variation with flags "U1" and two tokens gives a 24-byte header, then 7 bytes of text
    // lines, 8 token bytes and a line end: 40 bytes.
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

namespace {

// The next text line from *at, without its line end; false at the end.
bool PackLine(const std::string& bytes, size_t* at, std::string* line)
{
    if (*at >= bytes.size())
        return false;
    const size_t end = bytes.find('\n', *at);
    // A last line without its '\n' counts as missing, so text cut off mid-line is refused.
    if (end == std::string::npos)
        return false;
    *line = bytes.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

bool PackNumber(const std::string& line, unsigned long* value)
{
    char* end = nullptr;
    *value = std::strtoul(line.c_str(), &end, 10);
    // strtoul stops at the first character it can't use, so "12x" fails here. An empty line would
    // pass the end test and needs its own.
    return !line.empty() && end && *end == 0;
}

} // namespace

bool ReadVariationPack(const std::string& bytes, std::vector<Variation>* variations, std::string* error)
{
    variations->clear();
    size_t at = 0;
    std::string line;
    unsigned long count = 0;
    if (!PackLine(bytes, &at, &line) || !PackLine(bytes, &at, &line) || !PackLine(bytes, &at, &line) || !PackNumber(line, &count)) {
        *error = "not a variation pack";
        return false;
    }
    for (unsigned long i = 0; i < count; ++i) {
        Variation v;
        unsigned long size = 0;
        std::string kind;
        // The extra 1 is the closing line end. Being a multiple of 4, size can't wrap when 1 is
        // added, and at never passes bytes.size(), so the subtraction can't wrap either.
        if (!PackLine(bytes, &at, &kind) || kind.size() != 1 || !PackLine(bytes, &at, &v.flags) || !PackLine(bytes, &at, &line) ||
            !PackNumber(line, &size) || size % 4 != 0 || size + 1 > bytes.size() - at) {
            *error = "variation " + std::to_string(i) + " is cut short";
            return false;
        }
        v.kind = kind[0];
        for (size_t w = 0; w < size / 4; ++w) {
            uint32_t token = 0;
            for (int b = 0; b < 4; ++b)
                token |= uint32_t(uint8_t(bytes[at + 4 * w + b])) << (8 * b);
            v.tokens.push_back(token);
        }
        at += size + 1;
        variations->push_back(std::move(v));
    }
    return true;
}

} // namespace shaderpack
