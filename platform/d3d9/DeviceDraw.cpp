// Drawing: the two vertex streams, the FVF or declaration in force, the four
// draw calls, the conventional GL vertex arrays of a draw (or the generic
// attributes of a vertex shader) and the immediate-mode path of
// pre-transformed vertices.
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/D3DXDeclarations.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/IDirect3DIndexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"
#include "platform/d3d9/IDirect3DVertexShader_Mac.h"
#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// GL mode and vertex (or index) count of a primitive type; false for types
// outside the table.
bool PrimitiveOf(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode, UINT* count)
{
    switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS, *count = primitives; return true;
    case D3DPT_LINELIST: *mode = GL_LINES, *count = 2 * primitives; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP, *count = primitives + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES, *count = 3 * primitives; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP, *count = primitives + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN, *count = primitives + 2; return true;
    default: return false;
    }
}

// With a GL buffer bound the "address" is an offset into it: computed as a
// number, never as arithmetic on a null pointer.
uintptr_t AddressOf(const BYTE* memory) { return reinterpret_cast<uintptr_t>(memory); }
const GLvoid* At(uintptr_t base, int offset) { return reinterpret_cast<const GLvoid*>(base + static_cast<uintptr_t>(offset)); }

// How the colour arrays read a colour element of a declaration type: Direct3D
// swaps D3DCOLOR's bytes by its type and takes every other type as given.
// Size 0 for types a colour array cannot read.
struct ColourFormat {
    GLint size;
    GLenum type;
};
ColourFormat ColourFormatOf(BYTE declType)
{
    switch (declType) {
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT};
    default: return {0, 0};
    }
}

// One colour element as (r, g, b, a) from 0 to 1; false for types without a colour reading.
bool DecodeColour(BYTE declType, const BYTE* at, float rgba[4])
{
    rgba[3] = 1;
    switch (declType) {
    case D3DDECLTYPE_D3DCOLOR:
        for (int i = 0; i < 4; ++i)
            rgba[i] = static_cast<float>(at[i == 3 ? 3 : 2 - i]) / 255.0f;
        return true;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i)
            rgba[i] = static_cast<float>(at[i]) / 255.0f;
        return true;
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
        for (int i = 0; i < 4; ++i) {
            uint16_t v;
            std::memcpy(&v, at + 2 * i, 2);
            rgba[i] = declType == D3DDECLTYPE_USHORT4N ? static_cast<float>(v) / 65535.0f
                                                       : std::max(static_cast<float>(static_cast<int16_t>(v)) / 32767.0f, -1.0f);
        }
        return true;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: std::memcpy(rgba, at, declType == D3DDECLTYPE_FLOAT3 ? 12 : 16); return true;
    case D3DDECLTYPE_FLOAT16_4:
        for (int i = 0; i < 4; ++i) {
            uint16_t v;
            std::memcpy(&v, at + 2 * i, 2);
            rgba[i] = QEL::HalfToFloat(v);
        }
        return true;
    default: return false;
    }
}

} // namespace

// --- Streams, formats and declarations ---

HRESULT IDirect3DDevice_Mac::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream >= kStreams)
        return D3DERR_INVALIDCALL;
    auto* mac = buffer ? static_cast<IDirect3DVertexBuffer_Mac*>(buffer) : nullptr;
    // The device keeps no reference: only its own buffers tell it when they go.
    if (mac && mac->Device() != this)
        return D3DERR_INVALIDCALL;
    Stream& s = mStreams[stream];
    if (s.buffer != mac || s.offset != offset || s.stride != stride)
        mArraysDirty = true;
    s = Stream{mac, offset, stride};
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (!buffer || !stride || stream >= kStreams)
        return D3DERR_INVALIDCALL;
    const Stream& s = mStreams[stream];
    *buffer = s.buffer;
    if (s.buffer)
        s.buffer->AddRef();
    if (offset)
        *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetStreamSourceFreq(UINT stream, UINT setting)
{
    const UINT kinds = setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    const UINT count = setting & ~(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    // Stream 0 always carries geometry; a stream is geometry or instance data,
    // never both. Direct3D takes a count of 0 with either kind (it draws as 1),
    // but not as a plain frequency.
    if (stream >= kStreams || (count == 0 && kinds == 0) || kinds == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA) ||
        (stream == 0 && kinds == D3DSTREAMSOURCE_INSTANCEDATA))
        return D3DERR_INVALIDCALL;
    if (mStreamFrequency[stream] != setting)
        mArraysDirty = true;
    mStreamFrequency[stream] = setting;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetStreamSourceFreq(UINT stream, UINT* setting)
{
    if (stream >= kStreams || !setting)
        return D3DERR_INVALIDCALL;
    *setting = mStreamFrequency[stream];
    return D3D_OK;
}

bool IDirect3DDevice_Mac::Instancing() const
{
    // Instances are drawn by vertex shaders only, as on Direct3D's hardware devices.
    return mVertexShader && (mStreamFrequency[0] & D3DSTREAMSOURCE_INDEXEDDATA);
}

UINT IDirect3DDevice_Mac::InstanceCount() const
{
    if (!Instancing())
        return 1;
    return std::max(mStreamFrequency[0] & ~D3DSTREAMSOURCE_INDEXEDDATA, 1u);
}

UINT IDirect3DDevice_Mac::InstanceDivisor(UINT stream) const
{
    return std::max(mStreamFrequency[stream] & ~D3DSTREAMSOURCE_INSTANCEDATA, 1u);
}

HRESULT IDirect3DDevice_Mac::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    auto* mac = buffer ? static_cast<IDirect3DIndexBuffer_Mac*>(buffer) : nullptr;
    if (mac && mac->Device() != this)
        return D3DERR_INVALIDCALL;
    mIndices = mac;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetIndices(IDirect3DIndexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = mIndices;
    if (mIndices)
        mIndices->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetFVF(DWORD fvf)
{
    mFVF = fvf;
    if (fvf != 0)
        SetVertexDeclaration(nullptr);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = mFVF;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DVertexDeclaration_Mac(this);
    if (const HRESULT result = made->Init(elements); FAILED(result)) {
        made->Release();
        *declaration = nullptr;
        return result;
    }
    *declaration = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    auto* mac = declaration ? static_cast<IDirect3DVertexDeclaration_Mac*>(declaration) : nullptr;
    if (mac && mac->Device() != this)
        return D3DERR_INVALIDCALL;
    mDeclaration = mac;
    if (mDeclaration)
        mFVF = 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = mDeclaration;
    if (mDeclaration)
        mDeclaration->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                                HANDLE*)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DVertexBuffer_Mac(this, usage, pool);
    if (const HRESULT result = made->Init(length, fvf); FAILED(result)) {
        made->Release();
        *buffer = nullptr;
        return result;
    }
    *buffer = made;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                                               HANDLE*)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DIndexBuffer_Mac(this, usage, format, pool);
    if (const HRESULT result = made->Init(length); FAILED(result)) {
        made->Release();
        *buffer = nullptr;
        return result;
    }
    *buffer = made;
    return D3D_OK;
}

