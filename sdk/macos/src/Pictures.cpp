// CopyBits between 32-bit pixel maps and the recording of pictures: a
// version-2 picture with an extended header, its copies kept as unpacked
// direct-pixel opcodes.
#include <Carbon/QuickDraw.h>
#include <CoreServices/MacMemory.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr UInt16 kOpClip = 0x0001;
constexpr UInt16 kOpVersion = 0x0011;
constexpr UInt16 kOpDefHilite = 0x001E;
constexpr UInt16 kOpDirectBitsRect = 0x009A;
constexpr UInt16 kOpEnd = 0x00FF;
constexpr UInt16 kOpHeader = 0x0C00;

struct Recording {
    bool open = false;
    std::vector<UInt8> bytes;
    PicHandle picture = nullptr;
};
Recording gRecording;

void Put16(std::vector<UInt8>& out, UInt16 value)
{
    out.push_back(static_cast<UInt8>(value >> 8));
    out.push_back(static_cast<UInt8>(value));
}

void Put32(std::vector<UInt8>& out, UInt32 value)
{
    Put16(out, static_cast<UInt16>(value >> 16));
    Put16(out, static_cast<UInt16>(value));
}

void PutRect(std::vector<UInt8>& out, const Rect& r)
{
    for (const SInt16 v : {r.top, r.left, r.bottom, r.right})
        Put16(out, static_cast<UInt16>(v));
}

bool IsPixMap(const BitMap* map)
{
    return (map->rowBytes & 0x8000) != 0;
}

const PixMap* AsPixMap(const BitMap* map)
{
    return reinterpret_cast<const PixMap*>(map);
}

// A 32-bit pixel map's row length, or 0 for anything else.
UInt32 RowBytes32(const BitMap* map)
{
    if (!map || !map->baseAddr || !IsPixMap(map) || AsPixMap(map)->pixelSize != 32)
        return 0;
    const PixMap* pm = AsPixMap(map);
    return pm->rowBytesLong ? pm->rowBytesLong : static_cast<UInt32>(map->rowBytes & 0x3FFF);
}

bool Inside(const Rect& r, const Rect& bounds)
{
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom &&
           r.right > r.left && r.bottom > r.top;
}

// The pixel at (x, y) of the source as bytes x, R, G, B.
void ReadXRGB(const BitMap* map, UInt32 rowBytes, SInt16 x, SInt16 y, UInt8* out)
{
    const UInt8* p = reinterpret_cast<const UInt8*>(map->baseAddr) + static_cast<size_t>(y - map->bounds.top) * rowBytes +
                     static_cast<size_t>(x - map->bounds.left) * 4;
    if (AsPixMap(map)->pixelFormat == k32BGRAPixelFormat) {
        out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
    } else {
        std::memcpy(out, p, 4);
    }
}

void RecordDirectBits(const BitMap* source, UInt32 rowBytes, const Rect& sourceRect, const Rect& destinationRect, SInt16 mode)
{
    std::vector<UInt8>& out = gRecording.bytes;
    const UInt16 width = static_cast<UInt16>(sourceRect.right - sourceRect.left);
    const UInt16 height = static_cast<UInt16>(sourceRect.bottom - sourceRect.top);
    const PixMap* pm = AsPixMap(source);
    Put16(out, kOpDirectBitsRect);
    Put32(out, 0x000000FF);                     // direct pixels: no base address
    Put16(out, static_cast<UInt16>(0x8000 | (width * 4)));
    PutRect(out, sourceRect);
    Put16(out, 0);                              // pixel map version
    Put16(out, 1);                              // not packed
    Put32(out, 0);
    Put32(out, static_cast<UInt32>(pm->hRes ? pm->hRes : 0x00480000));
    Put32(out, static_cast<UInt32>(pm->vRes ? pm->vRes : 0x00480000));
    Put16(out, 16);                             // RGB direct
    Put16(out, 32);
    Put16(out, 3);                              // components
    Put16(out, 8);                              // bits each
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    PutRect(out, sourceRect);
    PutRect(out, destinationRect);
    Put16(out, static_cast<UInt16>(mode));
    UInt8 pixel[4];
    for (SInt16 y = sourceRect.top; y < sourceRect.top + height; ++y)
        for (SInt16 x = sourceRect.left; x < sourceRect.left + width; ++x) {
            ReadXRGB(source, rowBytes, x, y, pixel);
            out.insert(out.end(), pixel, pixel + 4);
        }
}

} // namespace

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port)
{
    PixMapHandle pixMap = port ? GetPortPixMap(port) : nullptr;
    return pixMap ? reinterpret_cast<const BitMap*>(*pixMap) : nullptr;
}

