#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/win32/Synchronization.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

constexpr D3DCOLOR kMarkerColour = 0xFF00FF00;

// The value a float channel gives when scaled and truncated; values outside
// the 32-bit range (and NaN) give 0 instead of undefined behaviour.
uint32_t Truncate(float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

} // namespace

Device* Device::Instance()
{
    static Device* const device = new Device;
    return device;
}

void* Device::operator new(size_t size)
{
    void* block = jov_alloc_heap(16, size, jov_current_heap(), "", "", 0);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Device::operator delete(void* block)
{
    jov_free(block);
}

Device::Device()
{
    ResetRecord();
}

void Device::ResetRecord()
{
    mpD3D = nullptr;
    mpHwDevice = nullptr;
    mPresentParameters = {};
    mCaps = {};
    mWindow = nullptr;
    mOwnsWindow = false;
    mFullScreen = mWideScreen = mSoftwareVertexProcessing = mMixedVertexProcessing = false;
    mDeviceLost = mNonPowerOfTwo = false;
    mBehaviorFlags = 0;
    std::memset(mBoundTargets, 0, sizeof mBoundTargets);
    mBoundDepthStencil = nullptr;
    std::memset(mDefaultStates, 0, sizeof mDefaultStates);
    std::memset(mCurrentStates, 0, sizeof mCurrentStates);
    std::memset(mRevertList, 0, sizeof mRevertList);
    std::memset(mListed, 0, sizeof mListed);
    mRevertCount = 0;
    mRequestedWidth = mBackBufferWidth = 640;
    mRequestedHeight = mBackBufferHeight = 480;
    mBackBufferWidthF = mBackBufferHeightF = 0.0f;
    mPresentOffset = false;
    mPresentOffsetX = mPresentOffsetY = 0;
    mFormatCount = mFormatCapacity = 0;
    mFormats = nullptr;
    mPassTargetCount = 0;
    std::memset(mPassTargets, 0, sizeof mPassTargets);
    std::memset(mPassSurfaces, 0, sizeof mPassSurfaces);
    mSavedTarget0 = mPassDepthSurface = mSavedDepthStencil = nullptr;
    mClearFlags = 0;
    mClearColour[0] = mClearColour[1] = mClearColour[2] = 0.5f;
    mClearColour[3] = 1.0f;
    mClearDepth = mClearStencil = 0.0f;
    mClearExtra = 0;
    mInScene = false;
    mQueryCell = nullptr;
    viewport = {};
    cullMirroring = 0;
    lastVertexShader = nullptr;
    lastPixelShader = nullptr;
    shaderProfile = 0;
    perProfileVariationFiles = false;
    forceSoftwareVertexProcessing = useReferenceRasterizer = false;
    std::memset(debugSwitches, 0, sizeof debugSwitches);
    vertexShadersCreated = pixelShadersCreated = 0;
    zOutPixelShader = nullptr;
}

void Device::SetDirect3D(IDirect3D9* direct3D)
{
    if (mpD3D && mpD3D != direct3D)
        mpD3D->Release();
    mpD3D = direct3D;
}

bool Device::Init(const DeviceInitParams& params, HWND window, int, const char* title)
{
    if (mpHwDevice)
        return true;
    if (!mpD3D)
        mpD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!mpD3D)
        return false;
    if (!window) {
        if (!CreateDeviceWindow(params, &window, title))
            return false;
        mOwnsWindow = true;
    }
    mWindow = window;
    if (!CreateHardwareDevice(params))
        return false;
    // Creation made the context current here: this thread holds it.
    mContextLock.lock();
    mContextHolder = std::this_thread::get_id();
    mContextDepth = 1;
    return true;
}

bool Device::Shutdown()
{
    delete mQueryCell;
    mQueryCell = nullptr;
    ReleaseVertexFormats();
    ReleaseBoundTargets();
    // The device is released too (not only the Direct3D object), so that a
    // later engine of the same process starts from nothing.
    if (mpHwDevice) {
        mpHwDevice->Release();
        mpHwDevice = nullptr;
    }
    if (mContextHolder.load() == std::this_thread::get_id())
        ForgetContextHolder();
    if (mpD3D) {
        mpD3D->Release();
        mpD3D = nullptr;
    }
    if (mWindow && mOwnsWindow)
        DestroyDeviceWindow(mWindow, mFullScreen);
    ResetRecord();
    return true;
}

