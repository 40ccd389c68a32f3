#pragma once
// Layer Device/ (library morvek_device): the lowest layer of the renderer:
// the Direct3D device and everything that talks to it directly (passes, GPU
// resources, display settings, the shader cache, occlusion queries, the
// frame snapshot), and GfxState, the front object's settings the layers
// read. It uses no other layer.
//
// Morvek::Device: the renderer's one wrapper around the Direct3D 9 device.
// It owns the device and its window, keeps the render-state tables through
// which materials set states that are undone after each draw, begins and
// ends scenes, presents, resets a lost device, clears, and carries the
// per-device bookkeeping the renderer shares: bound targets, last-bound
// shaders, back-buffer size, occlusion queries and the shader profile.
// The choice of display settings and the device window are in
// DisplaySettings.cpp, render passes and draws in DevicePasses.cpp, the
// resource creation family in GpuResources.cpp.

#include "JovTech/System/MorvekRenderer/Device/ShaderCache.h"
#include "platform/d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <thread>

namespace Morvek {

class VertexFormat;
struct VertexElement;
struct TextureResource;
struct DepthBuffer;
struct ImmediatePrimitive;
struct ModelMesh;
struct DeviceChoice;
class VertexBuffer;
struct Model;

using RenderStateType = D3DRENDERSTATETYPE; // the Direct3D render-state number

// Window modes of the set-up record.
enum : uint32_t { kDeviceFullScreen = 0, kDeviceWindowed = 1, kDeviceBatchWindow = 2 };
// Style bits of a device window the device makes itself.
enum : uint32_t { kWindowBorder = 0x1, kWindowSizingFrame = 0x2, kWindowCaption = 0x4, kWindowSystemMenu = 0x8 };
// Kinds of target entries: all three must be present; kind 1 sizes the window.
enum : uint32_t { kTargetWindow = 1, kTargetColour = 2, kTargetDepth = 4 };

// Engine clear flags (Device::Clear, BeginRenderPass); bit 0 means nothing.
enum : uint32_t { kClearTarget = 0x2, kClearDepth = 0x4, kClearStencil = 0x8 };

struct DeviceTargetEntry {
    uint32_t kind;
    uint32_t width, height, bitsPerPixel;
};

// What the renderer's start-up hands to Device::Init.
struct DeviceInitParams {
    uint32_t windowMode = kDeviceWindowed;
    uint32_t windowStyle = 0;
    HWND window = nullptr;                  // an existing window for windowed mode, or null
    uint32_t targetCount = 0;
    const DeviceTargetEntry* targets = nullptr; // the first gives the back-buffer size
    bool presentOffset = false;             // shift the presented source rectangle
    int32_t presentOffsetX = 0, presentOffsetY = 0;
};

// Published codes the layer's headers do not spell.
constexpr DWORD kPresentFlagLockableBackBuffer = 0x1;   // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER
constexpr DWORD kPresentFlagDiscardDepthStencil = 0x2;  // D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL
constexpr HRESULT kDeviceLost = static_cast<HRESULT>(0x88760868u);      // D3DERR_DEVICELOST
constexpr HRESULT kDeviceNotReset = static_cast<HRESULT>(0x88760869u);  // D3DERR_DEVICENOTRESET

// The asset types of shader variation files (name CRCs of their type names).
constexpr uint32_t kShaderVariationFileD = 0x9148001A; // "ASSET_TYPE_SHADERVARIATIONFILE_D"
constexpr uint32_t kShaderVariationFileX = 0x85495C55; // "ASSET_TYPE_SHADERVARIATIONFILE_X"
constexpr uint32_t kShaderVariationFileP = 0x8B92D467; // "ASSET_TYPE_SHADERVARIATIONFILE_P"

class Device {
public:
    static constexpr int kRenderStates = 512;     // table size and revert-list capacity
    static constexpr int kTargets = 4;
    static constexpr uint32_t kFormatCacheStart = 128; // the cache grows past it when needed

    static Device* Instance();                    // made on first call (thread-safe)
    static void* operator new(size_t size);       // 16-byte aligned from the calling thread's heap
    static void operator delete(void* block);

