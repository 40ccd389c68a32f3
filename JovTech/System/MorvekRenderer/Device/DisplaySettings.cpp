#include "JovTech/System/MorvekRenderer/Device/DisplaySettings.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameInternal.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUserApi.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

constexpr D3DFORMAT kAllowedAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5};
constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,          D3DFMT_D24X8,         D3DFMT_D16,
                                              D3DFMT_D15S1, D3DFMT_D24FS8,  D3DFMT_D16_LOCKABLE, D3DFMT_D32F_LOCKABLE};
constexpr DWORD kMaxSampleType = 16;

// Window class and style codes the platform's headers leave out.
constexpr UINT kClassDoubleClicks = 0x8; // CS_DBLCLKS
constexpr UINT kClassOwnDC = 0x40;       // CS_CLASSDC
constexpr DWORD kExTopMost = 0x8;        // WS_EX_TOPMOST
constexpr UINT kKeepPositionAndOrder = 0x6; // SWP_NOMOVE | SWP_NOZORDER

constexpr const char* kDeviceWindowClass = "DirectX:Win32";
constexpr const char* kBatchWindowClass = "BatchWindow";

// Frees a device kind together with the format combinations it owns.
void DeleteKind(DeviceOptionTree::DeviceKindEntry* kind)
{
    for (uint32_t c = 0; c < kind->combinations.Count(); ++c)
        delete kind->combinations.PointerAt<DeviceOptionTree::FormatCombination>(c);
    delete kind;
}

// Frees an adapter together with the device kinds it owns.
void DeleteAdapter(DeviceOptionTree::AdapterEntry* adapter)
{
    for (uint32_t k = 0; k < adapter->kinds.Count(); ++k)
        DeleteKind(adapter->kinds.PointerAt<DeviceOptionTree::DeviceKindEntry>(k));
    delete adapter;
}

} // namespace

// --- GrowList ---

GrowList::GrowList(Kind kind, uint32_t elementSize) : mKind(kind), mElementSize(kind == kPointers ? sizeof(void*) : elementSize) {}

GrowList::~GrowList()
{
    std::free(mItems);
}

HRESULT GrowList::Append(const void* item)
{
    if (mElementSize == 0)
        return E_FAIL;
    if (mCount == mCapacity) {
        const uint32_t grown = mCapacity == 0 ? 16 : mCapacity * 2;
        auto* larger = static_cast<uint8_t*>(std::malloc(size_t(grown) * mElementSize));
        if (!larger)
            return E_OUTOFMEMORY;
        if (mItems)
            std::memcpy(larger, mItems, size_t(mCount) * mElementSize);
        std::free(mItems);
        mItems = larger;
        mCapacity = grown;
    }
    if (mKind == kPointers)
        std::memcpy(mItems + size_t(mCount) * mElementSize, &item, sizeof item);
    else
        std::memcpy(mItems + size_t(mCount) * mElementSize, item, mElementSize);
    ++mCount;
    return S_OK;
}

void* GrowList::Pointer(uint32_t index) const
{
    void* pointer = nullptr;
    std::memcpy(&pointer, mItems + size_t(index) * mElementSize, sizeof pointer);
    return pointer;
}

bool GrowList::Contains(const void* item) const
{
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mKind == kPointers ? Pointer(i) == item : std::memcmp(Value(i), item, mElementSize) == 0)
            return true;
    }
    return false;
}

// --- Format measures ---

int DeviceOptionTree::ColourBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
    }
}

int DeviceOptionTree::AlphaBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: return 2;
    default: return 0;
    }
}

int DeviceOptionTree::DepthBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: return 16;
    case D3DFMT_D32: case D3DFMT_D32F_LOCKABLE: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: return 24;
    default: return 0;
    }
}

int DeviceOptionTree::StencilBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

bool DeviceOptionTree::IsAlphaTwin(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat)
{
    switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10:
        return ColourBits(adapterFormat) == ColourBits(backBufferFormat);
    default: return false;
    }
}

// --- The option tree ---

void DeviceOptionTree::Release()
{
    for (uint32_t a = 0; a < mAdapters.Count(); ++a)
        DeleteAdapter(mAdapters.PointerAt<AdapterEntry>(a));
    mAdapters.Clear();
    mAllowedFormats.Clear();
    mChoice = DeviceChoice{};
}

