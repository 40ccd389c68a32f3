// The part every texture shares: its size, mip levels and level of detail,
// the GL texture object with the parameters last set on it, and the flags
// the drawing code reads (non-power-of-two, depth, stored bottom row first).
// The texture classes derive from it and from their published interface.
#pragma once

#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/GLStateCache.h"

class IDirect3DSurface_Mac;

class IDirect3DBaseTexture_Mac : public IDirect3DResource_Mac {
public:
    IDirect3DBaseTexture_Mac(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Empties every device stage that still holds the texture, then deletes its GL texture.
    ~IDirect3DBaseTexture_Mac() override;

    DWORD BaseSetLOD(DWORD lod);  // managed textures only; returns the previous LOD
    DWORD BaseGetLOD() const { return Pool() == D3DPOOL_MANAGED ? mLOD : 0; }
    DWORD BaseGetLevelCount() const { return mLevelCount; }
    HRESULT BaseSetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter); // point or linear
    D3DTEXTUREFILTERTYPE BaseGetAutoGenFilterType() const { return mAutoGenFilter; }
    // Rebuilds the GL levels below level 0 from it when the texture makes its own sublevels.
    void BaseGenerateMipSubLevels();
    // D3DUSAGE_AUTOGENMIPMAP: one level to the program, a whole GL mip chain below it.
    bool GeneratesMipmaps() const { return mGLMipLevels > mLevelCount; }
    UINT GLMipLevels() const { return mGLMipLevels; } // the levels GL samples

    // Binds the GL texture to its target on the device's active unit.
    virtual void BindTexture();

    // Direct3D takes every level below level 0 as changed with it: a
    // program may write them through level 0's lock, where their system
    // copies follow it. Levels not uploaded of their own since go up before
    // the next draw.
    virtual void MarkSublevelsStale(const IDirect3DSurface_Mac* levelZero) { (void)levelZero; }
    bool HasStaleSublevels() const { return mStaleSublevels; }
    virtual void UploadStaleSublevels() { mStaleSublevels = false; }

    UINT Width() const { return mWidth; }
    UINT Height() const { return mHeight; }
    UINT Depth() const { return mDepth; }
    unsigned GLTarget() const { return mTarget; }
    unsigned GLName() const { return mName; } // 0 while none exists
    QELTexParamCache& TexParams() { return mParams; }
    bool IsNPOT() const { return mNPOT; }
    bool IsDepthTexture() const { return mDepthTexture; }
    bool IsFlipped() const { return mFlipped; }
    DWORD StorageMode() const { return mStorageMode; }
    void SetFlipped(bool flipped) { mFlipped = flipped; } // a render-target or depth level was set up bottom row first

protected:
    // For the texture classes as they set their GL object up.
    void SetSize(UINT width, UINT height, UINT depth, UINT levels);
    void SetGLMipLevels(UINT levels) { mGLMipLevels = levels; } // more than the level count for generated sublevels
    void SetGLTexture(unsigned target, unsigned name); // takes ownership of the name
    void SetFlags(bool npot, bool depthTexture, bool flipped);
    bool mStaleSublevels = false; // some level below level 0 waits for its upload

private:
    UINT mWidth = 0, mHeight = 0, mDepth = 1;
    UINT mLevelCount = 0;
    UINT mGLMipLevels = 0;
    D3DTEXTUREFILTERTYPE mAutoGenFilter = D3DTEXF_LINEAR;
    DWORD mLOD = 0;
    unsigned mTarget;
    unsigned mName = 0;
    QELTexParamCache mParams;
    bool mNPOT = false;
    bool mDepthTexture = false;
    DWORD mStorageMode = 0;
    bool mFlipped = false;
};

// Forwards the published IDirect3DBaseTexture9 methods to the texture base.
#define QEL_BASETEXTURE_MAC_FORWARD                                                                                    \
    DWORD SetLOD(DWORD lod) override { return BaseSetLOD(lod); }                                                      \
    DWORD GetLOD() override { return BaseGetLOD(); }                                                                   \
    DWORD GetLevelCount() override { return BaseGetLevelCount(); }                                                     \
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override { return BaseSetAutoGenFilterType(filter); }   \
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return BaseGetAutoGenFilterType(); }                        \
    void GenerateMipSubLevels() override { BaseGenerateMipSubLevels(); }
