/*
 * Brings a Direct3D 9 device up on an AGL context, takes it down again and answers the simpler
 * state calls. Init copies the creation parameters, switches the display, then runs CreateContext
 * and MakeWindowSurfaces before it sends default state, which needs a current context and a render
 * target. Setters keep the Direct3D value in a member and pass a GL form of it on, partly through
 * mCache, whose shadow must agree with GL. Registered objects hold a reference to the device,
 * while its own window surfaces give theirs back. The free functions at the end find this class
 * behind a published interface.
 */
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DIndexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"
#include "platform/d3d9/IDirect3D_Mac.h"
#include "platform/d3d9/GLStateSave.h"
#include "platform/d3d9/Overlay.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shaders/ShaderTranslator.h"
#include "platform/win32/Clocks.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/Displays.h>
#include <Carbon/MacWindows.h>
#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Known to this layer alone: OwnDevice asks for it to tell this class from another implementation
// of IDirect3DDevice9.
const IID IID_IDirect3DDevice_Mac = {0x6C1E2A47, 0x3B9D, 0x4F20, {0x8E, 0x51, 0x27, 0xD4, 0x90, 0xA3, 0x1C, 0x6B}};

namespace {


// The gamma of display 0 when the device was made, put back when it goes.
struct SavedGamma {
    // Stays false when the display did not return a full table of 256 entries; the destructor then
    // leaves the gamma alone.
    bool saved = false;
    std::vector<CGGammaValue> red, green, blue;
};
SavedGamma gSavedGamma;

constexpr GLint kBufferName = static_cast<GLint>(MakeFourCC('Q', 'E', 'L', '_') == 0 ? 0 : 0x51454C5F); // 'QEL_'

SInt16 DisplayDepthOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 16;
    default: return 32; // A8R8G8B8, X8R8G8B8, and every format that names no depth of its own
    }
}

// A window without a port gives an empty rectangle, from which Init arrives at a back buffer of 0
// by 0.
Rect PortBoundsOf(HWND window)
{
    Rect bounds{};
    if (window && window->port)
        GetPortBounds(window->port, &bounds);
    return bounds;
}

} // namespace

// Fills the state tables with their defaults and keeps the display's gamma. No context exists
// before Init, so nothing added here may call GL.
IDirect3DDevice_Mac::IDirect3DDevice_Mac()
{
    for (auto& row : mSamplerStates)
        QEL::SetDefaultSamplerStates(row);
    for (int stage = 0; stage < kStages; ++stage)
        QEL::SetDefaultTextureStageStates(static_cast<DWORD>(stage), mStageStates[stage]);
    QEL::SetDefaultRenderStates(&mRenderStates);
    InitTransformsAndLights();
    mLastRateTick = GetTickCount();
    // The table is shared by the whole process. While it holds one, a further device reads none,
    // since the display may by then show a ramp set for the game.
    if (!gSavedGamma.saved) {
        gSavedGamma.red.resize(256);
        gSavedGamma.green.resize(256);
        gSavedGamma.blue.resize(256);
        CGTableCount count = 0;
        gSavedGamma.saved = CGGetDisplayTransferByTable(0, 256, gSavedGamma.red.data(), gSavedGamma.green.data(),
                                                        gSavedGamma.blue.data(), &count) == kCGErrorSuccess &&
                            count == 256;
    }
}

unsigned IDirect3DDevice_Mac::WhiteTexture() const { return mWhiteTexture; }

// Order matters here: GL names go while the context is current, objects are detached before they
// can outlive the device, and DestroyContext comes last because earlier steps still need mContext.
// Members can be null, as after an Init that failed half way.
IDirect3DDevice_Mac::~IDirect3DDevice_Mac()
{
    if (gSavedGamma.saved) {
        CGSetDisplayTransferByTable(0, 256, gSavedGamma.red.data(), gSavedGamma.green.data(), gSavedGamma.blue.data());
        gSavedGamma = SavedGamma{};
    }
    // The device's own GL names are names of its own context: a device that
    // goes while another device's context is current (its last reference
    // released late) must not delete that context's names of the same numbers.
    const AGLContext previous = aglGetCurrentContext();
    const bool switched = mContext && previous != mContext;
    if (switched)
        aglSetCurrentContext(mContext);
    // The device's own buffers go with it; whatever the game still holds
    // outlives the device without touching it.
    // The user-pointer buffers hold no reference to the device: their GL
    // names go here, in the device's context, and cut loose from it they go
    // without giving a reference back.
    if (mUserVertices)
        static_cast<IDirect3DVertexBuffer_Mac*>(mUserVertices)->Store().Release(this);
    if (mUserIndices)
        static_cast<IDirect3DIndexBuffer_Mac*>(mUserIndices)->Store().Release(this);
    for (IDirect3DResource_Mac* own : {static_cast<IDirect3DResource_Mac*>(static_cast<IDirect3DVertexBuffer_Mac*>(mUserVertices)),
                                       static_cast<IDirect3DResource_Mac*>(static_cast<IDirect3DIndexBuffer_Mac*>(mUserIndices))}) {
        if (!own)
            continue;
        // Erased first, so that the loop over mResources further down cannot reach an object this
        // Release may have destroyed.
        mResources.erase(own);
        own->DetachDevice();
        own->Release();
    }
    mUserVertices = nullptr;
    mUserIndices = nullptr;
    // The renderbuffer names are deleted while their context is current. The surface objects
    // themselves may live on if the game holds a reference.
    for (IDirect3DSurface_Mac* surface : {mBackBuffer, mDepthStencil, mLaterBackBuffers[0], mLaterBackBuffers[1], mLaterBackBuffers[2]})
        if (surface && mContext)
            surface->DeleteRenderbuffers();
    // Whatever is left in the two sets is cut loose before they are cleared; an object released
    // later must not come back to a device that is gone.
    for (IDirect3DResource_Mac* resource : mResources)
        resource->DetachDevice();
    for (IDirect3DDeviceDependent_QEL* object : mDependents)
        object->DetachDevice();
    mResources.clear();
    mDependents.clear();
    for (const auto& [key, pair] : mLinkedPrograms)
        glDeleteObjectARB(pair.program);
    mLinkedPrograms.clear();
    if (mBackBuffer)
        mBackBuffer->Release();
    for (IDirect3DSurface_Mac* later : mLaterBackBuffers)
        if (later)
            later->Release();
    if (mDepthStencil)
        mDepthStencil->Release();
    if (switched)
        aglSetCurrentContext(previous); // DestroyContext keeps it current
    DestroyContext();
}

