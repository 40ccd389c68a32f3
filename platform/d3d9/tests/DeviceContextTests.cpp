// The device's context on other threads and in full screen, and the
// creation settings that reach the context: swap interval and multisampling.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/GameDisplay.h"

#include <AGL/agl.h>
#include <OpenGL/OpenGL.h>
#include <OpenGL/gl.h>

#include <thread>

using d3d9_test::Direct3DTest;
using d3d9_test::ScopedPref;

namespace {

using Pixel = std::array<uint8_t, 4>;

GLint SwapIntervalOf(IDirect3DDevice9* device)
{
    GLint_CGL interval = -1;
    CGLGetParameter(static_cast<IDirect3DDevice_Mac*>(device)->CGLContext(), kCGLCPSwapInterval, &interval);
    return interval;
}

} // namespace

TEST_F(Direct3DTest, ALoadingThreadClearsBetweenAcquireAndRelease)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    QEL::ReleaseDeviceContext(device);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    std::thread loader([device] {
        QEL::AcquireDeviceContext(device);
        EXPECT_EQ(CGLGetCurrentContext(), static_cast<IDirect3DDevice_Mac*>(device)->CGLContext());
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
        glFinish();
        QEL::ReleaseDeviceContext(device);
        EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    });
    loader.join();
    QEL::AcquireDeviceContext(device);
    EXPECT_EQ(ReadPixel(10, 10, 64), (Pixel{0, 255, 0, 255}));
    device->Release();
}

TEST_F(Direct3DTest, AFullScreenDeviceDrawsToTheCapturedDisplay)
{
    D3DPRESENT_PARAMETERS parameters = Windowed(640, 480, D3DFMT_D24S8);
    parameters.Windowed = FALSE;
    parameters.FullScreen_RefreshRateInHz = 60;
    IDirect3DDevice9* device = MakeDevice(&parameters);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(GameDisplay::IsFullScreen());
    ASSERT_NE(GameDisplay::GetFullScreenPort(), nullptr);
    EXPECT_EQ(aglGetDrawable(static_cast<IDirect3DDevice_Mac*>(device)->Context()), GameDisplay::GetFullScreenPort());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The whole display, and the guard band past it.
    EXPECT_LE(viewport[0], 0);
    EXPECT_LE(viewport[1], 0);
    EXPECT_GE(viewport[0] + viewport[2], 640);
    EXPECT_GE(viewport[1] + viewport[3], 480);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 0), 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadPixel(600, 400, 480), (Pixel{255, 255, 0, 255}));

    // Full screen, the gamma ramp reaches the display, and goes back with the device.
    D3DGAMMARAMP ramp{};
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i << 7); // half
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    std::vector<CGGammaValue> red(256), green(256), blue(256);
    CGTableCount count = 0;
    CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count);
    EXPECT_NEAR(red[255], 127.0f / 256.0f, 1e-6f);
    EXPECT_EQ(device->Release(), 0u);
    CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count);
    EXPECT_FLOAT_EQ(red[255], 1.0f);
}

TEST_F(Direct3DTest, TheSwapIntervalFollowsThePresentationInterval)
{
    IDirect3DDevice9* device = MakeDevice(); // D3DPRESENT_INTERVAL_IMMEDIATE
    EXPECT_EQ(SwapIntervalOf(device), 0);
    device->Release();
    {
        const ScopedPref vsync("QELVurorVSync", true);
        device = MakeDevice();
        EXPECT_EQ(SwapIntervalOf(device), 1);
        device->Release();
    }
    D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    device = MakeDevice(&parameters);
    EXPECT_EQ(SwapIntervalOf(device), 1);
    device->Release();
}

TEST_F(Direct3DTest, NonMaskableMultisamplingBeyondQualityTwoIsTurnedOff)
{
    D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
    parameters.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    parameters.MultiSampleQuality = 3;
    IDirect3DDevice9* device = MakeDevice(&parameters);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(parameters.MultiSampleType, D3DMULTISAMPLE_NONE);
    device->Release();

    // Quality 2 asks for six samples, which these windows cannot give.
    parameters = Windowed(64, 64, D3DFMT_D24S8);
    parameters.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    parameters.MultiSampleQuality = 2;
    IDirect3DDevice9* refused = nullptr;
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, &parameters, &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
}

// A device that goes late (an object of its own still held it when the game
// made the next device) deletes only its own context's GL names: the next
// device's back buffer and white texture, names of the same numbers in
// another context, stay.
TEST_F(Direct3DTest, ADeviceReleasedLateLeavesTheNextDevicesNamesAlone)
{
    IDirect3DDevice9* first = MakeDevice();
    ASSERT_NE(first, nullptr);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    IDirect3DVertexDeclaration9* held = nullptr;
    ASSERT_EQ(first->CreateVertexDeclaration(elements, &held), D3D_OK);
    first->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    EXPECT_EQ(first->Release(), 1u); // the declaration keeps the first device

    IDirect3DDevice9* second = MakeDevice();
    ASSERT_NE(second, nullptr);
    auto* mac = static_cast<IDirect3DDevice_Mac*>(second);
    const unsigned white = mac->WhiteTexture();
    ASSERT_NE(white, 0u);
    second->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    EXPECT_EQ(ReadPixel(10, 10, 64), (Pixel{0, 0, 255, 255}));

    EXPECT_EQ(held->Release(), 0u); // the first device goes now
    EXPECT_EQ(CGLGetCurrentContext(), mac->CGLContext());
    EXPECT_EQ(mac->WhiteTexture(), white);
    EXPECT_TRUE(glIsTexture(white));
    EXPECT_EQ(ReadPixel(10, 10, 64), (Pixel{0, 0, 255, 255}));
    second->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    EXPECT_EQ(ReadPixel(10, 10, 64), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(second->Release(), 0u);
}
