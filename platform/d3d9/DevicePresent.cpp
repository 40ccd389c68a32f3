// The device's whole-frame methods: Present with the frame-rate overlay,
// Reset, Clear, the gamma ramp and the hardware cursor.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/CursorImage.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/Overlay.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/Clocks.h"
#include "platform/win32/Cursors.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/QuickDraw.h>
#include <OpenGL/gl.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// The device cursor while the game shows it, and what it replaced.
struct CursorState {
    // Guards the two saved values: they are taken only when this goes from false to true, and put
    // back only when it goes to false again.
    bool shown = false;
    int savedShowCount = 0;
    HCURSOR savedCursor = nullptr;
};
CursorState gCursor;
// The one name under which the device cursor is registered, shown and unregistered, so a new image
// replaces the old one.
constexpr char kCursorName[128] = "D3DCursor";

} // namespace

HRESULT IDirect3DDevice_Mac::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    // The text is drawn before the back buffer is copied or swapped below, so it is part of the
    // image presented. The polygon count is the one gathered since the last Present, which is why
    // it is zeroed only afterwards.
    if (QEL::ShowFPS() && !mDrawingHeld) {
        char text[96];
        std::snprintf(text, sizeof text, "FPS: %.1lf  Polys: %d", mFramesPerSecond, static_cast<int>(mPolygons));
        if (QEL::DrawOverlayText(40, 40, text))
            glFinish();
    }
    // While drawing is held nothing reaches the window, yet the counters below still advance and
    // the call still succeeds.
    if (!mDrawingHeld) {
        // A swap leaves the back buffer's contents undefined, so the finished image has to be
        // saved before it and the chain moved on after it. Both calls must stay in this order
        // around aglSwapBuffers.
        RotateBackBuffers(true);
        if (mContext) {
            BlitBackBufferToWindow();
            aglSwapBuffers(mContext);
        }
        RotateBackBuffers(false);
    }
    mPolygons = 0;
    ++mFrames;
    const DWORD now = GetTickCount();
    // Unsigned subtraction gives the right interval even when the tick count wraps past zero. The
    // rate is renewed at most once a second from the real interval: 90 frames in 1500 ms give 90 *
    // 1000 / 1500 = 60.
    if (const DWORD elapsed = now - mLastRateTick; elapsed >= 1000) {
        mFramesPerSecond = static_cast<double>(mFrames) * 1000.0 / elapsed;
        mFrames = 0;
        mLastRateTick = now;
    }
    return D3D_OK;
}

// True when the back buffer is a surface attached to a framebuffer object rather than the window's
// own buffer. It is also false when there is no back buffer at all, so false alone does not prove
// that mBackBuffer can be used.
bool IDirect3DDevice_Mac::BackBufferOffWindow() const
{
    return mBackBuffer && mBackBuffer->Path() == IDirect3DSurface_Mac::kPathFramebuffer;
}