bool Device::CreateHardwareDevice(const DeviceInitParams& params)
{
    mBehaviorFlags = 0;
    mpHwDevice = nullptr;
    mFullScreen = params.windowMode == kDeviceFullScreen;
    const D3DDEVTYPE wanted = useReferenceRasterizer ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    mPresentParameters = {};
    mCaps = {};
    mpD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, wanted, &mCaps);
    mNonPowerOfTwo = (mCaps.DevCaps & 0x2) == 0;

    if (forceSoftwareVertexProcessing || (mCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) {
        mBehaviorFlags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        mSoftwareVertexProcessing = true;
    } else if (mCaps.MaxVertexShaderConst < 256) {
        mBehaviorFlags |= D3DCREATE_MIXED_VERTEXPROCESSING;
        mSoftwareVertexProcessing = true;
    } else {
        mBehaviorFlags |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
        mSoftwareVertexProcessing = false;
    }
    mMixedVertexProcessing = (mBehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;

    // No combination fits: no present parameters from an empty choice.
    if (!PrepareDisplay(params))
        return false;

    // A profiling adapter, when one is present, is used with the reference type.
    UINT adapter = D3DADAPTER_DEFAULT;
    D3DDEVTYPE type = wanted;
    const UINT adapters = mpD3D->GetAdapterCount();
    for (UINT i = 0; i < adapters; ++i) {
        D3DADAPTER_IDENTIFIER9 identifier{};
        if (FAILED(mpD3D->GetAdapterIdentifier(i, 0, &identifier)))
            continue;
        identifier.Description[sizeof identifier.Description - 1] = '\0';
        if (std::strstr(identifier.Description, "NVIDIA PerfHUD")) {
            adapter = i;
            type = D3DDEVTYPE_REF;
            break;
        }
    }

    IDirect3DDevice9* device = nullptr;
    HRESULT result = mpD3D->CreateDevice(adapter, type, mWindow, mBehaviorFlags, &mPresentParameters, &device);
    if (FAILED(result) || !device) {
        if (!mPresentParameters.Windowed)
            return false;
        // A last try with the plainest windowed device the desktop allows.
        mPresentParameters = {};
        mPresentParameters.Windowed = TRUE;
        mPresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        mPresentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
        mPresentParameters.hDeviceWindow = mWindow;
        device = nullptr;
        result = mpD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &mPresentParameters, &device);
        if (FAILED(result) || !device)
            return false;
    }
    mpHwDevice = device;
    mDeviceLost = false;
    // The whole back buffer until the frame renderer sets its views, so that
    // a revert before then does not shrink the viewport to nothing.
    viewport = D3DVIEWPORT9{0, 0, mPresentParameters.BackBufferWidth, mPresentParameters.BackBufferHeight, 0.0f, 1.0f};
    mQueryCell = new QueryCell{mpHwDevice};
    ApplyDefaultStates();
    CaptureBoundTargets();
    mInScene = false;
    return true;
}

