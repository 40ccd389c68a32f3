// Index buffers: 16- or 32-bit indices in a system copy and, with vertex
// buffer objects, a GL_ELEMENT_ARRAY_BUFFER.
#pragma once

#include "platform/d3d9/BufferStore.h"
#include "platform/d3d9/DeviceDependent.h"

class IDirect3DIndexBuffer_Mac : public IDirect3DResource_Mac, public IDirect3DIndexBuffer9 {
public:
    IDirect3DIndexBuffer_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DIndexBuffer_Mac() override; // unbinds itself from the device first

    HRESULT Init(UINT length);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return mStore.Lock(Device(), offset, size, data, flags); }
    HRESULT Unlock() override { return mStore.Unlock(Device()); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const QEL::BufferStore& Store() const { return mStore; }
    UINT IndexSize() const { return Format() == D3DFMT_INDEX32 ? 4 : 2; }

private:
    QEL::BufferStore mStore;
};
