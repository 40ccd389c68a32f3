/*
 * Converts pixel data between Direct3D formats in memory: expands DXT blocks and packed pixels to
 * 32-bit ARGB, packs ARGB into other formats, and resizes images. DXT decoding runs through
 * DecodeBlocks, which passes the pixels to a store callback, and uncompressed formats run through
 * ConvertPixels one pixel at a time. Compression is done by the GL driver, so those calls need a
 * current GL context; the rest work on memory alone. Results come back in new, tightly packed
 * buffers or are written to the caller's image, and a format without a conversion gives null, or 0
 * from PackColour.
 */
#include "platform/d3d9/PixelCodecs.h"

#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace QEL {

namespace {

// Values are put together byte by byte, lowest first, so neither the host's byte order nor the
// pointer's alignment matters: the bytes 0x34, 0x12 read as 0x1234.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Read32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
void Write16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Write32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
// Nothing is masked, so each argument must already fit in 8 bits or it would spill into its
// neighbour.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The trailing parentheses zero the buffer. An empty image still gets one byte, so its result is
// not null and cannot be mistaken for a refused format.
ImageBytes NewImage(size_t bytes) { return ImageBytes(new uint8_t[bytes == 0 ? 1 : bytes]()); }

// The high bits repeat into the low ones, so that the largest stored value
// is full intensity (31 and 63 give 255), as the hardware expands them.
uint32_t ExpandR5G6B5(uint16_t c)
{
    // A middle value shows the repeat: red 16 becomes 128 | 4 = 132, where a bare shift would give
    // 128.
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return Pack(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

enum class DXTKind { DXT1, DXT2, DXT3, DXT5 };

// Decodes every block into 16 pixels and writes the ones inside the image.
template <typename Store>
void DecodeBlocks(DXTKind kind, const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch, Store store)
{
    const uint32_t blockBytes = kind == DXTKind::DXT1 ? 8 : 16;
    // Partial blocks count as whole ones: a width of 5 takes 2 blocks across. A pitch of 0 means
    // block rows stored without gaps, here 16 bytes for DXT1. The pitch counts bytes per row of
    // blocks, not per row of pixels.
    const uint32_t across = std::max(1u, (width + 3) / 4), down = std::max(1u, (height + 3) / 4);
    if (pitch == 0)
        pitch = across * blockBytes;
    for (uint32_t by = 0; by < down; ++by) {
        const uint8_t* row = data + static_cast<size_t>(by) * pitch;
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = row + bx * blockBytes;
            // The 16-byte kinds store 8 bytes of alpha first and the colour block after it.
            const uint8_t* colourBlock = kind == DXTKind::DXT1 ? block : block + 8;
            uint32_t colours[4];
            GetColorBlockColors(colourBlock, &colours[0], &colours[1], &colours[2], &colours[3], kind == DXTKind::DXT1);
            // Bytes 4 to 7 of the colour block hold one pixel row each, two bits per pixel with
            // the leftmost lowest: 0xE4 selects colours 0, 1, 2, 3. Alpha is decoded afterwards
            // because it replaces the top byte these colours bring along; the mask keeps the other
            // three.
            uint32_t pixels[16];
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    pixels[k * 4 + l] = colours[(colourBlock[4 + k] >> (2 * l)) & 3];
            if (kind == DXTKind::DXT2 || kind == DXTKind::DXT3)
                DecodeAlphaExplicit(pixels, block, 0x00FFFFFF);
            else if (kind == DXTKind::DXT5)
                DecodeAlpha3BitLinear(pixels, block, 0x00FFFFFF);
            // The last blocks may reach past the image. At width 5 the second block has bx * 4 = 4
            // and stores one column; without the limit it would write into the next row or past
            // the buffer.
            const uint32_t columns = std::min(4u, width - bx * 4), rows = std::min(4u, height - by * 4);
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < columns; ++x)
                    store(bx * 4 + x, by * 4 + y, pixels[y * 4 + x]);
        }
    }
}

ImageBytes DecodeToARGB(DXTKind kind, const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    // The width is widened before multiplying so that the byte count is not computed in 32 bits.
    ImageBytes out = NewImage(size_t{width} * height * 4);
    uint8_t* bits = out.get();
    DecodeBlocks(kind, data, width, height, pitch,
                 [&](uint32_t x, uint32_t y, uint32_t argb) { Write32(bits + (size_t{y} * width + x) * 4, argb); });
    return out;
}

uint16_t PackA1R5G5B5(uint32_t argb)
{
    // The low three bits of each colour are cut off, not rounded. Alpha is its top bit alone, so
    // 128 and above is opaque and 127 is transparent.
    return static_cast<uint16_t>(((Channel(argb, 16) >> 3) << 10) | ((Channel(argb, 8) >> 3) << 5) | (Channel(argb, 0) >> 3) |
                                 ((argb >> 31) << 15));
}

// Gathers the 4 x 4 pixels of one block. A block cut by the image's edge
// repeats the pixels it has in both directions, so every slot holds an image
// colour and each pixel keeps its own place in the block.
template <size_t PixelBytes>
void GatherBlock(ConstImage source, uint32_t width, uint32_t height, uint32_t bx, uint32_t by, uint8_t* slots)
{
    // At width 5 the second block has one column, and x % 1 repeats it across all four slots. With
    // two columns the pattern is 0, 1, 0, 1.
    const uint32_t columns = std::min(4u, width - bx * 4), rows = std::min(4u, height - by * 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            std::memcpy(slots + (y * 4 + x) * PixelBytes,
                        source.bits + size_t{by * 4 + y % rows} * source.pitch + (bx * 4 + x % columns) * PixelBytes, PixelBytes);
}

// Uploads each 4 x 4 block to a scratch GL texture with a compressed internal
// format and reads the driver's block back.
template <size_t PixelBytes>
void CompressBlocks(unsigned internalFormat, unsigned glType, uint32_t blockBytes, ConstImage source, Image destination,
                    uint32_t width, uint32_t height)
{
    // The caller's texture binding is kept here and put back at the end, as the loop works on a
    // scratch texture of its own.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint32_t across = std::max(1u, (width + 3) / 4), down = std::max(1u, (height + 3) / 4);
    // Room for one uncompressed block, and below it for the largest compressed one. Only
    // blockBytes of the latter are copied on, so an 8-byte DXT1 block does not overwrite its
    // neighbour.
    uint8_t slots[16 * PixelBytes];
    uint8_t block[16];
    for (uint32_t by = 0; by < down; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            GatherBlock<PixelBytes>(source, width, height, bx, by, slots);
            // The image is always a full 4 x 4, which makes exactly one block, so what is read
            // back next needs no offset.
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 4, 4, 0, GL_BGRA, glType, slots);
            glGetCompressedTexImageARB(GL_TEXTURE_2D, 0, block);
            std::memcpy(destination.bits + size_t{by} * destination.pitch + bx * blockBytes, block, blockBytes);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glDeleteTextures(1, &texture);
}

template <typename Convert>
ImageBytes ConvertPixels(ConstImage source, uint32_t width, uint32_t height, uint32_t inBytes, uint32_t outBytes, Convert convert)
{
    // The output has no row padding, whatever the pitch of the source. The callback gets one
    // pixel's input and output address and must stay within inBytes and outBytes.
    ImageBytes out = NewImage(size_t{width} * height * outBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.bits + size_t{y} * source.pitch;
        uint8_t* row = out.get() + size_t{y} * width * outBytes;
        for (uint32_t x = 0; x < width; ++x)
            convert(in + x * inBytes, row + x * outBytes);
    }
    return out;
}

// Each field moves to the top of its byte without repeating its bits, so full red 7 gives 224 and
// full blue 3 gives 192. Alpha is left 0 for the caller to fill in.
uint32_t R3G3B2ToARGB(uint32_t c) { return (((c >> 5) & 7) << 21) | (((c >> 2) & 7) << 13) | ((c & 3) << 6); }

uint32_t Unit8(float v)
{
    const float scaled = v * 255.0f;
    // Written as a negation so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the integer cast. Values at or above 1.0 give 255, and those between are cut off:
    // 0.5 gives 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

} // namespace

void GetColorBlockColors(const uint8_t* block, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3, bool dxt1Mode)
{
    const uint16_t raw0 = Read16(block), raw1 = Read16(block + 2);
    *c0 = ExpandR5G6B5(raw0);
    *c1 = ExpandR5G6B5(raw1);
    // The order of the two stored colours selects the mode, and the raw 16-bit values are
    // compared, not the expanded ones. Equal values count as the three-colour mode. The other DXT
    // kinds pass false, since their colour blocks have four colours in either order.
    if (dxt1Mode && raw0 <= raw1) {
        uint32_t mid = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
            mid |= ((Channel(*c0, shift) + Channel(*c1, shift)) >> 1) << shift;
        *c2 = mid;
        *c3 = 0; // transparent black
        return;
    }
    uint32_t third = 0xFF000000, twoThirds = 0xFF000000;
    // The two middle colours lie a third of the way from each end, computed per channel and cut
    // off: ends of 255 and 0 give 170 and 85. Alpha stays 255 from the starting value.
    for (int shift = 0; shift < 24; shift += 8) {
        third |= ((2 * Channel(*c0, shift) + Channel(*c1, shift)) / 3) << shift;
        twoThirds |= ((Channel(*c0, shift) + 2 * Channel(*c1, shift)) / 3) << shift;
    }
    *c2 = third;
    *c3 = twoThirds;
}

void DecodeAlphaExplicit(uint32_t pixels[16], const uint8_t* block, uint32_t mask)
{
    for (int row = 0; row < 4; ++row) {
        const uint16_t bits = Read16(block + row * 2);
        for (int l = 0; l < 4; ++l) {
            // Four bits per pixel, leftmost lowest. Multiplying by 17 repeats the four bits, so 15
            // gives 255 and 8 gives 136.
            const uint32_t alpha = ((bits >> (4 * l)) & 0xF) * 17;
            pixels[row * 4 + l] = (pixels[row * 4 + l] & mask) | (alpha << 24);
        }
    }
}

void DecodeAlpha3BitLinear(uint32_t pixels[16], const uint8_t* block, uint32_t mask)
{
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alphas[8] = {a0, a1};
    // The order of the two stored alphas selects the table. With the first larger, six values are
    // spread between them: 255 and 0 give 218 for entry 2. Otherwise there are four steps, 0 and
    // 255 giving 51, 102, 153 and 204, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 16 three-bit indices fill 48 bits and cross byte borders, so the six bytes are joined
    // into one number before they are taken apart.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t{block[2 + i]} << (8 * i);
    for (int p = 0; p < 16; ++p)
        pixels[p] = (pixels[p] & mask) | (alphas[(indices >> (3 * p)) & 7] << 24);
}

ImageBytes DecodeDXT1(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    return DecodeToARGB(DXTKind::DXT1, data, width, height, pitch);
}

ImageBytes DecodeDXT1ToA1R5G5B5(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    // Pixels are packed as they are decoded, without an ARGB image in between. The transparent
    // black of a three-colour block becomes 0 here, with its alpha bit clear.
    ImageBytes out = NewImage(size_t{width} * height * 2);
    uint8_t* bits = out.get();
    DecodeBlocks(DXTKind::DXT1, data, width, height, pitch,
                 [&](uint32_t x, uint32_t y, uint32_t argb) { Write16(bits + (size_t{y} * width + x) * 2, PackA1R5G5B5(argb)); });
    return out;
}

ImageBytes DecodeDXT3(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    return DecodeToARGB(DXTKind::DXT3, data, width, height, pitch);
}

ImageBytes DecodeDXT2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    // DXT2 holds premultiplied colour: undo it once per pixel.
    ImageBytes out = DecodeToARGB(DXTKind::DXT2, data, width, height, pitch);
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        uint8_t* pixel = out.get() + i * 4;
        // Byte 3 is alpha in the little-endian ARGB layout. At 0 the original colour cannot be
        // recovered and the division would fail, so the pixel stays as it is.
        const uint32_t alpha = pixel[3];
        if (alpha == 0)
            continue;
        // A stored 64 at alpha 128 becomes 64 * 256 / 128 = 128. The limit is needed because 255
        // at alpha 255 works out to 256, which would wrap to 0 in a byte.
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>(std::min(255u, pixel[c] * 256u / alpha));
    }
    return out;
}

