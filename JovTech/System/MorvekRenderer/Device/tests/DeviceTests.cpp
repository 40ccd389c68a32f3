// The rendering device: creation on a window, the render-state tables and
// their revert list, scenes, lost devices and resets, clears, presents,
// occlusion queries, the shader-variation asset type and the GL context
// handed between threads.
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/win32/WinUserApi.h"

#include <OpenGL/OpenGL.h>
#include <OpenGL/gl.h>

#include <thread>

using namespace Morvek;
using renderer_test::Calls;
using renderer_test::DeviceTest;
using renderer_test::InitRecord;
using renderer_test::Pixel;
using renderer_test::PlatformTest;

namespace {

// The literal is unsigned and too large for the signed HRESULT, so it needs the cast; the result
// is negative, which is what marks a failure.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005u); // E_FAIL

} // namespace

// Checks the state Init leaves behind: a windowed 64 by 64 device with one back buffer, presenting
// without waiting for the display, with the viewport and the recorded bindings already filled in.
TEST_F(DeviceTest, InitMakesAWindowedDeviceOfTheRequestedSize)
{
    const D3DPRESENT_PARAMETERS& p = device->GetPresentParameters();
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.BackBufferWidth, 64u);
    EXPECT_EQ(p.BackBufferHeight, 64u);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_NE(device->GetWindow(), nullptr);
    EXPECT_EQ(p.hDeviceWindow, device->GetWindow());
    EXPECT_FALSE(device->IsFullScreen());
    EXPECT_FALSE(device->IsWideScreen());
    EXPECT_FALSE(device->IsLost());
    EXPECT_EQ(device->viewport.Width, 64u); // the whole back buffer until the frame renderer sets it
    EXPECT_EQ(device->viewport.Height, 64u);
    // The device's back buffer and depth surface are captured as bound.
    EXPECT_NE(device->GetBoundTarget(0), nullptr);
    EXPECT_EQ(device->GetBoundTarget(1), nullptr);
    EXPECT_NE(device->GetBoundDepthStencil(), nullptr);
    const Calls creation = direct3D->CallsOf({"CreateDevice"});
    ASSERT_EQ(creation.size(), 1u);
    // rfind with position 0 tests only the start of the string, so the creation flags and the
    // arguments after them are left open.
    EXPECT_EQ(creation[0].rfind("CreateDevice(0, 1, ptr, ", 0), 0u) << creation[0];
}

TEST_F(DeviceTest, ClearPacksTheColourAndMapsTheFlags)
{
    ASSERT_TRUE(device->BeginScene());
    // Each channel is scaled by 255 and truncated: 0.5 gives 127.5 and so 127. The packed colour
    // is 0xFFFF7F00, or 4294934272 in the recorded call. The stencil value 0.5 is scaled the same
    // way, while the depth 0.25 is passed as it is.
    device->Clear(kClearTarget, 1.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0.5f);
    // Target only: alpha 255, red 255, green 127, blue 0; depth and stencil passed on.
    EXPECT_EQ(recorded->CallsOf({"Clear"}), (Calls{"Clear(0, null, 1, 4294934272, 0.25, 127)"}));
    // Waits until the GL commands have been carried out before the pixel is read.
    glFinish();
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{255, 127, 0, 255}));

    recorded->ClearCalls();
    // The extra bit 0x1 is no clear flag and is dropped: the device gets 7, which is target, depth
    // and stencil (1 + 2 + 4). Blue with alpha 0 packs to 255, and stencil 1.0 becomes 255.
    device->Clear(kClearTarget | kClearDepth | kClearStencil | 0x1, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(recorded->CallsOf({"Clear"}), (Calls{"Clear(0, null, 7, 255, 1, 255)"}));
    device->EndScene();
}

