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
#include "platform/shaders/GLSLBinding.h"
#include "platform/d3d9/d3d9.h"

#include <AGL/agl.h>
#include <OpenGL/OpenGL.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class IDirect3D_Mac;
class IDirect3DSurface_Mac;
class IDirect3DSwapChain_Mac;
class IDirect3DBaseTexture_Mac;
class IDirect3DVertexBuffer_Mac;
class IDirect3DIndexBuffer_Mac;
class IDirect3DVertexDeclaration_Mac;
class IDirect3DVertexShader_Mac;
class IDirect3DPixelShader_Mac;

// Asked of QueryInterface, answers the layer's own device object (an
// IDirect3DDevice_Mac*, AddRef'ed); any other device refuses it.
extern const IID IID_IDirect3DDevice_Mac;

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
    void ForgetSwapChain(const IDirect3DSwapChain_Mac* swapChain); // the swap chain is going
    const QELGLCaps& GLCaps() const { return mAdapterRecord.glCaps; }
    CGLContextObj CGLContext() const { return mCGLContext; }
    AGLContext Context() const { return mContext; }
    void AddPolygons(UINT count) { mPolygons += count; } // the draw calls count what they draw
    // While drawing is held, draws, clears, copies into render targets and
    // Present leave GL alone (the state set for them is still recorded, and
    // a target keeps the contents and first-clear mark it had), and an
    // occlusion query issued meanwhile answers the count it last measured:
    // a run that simulates frames nobody looks at spends nothing on their
    // pixels. Copies into memory (GetRenderTargetData, plain surfaces) still run.
    void HoldDrawing(bool held) { mDrawingHeld = held; }
    bool DrawingHeld() const { return mDrawingHeld; }
    double FramesPerSecond() const { return mFramesPerSecond; }

    // Objects going away unhook themselves: the device holds no references
    // on what is set on it.
    void ForgetTexture(const IDirect3DBaseTexture_Mac* texture);
    void ForgetVertexBuffer(const IDirect3DVertexBuffer_Mac* buffer);
    void ForgetIndexBuffer(const IDirect3DIndexBuffer_Mac* buffer);
    void ForgetVertexDeclaration(const IDirect3DVertexDeclaration_Mac* declaration);

    // Drawing (DeviceDraw.cpp, DeviceTextureStages.cpp, DeviceTransforms.cpp).
    void PrepareFixedFunction();   // textures, combiners, lighting, fog and the deferred first clear before a draw
    void SetPretransformedMode(bool on); // screen-space matrices for XYZRHW vertices
    void ApplyDepthClamp();              // GL's depth clamp for what the next draw brings
    int32_t StencilReference() const;    // D3DRS_STENCILREF within the current stencil buffer's bits
    // Into the current GL matrix: a Direct3D projection, whose clip-space z
    // runs from 0 to w (corrected for GL's -w to w where GL cannot be told).
    void LoadProjectionMatrix(const D3DMATRIX& projection);
    void SetupTexCoords(int stage, float width, float height, bool flip, bool isCube);
    UINT PrimitiveCount() const { return mPolygons; }
    DWORD TextureFactor() const { return mTextureFactor; }
    unsigned WhiteTexture() const; // the 1 x 1 white texture of stages without a texture (this device's)

    // The read-backs select their source through a stack of up to four
    // render targets; surfaces bind the device's framebuffer object around
    // their attachments.
    HRESULT PushRenderTarget(IDirect3DSurface9* surface);
    HRESULT PopRenderTarget();
    void BindFramebuffer();
    void UnbindFramebuffer();
    unsigned BoundFramebuffer() const { return mBoundFramebuffer; } // 0: the window's
    IDirect3DSurface_Mac* CurrentRenderTarget() const { return mRenderTarget; }
    IDirect3DSurface_Mac* CurrentDepthStencil() const { return mCurrentDepthStencil; }
    // The height a shader's window-position flip counts rows from. The back
    // buffer Present shows and every target of the framebuffer object keep
    // GL's bottom-row-first order alike, so it is the current target's
    // height whichever it is; the one place to ask should the two differ.
    UINT WindowFlipHeight() const;
    bool DrawsIntoPresentedBackBuffer() const { return mRenderTarget && mRenderTarget == mBackBuffer; }
    unsigned DepthRowCopies() const { return mDepthRowCopies; } // depth rows moved to or from a stand-in so far
    const QELAdapterRecord& AdapterRecord() const { return mAdapterRecord; }
    void SetDrawBuffer(unsigned buffer); // selects a buffer of the window's drawable for drawing and reading
    // The framebuffer object's draw-buffer list: entry index draws into attachment (GL_NONE for none).
    void SetFramebufferDrawBuffer(DWORD index, unsigned attachment);
    // Draws into the colour targets whose bit is set only (0xF: all of them),
    // so that a target the pixel shader writes no colour for keeps its pixels.
    void ApplyColourOutputs(uint32_t outputs);
    // How the GL's window coordinates map onto the current target's pixels
    // counted from the top left, y' = flip[1] * y + flip[3] (x' = x), as the
    // shaders' window position and y derivative take it; from WindowFlipHeight.
    void TargetWindowFlip(float flip[4]) const;
    void ForgetSurface(const IDirect3DSurface_Mac* surface); // the surface is going

    // Clears every colour buffer of the drawable (GL_BACK, then the auxiliary
    // buffers in the pixel format) to 0 with depth 1 and stencil 0.
    void ClearAllColorBuffers();
    // Clear, or with everyTarget false (ColorFill's clear of the one surface
    // bound for it) only target 0, its colour as given whatever SRGBWRITEENABLE says.
    HRESULT ClearBuffers(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil, bool everyTarget);
    void ClearLargerTargets(); // after a whole clear: the further targets larger than the first, whole
    HRESULT FillBlocksOrIndices(IDirect3DSurface_Mac* surface, const RECT& rect, D3DCOLOR colour); // ColorFill of DXT1 and P8
    // Draws the image a source keeps in memory (a plain surface, the level of
    // a texture that is no render target, or the system copy of a render
    // target that was locked) into the destination render target.
    HRESULT StretchFromImage(IDirect3DSurface_Mac* source, IDirect3DSurface_Mac* destination, const RECT& sourceRect, const RECT& destRect,
                             bool linear);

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
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override; // the implicit one, made on first demand
    UINT GetNumberOfSwapChains() override { return 1; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) override;
    HRESULT GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3D_OK; }
    HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                          HANDLE*) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture, HANDLE*) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture,
                              HANDLE*) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE*) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE*) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9** surface,
                               HANDLE*) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                      IDirect3DSurface9** surface, HANDLE*) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const RECT* destRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
                                        HANDLE*) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override; // world space without a vertex shader, clip space with one
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
    HRESULT SetClipStatus(const D3DCLIPSTATUS9*) override { return D3D_OK; }
    HRESULT GetClipStatus(D3DCLIPSTATUS9*) override { return D3D_OK; }
    HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD*) override { return D3D_OK; }
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT palette) override;
    HRESULT GetCurrentTexturePalette(UINT* palette) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override
    {
        mSoftwareVertexProcessing = software;
        return D3D_OK;
    }
    BOOL GetSoftwareVertexProcessing() override { return mSoftwareVertexProcessing; }
    HRESULT SetNPatchMode(float segments) override { return segments >= 1.0f ? D3DERR_INVALIDCALL : D3D_OK; }
    float GetNPatchMode() override { return 0; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertex, UINT numVertices, UINT primitiveCount, const void* indices,
                                   D3DFORMAT indexFormat, const void* vertices, UINT stride) override;
    HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) override
    {
        return D3D_OK;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3D_OK; }
    HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3D_OK; }
    HRESULT DeletePatch(UINT) override { return D3D_OK; }
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // --- The programmable pipeline (DeviceShaders.cpp) ---
    // Before a draw: binds the programs of the current shaders with their
    // constants and texture information.
    void BindPrograms();
    void BindProgramsOfShaders(); // BindPrograms for the shaders the draw uses
    uint32_t ProjectedStageFlags() const; // the translation flags of the projected stages 0 - 3
    void SelectGLSLProgram();     // the GLSL stage of BindPrograms
    void UploadVertexProgramConstants();
    void UploadFragmentProgramConstants();
    IDirect3DVertexShader_Mac* CurrentVertexShader() const { return mVertexShader; }
    IDirect3DPixelShader_Mac* CurrentPixelShader() const { return mPixelShader; }
    bool VertexShaderWritesFog() const; // the current vertex shader's current variant writes fog
    bool VertexShaderLacksFog() const;  // the current vertex shader, below 3.0, writes none: full fog
    // The curve (D3DFOG_*) of the fixed pipeline's fog, whether enabled or
    // not: table fog before vertex fog, linear over the fog coordinate when
    // pre-transformed vertices bring their factor in the specular alpha.
    DWORD FixedFogMode() const;
    // Shader constant registers (pixel or vertex bank).
    const float* FloatConstant(bool pixel, uint32_t reg) const { return mConstantsF[(pixel ? kConstantRegisters : 0) + (reg % kConstantRegisters)]; }
    BOOL BoolConstant(bool pixel, uint32_t reg) const { return mConstantsB[(pixel ? 16 : 0) + (reg % 16)]; }
    const float* IntConstant(bool pixel, uint32_t reg) const { return reinterpret_cast<const float*>(mConstantsI[(pixel ? 16 : 0) + (reg % 16)]); }
    int TextureImageUnits() const { return mTextureImageUnits; }
    // (width, height, 1, 1) of a rectangle texture on the sampler, else (1, 1, 1, 1).
    void TextureDimensions(int sampler, float dimensions[4]) const;
    // The stage's bump-environment matrix (00, 01, 10, 11) and luminance scale and offset.
    void BumpEnvironment(int stage, float matrix[4], float luminance[2]) const;
    // The GLSL program current in GL as this layer made it (0 for none).
    unsigned CurrentGLSLProgram() const { return mCurrentGLSLProgram; }
    void UseGLSLProgram(unsigned program); // glUseProgramObjectARB only when it differs
    void ForgetGLSLProgram(unsigned program); // a program about to be deleted stops being current
    // The linked-program cache, keyed by (vertex object, fragment object).
    unsigned FindLinkedProgram(unsigned vertexObject, unsigned fragmentObject);
    void StoreLinkedProgram();
    void PurgeLinkedPrograms(unsigned shaderObject, unsigned keep);
    size_t LinkedProgramCount() const { return mLinkedPrograms.size(); }
    // The vertex reset block: the matrix of pre-transformed vertices as GL's projection.
    void LoadScreenSpaceProjection();

