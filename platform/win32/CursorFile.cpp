/*
 * Turns the bytes of a cursor, icon or animated cursor file into a CursorImage. An animated file
 * is first narrowed to its first frame, which has the layout of a plain cursor file, so the rest
 * of the parser sees one format. The parser then picks an image from the directory, checks its
 * header and sizes, copies colours and pixels, and builds an 8-bit mask from the 1-bit one. The
 * checks come before the reads that depend on them, so their order matters.
 */
#include "platform/win32/CursorFile.h"

#include <cstring>

namespace {

constexpr size_t kChunkHeader = 8;
constexpr size_t kIconHeader = 6;
constexpr size_t kIconEntry = 16;
constexpr size_t kBitmapHeader = 40;
constexpr long kLargestCursor = 1024;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Built byte by byte, so the result is little-endian on any host and the pointer needs no
// alignment. The top byte is widened to unsigned first, because shifting it as an int could reach
// the sign bit.
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24; }
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool Fail(std::string* error, const char* message)
{
    if (error)
        *error = message;
    return false;
}

// Finds the first frame of an animated cursor: [*start, *start + *length).
bool FindFirstFrame(const uint8_t* data, size_t size, size_t* start, size_t* length, std::string* error)
{
    size_t pos = 0;
    size_t end = size;
    while (pos + kChunkHeader <= end) {
        const uint32_t chunkSize = U32(data + pos + 4);
        const size_t body = pos + kChunkHeader;
        // The loop condition guarantees body <= end, so the subtraction cannot wrap.
        if (chunkSize > end - body)
            return Fail(error, "a chunk runs past the end of the file");
        if (Tag(data + pos, "RIFF")) {
            if (chunkSize < 4 || !Tag(data + body, "ACON"))
                return Fail(error, "the RIFF form is not an animated cursor");
            end = body + chunkSize;  // the form's chunks lie inside it
            // Steps into the form instead of over it: the next chunk starts right after the
            // four-byte form type.
            pos = body + 4;
            continue;
        }
        if (Tag(data + pos, "LIST") && chunkSize >= 4 && Tag(data + body, "fram")) {
            // Looks only at the first chunk in the list. Its tag is at body + 4, its size at body
            // + 8 and its data at body + 12, so a list of size 100 leaves at most 88 bytes for the
            // frame.
            if (chunkSize >= 4 + kChunkHeader && Tag(data + body + 4, "icon")) {
                const uint32_t iconSize = U32(data + body + 8);
                if (iconSize > chunkSize - 4 - kChunkHeader)
                    return Fail(error, "the first frame runs past its list");
                *start = body + 12;
                *length = iconSize;
                return true;
            }
        }
        // Chunks of odd size are followed by a pad byte.
        pos = body + chunkSize + (chunkSize & 1);
    }
    return Fail(error, "the animated cursor has no frame");
}

}  // namespace

namespace QEL {

bool ParseCursorFile(const uint8_t* data, size_t size, CursorImage* image, std::string* error)
{
    if (!data || !image)
        return Fail(error, "no cursor data");
    // From here on, offsets count from the start of the icon data, not of the file; for an
    // animated cursor that is the first frame.
    size_t base = 0;
    size_t length = size;
    if (size >= 4 && Tag(data, "RIFF") && !FindFirstFrame(data, size, &base, &length, error))
        return false;
    const uint8_t* icon = data + base;
    if (length < kIconHeader)
        return Fail(error, "the file is shorter than the icon header");
    const uint16_t type = U16(icon + 2);
    const uint16_t count = U16(icon + 4);
    if (U16(icon) != 0 || (type != 1 && type != 2))
        return Fail(error, "not a cursor or icon file");
    if (count == 0)
        return Fail(error, "the file holds no image");
    // The division rounds down to whole entries: 54 bytes leave 48 after the header, room for 3.
    if (count > (length - kIconHeader) / kIconEntry)
        return Fail(error, "the image directory runs past the end of the file");

    // The deepest image wins, the first on ties.
    int chosen = -1;
    // Starts below any real depth, so the first entry is taken even if its bit count reads 0 and
    // chosen is a valid index after the loop.
    int chosenBits = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = icon + kIconHeader + i * kIconEntry;
        const uint32_t bytes = U32(entry + 8);
        const uint32_t offset = U32(entry + 12);
        // The offset is tested first so that length - offset cannot wrap. The 40-byte minimum
        // covers the depth read below and the header reads after the loop. One bad entry rejects
        // the file, even if another image would have been chosen.
        if (offset > length || bytes > length - offset || bytes < kBitmapHeader)
            return Fail(error, "an image lies outside the file");
        // Taken from the bitmap's own header, since a cursor's directory entry uses that place for
        // the hot spot.
        const int bits = U16(icon + offset + 14);
        if (bits > chosenBits) {
            chosen = i;
            chosenBits = bits;
        }
    }
    const uint8_t* entry = icon + kIconHeader + chosen * kIconEntry;
    const uint8_t* bitmap = icon + U32(entry + 12);
    const size_t bitmapBytes = U32(entry + 8);

