// Objects tied to a device's GL context: the device-dependent mix-in
// (shaders, declarations, state blocks, queries, swap chains) and the
// resource base (textures, surfaces, buffers). Both register with their
// device for as long as both live; registration holds a device reference,
// and a destroyed device detaches whatever is still registered.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <map>
#include <vector>

class IDirect3DDevice_Mac;

namespace QEL {
// QueryInterface of an object with one published interface: IID_IUnknown and
// that interface give the interface pointer with a reference added; anything
// else E_NOINTERFACE with null.
HRESULT QueryOwnInterface(IUnknown* published, REFIID own, REFIID asked, void** object);
} // namespace QEL

class IDirect3DDeviceDependent_QEL {
public:
    explicit IDirect3DDeviceDependent_QEL(IDirect3DDevice_Mac* device);
    virtual ~IDirect3DDeviceDependent_QEL();
    IDirect3DDeviceDependent_QEL(const IDirect3DDeviceDependent_QEL&) = delete;
    IDirect3DDeviceDependent_QEL& operator=(const IDirect3DDeviceDependent_QEL&) = delete;

    // The device's interface, AddRef'ed; D3DERR_INVALIDCALL with null once detached.
    virtual HRESULT GetDevice(IDirect3DDevice9** device);
    virtual void OnProgramDeleted(unsigned /*program*/) {} // the linked-program cache deleted this GL program

    IDirect3DDevice_Mac* Device() const { return mDevice; }
    void DetachDevice() { mDevice = nullptr; }

private:
    IDirect3DDevice_Mac* mDevice;
};

// The common part of every resource: device link, priority, private data
// and type. Classes derive from it and from their published interface.
class IDirect3DResource_Mac : public IUnknown_Mac {
public:
    IDirect3DResource_Mac(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DResource_Mac() override;

    IDirect3DDevice_Mac* Device() const { return mDevice; }
    void DetachDevice() { mDevice = nullptr; }

    HRESULT ResourceGetDevice(IDirect3DDevice9** device);
    HRESULT ResourceSetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT ResourceGetPrivateData(REFGUID guid, void* data, DWORD* size);
    HRESULT ResourceFreePrivateData(REFGUID guid);
    DWORD ResourceSetPriority(DWORD priority);
    DWORD ResourceGetPriority() const { return mPriority; }
    virtual void ResourcePreLoad() {} // nothing; 2D textures draw with themselves once

    DWORD Usage() const { return mUsage; }
    D3DFORMAT Format() const { return mFormat; }
    D3DPOOL Pool() const { return mPool; }
    D3DRESOURCETYPE Type() const { return mType; }

private:
    struct GuidLess {
        bool operator()(const GUID& a, const GUID& b) const;
    };

    IDirect3DDevice_Mac* mDevice;
    D3DRESOURCETYPE mType;
    DWORD mUsage;
    D3DFORMAT mFormat;
    D3DPOOL mPool;
    DWORD mPriority = 0;
    std::map<GUID, std::vector<BYTE>, GuidLess> mPrivateData;
};

// Forwards the published IDirect3DResource9 methods to the resource base.
#define QEL_RESOURCE_MAC_FORWARD                                                                                       \
    HRESULT GetDevice(IDirect3DDevice9** device) override { return ResourceGetDevice(device); }                         \
    HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override                            \
    {                                                                                                                  \
        return ResourceSetPrivateData(guid, data, size, flags);                                                        \
    }                                                                                                                  \
    HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) override { return ResourceGetPrivateData(guid, data, size); } \
    HRESULT FreePrivateData(REFGUID guid) override { return ResourceFreePrivateData(guid); }                            \
    DWORD SetPriority(DWORD priority) override { return ResourceSetPriority(priority); }                               \
    DWORD GetPriority() override { return ResourceGetPriority(); }                                                     \
    void PreLoad() override { ResourcePreLoad(); }                                                                     \
    D3DRESOURCETYPE GetType() override { return Type(); }