ImageBytes DecodeDXT5(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    return DecodeToARGB(DXTKind::DXT5, data, width, height, pitch);
}

ImageBytes DecodeDXT(D3DFORMAT format, const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch)
{
    switch (format) {
    case D3DFMT_DXT1: return DecodeDXT1(data, width, height, pitch);
    case D3DFMT_DXT2: return DecodeDXT2(data, width, height, pitch);
    case D3DFMT_DXT3: return DecodeDXT3(data, width, height, pitch);
    case D3DFMT_DXT5: return DecodeDXT5(data, width, height, pitch);
    default: return nullptr;
    }
}

ImageBytes CompressDXTWithGL(D3DFORMAT format, ConstImage source, const Image* destination, uint32_t width, uint32_t height,
                             bool dxt1Alpha)
{
    unsigned internalFormat = 0;
    uint32_t blockBytes = 16;
    switch (format) {
    case D3DFMT_DXT1:
        internalFormat = dxt1Alpha ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        blockBytes = 8;
        break;
    case D3DFMT_DXT3: internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
    case D3DFMT_DXT5: internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
    default: return nullptr;
    }
    // Without a destination the blocks go to a new buffer that is returned. With one they are
    // written there and made stays empty, so a null result then does not mean failure; the format
    // must have been checked beforehand.
    ImageBytes made;
    Image target = destination ? *destination : Image{};
    if (!destination) {
        target.pitch = std::max(1u, (width + 3) / 4) * blockBytes;
        made = NewImage(size_t{target.pitch} * std::max(1u, (height + 3) / 4));
        target.bits = made.get();
    }
    // Together with GL_BGRA, the reversed 8-8-8-8 type reads each pixel as a 32-bit number with
    // alpha on top.
    CompressBlocks<4>(internalFormat, GL_UNSIGNED_INT_8_8_8_8_REV, blockBytes, source, target, width, height);
    return made;
}