HRESULT IDirect3DDevice_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    // The pointer leaves as void*, so each branch must cast to the type its id promises. With
    // several base classes those addresses can differ, and OwnDevice casts the private id's result
    // straight back to IDirect3DDevice_Mac.
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DDevice9)
        *object = static_cast<IDirect3DDevice9*>(this);
    else if (interfaceId == IID_IDirect3DDevice_Mac)
        *object = this;
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// Each registered resource keeps the device alive through one reference, taken and given back
// here. Calls must pair up: a second removal would give back a reference that nobody took.
void IDirect3DDevice_Mac::RegisterResource(IDirect3DResource_Mac* resource, bool add)
{
    if (add) {
        mResources.insert(resource);
        AddRef();
    } else {
        // Out of the set before the reference goes: the last one destroys the device.
        mResources.erase(resource);
        Release();
    }
}

// The same bargain as RegisterResource, for objects kept in mDependents.
void IDirect3DDevice_Mac::RegisterDependent(IDirect3DDeviceDependent_QEL* object, bool add)
{
    if (add) {
        mDependents.insert(object);
        AddRef();
    } else {
        // Out of the set before the reference goes: the last one destroys the device.
        mDependents.erase(object);
        Release();
    }
}

// A failed step returns its code at once and undoes nothing. What was made by then stays in the
// members, where the destructor finds it.
HRESULT IDirect3DDevice_Mac::Init(IDirect3D_Mac* owner, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                  const D3DPRESENT_PARAMETERS& parameters, const QELAdapterRecord& adapterRecord)
{
    mOwner = owner;
    mAdapter = static_cast<int>(adapter);
    owner->GetAdapterIdentifier(adapter, 0, &mIdentifier);
    mDeviceType = type;
    mFocusWindow = focusWindow;
    mBehaviorFlags = behaviorFlags;
    mPresent = parameters;
    mAdapterRecord = adapterRecord;
    mAdapterRecord.modes = nullptr; // the copy does not own or use the mode list
    // The cache is given the device's own copy of the capabilities, not the caller's record, so
    // the address stays good for as long as the device exists.
    mCache.Attach(&mAdapterRecord.glCaps);

    if (mPresent.Windowed) {
        // One missing dimension is enough to take both from the window: 800 by 0 over a 640 by 480
        // port becomes 640 by 480. The device window is preferred to the focus window.
        if (mPresent.BackBufferWidth == 0 || mPresent.BackBufferHeight == 0) {
            const Rect bounds = PortBoundsOf(mPresent.hDeviceWindow ? mPresent.hDeviceWindow : focusWindow);
            mPresent.BackBufferWidth = static_cast<UINT>(std::max(0, bounds.right - bounds.left));
            mPresent.BackBufferHeight = static_cast<UINT>(std::max(0, bounds.bottom - bounds.top));
        }
        if (mPresent.BackBufferFormat == D3DFMT_UNKNOWN)
            mPresent.BackBufferFormat = D3DFMT_A8R8G8B8;
    }
    if (!mPresent.EnableAutoDepthStencil && mPresent.AutoDepthStencilFormat == D3DFMT_UNKNOWN)
        mPresent.AutoDepthStencilFormat = D3DFMT_D24S8; // still decides the pixel format's depth

    const bool fullScreen = !mPresent.Windowed;
    // The display changes before the context is made, since CreateContext asks GameDisplay for the
    // display and the full-screen port. The refresh rate goes over in 16.16 fixed point: 60 Hz
    // becomes 60 << 16, or 0x3C0000.
    GameDisplay::ChangeMode(fullScreen ? GameDisplay::kModeFullScreen : GameDisplay::kModeWindow, mAdapterRecord.displayID,
                            static_cast<SInt16>(mPresent.BackBufferWidth), static_cast<SInt16>(mPresent.BackBufferHeight),
                            DisplayDepthOf(mPresent.BackBufferFormat),
                            fullScreen ? static_cast<Fixed>(mPresent.FullScreen_RefreshRateInHz << 16) : 0,
                            GameDisplay::kPositionUnset, GameDisplay::kPositionUnset, fullScreen ? 1 : 3, 0);

    if (const HRESULT created = CreateContext(); FAILED(created))
        return created;
    // Read before the SetViewport call below, which needs the smaller of the two limits to decide
    // whether its guard band fits.
    GLint viewportDims[2] = {};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportDims);
    mMaxViewportSide = std::min(viewportDims[0], viewportDims[1]);
    if (const HRESULT made = MakeWindowSurfaces(); FAILED(made))
        return made;

    // Covers the whole back buffer at the full depth range. It has to follow MakeWindowSurfaces,
    // because SetViewport turns the rows over by the render target's height.
    const D3DVIEWPORT9 viewport{0, 0, mPresent.BackBufferWidth, mPresent.BackBufferHeight, 0.0f, 1.0f};
    SetViewport(&viewport);
    const QELGLCaps& caps = mAdapterRecord.glCaps;
    if (caps.transformHint)
        glHint(GL_TRANSFORM_HINT_APPLE, GL_FASTEST);

    owner->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &mCaps);
    mLightSlots = static_cast<int>(mCaps.MaxActiveLights);
    mUsableVertexConstants = static_cast<int>(mCaps.MaxVertexShaderConst);
    // The major version sits in bits 8 to 15: pixel shader 2.0 is 0xFFFF0200, which gives 2 and so
    // 32 constants. Without pixel shaders the count is 0.
    switch ((mCaps.PixelShaderVersion >> 8) & 0xFF) {
    case 1: mUsablePixelConstants = 8; break;
    case 2: mUsablePixelConstants = 32; break;
    case 3: mUsablePixelConstants = 224; break;
    default: mUsablePixelConstants = 0; break;
    }
    if (caps.arbVertexProgram) {
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attributes);
        mUsableVertexAttributes = std::min(attributes, 16);
    }
    // The fixed pipeline uses one count for all three, at most 8. With fragment programs,
    // coordinate sets and image units part: a GL with 8 sets and 32 units gives 8 and 16.
    mFixedStages = mTextureCoordUnits = mTextureImageUnits = static_cast<int>(std::min<DWORD>(mCaps.MaxTextureBlendStages, 8));
    if (caps.arbFragmentProgram) {
        mTextureCoordUnits = std::min(caps.maxTextureCoords, 8);
        mTextureImageUnits = std::min(caps.maxTextureImageUnits, 16);
    }
    // Comes once both counts are final. Where vertex programs are absent, mUsableVertexAttributes
    // still has the value it held before Init.
    mCache.SetLimits(mTextureImageUnits, mUsableVertexAttributes);
    glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &mMaxElementsVertices);
    glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &mMaxElementsIndices);

    if (mPresent.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (mRenderStates.Get(D3DRS_MULTISAMPLEANTIALIAS) == 1)
            glEnable(GL_MULTISAMPLE);
        if (caps.multisample && caps.nvMultisampleFilterHint) {
            // Types 5 and 9 get the same 2 and 4 samples in CreateContext as types 2 and 4 do; the
            // nicest filter is what sets them apart.
            const bool nicest = mPresent.MultiSampleType == 5 || mPresent.MultiSampleType == 9;
            glHint(GL_MULTISAMPLE_FILTER_HINT_NV, nicest ? GL_NICEST : GL_FASTEST);
        }
    }

    // The GLSL translator's work-arounds follow the renderer family.
    const QELAdapterRecord& r = mAdapterRecord;
    QEL::SetGLSLPreventDBZ(QEL::GetPrefBool(CFSTR("QELGLSLPreventDBZ"), r.isGeForceFX || r.isGeForce8));
    QEL::SetGLSLFacingFix(QEL::GetPrefBool(CFSTR("QELGLSLFacingFix"), r.isRadeonX2000));
    QEL::SetGLSLAvoidFacing(QEL::GetPrefBool(
        CFSTR("QELGLSLAvoidFacing"), r.isRadeonX1000 && !QEL::GetPrefBool(CFSTR("QELAllowGLSoftwareFallback"), false)));
    QEL::SetGLSLAvoidFogFragCoord(QEL::GetPrefBool(CFSTR("QELGLSLAvoidFogFragCoord"), r.isRadeonX1000));
    // The ARB translator writes for this GL: its options and its parameter
    // limits, the same limits the device reports as shader constants.
    QELTranslatorCaps translatorCaps;
    translatorCaps.nvVertexProgram3 = caps.nvVertexProgram3 != 0;
    translatorCaps.nvFragmentProgram2 = caps.nvFragmentProgram2 != 0;
    translatorCaps.vpMaxLocalParams = caps.vpMaxLocalParams;
    translatorCaps.fpMaxLocalParams = caps.fpMaxLocalParams;
    QEL::SetShaderTranslatorCaps(&translatorCaps);

    // Starts as the whole viewport, so that turning the scissor test on before a rectangle has
    // been set cuts nothing off.
    RECT scissor{0, 0, static_cast<LONG>(mViewport.Width), static_cast<LONG>(mViewport.Height)};
    SetScissorRect(&scissor);

    // Values sent straight to GL are entered in the shadow too. If the two differed, a later
    // comparison with the shadow could drop a call that GL needs.
    QELGLStateShadow& shadow = mCache.Shadow();
    shadow.polygonOffsetFactor = -1.0f;
    glPolygonOffset(shadow.polygonOffsetFactor, shadow.polygonOffsetUnits);
    ApplyColorMaterial(); // Direct3D's defaults: the diffuse colour from the vertex
    // A device without a depth buffer of its own starts with the depth test off. This has to
    // precede the GL_DEPTH_TEST line below, which reads the render state.
    if (!mPresent.EnableAutoDepthStencil)
        SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    mCache.SetCapability(GL_LIGHTING, &shadow.lighting, true);
    mCache.SetCapability(GL_DEPTH_TEST, &shadow.depthTest, mRenderStates.Get(D3DRS_ZENABLE) == 1);
    mCache.SetCapability(GL_CULL_FACE, &shadow.cullFace, true);
    // Direct3D's clockwise on the screen is GL's front face for the life of
    // the device (the stencil code relies on it): GL_CW with the window's
    // origin at the lower left, GL_CCW with it at the upper left, where GL
    // takes the winding the other way round.
    shadow.frontFace = UpperLeftOrigin() ? GL_CCW : GL_CW;
    glFrontFace(shadow.frontFace);
    shadow.depthFunction = GL_LEQUAL;
    glDepthFunc(GL_LEQUAL);
    // Direct3D maps clip-space z from 0 to w onto the depth range (without
    // the switch the projections correct z themselves) and colours a flat
    // triangle by its first vertex.
    if (caps.clipControl)
        glClipControl(UpperLeftOrigin() ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    if (caps.provokingVertex)
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    mCache.SetCapability(GL_DITHER, &shadow.dither, false);
    shadow.lightModelAmbient = 0;
    const GLfloat black[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    shadow.localViewer = 1;
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);

    ClearAllColorBuffers();
    return D3D_OK;
}

