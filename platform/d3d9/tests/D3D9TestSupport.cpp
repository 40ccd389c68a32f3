/*
 * Builds and tears down the window, Direct3D object and renderer settings that device tests run
 * on, and supplies helpers for drawing and for reading pixels back. Set-up runs from base to
 * derived fixture: settings and window, then the device, then render states for drawing. Tear-down
 * runs the other way, so the device goes before the Direct3D object and the windows. Pixels come
 * back by two routes: one pixel straight from GL, or a whole surface through a system-memory copy.
 * The renderer settings are shared by the whole process, so each test has to leave them ready for
 * the next.
 */
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WindowMac.h"
#include "tests/support/PreferencesFolder.h"
#include "tests/support/ShaderAssembler.h"

#include <CoreFoundation/CFNumber.h>
#include <OpenGL/gl.h>

#include <cstring>

namespace d3d9_test {

namespace {

// Preferences of this program live in a folder of its own.
const auto* const gFolder = AddPreferencesFolder("qo-d3d9-tests");

LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The key string belongs to this object until the destructor, which needs it once more to remove
// the preference.
ScopedPref::ScopedPref(const char* key, bool value) : mKey(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8))
{
    QEL::SetPrefValue(mKey, value ? kCFBooleanTrue : kCFBooleanFalse);
}

ScopedPref::~ScopedPref()
{
    // A null value removes the preference; a value it had before this object existed does not come
    // back. This has to precede the CFRelease that gives up the key.
    QEL::SetPrefValue(mKey, nullptr);
    CFRelease(mKey);
}

void Direct3DTest::SetUp()
{
    // What the shell's start-up sets before the game makes its device.
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    // These three setters return the setting they replace, which TearDown hands back to them.
    mSurfaceMode = QEL::SetSurfaceMode(3);
    mStorageMode = QEL::SetTextureStorageMode(2);
    mGLSLBefore = QEL::SetGenerateGLSLDefault(true);
    GameDisplay::ResetState();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.lpszClassName = "QELD3DTestWindow";
    // Runs for every test with the same class name. The result is not looked at: the window
    // creation below decides whether set-up goes on.
    RegisterClassA(&windowClass);
    mWindow = CreateWindowExA(0, "QELD3DTestWindow", "Direct3D", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mWindow, nullptr);
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mD3D, nullptr);
}

void Direct3DTest::TearDown()
{
    // TearDown runs even after a fatal failure in SetUp, so the Direct3D object may never have
    // been made.
    if (mD3D)
        mD3D->Release();
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    GameDisplay::ResetState();
    QEL::ResetWindowsForTest();
    // Fixed values, not saved ones: whatever these two held before the test, they are 1 and true
    // after it.
    QEL::gRendererAuxBufferCount = 1;
    QEL::gRendererHardwareOnly = true;
    QEL::SetSurfaceMode(1); // modes 2 and 3 are flags of their own: clear both before putting one back
    QEL::SetSurfaceMode(mSurfaceMode);
    QEL::SetTextureStorageMode(mStorageMode);
    QEL::SetGenerateGLSLDefault(mGLSLBefore);
}

const char* NameOf(Input input)
{
    switch (input) {
    case Input::Transformed: return "transformed";
    case Input::Pretransformed: return "pre-transformed";
    case Input::VertexShaderGLSL: return "vertex shader (GLSL)";
    case Input::VertexShaderARB: return "vertex shader (ARB)";
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler that
    // checks enum switches can point out an enumerator added without a name.
    return "";
}

// Only creates the two objects; nothing is set on the device until Bind. The device pointer is
// kept without a reference, so the device has to outlive this object.
PassThroughVertexShader::PassThroughVertexShader(IDirect3DDevice9* device) : mDevice(device)
{
    const std::vector<uint32_t> tokens =
        qo_test::AssembleShader("vs_2_0\n dcl_position v0\n dcl_color v1\n mov oPos, v0\n mov oD0, v1");
    EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &mShader), D3D_OK);
    // The layout of XyzColour: three floats fill bytes 0 to 11, so the colour starts at offset 12.
    // The usages tie the elements to the shader's dcl_position and dcl_color inputs.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    EXPECT_EQ(device->CreateVertexDeclaration(elements, &mDeclaration), D3D_OK);
}

PassThroughVertexShader::~PassThroughVertexShader()
{
    // Unbound first, so that the device is not left with a current shader or declaration that this
    // object has given up. Either pointer is still null if its creation failed.
    mDevice->SetVertexShader(nullptr);
    mDevice->SetVertexDeclaration(nullptr);
    if (mShader)
        mShader->Release();
    if (mDeclaration)
        mDeclaration->Release();
}

