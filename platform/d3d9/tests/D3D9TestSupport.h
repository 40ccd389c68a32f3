// What the Direct3D tests share: a private preferences folder for the whole
// program, the shell's renderer settings, and a game window to draw into.
#pragma once

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace d3d9_test {

// Sets a preference for the life of the object, then removes it.
class ScopedPref {
public:
    ScopedPref(const char* key, bool value);
    ~ScopedPref();

private:
    CFStringRef mKey;
};

class Direct3DTest : public ::testing::Test {
protected:
    void SetUp() override;    // the shell's settings and the game's main window
    void TearDown() override; // every window, the display state

    // A windowed 64 x 64 device with D24S8 (or the given parameters).
    IDirect3DDevice9* MakeDevice(D3DPRESENT_PARAMETERS* parameters = nullptr);
    static D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height, D3DFORMAT depth);
    // RGBA bytes of one pixel of the current drawable, counted from the top left.
    static std::array<uint8_t, 4> ReadPixel(int x, int y, int height);

    HWND mWindow = nullptr;
    IDirect3D9* mD3D = nullptr;
};

} // namespace d3d9_test
