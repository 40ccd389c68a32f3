/*
 * Identifies image files in memory and turns their headers or pixels into Direct3D terms.
 * RecogniseImageFile picks the kind, and the info function at the end sends the bytes to the
 * matching header code. For DDS a loader reads the header first, then passes it to CheckDDSData,
 * which adds up the level sizes from DDSLevelBytes. TGA and JPEG files are decoded whole into a
 * DecodedImage, which is filled in only on success. No state is kept between calls.
 */
#include "platform/d3d9/D3DXImageFiles.h"

#include "platform/d3d9/PixelFormats.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace QEL {

namespace {

// Logs the reason and returns the error code, so that a reader can reject a file in a single
// return statement.
HRESULT Refuse(const char* kind, const char* reason)
{
    std::fprintf(stderr, "%s image: %s\n", kind, reason);
    return D3DXERR_INVALIDDATA;
}

// Builds the value byte by byte, so neither the alignment of p nor the host's byte order matters:
// 01 02 03 04 gives 0x04030201. Widening before the shift keeps a top byte of 0x80 or more from
// overflowing a signed int.
uint32_t Read32LE(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
uint32_t Read16LE(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t Read16BE(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Sizes no texture of this layer reaches; a header above them is forged.
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kMaxMipLevels = 32;

// DDS header words (after the magic), by index.
enum DDSWord : int {
    // Word i lies at file offset 4 + 4 * i, so kHeight is at 12. kCaps is the first of four
    // consecutive words.
    kFlags = 1,
    kHeight = 2,
    kWidth = 3,
    kLinearSize = 4,
    kDepth = 5,
    kMipCount = 6,
    kPixelFlags = 19,
    kFourCC = 20,
    kBitCount = 21,
    kRedMask = 22,
    kGreenMask = 23,
    kBlueMask = 24,
    kAlphaMask = 25,
    kCaps = 26,
};

// The masks must match a layout exactly; bits alone cannot tell the 16-bit formats apart. Where an
// alpha mask of zero is accepted, it selects the X variant, whose top bits carry no alpha.
// D3DFMT_UNKNOWN tells ReadDDSHeader to refuse the file.
D3DFORMAT FormatFromMasks(const uint32_t* words)
{
    const uint32_t flags = words[kPixelFlags], bits = words[kBitCount];
    const uint32_t r = words[kRedMask], g = words[kGreenMask], b = words[kBlueMask], a = words[kAlphaMask];
    if (flags & 0x40) {
        if (bits == 16 && a == 0xF000 && r == 0x0F00 && g == 0x00F0 && b == 0x000F)
            return D3DFMT_A4R4G4B4;
        if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F && (a == 0x8000 || a == 0))
            return a ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            return D3DFMT_R8G8B8;
        if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (a == 0xFF000000 || a == 0))
            return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        return D3DFMT_UNKNOWN;
    }
    if ((flags & 0x20000) && bits == 8)
        return D3DFMT_L8;
    return D3DFMT_UNKNOWN;
}

} // namespace

D3DXIMAGE_FILEFORMAT RecogniseImageFile(const uint8_t* data, size_t size)
{
    if (!data)
        return D3DXIFF_FORCE_DWORD;
    if (size > 54 && ((data[0] == 'B' && data[1] == 'M') || (data[0] == 'M' && data[1] == 'B')))
        return D3DXIFF_BMP;
    // The second spelling is the magic with its four bytes reversed, as found in a file whose
    // header words are stored in the opposite byte order.
    if (size > 128 && (std::memcmp(data, "DDS ", 4) == 0 || std::memcmp(data, " SDD", 4) == 0))
        return D3DXIFF_DDS;
    static const uint8_t kPNG[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (size > 8 && std::memcmp(data, kPNG, 8) == 0)
        return D3DXIFF_PNG;
    if (size > 2) {
        if (data[0] == 0xFF && data[1] == 0xD8)
            return D3DXIFF_JPG;
        if (data[0] == 'P' && (data[1] == '6' || data[1] == '3'))
            return D3DXIFF_PPM;
    }
    // TGA has no signature at its start, so it is tried last. The type byte alone is weak
    // evidence: a BMP whose third byte happens to be 2 would pass for a TGA if this test came
    // first.
    if (size > 18) {
        // The text has 17 characters, and the terminating zero makes 18. That zero is part of the
        // comparison.
        static const char kFooter[18] = "TRUEVISION-XFILE.";
        if (size > 44 && std::memcmp(data + size - 18, kFooter, 18) == 0)
            return D3DXIFF_TGA;
        if (data[2] == 2 || data[2] == 3 || data[2] == 10 || data[2] == 11)
            return D3DXIFF_TGA;
    }
    return D3DXIFF_FORCE_DWORD;
}

HRESULT ReadDDSHeader(const uint8_t* data, size_t size, DDSHeader* header)
{
    if (!data || size < kDDSHeaderBytes)
        return Refuse("DDS", "the file is shorter than its header");
    bool swapped = false;
    if (std::memcmp(data, " SDD", 4) == 0)
        swapped = true;
    else if (std::memcmp(data, "DDS ", 4) != 0)
        return Refuse("DDS", "the file does not begin with \"DDS \"");
    // 31 words of 4 bytes after the 4-byte magic end exactly at byte 128, the size tested above.
    uint32_t words[31];
    for (int i = 0; i < 31; ++i) {
        const uint32_t word = Read32LE(data + 4 + 4 * i);
        // In a reversed file every word is turned round, the four-character code included, so the
        // code below needs no second case.
        words[i] = swapped ? __builtin_bswap32(word) : word;
    }
    if ((words[kFlags] & 0x1006) != 0x1006)
        return Refuse("DDS", "the header lacks its width, height or pixel format");
    // Filled as a local and copied out at the end, so a refused file leaves the caller's header
    // untouched.
    DDSHeader out;
    out.height = words[kHeight];
    out.width = words[kWidth];
    out.depth = words[kDepth] == 0 ? 1 : words[kDepth];
    // The count and the linear size are used only when their flag bit is set. Otherwise the file
    // has one level, and a linear size of 0 makes DDSLevelBytes compute the size itself.
    out.mipCount = (words[kFlags] & 0x20000) ? words[kMipCount] : 1;
    out.linearSize = (words[kFlags] & 0x80000) ? words[kLinearSize] : 0;
    out.bytesPerPixel = words[kBitCount] / 8;
    for (int i = 0; i < 4; ++i)
        out.caps[i] = words[kCaps + i];
    if (out.width == 0 || out.height == 0 || out.width > kMaxSide || out.height > kMaxSide || out.depth > kMaxSide)
        return Refuse("DDS", "the image size is zero or too large");
    if (out.mipCount == 0)
        out.mipCount = 1;
    if (out.mipCount > kMaxMipLevels)
        return Refuse("DDS", "the mip count is too large");
    if (words[kPixelFlags] & 4) {
        out.format = static_cast<D3DFORMAT>(words[kFourCC]);
        // The field can also hold a plain format number. G16R16F is the one such format accepted,
        // and is treated as uncompressed; other values must be DXT codes.
        out.compressed = out.format != D3DFMT_G16R16F;
        if (out.compressed && !IsDXTFormat(out.format))
            return Refuse("DDS", "the four-character code is not a DXT format");
        // A code that names an uncompressed format counts its pixels by the format.
        if (!out.compressed)
            out.bytesPerPixel = BytesPerPixel(out.format);
    } else {
        out.format = FormatFromMasks(words);
        if (out.format == D3DFMT_UNKNOWN)
            return Refuse("DDS", "the pixel format is not supported");
        if (out.bytesPerPixel != BytesPerPixel(out.format))
            return Refuse("DDS", "the bit count does not match the pixel format");
    }
    *header = out;
    return D3D_OK;
}

uint64_t DDSLevelBytes(const DDSHeader& header, uint32_t level)
{
    // Each side halves per level and stops at 1. Shifting a 32-bit value by 32 or more is
    // undefined, hence the limit of 31.
    const uint64_t w = std::max(1u, header.width >> std::min(level, 31u)), h = std::max(1u, header.height >> std::min(level, 31u));
    const uint64_t d = header.IsVolume() ? std::max(1u, header.depth >> std::min(level, 31u)) : 1;
    if (header.compressed) {
        if (level == 0 && header.linearSize != 0)
            return uint64_t{header.linearSize} * d;
        // Blocks cover 4 x 4 pixels and partial ones count whole. Level 3 of a 256 x 64 DXT1 image
        // is 32 x 8, so 8 * 2 blocks of 8 bytes give 128; at level 7, 2 x 1 pixels still take one
        // block.
        return ((w + 3) / 4) * ((h + 3) / 4) * (header.format == D3DFMT_DXT1 ? 8 : 16) * d;
    }
    return w * h * d * header.bytesPerPixel;
}

HRESULT CheckDDSData(const DDSHeader& header, size_t size)
{
    // DDSLevelBytes takes a non-zero linear size at its word for level 0, so it must cover the
    // blocks of that level. For 256 x 256 DXT1 that is 64 * 64 * 8 = 32768 bytes.
    if (header.compressed && header.linearSize != 0) {
        const uint64_t blocks = uint64_t{(header.width + 3) / 4} * ((header.height + 3) / 4);
        if (header.linearSize < blocks * (header.format == D3DFMT_DXT1 ? 8 : 16))
            return Refuse("DDS", "the linear size is smaller than the first level");
    }
    uint64_t face = 0;
    for (uint32_t level = 0; level < header.mipCount; ++level)
        face += DDSLevelBytes(header, level);
    const uint64_t faces = header.IsCubeMap() ? 6 : 1;
    // The size is compared with the header first because the subtraction is unsigned and would
    // wrap for a shorter file.
    if (size < kDDSHeaderBytes || face * faces > size - kDDSHeaderBytes)
        return Refuse("DDS", "the file ends before the last level's pixels");
    return D3D_OK;
}

HRESULT ReadTGA(const uint8_t* data, size_t size, DecodedImage* image)
{
    if (!data || size < 18)
        return Refuse("TGA", "the file is shorter than its header");
    const uint32_t idLength = data[0], mapType = data[1], type = data[2];
    // The fields are read as signed, so a stored width of 40000 becomes negative and is refused by
    // the test for positive sizes.
    const auto xOrigin = static_cast<int16_t>(Read16LE(data + 8)), yOrigin = static_cast<int16_t>(Read16LE(data + 10));
    const auto width = static_cast<int16_t>(Read16LE(data + 12)), height = static_cast<int16_t>(Read16LE(data + 14));
    const uint32_t depth = data[16], descriptor = data[17];
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (depth == 32)
        format = D3DFMT_A8R8G8B8;
    else if (depth == 24)
        format = D3DFMT_R8G8B8;
    else if (depth == 8 && (type == 3 || type == 11))
        format = D3DFMT_L8;
    else
        return Refuse("TGA", "the pixel depth is not supported");
    if (mapType != 0 || xOrigin != 0 || yOrigin != 0)
        return Refuse("TGA", "colour maps and image origins are not supported");
    if (width <= 0 || height <= 0)
        return Refuse("TGA", "the image size is not positive");
    if (static_cast<uint32_t>(width) > kMaxSide || static_cast<uint32_t>(height) > kMaxSide)
        return Refuse("TGA", "the image is larger than a texture can be");
    if (type != 2 && type != 3 && type != 10 && type != 11)
        return Refuse("TGA", "the image type is not supported");
    const size_t pixelBytes = depth / 8;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const size_t total = rowBytes * static_cast<size_t>(height);
    size_t at = 18 + idLength;
    if (at > size)
        return Refuse("TGA", "the file ends inside the image ID");
    // The header's size is only believed as far as the bytes left can fill
    // it, so a forged header never makes the image be allocated.
    const bool runLength = type == 10 || type == 11;
    if (!runLength && size - at < total)
        return Refuse("TGA", "the file ends before the last pixel");
    // A packet takes at least 1 + pixelBytes bytes and yields at most 128 pixels. With 1000 bytes
    // left at 24 bits, (1000 + 3) / 4 = 250 packets can give no more than 32000 pixels. Adding
    // pixelBytes rounds a last partial packet up.
    if (runLength && total / pixelBytes > (size - at + pixelBytes) / (1 + pixelBytes) * 128)
        return Refuse("TGA", "the run-length data is too short to fill the image");
    std::vector<uint8_t> pixels(total);
    if (!runLength) {
        std::memcpy(pixels.data(), data + at, total);
    } else {
        size_t out = 0;
        while (out < total) {
            if (at >= size)
                return Refuse("TGA", "the run-length data ends before the image is full");
            // The high bit marks a run and the low seven bits hold the pixel count less one: 0x85
            // repeats one pixel 6 times, 0x05 is followed by 6 separate pixels.
            const uint32_t packet = data[at++];
            // A packet running past the image's end is cut at the end, and decoding ends there.
            const size_t count = std::min<size_t>((packet & 0x7F) + 1, (total - out) / pixelBytes);
            // out moves in whole pixels and is below total here, so count is at least 1 and each
            // pass makes progress.
            const size_t bytes = count * pixelBytes;
            if (packet & 0x80) {
                if (size - at < pixelBytes)
                    return Refuse("TGA", "the run-length data ends inside a run");
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(pixels.data() + out + i * pixelBytes, data + at, pixelBytes);
                at += pixelBytes;
            } else {
                if (size - at < bytes)
                    return Refuse("TGA", "the run-length data ends inside a literal packet");
                std::memcpy(pixels.data() + out, data + at, bytes);
                at += bytes;
            }
            out += bytes;
        }
    }
    // With this bit clear the rows are stored bottom first and are swapped end for end. For height
    // 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
    if ((descriptor & 0x20) == 0) {
        for (size_t i = 0; i < static_cast<size_t>(height) / 2; ++i)
            std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(i * rowBytes),
                             pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * rowBytes),
                             pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(height) - 1 - i) * rowBytes));
    }
    image->width = static_cast<uint32_t>(width);
    image->height = static_cast<uint32_t>(height);
    image->format = format;
    image->pixels = std::move(pixels);
    return D3D_OK;
}

