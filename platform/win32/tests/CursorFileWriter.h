// Writes small cursor and animated-cursor files for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CursorFileWriter {

struct Image {
    int width = 2;
    int height = 2;
    int bits = 32;
    int colours = 0;                 // the header's used-colours count
    uint32_t fill = 0xFF102030;      // 0xAARRGGBB for 24/32 bits, a colour index otherwise
    uint8_t andFill = 0x00;          // AND mask byte value
    int hotX = 1;
    int hotY = 0;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::vector<uint8_t> Bitmap(const Image& image)
{
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, uint32_t(image.width));
    Put32(out, uint32_t(image.height * 2));
    Put16(out, 1);
    Put16(out, uint32_t(image.bits));
    for (int i = 0; i < 3; ++i)
        Put32(out, 0);
    Put32(out, 0);
    Put32(out, uint32_t(image.colours));
    Put32(out, 0);
    const int tableSize = image.bits <= 8 ? (image.colours ? image.colours : (image.bits == 1 ? 2 : 1 << image.bits)) : 0;
    for (int c = 0; c < tableSize; ++c) {
        const uint8_t v = c == 0 ? 0 : 0xFF;  // black, then white
        out.insert(out.end(), {v, v, v, 0});
    }
    const size_t xorRow = size_t((image.width * image.bits + 31) / 32) * 4;
    const size_t andRow = size_t((image.width + 31) / 32) * 4;
    for (int y = 0; y < image.height; ++y) {
        std::vector<uint8_t> row(xorRow, 0);
        for (int x = 0; x < image.width; ++x) {
            if (image.bits == 32) {
                for (int b = 0; b < 4; ++b)
                    row[x * 4 + b] = uint8_t(image.fill >> (8 * b));
            } else if (image.bits == 24) {
                for (int b = 0; b < 3; ++b)
                    row[x * 3 + b] = uint8_t(image.fill >> (8 * b));
            } else if (image.bits == 8) {
                row[x] = uint8_t(image.fill);
            } else if (image.bits == 1 && image.fill) {
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    out.insert(out.end(), andRow * image.height, image.andFill);
    return out;
}

inline std::vector<uint8_t> CursorFile(const std::vector<Image>& images)
{
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 2);
    Put16(out, uint32_t(images.size()));
    std::vector<std::vector<uint8_t>> bitmaps;
    for (const Image& image : images)
        bitmaps.push_back(Bitmap(image));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(uint8_t(images[i].width));
        out.push_back(uint8_t(images[i].height));
        out.push_back(0);
        out.push_back(0);
        Put16(out, uint32_t(images[i].hotX));
        Put16(out, uint32_t(images[i].hotY));
        Put32(out, uint32_t(bitmaps[i].size()));
        Put32(out, offset);
        offset += uint32_t(bitmaps[i].size());
    }
    for (const auto& bitmap : bitmaps)
        out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}

inline void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

// An animated cursor: an odd-sized info chunk first, then the frame list.
inline std::vector<uint8_t> AnimatedCursorFile(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> form {'A', 'C', 'O', 'N'};
    Chunk(form, "INAM", {'s', 'p', 'i', 'n', 0});  // 5 bytes: padded
    std::vector<uint8_t> header(36, 0);
    header[0] = 36;
    Chunk(form, "anih", header);
    std::vector<uint8_t> list {'f', 'r', 'a', 'm'};
    for (const auto& frame : frames)
        Chunk(list, "icon", frame);
    Chunk(form, "LIST", list);
    std::vector<uint8_t> out;
    Chunk(out, "RIFF", form);
    return out;
}

}  // namespace CursorFileWriter
