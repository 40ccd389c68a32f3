// Vertex buffers: bytes in a system copy and, with vertex buffer objects, a
// GL_ARRAY_BUFFER; and the element layout of the stream the buffer is bound
// to, derived from the current FVF or declaration, with the offsets the
// fixed-function vertex arrays need.
#pragma once

#include "platform/d3d9/BufferStore.h"
#include "platform/d3d9/DeviceDependent.h"

#include <vector>

class IDirect3DVertexDeclaration_Mac;

// Where the fixed-function inputs sit in one vertex; -1 when absent.
struct QELVertexLayout {
    int position = -1;        // POSITION 0, FLOAT3
    int positionT = -1;       // POSITIONT 0, FLOAT4
    int normal = -1;
    int diffuse = -1;         // COLOR 0
    int specular = -1;        // any other COLOR
    BYTE diffuseType = D3DDECLTYPE_D3DCOLOR, specularType = D3DDECLTYPE_D3DCOLOR; // their D3DDECLTYPEs
    int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texCoordSize[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // 1..4 floats
};

class IDirect3DVertexBuffer_Mac : public IDirect3DResource_Mac, public IDirect3DVertexBuffer9 {
public:
    IDirect3DVertexBuffer_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DPOOL pool);
    ~IDirect3DVertexBuffer_Mac() override; // empties the device's streams that hold it

    HRESULT Init(UINT length, DWORD fvf);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_RESOURCE_MAC_FORWARD
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return mStore.Lock(Device(), offset, size, data, flags); }
    HRESULT Unlock() override { return mStore.Unlock(Device()); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    // Derives the layout for an FVF (non-zero) or a declaration and stream;
    // true when it had to be derived anew.
    bool SetLayout(DWORD fvf, const IDirect3DVertexDeclaration_Mac* declaration, UINT stream);
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return mElements; } // end element included
    const QELVertexLayout& Layout() const { return mLayout; }

    const QEL::BufferStore& Store() const { return mStore; }
    QEL::BufferStore& Store() { return mStore; }

private:
    QEL::BufferStore mStore;
    DWORD mFVF = 0;
    uint64_t mDeclarationSerial = 0; // of the declaration the layout came from (0: none); it may be gone
    UINT mStream = 0;
    std::vector<D3DVERTEXELEMENT9> mElements;
    QELVertexLayout mLayout;
};