void IDirect3DDevice_Mac::ForgetVertexBuffer(const IDirect3DVertexBuffer_Mac* buffer)
{
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (mStreams[stream].buffer == buffer)
            SetStreamSource(stream, nullptr, 0, 0);
    }
}

void IDirect3DDevice_Mac::ForgetIndexBuffer(const IDirect3DIndexBuffer_Mac* buffer)
{
    if (mIndices == buffer)
        SetIndices(nullptr);
}

void IDirect3DDevice_Mac::ForgetVertexDeclaration(const IDirect3DVertexDeclaration_Mac* declaration)
{
    if (mDeclaration == declaration)
        SetVertexDeclaration(nullptr);
}

// --- Draw calls ---

HRESULT IDirect3DDevice_Mac::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (primitiveCount == 0)
        return D3D_OK;
    mPolygons += primitiveCount;
    if (startVertex != mLastBaseVertex) {
        mArraysDirty = true;
        mLastBaseVertex = startVertex;
    }
    GLenum mode = 0;
    UINT count = 0;
    if (!PrimitiveOf(type, primitiveCount, &mode, &count))
        return D3DERR_INVALIDCALL;
    if (mDrawingHeld)
        return D3D_OK;
    const PretransformedShaderSetAside setAside(this, mFVF);
    BindPrograms();
    PrepareFixedFunction();
    bool immediate = false;
    // The arrays point at the streams' first vertex and GL starts at the start
    // vertex: re-pointing them for every start vertex made Mesa convert the
    // rest of the buffer on each draw, halving the draws per second.
    if (const HRESULT result = SetupVertexArrays(0, &immediate); FAILED(result))
        return result;
    if (!StreamsHold(startVertex, count))
        return D3DERR_INVALIDCALL;
    SendVertexFogFactors(immediate, 0, startVertex, count);
    SendLitColours(immediate, 0, startVertex, count);
    if (mAdapterRecord.glCaps.vbo)
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    SetPretransformedMode(immediate);
    const SRGBWrites sRGB(this);
    const SpriteScissor spriteScissor(this, mode);
    if (immediate)
        return DrawImmediate(mode, startVertex, count, nullptr, 0, 0, 0);
    if (mode == GL_POINTS && ScalesPointsOnTheCPU()) {
        std::vector<UINT> vertices(count);
        for (UINT i = 0; i < count; ++i)
            vertices[i] = startVertex + i;
        DrawScaledPoints(0, vertices);
        return D3D_OK;
    }
    glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex, UINT numVertices,
                                                  UINT startIndex, UINT primitiveCount)
{
    if (!mIndices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0)
        return D3D_OK;
    mPolygons += primitiveCount;
    if (baseVertex < 0)
        return D3DERR_INVALIDCALL; // the arrays would start before the buffer
    const auto base = static_cast<UINT>(baseVertex);
    if (base != mLastBaseVertex) {
        mArraysDirty = true;
        mLastBaseVertex = base;
    }
    GLenum mode = 0;
    UINT count = 0;
    if (!PrimitiveOf(type, primitiveCount, &mode, &count))
        return D3DERR_INVALIDCALL;
    const UINT indexSize = mIndices->IndexSize();
    const QEL::BufferStore& indices = mIndices->Store();
    if (startIndex > indices.Length() / indexSize || count > indices.Length() / indexSize - startIndex)
        return D3DERR_INVALIDCALL; // the indices would be read past the index buffer
    if (mDrawingHeld)
        return D3D_OK;
    const PretransformedShaderSetAside setAside(this, mFVF);
    BindPrograms();
    PrepareFixedFunction();
    bool immediate = false;
    if (const HRESULT result = SetupVertexArrays(base, &immediate); FAILED(result))
        return result;
    if (!StreamsHold(base + minVertex, numVertices))
        return D3DERR_INVALIDCALL;
    // Whatever the pool, an index outside the vertices given would make GL read past the arrays.
    if (!mIndices->IndicesWithin(startIndex, count, minVertex, numVertices))
        return D3DERR_INVALIDCALL;
    SendVertexFogFactors(immediate, base, minVertex, numVertices);
    SendLitColours(immediate, base, minVertex, numVertices);
    SetPretransformedMode(immediate);
    const SRGBWrites sRGB(this);
    const SpriteScissor spriteScissor(this, mode);
    if (immediate)
        return DrawImmediate(mode, base + minVertex, numVertices, mIndices, startIndex, count, minVertex);
    if (mode == GL_POINTS && ScalesPointsOnTheCPU() && InstanceCount() <= 1) {
        std::vector<UINT> vertices(count);
        const BYTE* at = indices.SystemCopy() + size_t{startIndex} * indexSize;
        for (UINT i = 0; i < count; ++i) {
            if (indexSize == 4) {
                uint32_t index = 0;
                std::memcpy(&index, at + size_t{i} * 4, 4);
                vertices[i] = index;
            } else {
                uint16_t index = 0;
                std::memcpy(&index, at + size_t{i} * 2, 2);
                vertices[i] = index;
            }
        }
        DrawScaledPoints(base, vertices);
        return D3D_OK;
    }
    if (mAdapterRecord.glCaps.vbo)
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, indices.GLName());
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* firstIndex = At(AddressOf(indices.ClientMemory()), static_cast<int>(startIndex * indexSize));
    if (const UINT instances = InstanceCount(); instances > 1)
        glDrawElementsInstanced(mode, static_cast<GLsizei>(count), indexType, firstIndex, static_cast<GLsizei>(instances));
    else
        glDrawRangeElements(mode, minVertex, minVertex + numVertices - 1, static_cast<GLsizei>(count), indexType, firstIndex);
    return D3D_OK;
}

namespace {

// The size a user-pointer buffer grows to: what the draw needs, at least
// twice the old size, so that a run of growing draws makes few buffers.
UINT GrownSize(UINT needed, UINT old) { return std::max({needed, old > 0x7FFFFFFFu ? old : 2 * old, UINT{65536}}); }

// Where a copy of `count` elements of `size` bytes goes in a buffer of
// `length` bytes whose last copy ended at byte `end`: at the first whole
// element after it no lower than element `lowest`, or at `lowest` in a new
// round (discarding) when the rest of the buffer is too short. *bytes is
// where the copy ends, to grow the buffer to when it is past `length`.
UINT RingPlace(UINT size, UINT lowest, UINT count, UINT length, UINT end, DWORD* flags, uint64_t* bytes)
{
    uint64_t at = std::max<uint64_t>((uint64_t{end} + size - 1) / size, lowest);
    *flags = D3DLOCK_NOOVERWRITE;
    if ((at + count) * size > length) {
        at = lowest;
        *flags = D3DLOCK_DISCARD;
    }
    *bytes = (at + count) * size;
    return static_cast<UINT>(at);
}

// Copies `size` bytes to `offset` of a buffer through a lock.
template <typename Buffer>
HRESULT CopyInto(Buffer* buffer, UINT offset, UINT size, const void* from, DWORD flags)
{
    void* data = nullptr;
    if (const HRESULT result = buffer->Lock(offset, size, &data, flags); FAILED(result))
        return result;
    std::memcpy(data, from, size);
    return buffer->Unlock();
}

} // namespace