ImageBytes CompressA1R5G5B5ToDXT1WithGL(ConstImage source, uint32_t width, uint32_t height)
{
    const uint32_t pitch = std::max(1u, (width + 3) / 4) * 8;
    ImageBytes out = NewImage(size_t{pitch} * std::max(1u, (height + 3) / 4));
    // The 16-bit pixels go to the driver as they are, with the alpha-capable DXT1 format so that
    // the one alpha bit can survive.
    CompressBlocks<2>(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_UNSIGNED_SHORT_1_5_5_5_REV, 8, source, Image{out.get(), pitch}, width,
                      height);
    return out;
}

bool CanConvertToARGB32(D3DFORMAT format)
{
    // This list must agree with the cases of ConvertToARGB32. A yes for A8P8 or P8 still depends
    // on the caller having a palette to pass.
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_G16R16F: return true;
    default: return false;
    }
}

bool CanConvertFromARGB32(D3DFORMAT format)
{
    // The counterpart for ConvertFromARGB32, and shorter: DXT2, for instance, can be read but not
    // written.
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_V8U8: return true;
    default: return false;
    }
}

ImageBytes ConvertToARGB32(D3DFORMAT format, const PALETTEENTRY* palette, ConstImage source, uint32_t width, uint32_t height)
{
    // Alpha is left 0 because the two palette formats take it from different places. The lambda
    // reads the palette unchecked, so each of its users tests for null first.
    auto entry = [palette](uint32_t index) {
        const PALETTEENTRY& e = palette[index];
        return Pack(0, e.peRed, e.peGreen, e.peBlue);
    };
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return DecodeDXT(format, source.bits, width, height, source.pitch);
    case D3DFMT_R8G8B8:
        return ConvertPixels(source, width, height, 3, 4, [](const uint8_t* in, uint8_t* out) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
        });
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) { std::memcpy(out, in, 4); });
    case D3DFMT_R5G6B5:
        return ConvertPixels(source, width, height, 2, 4, [](const uint8_t* in, uint8_t* out) {
            const uint32_t c = Read16(in);
            // Plain shifts, without the bit repetition of ExpandR5G6B5: full red 31 gives 248 here
            // and 255 there.
            Write32(out, 0xFF000000 | ((c & 0xF800) << 8) | ((c & 0x07E0) << 5) | ((c & 0x1F) << 3));
        });
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return ConvertPixels(source, width, height, 2, 4, [](const uint8_t* in, uint8_t* out) {
            const uint32_t c = Read16(in);
            Write32(out, ((c & 0x8000) ? 0xFF000000 : 0) | ((c & 0x7C00) << 9) | ((c & 0x03E0) << 6) | ((c & 0x1F) << 3));
        });
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return ConvertPixels(source, width, height, 2, 4, [](const uint8_t* in, uint8_t* out) {
            const uint32_t c = Read16(in);
            Write32(out, ((c & 0xF000) << 16) | ((c & 0x0F00) << 12) | ((c & 0x00F0) << 8) | ((c & 0x000F) << 4));
        });
    case D3DFMT_R3G3B2:
        return ConvertPixels(source, width, height, 1, 4, [](const uint8_t* in, uint8_t* out) { Write32(out, 0xFF000000 | R3G3B2ToARGB(in[0])); });
    case D3DFMT_A8:
        return ConvertPixels(source, width, height, 1, 4, [](const uint8_t* in, uint8_t* out) { Write32(out, uint32_t{in[0]} << 24); });
    case D3DFMT_A8R3G3B2:
        return ConvertPixels(source, width, height, 2, 4,
                             [](const uint8_t* in, uint8_t* out) { Write32(out, (uint32_t{in[1]} << 24) | R3G3B2ToARGB(in[0])); });
    case D3DFMT_A2B10G10R10:
        return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) {
            const uint32_t c = Read32(in);
            // Red lies in the lowest ten bits and blue in the highest colour field. Each channel
            // keeps its upper eight bits, so 1023 gives 255. The two alpha bits are already at the
            // top and stay there, so full alpha 3 gives 192.
            Write32(out, Pack(0, (c >> 2) & 0xFF, (c >> 12) & 0xFF, (c >> 22) & 0xFF) | (c & 0xC0000000));
        });
    case D3DFMT_A2R10G10B10:
        return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) {
            const uint32_t c = Read32(in);
            Write32(out, Pack(0, (c >> 22) & 0xFF, (c >> 12) & 0xFF, (c >> 2) & 0xFF) | (c & 0xC0000000));
        });
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        });
    case D3DFMT_A8P8:
        if (!palette)
            return nullptr;
        return ConvertPixels(source, width, height, 2, 4,
                             [&](const uint8_t* in, uint8_t* out) { Write32(out, entry(in[0]) | (uint32_t{in[1]} << 24)); });
    case D3DFMT_P8:
        if (!palette)
            return nullptr;
        // For P8 the alpha comes from the palette entry's peFlags; A8P8 above has an alpha byte of
        // its own beside the index.
        return ConvertPixels(source, width, height, 1, 4, [&](const uint8_t* in, uint8_t* out) {
            Write32(out, entry(in[0]) | (uint32_t{palette[in[0]].peFlags} << 24));
        });
    case D3DFMT_G16R16F:
        return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) {
            // Red is the first half-float and green the second. Blue is 0 and alpha opaque, as the
            // format stores neither.
            Write32(out, Pack(255, Unit8(HalfToFloat(Read16(in))), Unit8(HalfToFloat(Read16(in + 2))), 0));
        });
    default: return nullptr;
    }
}

