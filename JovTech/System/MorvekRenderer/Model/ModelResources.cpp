/*
 * Builds, checks and tears down the memory and device objects behind a model. Mesh data goes
 * through a fit check before its index and vertex buffers are made, and code that reads vertices
 * on the CPU resolves a stream with MeshStreamBuffer and takes bounded pointers from
 * VertexElementBytes. A stream may be borrowed from another mesh of the same model, so the shared
 * stream table decides both where data is read and who frees it. Release follows the same
 * ownership, and returns each block to the allocator it came from.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Morvek {

namespace {

// For blocks from the jov allocator only; arrays made with new[] go through DeleteArray instead,
// and the two must not be swapped. The pointer is taken by reference so that the caller's field is
// null afterwards and cannot be used for a second free.
template <class T>
void FreeJov(T*& p)
{
    jov_free(p);
    p = nullptr;
}

// Frees the array alone. When the elements are themselves owning pointers, as in vertexElements,
// the caller has to delete them first.
template <class T>
void DeleteArray(T*& p)
{
    delete[] p;
    p = nullptr;
}

}  // namespace

// Gives a pointer to one element of one vertex, or returns false and leaves *out untouched. With
// stride 32, offset 12 and 12 bytes wanted, vertex 2 starts its element at 2 * 32 + 12 = 76, so
// the stream must hold at least 88 bytes.
bool VertexElementBytes(const VertexBuffer* vb, uint32_t dataBytes, const VertexElement* e, int vertex, size_t bytes,
                        const uint8_t** out)
{
    if (vb == nullptr || vb->cpuData == nullptr || vb->stride == 0 || vertex < 0 || uint32_t(vertex) >= vb->vertexCount)
        return false;
    // Computed in 64 bits, because vertex times stride can exceed 32 bits and would then wrap to a
    // small offset that passes the check below.
    const uint64_t at = uint64_t(vertex) * uint64_t(vb->stride) + e->offset;
    // The first test keeps the read inside its own vertex, the second inside the stream's data; a
    // stream can pass one and fail the other.
    if (e->offset + bytes > size_t(vb->stride) || at + bytes > dataBytes)
        return false;
    *out = vb->cpuData + at;
    return true;
}

Skeleton::Skeleton()
    : basePose(nullptr), bindWorld(nullptr), boneCrcs(nullptr), boneParents(nullptr), boneCount(0),
      facialWrinkleWidth(0), facialWrinkleData(nullptr)
{
}

// The matrices come from the jov allocator and the other arrays from new[], hence the two kinds of
// release. Whoever fills these fields must allocate them to match.
Skeleton::~Skeleton()
{
    FreeJov(basePose);
    FreeJov(bindWorld);
    DeleteArray(facialWrinkleData);
    DeleteArray(boneCrcs);
    DeleteArray(boneParents);
}

// Throws instead of returning null, as a plain operator new must. The matching operator delete
// below gives the block back to jov_free, so an ordinary delete of a Skeleton is correct.
void* Skeleton::operator new(size_t size)
{
    void* p = jov_alloc_heap(16, size, jov_current_heap(), "Skeleton", __FILE__, __LINE__);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void Skeleton::operator delete(void* p) { jov_free(p); }

ModelDMMData::ModelDMMData()
    : tetVertexCount(0), tetIndexCount(0), tetVertices(nullptr), tetIndices(nullptr), tetVisibleIndices(nullptr),
      hasVisibleIndices(0), tetIdCount(0), tetIds(nullptr), shareCount(0)
{
}

// Frees none of the arrays. ReleaseModel releases them one by one before it deletes the object,
// and other code that deletes one must do the same.
ModelDMMData::~ModelDMMData() = default;

Model::Model()
    : crc(0), skeleton(nullptr), meshCount(0), meshes(nullptr), name(nullptr), vertexCount(0), dmmData(nullptr),
      breakable(-1), dmmAnim(nullptr), daoShapes(nullptr), daoShapeCount(0), psdLocators(nullptr),
      psdLocatorCount(0), locators(nullptr), locatorCount(0), spare(0), morphPosCount(0), morphMaskCount(0),
      morphPositions(nullptr), morphMask(nullptr), vertexArena{}, secondArena{}, deviceWords{0, 0}, lodChecked(0),
      spareBytes{}, loadMode(0), compressionInfo(nullptr)
{
}

// The object is constructed in place in a jov block, so it must end in DeleteModel; a plain delete
// would hand the block to the wrong allocator.
Model* NewModel()
{
    void* block = jov_alloc(16, sizeof(Model), kModelCategory, "Model", __FILE__, __LINE__);
    return new (block) Model();
}

void DeleteModel(Model* model)
{
    if (model == nullptr)
        return;
    // The contents go first, while the fields that point to them are still alive; then the
    // destructor runs and the raw block is freed.
    ReleaseModel(model);
    model->~Model();
    jov_free(model);
}

// Compares usageBits for equality, not as a mask, and returns the first match. The element still
// belongs to the mesh, and null means the mesh has no such element.
VertexElement* FindVertexElement(const ModelMesh* mesh, uint16_t usageBits, uint8_t usageIndex)
{
    if (mesh == nullptr || mesh->vertexElements == nullptr)
        return nullptr;
    for (int i = 0; i < mesh->vertexElementCount; ++i) {
        VertexElement* e = mesh->vertexElements[i];
        if (e != nullptr && e->usageBits == usageBits && e->usageIndex == usageIndex)
            return e;
    }
    return nullptr;
}

// Finds the buffer behind a stream, whether the mesh owns it or borrows it. An entry of -1 in
// sharedStreams means its own; another value is the index of the owning mesh, and the same stream
// number is used there. If mesh 3 has sharedStreams[1] = 0, the result is stream 1 of mesh 0.
// *dataBytes stays 0 when nothing is found or the size was not recorded.
VertexBuffer* MeshStreamBuffer(const Model* model, const ModelMesh* mesh, int stream, uint32_t* dataBytes)
{
    *dataBytes = 0;
    if (mesh == nullptr || mesh->vertexBuffers == nullptr || stream < 0 || stream >= mesh->vertexBufferCount)
        return nullptr;
    const int owner = mesh->sharedStreams != nullptr ? mesh->sharedStreams[stream] : -1;
    if (owner == -1) {
        if (mesh->streamDataBytes != nullptr)
            *dataBytes = mesh->streamDataBytes[stream];
        return mesh->vertexBuffers[stream];
    }
    // A mesh that names itself as owner is turned down along with an index outside the model.
    if (model == nullptr || owner < 0 || owner >= model->meshCount || &model->meshes[owner] == mesh)
        return nullptr;
    const ModelMesh* from = &model->meshes[owner];
    // Sharing goes one step only: the owner must hold the stream itself, so chains and cycles
    // between meshes end here with null.
    if (from->vertexBuffers == nullptr || stream >= from->vertexBufferCount ||
        (from->sharedStreams != nullptr && from->sharedStreams[stream] != -1))
        return nullptr;
    if (from->streamDataBytes != nullptr)
        *dataBytes = from->streamDataBytes[stream];
    return from->vertexBuffers[stream];
}

namespace {

// Always returns false, so a caller can report and fail in one statement. The mesh must not be
// null, since its index is printed.
bool Refuse(const Model* model, const ModelMesh* mesh, const std::string& why)
{
    std::fprintf(stderr, "model \"%s\" mesh %d: %s; it gets no device resources\n",
                 model != nullptr && model->name != nullptr ? model->name : "", mesh->index, why.c_str());
    return false;
}

// Every element inside its stream's vertex, every stream's vertices inside
// its bytes, every index naming a vertex of every stream.
bool MeshFitsItsData(const Model* model, const ModelMesh* mesh)
{
    if (mesh->vertexBufferCount < 0 || (mesh->vertexBufferCount > 0 && mesh->vertexBuffers == nullptr))
        return Refuse(model, mesh, "its streams were never given");
    // Becomes the smallest vertex count among the streams found. The starting value means that no
    // stream had a buffer, and the index check is then skipped.
    uint64_t vertices = UINT64_MAX;
    for (int s = 0; s < mesh->vertexBufferCount; ++s) {
        uint32_t bytes = 0;
        const VertexBuffer* vb = MeshStreamBuffer(model, mesh, s, &bytes);
        if (vb == nullptr) {
            // A stream of the mesh's own may be empty and is passed over, but a borrowed stream
            // that cannot be resolved refuses the mesh.
            if (mesh->sharedStreams != nullptr && mesh->sharedStreams[s] != -1)
                return Refuse(model, mesh, "stream " + std::to_string(s) + " is shared with a mesh that has no data of its own there");
            continue;
        }
        if (uint64_t(vb->vertexCount) * vb->stride > bytes)
            return Refuse(model, mesh, "stream " + std::to_string(s) + " holds " + std::to_string(bytes) + " bytes, not " +
                                           std::to_string(vb->vertexCount) + " vertices of " + std::to_string(vb->stride));
        vertices = std::min<uint64_t>(vertices, vb->vertexCount);
    }
    for (int i = 0; i < mesh->vertexElementCount; ++i) {
        const VertexElement* e = mesh->vertexElements[i];
        uint32_t bytes = 0;
        const VertexBuffer* vb = MeshStreamBuffer(model, mesh, e->stream, &bytes);
        // An element at offset 24 with size 12 needs a stride of at least 36. The size must
        // already be filled in from the type, which CreateMeshDeviceResources does before this
        // check.
        if (vb != nullptr && uint32_t(e->offset) + e->size > vb->stride)
            return Refuse(model, mesh, "vertex element " + std::to_string(i) + " lies outside its stream's vertex");
    }
    const IndexBuffer* ib = mesh->indexBuffer;
    // The smallest stream sets the limit, as one index fetches from all streams: with streams of
    // 100 and 80 vertices, index 79 passes and index 80 is refused.
    if (ib != nullptr && ib->cpuIndices != nullptr && vertices != UINT64_MAX)
        for (uint32_t i = 0; i < ib->NumIndices; ++i)
            if (ib->cpuIndices[i] >= vertices)
                return Refuse(model, mesh, "index " + std::to_string(i) + " names vertex " +
                                               std::to_string(ib->cpuIndices[i]) + " of " + std::to_string(vertices));
    return true;
}

}  // namespace

// Works in a fixed order: element sizes, vertex format, strides, fit check, then buffers. Each
// step uses what the one before it wrote. After a failure the mesh keeps whatever was already
// attached, and ReleaseMesh can still free it.
bool CreateMeshDeviceResources(ModelMesh* mesh, Model* model)
{
    if (mesh == nullptr || (mesh->vertexElementCount > 0 && mesh->vertexElements == nullptr))
        return false;
    std::vector<VertexElement> elements;
    for (int i = 0; i < mesh->vertexElementCount; ++i) {
        VertexElement* e = mesh->vertexElements[i];
        // Written back to the mesh's own element as well as into the copy, because the fit check
        // reads the mesh's elements and the stride sums read the copies.
        e->size = ElementSize(e->type);
        elements.push_back(*e);
    }
    Device* device = Device::Instance();
    mesh->vertexDeclaration =
        device->FindOrCreateVertexFormat(uint32_t(mesh->vertexFormat), elements.data(), uint32_t(elements.size()));
    // With one or two streams the strides follow from the elements.
    if (mesh->vertexBufferCount <= 2 && mesh->vertexBuffers != nullptr) {
        // Elements of 12, 4 and 8 bytes in one stream give a stride of 24, replacing the value
        // stored before. This relies on elements packed without gaps. Meshes with three or more
        // streams keep the strides they came with.
        uint32_t strides[2] = {0, 0};
        for (const VertexElement& e : elements)
            if (e.stream < 2)
                strides[e.stream] += e.size;
        for (int s = 0; s < mesh->vertexBufferCount; ++s)
            if (mesh->vertexBuffers[s] != nullptr)
                mesh->vertexBuffers[s]->stride = strides[s];
    }
    // Has to follow the stride update and come before the first buffer is made, so that device
    // buffers are built only from data that passed.
    if (!MeshFitsItsData(model, mesh))
        return false;
    if (mesh->indexBuffer != nullptr && mesh->indexBuffer->buffer == nullptr) {
        const IndexBuffer* record = mesh->indexBuffer;
        // The new buffer is built from the old record's fields and indices, so the old one is
        // deleted only after this succeeds. On failure the mesh still holds the old record.
        IndexBuffer* made = IndexBuffer::Create(record->NumIndices, record->MinVertexIndex, record->NumVertexIndices,
                                                record->StartIndex, record->cpuIndices, nullptr, 0, false);
        if (made == nullptr)
            return Refuse(model, mesh, "its index buffer cannot be made");
        IndexBuffer::Delete(mesh->indexBuffer);
        mesh->indexBuffer = made;
    }
    for (int s = 0; s < mesh->vertexBufferCount; ++s) {
        if (mesh->sharedStreams != nullptr && mesh->sharedStreams[s] != -1) {
            uint32_t bytes = 0;
            // Only a borrowed pointer is stored here; the owner makes the device buffer when its
            // own turn comes. After this the same VertexBuffer hangs from several meshes, which is
            // why the release functions test sharedStreams.
            mesh->vertexBuffers[s] = MeshStreamBuffer(model, mesh, s, &bytes);
            continue;
        }
        VertexBuffer* vb = mesh->vertexBuffers[s];
        // A stream that already has a device buffer is left alone, so a repeated call does not
        // make it twice.
        if (vb != nullptr && vb->buffer == nullptr && !vb->CreateDeviceBuffer(false, nullptr))
            return Refuse(model, mesh, "the vertex buffer of stream " + std::to_string(s) + " cannot be made");
    }
    return true;
}

// Builds a mesh with one vertex stream from plain arrays. Elements and vertices are copied, so
// those arrays need not outlive the call. The mesh's pointers are overwritten without being
// released, so it must be empty on entry.
void CreateMeshFromArrays(ModelMesh* mesh, int primitiveType, int vertexCount, int stride, const void* vertices,
                          int indexCount, const uint16_t* indices, int elementCount, const VertexElement* elements,
                          int primitiveCount)
{
    // Tells ReleaseMesh to delete the vertex declaration made at the end of this function; for
    // other meshes the declaration belongs to the device.
    mesh->deviceOwned = 1;
    mesh->vertexCount = vertexCount;
    mesh->primitiveCount = primitiveCount;
    mesh->primitiveType = primitiveType;
    mesh->vertexElementCount = elementCount;
    mesh->vertexElements = new VertexElement*[size_t(std::max(elementCount, 1))];
    for (int i = 0; i < elementCount; ++i)
        mesh->vertexElements[i] = new VertexElement(elements[i]);
    mesh->indexBuffer = IndexBuffer::Create(uint32_t(indexCount), 0, uint32_t(vertexCount), 0, indices, nullptr, 0, false);
    mesh->vertexBufferCount = 1;
    mesh->vertexBuffers = new VertexBuffer*[1];
    mesh->streamDataBytes = new uint32_t[1];
    auto* vb = new VertexBuffer;
    vb->vertexCount = uint32_t(vertexCount);
    vb->stride = uint32_t(stride);
    const size_t bytes = size_t(vertexCount) * size_t(stride);
    // At least one byte is allocated so that cpuData is not null for an empty mesh, and the copy
    // is skipped when there is nothing to read.
    vb->cpuData = new uint8_t[bytes > 0 ? bytes : 1];
    if (bytes > 0)
        std::memcpy(vb->cpuData, vertices, bytes);
    vb->CreateDeviceBuffer(false, nullptr);
    mesh->vertexBuffers[0] = vb;
    mesh->streamDataBytes[0] = uint32_t(bytes);
    // Not from the device's cache: the mesh owns it.
    auto* format = new VertexFormat;
    format->CreateFromElements(0, elements, uint32_t(elementCount));
    mesh->vertexDeclaration = format;
}

// Computes a box per bone from the vertices that name it, stored as two vectors: centre, then half
// extent. Bounds that already exist are kept, so they must be freed and set to null before they
// can be recomputed. The CPU vertex data must still be present.
void ComputeBoneBounds(Model* model, int meshIndex, int, int)
{
    if (model == nullptr || model->meshes == nullptr || meshIndex < 0 || meshIndex >= model->meshCount)
        return;
    ModelMesh* mesh = &model->meshes[meshIndex];
    if (mesh->boneCount <= 0 || mesh->boneCount > kMaxMeshBones || mesh->boneBounds != nullptr)
        return;
    const int bones = mesh->boneCount;
    auto* bounds = static_cast<VintraMath::Vec4*>(
        jov_alloc(16, size_t(bones) * 2 * sizeof(VintraMath::Vec4), kModelCategory, "BoneBounds", __FILE__, __LINE__));
    // Zero means the bone has no vertex yet. The first one then sets both corners, since growing
    // from the initial zeros would stretch each box to the origin.
    std::vector<int> counts(size_t(bones), 0);
    std::vector<VintraMath::Vec4> lo(size_t(bones), VintraMath::Vec4(0, 0, 0, 0));
    std::vector<VintraMath::Vec4> hi(size_t(bones), VintraMath::Vec4(0, 0, 0, 0));

    // The vertices come from this mesh, or from the mesh its first stream is shared with.
    const ModelMesh* source = mesh;
    if (mesh->sharedStreams != nullptr && mesh->vertexBufferCount > 0 && mesh->sharedStreams[0] != -1) {
        const int owner = mesh->sharedStreams[0];
        // An owner outside the model leaves no source, so the vertex loop is skipped and the bones
        // get zero boxes.
        source = owner >= 0 && owner < model->meshCount ? &model->meshes[owner] : nullptr;
    }
    const VertexElement* position = FindVertexElement(mesh, kUsagePosition, 0);
    const VertexElement* weights = FindVertexElement(mesh, kUsageBlendWeight, 0);
    const VertexElement* indices = FindVertexElement(mesh, kUsageBlendIndices, 0);
    const IndexBuffer* ib = mesh->indexBuffer;
    if (source != nullptr && position != nullptr && weights != nullptr && indices != nullptr && ib != nullptr) {
        uint32_t pBytes = 0, wBytes = 0, iBytes = 0;
        const VertexBuffer* pvb = MeshStreamBuffer(model, source, position->stream, &pBytes);
        const VertexBuffer* wvb = MeshStreamBuffer(model, source, weights->stream, &wBytes);
        const VertexBuffer* ivb = MeshStreamBuffer(model, source, indices->stream, &iBytes);
        const int64_t first = ib->MinVertexIndex;
        // Only the vertices this mesh's indices cover are visited, which matters when a stream is
        // shared: a first vertex of 100 and a count of 50 give 100 to 149. The 64-bit sum cannot
        // wrap.
        const int64_t end = first + int64_t(ib->NumVertexIndices);
        for (int64_t v = std::max<int64_t>(first, 0); v < end; ++v) {
            const uint8_t *p = nullptr, *w = nullptr, *b = nullptr;
            // A vertex outside its stream's data is not counted.
            if (!VertexElementBytes(pvb, pBytes, position, int(v), 12, &p) ||
                !VertexElementBytes(wvb, wBytes, weights, int(v), 4, &w) || !VertexElementBytes(ivb, iBytes, indices, int(v), 4, &b))
                break;
            float xyz[3];
            // Copied rather than read through a float pointer, because the bytes inside a packed
            // vertex need not be aligned for float.
            std::memcpy(xyz, p, sizeof xyz);
            const VintraMath::Vec4 at(xyz[0], xyz[1], xyz[2], 0.0f);
            for (int k = 0; k < 4; ++k) {
                const uint8_t bone = b[k];
                // Skips 0xFF and any index past the bone count, which keeps the accesses to lo, hi
                // and counts in range.
                if (bone == 0xFF || bone >= bones)
                    continue;
                VintraMath::Vec4& l = lo[bone];
                VintraMath::Vec4& h = hi[bone];
                if (counts[bone] == 0) {
                    l = at;
                    h = at;
                    counts[bone] = 1;
                } else if (w[k] != 0) {
                    l = VintraMath::Vec4(std::min(l.x, at.x), std::min(l.y, at.y), std::min(l.z, at.z), 0.0f);
                    h = VintraMath::Vec4(std::max(h.x, at.x), std::max(h.y, at.y), std::max(h.z, at.z), 0.0f);
                    ++counts[bone];
                }
            }
        }
    }
    for (int i = 0; i < bones; ++i) {
        const VintraMath::Vec4& l = lo[size_t(i)];
        const VintraMath::Vec4& h = hi[size_t(i)];
        // A bone whose vertices run from x = 2 to x = 6 gets centre 4 and half extent 2. A bone
        // that no vertex names keeps zeros in both vectors.
        bounds[2 * i] = VintraMath::Vec4((h.x + l.x) * 0.5f, (h.y + l.y) * 0.5f, (h.z + l.z) * 0.5f, (h.w + l.w) * 0.5f);
        bounds[2 * i + 1] = VintraMath::Vec4((h.x - l.x) * 0.5f, (h.y - l.y) * 0.5f, (h.z - l.z) * 0.5f, (h.w - l.w) * 0.5f);
    }
    mesh->boneBounds = bounds;
}

// Frees what the mesh holds but not the ModelMesh itself, which is an element of the model's
// array. The stream count and sharedStreams must still be intact, as they decide which buffers are
// deleted.
void ReleaseMesh(ModelMesh* mesh)
{
    if (mesh == nullptr)
        return;
    DeleteArray(mesh->bonePalette);
    FreeJov(mesh->boneBounds);
    if (mesh->vertexElements != nullptr) {
        for (int i = 0; i < mesh->vertexElementCount; ++i)
            delete mesh->vertexElements[i];
        DeleteArray(mesh->vertexElements);
    }
    if (mesh->vertexBuffers != nullptr) {
        for (int i = 0; i < mesh->vertexBufferCount; ++i) {
            // A shared stream belongs to the mesh that made it.
            if (mesh->sharedStreams == nullptr || mesh->sharedStreams[i] == -1)
                VertexBuffer::Delete(mesh->vertexBuffers[i]);
            mesh->vertexBuffers[i] = nullptr;
        }
        DeleteArray(mesh->vertexBuffers);
    }
    DeleteArray(mesh->sharedStreams);
    DeleteArray(mesh->streamDataBytes);
    IndexBuffer::Delete(mesh->indexBuffer);
    mesh->indexBuffer = nullptr;
    // A format of the device's cache lives with the device; one made for a mesh built from arrays is the mesh's.
    if (mesh->deviceOwned != 0)
        delete mesh->vertexDeclaration;
    mesh->vertexDeclaration = nullptr;
}

// Empties the model but leaves the object itself allocated; DeleteModel frees that afterwards.
// Pointers are cleared as they are released, so calling DeleteModel on a model already emptied
// does not free its contents twice.
void ReleaseModel(Model* model)
{
    if (model == nullptr)
        return;
    for (ModelArena* arena : {&model->vertexArena, &model->secondArena}) {
        FreeJov(arena->data);
        arena->capacity = 0;
        arena->used = 0;
    }
    delete model->skeleton;
    model->skeleton = nullptr;
    if (model->meshes != nullptr) {
        // All meshes are released before the array goes, because destroying the array is not
        // relied on to free their buffers.
        for (int i = model->meshCount - 1; i >= 0; --i)
            ReleaseMesh(&model->meshes[i]);
        DeleteArray(model->meshes);
    }
    FreeJov(model->name);
    // The arrays must go before the object, whose destructor does not free them.
    if (ModelDMMData* d = model->dmmData) {
        FreeJov(d->tetVisibleIndices);
        FreeJov(d->tetIndices);
        FreeJov(d->tetVertices);
        FreeJov(d->tetIds);
        delete d;
        model->dmmData = nullptr;
    }
    if (ModelDMMAnim* a = model->dmmAnim) {
        FreeJov(a->frames);
        FreeJov(a->positions);
        delete a;
        model->dmmAnim = nullptr;
    }
    FreeJov(model->daoShapes);
    FreeJov(model->psdLocators);
    FreeJov(model->locators);
    model->daoShapeCount = model->psdLocatorCount = model->locatorCount = 0;
    FreeJov(model->morphPositions);
    FreeJov(model->morphMask);
    model->morphPosCount = model->morphMaskCount = 0;
    model->deviceWords[0] = model->deviceWords[1] = 0;
    delete model->compressionInfo;
    model->compressionInfo = nullptr;
}

// Drops only the device side. The IndexBuffer objects stay attached to their meshes and are
// deleted later by ReleaseMesh.
void ReleaseModelIndexBuffers(Model* model)
{
    if (model == nullptr || model->meshes == nullptr)
        return;
    for (int i = 0; i < model->meshCount; ++i)
        if (model->meshes[i].indexBuffer != nullptr)
            model->meshes[i].indexBuffer->ReleaseDeviceBuffer();
}

void ReleaseModelVertexBuffers(Model* model)
{
    if (model == nullptr || model->meshes == nullptr)
        return;
    for (int i = 0; i < model->meshCount; ++i) {
        ModelMesh& mesh = model->meshes[i];
        for (int s = 0; mesh.vertexBuffers != nullptr && s < mesh.vertexBufferCount; ++s)
            if (mesh.vertexBuffers[s] != nullptr && (mesh.sharedStreams == nullptr || mesh.sharedStreams[s] == -1))
                mesh.vertexBuffers[s]->ReleaseDeviceBuffer();
    }
}

}  // namespace Morvek
