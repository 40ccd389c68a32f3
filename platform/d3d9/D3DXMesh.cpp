/*
 * Builds triangle meshes on a Direct3D 9 device and draws, clones and regroups them. The create
 * functions construct an object and run InitMesh, which checks the sizes and makes the vertex
 * declaration and both buffers; the other methods rely on that having succeeded. Faces are tied to
 * subsets twice, by an id per face and by a table of face ranges, and drawing reads only the
 * table. Unlocking the ids rebuilds the table, while setting the table leaves the ids alone.
 * Optimize starts from a clone made by CloneInto and then rewrites that clone's indices, ranges
 * and vertex buffer, so the source mesh keeps its contents.
 */
#include "platform/d3d9/D3DXMesh.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/StateDefaults.h"

#include <algorithm>
#include <cstring>

const IID IID_ID3DXBaseMesh = {0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
const IID IID_ID3DXMesh = {0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};

namespace {

// System memory wins when both bits are set, and neither bit means the default pool. The caller
// passes the bits of one buffer, so the two buffers of a mesh can live in different pools.
D3DPOOL PoolOf(DWORD options, DWORD systemMemory, DWORD managed)
{
    if (options & systemMemory)
        return D3DPOOL_SYSTEMMEM;
    return (options & managed) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

// The usage both buffers take from the options, and one buffer's own bits.
DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD softwareProcessing)
{
    DWORD usage = 0;
    if (options & D3DXMESH_DONOTCLIP)
        usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS)
        usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES)
        usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES)
        usage |= D3DUSAGE_NPATCHES;
    // From here on the option bits differ per buffer. D3DXMESH_WRITEONLY is 0x440: the vertex
    // buffer call finds it through 0x040 and the index buffer call through 0x400.
    if (options & writeOnly)
        usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic)
        usage |= D3DUSAGE_DYNAMIC;
    if (options & softwareProcessing)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    return usage;
}

// Reads and writes the indices of a locked index buffer of either width.
DWORD MeshIndex(const void* data, bool wide, size_t i)
{
    // The bytes are copied out rather than read through a cast pointer, so the data needs no
    // particular alignment or type.
    if (wide) {
        DWORD v;
        std::memcpy(&v, static_cast<const BYTE*>(data) + 4 * i, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, static_cast<const BYTE*>(data) + 2 * i, 2);
    return v;
}

// The narrow form keeps only the low 16 bits, so a caller must pass values below 0x10000 when wide
// is false.
void SetMeshIndex(void* data, bool wide, size_t i, DWORD value)
{
    if (wide) {
        std::memcpy(static_cast<BYTE*>(data) + 4 * i, &value, 4);
    } else {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(static_cast<BYTE*>(data) + 2 * i, &v, 2);
    }
}

} // namespace

ID3DXMesh_Mac::ID3DXMesh_Mac(IDirect3DDevice9* device) : mDevice(device)
{
    if (mDevice)
        mDevice->AddRef();
}

// InitMesh can stop after any of its creations, so each pointer is tested on its own. The device
// goes last, after the objects made on it.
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