private:
    static constexpr int kSamplers = 21;
    static constexpr int kStages = 8;

    HRESULT CreateContext();
    void DestroyContext();
    HRESULT MakeWindowSurfaces(); // back buffer and the automatic depth-stencil of the present parameters
    void ReleaseWindowSurfaces(); // detached first: the device gave back their references
    void RotateBackBuffers(bool beforeSwap); // a chain of several: the presented image goes last, the others move down
    void BlitBackBufferToWindow();           // a back buffer on the framebuffer object, stretched to the window's drawable
    bool BackBufferOffWindow() const;        // the back buffer is a framebuffer-object attachment, not the window's buffer

    // Render-state translation (DeviceRenderStates.cpp).
    void ApplyBlendFactors();
    void ApplyBlendEquations();
    void ApplyPointSize(); // POINTSIZE, its range and distance scaling, for the current viewport and vertex kind
    void ApplyStencil();
    void ApplyColorMaterial();
    void ApplyPolygonOffset(bool enabled, float factor, float units); // glPolygonOffset only when they change
    void ApplyDepthBias();                                            // DEPTHBIAS and its slope scale, for the depth buffer bound
    void ApplyMaterial();

    // Drawing.
    static constexpr int kStreams = 16;
    struct Stream {
        IDirect3DVertexBuffer_Mac* buffer = nullptr; // no reference held
        UINT offset = 0, stride = 0;
    };
    // Which stream (0, 1 or -1) carries each fixed-function input of the current draw.
    struct StreamMap {
        int position = -1, positionT = -1, normal = -1, diffuse = -1, specular = -1;
        int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        uintptr_t base[kStreams] = {}; // address (or buffer offset) of the draw's first vertex
        bool used[kStreams] = {};
    };
    HRESULT SetupVertexArrays(UINT baseVertex, bool* immediate);
    void DefaultCoordinate(int unit); // (0, 0, 0, 1) as the current coordinate of a unit the vertices give none
    HRESULT SetupShaderArrays(UINT baseVertex, const std::vector<D3DVERTEXELEMENT9>& elements); // generic attributes of the vertex shader
    class PretransformedShaderSetAside {
    public:
        PretransformedShaderSetAside(IDirect3DDevice_Mac* device, DWORD fvf);
        ~PretransformedShaderSetAside();
        PretransformedShaderSetAside(const PretransformedShaderSetAside&) = delete;
        PretransformedShaderSetAside& operator=(const PretransformedShaderSetAside&) = delete;

    private:
        IDirect3DDevice_Mac* mDevice;
        IDirect3DVertexShader9* mShader = nullptr;
    };
    // Encodes a draw's or a clear's colour into sRGB-stored targets while
    // SRGBWRITEENABLE is set: only for the draw or the clear, since copies never encode.
    class SRGBWrites {
    public:
        explicit SRGBWrites(const IDirect3DDevice_Mac* device);
        ~SRGBWrites();
        SRGBWrites(const SRGBWrites&) = delete;
        SRGBWrites& operator=(const SRGBWrites&) = delete;

    private:
        bool mOn = false;
    };
    // Under GL's upper-left window origin Mesa's rasteriser lets a point
    // sprite reach one row past the top (Direct3D's) of GL's scissor
    // rectangle: a point draw with sprites on takes the rectangle one row
    // shorter at the top for its length, so that nothing lands outside
    // Direct3D's viewport and scissor rectangle.
    class SpriteScissor {
    public:
        SpriteScissor(const IDirect3DDevice_Mac* device, unsigned mode);
        ~SpriteScissor();
        SpriteScissor(const SpriteScissor&) = delete;
        SpriteScissor& operator=(const SpriteScissor&) = delete;

    private:
        const IDirect3DDevice_Mac* mDevice;
        bool mShortened = false;
    };
    bool StreamsHold(UINT firstVertex, UINT count) const; // the draw's vertices lie inside every used stream buffer
    HRESULT DrawImmediate(unsigned mode, UINT firstVertex, UINT count, const IDirect3DIndexBuffer_Mac* indices, UINT startIndex,
                          UINT indexCount, UINT minVertex);
    bool IsPretransformedInput() const;
    void SetVertexColourFromMaterial();
    void SetupCombiner(int stage);
    // The sampler states of a state row on the texture bound to the active unit.
    void ApplySamplerStates(IDirect3DBaseTexture_Mac* texture, QELTextureUnitCache* unit, const DWORD* sampler);
    // Binds the texture of the vertex sampler a vertex shader reads through
    // the unit; false when no vertex sampler of the current shader uses it.
    bool ApplyVertexSamplerTexture(int unit);
    void InitTransformsAndLights();
    void RebuildModelView();
    void RebuildScreenProjection();
    // GL_PROJECTION again from the projection (and, in pre-transformed mode,
    // the screen-space projection pushed above it).
    void ReloadProjection();
    // The viewport's pixel offset for the vertex programs at once, and for
    // the projections before the next draw (read-backs and copies may hold
    // GL_PROJECTION pushed meanwhile).
    void ApplyPixelOffset();
    void SendPixelOffset(unsigned glslProgram); // to a translated GLSL vertex shader's program
    void ApplyFog();
    // What the fog of the next draw measures.
    enum class FogSource : uint8_t {
        Depth,         // the fragment's eye-space depth, GL's own
        SpecularAlpha, // the factor pre-transformed vertices bring in their specular alpha, as the fog coordinate
        ShaderOutput,  // the factor the vertex shader writes (oFog), as the fog coordinate
        VertexZ,       // table fog of pre-transformed vertices by their z, as the fog coordinate
        VertexW,       // the same by their w (1 / rhw), under a w-friendly projection
        VertexFactor,  // vertex fog of untransformed vertices: each vertex's factor (its specular alpha with both modes none), as the fog coordinate
        NoShaderOutput, // vertex fog through a vertex shader below 3.0 that writes no oFog: a factor of 0, full fog
    };
    FogSource CurrentFogSource() const;
    bool FogFromCoordinate() const; // the fog factor itself comes as the fog coordinate
    bool VerticesCarrySpecular() const; // the current declaration or FVF has a second colour
    // With FogSource::VertexFactor, the factor of each vertex from first to
    // first + count of the arrays set up at baseVertex, as GL's fog
    // coordinate array; else the array is off.
    void SendVertexFogFactors(bool immediate, UINT baseVertex, UINT first, UINT count);
    // With fixed-function lighting, each vertex's lit colour and specular
    // from first to first + count of the arrays set up at baseVertex, as the
    // draw's colour arrays (GL's lighting stays off).
    void SendLitColours(bool immediate, UINT baseVertex, UINT first, UINT count);
    D3DMATRIX WorldView() const; // the first world matrix times the view
    bool LitOnTheCPU() const; // lighting on, untransformed vertices, no vertex shader
    bool ScalesPointsOnTheCPU() const; // POINTSCALEENABLE with untransformed vertices and no vertex shader
    // Draws the points of the arrays set up at baseVertex one by one, each at its scaled size.
    void DrawScaledPoints(UINT baseVertex, const std::vector<UINT>& vertices);
    bool ProjectionIsAffine() const; // the projection's fourth column is (0, 0, 0, 1): table fog goes by z, not w
    void ApplyClipPlanes(); // the planes D3DRS_CLIPPLANEENABLE selects, in the space of the current pipeline

    Stream mStreams[kStreams];
    UINT mStreamFrequency[kStreams] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // SetStreamSourceFreq settings
    UINT mAttribDivisor[16] = {};                                                    // as GL has them
    bool Instancing() const;    // the streams are set up for instancing, even of one instance
    UINT InstanceCount() const; // of an indexed draw: 1 unless the streams are set up for instancing
    UINT InstanceDivisor(UINT stream) const; // instances that share one element of an instance-data stream
    IDirect3DIndexBuffer_Mac* mIndices = nullptr;
    // The dynamic buffers the user-pointer draws copy their vertices and
    // indices into, one draw after another (a new round from the start when
    // the end is reached), kept from draw to draw and grown as a draw needs.
    // They are GL buffers: the GL driver's threaded dispatch runs a draw from
    // vertices in client memory on the caller after finishing its queue.
    IDirect3DVertexBuffer9* mUserVertices = nullptr;
    IDirect3DIndexBuffer9* mUserIndices = nullptr;
    UINT mUserVertexEnd = 0, mUserIndexEnd = 0; // where the last draw's copy ended
    // Copies vertices first to first + count - 1 of an array of vertex 0 at
    // `vertices` into the vertex buffer, at a vertex no lower than first: *at.
    HRESULT UserVertices(const void* vertices, UINT stride, UINT first, UINT count, UINT* at);
    HRESULT UserIndices(const void* indices, UINT count, UINT* at); // 16-bit indices; *at is the first index
    void ReleaseOwnResource(IUnknown* resource);                         // one the device holds without a reference to itself
    DWORD mFVF = 0;
    IDirect3DVertexDeclaration_Mac* mDeclaration = nullptr;
    UINT mLastBaseVertex = 0;
    bool mArraysDirty = true;
    StreamMap mStreamMap;
    BOOL mSoftwareVertexProcessing = FALSE;

    // Texture stages.
    IDirect3DBaseTexture_Mac* mTextures[kSamplers] = {};
    int mTexCoordSource[kStages] = {0, 1, 2, 3, 4, 5, 6, 7};
    // What the texture matrix of each stage was last built for: the number of
    // coordinates the vertices bring (4 without any) and whether they were
    // pre-transformed.
    int mTexCoordInputs[kStages] = {2, 2, 2, 2, 2, 2, 2, 2};
    bool mTexCoordsPretransformed[kStages] = {};
    void RefreshTexCoords(int stage); // the stage's coordinate set-up again, with the flip it has
    uint8_t mUnitInUse[QEL::GLStateCache::kUnits] = {};

    // Transforms, lights, fog.
    static constexpr int kLights = 192;
    static constexpr int kNoSlot = -1000;
    D3DMATRIX mView{}, mProjection{}, mWorld[256]{}, mTextureMatrices[kStages]{};
    D3DMATRIX mScreenProjection{};
    D3DVIEWPORT9 mProjectedViewport{};
    bool mPretransformed = false;
    // What every projection is followed by (ApplyPixelOffset): clip-space x
    // and y added per unit of w (half a pixel of the viewport, where
    // Direct3D's pixel centres lie), then the factors of x and y before (y
    // negated under GL's upper-left window origin, both below 1 inside a
    // viewport widened by the guard band).
    float mPixelOffset[4] = {0, 0, 1, 1};
    float mLoadedPixelOffset[4] = {0, 0, 1, 1}; // what GL_PROJECTION holds now
    bool LoadedPixelOffsetStale() const { return !std::equal(mPixelOffset, mPixelOffset + 4, mLoadedPixelOffset); }
    void SendPixelOffsetToPrograms() const; // the environment parameters of the translated vertex programs
    // GL's window origin is its upper left and clip-space y is negated, so
    // that the picture lands in GL's rows as before while GL decides a pixel
    // centre on an edge as Direct3D's top-left rule does (ApplyPixelOffset).
    // The one switch every y-dependent state consults.
    bool UpperLeftOrigin() const { return mAdapterRecord.glCaps.clipControl != 0; }
    // Pixels GL's viewport reaches past each side of Direct3D's, so that GL
    // never cuts a primitive at the viewport's edges, which Direct3D's pixel
    // centres put half a pixel inside GL's: the cut would move the edges it
    // leaves a little off the lines they run on (ApplyScissor keeps what is
    // drawn in the band off the target), nor drops a point whose centre lies
    // off the viewport while part of it lies in it.
    int mGuardBand = 0;
    int mMaxViewportSide = 0; // GL's largest viewport
    unsigned mPixelOffsetProgram = 0; // the GLSL program that has the offset last sent
    // Where a GLSL program has the layer's own uniforms (-1: none), looked up
    // once per program until it is deleted: a lookup answers, so the GL's
    // threaded dispatch would finish its queue for it at every draw.
    struct OwnUniformLocations {
        int pixelOffset = -1, windowFlip = -1;
    };
    std::unordered_map<unsigned, OwnUniformLocations> mOwnUniformLocations;
    const OwnUniformLocations& OwnUniformsOf(unsigned program);
    float mPixelOffsetSent[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A viewport whose depth range leaves [0, 1] (MaxZ 7.5, say) cannot go to
    // glDepthRange, which clamps its arguments: the range goes into clip-space
    // z instead, z' = z + (MaxZ - MinZ - 1) z + MinZ w, with the depth range
    // [0, 1], depths past it clamped and Direct3D's 0 <= z <= w clipping kept
    // by two clip planes of the layer's own. Both 0 for any other viewport.
    float mDepthFold[2] = {0, 0};
    bool DepthFolded() const { return mDepthFold[0] != 0 || mDepthFold[1] != 0; }
    DWORD mDepthPlaneMask = 0; // the GL planes holding the folded range's near and far planes
    D3DLIGHT9 mLights[kLights]{};
    int mLightToSlot[kLights];
    int mSlotToLight[8];
    bool mVertexShaderFog = false, mPixelShaderFog = false;
    FogSource mFogSource = FogSource::Depth; // as ApplyFog last set GL up for it
    std::vector<float> mVertexFogFactors; // the fog coordinate array of the last draw with FogSource::VertexFactor
    bool mFogCoordinateArray = false;
    uint32_t mCoordinatesSent = 0xFFu; // bit u: unit u's current GL coordinate may not be (0, 0, 0, 1)
    float mFogCoordinateShift = 0; // added to pre-transformed z before it is the fog coordinate: GL takes that coordinate's size
    std::vector<float> mLitColours, mLitSpeculars; // the colour arrays of the last draw lit on the CPU: RGBA, RGB

    // User clip planes (a, b, c, d): points with ax + by + cz + dw >= 0 are kept.
    static constexpr int kClipPlanes = 8;
    float mClipPlanes[kClipPlanes][4] = {};
    bool mProgramPointSize = false; // GL takes the vertex program's point size
    bool mVertexColourClamp = true; // GL clamps the vertex stage's colours (not for vs 3.0, whose outputs Direct3D leaves alone)
    bool mClipPlanesDirty = true;
    bool mClipPlanesInClipSpace = false; // as GL last received them
    DWORD mClipPlaneMask = 0;            // the planes GL has enabled for the program

    // Render targets.
    static constexpr int kSavedTargets = 4;
    static constexpr int kColorTargets = 4;
    IDirect3DSurface_Mac* mSavedTargets[kSavedTargets] = {};
    int mSavedTargetCount = 0;
    IDirect3DSurface_Mac* mExtraTargets[kColorTargets - 1] = {}; // targets 1 to 3 (multiple render targets)
    unsigned mFramebuffer = 0, mBoundFramebuffer = 0;
    unsigned mWhiteTexture = 0; // a name of this device's context, made with the context
    unsigned mFramebufferDrawBuffers[kColorTargets] = {0x8CE0, 0, 0, 0}; // GL_COLOR_ATTACHMENT0, then GL_NONE
    unsigned mAppliedDrawBuffers[kColorTargets] = {0x8CE0, 0, 0, 0};     // what GL has: less the targets a shader leaves alone

    // A depth surface taller than the render target, or the window's depth
    // buffer under a target of the framebuffer object, cannot share the
    // framebuffer with it: GL stores both bottom row first, so row r of the
    // target and row r of the depth surface sit at different GL rows (and the
    // window's buffer cannot be attached at all). Drawing then uses a
    // stand-in depth-stencil buffer of the target's size that holds the depth
    // surface's top rows. Frames pair the window's depth with targets many
    // times over, mostly for passes that never test depth, so the rows move
    // only when a draw or clear needs them where they are not: into the
    // stand-in at its first use, back when the depth surface's own buffer is
    // next drawn with. The stand-in and its framebuffers are made once per
    // size and kept.
    void UpdateDepthStandIn(); // after the render target or the depth-stencil surface changed
    // Before a draw that tests depth or stencil, or a clear of either:
    // brings the rows to the buffer it uses. whole: a clear of depth and
    // stencil over the whole target, which needs no rows; writes: the
    // operation may change depth or stencil.
    void PrepareDepthRows(bool whole, bool writes);
    void AttachDepthStandIn();              // made or grown as the pairing needs, into the framebuffer object
    void RetireDepthStandIn(bool copyBack); // the stand-in stops holding rows of its depth surface
    void DetachDepthStandIn();              // the depth surface's own buffer is attached again
    void CopyDepthRows(bool intoStandIn);
    unsigned mDepthStandIn = 0;                  // renderbuffer
    unsigned mPresentFramebuffer = 0;            // holds the back buffer for Present's blit to the window
    unsigned mStandInFramebuffer = 0;            // holds the stand-in for copies
    unsigned mDepthCopyFramebuffer = 0;          // holds the depth surface for copies
    unsigned mStandInStorageFormat = 0;          // GL internal format of the stand-in's storage
    UINT mStandInWidth = 0, mStandInHeight = 0;  // its size: the largest pairing's
    IDirect3DSurface_Mac* mStandInFor = nullptr; // the depth surface whose rows it holds
    UINT mStandInRows = 0;                       // how many of its top rows: the target's height
    unsigned mStandInFormat = 0;                 // the GL internal format its rows need
    bool mStandInAttached = false;               // the pairing draws with it now
    bool mDepthLeftOut = false;                  // the depth surface is smaller than the target: not attached
    bool mStandInInFramebuffer = false;          // attached to the framebuffer object (from the pairing's first use of depth)
    bool mStandInCurrent = false;                // it holds the latest rows
    bool mDepthRowsCurrent = true;               // the depth surface's own buffer holds them
    unsigned mDepthRowCopies = 0;                // rows moved either way, for the tests

    // Surface copies (DeviceSurfaceCopies.cpp).
    bool CopyRectToTexture(IDirect3DSurface_Mac* read, IDirect3DSurface_Mac* destination, const RECT& sourceRect, const RECT& destRect);
    bool StretchThroughTemporaryTexture(IDirect3DSurface_Mac* source, IDirect3DSurface_Mac* destination, const RECT& sourceRect,
                                        const RECT& destRect, bool linear);
    HRESULT StretchRectFromTexture(IDirect3DSurface_Mac* source, IDirect3DSurface_Mac* destination, const RECT& sourceRect,
                                   const RECT& destRect, bool linear);
    HRESULT CopyDepthStencil(IDirect3DSurface_Mac* source, IDirect3DSurface_Mac* destination); // whole surfaces of one size and format
    HRESULT CopyPixelsBetween(IDirect3DSurface_Mac* source, IDirect3DSurface_Mac* destination, const RECT& sourceRect, const RECT& destRect);
    // Draws a texture's level into the destination, which is made the render target for the draw when it is not.
    void DrawTextureInto(IDirect3DSurface_Mac* destination, const RECT& sourceRect, const RECT& destRect, unsigned target,
                         unsigned texture, bool flip, bool linear, unsigned level = 0);

    // Palettes (stored, never applied).
    HRESULT GrowPalettes(UINT palette);
    std::vector<std::array<PALETTEENTRY, 256>> mPalettes;
    UINT mCurrentPalette = 0xFFFF;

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
    // Back buffers 1 and 2 of a chain of three, and a spare that keeps the
    // presented image while the contents move down the chain on Present.
    IDirect3DSurface_Mac* mLaterBackBuffers[3] = {};
    UINT mLaterBackBufferCount = 0;
    IDirect3DSurface_Mac* mRenderTarget = nullptr;
    IDirect3DSwapChain_Mac* mSwapChain = nullptr; // no reference: the callers hold it
    IDirect3DSurface_Mac* mDepthStencil = nullptr;
    IDirect3DSurface_Mac* mCurrentDepthStencil = nullptr;

    DWORD mSamplerStates[kSamplers][QEL::kSamplerValues] = {};
    DWORD mStageStates[kStages][QEL::kTextureStageValues] = {};

    QEL::RenderStateTable mRenderStates;
    QEL::GLStateCache mCache;
    DWORD mTextureFactor = 0xFFFFFFFF;
    bool mRecording = false;
    RECT mScissor{};
    // GL's scissor rectangle and test: Direct3D's while SCISSORTESTENABLE is
    // set, cut to the viewport where the guard band widens GL's viewport
    // past a viewport smaller than the target (GL draws into the band).
    void ApplyScissor();
    RECT mScissorSent{};
    int mScissorSentHeight = 0;
    bool mScissorSentValid = false;
    bool mViewportCoversTarget = false;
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
    bool mDrawingHeld = false;

    // The programmable pipeline.
    static constexpr uint32_t kConstantRegisters = 1024;
    struct ShaderPairKey {
        unsigned vertexObject = 0, fragmentObject = 0;
        bool operator<(const ShaderPairKey& o) const
        {
            return vertexObject != o.vertexObject ? vertexObject < o.vertexObject : fragmentObject < o.fragmentObject;
        }
    };
    struct ShaderPair {
        unsigned program = 0;
        std::set<ShaderAttribBinding> attributes;
        UniformMap uniforms;
        int vertexSamplerUnits[4] = {-1, -1, -1, -1};
    };
    void SetProgramTargetEnabled(unsigned target, bool* enabled, bool on);
    bool SamplerTexture(int sampler, unsigned* target, UINT* width, UINT* height, bool* depth, bool* flipped) const;

    IDirect3DVertexShader_Mac* mVertexShader = nullptr; // no reference held
    IDirect3DPixelShader_Mac* mPixelShader = nullptr;
    bool mVertexProgramEnabled = false, mFragmentProgramEnabled = false;
    unsigned mCurrentGLSLProgram = 0;
    std::map<ShaderPairKey, ShaderPair> mLinkedPrograms;
    float mConstantsF[2 * kConstantRegisters][4] = {};
    int mConstantsI[32][4] = {};
    BOOL mConstantsB[32] = {};
};