// Follows the revert list through one cycle. State 14 is D3DRS_ZWRITEENABLE and 15 is
// D3DRS_ALPHATESTENABLE. A set that changes nothing is neither sent nor listed; a set that changes
// the value is sent at once, and the state is listed the first time.
TEST_F(DeviceTest, RevertableStatesAreSentOnlyWhenTheyChange)
{
    device->SetDefaultRenderState(D3DRS_ZWRITEENABLE, TRUE);
    recorded->ClearCalls();
    device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, TRUE); // the current value: nothing
    EXPECT_TRUE(recorded->Calls().empty());
    EXPECT_EQ(device->GetRevertCount(), 0);

    device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, 2);
    EXPECT_EQ(device->GetRevertCount(), 2); // a state is listed once, however often it changes
    EXPECT_EQ(recorded->CallsOf({"SetRenderState"}), (Calls{"SetRenderState(14, 0)", "SetRenderState(15, 1)", "SetRenderState(14, 2)"}));

    // A new default while listed: the revert goes to it.
    device->SetDefaultRenderState(D3DRS_ALPHATESTENABLE, 5);
    recorded->ClearCalls();
    device->RevertToDefaultRenderStates();
    // The revert runs in the order the states were listed and sends the defaults as they stand
    // now: 14 goes back to 1, and 15 goes to the new default 5, not to the value it had when it
    // was listed.
    EXPECT_EQ(recorded->CallsOf({"SetRenderState"}), (Calls{"SetRenderState(14, 1)", "SetRenderState(15, 5)"}));
    EXPECT_EQ(device->GetRevertCount(), 0);
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_ALPHATESTENABLE), 5u);
}

TEST_F(DeviceTest, AFullRevertListNeverDropsAChange)
{
    // More changes than the list has entries, over every state number:
    // each state is listed once, so the revert restores every one.
    for (int round = 1; round <= 3; ++round)
        for (uint32_t state = 0; state < Device::kRenderStates; ++state)
            device->SetRevertableRenderState(static_cast<RenderStateType>(state), 1000 + round);
    EXPECT_EQ(device->GetRevertCount(), Device::kRenderStates);
    device->RevertToDefaultRenderStates();
    for (uint32_t state = 0; state < Device::kRenderStates; ++state)
        ASSERT_EQ(device->GetCurrentRenderState(static_cast<RenderStateType>(state)),
                  device->GetDefaultRenderState(static_cast<RenderStateType>(state)))
            << state;
}

// The states the device is given at creation are its defaults: a material's
// revertable change away from them reaches the device, and the revert
// brings the device back to them (depth on and tested, clockwise culling).
TEST_F(DeviceTest, TheStatesSetAtCreationAreWhatARevertableChangeLeavesAndTheRevertRestores)
{
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD created, changed;
    } cases[] = {
        {D3DRS_ZENABLE, TRUE, FALSE},
        {D3DRS_ZFUNC, D3DCMP_GREATEREQUAL, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CW, D3DCULL_NONE},
        {D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME},
    };
    // The values are read back from the Direct3D device, not from the renderer's tables, so a
    // table that disagrees with the device shows up here.
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        // A marker that matches none of the expected values, so a read that stores nothing cannot
        // pass.
        DWORD value = 0xDEAD;
        ASSERT_EQ(d3d->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.created);
        device->SetRevertableRenderState(c.state, c.changed);
        ASSERT_EQ(d3d->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.changed);
        device->RevertToDefaultRenderStates();
        ASSERT_EQ(d3d->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.created);
    }
}

// State 22 is the cull mode, with 1 for none, 2 for clockwise and 3 for counter-clockwise. With
// mirroring on, the default CW goes out as 3, NONE stays 1, the revert sends 3 again, and CCW goes
// out as 2. The swap happens only on sending, so the tables hold unmirrored values.
TEST_F(DeviceTest, CullMirroringExchangesClockwiseAndCounterClockwiseOnTheWayOut)
{
    device->cullMirroring = 1;
    device->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(device->GetDefaultRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW)); // the table keeps CW
    device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->RevertToDefaultRenderStates();
    device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_EQ(recorded->CallsOf({"SetRenderState"}),
              (Calls{"SetRenderState(22, 3)", "SetRenderState(22, 1)", "SetRenderState(22, 3)", "SetRenderState(22, 2)"}));
    // Switched off again so that the mirroring does not last beyond this test.
    device->cullMirroring = 0;
}