    // Creation and end. Init makes the Direct3D object when none was given,
    // the device window when `window` is null (window modes 0 and 2 and
    // windowed without a window in the record), then the device. `unused`
    // is not read. False when any step fails; the device stays null.
    bool Init(const DeviceInitParams& params, HWND window, int unused, const char* title);
    // Releases the query cell, the device and the Direct3D object, destroys
    // the device window and returns the record to its constructed state so
    // that a later engine of the process can Init again. Always true.
    bool Shutdown();
    // The Direct3D object Init uses instead of making one (the device takes
    // the reference); tests hand in scripted or recording objects.
    void SetDirect3D(IDirect3D9* direct3D);

    // Render-state tables. Both setters apply cull mirroring on the way to
    // the device; the tables keep the unmirrored values.
    void SetDefaultRenderState(RenderStateType state, uint32_t value);
    void SetRevertableRenderState(RenderStateType state, uint32_t value); // nothing when unchanged; a state is listed once
    void RevertToDefaultRenderStates(); // listed states back to their defaults, in order; viewport depth range 0..1
    uint32_t GetCurrentRenderState(RenderStateType state) const;
    uint32_t GetDefaultRenderState(RenderStateType state) const;
    int GetRevertCount() const { return mRevertCount; }
    void SetFillMode(int mode); // 1 wireframe, 2 point, else solid; straight to the device

    // Scenes and frames.
    bool BeginScene();  // false while the device is lost (each failed reset sleeps 100 ms)
    bool EndScene();    // true
    void Present();
    // Held, the device's draws, clears, target copies and Present do nothing
    // on the GL side (IDirect3DDevice_Mac::HoldDrawing): the frame is
    // prepared as ever but not rasterised.
    void HoldDrawing(bool held);
    bool TryReset();    // true when nothing needed resetting or the reset worked
    bool SetBackBufferSize(int width, int height); // below 1 becomes 1; reset at the next BeginScene
    void Clear(uint32_t flags, float r, float g, float b, float a, float depth, float stencil);
    void CaptureBoundTargets();

    // Targets.
    IDirect3DSurface9* GetBackBuffer();  // with a reference for the caller
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
    static void ReleaseSurface(IDirect3DSurface9** slot);
    IDirect3DSurface9* GetBoundTarget(int index) const { return mBoundTargets[index]; }
    IDirect3DSurface9* GetBoundDepthStencil() const { return mBoundDepthStencil; }

    // Occlusion queries, made and read through the query cell.
    bool CreateOcclusionQuery(IDirect3DQuery9** slot);
    static void ReleaseQuery(IDirect3DQuery9** slot); // the slot keeps its value
    static void BeginQuery(IDirect3DQuery9** slot);
    static void EndQuery(IDirect3DQuery9** slot);
    static int32_t GetQueryResult(IDirect3DQuery9** slot); // pixels, or -1 (no query, not ready, failed)

    uint32_t GetShaderVariationAssetType() const;

    // Shaders from compiled byte code (ShaderCache.h): false when the body is
    // not one whole shader, the device refuses it or no constant table can be
    // made. The length and name are labels only. Release gives back one
    // reference of the shader cache (always true).
    bool CreatePixelShaderFromMemory(const void* bytes, int length, IDirect3DPixelShader9** shader, PixelTable** table,
                                     const char* name);
    bool CreateVertexShaderFromMemory(const void* bytes, int length, IDirect3DVertexShader9** shader, VertexTable** table);
    bool ReleasePixelShader(IDirect3DPixelShader9* shader);
    bool ReleaseVertexShader(IDirect3DVertexShader9* shader);
    // The depth-pass materials (DeviceShaders.cpp): "ZPass.material" loaded
    // and wired, and the base pixel variation of "ZOut.material" kept as the
    // Z-out shader (null with per-profile variation files).
    IDirect3DPixelShader9* LoadMaterialPixelShader(const char* name, bool want);
    IDirect3DPixelShader9* LoadZMaterials();

    // The GL context behind the device is current on one thread at a time.
    // The thread that creates the device holds it; another thread (the
    // loading-screen worker) acquires it after the holder released it, and
    // releases it again when done. Acquire waits while another thread holds
    // it; nested acquires on the holding thread are counted.
    void AcquireContext();
    void ReleaseContext();