// Expects a newly constructed mesh, because the create calls write into the member pointers
// without releasing what they held. After a failure the mesh keeps what was already made, and the
// destructor releases it.
HRESULT ID3DXMesh_Mac::InitMesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, const D3DVERTEXELEMENT9* declaration)
{
    if (!mDevice || faces == 0 || vertices == 0)
        return D3DERR_INVALIDCALL;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    if (!wide && vertices > 0x10000)
        return D3DERR_INVALIDCALL; // a 16-bit index could not name the last vertices
    if (declaration) {
        // The length is looked for within the largest declaration there is.
        size_t length = 0;
        // The bound is tested before the element is read, so a declaration without an end element
        // is never read past MAX_FVF_DECL_SIZE.
        while (length < MAX_FVF_DECL_SIZE && declaration[length].Stream != 0xFF)
            ++length;
        if (length == 0 || length == MAX_FVF_DECL_SIZE)
            return D3DERR_INVALIDCALL;
        // The extra element is the end marker, on which the loops in CloneInto stop. As length is
        // below the maximum here, the stored copy fits the array that GetDeclaration fills.
        mDeclaration.assign(declaration, declaration + length + 1);
    } else if (FAILED(QEL::DeclarationFromFVF(fvf, &mDeclaration)) || mDeclaration.size() > MAX_FVF_DECL_SIZE) {
        return D3DERR_INVALIDCALL;
    }
    mStride = D3DXGetDeclVertexSize(mDeclaration.data(), 0);
    // The sizes are worked out in 64 bits so that the limit below can catch them. 400,000,000
    // faces with 32-bit indices need 4,800,000,000 bytes; in 32 bits that would wrap to
    // 505,032,704 and pass.
    const uint64_t vertexBytes = uint64_t{vertices} * mStride, indexBytes = uint64_t{faces} * 3 * (wide ? 4 : 2);
    if (mStride == 0 || vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    mFaces = faces;
    mVertices = vertices;
    mOptions = options;
    // Zero marks a mesh made from a declaration; Optimize uses this to choose how to clone it.
    mFVF = declaration ? 0 : fvf;
    // Each creation runs only if the one before succeeded, and the first failure is what the
    // caller gets.
    HRESULT result = mDevice->CreateVertexDeclaration(mDeclaration.data(), &mVertexDeclaration);
    if (SUCCEEDED(result))
        result = mDevice->CreateVertexBuffer(static_cast<UINT>(vertexBytes), UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), mFVF,
                                             PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &mVertexBuffer, nullptr);
    if (SUCCEEDED(result))
        result = mDevice->CreateIndexBuffer(static_cast<UINT>(indexBytes), UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
                                            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
                                            &mIndexBuffer, nullptr);
    if (SUCCEEDED(result)) {
        mAttributes.assign(faces, 0);
        mAttributeTable.assign(1, D3DXATTRIBUTERANGE{0, 0, faces, 0, vertices});
    }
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
    // A mesh without its buffers draws nothing and still reports success.
    if (!mVertexBuffer || !mIndexBuffer || !mDevice)
        return D3D_OK;
    mDevice->SetVertexDeclaration(mVertexDeclaration);
    mDevice->SetStreamSource(0, mVertexBuffer, 0, mStride);
    HRESULT result = D3D_OK;
    if (mAttributeTable.empty()) {
        // Without a table every face is drawn, in one call.
        mDevice->SetIndices(mIndexBuffer);
        result = mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mVertices, 0, mFaces);
    }
    // One id can own several ranges, as the table has one per run of faces, so the loop goes on
    // after a match. A failed draw does not stop it either; the first failure is returned at the
    // end.
    for (const D3DXATTRIBUTERANGE& range : mAttributeTable) {
        // A range is drawn only within the faces the index buffer holds.
        if (range.AttribId != attribId || range.FaceCount == 0 || range.FaceStart > mFaces || range.FaceCount > mFaces - range.FaceStart)
            continue;
        mDevice->SetIndices(mIndexBuffer);
        // Three indices per face make a range that starts at face 5 begin at index 15. The base
        // vertex is 0, so indices count from the start of the vertex buffer, not from VertexStart.
        const HRESULT drawn = mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount, range.FaceStart * 3,
                                                            range.FaceCount);
        if (SUCCEEDED(result))
            result = drawn;
    }
    // Only the declaration is cleared; the stream source and the indices stay set on the device.
    mDevice->SetVertexDeclaration(nullptr);
    return result;
}

HRESULT ID3DXMesh_Mac::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
{
    if (!declaration || mDeclaration.empty())
        return D3DERR_INVALIDCALL;
    std::copy(mDeclaration.begin(), mDeclaration.end(), declaration);
    return D3D_OK;
}

// The caller receives its own reference and has to release it. GetVertexBuffer and GetIndexBuffer
// work the same way, but fail where this one would return null with D3D_OK.
HRESULT ID3DXMesh_Mac::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

// An fvf of 0 sends CloneInto down the declaration path with a null declaration, which
// D3DXCreateMesh refuses.
HRESULT ID3DXMesh_Mac::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone)
{
    return CloneInto(options, fvf, nullptr, device, clone);
}