// Chooses a pixel format, makes the context and leaves it current. It can run again, since
// whatever an earlier call made goes first. It may also change mPresent: a non-maskable sample
// type is replaced by a plain one.
HRESULT IDirect3DDevice_Mac::CreateContext()
{
    DestroyContext();
    const CGDirectDisplayID display = GameDisplay::GetDisplayID();
    const bool captured = CGDisplayIsCaptured(display);
    mWindow = QEL::GetMainWindow();
    // A captured display with a full-screen port can do without a window; in every other case the
    // main window and its port are required.
    if (captured && GameDisplay::GetFullScreenPort()) {
        SetPort(GameDisplay::GetFullScreenPort());
    } else {
        if (!mWindow || !mWindow->port)
            return D3DERR_INVALIDCALL; // nothing to draw into
        const RGBColor black{0, 0, 0};
        SetWindowContentColor(mWindow->window, &black);
        SetPort(mWindow->port);
    }
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);

    // The format sets both sizes: D24S8 asks for 24 and 8 bits, D16 for 16 and no stencil. A
    // format not listed keeps 24 bits of depth without stencil.
    GLint depth = 24, stencil = 0;
    switch (mPresent.AutoDepthStencilFormat) {
    case D3DFMT_D32: depth = 32; break;
    case D3DFMT_D15S1: depth = 15, stencil = 1; break;
    case D3DFMT_D24S8: depth = 24, stencil = 8; break;
    case D3DFMT_D24X8: depth = 24; break;
    case D3DFMT_D16: depth = 16; break;
    default: break;
    }
    GDHandle device = nullptr;
    if (DMGetGDeviceByDisplayID(display, &device, false) != noErr || !device)
        return D3DERR_INVALIDCALL;

    const bool softwareFallback = QEL::GetPrefBool(CFSTR("QELAllowGLSoftwareFallback"), false);
    // Non-maskable quality levels 0, 1 and 2 stand for 2, 4 and 6 samples.
    if (mPresent.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE) {
        // Quality 1 gives type 4, for example; a quality of 3 or more turns multisampling off.
        mPresent.MultiSampleType = mPresent.MultiSampleQuality <= 2
                                       ? static_cast<D3DMULTISAMPLE_TYPE>(2 + 2 * mPresent.MultiSampleQuality)
                                       : D3DMULTISAMPLE_NONE;
    }
    GLint samples = 0;
    switch (static_cast<DWORD>(mPresent.MultiSampleType)) {
    case 2:
    case 5: samples = 2; break;
    case 4:
    case 9: samples = 4; break;
    case 6: samples = 6; break;
    default: break;
    }
    // Each refusal lowers the depth and asks again: 32, then 24, then 16. A refusal at 16 or 15
    // ends the attempt. Stencil and sample count stay as asked in every round, so a sample count
    // the renderer cannot give fails the call and is not quietly dropped.
    for (;;) {
        std::vector<GLint> attributes = {AGL_RGBA, AGL_DOUBLEBUFFER, AGL_ACCELERATED};
        // Recovery would let GL fall back to another renderer when the hardware one runs short of
        // resources; the preference leaves that way open.
        if (!softwareFallback)
            attributes.push_back(AGL_NO_RECOVERY);
        attributes.insert(attributes.end(), {AGL_DEPTH_SIZE, depth});
        if (stencil > 0)
            attributes.insert(attributes.end(), {AGL_STENCIL_SIZE, stencil});
        attributes.insert(attributes.end(), {AGL_AUX_BUFFERS, QEL::gRendererAuxBufferCount});
        if (QEL::gRendererHardwareOnly && !softwareFallback)
            attributes.push_back(AGL_AUX_DEPTH_STENCIL);
        if (mPresent.MultiSampleType != D3DMULTISAMPLE_NONE)
            attributes.insert(attributes.end(), {AGL_SAMPLE_BUFFERS_ARB, 1, AGL_SAMPLES_ARB, samples});
        // AGL reads the list up to AGL_NONE, so any further attribute has to be added before this.
        attributes.push_back(AGL_NONE);
        mPixelFormat = aglChoosePixelFormat(&device, 1, attributes.data());
        if (mPixelFormat)
            break;
        if (depth == 32)
            depth = 24;
        else if (depth == 24)
            depth = 16;
        else
            return D3DERR_INVALIDCALL;
    }

    mContext = aglCreateContext(mPixelFormat, nullptr);
    if (!mContext) {
        // With no context yet, this gives back just the pixel format and clears mWindow.
        DestroyContext();
        return D3DERR_INVALIDCALL;
    }
    QEL::GLContextHook();
    aglSetInteger(mContext, AGL_BUFFER_NAME, &kBufferName);
    // The full-screen port is used only when the game is not in window mode, the display is
    // captured and the port exists. If any of these is missing, drawing goes to the window.
    const bool useWindow = GameDisplay::IsWindowed() || !captured || !GameDisplay::GetFullScreenPort();
    mFullScreenPort = !useWindow;
    if (!aglSetDrawable(mContext, useWindow ? (mWindow ? mWindow->port : nullptr) : GameDisplay::GetFullScreenPort()) ||
        !aglSetCurrentContext(mContext)) {
        DestroyContext();
        return D3DERR_INVALIDCALL;
    }
    // The swap interval below is set on the CGL context that lies under the AGL one. That handle
    // belongs to mContext and is not destroyed separately.
    void* cgl = nullptr;
    aglGetCGLContext(mContext, &cgl);
    mCGLContext = static_cast<CGLContextObj>(cgl);

    // Immediate presentation swaps without waiting; any other interval waits for one vertical
    // refresh, and the preference forces that wait on immediate presentation too.
    GLint interval = mPresent.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    if (QEL::GetPrefBool(CFSTR("QELVurorVSync"), false))
        interval = 1;
    CGLSetParameter(mCGLContext, kCGLCPSwapInterval, &interval);
    QEL::UseMTOpenGL(true, mAdapterRecord.glCaps.vbo);

    // Puts a black frame up at once, so that undefined buffer contents are not on show until the
    // game first presents.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    aglSwapBuffers(mContext);

    const GLubyte white4[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // A single opaque white texel whose level range is 0 to 0. GL's default minifying filter uses
    // mipmaps and would find the texture incomplete if it expected further levels.
    glGenTextures(1, &mWhiteTexture);
    glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return D3D_OK;
}

