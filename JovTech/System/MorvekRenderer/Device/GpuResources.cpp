/*
 * Creates, fills, locks and frees the Direct3D 9 objects behind vertex formats, vertex and index
 * buffers, and textures. Records hold the sizes and flags, and their create methods turn these
 * into device calls, mostly through the Device wrappers, which check for a missing device and push
 * the resource heap. Vertex formats are built element by element, then turned into a declaration,
 * and the Device caches them so that equal layouts share one object. A record's fields must be set
 * before its device object is made, because creation reads them. Failure shows as a false or null
 * result, or as a device pointer left null.
 */
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "platform/d3d9/D3DXTextureLoading.h"

#include <cstring>

namespace Morvek {

// The descriptor new texture records take: point filtering, no mip filter, clamp.
uint32_t gDefaultPackedSamplerState = 0x20C63011;

namespace {

constexpr jov::GameHeapID kResourceHeap = 4;

// Every creation of the family runs with the resource heap pushed.
struct ResourceHeapScope {
    // The push and pop are tied to the scope's lifetime, so an early return inside a creation
    // function still leaves the heap stack balanced.
    ResourceHeapScope() { jov_push_heap(kResourceHeap); }
    ~ResourceHeapScope() { jov_pop_heap(); }
};

IDirect3DDevice9* HardwareDevice()
{
    return Device::Instance()->GetDeviceInterface();
}

DWORD SoftwareProcessingUsage()
{
    // Direct3D wants this usage on buffers that software vertex processing reads, so both buffer
    // kinds add it to their other usage bits.
    return Device::Instance()->UsesSoftwareVertexProcessing() ? DWORD(D3DUSAGE_SOFTWAREPROCESSING) : DWORD(0);
}

} // namespace

// --- Element tables ---

uint8_t ElementDeclType(uint8_t type)
{
    // An unknown type becomes UNUSED here and size 0 in ElementSize. The two switches cover the
    // same types and must be extended together.
    switch (type) {
    case kElementFloat1: return D3DDECLTYPE_FLOAT1;
    case kElementFloat2: return D3DDECLTYPE_FLOAT2;
    case kElementFloat3: return D3DDECLTYPE_FLOAT3;
    case kElementFloat4: return D3DDECLTYPE_FLOAT4;
    case kElementColour: return D3DDECLTYPE_D3DCOLOR;
    case kElementUByte4: return D3DDECLTYPE_UBYTE4;
    case kElementShort2: return D3DDECLTYPE_SHORT2;
    case kElementShort4: return D3DDECLTYPE_SHORT4;
    case kElementUByte4N: return D3DDECLTYPE_UBYTE4N;
    case kElementShort2N: return D3DDECLTYPE_SHORT2N;
    case kElementShort4N: return D3DDECLTYPE_SHORT4N;
    case kElementUShort2N: return D3DDECLTYPE_USHORT2N;
    case kElementUShort4N: return D3DDECLTYPE_USHORT4N;
    case kElementDec3N: return D3DDECLTYPE_DEC3N;
    case kElementFloat16x2: return D3DDECLTYPE_FLOAT16_2;
    case kElementFloat16x4: return D3DDECLTYPE_FLOAT16_4;
    default: return D3DDECLTYPE_UNUSED;
    }
}

uint8_t ElementSize(uint8_t type)
{
    // Sizes are in bytes and must agree with the declaration types above, since AddElement derives
    // the next offset from them. DEC3N packs three 10-bit values into one 32-bit word, hence 4.
    switch (type) {
    case kElementFloat1: return 4;
    case kElementFloat2: return 8;
    case kElementFloat3: return 12;
    case kElementFloat4: return 16;
    case kElementColour: return 4;
    case kElementUByte4: return 4;
    case kElementShort2: return 4;
    case kElementShort4: return 8;
    case kElementUByte4N: return 4;
    case kElementShort2N: return 4;
    case kElementShort4N: return 8;
    case kElementUShort2N: return 4;
    case kElementUShort4N: return 8;
    case kElementDec3N: return 4;
    case kElementFloat16x2: return 4;
    case kElementFloat16x4: return 8;
    default: return 0;
    }
}

uint8_t ElementDeclUsage(uint16_t usageBits)
{
    // The whole value is compared, not tested bit by bit, so two usage bits set together fall
    // through to POSITION. Both colour bits give COLOR, which leaves the usage index to tell two
    // colours in one layout apart.
    switch (usageBits) {
    case kUsageBlendWeight: return D3DDECLUSAGE_BLENDWEIGHT;
    case kUsageBlendIndices: return D3DDECLUSAGE_BLENDINDICES;
    case kUsageNormal: return D3DDECLUSAGE_NORMAL;
    case kUsagePointSize: return D3DDECLUSAGE_PSIZE;
    case kUsageTexCoord: return D3DDECLUSAGE_TEXCOORD;
    case kUsageTangent: return D3DDECLUSAGE_TANGENT;
    case kUsageBinormal: return D3DDECLUSAGE_BINORMAL;
    case kUsageTessFactor: return D3DDECLUSAGE_TESSFACTOR;
    case kUsagePositionT: return D3DDECLUSAGE_POSITIONT;
    case kUsageColour: return D3DDECLUSAGE_COLOR;
    case kUsageFog: return D3DDECLUSAGE_FOG;
    case kUsageDepth: return D3DDECLUSAGE_DEPTH;
    case kUsageSample: return D3DDECLUSAGE_SAMPLE;
    case kUsageColourAlt: return D3DDECLUSAGE_COLOR;
    default: return D3DDECLUSAGE_POSITION; // 1 and every value that is not a single known bit
    }
}

// --- The creation family ---

HRESULT Device::CreateDepthStencilSurfaceAndCheckWithSEH(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                                         DWORD quality, BOOL discard, IDirect3DSurface9** surface)
{
    // Without a device the call fails before the heap is pushed, and the output pointer is not
    // written. The other wrappers follow the same pattern.
    if (!mpHwDevice)
        return D3DERR_INVALIDCALL;
    ResourceHeapScope heap;
    return mpHwDevice->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface, nullptr);
}