void IDirect3DDevice_Mac::BlitBackBufferToWindow()
{
    if (!BackBufferOffWindow())
        return;
    // A windowed back buffer is stretched over the window's client area, as
    // Direct3D presents it; full screen, the display mode is its size.
    const GLint width = static_cast<GLint>(mPresent.BackBufferWidth), height = static_cast<GLint>(mPresent.BackBufferHeight);
    GLint windowWidth = width, windowHeight = height;
    // The back buffer's own size stands in whenever the client area does not apply or cannot be
    // had: full screen, no window or port, or empty port bounds.
    if (mPresent.Windowed && !mFullScreenPort && mWindow && mWindow->port) {
        Rect bounds{};
        GetPortBounds(mWindow->port, &bounds);
        if (bounds.right > bounds.left && bounds.bottom > bounds.top)
            windowWidth = bounds.right - bounds.left, windowHeight = bounds.bottom - bounds.top;
    }
    // Made at the first blit and then kept, since it is needed at every Present.
    if (mPresentFramebuffer == 0)
        glGenFramebuffersEXT(1, &mPresentFramebuffer);
    // This target binds the framebuffer for both reading and drawing. Binding 0 for drawing alone
    // further down leaves the back buffer as the source and makes the window the destination.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mPresentFramebuffer);
    mBackBuffer->AttachColourToBoundFramebuffer();
    // The scissor test also cuts off blits, so a box left by the game would leave part of the
    // window stale. GL is switched directly and switched back below, which keeps the shadow true
    // throughout.
    const bool scissor = mCache.Shadow().scissorTest != 0;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    // An exact copy needs no filtering; only a stretch, such as 800x600 into a 1024x768 client
    // area, is smoothed.
    const bool sameSize = windowWidth == width && windowHeight == height;
    glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void IDirect3DDevice_Mac::RotateBackBuffers(bool beforeSwap)
{
    // A flipping or a discarding chain of several back buffers hands its
    // images on at each Present, as Direct3D rotates them; a copying chain
    // has a single back buffer.
    if (mLaterBackBufferCount < 2 || !mBackBuffer || mPresent.SwapEffect == D3DSWAPEFFECT_COPY)
        return;
    // Before the swap the presented image goes to the spare; after it back
    // buffer 1 becomes 0, 2 becomes 1, and the spare the last.
    const GLint width = static_cast<GLint>(mPresent.BackBufferWidth), height = static_cast<GLint>(mPresent.BackBufferHeight);
    // The array holds back buffers 1 and up, followed by the spare. With a count of 3, later is 2:
    // entries 0 and 1 are back buffers 1 and 2, and entry 2 is the spare. A count below 2 leaves
    // nothing to rotate.
    const UINT later = mLaterBackBufferCount - 1; // back buffers after the first
    IDirect3DSurface_Mac* spare = mLaterBackBuffers[later];
    GLuint framebuffers[2] = {};
    glGenFramebuffersEXT(2, framebuffers);
    const bool scissor = mCache.Shadow().scissorTest != 0;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    // 0 is the window's back buffer, where the back buffer is the window's.
    const bool windowBuffer = !BackBufferOffWindow();
    // Copies one whole image to another of the same size. A side that is the window's back buffer
    // keeps framebuffer name 0; any other surface is first attached to the temporary framebuffer
    // of its side. Only then are the two bound separately for reading and drawing, because each
    // attachment step binds both.
    auto copy = [&](IDirect3DSurface_Mac* from, IDirect3DSurface_Mac* to) {
        GLuint bound[2] = {};
        for (int side = 0; side < 2; ++side) {
            IDirect3DSurface_Mac* surface = side == 0 ? from : to;
            if (surface == mBackBuffer && windowBuffer)
                continue;
            bound[side] = framebuffers[side];
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, bound[side]);
            surface->AttachColourToBoundFramebuffer();
        }
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, bound[0]);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, bound[1]);
        if (from == mBackBuffer && windowBuffer)
            glReadBuffer(GL_BACK);
        if (to == mBackBuffer && windowBuffer)
            glDrawBuffer(GL_BACK);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    };
    if (beforeSwap) {
        copy(mBackBuffer, spare);
    } else {
        // The order matters: each image is read before it is overwritten. With two later back
        // buffers, 1 goes to 0, 2 goes to 1, and the spare, holding what was just presented, goes
        // to 2.
        copy(mLaterBackBuffers[0], mBackBuffer);
        for (UINT i = 1; i < later; ++i)
            copy(mLaterBackBuffers[i], mLaterBackBuffers[i - 1]);
        copy(spare, mLaterBackBuffers[later - 1]);
    }
    // The copies moved the read and draw bindings, so both return to the framebuffer the device
    // has on record. The draw buffer belongs to the bound framebuffer, so the window's is put back
    // only while 0 is bound.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
    if (mBoundFramebuffer == 0 && windowBuffer)
        glDrawBuffer(mDrawBuffer);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glDeleteFramebuffersEXT(2, framebuffers);
}

HRESULT IDirect3DDevice_Mac::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    // Passing true clears every colour target with sRGB encoding considered; false limits the
    // colour clear to the first target and leaves both that encoding and ClearLargerTargets out.
    return ClearBuffers(count, rects, flags, colour, z, stencil, true);
}