// Undoes CreateContext as far as that got and skips what is not there, so CreateContext itself,
// its failure paths and the destructor can all call it.
void IDirect3DDevice_Mac::DestroyContext()
{
    if (mContext) {
        // The device's own GL names go before the context, so none is left
        // behind; another context current on this thread stays current.
        AGLContext previous = aglGetCurrentContext();
        if (previous != mContext)
            aglSetCurrentContext(mContext);
        QEL::ForgetOverlayFont(mContext);
        if (mWhiteTexture) {
            glDeleteTextures(1, &mWhiteTexture);
            mWhiteTexture = 0;
        }
        if (mFramebuffer) {
            glDeleteFramebuffersEXT(1, &mFramebuffer);
            // The record of what is bound goes with the name. Left behind, it could match a
            // framebuffer of the next context that was given the same number.
            mFramebuffer = mBoundFramebuffer = 0;
        }
        if (mPresentFramebuffer) {
            glDeleteFramebuffersEXT(1, &mPresentFramebuffer);
            mPresentFramebuffer = 0;
        }
        if (mDepthStandIn) {
            glDeleteRenderbuffersEXT(1, &mDepthStandIn);
            const GLuint framebuffers[2] = {mStandInFramebuffer, mDepthCopyFramebuffer};
            glDeleteFramebuffersEXT(2, framebuffers);
            mDepthStandIn = mStandInFramebuffer = mDepthCopyFramebuffer = 0;
            mStandInWidth = mStandInHeight = mStandInRows = mStandInFormat = mStandInStorageFormat = 0;
            mStandInFor = nullptr;
            mStandInAttached = mStandInInFramebuffer = mStandInCurrent = false;
            mDepthRowsCurrent = true;
        }
        QEL::GLContextHook();
        // The context stops being current and gives up its drawable before it is destroyed.
        // Another context that was current comes back; otherwise none is current afterwards.
        aglSetCurrentContext(previous != mContext ? previous : nullptr);
        aglSetDrawable(mContext, nullptr);
        aglDestroyContext(mContext);
        mContext = nullptr;
        mCGLContext = nullptr;
    }
    if (mPixelFormat) {
        aglDestroyPixelFormat(mPixelFormat);
        mPixelFormat = nullptr;
    }
    mWindow = nullptr;
}

