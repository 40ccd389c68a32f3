#pragma once
// What the renderer's device tests share: the platform state a game sets
// before it makes its device, and a windowed Morvek::Device made through a
// recording Direct3D object, so that tests read the calls the device made.

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "tests/support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {
class FrameContext;
class MorvekGfx;
class MorvekRenderer;
} // namespace Morvek

namespace renderer_test {

using Calls = std::vector<std::string>;
using Pixel = std::array<uint8_t, 4>;

// The platform's display and window state, reset around each test.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The same platform state for fixtures that are not platform tests
// themselves (catalog or material fixtures that also make a device).
struct PlatformState : PlatformTest {
    void TestBody() override {}
    using PlatformTest::SetUp;
    using PlatformTest::TearDown;
};

// Set-up record of a device of the given size: kinds 1, 2 and 4, 32 bits.
struct InitRecord {
    InitRecord(uint32_t width, uint32_t height, uint32_t windowMode = Morvek::kDeviceWindowed);
    Morvek::DeviceTargetEntry targets[3];
    Morvek::DeviceInitParams params;
};

// A windowed 64 x 64 device, shut down after the test.
class DeviceTest : public PlatformTest {
public:
    // RGBA bytes of one pixel of the back buffer, counted from the top left.
    static Pixel ReadPixel(int x, int y);

protected:
    void SetUp() override;
    void TearDown() override;

    Morvek::Device* device = nullptr;
    d3d9_test::RecordingDirect3D* direct3D = nullptr; // owned by the device
    d3d9_test::RecordingDevice* recorded = nullptr;   // the device's interface
};

// A front object with an off-screen device of the back buffer's size and a
// renderer, installed as the process-wide ones and initialised for the
// players; `configure` may change the frame's settings before Init. False
// when the device or the initialisation fails.
bool StartFrontObject(int width, int height, int players, Morvek::MorvekGfx** gfx, Morvek::MorvekRenderer** renderer,
                      void (*configure)(Morvek::FrameContext&) = nullptr);

// The render target's pixels as A8R8G8B8 words, read back through the
// Direct3D device row by row from the top; empty when it cannot be read.
std::vector<uint32_t> ReadTargetPixels(IDirect3DDevice9* device, Morvek::TextureResource* target);

} // namespace renderer_test