    // Per-stage and shader-constant setters that go straight to the device.
    void SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture);
    void SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    void SetVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count);
    void SetPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count);
    void SetVertexShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count);
    void SetPixelShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count);

    // The creation family (GpuResources.cpp): each returns the device's result.
    HRESULT CreateDepthStencilSurfaceAndCheckWithSEH(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                                     DWORD quality, BOOL discard, IDirect3DSurface9** surface);
    HRESULT CreateTextureAndCheckWithSEH(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         IDirect3DTexture9** texture, HANDLE* sharedHandle);
    HRESULT CreateVertexDeclarationAndCheckWithSEH(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT CreateIndexBufferAndCheckWithSEH(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle);
    HRESULT CreateVertexBufferAndCheckWithSEH(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                              HANDLE* sharedHandle);
    // The first cached format with equal elements (the identifier word is
    // not compared), else a new one appended to the cache.
    VertexFormat* FindOrCreateVertexFormat(uint32_t identifier, const VertexElement* elements, uint32_t count);
    uint32_t GetVertexFormatCount() const { return mFormatCount; }
    // The vertex declaration of screen quads (a float4 position, then a
    // float2 texture coordinate), made on first use and released by
    // Shutdown, so that none outlives the device it was made on; null
    // without a device or when creation fails.
    IDirect3DVertexDeclaration9* GetScreenQuadDeclaration();
    // A loaded model's device side: each mesh's buffers and format, then
    // the bind-pose world matrices of its skeleton (Model/ModelRenderSetup.cpp).
    // False when a mesh's resources could not be made; later meshes get none.
    bool CreateModelResources(Model* model);

    // Render passes and draws (DevicePasses.cpp).
    void BeginRenderPass(TextureResource* const* targets, int targetCount, int unused, DepthBuffer* depthBuffer, uint32_t clearFlags,
                         const float clearColour[4], float clearDepth, float clearStencil, uint32_t clearExtra, uint32_t mipLevel,
                         int cubeFace);
    void EndRenderPass();
    // A mesh's indexed draw from its buffer records; nothing without an index
    // buffer, or with streams but no stream-0 buffer. Streams unbound after.
    void DrawGeometry(const ModelMesh* mesh, int unusedA, int unusedB, uint32_t stream0Offset);
    // The mesh's streams, the instance buffer (stride 64) after them and a
    // second buffer on stream 3 (stride 4), drawn as plain primitives.
    HRESULT DrawGeometryInstanced(const ModelMesh* mesh, VertexBuffer* instances, VertexBuffer* stream3, VertexFormat* format);
    HRESULT DrawImmediate(const ImmediatePrimitive& primitive);
    uint32_t CreateRenderTargetTexture(UINT width, UINT height, D3DFORMAT format, TextureResource** slot, UINT levels, DWORD usage);
    uint32_t CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, TextureResource** slot); // one level, render-target usage
    HRESULT CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** slot);

    // Display settings and the device window (DisplaySettings.cpp).
    bool PrepareDisplay(const DeviceInitParams& params); // false when no combination fits
    void FillPresentParameters(const DeviceChoice& choice);
    bool CreateDeviceWindow(const DeviceInitParams& params, HWND* window, const char* title);
    static void FitWindowToClientSize(HWND window, int width, int height);
    bool DestroyDeviceWindow(HWND window, bool fullScreen);

    IDirect3DDevice9* GetDeviceInterface() const { return mpHwDevice; }
    IDirect3D9* GetDirect3D() const { return mpD3D; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return mPresentParameters; }
    const D3DCAPS9& GetCaps() const { return mCaps; }
    HWND GetWindow() const { return mWindow; }
    uint32_t GetBehaviorFlags() const { return mBehaviorFlags; }
    uint32_t GetBackBufferWidth() const { return mBackBufferWidth; }
    uint32_t GetBackBufferHeight() const { return mBackBufferHeight; }
    uint32_t GetRequestedWidth() const { return mRequestedWidth; }
    uint32_t GetRequestedHeight() const { return mRequestedHeight; }
    float GetBackBufferWidthF() const { return mBackBufferWidthF; }
    float GetBackBufferHeightF() const { return mBackBufferHeightF; }
    bool IsFullScreen() const { return mFullScreen; }
    bool IsWideScreen() const { return mWideScreen; }
    bool IsLost() const { return mDeviceLost; }
    bool IsInScene() const { return mInScene; }
    bool UsesSoftwareVertexProcessing() const { return mSoftwareVertexProcessing; }
    bool UsesMixedVertexProcessing() const { return mMixedVertexProcessing; }
    bool AllowsNonPowerOfTwo() const { return mNonPowerOfTwo; }
    bool HasPresentOffset() const { return mPresentOffset; }

    ShaderCache shaderCache;             // every shader variation's device shader, shared by byte code
    // Written by the frame renderer and the renderer's start-up.
    D3DVIEWPORT9 viewport{};             // the frame renderer fills X, Y, Width, Height
    uint32_t cullMirroring = 0;          // 1: cull CW and CCW exchanged on the way to the device
    IDirect3DVertexShader9* lastVertexShader = nullptr; // compared before binding; Present clears both
    IDirect3DPixelShader9* lastPixelShader = nullptr;
    uint32_t shaderProfile = 0;
    bool perProfileVariationFiles = false;
    bool forceSoftwareVertexProcessing = false; // creation options
    bool useReferenceRasterizer = false;
    uint32_t debugSwitches[4] = {};      // parked here by the engine and the frame renderer; not read by the device
    uint32_t vertexShadersCreated = 0, pixelShadersCreated = 0;
    IDirect3DPixelShader9* zOutPixelShader = nullptr;