HRESULT Device::CreateTextureAndCheckWithSEH(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // Sharing is not requested from Direct3D: the caller's handle is cleared, and the device call
    // below gets null in its place.
    if (sharedHandle)
        *sharedHandle = nullptr;
    if (!mpHwDevice)
        return D3DERR_INVALIDCALL;
    ResourceHeapScope heap;
    return mpHwDevice->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

HRESULT Device::CreateVertexDeclarationAndCheckWithSEH(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    if (!mpHwDevice)
        return D3DERR_INVALIDCALL;
    ResourceHeapScope heap;
    return mpHwDevice->CreateVertexDeclaration(elements, declaration);
}

HRESULT Device::CreateIndexBufferAndCheckWithSEH(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                                                 HANDLE*)
{
    // The handle parameter is unnamed and ignored, as in the vertex buffer wrapper, so passing one
    // does not make a shared buffer.
    if (!mpHwDevice)
        return D3DERR_INVALIDCALL;
    ResourceHeapScope heap;
    return mpHwDevice->CreateIndexBuffer(length, usage, format, pool, buffer, nullptr);
}

HRESULT Device::CreateVertexBufferAndCheckWithSEH(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                                  HANDLE*)
{
    if (!mpHwDevice)
        return D3DERR_INVALIDCALL;
    ResourceHeapScope heap;
    return mpHwDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr);
}

// --- Vertex formats ---

