#include "platform/d3d9/D3DXMesh.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/StateDefaults.h"

#include <algorithm>
#include <cstring>

const IID IID_ID3DXBaseMesh = {0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
const IID IID_ID3DXMesh = {0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};

namespace {

D3DPOOL PoolOf(DWORD options, DWORD systemMemory, DWORD managed)
{
    if (options & systemMemory)
        return D3DPOOL_SYSTEMMEM;
    return (options & managed) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic)
{
    return ((options & writeOnly) ? DWORD{D3DUSAGE_WRITEONLY} : 0u) | ((options & dynamic) ? DWORD{D3DUSAGE_DYNAMIC} : 0u);
}

} // namespace

ID3DXMesh_Mac::ID3DXMesh_Mac(IDirect3DDevice_Mac* device) : mDevice(device)
{
    if (mDevice)
        mDevice->AddRef();
}

ID3DXMesh_Mac::~ID3DXMesh_Mac()
{
    if (mVertexDeclaration)
        mVertexDeclaration->Release();
    if (mVertexBuffer)
        mVertexBuffer->Release();
    if (mIndexBuffer)
        mIndexBuffer->Release();
    if (mDevice)
        mDevice->Release();
}

HRESULT ID3DXMesh_Mac::Init(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, DWORD fvf)
{
    if (!mDevice || faces == 0 || vertices == 0)
        return D3DERR_INVALIDCALL;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    if (!wide && vertices > 0x10000)
        return D3DERR_INVALIDCALL; // a 16-bit index could not name the last vertices
    if (declaration) {
        // The length is looked for within the largest declaration there is.
        size_t length = 0;
        while (length < MAX_FVF_DECL_SIZE && declaration[length].Stream != 0xFF)
            ++length;
        if (length == 0 || length == MAX_FVF_DECL_SIZE)
            return D3DERR_INVALIDCALL;
        mDeclaration.assign(declaration, declaration + length + 1);
    } else if (FAILED(QEL::DeclarationFromFVF(fvf, &mDeclaration)) || mDeclaration.size() > MAX_FVF_DECL_SIZE) {
        return D3DERR_INVALIDCALL;
    }
    mStride = D3DXGetDeclVertexSize(mDeclaration.data(), 0);
    const uint64_t vertexBytes = uint64_t{vertices} * mStride, indexBytes = uint64_t{faces} * 3 * (wide ? 4 : 2);
    if (mStride == 0 || vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    mFaces = faces;
    mVertices = vertices;
    mOptions = options;
    mFVF = declaration ? 0 : fvf;
    HRESULT result = mDevice->CreateVertexDeclaration(mDeclaration.data(), &mVertexDeclaration);
    if (SUCCEEDED(result))
        result = mDevice->CreateVertexBuffer(static_cast<UINT>(vertexBytes), UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), mFVF,
                                             PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &mVertexBuffer, nullptr);
    if (SUCCEEDED(result))
        result = mDevice->CreateIndexBuffer(static_cast<UINT>(indexBytes), UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
                                            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
                                            &mIndexBuffer, nullptr);
    if (SUCCEEDED(result))
        mAttributes.assign(faces, 0);
    return result;
}

HRESULT ID3DXMesh_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (interfaceId == IID_IUnknown || interfaceId == IID_ID3DXBaseMesh || interfaceId == IID_ID3DXMesh) {
        *object = static_cast<ID3DXMesh*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT ID3DXMesh_Mac::DrawSubset(DWORD attribId)
{
    if (!mVertexBuffer || !mIndexBuffer)
        return D3DERR_INVALIDCALL;
    mDevice->SetStreamSource(0, mVertexBuffer, 0, mStride);
    mDevice->SetIndices(mIndexBuffer);
    if (mFVF)
        mDevice->SetFVF(mFVF);
    else
        mDevice->SetVertexDeclaration(mVertexDeclaration);
    HRESULT result = D3D_OK;
    if (!mAttributeTable.empty()) {
        for (const D3DXATTRIBUTERANGE& range : mAttributeTable) {
            if (range.AttribId == attribId && range.FaceCount != 0 && SUCCEEDED(result))
                result = mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount, range.FaceStart * 3,
                                                       range.FaceCount);
        }
        return result;
    }
    // Without a table, each run of neighbouring faces of the subset is one draw.
    for (DWORD face = 0; face < mFaces && SUCCEEDED(result);) {
        if (mAttributes[face] != attribId) {
            ++face;
            continue;
        }
        DWORD end = face;
        while (end < mFaces && mAttributes[end] == attribId)
            ++end;
        result = mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mVertices, face * 3, end - face);
        face = end;
    }
    return result;
}