HRESULT ID3DXMesh_Mac::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device, ID3DXMesh** clone)
{
    return CloneInto(options, 0, declaration, device, clone);
}

HRESULT ID3DXMesh_Mac::CloneInto(DWORD options, DWORD fvf, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device, ID3DXMesh** clone)
{
    if (!clone)
        return D3DERR_INVALIDCALL;
    *clone = nullptr;
    if (!mDevice || !mVertexBuffer || !mIndexBuffer)
        return D3DERR_NOTAVAILABLE;
    ID3DXMesh* made = nullptr;
    // Going through the create functions gives the clone its own checks, so a 16-bit clone of a
    // mesh with more than 0x10000 vertices fails here.
    HRESULT result = fvf ? D3DXCreateMeshFVF(mFaces, mVertices, options, fvf, device, &made)
                         : D3DXCreateMesh(mFaces, mVertices, options, declaration, device, &made);
    if (FAILED(result))
        return result;
    // The create functions only ever make ID3DXMesh_Mac objects, so the cast holds and the clone's
    // private members can be filled directly.
    auto* copy = static_cast<ID3DXMesh_Mac*>(made);

    // Indices, in the clone's width; a face naming a vertex the mesh lacks
    // is left out as a degenerate face on vertex 0.
    const bool wide = (mOptions & D3DXMESH_32BIT) != 0, cloneWide = (copy->mOptions & D3DXMESH_32BIT) != 0;
    void* from = nullptr;
    void* to = nullptr;
    result = mIndexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY);
    if (SUCCEEDED(result)) {
        // The unlocks are nested like the locks, so a failure here still unlocks the source. The
        // failed result then skips the vertex copy and releases the clone below.
        result = copy->mIndexBuffer->Lock(0, 0, &to, 0);
        if (SUCCEEDED(result)) {
            for (size_t face = 0; face < mFaces; ++face) {
                DWORD corner[3];
                bool inside = true;
                for (size_t k = 0; k < 3; ++k) {
                    corner[k] = MeshIndex(from, wide, 3 * face + k);
                    inside = inside && corner[k] < mVertices;
                }
                // A bad face is zeroed rather than removed, which keeps the face count and so
                // keeps the copied ids and face ranges in step. Good indices fit a 16-bit clone,
                // since InitMesh limited its vertex count.
                for (size_t k = 0; k < 3; ++k)
                    SetMeshIndex(to, cloneWide, 3 * face + k, inside ? corner[k] : 0);
            }
            copy->mIndexBuffer->Unlock();
        }
        mIndexBuffer->Unlock();
    }

    // The vertex elements both layouts hold alike.
    if (SUCCEEDED(result))
        result = mVertexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY);
    if (SUCCEEDED(result)) {
        result = copy->mVertexBuffer->Lock(0, 0, &to, 0);
        if (SUCCEEDED(result)) {
            for (const D3DVERTEXELEMENT9& source : mDeclaration) {
                if (source.Stream == 0xFF)
                    break;
                if (source.Stream != 0)
                    continue;
                // Finds the first stream 0 element with the same usage and usage index. If its
                // type differs nothing is converted, and the search still ends there. Clone
                // elements without a partner are not written.
                for (const D3DVERTEXELEMENT9& target : copy->mDeclaration) {
                    if (target.Stream == 0xFF)
                        break;
                    if (target.Stream != 0 || target.Usage != source.Usage || target.UsageIndex != source.UsageIndex)
                        continue;
                    const size_t size = QEL::DeclTypeSize(source.Type);
                    // Both elements must end within their vertex: 12 bytes at offset 12 fit a
                    // 24-byte stride, but not a 20-byte one.
                    if (target.Type == source.Type && size > 0 && source.Offset + size <= mStride && target.Offset + size <= copy->mStride)
                        for (size_t v = 0; v < mVertices; ++v)
                            std::memcpy(static_cast<BYTE*>(to) + v * copy->mStride + target.Offset,
                                        static_cast<const BYTE*>(from) + v * mStride + source.Offset, size);
                    break;
                }
            }
            copy->mVertexBuffer->Unlock();
        }
        mVertexBuffer->Unlock();
    }
    if (SUCCEEDED(result)) {
        copy->mAttributeTable = mAttributeTable;
        copy->mAttributes = mAttributes;
        *clone = copy;
        return D3D_OK;
    }
    copy->Release();
    return result;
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