void CopyBits(const BitMap* source, const BitMap* destination, const Rect* sourceRect, const Rect* destinationRect,
              SInt16 mode, RgnHandle)
{
    if (!source || !destination || !sourceRect || !destinationRect)
        return;
    const UInt32 sourceRow = RowBytes32(source);
    if (sourceRow == 0 || !Inside(*sourceRect, source->bounds))
        return;
    if (gRecording.open)
        RecordDirectBits(source, sourceRow, *sourceRect, *destinationRect, mode);
    const UInt32 destinationRow = RowBytes32(destination);
    const SInt16 width = static_cast<SInt16>(sourceRect->right - sourceRect->left);
    const SInt16 height = static_cast<SInt16>(sourceRect->bottom - sourceRect->top);
    if (destinationRow == 0 || mode != srcCopy || !Inside(*destinationRect, destination->bounds) ||
        destinationRect->right - destinationRect->left != width || destinationRect->bottom - destinationRect->top != height ||
        AsPixMap(source)->pixelFormat != AsPixMap(destination)->pixelFormat)
        return;
    for (SInt16 row = 0; row < height; ++row) {
        const UInt8* from = reinterpret_cast<const UInt8*>(source->baseAddr) +
                            static_cast<size_t>(sourceRect->top + row - source->bounds.top) * sourceRow +
                            static_cast<size_t>(sourceRect->left - source->bounds.left) * 4;
        UInt8* to = reinterpret_cast<UInt8*>(destination->baseAddr) +
                    static_cast<size_t>(destinationRect->top + row - destination->bounds.top) * destinationRow +
                    static_cast<size_t>(destinationRect->left - destination->bounds.left) * 4;
        std::memmove(to, from, static_cast<size_t>(width) * 4);
    }
}

PicHandle OpenCPicture(const OpenCPicParams* params)
{
    if (!params || gRecording.open)
        return nullptr;
    Handle handle = NewHandle(0);
    if (!handle)
        return nullptr;
    gRecording = Recording{true, {}, reinterpret_cast<PicHandle>(handle)};
    std::vector<UInt8>& out = gRecording.bytes;
    Put16(out, 0);                  // the size, written at the close
    PutRect(out, params->srcRect);  // the frame
    Put16(out, kOpVersion);
    Put16(out, 0x02FF);
    Put16(out, kOpHeader);
    Put16(out, static_cast<UInt16>(params->version));
    Put16(out, 0);
    Put32(out, static_cast<UInt32>(params->hRes));
    Put32(out, static_cast<UInt32>(params->vRes));
    PutRect(out, params->srcRect);
    Put32(out, 0);
    Put16(out, kOpDefHilite);
    Put16(out, kOpClip);
    Put16(out, 10);
    PutRect(out, params->srcRect);
    return gRecording.picture;
}

void ClosePicture()
{
    if (!gRecording.open)
        return;
    std::vector<UInt8>& out = gRecording.bytes;
    Put16(out, kOpEnd);
    out[0] = static_cast<UInt8>(out.size() >> 8);
    out[1] = static_cast<UInt8>(out.size());
    Handle handle = reinterpret_cast<Handle>(gRecording.picture);
    if (SetHandleSize(handle, static_cast<Size>(out.size())) == 0)
        std::memcpy(*handle, out.data(), out.size());
    gRecording = Recording{};
}

void KillPicture(PicHandle picture)
{
    if (gRecording.open && gRecording.picture == picture)
        gRecording = Recording{};
    DisposeHandle(reinterpret_cast<Handle>(picture));
}
