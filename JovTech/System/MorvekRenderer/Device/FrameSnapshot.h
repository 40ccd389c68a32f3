// The composed picture of the renderer's device, read back from its back
// buffer: for tests and for the developer option that saves a frame of the
// run to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

// A read-back picture: width × height pixels, top row first, each 0xAARRGGBB.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads the back buffer of the device as it stands (after the frame drew
// and before it is presented). False without a device or when the read fails.
bool ReadBackBuffer(FramePixels* out);

// Writes the picture as a 24-bit BMP file, first to "<path>.tmp" and then
// renamed over the path, so a reader never sees half a file. False with the
// reason in `error` when the file cannot be written.
bool WriteBmpFile(const FramePixels& picture, const std::string& path, std::string* error);

// The developer option's snapshot: the back buffer read and written to path;
// a line on standard error says which picture (`what`) went where, or why it
// did not. False when nothing was saved.
bool SaveBackBufferSnapshot(const std::string& path, const std::string& what);

} // namespace Morvek