void VertexFormat::Append(const VertexElement& element)
{
    // The array holds pointers, so growing it moves only those and each VertexElement keeps its
    // address. Capacity starts at kInitialElements and doubles; the null test skips the copy on
    // the first allocation.
    if (count == mCapacity) {
        const uint32_t grown = mCapacity ? mCapacity * 2 : kInitialElements;
        auto** larger = new VertexElement*[grown];
        if (elements)
            std::memcpy(larger, elements, count * sizeof *elements);
        delete[] elements;
        elements = larger;
        mCapacity = grown;
    }
    // The format owns this copy until Destroy, so the caller's element may be a temporary.
    elements[count++] = new VertexElement(element);
}

void VertexFormat::ComputeStride()
{
    // The stride is where the last element ends, so the elements must be in offset order with the
    // furthest one last. A float3 position at 0, a float3 normal at 12 and a float2 coordinate at
    // 24 give 24 + 8 = 32. An empty format has stride 0.
    stride = count ? uint32_t(elements[count - 1]->offset) + elements[count - 1]->size : 0;
}

void VertexFormat::AddElement(uint16_t usageBits, uint8_t usageIndex, uint8_t type)
{
    VertexElement element{};
    element.stream = 0;
    // Elements are packed without gaps: each starts where the previous one ends, which makes the
    // order of the AddElement calls the vertex layout.
    element.offset = count ? static_cast<uint16_t>(elements[count - 1]->offset + elements[count - 1]->size) : 0;
    element.type = type;
    element.method = 0;
    element.usageBits = usageBits;
    element.usageIndex = usageIndex;
    element.size = ElementSize(type);
    Append(element);
}

void VertexFormat::CreateFromFlags(uint32_t flags, uint32_t* strideOut)
{
    // Clearing first lets the same object be rebuilt with other flags without leaking its old
    // elements or declaration.
    Destroy();
    identifier = flags;
    // A position is required. Without one the format keeps its identifier but stays empty with
    // stride 0, and strideOut is not written.
    if (!(flags & (kFormatPosition3 | kFormatPosition4)))
        return; // no elements, no declaration
    // When both position flags are set, the three-component one wins. The sequence from here on
    // fixes the layout that vertex data must follow: position3, normal, colour and texture
    // coordinate land at 0, 12, 24 and 28, for a stride of 36.
    AddElement(kUsagePosition, 0, (flags & kFormatPosition3) ? kElementFloat3 : kElementFloat4);
    if (flags & kFormatNormal)
        AddElement(kUsageNormal, 0, kElementFloat3);
    if (flags & kFormatTangent)
        AddElement(kUsageTangent, 0, kElementFloat3);
    if (flags & kFormatBinormal)
        AddElement(kUsageBinormal, 0, kElementFloat3);
    if (flags & kFormatColour)
        AddElement(kUsageColour, 0, kElementColour);
    // Both flags describe coordinate set 0, so only one may add it, and the two-component form
    // takes precedence.
    if (flags & kFormatTexCoord)
        AddElement(kUsageTexCoord, 0, kElementFloat2);
    else if (flags & kFormatTexCoord4)
        AddElement(kUsageTexCoord, 0, kElementFloat4);
    if (flags & kFormatTexCoord1)
        AddElement(kUsageTexCoord, 1, kElementFloat3);
    if (flags & kFormatTexCoord2)
        AddElement(kUsageTexCoord, 2, kElementFloat1);
    ComputeStride();
    if (strideOut)
        *strideOut = stride;
    // Comes last because the declaration is made from the finished element list.
    BuildDeclaration();
}

void VertexFormat::CreateFromElements(uint32_t identifierWord, const VertexElement* source, uint32_t elementCount)
{
    // Offsets and sizes are taken from the source as given, not recomputed as AddElement does.
    // Since the old elements are freed first, source must not point into this format's own
    // elements.
    Destroy();
    identifier = identifierWord;
    for (uint32_t i = 0; i < elementCount; ++i)
        Append(source[i]);
    ComputeStride();
    BuildDeclaration();
}