ImageBytes ConvertFromARGB32(D3DFORMAT format, const PALETTEENTRY*, ConstImage source, uint32_t width, uint32_t height)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return ConvertPixels(source, width, height, 4, 4, [](const uint8_t* in, uint8_t* out) { std::memcpy(out, in, 4); });
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return ConvertPixels(source, width, height, 4, 2, [](const uint8_t* in, uint8_t* out) { Write16(out, PackA1R5G5B5(Read32(in))); });
    case D3DFMT_V8U8:
        return ConvertPixels(source, width, height, 4, 2, [](const uint8_t* in, uint8_t* out) {
            // Red becomes the first signed byte and green the second, shifted so that 128 is zero:
            // 255 gives 127, and 0 gives the byte 0x80, which is -128. Blue and alpha are dropped.
            out[0] = static_cast<uint8_t>(in[2] - 128);
            out[1] = static_cast<uint8_t>(in[1] - 128);
        });
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    // This branch calls the driver, so it needs a current GL context, unlike the others here.
    case D3DFMT_DXT5: return CompressDXTWithGL(format, source, nullptr, width, height, true);
    default: return nullptr;
    }
}

uint32_t PackColour(D3DFORMAT format, D3DCOLOR colour, uint8_t out[16])
{
    const uint32_t a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // The order red, green, blue, alpha lets the float formats of one, two and four channels copy
    // a prefix of this array.
    const float channels[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f}; // r, g, b, a
    // Both helpers return the bytes they wrote, which becomes the function's result. The
    // four-float case fills all 16 bytes of out; 0 means the format is not handled and out is
    // untouched.
    auto halves = [&](int count) {
        D3DXFLOAT16 packed[4] = {};
        D3DXFloat32To16Array(packed, channels, UINT(count));
        for (int i = 0; i < count; ++i)
            Write16(out + 2 * i, packed[i].value);
        return uint32_t(2 * count);
    };
    auto floats = [&](int count) {
        std::memcpy(out, channels, size_t(4 * count));
        return uint32_t(4 * count);
    };
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: Write32(out, colour); return 4;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: Write32(out, a << 24 | b << 16 | g << 8 | r); return 4;
    case D3DFMT_R8G8B8: out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r); return 3;
    case D3DFMT_R5G6B5: Write16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3); return 2;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: Write16(out, PackA1R5G5B5(colour)); return 2;
    case D3DFMT_A4R4G4B4: Write16(out, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); return 2;
    case D3DFMT_A8: out[0] = uint8_t(a); return 1;
    case D3DFMT_L8: out[0] = uint8_t(r); return 1; // drawn as red, read as grey
    // Multiplying by 257 repeats the byte in both halves of the 16 bits, so 255 becomes 65535 and
    // 0 stays 0.
    case D3DFMT_G16R16: Write32(out, g * 257 << 16 | r * 257); return 4;
    case D3DFMT_R16F: return halves(1);
    case D3DFMT_G16R16F: return halves(2);
    case D3DFMT_A16B16G16R16F: return halves(4);
    case D3DFMT_R32F: return floats(1);
    case D3DFMT_G32R32F: return floats(2);
    case D3DFMT_A32B32G32R32F: return floats(4);
    default: return 0;
    }
}