// The revert also applies the viewport. The rectangle at (8, 4), 32 by 16, survives, while the
// depth range 0.25 to 0.5 becomes 0 to 1; the result is read from the wrapped device.
TEST_F(DeviceTest, TheRevertKeepsTheViewportRectangleAndResetsItsDepthRange)
{
    device->viewport = D3DVIEWPORT9{8, 4, 32, 16, 0.25f, 0.5f};
    device->RevertToDefaultRenderStates();
    D3DVIEWPORT9 applied{};
    recorded->Inner()->GetViewport(&applied);
    EXPECT_EQ(applied.X, 8u);
    EXPECT_EQ(applied.Y, 4u);
    EXPECT_EQ(applied.Width, 32u);
    EXPECT_EQ(applied.Height, 16u);
    EXPECT_EQ(applied.MinZ, 0.0f);
    EXPECT_EQ(applied.MaxZ, 1.0f);
}

// State 8 is D3DRS_FILLMODE. Mode 1 maps to 2 (wireframe) and mode 2 to 1 (point); 0 and the
// unknown 7 both give 3 (solid). The revert count stays 0, so these changes are not put on the
// revert list.
TEST_F(DeviceTest, FillModesGoStraightToTheDevice)
{
    for (int mode : {1, 2, 0, 7})
        device->SetFillMode(mode);
    EXPECT_EQ(recorded->CallsOf({"SetRenderState"}),
              (Calls{"SetRenderState(8, 2)", "SetRenderState(8, 1)", "SetRenderState(8, 3)", "SetRenderState(8, 3)"}));
    EXPECT_EQ(device->GetRevertCount(), 0);
}

// Repeated begins and ends report success, but the device sees one BeginScene and one EndScene for
// the two pairs.
TEST_F(DeviceTest, ASecondBeginSceneDoesNotCallTheDeviceAgain)
{
    EXPECT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->BeginScene());
    EXPECT_EQ(recorded->CountOf("BeginScene"), 1u);
    EXPECT_EQ(device->GetBackBufferWidthF(), 64.0f);
    EXPECT_TRUE(device->EndScene());
    EXPECT_TRUE(device->EndScene());
    EXPECT_EQ(recorded->CountOf("EndScene"), 1u);
}

TEST_F(DeviceTest, AFailedBeginSceneLosesTheDeviceAndTheNextBeginResetsAndAsksAgain)
{
    // The count of 1 makes only the first call fail, so the retry below reaches a working
    // BeginScene.
    recorded->ForceResult("BeginScene", kFailed, 1);
    EXPECT_FALSE(device->BeginScene());
    EXPECT_TRUE(device->IsLost());
    EXPECT_FALSE(device->IsInScene());
    // The next begin resets the device and calls its BeginScene again: no false success.
    EXPECT_TRUE(device->BeginScene());
    // The order matters: after the failed begin, the device is asked for its state, then reset,
    // and only then is its BeginScene called again.
    EXPECT_EQ(recorded->CallsOf({"BeginScene", "TestCooperativeLevel", "Reset"}),
              (Calls{"BeginScene()", "TestCooperativeLevel()", "Reset(ptr)", "BeginScene()"}));
    EXPECT_FALSE(device->IsLost());
    device->EndScene();
}

TEST_F(DeviceTest, ALostDeviceThatCannotResetSkipsTheFrame)
{
    // Setting a size, even the current one, sends the next BeginScene through the reset path,
    // where the forced result is met.
    device->SetBackBufferSize(64, 64);
    // Forced without a count, this result lasts until ClearForcedResults. While the device stays
    // lost, BeginScene returns false and calls neither Reset nor the device's own BeginScene.
    recorded->ForceResult("TestCooperativeLevel", kDeviceLost);
    EXPECT_FALSE(device->BeginScene());
    EXPECT_EQ(recorded->CountOf("Reset"), 0u);
    EXPECT_EQ(recorded->CountOf("BeginScene"), 0u);
    recorded->ClearForcedResults();
    recorded->ForceResult("TestCooperativeLevel", kDeviceNotReset, 1); // a reset is allowed now
    EXPECT_TRUE(device->BeginScene());
    EXPECT_EQ(recorded->CountOf("Reset"), 1u);
    device->EndScene();
}