bool VertexFormat::BuildDeclaration()
{
    // The old declaration is released before its pointer is reused, or its reference would be
    // lost.
    if (declaration) {
        declaration->Release();
        declaration = nullptr;
    }
    // One entry more than the elements, for the end marker Direct3D uses to find the length of the
    // list.
    auto* list = new D3DVERTEXELEMENT9[count + 1];
    for (uint32_t i = 0; i < count; ++i) {
        const VertexElement& e = *elements[i];
        list[i] = D3DVERTEXELEMENT9{e.stream, e.offset, ElementDeclType(e.type), e.method, ElementDeclUsage(e.usageBits), e.usageIndex};
    }
    list[count] = D3DVERTEXELEMENT9 D3DDECL_END();
    // After a failed creation the elements and stride remain valid, and the null declaration is
    // what shows the failure.
    if (FAILED(Device::Instance()->CreateVertexDeclarationAndCheckWithSEH(list, &declaration)))
        declaration = nullptr;
    // The device builds its own declaration object from the list, so the temporary array can go at
    // once.
    delete[] list;
    return true;
}

void VertexFormat::Destroy()
{
    // Each element was allocated on its own by Append, so they are deleted one by one before the
    // pointer array. The fields are then reset, and a second call finds nothing to free.
    for (uint32_t i = 0; i < count; ++i)
        delete elements[i];
    delete[] elements;
    elements = nullptr;
    count = mCapacity = 0;
    stride = 0;
    if (declaration) {
        declaration->Release();
        declaration = nullptr;
    }
}

VertexFormat* Device::FindOrCreateVertexFormat(uint32_t identifierWord, const VertexElement* source, uint32_t elementCount)
{
    // The search compares element count and contents but not identifierWord. A request that
    // matches an existing layout gets that format back with the identifier it was first created
    // with.
    for (uint32_t i = 0; i < mFormatCount; ++i) {
        VertexFormat* format = mFormats[i];
        if (format->count != elementCount)
            continue;
        bool same = true;
        // The count was matched above, so both arrays can be indexed up to elementCount. The loop
        // ends at the first difference.
        for (uint32_t e = 0; e < elementCount && same; ++e)
            same = *format->elements[e] == source[e];
        if (same)
            return format;
    }
    // The cache starts with room for 128 formats and grows when a level needs more.
    if (mFormatCount == mFormatCapacity) {
        const uint32_t grown = mFormatCapacity ? mFormatCapacity * 2 : kFormatCacheStart;
        auto** larger = new VertexFormat*[grown];
        // Only the table of pointers moves when it grows, so formats handed out earlier keep their
        // addresses.
        if (mFormats)
            std::memcpy(larger, mFormats, mFormatCount * sizeof *mFormats);
        delete[] mFormats;
        mFormats = larger;
        mFormatCapacity = grown;
    }
    auto* format = new VertexFormat;
    format->CreateFromElements(identifierWord, source, elementCount);
    // The cache owns the new format. Callers borrow the pointer and must not delete it.
    mFormats[mFormatCount++] = format;
    return format;
}

void Device::ReleaseVertexFormats()
{
    // Pointers returned by FindOrCreateVertexFormat are invalid from here on. With count and
    // capacity back at 0, the next lookup starts a new table.
    for (uint32_t i = 0; i < mFormatCount; ++i)
        delete mFormats[i];
    delete[] mFormats;
    mFormats = nullptr;
    mFormatCount = mFormatCapacity = 0;
    // A declaration holds its device: the quads' one goes with the formats.
    if (mScreenQuadDeclaration) {
        mScreenQuadDeclaration->Release();
        mScreenQuadDeclaration = nullptr;
    }
}