HRESULT IDirect3DDevice_Mac::MakeWindowSurfaces()
{
    // Making a surface registers it, which takes a reference to the device. Were that kept, device
    // and surface would hold each other and the device's count could not fall to zero.
    auto* back = new IDirect3DSurface_Mac(this, D3DUSAGE_RENDERTARGET, mPresent.BackBufferFormat, D3DPOOL_DEFAULT);
    Release(); // the registration's reference: the device owns its own surfaces
    // Stored before Init, so that a surface whose Init fails still has an owner to release it.
    mBackBuffer = mRenderTarget = back;
    if (const HRESULT result = back->Init(mPresent.BackBufferWidth, mPresent.BackBufferHeight, true); FAILED(result))
        return result;
    // The window has one back buffer: the later ones of a chain are render
    // targets of their own, with one more to hold the presented image.
    const UINT count = std::clamp<UINT>(mPresent.BackBufferCount, 1, 3);
    mLaterBackBufferCount = count > 1 && mAdapterRecord.glCaps.fbo && mAdapterRecord.glCaps.framebufferBlit ? count : 0;
    for (UINT i = 0; i < mLaterBackBufferCount; ++i) {
        auto* later = new IDirect3DSurface_Mac(this, D3DUSAGE_RENDERTARGET, mPresent.BackBufferFormat, D3DPOOL_DEFAULT);
        Release();
        mLaterBackBuffers[i] = later;
        if (const HRESULT result = later->Init(mPresent.BackBufferWidth, mPresent.BackBufferHeight, false); FAILED(result))
            return result;
    }
    if (mPresent.EnableAutoDepthStencil) {
        auto* depth = new IDirect3DSurface_Mac(this, D3DUSAGE_DEPTHSTENCIL, mPresent.AutoDepthStencilFormat, D3DPOOL_DEFAULT);
        Release();
        mDepthStencil = mCurrentDepthStencil = depth;
        if (const HRESULT result = depth->Init(mPresent.BackBufferWidth, mPresent.BackBufferHeight, true); FAILED(result))
            return result;
    }
    // On the framebuffer object they are the target and depth from the start, as the window's buffers are.
    if (back->Path() == IDirect3DSurface_Mac::kPathFramebuffer) {
        back->AttachAsRenderTarget(0);
        if (mDepthStencil) {
            mDepthStencil->AttachDepth();
        } else {
            // A depth surface the game had set before a reset is no longer the device's.
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        }
    }
    return D3D_OK;
}