bool ReadJPEGHeader(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint32_t* components)
{
    if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF)
            return false;
        while (at < size && data[at] == 0xFF)
            ++at; // fill bytes
        if (at >= size)
            return false;
        const uint8_t marker = data[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a segment
        if (marker == 0xDA || marker == 0xD9)
            return false; // scan data or the end before any frame
        // at never passes size, so this unsigned difference cannot wrap.
        if (size - at < 2)
            return false;
        // The length counts its own two bytes but not the marker. A value below 2 is therefore
        // malformed, and adding the length later lands on the next marker.
        const uint32_t length = Read16BE(data + at);
        if (length < 2 || size - at < length)
            return false;
        if (marker == 0xC0) {
            // The component count is the eighth byte of the segment, so a shorter one cannot be
            // read.
            if (length < 8)
                return false;
            *height = Read16BE(data + at + 3);
            *width = Read16BE(data + at + 5);
            *components = data[at + 7];
            return true;
        }
        // C4, C8 and CC lie within the frame range but do not start a frame, so they are stepped
        // over like other segments.
        if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return false; // a frame of another kind
        at += length;
    }
    return false;
}

HRESULT ReadJPEG(const uint8_t* data, size_t size, DecodedImage* image)
{
    // A baseline frame spends at least two bits on each 8 x 8 block of each
    // component, so a file cannot hold more than a few hundred pixels a byte:
    // a frame size beyond that is forged and is refused before the decoder
    // allocates it.
    constexpr uint64_t kMostPixelsPerByte = 1024;
    uint32_t frameWidth = 0, frameHeight = 0, components = 0;
    if (ReadJPEGHeader(data, size, &frameWidth, &frameHeight, &components)) {
        if (frameWidth > kMaxSide || frameHeight > kMaxSide)
            return Refuse("JPEG", "the image is larger than a texture can be");
        // A 1000-byte file may declare up to 1024000 pixels: 1000 x 1000 passes, 2000 x 1000 does
        // not. The product is taken in 64 bits.
        if (uint64_t{frameWidth} * frameHeight > kMostPixelsPerByte * size)
            return Refuse("JPEG", "the file is too short for the frame size it declares");
    }
    // The provider borrows data without copying it, and has no release callback. The bytes must
    // stay valid until the image has been drawn and released.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, data, size, nullptr);
    CGImageRef decoded = provider ? CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault) : nullptr;
    HRESULT result = D3D_OK;
    const size_t bits = CGImageGetBitsPerPixel(decoded);
    if (!decoded) {
        result = Refuse("JPEG", "the decoder cannot read the file");
    } else if (bits != 24 && bits != 32) {
        result = Refuse("JPEG", "only colour images are supported");
    } else {
        const auto width = static_cast<uint32_t>(CGImageGetWidth(decoded)), height = static_cast<uint32_t>(CGImageGetHeight(decoded));
        std::vector<uint8_t> pixels(size_t{width} * height * 4);
        CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
        CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, size_t{width} * 4, space, kCGImageAlphaPremultipliedLast);
        if (!context) {
            result = Refuse("JPEG", "no bitmap for the decoded image");
        } else {
            // The bitmap's first row in memory is the top of the image, so no flip is needed as
            // for TGA.
            CGContextDrawImage(context, CGRectMake(0, 0, width, height), decoded);
            // Direct3D's A8R8G8B8 is a little-endian 32-bit value, so blue comes first in memory,
            // while the context writes red first.
            for (size_t i = 0; i < pixels.size(); i += 4)
                std::swap(pixels[i], pixels[i + 2]); // R, G, B, A to B, G, R, A
            image->width = width;
            image->height = height;
            image->format = D3DFMT_A8R8G8B8;
            image->pixels = std::move(pixels);
        }
        CGContextRelease(context);
        CGColorSpaceRelease(space);
    }
    // Both release calls accept null, so failures and success share this exit.
    CGImageRelease(decoded);
    CGDataProviderRelease(provider);
    return result;
}

} // namespace QEL

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!data || !info)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    *info = D3DXIMAGE_INFO{};
    // Set before the header is parsed, so a caller can still see the kind of a file that is then
    // refused.
    info->ImageFileFormat = QEL::RecogniseImageFile(bytes, size);
    switch (info->ImageFileFormat) {
    case D3DXIFF_DDS: {
        QEL::DDSHeader header;
        if (const HRESULT result = QEL::ReadDDSHeader(bytes, size, &header); result != D3D_OK)
            return result;
        info->Width = header.width;
        info->Height = header.height;
        info->Depth = header.depth;
        info->MipLevels = header.mipCount;
        info->Format = header.format;
        // The cube flag is tested first and wins when a header sets both.
        info->ResourceType = header.IsCubeMap() ? D3DRTYPE_CUBETEXTURE : header.IsVolume() ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE;
        return D3D_OK;
    }
    case D3DXIFF_JPG: {
        uint32_t width = 0, height = 0, components = 0;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->Depth = 1;
        info->MipLevels = 1;
        // Only three components fit the colour format reported below, so a greyscale JPEG is
        // refused here.
        if (!QEL::ReadJPEGHeader(bytes, size, &width, &height, &components) || components != 3) {
            std::fprintf(stderr, "JPEG image: no baseline colour frame in the header\n");
            return D3DXERR_INVALIDDATA;
        }
        info->Width = width;
        info->Height = height;
        info->Format = D3DFMT_A8R8G8B8;
        return D3D_OK;
    }
    case D3DXIFF_TGA: {
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->Depth = 1;
        info->MipLevels = 1;
        // Bytes up to index 17 can be read without another check because RecogniseImageFile
        // reports TGA only above 18 bytes.
        info->Width = uint32_t{bytes[12]} | (uint32_t{bytes[13]} << 8);
        info->Height = uint32_t{bytes[14]} | (uint32_t{bytes[15]} << 8);
        // This choice of format mirrors the one in ReadTGA; change both together, or the reported
        // format will differ from the decoded one.
        const uint32_t depth = bytes[16], type = bytes[2];
        if (depth == 32)
            info->Format = D3DFMT_A8R8G8B8;
        else if (depth == 24)
            info->Format = D3DFMT_R8G8B8;
        else if (depth == 8 && (type == 3 || type == 11))
            info->Format = D3DFMT_L8;
        else
            return D3DXERR_INVALIDDATA;
        return D3D_OK;
    }
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT D3DXGetImageInfoFromFileA(const char*, D3DXIMAGE_INFO*) { return D3DERR_INVALIDCALL; }
