// Surfaces: the device's window buffers (the back buffer, GL_BACK of the
// window's drawable, and the drawable's depth buffer), render targets and
// depth-stencil surfaces of their own (renderbuffers, or the level of a
// render-target or depth texture, attached to the device's framebuffer
// object), offscreen plain surfaces, and the mip levels of textures. A plain
// surface or a texture level keeps a system copy of its image that LockRect
// hands out; unlocking a level uploads the copy into its GL texture level.
// Locking a render target reads it back into its system copy first, and
// unlocking it draws what was written there back into the target.
#pragma once

#include "platform/d3d9/DeviceDependent.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class IDirect3DBaseTexture_Mac;

class IDirect3DSurface_Mac : public IDirect3DResource_Mac, public IDirect3DSurface9 {
public:
    // One open lock: the D3DLOCK flags and the bytes it covers.
    struct LockInfo {
        DWORD flags;
        UINT offset, length;
        BYTE* address;
        bool readOnly; // D3DLOCK_READONLY or D3DLOCK_NO_DIRTY_UPDATE
    };

    // Where a render target or depth-stencil surface lives in GL.
    enum GLPath : uint8_t { kPathNone = 0, kPathDrawable = 1, kPathFramebuffer = 3 };

    IDirect3DSurface_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Unhooks itself from the device (current target, current depth-stencil) and deletes its renderbuffers.
    ~IDirect3DSurface_Mac() override;

    // A standalone surface; windowFlag marks the device's own back or depth buffer.
    HRESULT Init(UINT width, UINT height, bool windowFlag);
    // A level of a texture: containerType is D3DRTYPE_TEXTURE or D3DRTYPE_CUBETEXTURE,
    // faceTarget the GL target the level uploads into.
    HRESULT Init(IDirect3DBaseTexture_Mac* container, D3DRESOURCETYPE containerType, unsigned faceTarget, UINT width, UINT height,
                 UINT level, bool windowFlag);
    // The bytes of a system copy of a width x height image (0 for a format without byte sizes).
    static uint64_t ImageBytes(D3DFORMAT format, UINT width, UINT height);
    // One zeroed block for the system copies of a texture's levels of the
    // given sizes, each after the one before as Direct3D lays them out (a
    // cube's faces one after another, each with its levels), so that a
    // program that writes the later levels through the first level's lock
    // writes into them; offsets receives where each level starts. Null when
    // the levels keep no copies or the block cannot be had.
    static std::shared_ptr<BYTE[]> LevelBlock(D3DFORMAT format, DWORD usage, const std::vector<std::pair<UINT, UINT>>& sizes,
                                              std::vector<size_t>* offsets);
    // Before Init: the level's system copy lives at offset in the block.
    void ShareSystemCopy(std::shared_ptr<BYTE[]> block, size_t offset);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    // A texture's level has no count of its own: it counts on its texture,
    // so a held level keeps the texture (and its GL storage) alive.
    ULONG AddRef() override;
    ULONG Release() override;
    QEL_RESOURCE_MAC_FORWARD
    HRESULT GetContainer(REFIID riid, void** container) override; // standalone: D3DERR_INVALIDCALL
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC*) override { return 0; }
    HRESULT ReleaseDC(HDC) override { return 0; }

    HRESULT Upload(); // the system copy into the container's GL level
    HRESULT UploadWhole(); // the same after the whole copy went into the pixel buffer, for a stale level
    void MarkStale() { mStale = true; } // level 0 was uploaded after this level's last upload
    bool IsStale() const { return mStale; }

    // The device's SetRenderTarget and SetDepthStencilSurface: attach to and
    // detach from the device's framebuffer object (or select the drawable's buffer).
    HRESULT AttachAsRenderTarget(DWORD index);
    HRESULT DetachAsRenderTarget(DWORD index);
    void AttachDepth();
    void AttachDepthToBoundFramebuffer(); // depth (and stencil) to whichever framebuffer object is bound
    void AttachColourToBoundFramebuffer(); // as colour 0 of whichever framebuffer object is bound
    void DetachDepth();
    HRESULT ClearNow(); // clears a framebuffer-object target to transparent black at once
    void DeleteRenderbuffers(); // the device's own buffers, while its context is still there to delete them in
    GLPath Path() const { return mPath; }

    UINT Width() const { return mWidth; }
    UINT Height() const { return mHeight; }
    UINT DrawableWidth() const { return mDrawableWidth; }
    UINT DrawableHeight() const { return mDrawableHeight; }
    unsigned Attachment() const { return mAttachment; } // GL_BACK for the window's buffer
    bool IsWindowSurface() const { return mWindowFlag; }
    void MarkCleared() { mCleared = true; }
    bool IsCleared() const { return mCleared; }

    IDirect3DBaseTexture_Mac* Container() const { return mContainer; }
    void ForgetContainer() { mContainer = nullptr; } // the texture is going; its last Release then deletes the level
    unsigned FaceTarget() const { return mFaceTarget; }
    void SetFaceTarget(unsigned target) { mFaceTarget = target; }
    UINT Level() const { return mLevel; }
    UINT RowPitch() const { return mRowPitch; }
    const BYTE* SystemCopy() const { return mSystemCopy; } // what locks hand out; null for a surface without byte sizes
    bool HasPixelBuffer() const { return mPixelBuffer != 0; }
    const std::vector<LockInfo>& OpenLocks() const { return mLocks; }