HRESULT IDirect3DDevice_Mac::ClearBuffers(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil,
                                          bool everyTarget)
{
    if (count == 0 && rects)
        return D3D_OK; // an empty list of rectangles clears nothing (a null list clears the viewport)
    if (mDrawingHeld)
        return D3D_OK;
    QELGLStateShadow& s = mCache.Shadow();
    const GLint drawableWidth = mRenderTarget ? static_cast<GLint>(mRenderTarget->DrawableWidth()) : 0;
    const GLint drawableHeight = mRenderTarget ? static_cast<GLint>(mRenderTarget->DrawableHeight()) : 0;
    const bool scissorState = mRenderStates.Get(D3DRS_SCISSORTESTENABLE) != 0;
    // Clears are confined to the viewport, and to the scissor rectangle as well while that state
    // is on. If the two do not meet, clip becomes empty and every listed rectangle is skipped in
    // the loop below.
    RECT clip{static_cast<LONG>(mViewport.X), static_cast<LONG>(mViewport.Y), static_cast<LONG>(mViewport.X + mViewport.Width),
              static_cast<LONG>(mViewport.Y + mViewport.Height)};
    if (scissorState) {
        const RECT viewport = clip;
        if (!IntersectRect(&clip, &viewport, &mScissor))
            clip = RECT{};
    }
    std::vector<D3DRECT> list;
    if (count == 0) {
        // An empty list means one plain glClear. On a 640x480 target a 640x480 viewport at the
        // origin leaves it empty, while a 320x480 viewport needs one rectangle, because glClear
        // ignores the GL viewport.
        const bool wholeTarget = mViewport.X == 0 && mViewport.Y == 0 && static_cast<GLint>(mViewport.Width) >= drawableWidth &&
                                 static_cast<GLint>(mViewport.Height) >= drawableHeight;
        if (!wholeTarget)
            list.push_back(D3DRECT{clip.left, clip.top, clip.right, clip.bottom});
    } else if (rects) {
        list.assign(rects, rects + count);
        const D3DRECT& first = list.front();
        if (first.x1 == 0 && first.y1 == 0 && first.x2 - first.x1 == drawableWidth && first.y2 - first.y1 == drawableHeight)
            list.clear();
    }

    GLbitfield bits = 0;
    // The clear colour is encoded as a draw's would be while SRGBWRITEENABLE
    // is set, and every target is cleared, also those the last draw's shader
    // left out of its draw buffers (which are narrowed again after).
    std::optional<SRGBWrites> sRGB;
    uint32_t drawnOutputs = 0;
    // Bit i stands for colour target i, so the last draw writing to targets 0 and 2 gives 0x5. It
    // is read before ApplyColourOutputs widens the set, and handed back to it after the clear.
    for (int i = 0; i < kColorTargets; ++i)
        drawnOutputs |= mAppliedDrawBuffers[i] != GL_NONE ? 1u << i : 0u;
    if (flags & D3DCLEAR_TARGET) {
        if (everyTarget)
            sRGB.emplace(this);
        ApplyColourOutputs(everyTarget ? 0xFu : 0x1u);
        // glClear obeys the colour mask, so all channels are opened. This goes straight to GL,
        // leaving the game's mask in the shadow to be restored from there below.
        if (!std::all_of(s.colorWriteMask, s.colorWriteMask + 4, [](uint8_t on) { return on != 0; }))
            glColorMask(1, 1, 1, 1);
        // D3DCOLOR packs alpha, red, green and blue from the top byte down: 0xFF336699 becomes red
        // 0.2, green 0.4, blue 0.6 and alpha 1.0.
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // Unlike the colour and depth masks, the stencil mask is changed through the cache, so its old
    // value has to be kept here for the restore at the end.
    const uint32_t savedStencilMask = s.stencilWriteMask;
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil));
        mCache.SetStencilWriteMask(0xFFFFFFFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // A clear writes no depth while the depth mask is off. The shadow is left alone, so the
        // same test further down knows to turn the mask off again.
        if (!s.depthWriteMask)
            glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
        const D3DFORMAT depthFormat = mCurrentDepthStencil ? mCurrentDepthStencil->Format() : D3DFMT_UNKNOWN;
        // This local hides the stencil parameter, whose value has already gone to glClearStencil,
        // and tells whether the depth format carries stencil bits.
        const bool stencil = depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D24X4S4 || depthFormat == D3DFMT_D15S1 ||
                             depthFormat == D3DFMT_D24FS8;
        // True only if nothing old survives the clear: no rectangles, no scissor, depth cleared,
        // and stencil too where the format has it. A depth-only clear of a D24S8 surface therefore
        // gives false, since its stencil must be kept.
        const bool whole = list.empty() && !s.scissorTest && (flags & D3DCLEAR_ZBUFFER) && (!stencil || (flags & D3DCLEAR_STENCIL));
        PrepareDepthRows(whole, true);
    }
    if (bits != 0) {
        if (!list.empty()) {
            if (!s.scissorTest)
                glEnable(GL_SCISSOR_TEST);
            for (const D3DRECT& r : list) {
                const LONG left = std::max(r.x1, clip.left), top = std::max(r.y1, clip.top);
                const LONG right = std::min(r.x2, clip.right), bottom = std::min(r.y2, clip.bottom);
                if (right <= left || bottom <= top)
                    continue;
                // Direct3D counts rows from the top and GL from the bottom. On a drawable 480
                // high, a rectangle from row 100 to 200 gets y = 480 - 200 = 280 and height 100.
                glScissor(left, drawableHeight - bottom, right - left, bottom - top);
                glClear(bits);
            }
            s.scissorTest = 1; // as the rectangles left GL
            // The loop replaced the scissor box GL held, so the record of the box last sent no
            // longer holds and is dropped before ApplyScissor runs.
            mScissorSentValid = false;
            ApplyScissor();
        } else {
            glClear(bits);
            // Must run here, while the clear colour and the opened colour mask are still in force;
            // both the mask and the outputs are restored just after.
            if ((flags & D3DCLEAR_TARGET) && everyTarget)
                ClearLargerTargets();
        }
    }
    if (flags & D3DCLEAR_TARGET)
        ApplyColourOutputs(drawnOutputs);
    if ((flags & D3DCLEAR_TARGET) && !std::all_of(s.colorWriteMask, s.colorWriteMask + 4, [](uint8_t on) { return on != 0; }))
        glColorMask(s.colorWriteMask[0], s.colorWriteMask[1], s.colorWriteMask[2], s.colorWriteMask[3]);
    if ((flags & D3DCLEAR_ZBUFFER) && !s.depthWriteMask)
        glDepthMask(GL_FALSE);
    if (flags & D3DCLEAR_STENCIL)
        mCache.SetStencilWriteMask(savedStencilMask);
    if ((flags & D3DCLEAR_TARGET) && mRenderTarget)
        mRenderTarget->MarkCleared();
    return D3D_OK;
}