HRESULT ID3DXMesh_Mac::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
{
    if (!declaration || mDeclaration.empty())
        return D3DERR_INVALIDCALL;
    std::copy(mDeclaration.begin(), mDeclaration.end(), declaration);
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::CloneMeshFVF(DWORD, DWORD, IDirect3DDevice9*, ID3DXMesh** clone)
{
    if (clone)
        *clone = nullptr;
    return E_NOTIMPL;
}

HRESULT ID3DXMesh_Mac::CloneMesh(DWORD, const D3DVERTEXELEMENT9*, IDirect3DDevice9*, ID3DXMesh** clone)
{
    if (clone)
        *clone = nullptr;
    return E_NOTIMPL;
}

HRESULT ID3DXMesh_Mac::GetVertexBuffer(IDirect3DVertexBuffer9** buffer)
{
    if (!buffer || !mVertexBuffer)
        return D3DERR_INVALIDCALL;
    *buffer = mVertexBuffer;
    mVertexBuffer->AddRef();
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::GetIndexBuffer(IDirect3DIndexBuffer9** buffer)
{
    if (!buffer || !mIndexBuffer)
        return D3DERR_INVALIDCALL;
    *buffer = mIndexBuffer;
    mIndexBuffer->AddRef();
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::LockVertexBuffer(DWORD flags, LPVOID* data)
{
    return mVertexBuffer ? mVertexBuffer->Lock(0, 0, data, flags) : D3DERR_INVALIDCALL;
}

HRESULT ID3DXMesh_Mac::UnlockVertexBuffer() { return mVertexBuffer ? mVertexBuffer->Unlock() : D3DERR_INVALIDCALL; }

HRESULT ID3DXMesh_Mac::LockIndexBuffer(DWORD flags, LPVOID* data)
{
    return mIndexBuffer ? mIndexBuffer->Lock(0, 0, data, flags) : D3DERR_INVALIDCALL;
}

HRESULT ID3DXMesh_Mac::UnlockIndexBuffer() { return mIndexBuffer ? mIndexBuffer->Unlock() : D3DERR_INVALIDCALL; }

HRESULT ID3DXMesh_Mac::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size)
{
    if (!size)
        return D3DERR_INVALIDCALL;
    if (table)
        std::copy_n(mAttributeTable.begin(), std::min<size_t>(*size, mAttributeTable.size()), table);
    *size = static_cast<DWORD>(mAttributeTable.size());
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::LockAttributeBuffer(DWORD, DWORD** data)
{
    if (!data || mAttributes.empty())
        return D3DERR_INVALIDCALL;
    ++mAttributeLocks;
    *data = mAttributes.data();
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::UnlockAttributeBuffer()
{
    if (mAttributeLocks == 0)
        return D3DERR_INVALIDCALL;
    --mAttributeLocks;
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* vertexRemap, ID3DXMesh** optimized)
{
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (optimized)
        *optimized = nullptr;
    return E_NOTIMPL;
}

HRESULT ID3DXMesh_Mac::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size)
{
    if (!table && size != 0)
        return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i) {
        const D3DXATTRIBUTERANGE& r = table[i];
        if (r.FaceStart > mFaces || r.FaceCount > mFaces - r.FaceStart || r.VertexStart > mVertices ||
            r.VertexCount > mVertices - r.VertexStart)
            return D3DERR_INVALIDCALL;
    }
    mAttributeTable.assign(table, table + size);
    return D3D_OK;
}

namespace {

HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, DWORD fvf, IDirect3DDevice9* device,
                   LPD3DXMESH* mesh)
{
    auto* made = new ID3DXMesh_Mac(dynamic_cast<IDirect3DDevice_Mac*>(device));
    const HRESULT result = made->Init(faces, vertices, options, declaration, fvf);
    if (FAILED(result)) {
        made->Release();
        made = nullptr;
    }
    if (mesh)
        *mesh = made;
    else if (made)
        made->Release();
    return result;
}

} // namespace

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device, LPD3DXMESH* mesh)
{
    return CreateMesh(faces, vertices, options, nullptr, fvf, device, mesh);
}

HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                       LPD3DXMESH* mesh)
{
    if (!declaration) {
        if (mesh)
            *mesh = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return CreateMesh(faces, vertices, options, declaration, 0, device, mesh);
}