// Zero and negative sizes are both raised to 1. The integer getters show the new size at once,
// while the device is marked lost and gets its new back buffer in the next BeginScene.
TEST_F(DeviceTest, ABackBufferOfNoSizeBecomesOneByOneAtTheNextBegin)
{
    EXPECT_TRUE(device->SetBackBufferSize(0, -5));
    EXPECT_TRUE(device->IsLost());
    EXPECT_EQ(device->GetBackBufferWidth(), 1u);
    EXPECT_EQ(device->GetBackBufferHeight(), 1u);
    ASSERT_TRUE(device->BeginScene());
    EXPECT_EQ(device->GetBackBufferWidthF(), 1.0f);
    EXPECT_EQ(device->GetBackBufferHeightF(), 1.0f);
    // Looks at the real surface, to show that the reset used the clamped size; the reference is
    // released below.
    IDirect3DSurface9* back = device->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    back->Release();
    device->EndScene();
}

TEST_F(DeviceTest, PresentClearsTheLastBoundShaders)
{
    // Made-up addresses with no object behind them. They work here because Present just overwrites
    // the two pointers; calling Release through them would crash.
    device->lastVertexShader = reinterpret_cast<IDirect3DVertexShader9*>(0x10);
    device->lastPixelShader = reinterpret_cast<IDirect3DPixelShader9*>(0x20);
    device->Present();
    EXPECT_EQ(device->lastVertexShader, nullptr);
    EXPECT_EQ(device->lastPixelShader, nullptr);
    EXPECT_EQ(recorded->CallsOf({"Present"}), (Calls{"Present(null, null, null, null)"}));
}

// A successful call also updates what GetBoundTarget returns. Targets run from 0 to 3, so index 4
// gives D3DERR_INVALIDCALL. ReleaseSurface sets the caller's pointer to null.
TEST_F(DeviceTest, SetRenderTargetRecordsTheBoundSurface)
{
    IDirect3DSurface9* back = device->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    EXPECT_EQ(device->GetBoundTarget(0), back);
    EXPECT_EQ(device->SetRenderTarget(4, back), D3DERR_INVALIDCALL);
    Device::ReleaseSurface(&back);
    EXPECT_EQ(back, nullptr);
}

// A result of -1 means there is no query, for a null slot pointer as well as for an empty slot,
// and so differs from 0, the valid result of a query that saw no pixels.
TEST_F(DeviceTest, QueryResultsAreMinusOneWithoutAQuery)
{
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(Device::GetQueryResult(&query), -1);
    EXPECT_EQ(Device::GetQueryResult(nullptr), -1);
    EXPECT_FALSE(device->CreateOcclusionQuery(nullptr));
    ASSERT_TRUE(device->CreateOcclusionQuery(&query));
    ASSERT_NE(query, nullptr);
    // An issued query over no drawing counts no pixels.
    Device::BeginQuery(&query);
    Device::EndQuery(&query);
    EXPECT_EQ(Device::GetQueryResult(&query), 0);
    Device::ReleaseQuery(&query);
    // Unlike ReleaseSurface, ReleaseQuery does not clear the pointer, so a non-null slot does not
    // prove that the query still exists.
    EXPECT_NE(query, nullptr); // the slot keeps its value
}

// When the device refuses the query, the call returns false and the caller's slot stays null.
TEST_F(DeviceTest, CreatingAQueryTheDeviceRefusesFails)
{
    recorded->ForceResult("CreateQuery", D3DERR_INVALIDCALL);
    IDirect3DQuery9* query = nullptr;
    EXPECT_FALSE(device->CreateOcclusionQuery(&query));
    EXPECT_EQ(query, nullptr);
}

