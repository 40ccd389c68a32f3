// 2D textures: one GL texture (GL_TEXTURE_2D with a mip chain, or a
// single-level rectangle texture for sizes the hardware cannot mip) whose
// levels are surfaces that keep their pixels and upload them on unlock.
#pragma once

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"

#include <vector>

class IDirect3DSurface_Mac;

class IDirect3DTexture_Mac : public IDirect3DBaseTexture_Mac, public IDirect3DTexture9 {
public:
    IDirect3DTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DTexture_Mac() override; // levels still referenced elsewhere live on without container

    HRESULT Init(UINT width, UINT height, UINT levels);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    QEL_BASETEXTURE_MAC_FORWARD
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; } // every unlock uploads its level
    // Makes the driver take the texture into video memory by drawing a small
    // quad with it; the device's stage 0, four render states and shaders are put back.
    void ResourcePreLoad() override;

    IDirect3DSurface_Mac* Level(UINT level) const { return level < mLevels.size() ? mLevels[level] : nullptr; }
    void MarkSublevelsStale(const IDirect3DSurface_Mac* levelZero) override;
    void UploadStaleSublevels() override;

private:
    std::vector<IDirect3DSurface_Mac*> mLevels; // one reference each
};

// The number of levels of a full chain: the smallest n >= 1 with both sizes shifted by n at 0.
UINT FullMipChain(UINT width, UINT height, UINT depth = 0);