IDirect3DVertexDeclaration9* Device::GetScreenQuadDeclaration()
{
    // Made on first use and kept. The caller gets the device's own pointer with no added
    // reference, so it must not release it. While there is no device, or after a failed creation,
    // the result is null and the next call tries again.
    if (!mScreenQuadDeclaration && mpHwDevice) {
        // Each vertex is 24 bytes: a float4 position at 0 and a float2 texture coordinate at 16.
        // The entry with stream 0xFF ends the list.
        static const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                                     {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                     {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        if (FAILED(CreateVertexDeclarationAndCheckWithSEH(elements, &mScreenQuadDeclaration)))
            mScreenQuadDeclaration = nullptr;
    }
    return mScreenQuadDeclaration;
}

// --- Vertex buffers ---

VertexBuffer* VertexBuffer::Create(uint32_t vertexCount, uint32_t stride, uint32_t flags, bool dynamic)
{
    auto* record = new VertexBuffer;
    // The sizes go in before CreateDeviceBuffer, which computes the byte length from them.
    record->vertexCount = vertexCount;
    record->stride = stride;
    record->flags = flags;
    if (!record->CreateDeviceBuffer(dynamic, nullptr)) {
        // A record without a device buffer is not handed out, so a non-null result has a buffer.
        Delete(record);
        return nullptr;
    }
    return record;
}

bool VertexBuffer::CreateDeviceBuffer(bool makeDynamic, HANDLE* sharedHandle)
{
    // A handle only marks the record's flags here; the wrapper ignores it and the buffer is an
    // ordinary one.
    if (sharedHandle)
        flags |= 1;
    DWORD usage = D3DUSAGE_WRITEONLY;
    D3DPOOL pool = D3DPOOL_MANAGED;
    // Direct3D 9 does not allow dynamic usage in the managed pool, so the two change together. A
    // default-pool buffer must be released before a device reset and made again afterwards, while
    // the runtime restores managed ones.
    if (makeDynamic) {
        dynamic = 1;
        usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
        pool = D3DPOOL_DEFAULT;
    }
    usage |= SoftwareProcessingUsage();
    // The product is taken in 64 bits so that an oversized request is refused rather than wrapped.
    // 70000 vertices of 65536 bytes need 4587520000 bytes, which in 32 bits would become
    // 292552704.
    const uint64_t length = uint64_t(vertexCount) * stride;
    if (length > 0xFFFFFFFFu)
        return false;
    const HRESULT result =
        Device::Instance()->CreateVertexBufferAndCheckWithSEH(static_cast<UINT>(length), usage, 0, pool, &buffer, sharedHandle);
    if (FAILED(result) || !buffer) {
        buffer = nullptr;
        return false;
    }
    // When the record has a system-memory copy, it fills the new buffer, so cpuData must hold at
    // least vertexCount * stride bytes.
    if (cpuData) {
        void* data = nullptr;
        if (SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, cpuData, static_cast<size_t>(length));
            buffer->Unlock();
        }
    }
    return true;
}

bool VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, DWORD lockFlags)
{
    // Without a buffer this answers false and leaves data unwritten, so test the result before
    // using the pointer. A successful lock needs a matching Unlock before the buffer is drawn
    // from.
    return buffer && SUCCEEDED(buffer->Lock(offset, size, data, lockFlags));
}

bool VertexBuffer::Unlock()
{
    return buffer && SUCCEEDED(buffer->Unlock());
}

void VertexBuffer::ReleaseDeviceBuffer()
{
    // cpuData is left alone, so a later CreateDeviceBuffer can refill the new buffer from it.
    // Destroy drops both.
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
}

void VertexBuffer::Destroy()
{
    // The record owns this copy and frees it with delete[], so it must come from new[].
    delete[] cpuData;
    cpuData = nullptr;
    ReleaseDeviceBuffer();
}

void VertexBuffer::Delete(VertexBuffer* record)
{
    if (!record)
        return;
    record->Destroy();
    delete record;
}

// --- Index buffers ---

