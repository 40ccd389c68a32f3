/*
 * Reads a Gto file or memory image into a Model and finishes it for use. Both entry points go
 * through Load, which lets the schema fill a new model and deletes it when parsing or the bone
 * counts fail. Finishing drops empty vertex elements first, because later steps dereference each
 * entry, then moves the lightmap coordinate to index 3, completes stream 0 and last creates the
 * device resources from the final CPU data. Completion checks a mesh's layout before changing it,
 * so a mesh that does not qualify keeps its layout.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Model/GtoSchemaMorvek.h"
#include "JovTech/System/MorvekRenderer/Model/GtoSchemaReader.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

constexpr size_t kAssetPathSize = 260;
constexpr int kLayoutColourSize = 4;
constexpr int kLayoutTexCoordSize = 8;
constexpr int kLayoutLeadBytes = 24;       // the first two elements of stream 0

bool IsTexCoord(const VertexElement* e, int index) { return e->usageBits == kUsageTexCoord && e->usageIndex == index; }
bool IsColour(const VertexElement* e, int index) { return e->usageBits == kUsageColour && e->usageIndex == index; }
bool IsPosition6(const VertexElement* e) { return e->usageBits == kUsagePosition && e->usageIndex == 6; }
int Size(const VertexElement* e) { return ElementSize(e->type); }

// A loaded element list may have entries that no VertexDecl filled; keep the
// filled ones only. Counts of lists the file never gave become 0.
void CompactElements(ModelMesh* mesh)
{
    if (mesh->vertexBuffers == nullptr)
        mesh->vertexBufferCount = 0;
    if (mesh->vertexElements == nullptr) {
        mesh->vertexElementCount = 0;
        return;
    }
    // The list is packed in place, which works because kept never passes i: {A, null, B} becomes
    // {A, B} with a count of 2. The slot past the end still holds B, so the count has to shrink
    // too.
    int kept = 0;
    for (int i = 0; i < mesh->vertexElementCount; ++i)
        if (mesh->vertexElements[i] != nullptr)
            mesh->vertexElements[kept++] = mesh->vertexElements[i];
    if (kept != mesh->vertexElementCount)
        std::fprintf(stderr, "model mesh %d: %d of its %d vertex elements were never given; they are dropped\n",
                     mesh->index, mesh->vertexElementCount - kept, mesh->vertexElementCount);
    mesh->vertexElementCount = kept;
}

// What CompleteMeshLayout found in one mesh: the items present, the items to add and the bytes
// they span. The check, the rebuild and the rewrite share one plan and must all treat the items in
// the same order.
struct LayoutPlan {
    bool missing[4] = {};   // [0] colour, [1..3] texture coordinates 1 to 3
    bool colour0 = false;   // colour 0 with usage 1024
    bool colour1 = false;
    bool position6 = false;
    bool texCoord[4] = {};
    int added = 0;
    int copiedBytes = 0;    // bytes of the old vertex the rewrite reads before the rest
};

// The stream-0 layout the completion relies on: two elements filling the
// first 24 bytes, then (each optional) colour 0, colour 1, a 16-byte
// position 6, texture coordinate 0 and texture coordinates 1 to 3, each at
// the offset the data rewrite reads it from; elements of other streams
// after every stream-0 element; none of those items in another stream.
bool Stream0LayoutHolds(const ModelMesh* mesh, const LayoutPlan& plan)
{
    std::vector<const VertexElement*> s0;
    bool otherStreamSeen = false;
    for (int i = 0; i < mesh->vertexElementCount; ++i) {
        const VertexElement* e = mesh->vertexElements[i];
        if (e->stream != 0) {
            otherStreamSeen = true;
            if (IsColour(e, 0) || IsColour(e, 1) || IsPosition6(e) || e->usageBits == kUsageTexCoord)
                return false;
            continue;
        }
        if (otherStreamSeen)
            return false;
        s0.push_back(e);
    }
    if (s0.size() < 3 || s0[0]->offset != 0 || s0[1]->offset != Size(s0[0]) ||
        Size(s0[0]) + Size(s0[1]) != kLayoutLeadBytes)
        return false;
    size_t next = 2;
    int cursor = kLayoutLeadBytes;
    // An absent item passes without moving the cursor. With colour 0 present and colour 1 and
    // position 6 absent, colour 0 must be at 24 and texture coordinate 0 at 28, which leaves the
    // cursor at 36.
    const auto expect = [&](bool present, auto matches, int size) {
        if (!present)
            return true;
        if (next >= s0.size() || !matches(s0[next]) || s0[next]->offset != cursor || Size(s0[next]) != size)
            return false;
        ++next;
        cursor += size;
        return true;
    };
    if (!expect(plan.colour0, [](const VertexElement* e) { return IsColour(e, 0); }, kLayoutColourSize) ||
        !expect(plan.colour1, [](const VertexElement* e) { return IsColour(e, 1); }, kLayoutColourSize) ||
        !expect(plan.position6, IsPosition6, 16) ||
        !expect(true, [](const VertexElement* e) { return IsTexCoord(e, 0); }, kLayoutTexCoordSize))
        return false;
    for (int k = 1; k <= 3; ++k)
        if (!expect(plan.texCoord[k], [k](const VertexElement* e) { return IsTexCoord(e, k); }, kLayoutTexCoordSize))
            return false;
    // The items the rewrite places must not appear again further on.
    for (size_t i = next; i < s0.size(); ++i)
        if (IsColour(s0[i], 0) || IsColour(s0[i], 1) || IsPosition6(s0[i]) || s0[i]->usageBits == kUsageTexCoord)
            return false;
    return cursor == plan.copiedBytes;
}

// Builds the new element list; the caller checks that every missing item was placed.
std::vector<VertexElement> RebuildElements(const ModelMesh* mesh, const LayoutPlan& plan, int* placed)
{
    std::vector<VertexElement> out;
    int extra = 0;
    int lastTexCoord = -1;
    *placed = 0;
    const auto add = [&](uint16_t offset, uint8_t type, uint16_t usage, uint8_t index, uint8_t size) {
        VertexElement e{};
        e.offset = offset;
        e.type = type;
        e.usageBits = usage;
        e.usageIndex = index;
        e.size = size;
        out.push_back(e);
        ++*placed;
    };
    for (int m = 0; m < mesh->vertexElementCount; ++m) {
        const VertexElement* old = mesh->vertexElements[m];
        // The lead 24 bytes end where the third element starts, so the new colour takes that
        // offset and the stream-0 elements from there on move by 4. With fewer than three elements
        // it is not placed, and the placed count shows it.
        if (m == 2 && plan.missing[0]) {
            add(old->offset, kElementColour, kUsageColour, 0, kLayoutColourSize);
            extra += kLayoutColourSize;
        }
        // One pass can place several, because lastTexCoord advances inside the loop. If texture
        // coordinate 0 is at 24, a stream-0 element follows at 32 and the colour and coordinates 1
        // to 3 are missing, extra is 4 on arrival: the coordinates go to 36, 44 and 52, and the
        // following element moves to 60.
        for (int k = 1; k <= 3; ++k)
            if (plan.missing[k] && lastTexCoord == k - 1) {
                add(uint16_t(extra + old->offset), kElementFloat2, kUsageTexCoord, uint8_t(k), kLayoutTexCoordSize);
                extra += kLayoutTexCoordSize;
                lastTexCoord = k;
            }
        if (old->usageBits == kUsageTexCoord)
            lastTexCoord = old->usageIndex;
        // The added bytes lie in stream 0, so offsets in the other streams stay as they are.
        if (old->stream != 0)
            extra = 0;
        VertexElement copy = *old;
        copy.offset = uint16_t(copy.offset + extra);
        out.push_back(copy);
    }
    return out;
}

// Compares a rebuilt list with stream 0 of the mesh that owns the buffer, in order; a different
// number of stream-0 elements on either side fails as well.
bool SameStream0(const std::vector<VertexElement>& a, const ModelMesh* b)
{
    std::vector<const VertexElement*> bs;
    for (int i = 0; i < b->vertexElementCount; ++i)
        if (b->vertexElements[i]->stream == 0)
            bs.push_back(b->vertexElements[i]);
    size_t n = 0;
    for (const VertexElement& e : a) {
        if (e.stream != 0)
            continue;
        if (n >= bs.size() || bs[n]->offset != e.offset || bs[n]->type != e.type || bs[n]->usageBits != e.usageBits ||
            bs[n]->usageIndex != e.usageIndex)
            return false;
        ++n;
    }
    return n == bs.size();
}

// Widens each vertex to newStride, in the item order that Stream0LayoutHolds checked; the read
// pointer advances over copied items only, the write pointer over added zeros too. The caller must
// have tested that cpuData holds vertexCount times stride bytes and that stride is at least
// copiedBytes.
void RewriteVertices(VertexBuffer* vb, uint32_t* dataBytes, const LayoutPlan& plan, int newStride)
{
    const int oldStride = vb->stride;
    const size_t count = size_t(vb->vertexCount);
    const size_t newBytes = count * size_t(newStride);
    auto* fresh = new uint8_t[newBytes > 0 ? newBytes : 1];
    for (size_t v = 0; v < count; ++v) {
        const uint8_t* in = vb->cpuData + v * size_t(oldStride);
        uint8_t* out = fresh + v * size_t(newStride);
        const auto copy = [&](int n) {
            std::memcpy(out, in, size_t(n));
            in += n;
            out += n;
        };
        const auto zero = [&](int n) {
            std::memset(out, 0, size_t(n));
            out += n;
        };
        copy(kLayoutLeadBytes);
        if (plan.missing[0])
            zero(kLayoutColourSize);
        else if (plan.colour0)
            copy(kLayoutColourSize);
        if (plan.colour1)
            copy(kLayoutColourSize);
        if (plan.position6)
            copy(16);
        copy(kLayoutTexCoordSize);
        for (int k = 1; k <= 3; ++k) {
            if (plan.missing[k])
                zero(kLayoutTexCoordSize);
            else if (plan.texCoord[k])
                copy(kLayoutTexCoordSize);
        }
        // The tail after the known items is copied unchanged: an old stride of 40 with 32 copied
        // bytes leaves 8. A stride below copiedBytes would make this length negative, and memcpy
        // would take it as a huge size.
        copy(oldStride - plan.copiedBytes);
    }
    delete[] vb->cpuData;
    vb->cpuData = fresh;
    vb->stride = newStride;
    *dataBytes = uint32_t(newBytes);
}

void CompleteMeshLayout(Model* model, ModelMesh* mesh)
{
    if (mesh->vertexElements == nullptr || mesh->vertexElementCount == 0)
        return;
    LayoutPlan plan;
    bool moreThanOneStream = false;
    bool colourAny = false;
    for (int i = 0; i < mesh->vertexElementCount; ++i) {
        const VertexElement* e = mesh->vertexElements[i];
        for (int k = 1; k <= 3; ++k)
            plan.texCoord[k] = plan.texCoord[k] || IsTexCoord(e, k);
        plan.colour0 = plan.colour0 || IsColour(e, 0);
        plan.colour1 = plan.colour1 || IsColour(e, 1);
        plan.position6 = plan.position6 || IsPosition6(e);
        // The alternate colour usage counts here but not in plan.colour0, so such a mesh gets no
        // added colour. Stream0LayoutHolds does not expect that element either, and refuses it in
        // stream 0 ahead of texture coordinate 0.
        colourAny = colourAny || (e->usageIndex == 0 && (e->usageBits == kUsageColour || e->usageBits == kUsageColourAlt));
        moreThanOneStream = moreThanOneStream || e->stream != 0;
    }
    if (!moreThanOneStream)
        return;
    plan.missing[0] = !colourAny;
    for (int k = 1; k <= 3; ++k)
        plan.missing[k] = !plan.texCoord[k];
    for (const bool m : plan.missing)
        plan.added += m ? 1 : 0;
    if (plan.added == 0)
        return;
    // With colour 0 and texture coordinates 0 and 1 present this comes to 24 + 4 + 8 + 8 = 44.
    // Texture coordinate 0 is counted without a test because Stream0LayoutHolds refuses a mesh
    // that lacks it.
    plan.copiedBytes = kLayoutLeadBytes + (plan.colour0 ? kLayoutColourSize : 0) + (plan.colour1 ? kLayoutColourSize : 0) +
                       (plan.position6 ? 16 : 0) + kLayoutTexCoordSize;
    for (int k = 1; k <= 3; ++k)
        plan.copiedBytes += plan.texCoord[k] ? kLayoutTexCoordSize : 0;

    // Stream 0 must hold the layout the rewrite assumes, and its bytes.
    int placed = 0;
    std::vector<VertexElement> rebuilt = RebuildElements(mesh, plan, &placed);
    VertexBuffer* own = nullptr;
    uint32_t* ownBytes = nullptr;
    const ModelMesh* owner = nullptr;
    // Here -1 means the mesh has its own stream 0; another value is the index of the mesh that
    // owns it. An index out of range leaves own and owner null, and the layout is then refused.
    const int shared = mesh->sharedStreams != nullptr && mesh->vertexBufferCount > 0 ? mesh->sharedStreams[0] : -1;
    if (shared == -1 && mesh->vertexBuffers != nullptr && mesh->vertexBufferCount > 0) {
        own = mesh->vertexBuffers[0];
        ownBytes = &mesh->streamDataBytes[0];
    } else if (shared >= 0 && shared < model->meshCount) {
        owner = &model->meshes[shared];
    }
    bool ok = placed == plan.added && Stream0LayoutHolds(mesh, plan);
    // The product is taken in 64 bits so that a large vertex count cannot wrap and pass the size
    // test.
    if (ok && own != nullptr)
        ok = own->stride >= uint32_t(plan.copiedBytes) && own->cpuData != nullptr &&
             uint64_t(own->vertexCount) * uint64_t(own->stride) <= *ownBytes;
    // A shared stream 0 was rewritten with its owner; this mesh follows only when the layouts agree.
    if (ok && own == nullptr)
        ok = owner != nullptr && (owner->flags & kMeshLayoutCompleted) != 0 && SameStream0(rebuilt, owner);
    if (!ok) {
        std::fprintf(stderr,
                     "model \"%s\" mesh %d: its first vertex stream does not have the layout the completion needs; "
                     "the mesh keeps its layout\n",
                     model->name != nullptr ? model->name : "", mesh->index);
        return;
    }

    auto** elements = new VertexElement*[rebuilt.size()];
    for (size_t i = 0; i < rebuilt.size(); ++i)
        elements[i] = new VertexElement(rebuilt[i]);
    for (int i = 0; i < mesh->vertexElementCount; ++i)
        delete mesh->vertexElements[i];
    delete[] mesh->vertexElements;
    mesh->vertexElements = elements;
    mesh->vertexElementCount += plan.added;

    if (own != nullptr) {
        // missing[0] is the 4-byte colour, so it is taken out of the count of 8-byte items. A
        // stride of 40 that lacks all four items becomes 40 + 8 * 3 + 4 = 68.
        const int newStride = own->stride + kLayoutTexCoordSize * (plan.added - (plan.missing[0] ? 1 : 0)) +
                              (plan.missing[0] ? kLayoutColourSize : 0);
        RewriteVertices(own, ownBytes, plan, newStride);
        // Set here only on the mesh that owns the buffer; a mesh sharing this stream looks for the
        // flag before it takes over the new offsets.
        mesh->flags |= kMeshLayoutCompleted;
    }
}

// Bone counts size the per-bone records made later (bounds, palettes): a
// count outside what skinning takes refuses the model before any is made.
bool BoneCountsHold(const Model* model, const char* name)
{
    for (int i = 0; model->meshes != nullptr && i < model->meshCount; ++i) {
        const int bones = model->meshes[i].boneCount;
        if (bones < 0 || bones > kMaxMeshBones) {
            std::fprintf(stderr, "model \"%s\": RenderMesh:MeshInfo:NumBones of mesh %d is %d, outside 0 to %d; the model is refused\n",
                         name != nullptr ? name : "", i, bones, kMaxMeshBones);
            return false;
        }
    }
    return true;
}

template <class Open>
Model* Load(const char* name, Open open)
{
    Model* model = NewModel();
    model->loadMode = 1;
    bool ok = false;
    {
        // The schema fills the model through its pointer, so its scope ends before the model can
        // be deleted below.
        GtoSchemaMorvek schema(0, nullptr, nullptr, model, 1);
        schema.SetSourceName(name);
        ok = open(&schema);
    }
    if (!ok || !BoneCountsHold(model, name)) {
        DeleteModel(model);
        return nullptr;
    }
    FinishLoadedModel(model);
    return model;
}

}  // namespace

// The resolved path is used for reading, while the schema and the messages get the asset name. A
// name that does not resolve returns null before a model is made.
Model* LoadModelFile(const char* assetName)
{
    if (assetName == nullptr)
        return nullptr;
    char path[kAssetPathSize] = {};
    if (AssetCatalog::ResolveAssetPath(assetName, path, sizeof path, true) == nullptr || path[0] == '\0')
        return nullptr;
    return Load(assetName, [&](GtoSchemaMorvek* schema) { return MorvekGto::ReadGtoFile(schema, path); });
}

// The bytes need to last only for the call: LoadModelAsset frees its image right afterwards, so
// nothing in the model may point into data.
Model* LoadModelMemory(const void* data, int length, const char* assetName)
{
    return Load(assetName, [&](GtoSchemaMorvek* schema) {
        return MorvekGto::ReadGtoMemory(schema, data, length, assetName);
    });
}

void FinishLoadedModel(Model* model)
{
    if (model == nullptr)
        return;
    for (int i = 0; model->meshes != nullptr && i < model->meshCount; ++i) {
        ModelMesh* mesh = &model->meshes[i];
        CompactElements(mesh);
        if (mesh->lightmapTexCoordIndex == 3 || mesh->lightmapTexCoordIndex < 0)
            continue;
        for (int e = 0; e < mesh->vertexElementCount; ++e) {
            VertexElement* element = mesh->vertexElements[e];
            // Only the usage index changes, not the offset. With coordinates 0 and 1 and a
            // lightmap index of 1, coordinate 1 becomes 3; in a mesh with several streams the
            // completion then finds 1 and 2 missing and places them before it. This loop therefore
            // has to run before CompleteVertexLayout.
            if (IsTexCoord(element, mesh->lightmapTexCoordIndex)) {
                element->usageIndex = 3;
                mesh->lightmapTexCoordIndex = 3;
                break;
            }
        }
    }
    CompleteVertexLayout(model);
    // Without a device (data tools) the model stays a CPU record; its result does not fail the load.
    Device* device = Device::Instance();
    if (device->GetDeviceInterface() != nullptr)
        device->CreateModelResources(model);
}

// Meshes are completed in index order, so a mesh that shares stream 0 can follow its owner only if
// the owner has the lower index and already carries the flag. A second run leaves completed meshes
// alone, as they lack nothing.
void CompleteVertexLayout(Model* model)
{
    for (int i = 0; model != nullptr && model->meshes != nullptr && i < model->meshCount; ++i)
        CompleteMeshLayout(model, &model->meshes[i]);
}

}  // namespace Morvek