private:
    friend struct DeviceTestAccess;
    friend struct DevicePassState;

    Device();
    void ResetRecord();                  // the constructed state
    bool CreateHardwareDevice(const DeviceInitParams& params);
    void ApplyDefaultStates();
    void SendRenderState(RenderStateType state, uint32_t value); // with cull mirroring
    void RecordBound(IDirect3DSurface9** slot, IDirect3DSurface9* surface); // the slot keeps a reference
    void ReleaseBoundTargets();
    void ReleaseVertexFormats();
    void ForgetContextHolder();

    // The cell through which queries are made; it outlives nothing but the device.
    struct QueryCell {
        IDirect3DDevice9* device;
    };

    IDirect3D9* mpD3D = nullptr;
    IDirect3DDevice9* mpHwDevice = nullptr;
    D3DPRESENT_PARAMETERS mPresentParameters{};
    D3DCAPS9 mCaps{};
    HWND mWindow = nullptr;
    bool mOwnsWindow = false;
    bool mFullScreen = false;
    bool mWideScreen = false;
    bool mSoftwareVertexProcessing = false;
    bool mMixedVertexProcessing = false;
    bool mDeviceLost = false;
    bool mNonPowerOfTwo = false;
    uint32_t mBehaviorFlags = 0;

    IDirect3DSurface9* mBoundTargets[kTargets] = {};
    IDirect3DSurface9* mBoundDepthStencil = nullptr;

    uint32_t mDefaultStates[kRenderStates] = {};
    uint32_t mCurrentStates[kRenderStates] = {};
    uint32_t mRevertList[kRenderStates] = {};
    uint64_t mListed[kRenderStates / 64] = {}; // which states the revert list holds
    int mRevertCount = 0;

    uint32_t mRequestedWidth = 640, mRequestedHeight = 480;
    uint32_t mBackBufferWidth = 640, mBackBufferHeight = 480;
    float mBackBufferWidthF = 0.0f, mBackBufferHeightF = 0.0f;

    bool mPresentOffset = false;
    int32_t mPresentOffsetX = 0, mPresentOffsetY = 0;

    uint32_t mFormatCount = 0;
    uint32_t mFormatCapacity = 0;
    VertexFormat** mFormats = nullptr;
    IDirect3DVertexDeclaration9* mScreenQuadDeclaration = nullptr;

    // Render-pass state.
    int mPassTargetCount = 0;
    TextureResource* mPassTargets[kTargets] = {};
    IDirect3DSurface9* mPassSurfaces[kTargets] = {};
    IDirect3DSurface9* mSavedTarget0 = nullptr;
    IDirect3DSurface9* mPassDepthSurface = nullptr;
    IDirect3DSurface9* mSavedDepthStencil = nullptr;
    uint32_t mClearFlags = 0;
    float mClearColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float mClearDepth = 0.0f;
    float mClearStencil = 0.0f;
    uint32_t mClearExtra = 0;

    bool mInScene = false;
    QueryCell* mQueryCell = nullptr;

    std::mutex mContextLock;             // held by the thread whose context is current
    std::atomic<std::thread::id> mContextHolder{};
    int mContextDepth = 0;
};

} // namespace Morvek
