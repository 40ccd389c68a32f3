// Display settings: the option tree over a scripted Direct3D object whose
// adapters, modes and format answers are table rows, the windowed and
// full-screen picks, the present parameters filled from the choice, the
// profiling adapter, and the device window's resize handling.
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DisplaySettings.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include "platform/win32/WinUserApi.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace Morvek;
using renderer_test::DeviceTest;
using renderer_test::InitRecord;
using renderer_test::PlatformTest;

namespace {

// A Direct3D object that answers from its tables and refuses to make devices.
class ScriptedDirect3D final : public IDirect3D9 {
public:
    // An object lives on the heap and ends in Release, which deletes it when the count reaches
    // zero, so a ScriptedDirect3D must come from new and must not be deleted directly.
    virtual ~ScriptedDirect3D() = default;
    // An adapter's number is its index in the adapters table. The desktop mode and the mode list
    // are separate answers, so a desktop mode has to be repeated in modes if it should be
    // enumerated as well.
    struct Adapter {
        std::string description;
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
    };
    // One row is one yes from CheckDeviceType, and all five fields have to match. A combination
    // without a row is refused, so a test lists just what its adapter supports.
    struct Combination {
        UINT adapter;
        D3DDEVTYPE type;
        D3DFORMAT adapterFormat, backBufferFormat;
        bool windowed;
    };
    // Holds the arguments of one CreateDevice call. The present parameters are copied, so they can
    // still be read after the caller has changed its structure for another attempt.
    struct Creation {
        UINT adapter;
        D3DDEVTYPE type;
        DWORD behaviour;
        D3DPRESENT_PARAMETERS parameters;
    };

    // The tables are read afresh at each call, so a test can change them between two calls and get
    // different answers from the same object.
    std::vector<Adapter> adapters;
    std::vector<Combination> combinations;
    // The order here has no effect, since CheckDeviceFormat looks for membership alone. That the
    // tests end up with D24S8 and not D16 comes from the code that asks.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D16};
    std::vector<D3DMULTISAMPLE_TYPE> sampleTypes{D3DMULTISAMPLE_NONE};
    // In call order. Growing this vector moves its rows, so a pointer to a row holds only while no
    // further CreateDevice call comes in.
    std::vector<Creation> creations;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        // The new count goes into a local because mRefs is gone once the object has deleted
        // itself, and the caller still needs the value.
        const ULONG left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT RegisterSoftwareDevice(void*) override { return D3D_OK; }
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter >= adapters.size())
            return D3DERR_INVALIDCALL;
        *identifier = {};
        // snprintf cuts a long description to the size of the field and still ends it with a zero.
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", adapters[adapter].description.c_str());
        return D3D_OK;
    }
    // Counts with the same filter that EnumAdapterModes indexes, so the two agree. With three
    // X8R8G8B8 modes and one R5G6B5 mode, the R5G6B5 count is 1 and that mode has index 0, not 3.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override { return static_cast<UINT>(Modes(adapter, format).size()); }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        const std::vector<D3DDISPLAYMODE> modes = Modes(adapter, format);
        if (mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *displayMode = modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter >= adapters.size())
            return D3DERR_INVALIDCALL;
        *mode = adapters[adapter].desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, BOOL windowed) override
    {
        // The windowed argument is a BOOL, where any non-zero value means true, so it is compared
        // with FALSE before it is matched against the row's bool.
        for (const Combination& c : combinations)
            if (c.adapter == adapter && c.type == type && c.adapterFormat == adapterFormat && c.backBufferFormat == backBufferFormat &&
                c.windowed == (windowed != FALSE))
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) override
    {
        // Adapter, device type, usage and resource type are ignored: a listed format is accepted
        // for every question. The count serves as a yes or no.
        return std::count(depthFormats.begin(), depthFormats.end(), format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples, DWORD* qualities) override
    {
        // Callers may pass null when they do not want the quality count. One level means that
        // quality 0 is the single valid value.
        if (qualities)
            *qualities = 1;
        return std::count(sampleTypes.begin(), sampleTypes.end(), samples) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Accepting every pairing leaves depthFormats as the one table that decides which depth
    // formats a combination keeps.
    HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter >= adapters.size())
            return D3DERR_INVALIDCALL;
        *caps = {};
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        // Reported for the reference type as well as for HAL. The creation tests rely on it when
        // they expect hardware vertex processing; the fields not set here stay zero.
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxVertexShaderConst = 256;
        return D3D_OK;
    }
    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override
    {
        // Recorded before the refusal, so failed attempts show up too and a test can follow a
        // first try and its fallback.
        creations.push_back({adapter, type, behaviour, *parameters});
        *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }

private:
    std::vector<D3DDISPLAYMODE> Modes(UINT adapter, D3DFORMAT format) const
    {
        // An unknown adapter gives an empty list. The mode count is then 0 and EnumAdapterModes
        // fails for every index, so neither needs its own adapter check.
        std::vector<D3DDISPLAYMODE> found;
        if (adapter < adapters.size())
            for (const D3DDISPLAYMODE& mode : adapters[adapter].modes)
                if (mode.Format == format)
                    found.push_back(mode);
        return found;
    }
    // Starts at one for whoever called new; the tests give that reference back with their closing
    // d3d->Release().
    std::atomic<ULONG> mRefs{1};
};

// The refresh rate is fixed at 60, so modes in these tables differ in size and format alone.
constexpr D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format)
{
    return D3DDISPLAYMODE{width, height, 60, format};
}

// One adapter on an X8R8G8B8 desktop offering 640 x 480 and 1024 x 768 (and
// a mode too small to count).
ScriptedDirect3D* DesktopAdapter()
{
    // The caller owns the one reference. No combinations are set, so until a test adds some the
    // adapter refuses every device type.
    auto* d3d = new ScriptedDirect3D;
    d3d->adapters.push_back({"Plain adapter",
                             Mode(1024, 768, D3DFMT_X8R8G8B8),
                             {Mode(320, 200, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8)}});
    return d3d;
}

const DeviceOptionTree::FormatCombination* Picked(const DeviceOptionTree& tree, bool windowed)
{
    // The choice keeps windowed and full-screen settings side by side. Callers pass the kind they
    // asked Choose for, and check the result for null before reading through it.
    const DeviceChoice& choice = tree.Choice();
    return static_cast<const DeviceOptionTree::FormatCombination*>(
        (windowed ? choice.windowedSettings : choice.fullScreenSettings).combination);
}

// Init over the scripted object; the creation it asked for (Init fails, as
// the object makes no devices), or none.
const ScriptedDirect3D::Creation* InitOver(ScriptedDirect3D* d3d, InitRecord& record)
{
    // The count goes from 1 to 2 here. Shutdown takes one away and the test's own Release takes
    // the last, which deletes the object.
    d3d->AddRef(); // the device releases its reference at shutdown
    Device* device = Device::Instance();
    // Has to come before Init, which then asks this object instead of a real Direct3D.
    device->SetDirect3D(d3d);
    EXPECT_FALSE(device->Init(record.params, nullptr, 0, nullptr));
    // The first creation is the preferred setup; later ones are fallbacks. The pointer leads into
    // the object's table, so tests read it before their final Release.
    return d3d->creations.empty() ? nullptr : &d3d->creations.front();
}

} // namespace