private:
    // Pixels GL can take for this surface's format: DXT blocks of a texture
    // that cannot hold compressed images are decoded, P8 indices go through
    // palette 0, A4L4 is widened to A8L8. Without data only the GL formats are
    // worked out. False when the data goes up as it is.
    // The GL internal format the surface's pixels are kept in: the
    // format's sRGB-capable one where the renderer switches decoding and
    // encoding apart, the table's otherwise.
    unsigned StoredInternalFormat(unsigned tableFormat) const;
    bool ConvertForUpload(const BYTE* data, std::unique_ptr<BYTE[]>* converted, unsigned* internal, unsigned* format, unsigned* type,
                          bool* compressed, UINT* pitch);
    bool HasUploadTarget() const;
    GLPath ChoosePath() const;
    HRESULT InitDepthStencil();
    HRESULT InitRenderTarget();
    void DefineContainerLevel(unsigned internal, unsigned format, unsigned type, unsigned storageHint); // level 0, no data
    void AttachToFramebuffer(unsigned attachment, bool attach); // the container's level or the renderbuffer
    HRESULT ReadBackRenderTarget();
    HRESULT WriteBackRenderTarget(); // the system copy into the target, at the last unlock of a lock that may write
    void CopyDrawnImageIntoContainer();
    HRESULT MakeSystemCopy(); // of mImageSize bytes, in the shared block where there is one

    std::shared_ptr<BYTE[]> mSystemBlock; // holds mSystemCopy, alone or with the texture's other levels
    size_t mSystemOffset = 0;
    BYTE* mSystemCopy = nullptr;
    UINT mImageSize = 0;
    UINT mRowPitch = 0;
    IDirect3DBaseTexture_Mac* mContainer = nullptr;
    D3DRESOURCETYPE mContainerType = D3DRTYPE_SURFACE;
    UINT mWidth = 0, mHeight = 0;
    UINT mDrawableWidth = 0, mDrawableHeight = 0;
    unsigned mAttachment = 0;
    UINT mLevel = 0;
    bool mWindowFlag = false;
    bool mBusy = false; // a render-target read-back of this surface is in progress
    bool mCleared = true;
    bool mStale = false;
    GLPath mPath = kPathNone;
    unsigned mRenderbuffer = 0, mStencilRenderbuffer = 0;
    // The pixel-unpack buffer a level's uploads go through: each unlock sends
    // its range of the system copy into it along the GL's queue, and the
    // level goes up from it. Mapping it instead, or uploading from client
    // memory, makes the GL driver's threaded dispatch finish its queue and
    // run the call on the caller.
    unsigned mPixelBuffer = 0;
    unsigned mFaceTarget = 0;
    std::vector<LockInfo> mLocks; // last opened last
};