IndexBuffer* IndexBuffer::Create(uint32_t indexCount, uint32_t minVertexIndex, uint32_t vertexIndexCount, uint32_t startIndex,
                                 const void* indexData, HANDLE* sharedHandle, int, bool indices32)
{
    if (!indexData)
        return nullptr;
    auto* record = new IndexBuffer;
    record->NumIndices = indexCount;
    record->MinVertexIndex = minVertexIndex;
    record->NumVertexIndices = vertexIndexCount;
    record->StartIndex = startIndex;
    // The length is in bytes: 300 indices take 600 at 16 bits and 1200 at 32. Zero indices and
    // lengths beyond 32 bits are refused, and the record already allocated is deleted on the way
    // out.
    const uint64_t length = uint64_t(indices32 ? 4 : 2) * indexCount;
    if (length == 0 || length > 0xFFFFFFFFu) {
        Delete(record);
        return nullptr;
    }
    Device* device = Device::Instance();
    device->CreateIndexBufferAndCheckWithSEH(static_cast<UINT>(length), D3DUSAGE_WRITEONLY | SoftwareProcessingUsage(),
                                             indices32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED, &record->buffer,
                                             sharedHandle);
    // The outcome is judged by the buffer pointer, not by the HRESULT of the call above.
    if (!record->buffer) {
        Delete(record);
        return nullptr;
    }
    // Exactly the indices given are copied: the buffer the device made may be larger.
    void* data = nullptr;
    if (SUCCEEDED(record->buffer->Lock(0, 0, &data, 0)) && data) {
        // The source must hold indexCount entries of the width indices32 selects, as nothing
        // converts between 16 and 32 bits.
        std::memcpy(data, indexData, static_cast<size_t>(length));
        record->buffer->Unlock();
    }
    return record;
}

bool IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, DWORD lockFlags)
{
    return buffer && SUCCEEDED(buffer->Lock(offset, size, data, lockFlags));
}

bool IndexBuffer::Unlock()
{
    return buffer && SUCCEEDED(buffer->Unlock());
}

void IndexBuffer::ReleaseDeviceBuffer()
{
    // Like its vertex counterpart, this keeps the system-memory indices; Destroy frees those too.
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
}

void IndexBuffer::Destroy()
{
    delete[] cpuIndices;
    cpuIndices = nullptr;
    ReleaseDeviceBuffer();
}

void IndexBuffer::Delete(IndexBuffer* record)
{
    if (!record)
        return;
    record->Destroy();
    delete record;
}

// --- Textures ---

void TextureResource::Reset()
{
    *this = TextureResource{};
}

TextureResource* TextureResource::New(uint32_t w, uint32_t h, D3DFORMAT textureFormat)
{
    // Only the record is made here. The texture itself comes from CreateDeviceTexture or one of
    // the loaders.
    auto* record = new TextureResource;
    record->width = w;
    record->height = h;
    record->depth = 1;
    record->levels = 1;
    record->pitch = 0;
    record->format = textureFormat;
    // The mask clears bits 3 to 15 and keeps the low three and the upper sixteen, so unrelated
    // flags survive.
    record->flags = (record->flags & ~0xFFF8u) | 0x1100u; // 2D, usage 0, managed pool, made by New
    record->samplerState = gDefaultPackedSamplerState;
    return record;
}

void TextureResource::CreateDeviceTexture()
{
    IDirect3DDevice9* device = HardwareDevice();
    if (!device)
        return;
    // The flags choose what is made: volumes use fixed usage and pool, 2D textures take both from
    // the flags, and other kinds make nothing. Success shows only in the texture pointer. An
    // earlier texture is not released here, so a reused record needs ReleaseTexture first.
    const uint32_t kind = flags & kTextureKindMask;
    if (kind == kTextureKindVolume) {
        IDirect3DVolumeTexture9* volume = nullptr;
        // This branch calls the device directly and needs its own heap scope; the 2D branch gets
        // one inside the Device wrapper.
        ResourceHeapScope heap;
        if (SUCCEEDED(device->CreateVolumeTexture(width, height, depth, levels, 0, format, D3DPOOL_MANAGED, &volume, nullptr)))
            texture = volume;
        return;
    }
    if (kind != kTextureKind2D)
        return;
    IDirect3DTexture9* made = nullptr;
    // Usage and pool are packed into the flags as two and four bits, so they must be set before
    // this call.
    const DWORD usage = (flags >> kTextureUsageShift) & 0x3;
    const auto pool = static_cast<D3DPOOL>((flags >> kTexturePoolShift) & 0xF);
    if (SUCCEEDED(Device::Instance()->CreateTextureAndCheckWithSEH(width, height, levels, usage, format, pool, &made, &sharedHandle)) &&
        made)
        texture = made;
}