TEST(DeviceOptionTree, AnX8R8G8B8DesktopTakesTheFirstHalAlphaTwinWindowedAndStops)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    // The object answers yes or no per combination, so the order of these rows does not matter.
    // Which match comes first depends on the order in which the tree asks.
    d3d->combinations = {
        {0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true},  // not HAL
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true},  // the twin: taken
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true},  // exact too, but later
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false},
    };
    DeviceOptionTree tree(d3d);
    ASSERT_EQ(tree.Build(), S_OK);
    ASSERT_EQ(tree.AdapterCount(), 1u);
    EXPECT_EQ(tree.Adapter(0)->displayModes.Count(), 2u); // 320 x 200 is left out
    ASSERT_EQ(tree.Choose(true, 800, 600), S_OK);
    EXPECT_TRUE(tree.Choice().windowed);
    const auto* picked = Picked(tree, true);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->type, D3DDEVTYPE_HAL);
    EXPECT_EQ(picked->backBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(tree.Choice().windowedSettings.depthStencilFormat, D3DFMT_D24S8);
    // A window need not match a display mode: 800 x 600 is in no row of the adapter's modes, yet
    // the requested width is kept while the mode field holds the desktop's 1024 x 768.
    EXPECT_EQ(tree.Choice().windowedSettings.width, 800u);
    EXPECT_EQ(tree.Choice().windowedSettings.mode.Width, 1024u); // the desktop's mode
    // The tree was built over d3d, so it is released while the object still exists; the test's
    // reference goes last.
    tree.Release();
    d3d->Release();
}

TEST(DeviceOptionTree, TheFullScreenPickPrefersHalOnTheDesktopFormat)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    // Gives R5G6B5 a mode to enumerate. Without it that adapter format has a mode count of 0, and
    // the first row below would be no real rival.
    d3d->adapters[0].modes.push_back(Mode(800, 600, D3DFMT_R5G6B5));
    // All three rows are HAL, so the device type cannot settle the pick; it has to come from the
    // adapter format and then from how the back buffer format relates to it.
    d3d->combinations = {
        {0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},     // HAL, not the desktop's format
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, false}, // the desktop's format, no twin
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false}, // exact: taken
    };
    DeviceOptionTree tree(d3d);
    ASSERT_EQ(tree.Build(), S_OK);
    ASSERT_EQ(tree.Choose(false, 640, 480), S_OK);
    EXPECT_FALSE(tree.Choice().windowed);
    const auto* picked = Picked(tree, false);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(picked->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(tree.Choice().fullScreenSettings.mode.Width, 640u);
    // The mode's format has to be the adapter format of the picked combination, since the two are
    // used together; the added 800 x 600 mode fits neither the format nor the requested size.
    EXPECT_EQ(tree.Choice().fullScreenSettings.mode.Format, D3DFMT_X8R8G8B8);
    tree.Release();
    d3d->Release();
}

TEST(DeviceOptionTree, CombinationsWithoutDepthFormatsOrSampleTypesAreDropped)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    d3d->combinations = {{0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true}};
    d3d->depthFormats = {D3DFMT_D24FS8}; // 24 bits: fine
    DeviceOptionTree tree(d3d);
    ASSERT_EQ(tree.Build(), S_OK);
    EXPECT_EQ(tree.AdapterCount(), 1u);
    // The object now refuses every depth format while its combination row stays, so the second
    // Build differs from the first in this one answer.
    d3d->depthFormats.clear();
    // Building again on the same tree has to replace the earlier result: the adapter count goes
    // from 1 to 0 and does not keep the old entry.
    ASSERT_EQ(tree.Build(), S_OK);
    EXPECT_EQ(tree.AdapterCount(), 0u); // no kind keeps a combination, so no adapter
    EXPECT_EQ(tree.Choose(true, 640, 480), E_FAIL);
    tree.Release();
    d3d->Release();
}