// Needs no graphics device, since the choice depends on two fields of the Device record. With the
// switch off, profile 2 still gets the D type; with it on, 2 gives X, 3 gives P, and 1 and 4 fall
// back to D. The first checks tie the constants to the CRCs of their names.
TEST(DeviceRecord, ShaderVariationFilesFollowTheProfileWhenPerProfileFilesAreOn)
{
    EXPECT_EQ(NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_D"), kShaderVariationFileD);
    EXPECT_EQ(NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_X"), kShaderVariationFileX);
    EXPECT_EQ(NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_P"), kShaderVariationFileP);
    struct Case {
        bool perProfile;
        uint32_t profile, type;
    } const cases[] = {
        {false, 2, kShaderVariationFileD}, {true, 2, kShaderVariationFileX}, {true, 3, kShaderVariationFileP},
        {true, 1, kShaderVariationFileD},  {true, 4, kShaderVariationFileD},
    };
    Device* device = Device::Instance();
    for (const Case& c : cases) {
        device->perProfileVariationFiles = c.perProfile;
        device->shaderProfile = c.profile;
        EXPECT_EQ(device->GetShaderVariationAssetType(), c.type) << c.perProfile << " " << c.profile;
    }
    // Device::Instance is shared, so the fields changed above are set back for whatever runs next.
    device->perProfileVariationFiles = false;
    device->shaderProfile = 0;
}

// Init tries CreateDevice twice before it gives up. The recording Direct3D object has to be handed
// over before Init, so that both attempts go through it.
TEST_F(PlatformTest, ADeviceTheLayerRefusesTwiceFailsInitAndLeavesNoDevice)
{
    auto* direct3D = new d3d9_test::RecordingDirect3D(Direct3DCreate9(D3D_SDK_VERSION));
    direct3D->ForceResult("CreateDevice", kFailed);
    Device* device = Device::Instance();
    device->SetDirect3D(direct3D);
    InitRecord record(64, 64);
    EXPECT_FALSE(device->Init(record.params, nullptr, 0, nullptr));
    EXPECT_EQ(device->GetDeviceInterface(), nullptr);
    // The second try: the plainest windowed device on adapter 0.
    const Calls tries = direct3D->CallsOf({"CreateDevice"});
    ASSERT_EQ(tries.size(), 2u);
    // The second attempt uses adapter 0, device type 1 (hardware), no focus window, and flag 64,
    // hardware vertex processing, alone.
    EXPECT_EQ(tries[1], "CreateDevice(0, 1, null, 64, ptr, ptr)");
    device->Shutdown();
}

TEST_F(PlatformTest, InitWithoutTheThreeTargetKindsFails)
{
    InitRecord record(64, 64);
    // Overwrites the third target's kind, so the list names no depth target; Init then returns
    // false and leaves no device interface.
    record.targets[2].kind = kTargetColour; // no depth entry
    Device* device = Device::Instance();
    EXPECT_FALSE(device->Init(record.params, nullptr, 0, nullptr));
    EXPECT_EQ(device->GetDeviceInterface(), nullptr);
    device->Shutdown();
}

// A GL context can be current on one thread at a time, so this thread lets go of it before the
// loader starts and takes it back only after the join.
TEST_F(PlatformTest, ALoadingThreadDrawsBetweenAcquireAndRelease)
{
    // The platform's own device (not a recording one): the context belongs to it.
    Device* device = Device::Instance();
    InitRecord record(64, 64);
    ASSERT_TRUE(device->Init(record.params, nullptr, 0, nullptr));
    device->Clear(kClearTarget, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    device->ReleaseContext();
    std::thread loader([device] {
        device->AcquireContext();
        // Acquiring again on the same thread does not block, and the two acquires are matched by
        // two releases below.
        device->AcquireContext(); // nested on the holding thread
        device->Clear(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        glFinish();
        device->ReleaseContext();
        device->ReleaseContext();
    });
    loader.join();
    device->AcquireContext();
    // Green is the loader's clear; blue, from this thread's earlier clear, would mean that the
    // loader's work never reached the back buffer.
    EXPECT_EQ(DeviceTest::ReadPixel(10, 10), (Pixel{0, 255, 0, 255}));
    device->Shutdown();
}

// The screen quads' declaration is the device's: made once, and released by
// Shutdown, so that it keeps no device alive into the next one.
TEST_F(PlatformTest, TheScreenQuadDeclarationGoesWithTheDevice)
{
    Device* device = Device::Instance();
    InitRecord record(64, 64);
    ASSERT_TRUE(device->Init(record.params, nullptr, 0, nullptr));
    IDirect3DDevice9* hardware = device->GetDeviceInterface();
    ASSERT_NE(hardware, nullptr);
    IDirect3DVertexDeclaration9* declaration = device->GetScreenQuadDeclaration();
    ASSERT_NE(declaration, nullptr);
    // The second call returns the same pointer, so the declaration is kept and not built anew for
    // each caller.
    EXPECT_EQ(device->GetScreenQuadDeclaration(), declaration);
    UINT count = 0;
    // With a null array, GetDeclaration only reports the number of elements, which is checked
    // before the fixed array of three is filled.
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    ASSERT_EQ(count, 3u); // with the end marker
    D3DVERTEXELEMENT9 elements[3] = {};
    ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
    EXPECT_EQ(elements[0].Type, D3DDECLTYPE_FLOAT4);
    EXPECT_EQ(elements[0].Usage, D3DDECLUSAGE_POSITION);
    // The position is four floats, or 16 bytes, so the texture coordinates start at offset 16.
    EXPECT_EQ(elements[1].Offset, 16);
    EXPECT_EQ(elements[1].Type, D3DDECLTYPE_FLOAT2);
    EXPECT_EQ(elements[1].Usage, D3DDECLUSAGE_TEXCOORD);
    // The extra reference keeps the pointer usable after Shutdown. The Release below returns the
    // number of references left, so a declaration still alive and holding the device would make it
    // more than 0.
    hardware->AddRef();
    device->Shutdown();
    EXPECT_EQ(device->GetScreenQuadDeclaration(), nullptr); // no device, none made
    EXPECT_EQ(hardware->Release(), 0u); // nothing but this test held the device
}

TEST_F(DeviceTest, AcquireThroughARecordingDeviceReachesTheWrappedContext)
{
    // The device's interface is a decorator: the layer finds its own device
    // behind it, and the loading thread's clear lands in the real back buffer.
    auto* real = static_cast<IDirect3DDevice_Mac*>(recorded->Inner());
    device->ReleaseContext();
    // After the release no context is current on this thread, which leaves it free for the loader.
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    std::thread loader([this, real] {
        device->AcquireContext();
        EXPECT_EQ(CGLGetCurrentContext(), real->CGLContext());
        device->Clear(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        // Finishes the clear while the loader still holds the context, so that the main thread
        // reads the completed result.
        glFinish();
        device->ReleaseContext();
        EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    });
    loader.join();
    device->AcquireContext();
    EXPECT_EQ(CGLGetCurrentContext(), real->CGLContext());
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{0, 255, 0, 255}));

    // Nothing that is not one of the layer's devices is taken for one.
    EXPECT_EQ(QEL::AcquireDeviceContext(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(QEL::ReleaseDeviceContext(nullptr), D3DERR_INVALIDCALL);
    void* object = nullptr;
    // The query goes through the recorder to the device inside it, and adds a reference to that
    // device, which the Release below gives back.
    EXPECT_EQ(recorded->QueryInterface(IID_IDirect3DDevice_Mac, &object), S_OK);
    EXPECT_EQ(object, real);
    real->Release();
}

// Batch mode still creates a window and a windowed device of the requested 8 by 8 size, but the
// window stays hidden, so code that needs a window handle works as usual.
TEST_F(PlatformTest, ABatchDeviceDrawsIntoAHiddenWindow)
{
    Device* device = Device::Instance();
    InitRecord record(8, 8, kDeviceBatchWindow);
    ASSERT_TRUE(device->Init(record.params, nullptr, 0, nullptr));
    ASSERT_NE(device->GetWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(device->GetWindow()));
    EXPECT_TRUE(device->GetPresentParameters().Windowed);
    EXPECT_EQ(device->GetBackBufferWidth(), 8u);
    device->Shutdown();
}

// The full-screen flag leads to other present parameters than the windowed case: Windowed is false
// and there are two back buffers instead of one, while the requested width of 640 is kept.
TEST_F(PlatformTest, AFullScreenDeviceTakesTheFullScreenPick)
{
    Device* device = Device::Instance();
    InitRecord record(640, 480, kDeviceFullScreen);
    ASSERT_TRUE(device->Init(record.params, nullptr, 0, "full screen"));
    EXPECT_TRUE(device->IsFullScreen());
    const D3DPRESENT_PARAMETERS& p = device->GetPresentParameters();
    EXPECT_FALSE(p.Windowed);
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.BackBufferWidth, 640u);
    device->Shutdown();
}
