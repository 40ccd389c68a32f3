/*
 * Copies the device's back buffer into system memory and encodes it as a BMP file.
 * SaveBackBufferSnapshot runs the two stages in order: ReadBackBuffer fills a FramePixels, then
 * WriteBmpFile builds the whole file in memory before touching the disk. The stages share only
 * that picture, so WriteBmpFile also works without a device. Failures come back as false, and just
 * the snapshot call prints.
 */
#include "JovTech/System/MorvekRenderer/Device/FrameSnapshot.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first, as BMP requires whatever the host's byte order: 0x1234 is stored as 34 12.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

} // namespace

bool ReadBackBuffer(FramePixels* out)
{
    IDirect3DDevice9* d3d = Device::Instance()->GetDeviceInterface();
    if (!out || !d3d)
        return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return false;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // The copy lives in system memory so the CPU can lock it. GetRenderTargetData needs matching
    // size and format, so a back buffer that isn't A8R8G8B8 ends in false.
    bool ok = SUCCEEDED(d3d->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                         &copy, nullptr)) &&
              copy && SUCCEEDED(d3d->GetRenderTargetData(back, copy));
    D3DLOCKED_RECT locked{};
    if (ok && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        out->width = int(desc.Width);
        out->height = int(desc.Height);
        out->pixels.resize(size_t(desc.Width) * desc.Height);
        // Copied row by row because Pitch, the byte distance between locked rows, may exceed width
        // * 4.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out->pixels[size_t(y) * desc.Width], static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                        size_t(desc.Width) * 4);
        copy->UnlockRect();
    } else {
        ok = false;
    }
    if (copy)
        copy->Release();
    // GetBackBuffer added a reference; keeping it would make a later device Reset fail.
    back->Release();
    return ok;
}

bool WriteBmpFile(const FramePixels& picture, const std::string& path, std::string* error)
{
    // At() doesn't check its indices, so the pixel count must match the dimensions before the
    // loops below.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
        if (error)
            *error = "no picture";
        return false;
    }
    // Rounds up to a multiple of four: width 5 gives 15 bytes, padded to 16.
    const uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(picture.height);
    std::vector<uint8_t> file;
    file.reserve(54 + imageBytes);
    file.push_back('B');
    file.push_back('M');
    Put32(file, 54 + imageBytes);
    Put32(file, 0);
    Put32(file, 54);                       // where the pixels start
    Put32(file, 40);                       // the info header
    Put32(file, uint32_t(picture.width));
    Put32(file, uint32_t(picture.height)); // positive: bottom row first
    Put16(file, 1);
    Put16(file, 24);
    Put32(file, 0);                        // uncompressed
    Put32(file, imageBytes);
    Put32(file, 2835);                     // 72 dots per inch
    Put32(file, 2835);
    Put32(file, 0);
    Put32(file, 0);
    // The rows, bottom first, each padded with zeros to four bytes.
    size_t at = file.size();
    file.resize(at + imageBytes, 0);
    for (int y = picture.height - 1; y >= 0; --y, at += rowBytes) {
        uint8_t* row = file.data() + at;
        for (int x = 0; x < picture.width; ++x, row += 3) {
            const uint32_t p = picture.At(x, y);
            // Blue, green, red is the BMP order; alpha is dropped.
            row[0] = uint8_t(p);
            row[1] = uint8_t(p >> 8);
            row[2] = uint8_t(p >> 16);
        }
    }
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
    if (f && std::fclose(f) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
    }
    return ok;
}

bool SaveBackBufferSnapshot(const std::string& path, const std::string& what)
{
    FramePixels picture;
    // Stays as the message when the read fails; WriteBmpFile replaces it with its own reason.
    std::string error = "the back buffer cannot be read";
    if (ReadBackBuffer(&picture) && WriteBmpFile(picture, path, &error)) {
        std::fprintf(stderr, "frame snapshot: %s saved as %s\n", what.c_str(), path.c_str());
        return true;
    }
    std::fprintf(stderr, "frame snapshot: %s\n", error.c_str());
    return false;
}

} // namespace Morvek