// Offset and size 0 lock the whole buffer.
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

// On input *size is the room in table; on output it is the full count, even if fewer were copied.
// With 5 ranges and *size 3, three are copied and *size becomes 5. A null table just asks for the
// count.
HRESULT ID3DXMesh_Mac::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size)
{
    if (!size)
        return D3DERR_INVALIDCALL;
    if (table)
        std::copy_n(mAttributeTable.begin(), std::min<size_t>(*size, mAttributeTable.size()), table);
    *size = static_cast<DWORD>(mAttributeTable.size());
    return D3D_OK;
}

// The pointer leads straight into the mesh's own ids, so changes count at once, but DrawSubset
// sees them only after the unlock has rebuilt the table.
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
    // The table becomes the runs of neighbouring faces with the same id.
    if (mFaces > 0) {
        // Ids 0, 0, 1, 1, 0 give three ranges: id 0 from face 0 with 2 faces, id 1 from face 2
        // with 2, and id 0 from face 4 with 1. Any table set through SetAttributeTable is lost,
        // and every range spans all vertices again.
        mAttributeTable.clear();
        for (DWORD face = 0; face < mFaces; ++face) {
            if (face == 0 || mAttributes[face] != mAttributes[face - 1])
                mAttributeTable.push_back(D3DXATTRIBUTERANGE{mAttributes[face], face, 0, 0, mVertices});
            ++mAttributeTable.back().FaceCount;
        }
    }
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* vertexRemap, ID3DXMesh** optimized)
{
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (!optimized)
        return D3DERR_INVALIDCALL;
    *optimized = nullptr;
    if (!mDevice)
        return D3DERR_NOTAVAILABLE;
    ID3DXMesh* made = nullptr;
    // Options 0 give the clone 16-bit indices and default-pool buffers, whatever this mesh was
    // made with.
    HRESULT result = CloneInto(0, mFVF, mFVF ? nullptr : mDeclaration.data(), mDevice, &made);
    if (FAILED(result))
        return result;
    auto* copy = static_cast<ID3DXMesh_Mac*>(made);
    std::vector<DWORD> remap;
    // With one range or none there is nothing to separate, so the vertices stay in place and the
    // remap is the identity.
    if (copy->mAttributeTable.size() <= 1) {
        for (DWORD v = 0; v < mVertices; ++v)
            remap.push_back(v);
    } else {
        const bool wide = (copy->mOptions & D3DXMESH_32BIT) != 0;
        void* indices = nullptr;
        result = copy->mIndexBuffer->Lock(0, 0, &indices, 0);
        std::vector<std::vector<DWORD>> used(copy->mAttributeTable.size());
        if (SUCCEEDED(result)) {
            DWORD faces = 0;
            // Say range 0 uses vertices 0, 1, 2, 3 and range 1 uses 2, 3, 4. The remap becomes 0,
            // 1, 2, 3, 2, 3, 4, and range 1 gets VertexStart 4 and VertexCount 3. Its old index 3
            // is at position 1 of its sorted list, so it is rewritten as 5.
            for (size_t r = 0; r < copy->mAttributeTable.size(); ++r) {
                D3DXATTRIBUTERANGE& range = copy->mAttributeTable[r];
                for (size_t i = size_t(range.FaceStart) * 3; i < (size_t(range.FaceStart) + range.FaceCount) * 3; ++i)
                    used[r].push_back(MeshIndex(indices, wide, i));
                std::sort(used[r].begin(), used[r].end());
                used[r].erase(std::unique(used[r].begin(), used[r].end()), used[r].end());
                range.VertexStart = DWORD(remap.size());
                range.VertexCount = DWORD(used[r].size());
                remap.insert(remap.end(), used[r].begin(), used[r].end());
                faces = std::max(faces, range.FaceStart + range.FaceCount);
                // Each face of the range now names its vertex in the range's run.
                for (size_t i = size_t(range.FaceStart) * 3; i < (size_t(range.FaceStart) + range.FaceCount) * 3; ++i) {
                    const DWORD old = MeshIndex(indices, wide, i);
                    SetMeshIndex(indices, wide, i, range.VertexStart + DWORD(std::lower_bound(used[r].begin(), used[r].end(), old) - used[r].begin()));
                }
            }
            copy->mIndexBuffer->Unlock();
            // Faces after the end of the furthest range belong to no subset and are no longer
            // counted.
            copy->mFaces = faces;
        }
        // The new vertex buffer, with this mesh's usage, pool and format.
        D3DVERTEXBUFFER_DESC desc{};
        IDirect3DVertexBuffer9* vertices = nullptr;
        if (SUCCEEDED(result))
            result = mVertexBuffer->GetDesc(&desc);
        // The remap is empty when no range has a face; the call then fails before asking for a
        // buffer of 0 bytes.
        if (SUCCEEDED(result) && remap.empty())
            result = D3DERR_INVALIDCALL;
        if (SUCCEEDED(result))
            result = mDevice->CreateVertexBuffer(UINT(remap.size() * mStride), desc.Usage, desc.FVF, desc.Pool, &vertices, nullptr);
        void* from = nullptr;
        void* to = nullptr;
        // The conditions also assign result, so a failed lock reaches the clean-up below.
        if (SUCCEEDED(result) && SUCCEEDED(result = copy->mVertexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY))) {
            if (SUCCEEDED(result = vertices->Lock(0, 0, &to, 0))) {
                // Whole vertices are copied at this mesh's stride, which the clone shares because
                // it was made from the same FVF or declaration.
                for (size_t v = 0; v < remap.size(); ++v)
                    std::memcpy(static_cast<BYTE*>(to) + v * mStride, static_cast<const BYTE*>(from) + size_t(remap[v]) * mStride, mStride);
                vertices->Unlock();
            }
            copy->mVertexBuffer->Unlock();
        }
        if (SUCCEEDED(result)) {
            copy->mVertexBuffer->Release();
            copy->mVertexBuffer = vertices;
            copy->mVertices = DWORD(remap.size());
        } else {
            if (vertices)
                vertices->Release();
            copy->Release();
            return result;
        }
    }
    if (vertexRemap)
        *vertexRemap = new ID3DXBuffer_Mac(remap.data(), DWORD(remap.size() * sizeof(DWORD)));
    *optimized = copy;
    return D3D_OK;
}