uint32_t TextureResource::CreateDeviceTextureSized()
{
    CreateDeviceTexture();
    // Only the four-channel 32-bit float format reports a size, at 16 bytes a texel: 256 by 128
    // gives a pitch of 4096 and a result of 524288. Other formats return 0 and leave pitch
    // unchanged. The figure does not depend on whether the texture was made.
    if (format != D3DFMT_A32B32G32R32F)
        return 0;
    pitch = width * 16;
    return width * 16 * height;
}

TextureResource* TextureResource::Create(int w, int h, D3DFORMAT textureFormat)
{
    // Checked while still signed, since a negative size would turn into a huge unsigned one in the
    // casts below.
    if (w <= 0 || h <= 0)
        return nullptr;
    TextureResource* record = New(static_cast<uint32_t>(w), static_cast<uint32_t>(h), textureFormat);
    // The record is returned whether or not the device made the texture, so look at its texture
    // pointer before using it.
    record->CreateDeviceTexture();
    if (textureFormat == D3DFMT_A32B32G32R32F)
        record->pitch = record->width * 16;
    return record;
}

namespace {

// Size of level 0 of a texture the D3DX loaders made; false when it cannot be read.
bool ReadLevelZero(IDirect3DBaseTexture9* made, D3DRESOURCETYPE kind, uint32_t* width, uint32_t* height, uint32_t* depth)
{
    *depth = 1;
    // The casts here are unchecked, so kind must be the real type of the texture. Depth stays 1
    // for flat textures and cube maps.
    if (kind == D3DRTYPE_VOLUMETEXTURE) {
        D3DVOLUME_DESC desc{};
        if (FAILED(static_cast<IDirect3DVolumeTexture9*>(made)->GetLevelDesc(0, &desc)))
            return false;
        *width = desc.Width, *height = desc.Height, *depth = desc.Depth;
        return true;
    }
    D3DSURFACE_DESC desc{};
    const HRESULT read = kind == D3DRTYPE_CUBETEXTURE ? static_cast<IDirect3DCubeTexture9*>(made)->GetLevelDesc(0, &desc)
                                                      : static_cast<IDirect3DTexture9*>(made)->GetLevelDesc(0, &desc);
    if (FAILED(read))
        return false;
    *width = desc.Width, *height = desc.Height;
    return true;
}

} // namespace