float HalfToFloat(uint16_t half)
{
    const int exponentField = (half >> 10) & 0x1F;
    const float sign = (half & 0x8000) ? -1.0f : 1.0f;
    // An exponent field of 0 gives zero with its sign, so the very small values stored with that
    // field are flushed. Otherwise the implied leading 1 is added: 0x3C00 has field 15 and
    // fraction 0, which is 1.0.
    if (exponentField == 0)
        return sign * 0.0f;
    return sign * std::ldexp(1.0f + static_cast<float>(half & 0x3FF) / 1024.0f, exponentField - 15);
}

void BoxFilterHalve(uint32_t bytesPerPixel, ConstImage source, Image destination, uint32_t width, uint32_t height)
{
    // Sizes are halved downwards but not below 1. At width 5 the result has 2 columns made from
    // source columns 0 to 3, and the fifth takes no part.
    const uint32_t outWidth = std::max(1u, width / 2), outHeight = std::max(1u, height / 2);
    for (uint32_t y = 0; y < outHeight; ++y) {
        const uint8_t* row0 = source.bits + size_t{2 * y} * source.pitch;
        const uint8_t* row1 = height > 1 ? row0 + source.pitch : row0;
        uint8_t* out = destination.bits + size_t{y} * destination.pitch;
        for (uint32_t x = 0; x < outWidth; ++x) {
            const size_t left = size_t{2 * x} * bytesPerPixel;
            // At width 1 there is no right neighbour, so the pixel is counted twice and reads stay
            // inside the row; the row pointers do the same for height 1.
            const size_t right = width > 1 ? left + bytesPerPixel : left;
            // Every byte is averaged by itself and the remainder cut off, so this suits only
            // formats whose channels are whole bytes.
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
                out[x * bytesPerPixel + c] = static_cast<uint8_t>((row0[left + c] + row0[right + c] + row1[left + c] + row1[right + c]) >> 2);
        }
    }
}