void IDirect3DDevice_Mac::ClearLargerTargets()
{
    // A framebuffer object is as large as its smallest attachment, so its
    // clear stops there: a further target larger than the first is cleared
    // whole on a framebuffer of its own, as Direct3D clears every target whole.
    if (!mRenderTarget || mBoundFramebuffer == 0 || mBoundFramebuffer != mFramebuffer)
        return;
    GLuint framebuffer = 0;
    for (IDirect3DSurface_Mac* target : mExtraTargets) {
        // Being larger in either direction is enough: a 1024x512 target beside a 512x512 first
        // target is cleared again on its own. The temporary framebuffer is made only when the
        // first such target turns up.
        if (!target || target->Path() != IDirect3DSurface_Mac::kPathFramebuffer ||
            (target->DrawableWidth() <= mRenderTarget->DrawableWidth() && target->DrawableHeight() <= mRenderTarget->DrawableHeight()))
            continue;
        if (framebuffer == 0)
            glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        target->AttachColourToBoundFramebuffer();
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (framebuffer != 0) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mBoundFramebuffer);
        glDeleteFramebuffersEXT(1, &framebuffer);
    }
}

void IDirect3DDevice_Mac::ClearAllColorBuffers()
{
    // A back buffer held in a framebuffer object has no GL_BACK or auxiliary buffers to visit, so
    // one clear does.
    if (BackBufferOffWindow()) {
        Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        return;
    }
    const unsigned previous = mDrawBuffer;
    glDrawBuffer(GL_BACK);
    Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // GL names only GL_AUX0 to GL_AUX3, so the cap of 4 keeps the sum below within those names,
    // however many the renderer reports.
    for (SInt32 aux = 0; aux < std::min<SInt32>(QEL::gRendererAuxBufferCount, 4); ++aux) {
        glDrawBuffer(GL_AUX0 + static_cast<GLenum>(aux));
        Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    }
    glDrawBuffer(previous);
}