bool TextureResource::LoadFromMemory(const void* data, uint32_t size)
{
    IDirect3DDevice9* device = HardwareDevice();
    D3DXIMAGE_INFO info{};
    // The header is read before anything is released, so unreadable data or a missing device
    // leaves the current texture in place.
    if (!device || !data || FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info)))
        return false;
    // From here the old texture is gone, and a failed load leaves the record without one.
    ReleaseTexture();
    ResourceHeapScope heap;
    IDirect3DBaseTexture9* made = nullptr;
    HRESULT result;
    D3DRESOURCETYPE kind = D3DRTYPE_TEXTURE;
    // Each kind needs its own D3DX call, chosen by the image header. The typed result is then held
    // as a base texture, and kind remembers what it was.
    if (info.ResourceType == D3DRTYPE_CUBETEXTURE) {
        kind = D3DRTYPE_CUBETEXTURE;
        IDirect3DCubeTexture9* cube = nullptr;
        result = D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cube);
        made = cube;
    } else if (info.ResourceType == D3DRTYPE_VOLUMETEXTURE) {
        kind = D3DRTYPE_VOLUMETEXTURE;
        IDirect3DVolumeTexture9* volume = nullptr;
        result = D3DXCreateVolumeTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                           &volume);
        made = volume;
    } else {
        // D3DX_DEFAULT rounds sizes up to powers of two, so a 300 by 200 image becomes 512 by 256.
        // The other constant keeps 300 by 200 and is used only when the device allows it.
        const UINT side = Device::Instance()->AllowsNonPowerOfTwo() ? D3DX_DEFAULT_NONPOW2 : D3DX_DEFAULT;
        IDirect3DTexture9* flat = nullptr;
        result = D3DXCreateTextureFromFileInMemoryEx(device, data, size, side, side, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &flat);
        made = flat;
    }
    // A texture that was not made is reported, not passed off as loaded.
    if (FAILED(result) || !made)
        return false;
    texture = made;
    // The size is read from the texture rather than the image header, so it includes any rounding.
    ReadLevelZero(made, kind, &width, &height, &depth);
    return true;
}

bool TextureResource::LoadFromFile(const char* name)
{
    IDirect3DDevice9* device = HardwareDevice();
    if (!device || !name)
        return false;
    char path[260];
    AssetCatalog::ResolveAssetPath(name, path, sizeof path, true);
    // The old texture is dropped before the load is tried, so a file that cannot be loaded leaves
    // the record empty.
    ReleaseTexture();
    ResourceHeapScope heap;
    // The file's header, not its name, says which kind of texture to make:
    // the loader hands a cube map or a volume back as its base texture.
    IDirect3DTexture9* loaded = nullptr;
    const HRESULT result = D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &loaded);
    IDirect3DBaseTexture9* made = loaded;
    const D3DRESOURCETYPE kind = made ? made->GetType() : D3DRTYPE_TEXTURE;
    if (FAILED(result) || !made)
        return false;
    if (!ReadLevelZero(made, kind, &width, &height, &depth)) {
        // The record does not hold the new texture yet, so its reference must be given up here or
        // it would leak.
        made->Release();
        return false;
    }
    texture = made;
    flags |= kTextureFromFile;
    return true;
}

HRESULT TextureResource::LockLevel(void** data, int* rowPitch, DWORD lockFlags, uint32_t level)
{
    // The outputs are cleared first, so the early return also leaves null and 0. Either pointer
    // may be null if the caller does not need that value.
    if (data)
        *data = nullptr;
    if (rowPitch)
        *rowPitch = 0;
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL; // levels of cube maps and volumes are not rectangles
    D3DLOCKED_RECT locked{};
    const HRESULT result = static_cast<IDirect3DTexture9*>(texture)->LockRect(level, &locked, nullptr, lockFlags);
    if (data)
        *data = SUCCEEDED(result) ? locked.pBits : nullptr;
    // Rows can be padded, so step from one to the next by this pitch and not by width times texel
    // size.
    if (rowPitch)
        *rowPitch = SUCCEEDED(result) ? locked.Pitch : 0;
    return result;
}

HRESULT TextureResource::UnlockLevel(uint32_t level)
{
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    // Pass the same level that LockLevel locked; each successful lock needs one unlock.
    return static_cast<IDirect3DTexture9*>(texture)->UnlockRect(level);
}

void TextureResource::ReleaseTexture()
{
    if (!texture)
        return;
    // A texture marked as not owned is only forgotten, because its reference belongs to someone
    // else. Releasing it here would take away a reference this record never held.
    if (!(flags & kTextureNotOwned))
        texture->Release();
    texture = nullptr;
}

void TextureResource::Destroy(TextureResource* record)
{
    if (!record)
        return;
    // The texture reference is given up before the record is deleted, as nothing else in this
    // function would release it.
    record->ReleaseTexture();
    record->FreeMemory();
    delete record;
}

} // namespace Morvek
