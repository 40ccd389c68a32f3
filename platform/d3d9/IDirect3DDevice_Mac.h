// The Direct3D device: an AGL context on the game's window (or the captured
// display), the implicit back and depth-stencil surfaces, the render-state
// table with the GL state cache behind it, the object sets of everything
// made on the device, and the frame methods (Clear, Present, Reset).
// Methods that later parts of the layer provide answer D3DERR_INVALIDCALL
// until then.
#pragma once

#include "platform/d3d9/AdapterTable.h"
#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/GLStateCache.h"
#include "platform/d3d9/StateDefaults.h"
#include "platform/d3d9/d3d9.h"

#include <AGL/agl.h>
#include <OpenGL/OpenGL.h>

#include <set>

class IDirect3D_Mac;
class IDirect3DSurface_Mac;

class IDirect3DDevice_Mac : public IUnknown_Mac, public IDirect3DDevice9 {
public:
    IDirect3DDevice_Mac(); // no GL calls
    ~IDirect3DDevice_Mac() override;

    // Creation on the adapter's display; a failure leaves nothing current.
    HRESULT Init(IDirect3D_Mac* owner, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                 const D3DPRESENT_PARAMETERS& parameters, const QELAdapterRecord& adapterRecord);
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return mPresent; }

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    // Registration of the objects made on this device (each holds a reference).
    void RegisterResource(IDirect3DResource_Mac* resource, bool add);
    void RegisterDependent(IDirect3DDeviceDependent_QEL* object, bool add);
    size_t ResourceCount() const { return mResources.size(); }
    size_t DependentCount() const { return mDependents.size(); }

    // The GL state as this device last set it, and its capabilities.
    QEL::GLStateCache& StateCache() { return mCache; }
    const QELGLCaps& GLCaps() const { return mAdapterRecord.glCaps; }
    CGLContextObj CGLContext() const { return mCGLContext; }
    AGLContext Context() const { return mContext; }
    void AddPolygons(UINT count) { mPolygons += count; } // the draw calls count what they draw
    double FramesPerSecond() const { return mFramesPerSecond; }

    // Clears every colour buffer of the drawable (GL_BACK, then the auxiliary
    // buffers in the pixel format) to 0 with depth 1 and stencil 0.
    void ClearAllColorBuffers();

    // --- IDirect3DDevice9 ---
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    UINT GetAvailableTextureMem() override { return static_cast<UINT>(mAdapterRecord.textureMemory); }
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* cursorBitmap) override;
    void SetCursorPosition(int, int, DWORD) override {}
    BOOL ShowCursor(BOOL show) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSwapChain(UINT, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
    UINT GetNumberOfSwapChains() override { return 1; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) override;
    HRESULT GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3D_OK; }
    HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetClipPlane(DWORD, const float*) override { return D3D_OK; }
    HRESULT GetClipPlane(DWORD, float*) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
    HRESULT BeginStateBlock() override { return D3DERR_INVALIDCALL; }
    HRESULT EndStateBlock(IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetClipStatus(const D3DCLIPSTATUS9*) override { return D3D_OK; }
    HRESULT GetClipStatus(D3DCLIPSTATUS9*) override { return D3D_OK; }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT ValidateDevice(DWORD*) override { return D3D_OK; }
    HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return D3D_OK; }
    BOOL GetSoftwareVertexProcessing() override { return FALSE; }
    HRESULT SetNPatchMode(float) override { return D3D_OK; }
    float GetNPatchMode() override { return 0; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetFVF(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexShader(IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetStreamSourceFreq(UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetStreamSourceFreq(UINT, UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
    HRESULT CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPixelShader(IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPixelShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPixelShaderConstantB(UINT, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3D_OK; }
    HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3D_OK; }
    HRESULT DeletePatch(UINT) override { return D3D_OK; }
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return D3DERR_INVALIDCALL; }

private:
    static constexpr int kSamplers = 21;
    static constexpr int kStages = 8;

    HRESULT CreateContext();
    void DestroyContext();
    HRESULT MakeWindowSurfaces(); // back buffer and the automatic depth-stencil of the present parameters
    void ReleaseWindowSurfaces(); // detached first: the device gave back their references
    void SetDrawBuffer(unsigned buffer);

    // Render-state translation (DeviceRenderStates.cpp).
    void ApplyBlendFactors();
    void ApplyBlendEquations();
    void ApplyStencil();
    void ApplyColorMaterial();
    void ApplyPolygonOffset(bool enabled, float factor, float units); // glPolygonOffset only when they change
    void ApplyMaterial();

    // Creation record.
    IDirect3D_Mac* mOwner = nullptr; // not counted: the game keeps both alive
    int mAdapter = -1;
    D3DADAPTER_IDENTIFIER9 mIdentifier{};
    D3DDEVTYPE mDeviceType = D3DDEVTYPE_HAL;
    HWND mFocusWindow = nullptr;
    DWORD mBehaviorFlags = 0;
    D3DPRESENT_PARAMETERS mPresent{};

    D3DVIEWPORT9 mViewport{};
    D3DMATERIAL9 mMaterial{};
    D3DCAPS9 mCaps{};
    QELAdapterRecord mAdapterRecord{};

    std::set<IDirect3DResource_Mac*> mResources;
    std::set<IDirect3DDeviceDependent_QEL*> mDependents;

    IDirect3DSurface_Mac* mBackBuffer = nullptr;
    IDirect3DSurface_Mac* mRenderTarget = nullptr;
    IDirect3DSurface_Mac* mDepthStencil = nullptr;
    IDirect3DSurface_Mac* mCurrentDepthStencil = nullptr;

    DWORD mSamplerStates[kSamplers][QEL::kSamplerValues] = {};
    DWORD mStageStates[kStages][QEL::kTextureStageValues] = {};

    QEL::RenderStateTable mRenderStates;
    QEL::GLStateCache mCache;
    DWORD mTextureFactor = 0xFFFFFFFF;
    bool mRecording = false;
    RECT mScissor{};
    bool mFogDirty = true;

    HWND mWindow = nullptr; // the game window, not owned
    AGLContext mContext = nullptr;
    CGLContextObj mCGLContext = nullptr;
    AGLPixelFormat mPixelFormat = nullptr;
    unsigned mDrawBuffer = 0x0405; // GL_BACK
    bool mFullScreenPort = false;  // drawing to the captured display's port

    int mLightSlots = 8;
    int mUsableVertexConstants = 0, mUsablePixelConstants = 0, mUsableVertexAttributes = 0;
    int mFixedStages = 0, mTextureCoordUnits = 0, mTextureImageUnits = 0;
    int mMaxElementsVertices = 0, mMaxElementsIndices = 0;

    double mFramesPerSecond = 0;
    DWORD mLastRateTick = 0;
    UINT mFrames = 0;
    UINT mPolygons = 0;
};

namespace QEL {

// The game's loading thread takes the device's context for its GL work and
// gives it back: acquiring makes the context current on the calling thread,
// releasing makes it current nowhere.
void AcquireDeviceContext(IDirect3DDevice9* device);
void ReleaseDeviceContext(IDirect3DDevice9* device);

} // namespace QEL