HRESULT IDirect3DDevice_Mac::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    const D3DPRESENT_PARAMETERS& p = *parameters;
    // An unchanged mode returns before any surface is released. mPresent holds the resolved size,
    // so a windowed request with a zero size does not match a stored nonzero one and goes through
    // the full path.
    if (p.BackBufferWidth == mPresent.BackBufferWidth && p.BackBufferHeight == mPresent.BackBufferHeight &&
        p.BackBufferFormat == mPresent.BackBufferFormat && p.FullScreen_RefreshRateInHz == mPresent.FullScreen_RefreshRateInHz &&
        p.Windowed == mPresent.Windowed)
        return D3D_OK;
    // Lets GL finish all queued work before the mode changes and the surfaces it may use are
    // released.
    if (mContext)
        glFinish();
    UINT width = p.BackBufferWidth, height = p.BackBufferHeight;
    // One zero dimension is enough to take both from the main window's client area; without a
    // window both become 0.
    if (p.Windowed && (width == 0 || height == 0)) {
        Rect bounds{};
        if (HWND window = QEL::GetMainWindow(); window && window->port)
            GetPortBounds(window->port, &bounds);
        width = static_cast<UINT>(std::max(0, bounds.right - bounds.left));
        height = static_cast<UINT>(std::max(0, bounds.bottom - bounds.top));
    }
    const SInt16 depth = p.BackBufferFormat == D3DFMT_X1R5G5B5 || p.BackBufferFormat == D3DFMT_A1R5G5B5 ? 16 : 32;
    // The refresh rate is passed as 16.16 fixed point, so 60 Hz becomes 60 << 16, or 0x3C0000; a
    // window passes 0.
    GameDisplay::ChangeMode(p.Windowed ? GameDisplay::kModeWindow : GameDisplay::kModeFullScreen, mAdapterRecord.displayID,
                            static_cast<SInt16>(width), static_cast<SInt16>(height), depth,
                            p.Windowed ? 0 : static_cast<Fixed>(p.FullScreen_RefreshRateInHz << 16), GameDisplay::kPositionUnset,
                            GameDisplay::kPositionUnset, 1, 0);
    // AGL has to be told when its drawable has moved or changed size, so this follows the mode
    // change and comes before anything is drawn.
    if (QEL::GetMainWindow() && mContext)
        aglUpdateContext(mContext);
    mPresent = p;
    // Replaces the requested size by the resolved one, which the blit and rotation code later use
    // as the image size. The caller's structure is not written to.
    mPresent.BackBufferWidth = width;
    mPresent.BackBufferHeight = height;
    mViewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};

    ReleaseWindowSurfaces();
    if (const HRESULT made = MakeWindowSurfaces(); FAILED(made))
        return made;
    if (mContext && !BackBufferOffWindow())
        UnbindFramebuffer(); // the new back buffer is the target: the window's framebuffer draws again
    if (QEL::GetMainWindow() && mContext)
        SetViewport(&mViewport);
    if (!BackBufferOffWindow())
        SetDrawBuffer(mBackBuffer->Attachment());
    if (mContext)
        ClearAllColorBuffers();
    return D3D_OK;
}

void IDirect3DDevice_Mac::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp)
{
    // The transfer table acts on a whole display, not on one window, so a windowed device leaves
    // it alone.
    if (mPresent.Windowed || !ramp)
        return;
    CGGammaValue red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        // Only the high byte of each 16-bit entry counts: 0x8000 becomes 128, then 0.5.
        red[i] = static_cast<float>(ramp->red[i] >> 8) / 256.0f;
        green[i] = static_cast<float>(ramp->green[i] >> 8) / 256.0f;
        blue[i] = static_cast<float>(ramp->blue[i] >> 8) / 256.0f;
    }
    CGSetDisplayTransferByTable(0, 256, red, green, blue);
}

BOOL IDirect3DDevice_Mac::ShowCursor(BOOL show)
{
    if (show) {
        // Repeated calls to show must not save again, or the count of 0 set here would overwrite
        // the one to be restored. The cursor image is still set on each such call, which picks up
        // a newly registered one.
        if (!gCursor.shown) {
            gCursor.savedShowCount = QEL::SetCursorShowCount(0);
            gCursor.savedCursor = QEL::GetArrowCursor();
            gCursor.shown = true;
        }
        QDSetNamedPixMapCursor(kCursorName);
    } else if (gCursor.shown) {
        QEL::SetCursorShowCount(gCursor.savedShowCount);
        SetCursor(gCursor.savedCursor);
        gCursor.shown = false;
    }
    return TRUE;
}

HRESULT IDirect3DDevice_Mac::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* cursorBitmap)
{
    // The name is reused for each new image, so an earlier registration is removed before the
    // surface is registered under it.
    if (MacStandIn::IsNamedCursorRegistered(kCursorName))
        QDUnregisterNamedPixMapCursur(kCursorName);
    return QEL::SetCursorFromSurface(kCursorName, xHotSpot, yHotSpot, cursorBitmap) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}