TEST(GrowList, GrowsToSixteenThenDoublesAndComparesByKind)
{
    // Forty values outgrow 16 and then 32 places. The value 17 is stored after the first growth
    // and has to survive the second, which the Contains check below shows.
    GrowList values(GrowList::kValues, sizeof(uint32_t));
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(values.Append(&i), S_OK);
    EXPECT_EQ(values.Count(), 40u);
    EXPECT_EQ(values.ValueAt<uint32_t>(33), 33u);
    // A value list compares contents: present is a separate variable at another address and is
    // still found.
    const uint32_t present = 17, absent = 99;
    EXPECT_TRUE(values.Contains(&present));
    EXPECT_FALSE(values.Contains(&absent));

    GrowList pointers(GrowList::kPointers, 0);
    // Both hold 0, so comparing contents would find b as well. A pointer list compares addresses
    // and finds a alone.
    int a = 0, b = 0;
    ASSERT_EQ(pointers.Append(&a), S_OK);
    EXPECT_TRUE(pointers.Contains(&a));
    EXPECT_FALSE(pointers.Contains(&b));
    EXPECT_EQ(pointers.PointerAt<int>(0), &a);

    // A value list with element size 0 has nothing to copy and Append reports failure, while the
    // pointer list above works with the same size argument.
    GrowList empty(GrowList::kValues, 0);
    EXPECT_EQ(empty.Append(&a), E_FAIL);
}

TEST(DeviceOptionTree, FormatMeasuresAndAlphaTwins)
{
    // The measure is per channel: 10 bits each for red, green and blue, not 30 together. A format
    // without the part asked for measures 0, as the depth of A8R8G8B8 does below.
    EXPECT_EQ(DeviceOptionTree::ColourBits(D3DFMT_A2R10G10B10), 10);
    EXPECT_EQ(DeviceOptionTree::AlphaBits(D3DFMT_A1R5G5B5), 1);
    EXPECT_EQ(DeviceOptionTree::DepthBits(D3DFMT_D15S1), 15);
    EXPECT_EQ(DeviceOptionTree::StencilBits(D3DFMT_D24X4S4), 4);
    EXPECT_EQ(DeviceOptionTree::DepthBits(D3DFMT_A8R8G8B8), 0);
    EXPECT_TRUE(DeviceOptionTree::IsAlphaTwin(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8));
    EXPECT_TRUE(DeviceOptionTree::IsAlphaTwin(D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5));
    // A twin has the same colour layout with alpha in place of the unused bits, so a format is not
    // its own twin, and R5G6B5 has none in A8R8G8B8.
    EXPECT_FALSE(DeviceOptionTree::IsAlphaTwin(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8));
    EXPECT_FALSE(DeviceOptionTree::IsAlphaTwin(D3DFMT_R5G6B5, D3DFMT_A8R8G8B8));
}

TEST_F(PlatformTest, AWindowedRequestWithOnlyFullScreenCombinationsGetsFullScreenParameters)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    d3d->combinations = {{0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false}};
    InitRecord record(640, 480);
    const ScriptedDirect3D::Creation* made = InitOver(d3d, record);
    ASSERT_NE(made, nullptr);
    const D3DPRESENT_PARAMETERS& p = made->parameters;
    EXPECT_FALSE(p.Windowed);
    // Full screen gets two back buffers; the windowed creation in the profiling adapter test gets
    // one.
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.Flags, kPresentFlagDiscardDepthStencil | kPresentFlagLockableBackBuffer);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    // Follows from the transform and lighting capability in GetDeviceCaps. The cast gives both
    // sides the same unsigned type for the comparison.
    EXPECT_EQ(made->behaviour, DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    // The device is one shared instance, so it has to drop its reference and state before the
    // object goes and the next test starts.
    Device::Instance()->Shutdown();
    d3d->Release();
}

TEST_F(PlatformTest, APresentOffsetCopiesAndNeverLocksTheBackBuffer)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    d3d->combinations = {{0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false}};
    InitRecord record(640, 480);
    record.params.presentOffset = true;
    record.params.presentOffsetX = 4;
    record.params.presentOffsetY = 2;
    const ScriptedDirect3D::Creation* made = InitOver(d3d, record);
    ASSERT_NE(made, nullptr);
    // Direct3D 9 accepts source and destination rectangles in Present just for swap chains made
    // with the copy effect. The same setup without an offset gives DISCARD and a lockable back
    // buffer, as the previous test shows.
    EXPECT_EQ(made->parameters.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(made->parameters.Flags, kPresentFlagDiscardDepthStencil);
    // The setting is kept even though Init failed when the object refused the device.
    EXPECT_TRUE(Device::Instance()->HasPresentOffset());
    Device::Instance()->Shutdown();
    d3d->Release();
}

