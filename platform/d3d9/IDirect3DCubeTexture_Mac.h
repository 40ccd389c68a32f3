// Cube textures: one GL cube-map texture whose six faces keep their mip
// levels as surfaces, each uploading into its face of the GL texture on
// unlock, exactly as the levels of a 2D texture do.
#pragma once

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"

#include <array>
#include <vector>

class IDirect3DSurface_Mac;

class IDirect3DCubeTexture_Mac : public IDirect3DBaseTexture_Mac, public IDirect3DCubeTexture9 {
public:
    IDirect3DCubeTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DCubeTexture_Mac() override; // face levels still referenced elsewhere live on without container

    // D3DERR_NOTAVAILABLE for an edge that is not a power of two where such textures are not in use.
    HRESULT Init(UINT edge, UINT levels);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    QEL_BASETEXTURE_MAC_FORWARD
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; } // every unlock uploads its level

    IDirect3DSurface_Mac* Level(D3DCUBEMAP_FACES face, UINT level) const;
    void MarkSublevelsStale(const IDirect3DSurface_Mac* levelZero) override; // of levelZero's face
    void UploadStaleSublevels() override;

private:
    std::array<std::vector<IDirect3DSurface_Mac*>, 6> mFaces; // +X, -X, +Y, -Y, +Z, -Z; one reference each
};