    // The caller's header is filled in before it is checked, so after a false return the image may
    // be partly overwritten.
    BITMAPINFOHEADER& h = image->header;
    h.biSize = U32(bitmap);
    h.biWidth = static_cast<LONG>(U32(bitmap + 4));
    h.biHeight = static_cast<LONG>(U32(bitmap + 8));
    h.biPlanes = U16(bitmap + 12);
    h.biBitCount = U16(bitmap + 14);
    h.biCompression = U32(bitmap + 16);
    h.biSizeImage = U32(bitmap + 20);
    h.biXPelsPerMeter = static_cast<LONG>(U32(bitmap + 24));
    h.biYPelsPerMeter = static_cast<LONG>(U32(bitmap + 28));
    h.biClrUsed = U32(bitmap + 32);
    h.biClrImportant = U32(bitmap + 36);
    if (h.biSize < kBitmapHeader || h.biSize > bitmapBytes)
        return Fail(error, "the bitmap header size is wrong");
    if (h.biCompression != 0)
        return Fail(error, "compressed cursor images are not supported");
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "unsupported bit count");
    const long width = h.biWidth;
    // The stored height covers the colour bitmap and the AND mask stacked together, so 64 means a
    // 32-pixel cursor. The sign is dropped as well.
    const long height = (h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight) / 2;
    if (width <= 0 || height <= 0 || width > kLargestCursor || height > kLargestCursor)
        return Fail(error, "the image size is out of range");
    h.biHeight = static_cast<LONG>(height);

    size_t colours = 0;
    if (bits <= 8) {
        // Zero means a full table: 16 colours at 4 bits, 256 at 8.
        colours = h.biClrUsed != 0 ? h.biClrUsed : (bits == 1 ? 2u : 1u << bits);
        if (colours > (1u << bits))
            return Fail(error, "the colour count is larger than the bit count allows");
    } else if (h.biClrUsed > 256) {
        return Fail(error, "the colour count is out of range");
    } else {
        colours = h.biClrUsed;  // a palette hint that precedes the pixels
    }
    const size_t xorRow = DibRowBytes(width, bits);
    const size_t andRow = DibRowBytes(width, 1);
    const size_t colourBytes = colours * 4;
    // This total is what keeps the table, pixel and mask reads below in bounds. A 32 by 32 image
    // at 4 bits needs 40 + 64 + (16 + 4) * 32 = 744 bytes with a 40-byte header.
    const size_t need = h.biSize + colourBytes + (xorRow + andRow) * static_cast<size_t>(height);
    if (need > bitmapBytes)
        return Fail(error, "the image data is shorter than its header says");

    const uint8_t* table = bitmap + h.biSize;
    image->colours.clear();
    if (bits <= 8) {
        for (size_t c = 0; c < colours; ++c)
            image->colours.push_back({table[c * 4], table[c * 4 + 1], table[c * 4 + 2], table[c * 4 + 3]});
    }
    const uint8_t* xorBits = table + colourBytes;
    const uint8_t* andBits = xorBits + xorRow * height;
    image->pixels.assign(xorBits, xorBits + xorRow * height);

    // Two-colour monochrome cursors come with the colours swapped.
    const bool flipMonochrome = bits == 1 && image->colours.size() == 2;
    // Inverting the bits and swapping the two colours cancel out: a pixel that was 0 becomes 1 and
    // finds its old colour at index 1.
    if (flipMonochrome) {
        for (uint8_t& byte : image->pixels)
            byte = static_cast<uint8_t>(~byte);
        std::swap(image->colours[0], image->colours[1]);
    }

    const size_t maskRow = DibRowBytes(width, 8);
    image->mask.assign(maskRow * height, 0);
    for (long y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + y * xorRow;
        for (long x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            const bool transparent = (andBits[y * andRow + x / 8] >> (7 - x % 8)) & 1;
            // The mask gets 255 for an opaque pixel, 0 for a transparent one and 127 where the AND
            // bit is set over white, which on Windows inverts the screen.
            uint8_t value = 255;
            if (transparent) {
                bool white = false;
                switch (bits) {
                case 32:
                case 24: {
                    const uint8_t* p = row + x * (bits / 8);
                    white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
                    break;
                }
                case 16: white = U16(row + x * 2) == 0xFFFF; break;
                default: {
                    const int perByte = 8 / bits;
                    // The first pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x =
                    // 1 by 0.
                    const int shift = 8 - bits * (x % perByte + 1);
                    const unsigned index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                    // A table may be shorter than the bit count allows; an index past its end
                    // counts as not white.
                    if (index < image->colours.size()) {
                        const RGBQUAD& c = image->colours[index];
                        white = c.rgbRed == 0xFF && c.rgbGreen == 0xFF && c.rgbBlue == 0xFF;
                    }
                    // Moves an inverting pixel to the other colour index. The index was read
                    // before this change, and each pixel is visited once.
                    if (bits == 1 && white)
                        row[x / 8] = static_cast<uint8_t>(row[x / 8] ^ (0x80 >> (x % 8)));
                }
                }
                value = white ? 127 : 0;
            }
            image->mask[y * maskRow + x] = value;
        }
    }
    image->hotSpotX = U16(entry + 4);
    image->hotSpotY = U16(entry + 6);
    return true;
}

}  // namespace QEL