// Takes down what MakeWindowSurfaces made. A surface the game still holds lives on without a
// device, so it is detached before the device drops its own reference.
void IDirect3DDevice_Mac::ReleaseWindowSurfaces()
{
    // The window's depth buffer takes no copy: it is going.
    DetachDepthStandIn();
    RetireDepthStandIn(mStandInFor != mDepthStencil);
    for (IDirect3DSurface_Mac* surface : {mBackBuffer, mDepthStencil, mLaterBackBuffers[0], mLaterBackBuffers[1], mLaterBackBuffers[2]}) {
        if (!surface)
            continue;
        // Erased directly and not through RegisterResource: the surface's reference to the device
        // was given back when it was made, and a Release here would be one too many.
        mResources.erase(surface);
        if (mContext)
            surface->DeleteRenderbuffers();
        surface->DetachDevice();
        surface->Release();
    }
    mBackBuffer = mRenderTarget = mDepthStencil = mCurrentDepthStencil = nullptr;
    std::fill(std::begin(mLaterBackBuffers), std::end(mLaterBackBuffers), nullptr);
    mLaterBackBufferCount = 0;
    mSavedTargetCount = 0; // the saved targets went with them
}

// Reading follows drawing, so that copies come from the buffer drawn to. Repeated calls are
// dropped by comparing with mDrawBuffer; code that changed GL's draw buffer by itself would leave
// that record wrong.
void IDirect3DDevice_Mac::SetDrawBuffer(unsigned buffer)
{
    if (buffer == mDrawBuffer)
        return;
    mDrawBuffer = buffer;
    glReadBuffer(buffer);
    glDrawBuffer(buffer);
}

