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
    QEL::BufferStore& Store() { return mStore; }
    UINT IndexSize() const { return Format() == D3DFMT_INDEX32 ? 4 : 2; }
    // True when each of the count indices from startIndex names one of the
    // numVertices vertices from minVertex; the range must lie in the buffer.
    bool IndicesWithin(UINT startIndex, UINT count, UINT minVertex, UINT numVertices) const;

private:
    // The smallest and largest index of the ranges drawn last: a static
    // mesh drawn every frame is scanned once per write of its indices.
    struct RangeBounds {
        unsigned writes;
        UINT start, count, low, high;
    };

    QEL::BufferStore mStore;
    mutable RangeBounds mBounds[4] = {};
    mutable unsigned mNextBounds = 0;
};