// The whole table is checked before anything is stored, so a refused one leaves the old table in
// force. Size 0 empties the table, after which DrawSubset draws all faces for any id.
HRESULT ID3DXMesh_Mac::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size)
{
    if (!table && size != 0)
        return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i) {
        const D3DXATTRIBUTERANGE& r = table[i];
        // Comparing the count with what remains avoids a sum that could wrap. With 10 faces, start
        // 4 and count 0xFFFFFFFE would add up to 2 and pass, but the count is compared with 6 and
        // refused.
        if (r.FaceStart > mFaces || r.FaceCount > mFaces - r.FaceStart || r.VertexStart > mVertices ||
            r.VertexCount > mVertices - r.VertexStart)
            return D3DERR_INVALIDCALL;
    }
    mAttributeTable.assign(table, table + size);
    return D3D_OK;
}

namespace {

// A failed mesh is released and null is stored in its place. Without a mesh pointer a successful
// one is released too, so the call then only reports whether creation works.
HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, DWORD fvf, IDirect3DDevice9* device,
                   LPD3DXMESH* mesh)
{
    auto* made = new ID3DXMesh_Mac(device);
    const HRESULT result = made->InitMesh(faces, vertices, options, fvf, declaration);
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
    // Refused here because InitMesh takes a null declaration to mean that the layout comes from
    // the FVF.
    if (!declaration) {
        if (mesh)
            *mesh = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return CreateMesh(faces, vertices, options, declaration, 0, device, mesh);
}