// A resource the device made for itself holds no reference to the device
// (else the device would never go): the reference its release gives back is
// taken first.
void IDirect3DDevice_Mac::ReleaseOwnResource(IUnknown* resource)
{
    if (!resource)
        return;
    AddRef();
    resource->Release();
}

HRESULT IDirect3DDevice_Mac::UserVertices(const void* vertices, UINT stride, UINT first, UINT count, UINT* at)
{
    const UINT old = mUserVertices ? static_cast<IDirect3DVertexBuffer_Mac*>(mUserVertices)->Store().Length() : 0;
    DWORD flags = 0;
    uint64_t end = 0;
    const UINT place = RingPlace(stride, first, count, old, mUserVertexEnd, &flags, &end);
    if (end > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    if (end > old) {
        ReleaseOwnResource(mUserVertices);
        mUserVertices = nullptr;
        if (const HRESULT result = CreateVertexBuffer(GrownSize(static_cast<UINT>(end), old), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                      D3DPOOL_DEFAULT, &mUserVertices, nullptr);
            FAILED(result))
            return result;
        Release(); // the device's own buffer keeps no reference to it
    }
    const size_t skip = size_t{first} * stride;
    if (const HRESULT result = CopyInto(mUserVertices, place * stride, count * stride, static_cast<const BYTE*>(vertices) + skip, flags);
        FAILED(result))
        return result;
    mUserVertexEnd = static_cast<UINT>(end);
    *at = place;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::UserIndices(const void* indices, UINT count, UINT* at)
{
    const UINT old = mUserIndices ? static_cast<IDirect3DIndexBuffer_Mac*>(mUserIndices)->Store().Length() : 0;
    DWORD flags = 0;
    uint64_t end = 0;
    const UINT place = RingPlace(2, 0, count, old, mUserIndexEnd, &flags, &end);
    if (end > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    if (end > old) {
        ReleaseOwnResource(mUserIndices);
        mUserIndices = nullptr;
        if (const HRESULT result = CreateIndexBuffer(GrownSize(static_cast<UINT>(end), old), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                     D3DFMT_INDEX16, D3DPOOL_DEFAULT, &mUserIndices, nullptr);
            FAILED(result))
            return result;
        Release(); // as for the vertices
    }
    if (const HRESULT result = CopyInto(mUserIndices, 2 * place, 2 * count, indices, flags); FAILED(result))
        return result;
    mUserIndexEnd = static_cast<UINT>(end);
    *at = place;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    GLenum mode = 0;
    UINT count = 0;
    if (!PrimitiveOf(type, primitiveCount, &mode, &count) || !vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || mDrawingHeld)
        return D3D_OK;
    UINT start = 0;
    HRESULT result = UserVertices(vertices, stride, 0, count, &start);
    if (SUCCEEDED(result))
        result = SetStreamSource(0, mUserVertices, 0, stride);
    if (SUCCEEDED(result))
        result = DrawPrimitive(type, start, primitiveCount);
    // Direct3D leaves stream 0 unset after a user-pointer draw.
    SetStreamSource(0, nullptr, 0, 0);
    return result;
}

HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertex, UINT numVertices, UINT primitiveCount,
                                                    const void* indexData, D3DFORMAT indexFormat, const void* vertices, UINT stride)
{
    GLenum mode = 0;
    UINT count = 0;
    if (indexFormat != D3DFMT_INDEX16 || !PrimitiveOf(type, primitiveCount, &mode, &count) || !indexData || !vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    if (numVertices == 0)
        return D3DERR_INVALIDCALL; // as DrawIndexedPrimitive answers it
    if (primitiveCount == 0 || mDrawingHeld)
        return D3D_OK;
    // The vertices land at or above minVertex, so the base vertex the
    // indices are read against is never below the buffer's start.
    UINT vertexAt = 0, indexAt = 0;
    HRESULT result = UserVertices(vertices, stride, minVertex, numVertices, &vertexAt);
    if (SUCCEEDED(result))
        result = UserIndices(indexData, count, &indexAt);
    if (SUCCEEDED(result)) {
        SetIndices(mUserIndices);
        SetStreamSource(0, mUserVertices, 0, stride);
        result = DrawIndexedPrimitive(type, static_cast<INT>(vertexAt - minVertex), minVertex, numVertices, indexAt, primitiveCount);
    }
    // Direct3D leaves the indices and stream 0 unset after a user-pointer draw.
    SetIndices(nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    return result;
}

// --- Vertex arrays ---

namespace {

struct GenericType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// D3DDECLTYPE → what glVertexAttribPointer takes; size 0 for types not fed.
GenericType GenericTypeOf(BYTE declType)
{
    switch (declType) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR: return {4, GL_UNSIGNED_BYTE, GL_TRUE}; // fed as GL_BGRA where the GL reads that order
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT_ARB, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT_ARB, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

} // namespace

// Pre-transformed vertices are drawn by the fixed pipeline: a vertex shader
// steps aside for the draw and comes back after it, whatever the draw's result.
IDirect3DDevice_Mac::PretransformedShaderSetAside::PretransformedShaderSetAside(IDirect3DDevice_Mac* device, DWORD fvf)
    : mDevice(device)
{
    if (device->mVertexShader && (fvf & 0x400E) == D3DFVF_XYZRHW) {
        device->GetVertexShader(&mShader);
        device->SetVertexShader(nullptr);
    }
}

IDirect3DDevice_Mac::PretransformedShaderSetAside::~PretransformedShaderSetAside()
{
    if (mShader) {
        mDevice->SetVertexShader(mShader);
        mShader->Release();
    }
}

IDirect3DDevice_Mac::SRGBWrites::SRGBWrites(const IDirect3DDevice_Mac* device)
    : mOn(device->mAdapterRecord.glCaps.sRGBStorage && device->mRenderStates.Get(D3DRS_SRGBWRITEENABLE) != 0)
{
    if (mOn)
        glEnable(GL_FRAMEBUFFER_SRGB);
}

IDirect3DDevice_Mac::SRGBWrites::~SRGBWrites()
{
    if (mOn)
        glDisable(GL_FRAMEBUFFER_SRGB);
}

IDirect3DDevice_Mac::SpriteScissor::SpriteScissor(const IDirect3DDevice_Mac* device, unsigned mode) : mDevice(device)
{
    const RECT& r = device->mScissorSent;
    if (mode != GL_POINTS || !device->UpperLeftOrigin() || !device->mRenderStates.Get(D3DRS_POINTSPRITEENABLE) ||
        !device->mAdapterRecord.glCaps.pointSprite || !device->mCache.Shadow().scissorTest || !device->mScissorSentValid ||
        r.bottom - r.top < 1)
        return;
    // GL counts rows from the bottom: the rectangle keeps its lowest row and loses its highest.
    glScissor(r.left, device->mScissorSentHeight - r.bottom, r.right - r.left, r.bottom - r.top - 1);
    mShortened = true;
}

IDirect3DDevice_Mac::SpriteScissor::~SpriteScissor()
{
    if (!mShortened)
        return;
    const RECT& r = mDevice->mScissorSent;
    glScissor(r.left, mDevice->mScissorSentHeight - r.bottom, r.right - r.left, r.bottom - r.top);
}

HRESULT IDirect3DDevice_Mac::SetupShaderArrays(UINT baseVertex, const std::vector<D3DVERTEXELEMENT9>& elements)
{
    glDisableClientState(GL_VERTEX_ARRAY);
    bool used[16] = {};
    StreamMap map;
    const bool buffers = mAdapterRecord.glCaps.vbo != 0;
    bool anyBound = false;
    unsigned lastBound = 0;
    const std::set<ShaderAttribBinding>& bindings = mVertexShader->AttributeBindings();
    for (const D3DVERTEXELEMENT9& e : elements) {
        if (e.Stream == 0xFF)
            break;
        if (e.Stream >= kStreams || !mStreams[e.Stream].buffer)
            continue;
        GenericType generic = GenericTypeOf(e.Type);
        if (generic.size == 0)
            continue;
        // Direct3D swaps a D3DCOLOR's bytes by its type, whatever the input it
        // feeds, and passes every other type to the program as given.
        if (e.Type == D3DDECLTYPE_D3DCOLOR && mAdapterRecord.glCaps.vertexArrayBgra)
            generic.size = GL_BGRA;
        // GLSL reads position 0 as gl_Vertex, which has no attribute location.
        const bool glslPosition = mVertexShader->IsGLSL() && e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0;
        const auto found = bindings.find(ShaderAttribBinding{e.Usage, e.UsageIndex, 0});
        if (!glslPosition && (found == bindings.end() || found->index < 0 || found->index >= 16))
            continue;
        const Stream& s = mStreams[e.Stream];
        if (buffers && (!anyBound || lastBound != s.buffer->Store().GLName())) {
            lastBound = s.buffer->Store().GLName();
            glBindBufferARB(GL_ARRAY_BUFFER, lastBound);
            anyBound = true;
        }
        // Instance data starts at the stream's first element whatever the draw's base vertex, and steps per
        // instance: a single instance reads the first element for every vertex.
        const bool perInstance = (mStreamFrequency[e.Stream] & D3DSTREAMSOURCE_INSTANCEDATA) && Instancing();
        const UINT divisor = perInstance ? InstanceDivisor(e.Stream) : 0;
        const uintptr_t base = AddressOf(s.buffer->Store().ClientMemory()) + s.offset + (perInstance ? 0 : uintptr_t{baseVertex} * s.stride);
        map.used[e.Stream] = true;
        map.base[e.Stream] = base;
        const void* pointer = At(base, e.Offset);
        if (glslPosition) {
            glVertexPointer(generic.size, generic.type, static_cast<GLsizei>(s.stride), pointer);
            glEnableClientState(GL_VERTEX_ARRAY);
        } else {
            used[found->index] = true;
            if (mAttribDivisor[found->index] != divisor) {
                glVertexAttribDivisor(static_cast<GLuint>(found->index), divisor);
                mAttribDivisor[found->index] = divisor;
            }
            glVertexAttribPointerARB(static_cast<GLuint>(found->index), generic.size, generic.type, generic.normalized,
                                     static_cast<GLsizei>(s.stride), pointer);
        }
    }
    for (int index = 0; index < mUsableVertexAttributes && index < 16; ++index) {
        mCache.SetVertexAttribArrayEnabled(static_cast<unsigned>(index), used[index]);
        if (!used[index] && mAttribDivisor[index] != 0) {
            glVertexAttribDivisor(static_cast<GLuint>(index), 0);
            mAttribDivisor[index] = 0;
        }
    }
    mStreamMap = map;
    return D3D_OK;
}

bool IDirect3DDevice_Mac::StreamsHold(UINT firstVertex, UINT count) const
{
    const UINT instances = InstanceCount();
    for (UINT stream = 0; stream < kStreams; ++stream) {
        const Stream& s = mStreams[stream];
        if (!mStreamMap.used[stream] || !s.buffer)
            continue;
        const UINT extent = D3DXGetDeclVertexSize(s.buffer->Elements().data(), mFVF != 0 ? 0 : stream);
        uint64_t first = firstVertex, elements = count;
        if (Instancing() && (mStreamFrequency[stream] & D3DSTREAMSOURCE_INSTANCEDATA)) {
            const UINT divisor = InstanceDivisor(stream);
            first = 0, elements = (uint64_t{instances} + divisor - 1) / divisor; // one element per divisor instances
        }
        const uint64_t end = uint64_t{s.offset} + (first + elements - 1) * s.stride + extent;
        if (end > s.buffer->Store().Length())
            return false;
    }
    return true;
}

// A coordinate set the vertices lack reads as Direct3D supplies a missing
// one, (0, 0, 0, 1): GL's current value, which an earlier draw may have
// left otherwise (glTexCoord would set unit 0's alone).
void IDirect3DDevice_Mac::DefaultCoordinate(int unit)
{
    if (!(mCoordinatesSent & (1u << unit)))
        return;
    static const GLfloat kMissing[4] = {0, 0, 0, 1};
    glMultiTexCoord4fvARB(GL_TEXTURE0 + static_cast<unsigned>(unit), kMissing);
    mCoordinatesSent &= ~(1u << unit);
}

HRESULT IDirect3DDevice_Mac::SetupVertexArrays(UINT baseVertex, bool* immediate)
{
    *immediate = false;
    const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (IDirect3DVertexBuffer_Mac* buffer = mStreams[stream].buffer) {
            if (buffer->SetLayout(mFVF, mDeclaration, stream))
                mArraysDirty = true;
            if (!elements)
                elements = &buffer->Elements();
        }
    }
    if (!elements || elements->size() < 2)
        return D3DERR_INVALIDCALL;
    mArraysDirty = false;
    if (mVertexShader)
        return SetupShaderArrays(baseVertex, mDeclaration ? mDeclaration->Elements() : *elements);
    for (int index = 0; index < mUsableVertexAttributes; ++index)
        mCache.SetVertexAttribArrayEnabled(static_cast<unsigned>(index), false);

    // Which stream carries what; with an FVF only stream 0 has a layout of its own.
    StreamMap map;
    for (UINT stream = 0; stream < kStreams; ++stream) {
        const Stream& s = mStreams[stream];
        if (!s.buffer || (mFVF != 0 && stream != 0))
            continue;
        const QELVertexLayout& layout = s.buffer->Layout();
        const int index = static_cast<int>(stream);
        bool carries = false;
        const auto take = [&](int* slot, int offset) {
            if (offset >= 0 && *slot < 0) {
                *slot = index;
                carries = true;
            }
        };
        take(&map.position, layout.position);
        take(&map.positionT, layout.positionT);
        take(&map.normal, layout.normal);
        take(&map.diffuse, layout.diffuse);
        take(&map.specular, layout.specular);
        for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
            const int set = mTexCoordSource[unit];
            take(&map.texCoord[unit], set < 8 ? layout.texCoord[set] : -1); // sets past the eighth do not exist
        }
        if (carries) {
            map.used[stream] = true;
            map.base[stream] = AddressOf(s.buffer->Store().ClientMemory()) + s.offset + uintptr_t{baseVertex} * s.stride;
        }
    }
    mStreamMap = map;

    // Texture matrices depend on how many coordinates arrive and on whether
    // the vertices are pre-transformed. A pixel shader reads the coordinates
    // of stages the fixed cascade leaves off.
    for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
        if ((!mUnitInUse[unit] && !mPixelShader) || mStageStates[unit][D3DTSS_TEXTURETRANSFORMFLAGS] == 0)
            continue;
        const int stream = map.texCoord[unit];
        const int set = mTexCoordSource[unit];
        const int inputs = stream >= 0 && set < 8 ? mStreams[stream].buffer->Layout().texCoordSize[set] : 4;
        const bool pretransformed = map.positionT >= 0;
        if (inputs != mTexCoordInputs[unit] || pretransformed != mTexCoordsPretransformed[unit]) {
            mTexCoordInputs[unit] = inputs;
            mTexCoordsPretransformed[unit] = pretransformed;
            RefreshTexCoords(unit);
        }
    }

    if (map.positionT >= 0) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 1, 1, 1);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3fEXT(0, 0, 0);
        *immediate = true;
        for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
            if (map.texCoord[unit] >= 0) {
                mCoordinatesSent |= 1u << unit; // DrawImmediate gives each vertex its own
            } else if (mUnitInUse[unit] || mPixelShader) {
                glClientActiveTextureARB(GL_TEXTURE0 + static_cast<unsigned>(unit));
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                DefaultCoordinate(unit);
            }
        }
        return D3D_OK;
    }

    const bool buffers = mAdapterRecord.glCaps.vbo != 0;
    bool anyBound = !buffers;
    unsigned lastBound = 0;
    const auto bind = [&](int stream) {
        const unsigned name = mStreams[stream].buffer->Store().GLName();
        if (!anyBound || lastBound != name) {
            glBindBufferARB(GL_ARRAY_BUFFER, name);
            lastBound = name;
            anyBound = true;
        }
    };
    const auto stride = [&](int stream) { return static_cast<GLsizei>(mStreams[stream].stride); };
    const auto layout = [&](int stream) -> const QELVertexLayout& { return mStreams[stream].buffer->Layout(); };

    if (map.position >= 0) {
        bind(map.position);
        glVertexPointer(3, GL_FLOAT, stride(map.position), At(map.base[map.position], layout(map.position).position));
        glEnableClientState(GL_VERTEX_ARRAY);
    } else {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    if (map.normal >= 0) {
        bind(map.normal);
        glNormalPointer(GL_FLOAT, stride(map.normal), At(map.base[map.normal], layout(map.normal).normal));
        glEnableClientState(GL_NORMAL_ARRAY);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    const ColourFormat diffuse = map.diffuse >= 0 ? ColourFormatOf(layout(map.diffuse).diffuseType) : ColourFormat{0, 0};
    if (diffuse.size != 0) {
        bind(map.diffuse);
        glColorPointer(diffuse.size, diffuse.type, stride(map.diffuse), At(map.base[map.diffuse], layout(map.diffuse).diffuse));
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        SetVertexColourFromMaterial();
    }
    const ColourFormat specular = map.specular >= 0 ? ColourFormatOf(layout(map.specular).specularType) : ColourFormat{0, 0};
    if (specular.size != 0) {
        bind(map.specular);
        // The secondary colour has no alpha: three of the four components.
        glSecondaryColorPointerEXT(specular.size == GL_BGRA ? GL_BGRA : 3, specular.type, stride(map.specular),
                                   At(map.base[map.specular], layout(map.specular).specular));
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3fEXT(0, 0, 0);
    }
    for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
        const int stream = map.texCoord[unit];
        if (stream >= 0) {
            bind(stream);
            const int set = mTexCoordSource[unit];
            glClientActiveTextureARB(GL_TEXTURE0 + static_cast<unsigned>(unit));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(layout(stream).texCoordSize[set], GL_FLOAT, stride(stream), At(map.base[stream], layout(stream).texCoord[set]));
            mCoordinatesSent |= 1u << unit; // GL leaves an array's current value undefined after the draw
        } else if (mUnitInUse[unit] || mPixelShader) {
            glClientActiveTextureARB(GL_TEXTURE0 + static_cast<unsigned>(unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            DefaultCoordinate(unit);
        }
    }
    return D3D_OK;
}

// Direct3D figures vertex fog at each vertex and interpolates the factor
// across the primitive (under flat shading too), where GL would measure the
// exponential curves, and clamp the linear one, at each fragment from the
// interpolated depth. The factors go to GL as the fog coordinate, which
// ApplyFog maps onto the factor unchanged.
// World, then view (row vectors): model space to camera space.
D3DMATRIX IDirect3DDevice_Mac::WorldView() const
{
    D3DMATRIX worldView{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                worldView.m[r][c] += mWorld[0].m[r][k] * mView.m[k][c];
    return worldView;
}

void IDirect3DDevice_Mac::SendVertexFogFactors(bool immediate, UINT baseVertex, UINT first, UINT count)
{
    const StreamMap& map = mStreamMap;
    const DWORD mode = mRenderStates.Get(D3DRS_FOGVERTEXMODE);
    const int source = mode != D3DFOG_NONE ? map.position : map.specular;
    if (immediate || mVertexShader || mFogSource != FogSource::VertexFactor || !mRenderStates.Get(D3DRS_FOGENABLE) || source < 0 ||
        map.position < 0) {
        if (mFogCoordinateArray) {
            glDisableClientState(GL_FOG_COORDINATE_ARRAY);
            mFogCoordinateArray = false;
        }
        if (!immediate && mFogSource == FogSource::VertexFactor)
            glFogCoordf(1.0f); // nothing to go by: unfogged
        return;
    }
    const Stream& stream = mStreams[source];
    const QELVertexLayout& layout = stream.buffer->Layout();
    const BYTE* vertex = stream.buffer->Store().SystemCopy() + stream.offset + size_t{baseVertex + first} * stream.stride;
    // The eye-space position of a vertex.
    const D3DMATRIX eye = WorldView();
    const bool range = mRenderStates.Get(D3DRS_RANGEFOGENABLE) != 0;
    const float start = QEL::StateFloat(mRenderStates.Get(D3DRS_FOGSTART)), end = QEL::StateFloat(mRenderStates.Get(D3DRS_FOGEND));
    const float density = QEL::StateFloat(mRenderStates.Get(D3DRS_FOGDENSITY));
    mVertexFogFactors.resize(count);
    for (UINT i = 0; i < count; ++i, vertex += stream.stride) {
        float factor = 1;
        if (mode == D3DFOG_NONE) {
            float colour[4];
            if (DecodeColour(layout.specularType, vertex + layout.specular, colour))
                factor = colour[3];
        } else {
            float p[3];
            std::memcpy(p, vertex + layout.position, sizeof p);
            float e[3];
            for (int c = 0; c < 3; ++c)
                e[c] = p[0] * eye.m[0][c] + p[1] * eye.m[1][c] + p[2] * eye.m[2][c] + eye.m[3][c];
            // The depth fog measures is the size of the eye-space z: a vertex behind the eye fogs as one as far in front.
            const float d = range ? std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) : std::fabs(e[2]);
            if (mode == D3DFOG_LINEAR)
                factor = std::fabs(end - start) > std::max(std::fabs(start), 1.0f) / 1048576.0f ? (end - d) / (end - start)
                                                                                                 : 0.0f; // start at the end fogs everything
            else if (mode == D3DFOG_EXP)
                factor = std::exp(-density * d);
            else
                factor = std::exp(-(density * d) * (density * d));
        }
        mVertexFogFactors[i] = std::clamp(factor, 0.0f, 1.0f);
    }
    if (mAdapterRecord.glCaps.vbo)
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    // GL reads the array from the draw's first vertex on.
    glFogCoordPointer(GL_FLOAT, 0, reinterpret_cast<const GLvoid*>(reinterpret_cast<uintptr_t>(mVertexFogFactors.data()) - uintptr_t{first} * sizeof(float)));
    if (!mFogCoordinateArray) {
        glEnableClientState(GL_FOG_COORDINATE_ARRAY);
        mFogCoordinateArray = true;
    }
}

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}
// A point (w 1) or a direction (w 0) through a row-vector matrix.
Vec3 Through(const D3DMATRIX& m, Vec3 v, float w)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

} // namespace