namespace QEL {

// Makes a surface the device's render target for the life of the object and
// then puts back the target, viewport and scissor rectangle it found; null
// (or the current target) changes nothing.
class ScopedRenderTarget {
public:
    ScopedRenderTarget(IDirect3DDevice_Mac* device, IDirect3DSurface_Mac* surface);
    ~ScopedRenderTarget();
    ScopedRenderTarget(const ScopedRenderTarget&) = delete;
    ScopedRenderTarget& operator=(const ScopedRenderTarget&) = delete;
    HRESULT Result() const { return mResult; } // of the push; D3DERR_INVALIDCALL when the stack is full

private:
    IDirect3DDevice_Mac* mDevice;
    bool mPushed = false;
    HRESULT mResult = D3D_OK;
    D3DVIEWPORT9 mViewport{};
    RECT mScissor{};
};

// The game's loading thread takes the device's context for its GL work and
// gives it back: acquiring makes the context current on the calling thread,
// releasing makes it current nowhere. The device is found through
// QueryInterface(IID_IDirect3DDevice_Mac), so a decorator that forwards its
// interface queries reaches the device it wraps; anything that is not one of
// ours is refused with D3DERR_INVALIDCALL and no context changes.
HRESULT AcquireDeviceContext(IDirect3DDevice9* device);
HRESULT ReleaseDeviceContext(IDirect3DDevice9* device);
// HoldDrawing on the device found the same way (D3DERR_INVALIDCALL for one not ours).
HRESULT HoldDeviceDrawing(IDirect3DDevice9* device, bool held);

} // namespace QEL
