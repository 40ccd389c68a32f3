#pragma once
// The renderer's records of its GPU resources, each wrapping the Direct3D
// object the device makes: vertex formats (with the device's format cache),
// vertex buffers, index buffers and textures.

#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Morvek {

// Immediate-mode and instance flags that CreateFromFlags turns into elements.
enum : uint32_t {
    kFormatNormal = 0x1,
    kFormatTexCoord = 0x2,     // FLOAT2 texture coordinate 0
    kFormatColour = 0x4,
    kFormatPosition3 = 0x8,    // FLOAT3 position (else FLOAT4)
    kFormatPosition4 = 0x20,
    kFormatBinormal = 0x200,
    kFormatTangent = 0x400,
    kFormatTexCoord1 = 0x800,  // FLOAT3 texture coordinate 1
    kFormatTexCoord2 = 0x1000, // FLOAT1 texture coordinate 2
    kFormatTexCoord4 = 0x2000, // FLOAT4 texture coordinate 0, only without kFormatTexCoord
};

class VertexFormat {
public:
    static constexpr uint32_t kInitialElements = 16;

    VertexFormat() = default;
    ~VertexFormat() { Destroy(); }
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    void CreateFromFlags(uint32_t flags, uint32_t* strideOut); // strideOut may be null
    void CreateFromElements(uint32_t identifierWord, const VertexElement* source, uint32_t elementCount);
    void AddElement(uint16_t usageBits, uint8_t usageIndex, uint8_t type); // stream 0, after the last element
    bool BuildDeclaration();  // true; a failed creation leaves no declaration
    void Destroy();           // elements and declaration

    uint32_t identifier = 0;  // the mesh's format number or the immediate-mode flags
    uint32_t count = 0;
    VertexElement** elements = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    uint32_t stride = 0;

private:
    void Append(const VertexElement& element);
    void ComputeStride();
    uint32_t mCapacity = 0;
};

class VertexBuffer {
public:
    static VertexBuffer* Create(uint32_t vertexCount, uint32_t stride, uint32_t flags, bool dynamic); // null on failure
    bool CreateDeviceBuffer(bool dynamic, HANDLE* sharedHandle); // uploads the CPU copy when there is one
    bool Lock(uint32_t offset, uint32_t size, void** data, DWORD lockFlags);
    bool Unlock();
    void ReleaseDeviceBuffer();  // the record and its CPU copy stay
    void Destroy();              // CPU copy and device buffer; the record stays for its owner to free
    void Reset();                // every field cleared; nothing is released
    static void Delete(VertexBuffer* buffer); // Destroy, then free the record

    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;          // bit 0: made with a shared handle
    uint8_t* cpuData = nullptr;  // owned, allocated with new[]
    uint32_t dynamic = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
};

class IndexBuffer {
public:
    // Null without index data or when the buffer cannot be made. `unused` is not read.
    static IndexBuffer* Create(uint32_t indexCount, uint32_t minVertexIndex, uint32_t vertexIndexCount, uint32_t startIndex,
                               const void* indexData, HANDLE* sharedHandle, int unused, bool indices32);
    bool Lock(uint32_t offset, uint32_t size, void** data, DWORD lockFlags);
    bool Unlock();
    void ReleaseDeviceBuffer();
    void Destroy();
    static void Delete(IndexBuffer* buffer);

    uint32_t NumIndices = 0;
    uint32_t MinVertexIndex = 0;
    uint32_t NumVertexIndices = 0;
    uint32_t StartIndex = 0;
    uint16_t* cpuIndices = nullptr; // owned, allocated with new[]
    IDirect3DIndexBuffer9* buffer = nullptr;
};

// Texture record flags.
enum : uint32_t {
    kTextureKindMask = 0x38,     // bits 3-5
    kTextureKind2D = 0x00,
    kTextureKindVolume = 0x10,
    kTextureUsageShift = 6,      // bits 6-7: D3DUSAGE of a 2D texture
    kTexturePoolShift = 8,       // bits 8-11: D3DPOOL of a 2D texture
    kTextureMadeByNew = 0x1000,
    kTextureNotOwned = 0x10000,  // release and destroy leave the texture alone
    kTextureFromFile = 0x20000,
};

// The packed sampler word new texture records take; the frame renderer sets it.
extern uint32_t gDefaultPackedSamplerState;

struct TextureResource {
    static TextureResource* New(uint32_t width, uint32_t height, D3DFORMAT format);
    static TextureResource* Create(int width, int height, D3DFORMAT format); // null for no area or no texture record
    void Reset();                       // every field cleared
    void CreateDeviceTexture();
    uint32_t CreateDeviceTextureSized(); // bytes of an A32B32G32R32F texture, else 0
    bool LoadFromMemory(const void* data, uint32_t size); // false when no texture was made
    bool LoadFromFile(const char* name); // the file's header picks a 2D, cube or volume texture
    HRESULT LockLevel(void** data, int* pitch, DWORD lockFlags, uint32_t level); // 2D textures only
    HRESULT UnlockLevel(uint32_t level);
    // The surface of a level (or of a cube face when face >= 0); a null slot
    // means the surface is only described. A surface handed back carries a reference.
    HRESULT GetSurface(IDirect3DSurface9** slot, D3DSURFACE_DESC* desc, uint32_t level, int face);
    void ReleaseTexture();
    static void Destroy(TextureResource* record); // releases, frees the CPU copy, deletes the record
    // This record takes the source's texture (with a reference of its own),
    // CPU data, sizes, format and sampler word; it keeps its own pool and
    // ownership bits. The CPU data is then shared and counted.
    void CopyFrom(const TextureResource& source);
    void FreeMemory();                  // gives up the CPU data (freed with its last holder); clears both pointers

    uint32_t width = 0, height = 0, depth = 0;
    uint32_t pitch = 0;
    uint32_t levels = 0;
    HANDLE sharedHandle = nullptr;
    IDirect3DBaseTexture9* texture = nullptr;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t samplerState = 0;
    uint8_t* cpuCopy = nullptr; // owned, allocated with new[]
};

} // namespace Morvek