// Direct3D's fixed-function lighting, figured per vertex in camera space as
// its documentation gives it, since GL's model differs where programs see
// it: each of the four material colours comes from vertex colour 1, colour
// 2 or the material (the material's where the vertices lack the colour
// named), per vertex; a spot light is full inside Theta, dark outside Phi
// and falls off between by ((rho - cos(Phi / 2)) / (cos(Theta / 2) - cos(Phi
// / 2)))^Falloff; the viewer of LOCALVIEWER FALSE lies along camera space's
// -z. colour = emissive + ambient (Ga + each light's ambient) + diffuse,
// with the diffuse colour's alpha; specular apart, summed by GL after the
// texture stages. The results go to GL as the draw's colour arrays, with
// GL's own lighting off.
void IDirect3DDevice_Mac::SendLitColours(bool immediate, UINT baseVertex, UINT first, UINT count)
{
    const StreamMap& map = mStreamMap;
    if (immediate || !LitOnTheCPU() || map.position < 0)
        return;
    const auto vertexAt = [&](int stream) {
        const Stream& s = mStreams[stream];
        return s.buffer->Store().SystemCopy() + s.offset + size_t{baseVertex + first} * s.stride;
    };
    const auto strideOf = [&](int stream) { return size_t{mStreams[stream].stride}; };
    const D3DMATRIX worldView = WorldView();
    // Normals go through the inverse transpose of the whole world-view
    // matrix, of which they take the 3 x 3 part (a matrix that is not affine
    // turns them as its inverse does); a singular matrix, which has no
    // inverse, serves as its own, as Direct3D lights under one.
    D3DXMATRIX inverse;
    inverse.D3DMATRIX::operator=(worldView);
    D3DXMatrixInverse(&inverse, nullptr, &inverse);
    // n' = n (A^-1)^T.
    float normalMatrix[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            normalMatrix[r][c] = inverse.m[c][r];
    struct Light {
        const D3DLIGHT9* light;
        Vec3 position, direction; // camera space; the direction normalised
        float cosTheta, cosPhi;
    };
    Light lights[8];
    int lightCount = 0;
    for (int slot = 0; slot < std::min(mLightSlots, 8); ++slot) {
        if (mSlotToLight[slot] < 0)
            continue;
        const D3DLIGHT9& l = mLights[mSlotToLight[slot]];
        lights[lightCount++] = Light{&l, Through(mView, {l.Position.x, l.Position.y, l.Position.z}, 1),
                                     Normalised(Through(mView, {l.Direction.x, l.Direction.y, l.Direction.z}, 0)), std::cos(l.Theta / 2),
                                     std::cos(l.Phi / 2)};
    }
    const bool colourVertex = mRenderStates.Get(D3DRS_COLORVERTEX) != 0;
    const bool specularOn = mRenderStates.Get(D3DRS_SPECULARENABLE) != 0;
    const bool localViewer = mRenderStates.Get(D3DRS_LOCALVIEWER) != 0;
    const bool normalize = mRenderStates.Get(D3DRS_NORMALIZENORMALS) != 0;
    float globalAmbient[4];
    QEL::ColourOf(mRenderStates.Get(D3DRS_AMBIENT), globalAmbient);
    const auto colourOf = [](const D3DCOLORVALUE& c) { return std::array<float, 4>{c.r, c.g, c.b, c.a}; };
    const std::array<float, 4> material[4] = {colourOf(mMaterial.Diffuse), colourOf(mMaterial.Ambient), colourOf(mMaterial.Specular),
                                              colourOf(mMaterial.Emissive)};
    const DWORD sources[4] = {mRenderStates.Get(D3DRS_DIFFUSEMATERIALSOURCE), mRenderStates.Get(D3DRS_AMBIENTMATERIALSOURCE),
                              mRenderStates.Get(D3DRS_SPECULARMATERIALSOURCE), mRenderStates.Get(D3DRS_EMISSIVEMATERIALSOURCE)};
    const BYTE* positions = vertexAt(map.position);
    const BYTE* normals = map.normal >= 0 ? vertexAt(map.normal) : nullptr;
    const BYTE* diffuses = map.diffuse >= 0 ? vertexAt(map.diffuse) : nullptr;
    const BYTE* speculars = map.specular >= 0 ? vertexAt(map.specular) : nullptr;
    const QELVertexLayout* layouts[4] = {&mStreams[map.position].buffer->Layout(), normals ? &mStreams[map.normal].buffer->Layout() : nullptr,
                                         diffuses ? &mStreams[map.diffuse].buffer->Layout() : nullptr,
                                         speculars ? &mStreams[map.specular].buffer->Layout() : nullptr};
    mLitColours.resize(size_t{count} * 4);
    mLitSpeculars.resize(size_t{count} * 3);
    for (UINT i = 0; i < count; ++i) {
        Vec3 p{}, n{};
        std::memcpy(&p, positions + size_t{i} * strideOf(map.position) + layouts[0]->position, sizeof p);
        if (normals)
            std::memcpy(&n, normals + size_t{i} * strideOf(map.normal) + layouts[1]->normal, sizeof n);
        float vertexColours[2][4];
        const bool has[2] = {diffuses && DecodeColour(layouts[2]->diffuseType, diffuses + size_t{i} * strideOf(map.diffuse) + layouts[2]->diffuse,
                                                      vertexColours[0]),
                             speculars && DecodeColour(layouts[3]->specularType,
                                                       speculars + size_t{i} * strideOf(map.specular) + layouts[3]->specular, vertexColours[1])};
        // Diffuse, ambient, specular and emissive: a vertex colour the vertices have, else the material's.
        const float* colour[4];
        for (int c = 0; c < 4; ++c) {
            const int vertexColour = sources[c] == D3DMCS_COLOR1 ? 0 : sources[c] == D3DMCS_COLOR2 ? 1 : -1;
            colour[c] = colourVertex && vertexColour >= 0 && has[vertexColour] ? vertexColours[vertexColour] : material[c].data();
        }
        const Vec3 eye = Through(worldView, p, 1);
        Vec3 normal{n.x * normalMatrix[0][0] + n.y * normalMatrix[1][0] + n.z * normalMatrix[2][0],
                    n.x * normalMatrix[0][1] + n.y * normalMatrix[1][1] + n.z * normalMatrix[2][1],
                    n.x * normalMatrix[0][2] + n.y * normalMatrix[1][2] + n.z * normalMatrix[2][2]};
        if (normalize)
            normal = Normalised(normal);
        const Vec3 toViewer = localViewer ? Normalised(Vec3{0, 0, 0} - eye) : Vec3{0, 0, -1};
        float ambient[3] = {globalAmbient[0], globalAmbient[1], globalAmbient[2]}, diffuse[3] = {}, specular[3] = {};
        for (int li = 0; li < lightCount; ++li) {
            const Light& light = lights[li];
            const D3DLIGHT9& l = *light.light;
            Vec3 toLight{};
            float attenuation = 1, spot = 1;
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                toLight = Vec3{0, 0, 0} - light.direction;
            } else {
                const Vec3 offset = light.position - eye;
                const float distance = std::sqrt(Dot(offset, offset));
                if (distance > l.Range)
                    continue; // out of its range a light gives nothing
                toLight = Normalised(offset);
                const float denominator = l.Attenuation0 + l.Attenuation1 * distance + l.Attenuation2 * distance * distance;
                attenuation = denominator > 0 ? 1 / denominator : 1;
                if (l.Type == D3DLIGHT_SPOT) {
                    const float rho = -Dot(light.direction, toLight);
                    if (rho <= light.cosPhi)
                        spot = 0;
                    else if (rho <= light.cosTheta)
                        spot = l.Falloff == 0 ? 1 : std::pow((rho - light.cosPhi) / (light.cosTheta - light.cosPhi), l.Falloff);
                }
            }
            const float scale = attenuation * spot;
            const float nDotL = Dot(normal, toLight);
            const float* lightColours[3] = {&l.Ambient.r, &l.Diffuse.r, &l.Specular.r};
            float specularScale = 0;
            if (specularOn && nDotL > 0) {
                const float nDotH = Dot(normal, Normalised(toViewer + toLight));
                specularScale = scale * (mMaterial.Power == 0 ? 1 : nDotH > 0 ? std::pow(nDotH, mMaterial.Power) : 0);
            }
            for (int c = 0; c < 3; ++c) {
                ambient[c] += scale * lightColours[0][c];
                diffuse[c] += nDotL > 0 ? scale * nDotL * lightColours[1][c] : 0;
                specular[c] += specularScale * lightColours[2][c];
            }
        }
        float* out = &mLitColours[size_t{i} * 4];
        float* outSpecular = &mLitSpeculars[size_t{i} * 3];
        for (int c = 0; c < 3; ++c) {
            out[c] = std::clamp(colour[3][c] + colour[1][c] * ambient[c] + colour[0][c] * diffuse[c], 0.0f, 1.0f);
            outSpecular[c] = specularOn ? std::clamp(colour[2][c] * specular[c], 0.0f, 1.0f) : 0.0f;
        }
        out[3] = std::clamp(colour[0][3], 0.0f, 1.0f);
    }
    if (mAdapterRecord.glCaps.vbo)
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
    // GL reads the arrays from the draw's first vertex on.
    const auto from = [&](const std::vector<float>& values, size_t components) {
        return reinterpret_cast<const GLvoid*>(reinterpret_cast<uintptr_t>(values.data()) - uintptr_t{first} * components * sizeof(float));
    };
    glColorPointer(4, GL_FLOAT, 0, from(mLitColours, 4));
    glEnableClientState(GL_COLOR_ARRAY);
    glSecondaryColorPointerEXT(3, GL_FLOAT, 0, from(mLitSpeculars, 3));
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
}

