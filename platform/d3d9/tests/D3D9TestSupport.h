// What the Direct3D tests share: a private preferences folder for the whole
// program, the shell's renderer settings, and a game window to draw into.
#pragma once

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace d3d9_test {

constexpr D3DCOLOR kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Vertices of the flexible formats most drawing tests use:
// D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DFVF_XYZRHW | D3DFVF_DIFFUSE and
// D3DFVF_XYZRHW | D3DFVF_TEX1.
struct XyzColour {
    float x, y, z;
    D3DCOLOR colour;
};
struct RhwColour {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
struct RhwTex {
    float x, y, z, rhw;
    float u, v;
};

// The bits of a float as a render or sampler state holds them.
inline DWORD FloatBits(float value) { return std::bit_cast<DWORD>(value); }

// One row of a read-back table: what to draw on a cleared 64 x 64 back
// buffer, and the colours expected at named pixels (alpha ignored).
struct PixelProbe {
    int x, y;
    D3DCOLOR expected;
};
struct ReadBackCase {
    const char* name;
    std::function<void(IDirect3DDevice9*)> draw;
    std::vector<PixelProbe> probes;
    int tolerance = 1;
};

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
    // Each case on a device of its own (64 x 64, D24S8, no culling, no
    // lighting), its back buffer cleared to black with depth 1 first, then
    // read back through GetRenderTargetData.
    void RunReadBackCases(const std::vector<ReadBackCase>& cases);
    // The cases one after another on one device (set up and cleared as
    // above before each), presented after each: what one case leaves behind
    // (state, objects it released) meets the next.
    void RunReadBackCasesOnOneDevice(const std::vector<ReadBackCase>& cases);

    HWND mWindow = nullptr;
    IDirect3D9* mD3D = nullptr;
    int mSurfaceMode = 1, mStorageMode = 0; // the shell's settings before the test
    bool mGLSLBefore = true;                // the translation path's default before the test
};

// A test with a windowed 64 x 64 device, released (to its last reference) at the end.
class DeviceTest : public Direct3DTest {
protected:
    void SetUp() override;
    void TearDown() override;

    IDirect3DDevice9* mDevice = nullptr;
    IDirect3DDevice_Mac* mMac = nullptr;
};

// A device test for drawing: no culling, no lighting.
class DrawingDeviceTest : public DeviceTest {
protected:
    void SetUp() override;
    // The colour (opaque) that the texture gives at coordinate (u, v, w) with
    // point sampling on stage 0 (and the mip filter given), drawn over the
    // whole 64 x 64 back buffer.
    D3DCOLOR SampleTexture(IDirect3DBaseTexture9* texture, float u, float v, float w, D3DTEXTUREFILTERTYPE mipFilter = D3DTEXF_NONE);
};

// The ways vertices reach the rasteriser that the drawing tests run each
// case through: the fixed pipeline's transform, pre-transformed, and a
// vertex shader on either translation path.
enum class Input { Transformed, Pretransformed, VertexShaderGLSL, VertexShaderARB };
const char* NameOf(Input input);
inline const std::vector<Input> kEveryInput = {Input::Transformed, Input::Pretransformed, Input::VertexShaderGLSL,
                                               Input::VertexShaderARB};

// A vs_2_0 shader that passes position (FLOAT3) and diffuse colour (D3DCOLOR)
// on unchanged, with its declaration, bound for its life.
class PassThroughVertexShader {
public:
    explicit PassThroughVertexShader(IDirect3DDevice9* device);
    ~PassThroughVertexShader();
    PassThroughVertexShader(const PassThroughVertexShader&) = delete;
    PassThroughVertexShader& operator=(const PassThroughVertexShader&) = delete;
    void Bind();

private:
    IDirect3DDevice9* mDevice;
    IDirect3DVertexShader9* mShader = nullptr;
    IDirect3DVertexDeclaration9* mDeclaration = nullptr;
};

// A 1 x 1 texture of one colour, or 1 x 2 of two (first row first in GL),
// optionally marked as stored bottom row first: the least a stage needs to sample.
class SolidTexture : public IDirect3DBaseTexture_Mac, public IDirect3DBaseTexture9 {
public:
    SolidTexture(IDirect3DDevice_Mac* device, D3DCOLOR first, D3DCOLOR second = 0, bool flipped = false);
    HRESULT QueryInterface(REFIID id, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    QEL_BASETEXTURE_MAC_FORWARD
};

// A surface's pixels as D3DCOLOR values, top row first, read through
// GetRenderTargetData into a system-memory copy as a program would.
std::vector<D3DCOLOR> ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* surface);

// "(r, g, b)" of a colour, for failure messages.
std::string ColourText(D3DCOLOR colour);
// Red, green and blue each within tolerance.
bool ColourNear(D3DCOLOR a, D3DCOLOR b, int tolerance);

} // namespace d3d9_test