HRESULT DeviceOptionTree::Build()
{
    if (!mD3D)
        return E_FAIL;
    Release();
    for (D3DFORMAT format : kAllowedAdapterFormats)
        if (const HRESULT result = mAllowedFormats.Append(&format); FAILED(result))
            return result;

    const UINT adapters = mD3D->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapters; ++ordinal) {
        auto* adapter = new (std::nothrow) AdapterEntry;
        if (!adapter) {
            Release();
            return E_OUTOFMEMORY;
        }
        adapter->ordinal = ordinal;
        mD3D->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);
        GrowList usable(GrowList::kValues, sizeof(D3DFORMAT));
        HRESULT result = S_OK;
        for (uint32_t f = 0; f < mAllowedFormats.Count() && SUCCEEDED(result); ++f) {
            const auto format = mAllowedFormats.ValueAt<D3DFORMAT>(f);
            const UINT modes = mD3D->GetAdapterModeCount(ordinal, format);
            for (UINT m = 0; m < modes && SUCCEEDED(result); ++m) {
                D3DDISPLAYMODE mode{};
                if (FAILED(mD3D->EnumAdapterModes(ordinal, format, m, &mode)))
                    continue;
                if (mode.Width < mMinFullScreenWidth || mode.Height < mMinFullScreenHeight || ColourBits(mode.Format) < mMinColourBits)
                    continue;
                result = adapter->displayModes.Append(&mode);
                if (SUCCEEDED(result) && !usable.Contains(&mode.Format))
                    result = usable.Append(&mode.Format);
            }
        }
        if (SUCCEEDED(result))
            result = AddDeviceKinds(adapter, usable);
        if (FAILED(result)) {
            DeleteAdapter(adapter);
            Release();
            return result;
        }
        if (adapter->kinds.Count() == 0 || FAILED(mAdapters.Append(adapter)))
            DeleteAdapter(adapter);
    }
    return S_OK;
}

HRESULT DeviceOptionTree::AddDeviceKinds(AdapterEntry* adapter, const GrowList& formats)
{
    for (D3DDEVTYPE type : kDeviceTypes) {
        auto* kind = new (std::nothrow) DeviceKindEntry;
        if (!kind)
            return E_OUTOFMEMORY;
        kind->ordinal = adapter->ordinal;
        kind->type = type;
        if (SUCCEEDED(mD3D->GetDeviceCaps(adapter->ordinal, type, &kind->caps))) {
            if (const HRESULT result = AddFormatCombinations(kind, formats); FAILED(result)) {
                DeleteKind(kind);
                return result;
            }
        }
        if (kind->combinations.Count() == 0 || FAILED(adapter->kinds.Append(kind)))
            DeleteKind(kind);
    }
    return S_OK;
}

HRESULT DeviceOptionTree::AddFormatCombinations(DeviceKindEntry* kind, const GrowList& formats)
{
    for (uint32_t f = 0; f < formats.Count(); ++f) {
        const auto adapterFormat = formats.ValueAt<D3DFORMAT>(f);
        for (D3DFORMAT backBufferFormat : kBackBufferFormats) {
            if (AlphaBits(backBufferFormat) < mMinAlphaBits)
                continue;
            for (const bool windowed : {false, true}) {
                if (FAILED(mD3D->CheckDeviceType(kind->ordinal, kind->type, adapterFormat, backBufferFormat, windowed)))
                    continue;
                auto* combination = new (std::nothrow) FormatCombination;
                if (!combination)
                    return E_OUTOFMEMORY;
                combination->ordinal = kind->ordinal;
                combination->type = kind->type;
                combination->adapterFormat = adapterFormat;
                combination->backBufferFormat = backBufferFormat;
                combination->windowed = windowed;
                HRESULT result = mDepthBufferWanted ? CollectDepthFormats(combination) : S_OK;
                if (SUCCEEDED(result))
                    result = CollectSampleTypes(combination);
                if (FAILED(result)) {
                    delete combination;
                    return result;
                }
                const bool usable = (!mDepthBufferWanted || combination->depthFormats.Count() > 0) &&
                                    combination->sampleTypes.Count() > 0;
                if (!usable || FAILED(kind->combinations.Append(combination)))
                    delete combination;
            }
        }
    }
    return S_OK;
}