HRESULT IDirect3DDevice_Mac::GetDirect3D(IDirect3D9** direct3D)
{
    if (!direct3D)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    mOwner->AddRef();
    *direct3D = static_cast<IDirect3D9*>(mOwner);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = mCaps;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetDisplayMode(UINT, D3DDISPLAYMODE* mode)
{
    // The answer describes the back buffer and not the monitor: a windowed device reports the size
    // and format it draws at.
    if (!mode)
        return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{mPresent.BackBufferWidth, mPresent.BackBufferHeight, mPresent.FullScreen_RefreshRateInHz,
                           mPresent.BackBufferFormat};
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = D3DDEVICE_CREATION_PARAMETERS{static_cast<UINT>(mAdapter), mDeviceType, mFocusWindow, mBehaviorFlags};
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** backBuffer)
{
    if (!backBuffer || swapChain != 0 || !mBackBuffer)
        return D3DERR_INVALIDCALL;
    // The extra surface for the presented image stays out of reach: with a count of 2, indices 0
    // and 1 give mBackBuffer and mLaterBackBuffers[0], and index 2 is refused.
    const UINT count = mLaterBackBufferCount == 0 ? 1 : mLaterBackBufferCount;
    if (index >= count)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface_Mac* surface = index == 0 ? mBackBuffer : mLaterBackBuffers[index - 1];
    surface->AddRef();
    *backBuffer = surface;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = mCurrentDepthStencil;
    // When no depth surface is set, the caller's pointer has already become null by the time the
    // call fails.
    if (!mCurrentDepthStencil)
        return D3DERR_INVALIDCALL;
    mCurrentDepthStencil->AddRef();
    return D3D_OK;
}

// ApplyScissor reads mViewport, mViewportCoversTarget and mGuardBand, so it has to run after all
// three are set. Without a render target the height is 0 and there is no band.
HRESULT IDirect3DDevice_Mac::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    mViewport = *viewport;
    // Direct3D counts rows from the top, GL from the bottom. The viewport
    // takes the guard band on every side: what GL draws there lies off the
    // target, or (a viewport smaller than the target) off the scissor
    // rectangle ApplyScissor cuts to the viewport.
    const GLint height = mRenderTarget ? static_cast<GLint>(mRenderTarget->DrawableHeight()) : 0;
    mViewportCoversTarget = mRenderTarget && viewport->X == 0 && viewport->Y == 0 && viewport->Width >= mRenderTarget->Width() &&
                            viewport->Height >= mRenderTarget->Height();
    // The band is 64 pixels, or half the largest point GL draws if more: GL
    // drops a point whose centre leaves its view volume, where Direct3D
    // draws the part of it that reaches into the viewport.
    const GLint guardBand = std::max(GLint{64}, static_cast<GLint>(std::ceil(mAdapterRecord.glCaps.maxPointSize / 2)));
    const GLint longest = static_cast<GLint>(std::max(viewport->Width, viewport->Height));
    // The band is all or nothing. With a limit of 4096 a band of 64 fits a viewport of up to 3968
    // pixels on its longer side; a larger one goes without.
    mGuardBand = mRenderTarget && longest + 2 * guardBand <= mMaxViewportSide ? guardBand : 0;
    const GLint band = mGuardBand;
    // In a target of 480 rows, a 100 by 50 viewport at (10, 20) with a band of 64 starts at x 10 -
    // 64 = -54 and y 480 - 70 - 64 = 346, and measures 228 by 178.
    glViewport(static_cast<GLint>(viewport->X) - band, height - static_cast<GLint>(viewport->Y + viewport->Height) - band,
               static_cast<GLsizei>(viewport->Width) + 2 * band, static_cast<GLsizei>(viewport->Height) + 2 * band);
    // Direct3D draws a range of no depth as one 0.001 deep above MinZ.
    const float minZ = viewport->MinZ, maxZ = std::max(viewport->MaxZ, viewport->MinZ + 0.001f);
    // GL clamps glDepthRange to 0 to 1, so a range that reaches outside is kept in mDepthFold and
    // GL gets the full range. MinZ and MaxZ both 1 become 1 to 1.001, which folds with scale 0.001
    // - 1 = -0.999 and offset 1.
    const bool fold = minZ < 0 || maxZ > 1;
    const float foldScale = fold ? maxZ - minZ - 1 : 0, foldOffset = fold ? minZ : 0;
    if (fold)
        glDepthRange(0, 1);
    else
        glDepthRange(minZ, maxZ);
    const bool foldChanged = foldScale != mDepthFold[0] || foldOffset != mDepthFold[1];
    mDepthFold[0] = foldScale;
    mDepthFold[1] = foldOffset;
    RebuildScreenProjection();
    // This work is needed only when the fold itself moves. For a range that stays within 0 to 1,
    // the glDepthRange call above is enough.
    if (foldChanged) {
        ReloadProjection();
        ApplyDepthClamp();
        mClipPlanesDirty = true;
        SendPixelOffsetToPrograms();
    }
    ApplyPixelOffset();
    ApplyScissor();
    if (mRenderStates.Get(D3DRS_POINTSCALEENABLE))
        ApplyPointSize(); // scaled by the viewport's height
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = mViewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetScissorRect(const RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    mScissor = *rect;
    ApplyScissor();
    return D3D_OK;
}

// Combines the game's scissor rectangle with the cut the guard band needs, so it has to run after
// a change to either the rectangle or the viewport.
void IDirect3DDevice_Mac::ApplyScissor()
{
    const bool scissorTest = mRenderStates.Get(D3DRS_SCISSORTESTENABLE) != 0;
    // Over a viewport that covers the target the band lies outside the target and needs no cut.
    // Around a smaller one it would let drawing spill onto neighbouring pixels.
    const bool cut = mGuardBand > 0 && !mViewportCoversTarget;
    RECT r = mScissor;
    if (cut) {
        const RECT viewport{static_cast<LONG>(mViewport.X), static_cast<LONG>(mViewport.Y), static_cast<LONG>(mViewport.X + mViewport.Width),
                            static_cast<LONG>(mViewport.Y + mViewport.Height)};
        // With the game's test off, the viewport alone is the limit. Two rectangles that do not
        // meet leave an empty one, which draws nothing.
        if (!scissorTest)
            r = viewport;
        else if (!IntersectRect(&r, &viewport, &mScissor))
            r = RECT{};
    }
    const GLint height = mRenderTarget ? static_cast<GLint>(mRenderTarget->DrawableHeight()) : 0;
    // The height is part of the comparison, because the same rectangle falls on other GL rows once
    // the target's height changes.
    const bool same = mScissorSentValid && r.left == mScissorSent.left && r.top == mScissorSent.top && r.right == mScissorSent.right &&
                      r.bottom == mScissorSent.bottom && height == mScissorSentHeight;
    if (!same) {
        // GL wants the lower left corner: with 480 rows, left 10, top 20, right 110 and bottom 70
        // become x 10, y 410, width 100 and height 50.
        glScissor(r.left, height - r.bottom, r.right - r.left, r.bottom - r.top);
        mScissorSent = r;
        mScissorSentHeight = height;
        mScissorSentValid = true;
    }
    QELGLStateShadow& s = mCache.Shadow();
    mCache.SetCapability(GL_SCISSOR_TEST, &s.scissorTest, scissorTest || cut);
}

HRESULT IDirect3DDevice_Mac::GetScissorRect(RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = mScissor;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    mMaterial = *material;
    ApplyMaterial();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = mMaterial;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    // Direct3D numbers these states from 1, so type 0 is turned away although the table has a
    // place for it.
    if (!value || stage >= kStages || type == 0 || type >= QEL::kTextureStageValues)
        return D3DERR_INVALIDCALL;
    *value = mStageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    // Samplers 0-15, then D3DDMAPSAMPLER (256) and the four vertex samplers.
    const DWORD row = sampler < 16 ? sampler : sampler >= 256 && sampler <= 260 ? sampler - 240 : kSamplers;
    // Samplers 256 to 260 land on rows 16 to 20. Any other number above 15 was given kSamplers,
    // which is refused here before the table is read.
    if (!value || row >= kSamplers || type == 0 || type >= QEL::kSamplerValues)
        return D3DERR_INVALIDCALL;
    *value = mSamplerStates[row][type];
    return D3D_OK;
}

namespace QEL {

namespace {

// The layer's own device behind an interface, or null when it is not ours. The
// reference QueryInterface takes is given back at once: the caller holds one.
IDirect3DDevice_Mac* OwnDevice(IDirect3DDevice9* device)
{
    void* object = nullptr;
    if (!device || FAILED(device->QueryInterface(IID_IDirect3DDevice_Mac, &object)) || !object)
        return nullptr;
    auto* mac = static_cast<IDirect3DDevice_Mac*>(object);
    mac->Release();
    return mac;
}

} // namespace

// The context becomes current on the calling thread and stays so until ReleaseDeviceContext or
// another switch. A device without a context is refused like a foreign one.
HRESULT AcquireDeviceContext(IDirect3DDevice9* device)
{
    IDirect3DDevice_Mac* mac = OwnDevice(device);
    if (!mac || !mac->Context())
        return D3DERR_INVALIDCALL;
    aglSetCurrentContext(mac->Context());
    return D3D_OK;
}

HRESULT HoldDeviceDrawing(IDirect3DDevice9* device, bool held)
{
    IDirect3DDevice_Mac* mac = OwnDevice(device);
    if (!mac)
        return D3DERR_INVALIDCALL;
    mac->HoldDrawing(held);
    return D3D_OK;
}

HRESULT ReleaseDeviceContext(IDirect3DDevice9* device)
{
    IDirect3DDevice_Mac* mac = OwnDevice(device);
    if (!mac)
        return D3DERR_INVALIDCALL;
    // Another context that has become current in the meantime is left in place.
    if (aglGetCurrentContext() == mac->Context())
        aglSetCurrentContext(nullptr);
    return D3D_OK;
}

} // namespace QEL