void Device::ApplyDefaultStates()
{
    for (DWORD stage = 0; stage < 8; ++stage) {
        mpHwDevice->SetTexture(stage, nullptr);
        mpHwDevice->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mpHwDevice->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mpHwDevice->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        mpHwDevice->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        mpHwDevice->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        const DWORD op = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        mpHwDevice->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        mpHwDevice->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
        mpHwDevice->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        mpHwDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    // Entered in the state tables as the defaults, so that a revertable
    // change is compared with what the device really holds and a revert
    // returns to it (the mirrored cull is exchanged on the way out).
    SetDefaultRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    SetDefaultRenderState(D3DRS_ZENABLE, TRUE);
    SetDefaultRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    SetDefaultRenderState(D3DRS_DITHERENABLE, FALSE);
    SetDefaultRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    SetDefaultRenderState(D3DRS_STENCILENABLE, FALSE);
}

// --- Render-state tables ---

void Device::SendRenderState(RenderStateType state, uint32_t value)
{
    if (!mpHwDevice)
        return;
    if (state == D3DRS_CULLMODE && cullMirroring == 1) {
        if (value == D3DCULL_CW)
            value = D3DCULL_CCW;
        else if (value == D3DCULL_CCW)
            value = D3DCULL_CW;
    }
    mpHwDevice->SetRenderState(state, value);
}

void Device::SetDefaultRenderState(RenderStateType state, uint32_t value)
{
    if (static_cast<uint32_t>(state) < kRenderStates)
        mDefaultStates[state] = mCurrentStates[state] = value;
    SendRenderState(state, value);
}

void Device::SetRevertableRenderState(RenderStateType state, uint32_t value)
{
    if (static_cast<uint32_t>(state) >= kRenderStates) {
        SendRenderState(state, value);
        return;
    }
    if (mCurrentStates[state] == value)
        return;
    // One entry per state: the list can hold every state, so no change is
    // ever left out of the revert.
    uint64_t& word = mListed[state / 64];
    const uint64_t bit = uint64_t(1) << (state % 64);
    if (!(word & bit)) {
        word |= bit;
        mRevertList[mRevertCount++] = state;
    }
    mCurrentStates[state] = value;
    SendRenderState(state, value);
}

void Device::RevertToDefaultRenderStates()
{
    for (int i = 0; i < mRevertCount; ++i) {
        const uint32_t state = mRevertList[i];
        mCurrentStates[state] = mDefaultStates[state];
        SendRenderState(static_cast<RenderStateType>(state), mDefaultStates[state]);
    }
    mRevertCount = 0;
    std::memset(mListed, 0, sizeof mListed);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    if (mpHwDevice)
        mpHwDevice->SetViewport(&viewport);
}

uint32_t Device::GetCurrentRenderState(RenderStateType state) const
{
    return static_cast<uint32_t>(state) < kRenderStates ? mCurrentStates[state] : 0;
}

uint32_t Device::GetDefaultRenderState(RenderStateType state) const
{
    return static_cast<uint32_t>(state) < kRenderStates ? mDefaultStates[state] : 0;
}

void Device::SetFillMode(int mode)
{
    if (!mpHwDevice)
        return;
    const DWORD fill = mode == 1 ? D3DFILL_WIREFRAME : mode == 2 ? D3DFILL_POINT : D3DFILL_SOLID;
    mpHwDevice->SetRenderState(D3DRS_FILLMODE, fill);
}

// --- Scenes and frames ---

bool Device::TryReset()
{
    if (!mpHwDevice || !mDeviceLost)
        return true;
    const HRESULT level = mpHwDevice->TestCooperativeLevel();
    if (level != D3D_OK && level != kDeviceNotReset)
        return false;
    if (FAILED(mpHwDevice->Reset(&mPresentParameters)))
        return false;
    CaptureBoundTargets();
    mDeviceLost = false;
    return true;
}

bool Device::BeginScene()
{
    if (!mpHwDevice)
        return false;
    if (mDeviceLost) {
        if (!TryReset())
            Sleep(100);
        if (mDeviceLost)
            return false;
    }
    if (mInScene)
        return true;
    mInScene = true;
    D3DPERF_BeginEvent(kMarkerColour, L"mpHwDevice->BeginScene");
    const HRESULT result = mpHwDevice->BeginScene();
    D3DPERF_EndEvent();
    if (FAILED(result)) {
        // Not in a scene after all: the next begin asks the device again.
        mInScene = false;
        mDeviceLost = true;
        return false;
    }
    mBackBufferWidthF = static_cast<float>(mBackBufferWidth);
    mBackBufferHeightF = static_cast<float>(mBackBufferHeight);
    return true;
}

bool Device::EndScene()
{
    if (mInScene) {
        mInScene = false;
        D3DPERF_BeginEvent(kMarkerColour, L"mpHwDevice->EndScene");
        if (mpHwDevice)
            mpHwDevice->EndScene();
        D3DPERF_EndEvent();
    }
    return true;
}

void Device::HoldDrawing(bool held)
{
    if (mpHwDevice)
        QEL::HoldDeviceDrawing(mpHwDevice, held);
}

void Device::Present()
{
    D3DPERF_SetMarker(kMarkerColour, L"Begin mpHwDevice->Present");
    if (mpHwDevice) {
        if (mPresentOffset) {
            const RECT source{mPresentOffsetX, mPresentOffsetY, static_cast<LONG>(mBackBufferWidth) + mPresentOffsetX,
                              static_cast<LONG>(mBackBufferHeight) + mPresentOffsetY};
            mpHwDevice->Present(&source, nullptr, nullptr, nullptr);
        } else {
            mpHwDevice->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }
    lastVertexShader = nullptr;
    lastPixelShader = nullptr;
    D3DPERF_SetMarker(kMarkerColour, L"End mpHwDevice->Present");
}

bool Device::SetBackBufferSize(int width, int height)
{
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    mPresentParameters.BackBufferWidth = static_cast<UINT>(width);
    mPresentParameters.BackBufferHeight = static_cast<UINT>(height);
    mBackBufferWidth = static_cast<uint32_t>(width);
    mBackBufferHeight = static_cast<uint32_t>(height);
    mDeviceLost = true;
    return true;
}

void Device::Clear(uint32_t flags, float r, float g, float b, float a, float depth, float stencil)
{
    if (!mpHwDevice)
        return;
    DWORD clear = 0;
    if (flags & kClearTarget)
        clear |= D3DCLEAR_TARGET;
    if (flags & kClearDepth)
        clear |= D3DCLEAR_ZBUFFER;
    if (flags & kClearStencil)
        clear |= D3DCLEAR_STENCIL;
    const D3DCOLOR colour = (Truncate(a * 255.0f) << 24) | ((Truncate(r * 255.0f) & 0xFF) << 16) |
                            ((Truncate(g * 255.0f) & 0xFF) << 8) | (Truncate(b * 255.0f) & 0xFF);
    mpHwDevice->Clear(0, nullptr, clear, colour, depth, Truncate(stencil * 255.0f));
}

// --- Targets ---

void Device::RecordBound(IDirect3DSurface9** slot, IDirect3DSurface9* surface)
{
    if (surface)
        surface->AddRef();
    if (*slot)
        (*slot)->Release();
    *slot = surface;
}

void Device::ReleaseBoundTargets()
{
    for (IDirect3DSurface9*& target : mBoundTargets)
        ReleaseSurface(&target);
    ReleaseSurface(&mBoundDepthStencil);
}

void Device::CaptureBoundTargets()
{
    if (!mpHwDevice)
        return;
    // Each slot holds one reference: the previous capture's goes first.
    ReleaseBoundTargets();
    if (FAILED(mpHwDevice->GetDepthStencilSurface(&mBoundDepthStencil)))
        mBoundDepthStencil = nullptr;
    for (DWORD i = 0; i < kTargets; ++i)
        if (FAILED(mpHwDevice->GetRenderTarget(i, &mBoundTargets[i])))
            mBoundTargets[i] = nullptr;
}

IDirect3DSurface9* Device::GetBackBuffer()
{
    IDirect3DSurface9* surface = nullptr;
    if (mpHwDevice && FAILED(mpHwDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)))
        surface = nullptr;
    return surface;
}

HRESULT Device::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface)
{
    if (!mpHwDevice || index >= kTargets)
        return D3DERR_INVALIDCALL;
    const HRESULT result = mpHwDevice->SetRenderTarget(index, surface);
    RecordBound(&mBoundTargets[index], surface);
    return result;
}

