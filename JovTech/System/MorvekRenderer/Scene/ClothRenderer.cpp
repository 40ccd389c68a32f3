#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "platform/shell/GameInternal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace Morvek {

namespace {

// Meshes drawn as simulated cloth whatever the setting, by submesh name CRC.
constexpr uint32_t kAlwaysCloth[] = {0x2A978055, 0x444C3D5F, 0x6A7E8B34, 0x6AFD2F6B, 0x858FA531, 0x93ADFF9C,
                                     0xB91C7FFD, 0xC6B90B6F, 0xCA30C43C, 0xD032A5CD, 0xE9A66ACA};

constexpr uint32_t kClothAllocCategory = 3;

double (*gConfigReader)(const char*, double, bool) = Tessary::Win::GetConfigNumber;
std::once_flag* gClothLevelOnce = new std::once_flag;
int gClothLevel = 0;

int ClothLevel()
{
    std::call_once(*gClothLevelOnce, [] { gClothLevel = Tessary::Win::ConfigNumberToInt(gConfigReader("ClothLevel", 0.0, true), 0); });
    return gClothLevel;
}

// The shared dynamic rings, one per packed stride: a mesh whose stride
// differs from the first one's gets a ring of its own instead of being
// drawn from misaligned vertices.
struct ClothRing {
    VertexBuffer* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t position = 0;
    uint32_t uploadFrame = 0;
};
std::map<uint32_t, ClothRing>& Rings()
{
    static auto* rings = new std::map<uint32_t, ClothRing>;
    return *rings;
}

ClothRing* RingFor(uint32_t stride, bool make)
{
    auto& rings = Rings();
    auto it = rings.find(stride);
    if (it != rings.end())
        return &it->second;
    if (!make)
        return nullptr;
    VertexBuffer* buffer = VertexBuffer::Create(kClothRingVertices, stride, 0, true);
    if (!buffer)
        return nullptr;
    ClothRing& ring = rings[stride];
    ring.buffer = buffer;
    ring.capacity = stride * kClothRingVertices;
    return &ring;
}

// Blend weights and indices are dropped: the simulation delivers vertices in their place.
bool Kept(const VertexElement& element)
{
    return element.usageBits != kUsageBlendWeight && element.usageBits != kUsageBlendIndices;
}

} // namespace

bool& ClothCinematicSwitch()
{
    static bool playing = false;
    return playing;
}

bool IsSimulatedClothMesh(const Model* model, int meshIndex)
{
    if (!GetGfxState() || !GetGfxState()->clothSwitch || !model || meshIndex < 0 || meshIndex >= model->meshCount)
        return false;
    const ModelMesh& mesh = model->meshes[meshIndex];
    if (mesh.clothRender == 0)
        return false;
    return ClothLevel() != 0 || ClothCinematicSwitch() || IsAlwaysClothMeshName(mesh.submeshNameCrc);
}

int ClothLevelSetting() { return ClothLevel(); }

bool IsAlwaysClothMeshName(uint32_t submeshNameCrc)
{
    return std::find(std::begin(kAlwaysCloth), std::end(kAlwaysCloth), submeshNameCrc) != std::end(kAlwaysCloth);
}

void ResetClothConfiguration(double (*reader)(const char*, double, bool))
{
    gConfigReader = reader ? reader : Tessary::Win::GetConfigNumber;
    delete gClothLevelOnce;
    gClothLevelOnce = new std::once_flag;
    gClothLevel = 0;
}