namespace {

// One source pixel's share in a destination pixel, by its index along the axis being filtered.
struct Contributor {
    int index;
    double weight;
};
// The normaliser is the reciprocal of the summed weights, so the weights themselves need not add
// up to 1.
struct ContributorList {
    std::vector<Contributor> items;
    double normaliser = 1.0;
};

double Triangle(double t)
{
    t = std::fabs(t);
    return t < 1.0 ? 1.0 - t : 0.0;
}

int Mirror(int j, int n)
{
    // Indices outside the image are reflected inwards: with n = 4, -1 reads 1 and 4 reads 3. The
    // clamp catches what one reflection leaves outside, as when the image is narrower than the
    // filter window.
    if (j < 0)
        j = -j;
    if (j >= n)
        j = 2 * n - j - 1;
    return std::clamp(j, 0, n - 1);
}

// The contributors of every destination index along one axis.
std::vector<ContributorList> Contributions(uint32_t dstSize, uint32_t srcSize)
{
    const double scale = static_cast<double>(dstSize) / srcSize;
    std::vector<ContributorList> lists(dstSize);
    // When shrinking, the window widens so that no source pixel is skipped: from 4 pixels to 2 the
    // scale is 0.5 and the window reaches 2 to each side. When enlarging it stays at 1, which
    // makes the triangle a linear blend of neighbours.
    const double window = scale >= 1.0 ? 1.0 : 1.0 / scale;
    for (uint32_t i = 0; i < dstSize; ++i) {
        const double centre = i / scale;
        const int first = static_cast<int>(std::ceil(centre - window)), last = static_cast<int>(std::floor(centre + window));
        ContributorList& list = lists[i];
        list.items.reserve(static_cast<size_t>(2 * window + 1));
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            // From 4 to 2 at i = 1 the centre is 2: pixels 1, 2 and 3 weigh 0.5, 1 and 0.5, and
            // the outermost two get 0 and are skipped. The sum of 2 makes the normaliser 0.5.
            const double weight = scale >= 1.0 ? Triangle(centre - j) : Triangle((centre - j) * scale);
            if (weight == 0.0)
                continue;
            list.items.push_back({Mirror(j, static_cast<int>(srcSize)), weight});
            sum += weight;
        }
        list.normaliser = sum == 0.0 ? 1.0 : 1.0 / sum;
    }
    return lists;
}