void Device::ReleaseSurface(IDirect3DSurface9** slot)
{
    if (slot && *slot) {
        (*slot)->Release();
        *slot = nullptr;
    }
}

// --- Occlusion queries ---

bool Device::CreateOcclusionQuery(IDirect3DQuery9** slot)
{
    if (!slot || !mQueryCell || !mQueryCell->device)
        return false;
    *slot = nullptr;
    if (FAILED(mQueryCell->device->CreateQuery(D3DQUERYTYPE_OCCLUSION, slot))) {
        *slot = nullptr;
        return false;
    }
    return *slot != nullptr;
}

void Device::ReleaseQuery(IDirect3DQuery9** slot)
{
    if (slot && *slot)
        (*slot)->Release();
}

void Device::BeginQuery(IDirect3DQuery9** slot)
{
    if (slot && *slot)
        (*slot)->Issue(D3DISSUE_BEGIN);
}

void Device::EndQuery(IDirect3DQuery9** slot)
{
    if (slot && *slot)
        (*slot)->Issue(D3DISSUE_END);
}

int32_t Device::GetQueryResult(IDirect3DQuery9** slot)
{
    if (!slot || !*slot)
        return -1;
    DWORD pixels = 0;
    if ((*slot)->GetData(&pixels, sizeof pixels, 0) != S_OK)
        return -1;
    return static_cast<int32_t>(pixels);
}

uint32_t Device::GetShaderVariationAssetType() const
{
    if (perProfileVariationFiles) {
        if (shaderProfile == 2)
            return NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_X");
        if (shaderProfile == 3)
            return NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_P");
    }
    return NameCrc("ASSET_TYPE_SHADERVARIATIONFILE_D");
}

// --- The GL context ---

void Device::AcquireContext()
{
    const std::thread::id self = std::this_thread::get_id();
    if (mContextHolder.load() == self) {
        ++mContextDepth;
        return;
    }
    mContextLock.lock();
    mContextHolder = self;
    mContextDepth = 1;
    if (mpHwDevice)
        QEL::AcquireDeviceContext(mpHwDevice);
}

void Device::ReleaseContext()
{
    if (mContextHolder.load() != std::this_thread::get_id())
        return;
    if (--mContextDepth > 0)
        return;
    if (mpHwDevice)
        QEL::ReleaseDeviceContext(mpHwDevice);
    ForgetContextHolder();
}

void Device::ForgetContextHolder()
{
    mContextDepth = 0;
    mContextHolder = std::thread::id{};
    mContextLock.unlock();
}

// --- Straight setters ---

void Device::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
    if (mpHwDevice)
        mpHwDevice->SetTexture(stage, texture);
}

void Device::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value)
{
    if (mpHwDevice)
        mpHwDevice->SetSamplerState(sampler, type, value);
}

void Device::SetVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count)
{
    if (mpHwDevice)
        mpHwDevice->SetVertexShaderConstantF(reg, data, count);
}

void Device::SetPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count)
{
    if (mpHwDevice)
        mpHwDevice->SetPixelShaderConstantF(reg, data, count);
}

void Device::SetVertexShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count)
{
    if (mpHwDevice)
        mpHwDevice->SetVertexShaderConstantB(reg, data, count);
}

void Device::SetPixelShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count)
{
    if (mpHwDevice)
        mpHwDevice->SetPixelShaderConstantB(reg, data, count);
}

} // namespace Morvek