// Direct3D scales a point by its eye distance sqrt(Xe^2 + Ye^2 + Ze^2),
// where GL's distance attenuation in Mesa measures |Ze| alone: scaled
// untransformed points are drawn one by one, each at the size Direct3D
// gives it, Vh S sqrt(1 / (A + B De + C De^2)) within the size range.
bool IDirect3DDevice_Mac::ScalesPointsOnTheCPU() const
{
    return mRenderStates.Get(D3DRS_POINTSCALEENABLE) && !mVertexShader && !mPretransformed && mStreamMap.position >= 0;
}

void IDirect3DDevice_Mac::DrawScaledPoints(UINT baseVertex, const std::vector<UINT>& vertices)
{
    const Stream& stream = mStreams[mStreamMap.position];
    const BYTE* positions = stream.buffer->Store().SystemCopy() + stream.offset + stream.buffer->Layout().position;
    const D3DMATRIX worldView = WorldView();
    const float largest = std::max(mAdapterRecord.glCaps.maxPointSize, 1.0f);
    const float minimum = std::clamp(QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE_MIN)), 1.0f, largest);
    const float maximum = std::clamp(QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE_MAX)), minimum, largest);
    const float a = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_A)), b = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_B)),
                c = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_C));
    const float size = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE)) * float(mViewport.Height);
    const GLfloat none[3] = {1, 0, 0};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
    glPointParameterf(GL_POINT_SIZE_MIN, 0);
    glPointParameterf(GL_POINT_SIZE_MAX, largest);
    for (const UINT vertex : vertices) {
        Vec3 p{};
        std::memcpy(&p, positions + size_t{baseVertex + vertex} * stream.stride, sizeof p);
        const Vec3 eye = Through(worldView, p, 1);
        const float distance = std::sqrt(Dot(eye, eye));
        const float denominator = a + b * distance + c * distance * distance;
        const float scaled = denominator > 0 ? size * std::sqrt(1 / denominator) : maximum;
        glPointSize(std::max(std::min(scaled, maximum), minimum));
        glDrawArrays(GL_POINTS, static_cast<GLint>(vertex), 1);
    }
    ApplyPointSize();
}

