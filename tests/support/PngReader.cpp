#include "tests/support/PngReader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace QoTest {

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

bool Fail(std::string* error, const std::string& reason)
{
    *error = reason;
    return false;
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool ReadPng(const std::string& bytes, PngImage* image, std::string* error)
{
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return Fail(error, "no PNG signature");
    std::string packed;
    bool header = false, end = false;
    for (size_t at = 8; !end;) {
        if (bytes.size() - at < 12)
            return Fail(error, "a chunk runs past the end of the file");
        const uint32_t length = BigEndian32(bytes, at);
        if (length > bytes.size() - at - 12)
            return Fail(error, "a chunk's length runs past the end of the file");
        const std::string type = bytes.substr(at + 4, 4);
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4);
        if (crc != BigEndian32(bytes, at + 8 + length))
            return Fail(error, "the CRC of chunk " + type + " is wrong");
        const size_t data = at + 8;
        if (type == "IHDR") {
            if (length != 13)
                return Fail(error, "IHDR is not 13 bytes");
            image->width = int(BigEndian32(bytes, data));
            image->height = int(BigEndian32(bytes, data + 4));
            const int depth = uint8_t(bytes[data + 8]), colour = uint8_t(bytes[data + 9]);
            if (depth != 8 || (colour != 2 && colour != 6) || bytes[data + 10] || bytes[data + 11] || bytes[data + 12])
                return Fail(error, "not an 8-bit, non-interlaced RGB or RGBA picture");
            if (image->width <= 0 || image->height <= 0 || image->width > 16384 || image->height > 16384)
                return Fail(error, "the picture's size is out of range");
            image->channels = colour == 2 ? 3 : 4;
            header = true;
        } else if (type == "IDAT") {
            packed.append(bytes, data, length);
        } else if (type == "IEND") {
            end = true;
        } else if (!(type[0] & 0x20)) {
            return Fail(error, "an unknown critical chunk " + type);
        }
        at = data + length + 4;
    }
    if (!header)
        return Fail(error, "no IHDR");
    const size_t row = size_t(image->width) * size_t(image->channels);
    std::vector<uint8_t> filtered((row + 1) * size_t(image->height));
    uLongf size = uLongf(filtered.size());
    if (uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
        size != filtered.size())
        return Fail(error, "the image data does not inflate to the picture's rows");
    image->pixels.assign(row * size_t(image->height), 0);
    const size_t step = size_t(image->channels);
    for (size_t y = 0; y < size_t(image->height); ++y) {
        const uint8_t filter = filtered[y * (row + 1)];
        const uint8_t* in = &filtered[y * (row + 1) + 1];
        uint8_t* out = &image->pixels[y * row];
        const uint8_t* above = y ? out - row : nullptr;
        for (size_t i = 0; i < row; ++i) {
            const int a = i >= step ? out[i - step] : 0, b = above ? above[i] : 0;
            const int c = above && i >= step ? above[i - step] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: return Fail(error, "row " + std::to_string(y) + " has an unknown filter");
            }
            out[i] = uint8_t(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace QoTest