// One filtered channel: sampleAt(k) gives the value of contributor k.
template <typename Sample>
uint8_t Filter(const ContributorList& list, Sample sampleAt)
{
    if (list.items.empty())
        return 0;
    const uint8_t first = sampleAt(list.items[0].index);
    bool same = true;
    double sum = 0.0;
    for (const Contributor& c : list.items) {
        const uint8_t value = sampleAt(c.index);
        same = same && value == first;
        sum += c.weight * value;
    }
    // When all contributors agree, their value is returned as it is, so flat areas are not
    // disturbed by floating-point rounding.
    if (same)
        return first;
    // The clamp comes before the cast so that the byte cannot wrap around.
    return static_cast<uint8_t>(std::clamp(std::round(sum * list.normaliser), 0.0, 255.0));
}

int Zoom(uint32_t channels, const SizedImage& destination, ConstImage source, uint32_t srcWidth, uint32_t srcHeight)
{
    try {
        const std::vector<ContributorList> rows = Contributions(destination.height, srcHeight);
        const std::vector<ContributorList> columns = Contributions(destination.width, srcWidth);
        // Holds one destination column at source height. Each x is filtered across all source rows
        // into it and then down into the destination, so no full intermediate image is needed.
        std::vector<uint8_t> column(size_t{srcHeight} * channels);
        for (uint32_t x = 0; x < destination.width; ++x) {
            const ContributorList& across = columns[x];
            for (uint32_t y = 0; y < srcHeight; ++y) {
                const uint8_t* row = source.bits + size_t{y} * source.pitch;
                for (uint32_t c = 0; c < channels; ++c)
                    column[y * channels + c] = Filter(across, [&](int j) { return row[j * channels + c]; });
            }
            for (uint32_t y = 0; y < destination.height; ++y) {
                uint8_t* out = destination.image.bits + size_t{y} * destination.image.pitch + x * channels;
                for (uint32_t c = 0; c < channels; ++c)
                    out[c] = Filter(rows[y], [&](int j) { return column[j * channels + c]; });
            }
        }
    } catch (const std::bad_alloc&) {
        // The weight lists and the column are the allocations here. They come before the first
        // write, so on this path the destination has not been changed.
        return -1;
    }
    return 0;
}

} // namespace

