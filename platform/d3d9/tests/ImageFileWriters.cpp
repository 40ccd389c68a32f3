/*
 * Builds small DDS, TGA and JPEG images in memory and returns them as byte vectors. The DDS and
 * TGA writers fill a fixed header field by field and append the caller's pixel bytes unchanged,
 * without checking their number against the size given. The JPEG writer hands uncompressed rows to
 * libjpeg and copies out the finished stream, in which FrameOffset can then find the frame header.
 * No state is kept between calls.
 */
#include "platform/d3d9/tests/ImageFileWriters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace image_files {

namespace {

// The shifts put the low byte first on any host: 124 goes out as 7C 00 00 00, or as 00 00 00 7C
// when swapped.
void Put32(std::vector<uint8_t>& out, uint32_t v, bool swapped)
{
    if (swapped)
        v = __builtin_bswap32(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> WriteDDS(const DDSFile& file, const std::vector<uint8_t>& pixels)
{
    // The magic is not counted here, so word i lands at byte 4 + 4 * i of the file. The 31 words
    // make the 124 bytes that word 0 states.
    uint32_t words[31] = {};
    words[0] = 124;
    words[1] = file.flags ? file.flags : 0x1007 | (file.mips > 1 ? 0x20000 : 0) | (file.linearSize ? 0x80000 : 0) | (file.depth ? 0x800000 : 0);
    words[2] = file.height;
    words[3] = file.width;
    words[4] = file.linearSize;
    words[5] = file.depth;
    words[6] = file.mips;
    words[18] = 32;
    std::array<uint32_t, 4> masks{};
    uint32_t bits = 0, pixelFlags = 0x40;
    switch (file.format) {
    case D3DFMT_A4R4G4B4: bits = 16, masks = {0x0F00, 0x00F0, 0x000F, 0xF000}; break;
    case D3DFMT_A1R5G5B5: bits = 16, masks = {0x7C00, 0x03E0, 0x001F, 0x8000}; break;
    case D3DFMT_X1R5G5B5: bits = 16, masks = {0x7C00, 0x03E0, 0x001F, 0}; break;
    case D3DFMT_R5G6B5: bits = 16, masks = {0xF800, 0x07E0, 0x001F, 0}; break;
    case D3DFMT_R8G8B8: bits = 24, masks = {0xFF0000, 0xFF00, 0xFF, 0}; break;
    case D3DFMT_A8R8G8B8: bits = 32, masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}; break;
    case D3DFMT_X8R8G8B8: bits = 32, masks = {0xFF0000, 0xFF00, 0xFF, 0}; break;
    case D3DFMT_L8: bits = 8, pixelFlags = 0x20000, masks = {0xFF, 0, 0, 0}; break;
    default: pixelFlags = 4; break;
    }
    // Replaces the masks alone; the bit count and pixel flags still come from the format.
    if (file.masks)
        masks = *file.masks;
    words[19] = pixelFlags;
    words[20] = pixelFlags == 4 ? static_cast<uint32_t>(file.format) : 0;
    words[21] = bits;
    for (int i = 0; i < 4; ++i)
        words[22 + i] = masks[static_cast<size_t>(i)];
    words[26] = 0x1000 | (file.mips > 1 ? 0x400008 : 0);
    words[27] = file.caps2;
    // Put32 swaps just the header words, so the magic is reversed by hand; the pixels keep the
    // caller's order.
    const char* magic = file.swapped ? " SDD" : "DDS ";
    std::vector<uint8_t> out(magic, magic + 4);
    for (uint32_t word : words)
        Put32(out, word, file.swapped);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> WriteTGA(uint16_t width, uint16_t height, uint8_t depth, uint8_t type, bool topLeft,
                              const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = type;
    out[12] = static_cast<uint8_t>(width), out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height), out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = depth;
    out[17] = static_cast<uint8_t>((topLeft ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    // File rows bottom-up when the origin is bottom-left: the test's rows are given in file order.
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> WriteJPEG(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Must come before jpeg_create_compress, which already reports its errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and sets buffer and size when compression
    // finishes, hence the copy and free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // Writing a row advances next_scanline, which ends the loop. With width 5 and 3
        // components, row 2 starts at byte 30.
        auto* row = const_cast<JSAMPLE*>(pixels.data() + size_t{info.next_scanline} * width * static_cast<size_t>(components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Gives 0 when no marker is found. Comparing i + 1 with the size keeps an empty vector from
// wrapping round.
size_t FrameOffset(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    return 0;
}

} // namespace image_files