void ClothRenderData::Init(ClothRenderData* data, uint32_t meshKey, VertexBuffer* const* streams, const VertexFormat* format)
{
    data->uploadFrame = 0;
    data->ringOffset = 0;
    data->enabled = 1;
    data->meshKey = meshKey;
    data->vertexFormat = nullptr;

    struct Source {
        uint32_t stream, offset;
    };
    std::vector<VertexElement> packed;
    std::vector<Source> sources;
    uint16_t usage = 0;
    uint32_t stride = 0;
    const uint32_t elementCount = format ? format->count : 0;
    for (uint32_t i = 0; i < elementCount; ++i) {
        const VertexElement& element = *format->elements[i];
        if (!Kept(element))
            continue;
        VertexElement copy = element;
        copy.size = ElementSize(element.type);
        copy.offset = uint16_t(stride);
        copy.stream = 0;
        packed.push_back(copy);
        sources.push_back({element.stream, element.offset});
        usage |= element.usageBits;
        stride += copy.size;
    }
    data->stride = stride;
    const uint32_t count = streams && streams[0] ? streams[0]->vertexCount : 0;
    data->byteLength = count * stride;
    const size_t bytes = data->byteLength ? data->byteLength : 16;
    data->verticesA = static_cast<uint8_t*>(jov_alloc(16, bytes, kClothAllocCategory, "cloth", __FILE__, __LINE__));
    data->verticesB = static_cast<uint8_t*>(jov_alloc(16, bytes, kClothAllocCategory, "cloth", __FILE__, __LINE__));
    ClothRing* ring = stride ? RingFor(stride, true) : nullptr;
    data->noRing = ring == nullptr;
    if (!ring)
        return;

    // Streams beyond 1 are not read; an element in one leaves its bytes zero.
    uint8_t* locked[2] = {};
    for (uint32_t s = 0; s < 2; ++s) {
        void* bytes = nullptr;
        if (streams[s] && streams[s]->Lock(0, 0, &bytes, 0))
            locked[s] = static_cast<uint8_t*>(bytes);
        if (s == 0 && !streams[1])
            break;
    }
    std::memset(data->verticesA, 0, data->byteLength);
    for (uint32_t j = 0; j < count; ++j) {
        for (size_t k = 0; k < packed.size(); ++k) {
            const Source& source = sources[k];
            if (source.stream > 1 || !locked[source.stream])
                continue;
            const VertexBuffer* stream = streams[source.stream];
            if (source.offset + packed[k].size > stream->stride || j >= stream->vertexCount)
                continue;
            std::memcpy(data->verticesA + j * stride + packed[k].offset,
                        locked[source.stream] + j * stream->stride + source.offset, packed[k].size);
        }
    }
    std::memcpy(data->verticesB, data->verticesA, data->byteLength);
    for (uint32_t s = 0; s < 2; ++s) {
        if (locked[s])
            streams[s]->Unlock();
    }
    data->vertexFormat = Device::Instance()->FindOrCreateVertexFormat(usage, packed.data(), uint32_t(packed.size()));
}

void ClothRenderData::Release(ClothRenderData* data)
{
    jov_free(data->verticesA);
    jov_free(data->verticesB);
    data->verticesA = data->verticesB = nullptr;
    data->vertexFormat = nullptr;
}

void ClothRenderData::SwapBuffers(ClothRenderData* data)
{
    std::swap(data->verticesA, data->verticesB);
}

ClothRingView GetClothRing(uint32_t stride)
{
    const ClothRing* ring = RingFor(stride, false);
    return ring ? ClothRingView{ring->buffer, ring->position, ring->uploadFrame} : ClothRingView{nullptr, 0, 0};
}

void ReleaseClothRings()
{
    for (auto& [stride, ring] : Rings())
        VertexBuffer::Delete(ring.buffer);
    Rings().clear();
}

void ClothRendererDrawCallback::operator()(TessellationParameters&, VertexShaderVariation&, PixelShaderVariation&)
{
    const ModelMesh* mesh = mItem ? mItem->header->mesh : nullptr;
    ModelInstance* instance = mItem ? mItem->instance : nullptr;
    if (!mesh || !instance || !instance->clothRenderObjects)
        return;
    ClothRenderData* d = nullptr;
    const uint32_t count = ModelInstance::ClothObjectCount(instance);
    for (uint32_t i = 0; i < count && !d; ++i) {
        auto* entry = static_cast<ClothRenderData*>(instance->clothRenderObjects[i]);
        if (entry && entry->meshKey == mesh->uniqueSubmeshNameCrc && entry->enabled)
            d = entry;
    }
    if (!d || d->noRing || !d->vertexFormat)
        return;
    ClothRing* ring = RingFor(d->stride, false);
    if (!ring || d->byteLength > ring->capacity)
        return;

    const uint32_t frame = GetGfxState() ? GetGfxState()->GetFrameId() : 0;
    if (d->uploadFrame != frame) {
        void* bytes = nullptr;
        // Within a frame uploads are appended; the first of a frame, or one
        // that would run past the ring's end, starts the ring again.
        if (ring->uploadFrame == frame && ring->position + d->byteLength <= ring->capacity) {
            ring->buffer->Lock(ring->position, d->byteLength, &bytes, D3DLOCK_NOOVERWRITE);
        } else {
            ring->buffer->Lock(0, d->byteLength, &bytes, D3DLOCK_DISCARD);
            ring->position = 0;
            ring->uploadFrame = frame;
        }
        if (bytes)
            std::memcpy(bytes, d->verticesB, d->byteLength);
        ring->buffer->Unlock();
        d->ringOffset = ring->position;
        d->uploadFrame = frame;
        ring->position += d->byteLength;
    }

    // Stream 0 and the format swapped for this draw; the shared mesh stays as it is.
    ModelMesh drawn = *mesh;
    VertexBuffer* streams[1] = {ring->buffer};
    drawn.vertexBuffers = streams;
    drawn.vertexBufferCount = 1; // the packed format reads stream 0 only
    drawn.vertexDeclaration = d->vertexFormat;
    Device::Instance()->DrawGeometry(&drawn, 0, 0, d->ringOffset);
}

} // namespace Morvek