HRESULT DeviceOptionTree::CollectDepthFormats(FormatCombination* combination)
{
    for (D3DFORMAT format : kDepthStencilFormats) {
        if (DepthBits(format) < mMinDepthBits || StencilBits(format) < mMinStencilBits)
            continue;
        if (FAILED(mD3D->CheckDeviceFormat(combination->ordinal, combination->type, combination->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, format)))
            continue;
        if (FAILED(mD3D->CheckDepthStencilMatch(combination->ordinal, combination->type, combination->adapterFormat,
                                                combination->backBufferFormat, format)))
            continue;
        if (const HRESULT result = combination->depthFormats.Append(&format); FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT DeviceOptionTree::CollectSampleTypes(FormatCombination* combination)
{
    for (DWORD type = 0; type <= kMaxSampleType; ++type) {
        const auto samples = static_cast<D3DMULTISAMPLE_TYPE>(type);
        DWORD qualities = 0;
        if (FAILED(mD3D->CheckDeviceMultiSampleType(combination->ordinal, combination->type, combination->backBufferFormat,
                                                    combination->windowed, samples, &qualities)))
            continue;
        HRESULT result = combination->sampleTypes.Append(&samples);
        if (SUCCEEDED(result))
            result = combination->sampleQualities.Append(&qualities);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

DeviceOptionTree::Best DeviceOptionTree::Walk(const Rule& rule) const
{
    Best best;
    for (uint32_t a = 0; a < mAdapters.Count(); ++a) {
        const auto* adapter = mAdapters.PointerAt<AdapterEntry>(a);
        D3DDISPLAYMODE desktop{};
        mD3D->GetAdapterDisplayMode(adapter->ordinal, &desktop);
        for (uint32_t k = 0; k < adapter->kinds.Count(); ++k) {
            const auto* kind = adapter->kinds.PointerAt<DeviceKindEntry>(k);
            for (uint32_t c = 0; c < kind->combinations.Count(); ++c) {
                const auto* candidate = kind->combinations.PointerAt<FormatCombination>(c);
                bool stop = false;
                if (rule(desktop, *candidate, best.combination, &stop))
                    best = Best{adapter, kind, candidate};
                if (stop)
                    return best;
            }
        }
    }
    return best;
}

void DeviceOptionTree::TakeBest(const Best& best, DeviceChoice::Settings* half)
{
    half->adapter = best.adapter;
    half->kind = best.kind;
    half->combination = best.combination;
    half->depthStencilFormat =
        best.combination->depthFormats.Count() ? best.combination->depthFormats.ValueAt<D3DFORMAT>(0) : D3DFMT_UNKNOWN;
    half->multiSampleType = best.combination->sampleTypes.ValueAt<D3DMULTISAMPLE_TYPE>(0);
    half->multiSampleQuality = 0;
}

bool DeviceOptionTree::PickWindowed(uint32_t width, uint32_t height)
{
    D3DDISPLAYMODE desktop{};
    if (FAILED(mD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)))
        return false;
    // Windowed combinations on adapter 0's desktop format; the first HAL one
    // that renders in that format or its alpha twin ends the walk.
    const Best best = Walk([&desktop](const D3DDISPLAYMODE&, const FormatCombination& candidate, const FormatCombination* sofar,
                                      bool* stop) {
        if (!candidate.windowed || candidate.adapterFormat != desktop.Format)
            return false;
        const bool hal = candidate.type == D3DDEVTYPE_HAL;
        *stop = hal && (candidate.backBufferFormat == candidate.adapterFormat ||
                        IsAlphaTwin(candidate.adapterFormat, candidate.backBufferFormat));
        return !sofar || (sofar->type != D3DDEVTYPE_HAL && hal) || *stop;
    });
    if (!best.combination)
        return false;
    DeviceChoice::Settings& half = mChoice.windowedSettings;
    TakeBest(best, &half);
    half.mode = desktop;
    half.width = width;
    half.height = height;
    mChoice.windowed = true;
    return true;
}

bool DeviceOptionTree::PickFullScreen(uint32_t width, uint32_t height)
{
    // Full-screen combinations, HAL first, then on the adapter's own desktop
    // format; one that also renders in that format or its twin ends the walk.
    const Best best = Walk([](const D3DDISPLAYMODE& desktop, const FormatCombination& candidate, const FormatCombination* sofar,
                              bool* stop) {
        if (candidate.windowed)
            return false;
        const bool hal = candidate.type == D3DDEVTYPE_HAL;
        const bool onDesktopFormat = hal && candidate.adapterFormat == desktop.Format;
        *stop = onDesktopFormat && (candidate.backBufferFormat == candidate.adapterFormat ||
                                    IsAlphaTwin(candidate.adapterFormat, candidate.backBufferFormat));
        return !sofar || (sofar->type != D3DDEVTYPE_HAL && hal) || (onDesktopFormat && sofar->adapterFormat != desktop.Format) || *stop;
    });
    if (!best.combination)
        return false;
    GameDisplay::Settings current{};
    GameDisplay::GetCurrentSettings(&current);
    DeviceChoice::Settings& half = mChoice.fullScreenSettings;
    TakeBest(best, &half);
    half.mode.Width = width;
    half.mode.Height = height;
    half.mode.Format = best.combination->adapterFormat;
    half.mode.RefreshRate = current.refresh > 0 ? static_cast<UINT>(current.refresh >> 16) : 0; // whole hertz of the display settings
    mChoice.windowed = false;
    return true;
}

HRESULT DeviceOptionTree::Choose(bool windowedPreferred, uint32_t width, uint32_t height)
{
    const bool fullScreen = PickFullScreen(width, height);
    const bool windowed = PickWindowed(width, height);
    if (windowedPreferred && windowed) {
        mChoice.windowed = true;
        return S_OK;
    }
    if (fullScreen) {
        mChoice.windowed = false;
        return S_OK;
    }
    mChoice.windowed = true;
    return E_FAIL;
}

// --- The device's side ---

bool Device::PrepareDisplay(const DeviceInitParams& params)
{
    const uint32_t w = params.targetCount && params.targets ? params.targets[0].width : 0;
    const uint32_t h = params.targetCount && params.targets ? params.targets[0].height : 0;
    mWideScreen = h != 0 && static_cast<float>(w) / static_cast<float>(h) > 1.3666667f;
    mRequestedWidth = mBackBufferWidth = w;
    mRequestedHeight = mBackBufferHeight = h;
    mPresentParameters.BackBufferWidth = w;
    mPresentParameters.BackBufferHeight = h;
    mPresentOffset = params.presentOffset;
    mPresentOffsetX = mPresentOffset ? params.presentOffsetX : 0;
    mPresentOffsetY = mPresentOffset ? params.presentOffsetY : 0;

    DeviceOptionTree tree(mpD3D);
    tree.Build();
    if (FAILED(tree.Choose(!mFullScreen, w, h)))
        return false;
    FillPresentParameters(tree.Choice());
    if (params.windowMode != kDeviceBatchWindow &&
        (mPresentParameters.BackBufferWidth != w || mPresentParameters.BackBufferHeight != h))
        FitWindowToClientSize(mWindow, static_cast<int>(mPresentParameters.BackBufferWidth),
                              static_cast<int>(mPresentParameters.BackBufferHeight));
    return true;
}

void Device::FillPresentParameters(const DeviceChoice& choice)
{
    const DeviceChoice::Settings& half = choice.windowed ? choice.windowedSettings : choice.fullScreenSettings;
    const auto* combination = static_cast<const DeviceOptionTree::FormatCombination*>(half.combination);
    D3DPRESENT_PARAMETERS& p = mPresentParameters;
    p.Windowed = choice.windowed;
    p.BackBufferCount = 1;
    p.MultiSampleType = half.multiSampleType;
    p.MultiSampleQuality = half.multiSampleQuality;
    p.SwapEffect = mPresentOffset ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    p.EnableAutoDepthStencil = TRUE;
    p.hDeviceWindow = mWindow;
    p.Flags = kPresentFlagDiscardDepthStencil;
    p.AutoDepthStencilFormat = half.depthStencilFormat;
    p.BackBufferFormat = combination ? combination->backBufferFormat : D3DFMT_UNKNOWN;
    if (choice.windowed) {
        p.FullScreen_RefreshRateInHz = 0;
    } else {
        p.BackBufferWidth = half.mode.Width;
        p.BackBufferHeight = half.mode.Height;
        p.FullScreen_RefreshRateInHz = half.mode.RefreshRate;
        p.BackBufferCount = 2;
        const bool plainFormat = p.BackBufferFormat == D3DFMT_X8R8G8B8 || p.BackBufferFormat == D3DFMT_R5G6B5 ||
                                 p.BackBufferFormat == D3DFMT_X1R5G5B5;
        if (plainFormat && p.MultiSampleType == D3DMULTISAMPLE_NONE && p.SwapEffect == D3DSWAPEFFECT_DISCARD)
            p.Flags |= kPresentFlagLockableBackBuffer;
    }
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

bool Device::CreateDeviceWindow(const DeviceInitParams& params, HWND* window, const char* title)
{
    const DeviceTargetEntry* sizeEntry = nullptr;
    bool colour = false, depth = false;
    for (uint32_t i = 0; params.targets && i < params.targetCount; ++i) {
        switch (params.targets[i].kind) {
        case kTargetWindow: sizeEntry = sizeEntry ? sizeEntry : &params.targets[i]; break;
        case kTargetColour: colour = true; break;
        case kTargetDepth: depth = true; break;
        default: break;
        }
    }
    if (!sizeEntry || !colour || !depth || !window)
        return false;
    const int width = static_cast<int>(sizeEntry->width), height = static_cast<int>(sizeEntry->height);
    HINSTANCE module = GetModuleHandleA(nullptr);

    WNDCLASSA deviceClass{};
    deviceClass.style = kClassDoubleClicks;
    deviceClass.lpfnWndProc = DeviceWindowProc;
    deviceClass.hInstance = module;
    deviceClass.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
    deviceClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    deviceClass.lpszClassName = kDeviceWindowClass;
    RegisterClassA(&deviceClass);

    HWND made = nullptr;
    switch (params.windowMode) {
    case kDeviceBatchWindow: {
        WNDCLASSEXA batchClass{};
        batchClass.cbSize = sizeof batchClass;
        batchClass.style = kClassOwnDC;
        batchClass.lpfnWndProc = DeviceWindowProc;
        batchClass.hInstance = module;
        batchClass.lpszClassName = kBatchWindowClass;
        RegisterClassExA(&batchClass);
        made = CreateWindowExA(0, kBatchWindowClass, "Plenk", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                               GetDesktopWindow(), nullptr, module, nullptr);
        if (!made)
            return false;
        ShowWindow(made, SW_HIDE);
        *window = made;
        return true;
    }
    case kDeviceWindowed:
        if (params.window) {
            made = params.window;
            break;
        } else {
            DWORD style = WS_POPUP | WS_VISIBLE;
            if (params.windowStyle & kWindowBorder)
                style |= WS_BORDER;
            if (params.windowStyle & kWindowSizingFrame)
                style |= WS_THICKFRAME;
            if (params.windowStyle & kWindowCaption)
                style |= WS_CAPTION;
            if (params.windowStyle & kWindowSystemMenu)
                style |= WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
            made = CreateWindowExA(0, kDeviceWindowClass, title ? title : "", style, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                                   nullptr, nullptr, module, nullptr);
            if (!made)
                return false;
            FitWindowToClientSize(made, width, height);
        }
        break;
    default: // full screen
        made = CreateWindowExA(kExTopMost, kDeviceWindowClass, title ? title : "", WS_POPUP | WS_VISIBLE | WS_SYSMENU, CW_USEDEFAULT,
                               CW_USEDEFAULT, width, height, nullptr, nullptr, module, nullptr);
        if (!made)
            return false;
        ::ShowCursor(FALSE);
        break;
    }
    ShowWindow(made, SW_SHOW);
    *window = made;
    return true;
}

void Device::FitWindowToClientSize(HWND window, int width, int height)
{
    RECT frame{}, client{};
    if (!window || !GetWindowRect(window, &frame) || !GetClientRect(window, &client))
        return;
    const int extraWidth = (frame.right - frame.left) - (client.right - client.left);
    const int extraHeight = (frame.bottom - frame.top) - (client.bottom - client.top);
    SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight, kKeepPositionAndOrder);
}

bool Device::DestroyDeviceWindow(HWND window, bool fullScreen)
{
    DestroyWindow(window);
    if (fullScreen)
        ::ShowCursor(TRUE);
    UnregisterClassA(kDeviceWindowClass, GetModuleHandleA(nullptr));
    return true;
}

LRESULT DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        RECT client{};
        GetClientRect(window, &client);
        const int width = client.right - client.left, height = client.bottom - client.top;
        Device::Instance()->SetBackBufferSize(width < 1 ? 1 : width, height < 1 ? 1 : height);
    }
    return Tessary::Win::WindowProc(window, message, wParam, lParam);
}

} // namespace Morvek