void PassThroughVertexShader::Bind()
{
    mDevice->SetVertexDeclaration(mDeclaration);
    mDevice->SetVertexShader(mShader);
}

D3DPRESENT_PARAMETERS Direct3DTest::Windowed(UINT width, UINT height, D3DFORMAT depth)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    // D3DFMT_UNKNOWN stands for no depth buffer: the flag becomes false and the format below is
    // then ignored.
    parameters.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    parameters.AutoDepthStencilFormat = depth;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

// The caller owns the returned reference. A failed creation is recorded without ending the test,
// so callers check for null themselves.
IDirect3DDevice9* Direct3DTest::MakeDevice(D3DPRESENT_PARAMETERS* parameters)
{
    // A local copy, because CreateDevice takes the parameters by non-const pointer and may fill in
    // fields.
    D3DPRESENT_PARAMETERS fallback = Windowed(64, 64, D3DFMT_D24S8);
    IDirect3DDevice9* device = nullptr;
    const HRESULT result = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              parameters ? parameters : &fallback, &device);
    EXPECT_EQ(result, D3D_OK);
    return device;
}

std::array<uint8_t, 4> Direct3DTest::ReadPixel(int x, int y, int height)
{
    std::array<uint8_t, 4> pixel{};
    // While the back buffer is the target it is what GL reads: the device's
    // framebuffer object, or the window's back buffer where it has none.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &readFramebuffer);
    // GL_BACK names a buffer of the window's framebuffer only; selecting it while a framebuffer
    // object is bound would be a GL error.
    if (readFramebuffer == 0)
        glReadBuffer(GL_BACK);
    // GL counts rows from the bottom, so y is turned over: with height 64, y 0 reads GL row 63 and
    // y 63 reads row 0. The height must be that of the whole target.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

namespace {

// Clears the back buffer to black with depth 1, draws the case, reads the
// back buffer back through GetRenderTargetData and checks its probes.
void DrawAndProbe(IDirect3DDevice9* device, const ReadBackCase& row)
{
    // Clearing stencil needs a depth format that has it, as MakeDevice's default D24S8 does.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    row.draw(device);
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const std::vector<D3DCOLOR> pixels = ReadTarget(device, back);
    // GetBackBuffer hands out a reference, which must go back before the runners check that
    // releasing the device leaves a count of 0.
    back->Release();
    for (const PixelProbe& probe : row.probes) {
        // Rows of 64 pixels follow one another: probe (3, 2) reads index 2 * 64 + 3 = 131. Probes
        // have to stay within 0 to 63 both ways.
        const D3DCOLOR got = pixels[static_cast<size_t>(probe.y) * 64 + static_cast<size_t>(probe.x)];
        EXPECT_TRUE(ColourNear(got, probe.expected, row.tolerance))
            << "at (" << probe.x << ", " << probe.y << "): " << ColourText(got) << ", expected " << ColourText(probe.expected);
    }
}

} // namespace

void Direct3DTest::RunReadBackCases(const std::vector<ReadBackCase>& cases)
{
    for (const ReadBackCase& row : cases) {
        SCOPED_TRACE(row.name);
        IDirect3DDevice9* device = MakeDevice();
        // A fatal failure returns from the whole function, so the remaining rows do not run.
        ASSERT_NE(device, nullptr);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        DrawAndProbe(device, row);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        // Release returns the count left. Anything but 0 means the case still holds the device,
        // for example through a resource it did not release.
        EXPECT_EQ(device->Release(), 0u);
    }
}

void Direct3DTest::RunReadBackCasesOnOneDevice(const std::vector<ReadBackCase>& cases)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Set once, not for each row: a case that turns culling on and leaves it on passes that to the
    // rows after it.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (const ReadBackCase& row : cases) {
        SCOPED_TRACE(row.name);
        DrawAndProbe(device, row);
        // With the discard swap effect the back buffer is undefined after this; the clear that
        // starts the next row makes it known again.
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    EXPECT_EQ(device->Release(), 0u);
}

void DeviceTest::SetUp()
{
    Direct3DTest::SetUp();
    mDevice = MakeDevice();
    ASSERT_NE(mDevice, nullptr);
    // The same object under its implementation type, with no reference added, so mMac is usable
    // only as long as mDevice is.
    mMac = static_cast<IDirect3DDevice_Mac*>(mDevice);
}

void DeviceTest::TearDown()
{
    if (mDevice) {
        // A test has to release its own device resources before its body ends, or this count is
        // not 0.
        EXPECT_EQ(mDevice->Release(), 0u);
        mDevice = nullptr;
    }
    Direct3DTest::TearDown();
}