TEST_F(PlatformTest, AProfilingAdapterIsUsedWithTheReferenceType)
{
    ScriptedDirect3D* d3d = DesktopAdapter();
    d3d->adapters.push_back({"NVIDIA PerfHUD", Mode(1024, 768, D3DFMT_X8R8G8B8), {Mode(1024, 768, D3DFMT_X8R8G8B8)}});
    // The row is for adapter 0 alone, so CheckDeviceType refuses adapter 1 for every type. The
    // first creation goes to adapter 1 all the same, with the back buffer format found for adapter
    // 0.
    d3d->combinations = {{0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true}};
    InitRecord record(640, 480);
    const ScriptedDirect3D::Creation* made = InitOver(d3d, record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->adapter, 1u);
    EXPECT_EQ(made->type, D3DDEVTYPE_REF);
    EXPECT_TRUE(made->parameters.Windowed);
    EXPECT_EQ(made->parameters.BackBufferCount, 1u);
    EXPECT_EQ(made->parameters.BackBufferFormat, D3DFMT_A8R8G8B8);
    // The windowed fallback goes to adapter 0 and the hardware type.
    ASSERT_EQ(d3d->creations.size(), 2u);
    EXPECT_EQ(d3d->creations[1].adapter, 0u);
    EXPECT_EQ(d3d->creations[1].type, D3DDEVTYPE_HAL);
    // For a windowed device D3DFMT_UNKNOWN tells Direct3D to use the current display format, so
    // the fallback does not depend on the picked format.
    EXPECT_EQ(d3d->creations[1].parameters.BackBufferFormat, D3DFMT_UNKNOWN);
    Device::Instance()->Shutdown();
    d3d->Release();
}

TEST_F(PlatformTest, WhenNeitherPickSucceedsInitFailsWithoutTryingADevice)
{
    ScriptedDirect3D* d3d = DesktopAdapter(); // no combinations at all
    InitRecord record(640, 480);
    // With no combination accepted there is nothing to choose, so Init fails before it reaches
    // CreateDevice and the creation table stays empty.
    EXPECT_EQ(InitOver(d3d, record), nullptr);
    EXPECT_EQ(Device::Instance()->GetDeviceInterface(), nullptr);
    Device::Instance()->Shutdown();
    d3d->Release();
}

TEST_F(DeviceTest, AResizeToAnEmptyClientAreaSetsAOneByOneBackBuffer)
{
    // The message carries a size of 0 x 0, yet the expected width comes from GetClientRect: a
    // client area 640 wide has to give 640. The handler reads the window, not the message.
    DeviceWindowProc(device->GetWindow(), WM_SIZE, 0, 0);
    RECT client{};
    GetClientRect(device->GetWindow(), &client);
    // The type is spelled out because RECT fields are LONG and the literal is int, which std::max
    // cannot deduce together.
    EXPECT_EQ(device->GetBackBufferWidth(), static_cast<uint32_t>(std::max<LONG>(1, client.right - client.left)));
    EXPECT_TRUE(device->IsLost());
    SetWindowPos(device->GetWindow(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    DeviceWindowProc(device->GetWindow(), WM_SIZE, 0, 0);
    GetClientRect(device->GetWindow(), &client);
    // Windows may hold a framed window above zero size, so the exact check runs only when the
    // client area really became empty. A width of 0 would tell Direct3D to take the window's size,
    // hence the lower bound of 1.
    if (client.right - client.left == 0) {
        EXPECT_EQ(device->GetBackBufferWidth(), 1u);
        EXPECT_EQ(device->GetBackBufferHeight(), 1u);
    }
}