bool IDirect3DDevice_Mac::LitOnTheCPU() const
{
    return mRenderStates.Get(D3DRS_LIGHTING) != 0 && !mVertexShader && !IsPretransformedInput();
}

// Without a diffuse stream every vertex takes one colour: the material colour
// that follows the vertex colour when lighting uses it, else white.
void IDirect3DDevice_Mac::SetVertexColourFromMaterial()
{
    const D3DCOLORVALUE* colour = nullptr;
    if (mRenderStates.Get(D3DRS_LIGHTING) && mRenderStates.Get(D3DRS_COLORVERTEX)) {
        const std::pair<D3DRENDERSTATETYPE, const D3DCOLORVALUE*> sources[] = {
            {D3DRS_DIFFUSEMATERIALSOURCE, &mMaterial.Diffuse},
            {D3DRS_AMBIENTMATERIALSOURCE, &mMaterial.Ambient},
            {D3DRS_EMISSIVEMATERIALSOURCE, &mMaterial.Emissive},
            {D3DRS_SPECULARMATERIALSOURCE, &mMaterial.Specular},
        };
        for (const auto& [state, value] : sources) {
            if (mRenderStates.Get(state) == D3DMCS_COLOR1) {
                colour = value;
                break;
            }
        }
    }
    if (colour)
        glColor4f(colour->r, colour->g, colour->b, colour->a);
    else
        glColor4f(1, 1, 1, 1);
}