int ZoomImage24(const SizedImage& destination, ConstImage source, uint32_t srcWidth, uint32_t srcHeight)
{
    return Zoom(3, destination, source, srcWidth, srcHeight);
}

int ZoomImage32(const SizedImage& destination, ConstImage source, uint32_t srcWidth, uint32_t srcHeight)
{
    return Zoom(4, destination, source, srcWidth, srcHeight);
}

bool ScaleImageSameFormat(uint32_t bytesPerPixel, uint32_t filter, ConstImage source, Image destination, uint32_t srcWidth,
                          uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight)
{
    // The default is recognised as a whole value before the mask keeps only the low 16 bits, which
    // select the filter.
    filter = filter == kD3DXDefault ? kFilterTriangle : filter & 0xFFFF;
    switch (filter) {
    case kFilterNone:
    case kFilterPoint: {
        // No filter copies pixels one to one from the upper left corner and leaves the rest of the
        // row zero when the destination is larger. Point sampling stretches instead.
        const double fx = filter == kFilterNone ? 1.0 : static_cast<double>(srcWidth) / dstWidth;
        const double fy = filter == kFilterNone ? 1.0 : static_cast<double>(srcHeight) / dstHeight;
        for (uint32_t y = 0; y < dstHeight; ++y) {
            uint8_t* out = destination.bits + size_t{y} * destination.pitch;
            std::memset(out, 0, size_t{dstWidth} * bytesPerPixel);
            // Samples are taken at pixel centres: shrinking 4 rows to 2 reads rows 1 and 3, not 0
            // and 2. Rows past the source were cleared just above and stay so.
            const auto sy = static_cast<uint32_t>((y + 0.5) * fy);
            if (sy >= srcHeight)
                continue;
            for (uint32_t x = 0; x < dstWidth; ++x) {
                const auto sx = static_cast<uint32_t>((x + 0.5) * fx);
                if (sx < srcWidth)
                    std::memcpy(out + x * bytesPerPixel, source.bits + size_t{sy} * source.pitch + sx * bytesPerPixel, bytesPerPixel);
            }
        }
        return true;
    }
    case kFilterLinear:
    case kFilterTriangle:
        // Zoom filters byte channels, so 16-bit packed pixels and other sizes are refused here.
        // Linear and triangle give the same result.
        if (bytesPerPixel != 3 && bytesPerPixel != 4)
            return false;
        return Zoom(bytesPerPixel, SizedImage{destination, dstWidth, dstHeight}, source, srcWidth, srcHeight) == 0;
    case kFilterBox:
        // The box filter only halves. Any other destination size is refused, with 1 remaining 1: a
        // 5 x 1 source needs a 2 x 1 destination.
        if (dstWidth != std::max(1u, srcWidth / 2) || dstHeight != std::max(1u, srcHeight / 2))
            return false;
        BoxFilterHalve(bytesPerPixel, source, destination, srcWidth, srcHeight);
        return true;
    default: return false;
    }
}

bool ScaleImageARGB(uint32_t filter, ConstImage source, Image destination, uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth,
                    uint32_t dstHeight)
{
    return ScaleImageSameFormat(4, filter, source, destination, srcWidth, srcHeight, dstWidth, dstHeight);
}

} // namespace QEL
