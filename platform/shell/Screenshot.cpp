// Screenshots: a picture of the game's pixels saved as a PNG file in the
// user's pictures folder (where a Mac program puts its pictures on the
// desktop, in its own picture format, which no Linux viewer opens).
#include "platform/shell/GameDisplay.h"

#include "platform/shell/GameWindowLink.h"
#include "platform/win32/PathConversion.h"

#include <AGL/agl.h>
#include <Carbon/Dialogs.h>
#include <CoreServices/Folders.h>
#include <CoreServices/MacMemory.h>

#include <GL/gl.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace GameDisplay {

namespace {

constexpr int kLastPictureNumber = 31999;

// The back buffer as a 32-bit BGRA world, top row first; false without
// a size.
bool ReadBackBuffer(SInt32 width, SInt32 height, std::vector<UInt8>* pixels, GWorldPtr* world)
{
    if (width <= 0 || height <= 0 || width > 0x3FFF / 4 || height > 0x7FFF)  // a pixel map row holds 0x3FFF bytes
        return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<UInt8> rgba(row * static_cast<size_t>(height));
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadBuffer(static_cast<GLenum>(readBuffer));
    // OpenGL's rows run bottom to top.
    pixels->resize(rgba.size());
    for (SInt32 y = 0; y < height; ++y) {
        const UInt8* from = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        UInt8* to = pixels->data() + static_cast<size_t>(y) * row;
        for (SInt32 x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    const Rect bounds{0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width)};
    return NewGWorldFromPtr(world, k32BGRAPixelFormat, &bounds, nullptr, nullptr, 0, reinterpret_cast<Ptr>(pixels->data()),
                            static_cast<SInt32>(row)) == noErr;
}

// The port's pixels as 8-bit RGB rows, top row first; false unless it is a
// 32-bit pixel map with pixels behind it.
bool PortRgb(CGrafPtr port, SInt32* width, SInt32* height, std::vector<UInt8>* rgb)
{
    PixMapHandle map = GetPortPixMap(port);
    if (!map || !*map || !(*map)->baseAddr || (*map)->pixelSize != 32)
        return false;
    const PixMap& pixels = **map;
    // Byte offsets of red, green and blue in a pixel.
    size_t r = 0, g = 0, b = 0;
    if (pixels.pixelFormat == k32BGRAPixelFormat) {
        r = 2, g = 1, b = 0;
    } else if (pixels.pixelFormat == k32ARGBPixelFormat) {
        r = 1, g = 2, b = 3;
    } else {
        return false;
    }
    *width = pixels.bounds.right - pixels.bounds.left;
    *height = pixels.bounds.bottom - pixels.bounds.top;
    const size_t rowBytes = pixels.rowBytesLong ? pixels.rowBytesLong : static_cast<size_t>(pixels.rowBytes & 0x3FFF);
    if (*width <= 0 || *height <= 0 || rowBytes < static_cast<size_t>(*width) * 4)
        return false;
    rgb->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3);
    UInt8* to = rgb->data();
    for (SInt32 y = 0; y < *height; ++y) {
        const UInt8* from = reinterpret_cast<const UInt8*>(pixels.baseAddr) + static_cast<size_t>(y) * rowBytes;
        for (SInt32 x = 0; x < *width; ++x, from += 4) {
            *to++ = from[r];
            *to++ = from[g];
            *to++ = from[b];
        }
    }
    return true;
}

void PutBigEndian32(std::vector<UInt8>* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<UInt8>(value >> shift));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<UInt8>* png, const char type[4], const UInt8* data, size_t size)
{
    PutBigEndian32(png, static_cast<uint32_t>(size));
    const size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data, data + size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), png->data() + typeAt, static_cast<uInt>(size + 4));
    PutBigEndian32(png, static_cast<uint32_t>(crc));
}

// A PNG file of 8-bit RGB rows: every row takes the "Sub" filter (each byte
// less the byte of the pixel to its left), which suits a rendered frame's
// runs of close colours; false if zlib fails.
bool EncodePng(SInt32 width, SInt32 height, const std::vector<UInt8>& rgb, std::vector<UInt8>* png)
{
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<UInt8> filtered;
    filtered.reserve((row + 1) * static_cast<size_t>(height));
    for (SInt32 y = 0; y < height; ++y) {
        const UInt8* line = rgb.data() + static_cast<size_t>(y) * row;
        filtered.push_back(1);
        for (size_t i = 0; i < row; ++i)
            filtered.push_back(static_cast<UInt8>(line[i] - (i >= 3 ? line[i - 3] : 0)));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<UInt8> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    static const UInt8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(kSignature, kSignature + 8);
    std::vector<UInt8> header;
    PutBigEndian32(&header, static_cast<uint32_t>(width));
    PutBigEndian32(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a sample, RGB, deflate, adaptive filters, not interlaced
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", packed.data(), packedSize);
    PutChunk(png, "IEND", nullptr, 0);
    return true;
}

// Creates the first free "<game name> Picture <n>.png" in the folder and
// writes the picture; false (and no file left) on any error.
bool SavePicture(const std::string& folder, const std::vector<UInt8>& bytes)
{
    const std::string game = QEL::GameName();
    for (int n = 1; n <= kLastPictureNumber; ++n) {
        char name[256];
        std::snprintf(name, sizeof name, "%s Picture %d.png", game.c_str(), n);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (w <= 0)
                break;
            written += static_cast<size_t>(w);
        }
        const bool closed = ::close(fd) == 0;
        if (written == bytes.size() && closed)
            return true;
        ::unlink(path.c_str());
        return false;
    }
    return false;
}

} // namespace

bool TakeScreenshot(CGrafPtr port, SInt32 width, SInt32 height, bool playSound)
{
    // The camera sound is a system sound resource, which this system's
    // resource files do not hold; the picture is saved without it.
    (void)playSound;
    std::vector<UInt8> pixels;
    GWorldPtr world = nullptr;
    if (!port && aglGetCurrentContext()) {
        Settings state;
        GetCurrentSettings(&state);
        if (width == 0)
            width = state.width;
        if (height == 0)
            height = state.height;
        if (ReadBackBuffer(width, height, &pixels, &world))
            port = world;
    } else if (!port) {
        const QEL::GameWindowLink* window = QEL::GetGameWindowLink();
        port = window && window->port ? window->port() : nullptr;
    }
    if (!port)
        return false;
    SInt32 pictureWidth = 0, pictureHeight = 0;
    std::vector<UInt8> rgb, png;
    const bool encoded = PortRgb(port, &pictureWidth, &pictureHeight, &rgb) && EncodePng(pictureWidth, pictureHeight, rgb, &png);
    if (world)
        DisposeGWorld(world);
    std::string pictures;
    const bool saved = encoded && QEL::SpecialFolderPath(kPictureDocumentsFolderType, &pictures) && SavePicture(pictures, png);
    if (!saved)
        SysBeep(1);
    return saved;
}

} // namespace GameDisplay