void DrawingDeviceTest::SetUp()
{
    DeviceTest::SetUp();
    // A fatal assertion in DeviceTest::SetUp returns from that function only, so control comes
    // back here even without a device.
    if (!mDevice)
        return;
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
}

D3DCOLOR DrawingDeviceTest::SampleTexture(IDirect3DBaseTexture9* texture, float u, float v, float w, D3DTEXTUREFILTERTYPE mipFilter)
{
    struct RhwTex3 {
        float x, y, z, rhw;
        float u, v, w;
    };
    constexpr DWORD kTexCoordSize3 = 1u << 16; // three floats in texture coordinate set 0
    // Screen positions in strip order, covering the whole target. All four corners carry the same
    // coordinate, so it does not vary across the quad and any pixel shows the same sample.
    const RhwTex3 quad[4] = {{0, 0, 0.5f, 1, u, v, w}, {64, 0, 0.5f, 1, u, v, w}, {0, 64, 0.5f, 1, u, v, w}, {64, 64, 0.5f, 1, u, v, w}};
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
    mDevice->SetTexture(0, texture);
    // The size flag makes a vertex 16 + 12 = 28 bytes, the size of RhwTex3. Without it, set 0
    // would be read as two floats and w would be lost.
    EXPECT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | kTexCoordSize3), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwTex3)), D3D_OK);
    // The texture and mip filter are reset; the stage's colour operation and the point filters
    // stay as set above.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    const auto pixel = ReadPixel(32, 32, 64);
    // Packs the bytes as 0xAARRGGBB with alpha forced to 255: red 255, green 128, blue 0 give
    // 0xFFFF8000.
    return 0xFF000000u | (D3DCOLOR{pixel[0]} << 16) | (D3DCOLOR{pixel[1]} << 8) | pixel[2];
}

SolidTexture::SolidTexture(IDirect3DDevice_Mac* device, D3DCOLOR first, D3DCOLOR second, bool flipped)
    : IDirect3DBaseTexture_Mac(device, D3DRTYPE_TEXTURE, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)
{
    unsigned name = 0;
    glGenTextures(1, &name);
    // The upload below goes to whichever texture is bound to GL_TEXTURE_2D, so the new name has to
    // be bound first.
    device->StateCache().BindTextureCached(GL_TEXTURE_2D, name, true);
    const D3DCOLOR rows[2] = {first, second};
    // A second colour of 0 means there is no second row. Opaque black, 0xFF000000, still counts as
    // one.
    const int height = second != 0 ? 2 : 1;
    // GL_BGRA bytes are how a little-endian machine stores a D3DCOLOR: 0xFFFF0000 lies in memory
    // as 00 00 FF FF. With height 1, GL reads just the first entry of rows.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows);
    SetSize(1, static_cast<UINT>(height), 1, 1);
    SetGLTexture(GL_TEXTURE_2D, name);
    SetFlags(false, false, flipped);
}

// The class has two interface bases, so the cast chooses which one the caller's pointer refers to.
// The reference added belongs to the caller.
HRESULT SolidTexture::QueryInterface(REFIID id, void** object)
{
    if (id != IID_IUnknown && id != IID_IDirect3DResource9 && id != IID_IDirect3DBaseTexture9)
        return E_NOINTERFACE;
    *object = static_cast<IDirect3DBaseTexture9*>(this);
    AddRef();
    return S_OK;
}

std::vector<D3DCOLOR> ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    // Full size and zero-filled from the start, so a failed copy or lock gives zero pixels that a
    // caller can still index.
    std::vector<D3DCOLOR> pixels(size_t{desc.Width} * desc.Height);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    if (!copy)
        return pixels;
    // The copy has to match the surface in size and format, so this reads A8R8G8B8 targets.
    EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Copied row by row because Pitch may exceed the row's own bytes, which are 256 for a width of
    // 64. A null pBits skips the loop.
    for (UINT y = 0; y < desc.Height && locked.pBits; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t{y} * static_cast<size_t>(locked.Pitch);
        std::memcpy(&pixels[size_t{y} * desc.Width], row, size_t{desc.Width} * 4);
    }
    copy->UnlockRect();
    copy->Release();
    return pixels;
}

std::string ColourText(D3DCOLOR colour)
{
    return "(" + std::to_string((colour >> 16) & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) + ", " + std::to_string(colour & 0xFF) +
           ")";
}

bool ColourNear(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    for (const int shift : {16, 8, 0}) {
        // Signed, so that a lower channel does not wrap: 10 against 12 gives -2, and its negation,
        // 2, fails a tolerance of 1. A difference equal to the tolerance passes.
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || -difference > tolerance)
            return false;
    }
    return true;
}

} // namespace d3d9_test
