/*
 * Ties each object to its device through one pointer, mDevice, that gates all contact with it.
 * Constructors register the object and destructors unregister it, both only while that pointer is
 * set, and GetDevice fails once DetachDevice has cleared it. Private data and priority live in the
 * resource itself, so they keep working after a detach.
 */
#include "platform/d3d9/DeviceDependent.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <cstring>

namespace {

// The device's interface, AddRef'ed; null and D3DERR_INVALIDCALL once detached.
HRESULT HandOutDevice(IDirect3DDevice_Mac* device, IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    if (!device) {
        *out = nullptr;
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *out = static_cast<IDirect3DDevice9*>(device);
    return D3D_OK;
}

} // namespace

HRESULT QEL::QueryOwnInterface(IUnknown* published, REFIID own, REFIID asked, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (asked != IID_IUnknown && asked != own)
        return E_NOINTERFACE;
    *object = published;
    published->AddRef();
    return S_OK;
}

IDirect3DDeviceDependent_QEL::IDirect3DDeviceDependent_QEL(IDirect3DDevice_Mac* device) : mDevice(device)
{
    // Runs before any derived constructor, so a virtual call made on the object during
    // registration would reach this base's version.
    if (mDevice)
        mDevice->RegisterDependent(this, true);
}

IDirect3DDeviceDependent_QEL::~IDirect3DDeviceDependent_QEL()
{
    // Null after DetachDevice, so an object that outlives its device makes no call into it.
    if (mDevice)
        mDevice->RegisterDependent(this, false);
}

HRESULT IDirect3DDeviceDependent_QEL::GetDevice(IDirect3DDevice9** device) { return HandOutDevice(mDevice, device); }

IDirect3DResource_Mac::IDirect3DResource_Mac(IDirect3DDevice_Mac* device, D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : mDevice(device), mType(type), mUsage(usage), mFormat(format), mPool(pool)
{
    if (mDevice)
        mDevice->RegisterResource(this, true);
}

IDirect3DResource_Mac::~IDirect3DResource_Mac()
{
    if (mDevice)
        mDevice->RegisterResource(this, false);
}

HRESULT IDirect3DResource_Mac::ResourceGetDevice(IDirect3DDevice9** device) { return HandOutDevice(mDevice, device); }

bool IDirect3DResource_Mac::GuidLess::operator()(const GUID& a, const GUID& b) const
{
    // Byte order, not numeric order; the map only needs it to be consistent.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

HRESULT IDirect3DResource_Mac::ResourceSetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD)
{
    if (!data && size != 0)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(data);
    // Replaces any earlier data under this GUID. Null with size 0 stores an empty entry, which a
    // later get still finds.
    mPrivateData[guid].assign(bytes, bytes + size);
    return D3D_OK;
}

HRESULT IDirect3DResource_Mac::ResourceGetPrivateData(REFGUID guid, void* data, DWORD* size)
{
    const auto found = mPrivateData.find(guid);
    if (!size || found == mPrivateData.end())
        return D3DERR_NOTAVAILABLE;
    const auto stored = static_cast<DWORD>(found->second.size());
    // With 16 bytes stored, a null buffer gets size 16 and D3D_OK; an 8-byte buffer gets size 16
    // and D3DERR_INVALIDCALL, with nothing copied.
    if (!data || *size < stored) {
        *size = stored;
        return data ? D3DERR_INVALIDCALL : D3D_OK;
    }
    std::memcpy(data, found->second.data(), stored);
    *size = stored;
    return D3D_OK;
}

HRESULT IDirect3DResource_Mac::ResourceFreePrivateData(REFGUID guid)
{
    return mPrivateData.erase(guid) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

DWORD IDirect3DResource_Mac::ResourceSetPriority(DWORD priority)
{
    // mPriority thus stays 0 outside the managed pool, and ResourceGetPriority agrees.
    if (mPool != D3DPOOL_MANAGED)
        return 0; // only managed resources have a priority
    const DWORD previous = mPriority;
    mPriority = priority;
    return previous;
}
