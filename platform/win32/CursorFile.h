// Reading Windows cursor (.cur) and animated-cursor (.ani) files: the
// deepest image of the icon directory (the first frame of an animation),
// its colours, XOR bitmap and the 8-bit mask built from its AND mask.
// Every size, offset and count is checked against the bytes given.
#pragma once

#include "platform/win32/WinUser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL {

struct CursorImage {
    BITMAPINFOHEADER header {};      // biHeight already halved (the XOR part only)
    std::vector<RGBQUAD> colours;    // the colour table (empty above 8 bits)
    std::vector<uint8_t> pixels;     // XOR bitmap, bottom-up rows padded to 4 bytes
    std::vector<uint8_t> mask;       // 8 bits a pixel, bottom-up rows padded to 4 bytes
    int hotSpotX = 0;
    int hotSpotY = 0;
};

// False with a message naming what is wrong when the bytes are not a usable
// cursor file.
bool ParseCursorFile(const uint8_t* data, size_t size, CursorImage* image, std::string* error);

inline size_t DibRowBytes(long width, int bitCount) { return static_cast<size_t>((width * bitCount + 31) / 32) * 4; }

}  // namespace QEL