HRESULT IDirect3DDevice_Mac::DrawImmediate(unsigned mode, UINT firstVertex, UINT count, const IDirect3DIndexBuffer_Mac* indices,
                                           UINT startIndex, UINT indexCount, UINT minVertex)
{
    const StreamMap& map = mStreamMap;
    if (map.positionT < 0)
        return D3D_OK;
    const BYTE* locked[kStreams] = {};
    HRESULT result = D3D_OK;
    UINT lockedStreams = 0;
    for (UINT stream = 0; stream < kStreams && SUCCEEDED(result); ++stream) {
        if (!map.used[stream])
            continue;
        void* data = nullptr;
        const Stream& s = mStreams[stream];
        result = s.buffer->Lock(s.offset + firstVertex * s.stride, count * s.stride, &data, D3DLOCK_READONLY);
        if (SUCCEEDED(result)) {
            locked[stream] = static_cast<const BYTE*>(data);
            lockedStreams |= 1u << stream;
        }
    }
    const BYTE* indexData = nullptr;
    const UINT indexSize = indices ? indices->IndexSize() : 0;
    auto* indexBuffer = const_cast<IDirect3DIndexBuffer_Mac*>(indices);
    if (SUCCEEDED(result) && indexBuffer) {
        void* data = nullptr;
        result = indexBuffer->Lock(startIndex * indexSize, indexCount * indexSize, &data, D3DLOCK_READONLY);
        indexData = SUCCEEDED(result) ? static_cast<const BYTE*>(data) : nullptr;
    }
    const auto indexAt = [&](UINT i) -> UINT {
        if (indexSize == 4) {
            uint32_t v;
            std::memcpy(&v, indexData + 4 * i, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, indexData + 2 * i, 2);
        return v;
    };
    if (SUCCEEDED(result)) {
        const auto element = [&](int stream, int offset, UINT vertex) {
            return locked[stream] + size_t{vertex} * mStreams[stream].stride + offset;
        };
        const auto layout = [&](int stream) -> const QELVertexLayout& { return mStreams[stream].buffer->Layout(); };
        if (map.specular < 0)
            glSecondaryColor3fEXT(0, 0, 0);
        // Vertex fog of pre-transformed vertices is the specular alpha the
        // program computed (none without it); their table fog goes by z, or
        // by w under a w-friendly projection.
        const bool fogFromSpecular = mFogSource == FogSource::SpecularAlpha;
        if (fogFromSpecular)
            glFogCoordf(1.0f);
        const UINT vertices = indexData ? indexCount : count;
        glBegin(mode);
        for (UINT i = 0; i < vertices; ++i) {
            const UINT vertex = indexData ? indexAt(i) - minVertex : i;
            float colour[4];
            if (map.diffuse >= 0 && DecodeColour(layout(map.diffuse).diffuseType, element(map.diffuse, layout(map.diffuse).diffuse, vertex), colour))
                glColor4fv(colour);
            if (map.specular >= 0 &&
                DecodeColour(layout(map.specular).specularType, element(map.specular, layout(map.specular).specular, vertex), colour)) {
                glSecondaryColor3fv(colour);
                if (fogFromSpecular)
                    glFogCoordf(colour[3]);
            }
            for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
                const int stream = map.texCoord[unit];
                if (stream < 0)
                    continue;
                const int set = mTexCoordSource[unit];
                float coordinates[4] = {};
                const int size = std::clamp(layout(stream).texCoordSize[set], 1, 4);
                std::memcpy(coordinates, element(stream, layout(stream).texCoord[set], vertex), sizeof(float) * static_cast<size_t>(size));
                const GLenum target = GL_TEXTURE0 + static_cast<unsigned>(unit);
                switch (size) {
                case 1: glMultiTexCoord1fvARB(target, coordinates); break;
                case 2: glMultiTexCoord2fvARB(target, coordinates); break;
                case 3: glMultiTexCoord3fvARB(target, coordinates); break;
                default: glMultiTexCoord4fvARB(target, coordinates); break;
                }
            }
            float p[4];
            std::memcpy(p, element(map.positionT, layout(map.positionT).positionT, vertex), sizeof(p));
            const float w = p[3] != 0 ? 1.0f / p[3] : 1.0f;
            // GL measures the fog coordinate by its size, so z comes shifted
            // to keep it at or above 0 wherever the factor still changes
            // (ApplyFog moves start and end with it).
            if (mFogSource == FogSource::VertexZ)
                glFogCoordf(std::max(p[2] + mFogCoordinateShift, 0.0f));
            else if (mFogSource == FogSource::VertexW)
                glFogCoordf(w);
            glVertex4f(p[0] * w, p[1] * w, -p[2] * w, w);
        }
        glEnd();
    }
    if (indexData)
        indexBuffer->Unlock();
    for (UINT stream = 0; stream < kStreams; ++stream) {
        if (lockedStreams & (1u << stream))
            mStreams[stream].buffer->Unlock();
    }
    return result;
}
