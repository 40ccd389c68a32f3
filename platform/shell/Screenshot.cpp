// Screenshots: a picture of the game's pixels saved on the desktop.
#include "platform/shell/GameDisplay.h"

#include "platform/shell/GameWindowLink.h"
#include "platform/win32/PathConversion.h"

#include <AGL/agl.h>
#include <Carbon/Dialogs.h>
#include <CoreServices/Folders.h>
#include <CoreServices/MacMemory.h>

#include <GL/gl.h>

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
constexpr size_t kPictureFileHeader = 512;  // zero bytes ahead of the picture
constexpr Size kSmallestPicture = 20;
constexpr Fixed k72Dpi = 0x00480000;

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

// A picture of the port, recorded by copying its pixels onto themselves;
// null when it came out too small to hold any.
PicHandle RecordPicture(CGrafPtr port)
{
    Rect bounds;
    GetPortBounds(port, &bounds);
    const OpenCPicParams params{bounds, k72Dpi, k72Dpi, -2, 0, 0};
    CGrafPtr previous = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&previous, &device);
    SetGWorld(port, nullptr);
    PicHandle picture = OpenCPicture(&params);
    if (picture) {
        const BitMap* bits = GetPortBitMapForCopyBits(port);
        CopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
        ClosePicture();
    }
    SetGWorld(previous, device);
    if (picture && GetHandleSize(reinterpret_cast<Handle>(picture)) < kSmallestPicture) {
        KillPicture(picture);
        picture = nullptr;
    }
    return picture;
}

// Creates the first free "<game name> Picture <n>.pict" in the folder and
// writes the header and the picture; false (and no file left) on any error.
bool SavePicture(const std::string& folder, PicHandle picture)
{
    const std::string game = QEL::GameName();
    for (int n = 1; n <= kLastPictureNumber; ++n) {
        char name[256];
        std::snprintf(name, sizeof name, "%s Picture %d.pict", game.c_str(), n);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        std::vector<UInt8> bytes(kPictureFileHeader, 0);
        const Size size = GetHandleSize(reinterpret_cast<Handle>(picture));
        const UInt8* data = reinterpret_cast<const UInt8*>(*reinterpret_cast<Handle>(picture));
        bytes.insert(bytes.end(), data, data + size);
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
    PicHandle picture = RecordPicture(port);
    if (world)
        DisposeGWorld(world);
    std::string desktop;
    const bool saved = picture && QEL::SpecialFolderPath(kDesktopFolderType, &desktop) && SavePicture(desktop, picture);
    if (picture)
        KillPicture(picture);
    if (!saved)
        SysBeep(1);
    return saved;
}

} // namespace GameDisplay
