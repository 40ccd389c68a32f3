/*
 * Puts the platform into a known state, makes a Morvek device through a recording Direct3D object
 * and reads pixels back for comparison. PlatformTest brackets every fixture here, and DeviceTest
 * adds the device on top of it, so a device is shut down before the platform state is reset.
 * StartFrontObject instead builds a whole front object and renderer for tests that draw frames.
 */
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WindowMac.h"
#include "tests/support/PreferencesFolder.h"

#include <Carbon/CarbonEvents.h>
#include <OpenGL/gl.h>

#include <cstring>

namespace renderer_test {

namespace {

// Preferences of this program live in a folder of its own.
const auto* const gFolder = d3d9_test::AddPreferencesFolder("qo-renderer-tests");

} // namespace

void PlatformTest::SetUp()
{
    // What the shell's start-up sets before the game makes its device.
    QEL::gRendererAuxBufferCount = 0;
    // TearDown sets this and the auxiliary buffer count to the opposite values, true and 1.
    QEL::gRendererHardwareOnly = false;
    GameDisplay::ResetState();
}

void PlatformTest::TearDown()
{
    // The display mode is left first and the event queue emptied last, so that events posted while
    // the windows go away are flushed too.
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    GameDisplay::ResetState();
    QEL::ResetWindowsForTest();
    FlushEventQueue(GetMainEventQueue()); // what the windows left for an application loop
    QEL::gRendererAuxBufferCount = 1;
    QEL::gRendererHardwareOnly = true;
}

// The parameters point at the targets array of this same object, so the record must stay in place
// and alive while a device reads it; a copy would still point at the original's array.
InitRecord::InitRecord(uint32_t width, uint32_t height, uint32_t windowMode)
    : targets{{Morvek::kTargetWindow, width, height, 32}, {Morvek::kTargetColour, width, height, 32},
              {Morvek::kTargetDepth, width, height, 32}}
{
    params.windowMode = windowMode;
    params.windowStyle = Morvek::kWindowBorder | Morvek::kWindowCaption;
    params.targetCount = 3;
    params.targets = targets;
}

void DeviceTest::SetUp()
{
    PlatformTest::SetUp();
    device = Morvek::Device::Instance();
    direct3D = new d3d9_test::RecordingDirect3D(Direct3DCreate9(D3D_SDK_VERSION));
    // The recorder has to be in place before Init, or the device would not be made through it.
    device->SetDirect3D(direct3D);
    InitRecord record(64, 64);
    ASSERT_TRUE(device->Init(record.params, nullptr, 0, "device test"));
    recorded = direct3D->LastDevice();
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(device->GetDeviceInterface(), recorded);
    // Drops the calls made during initialisation, so a test sees only those it causes.
    recorded->ClearCalls();
}

void DeviceTest::TearDown()
{
    device->Shutdown();
    PlatformTest::TearDown();
}

Pixel DeviceTest::ReadPixel(int x, int y)
{
    Pixel pixel{};
    // While the back buffer is the target it is what GL reads: the device's
    // framebuffer object, or the window's back buffer where it has none.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &readFramebuffer);
    if (readFramebuffer == 0)
        glReadBuffer(GL_BACK);
    // GL counts rows from the bottom: with a height of 64, y = 0 reads row 63 and y = 63 reads row
    // 0.
    glReadPixels(x, static_cast<int>(Morvek::Device::Instance()->GetBackBufferHeight()) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixel.data());
    return pixel;
}

// Both objects are allocated and installed before anything can fail, so the caller holds them even
// when the result is false. Nothing here frees them.
bool StartFrontObject(int width, int height, int players, Morvek::MorvekGfx** gfx, Morvek::MorvekRenderer** renderer,
                      void (*configure)(Morvek::FrameContext&))
{
    *gfx = new Morvek::MorvekGfx;
    Morvek::gpMorvekGfx = *gfx;
    *renderer = new Morvek::MorvekRenderer;
    Morvek::gpMorvekRenderer = *renderer;
    Morvek::DeviceSettings device;
    device.width = width;
    device.height = height;
    if (!(*gfx)->CreateDevice(device))
        return false;
    // Runs after the device exists but before Init, which builds the layout from these settings.
    if (configure)
        configure((*renderer)->GetFrameContext());
    (*gfx)->playerCount = players;
    return (*gfx)->Init();
}

std::vector<uint32_t> ReadTargetPixels(IDirect3DDevice9* device, Morvek::TextureResource* target)
{
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* copy = nullptr;
    // The conditions run in order and stop at the first failure, leaving the surfaces not yet
    // obtained null. GetRenderTargetData needs a system-memory copy of the target's size and
    // format, so a target of another format yields an empty result.
    if (device && target && target->GetSurface(&level, nullptr, 0, -1) == D3D_OK &&
        device->CreateOffscreenPlainSurface(target->width, target->height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                            nullptr) == D3D_OK &&
        SUCCEEDED(device->GetRenderTargetData(level, copy))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            for (uint32_t y = 0; y < target->height; ++y) {
                // Rows are stepped by the pitch, which may be larger than 4 * width. The result
                // has no such padding: pixel (x, y) is at index y * width + x.
                const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
                for (uint32_t x = 0; x < target->width; ++x) {
                    uint32_t word = 0;
                    std::memcpy(&word, row + 4 * x, sizeof word);
                    pixels.push_back(word);
                }
            }
            copy->UnlockRect();
        }
    }
    // Reached on success and on failure alike, so each surface is released only if it was
    // obtained.
    if (copy)
        copy->Release();
    if (level)
        level->Release();
    return pixels;
}

} // namespace renderer_test
