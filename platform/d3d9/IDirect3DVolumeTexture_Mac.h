// Volume textures: one GL 3D texture without surfaces. Each level keeps a
// block of its own, made at its first LockBox; UnlockBox uploads the whole
// level. IDirect3DVolume_Mac is a handle on one level.
#pragma once

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"

#include <memory>
#include <vector>

class IDirect3DVolumeTexture_Mac : public IDirect3DBaseTexture_Mac, public IDirect3DVolumeTexture9 {
public:
    IDirect3DVolumeTexture_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    // levels as given (0: none; there is no full-chain rule); render-target usage is refused.
    HRESULT Init(UINT width, UINT height, UINT depth, UINT levels);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    QEL_BASETEXTURE_MAC_FORWARD
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT GetVolumeLevel(UINT level, IDirect3DVolume9** volume) override; // a new handle each call
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; } // every unlock uploads its level

    HRESULT UploadLevel(UINT level);
    const uint8_t* LevelBlock(UINT level) const { return level < mBlocks.size() ? mBlocks[level].get() : nullptr; }

private:
    // Bytes of one pixel, or of one 4 x 4 block (compressed); 0 for formats volumes do not take.
    uint32_t UnitBytes(bool* compressed) const;
    void LevelSize(UINT level, UINT* width, UINT* height, UINT* depth) const;

    std::vector<std::unique_ptr<uint8_t[]>> mBlocks; // null until the level's first lock
    std::vector<DWORD> mLockFlags;                   // of each level's most recent lock
};

// One level of a volume texture. It keeps its texture alive while it lives.
class IDirect3DVolume_Mac : public IUnknown_Mac, public IDirect3DVolume9, public IDirect3DDeviceDependent_QEL {
public:
    enum Kind : DWORD { kStandalone = 2, kTextureLevel = 4 };

    explicit IDirect3DVolume_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DVolume_Mac() override;

    // A standalone volume (kind 2) is refused.
    HRESULT Init(IDirect3DVolumeTexture_Mac* container, Kind kind, UINT width, UINT height, UINT depth, UINT level);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox() override;

private:
    IDirect3DVolumeTexture_Mac* mContainer = nullptr; // one reference
    Kind mKind = kStandalone;
    UINT mWidth = 0, mHeight = 0, mDepth = 0;
    UINT mLevel = 0;
};
