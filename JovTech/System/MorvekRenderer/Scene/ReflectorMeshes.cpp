// Registration of an instance's reflective meshes with the planar reflector
// groups: a mesh is reflective when its material samples one of the
// renderer's reflection targets; it is measured by the average of its
// vertices and normals and joins the group whose plane it lies in.
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// Through the base chain: a property the material (or a nearer base) names
// itself hides the one of the same name further down.
bool IsReflective(const Material* material)
{
    // Static, so the two names are hashed on the first call only.
    static const uint32_t kTargets[2] = {NameCrc("[refMap]"), NameCrc("[refMapBlur]")};
    std::vector<uint32_t> named;
    // Bounded so that a base chain that loops back cannot hang the walk.
    for (int depth = 0; material != nullptr && depth < 64; ++depth, material = material->parent()) {
        for (const Mattrib* p : material->properties) {
            if (std::find(named.begin(), named.end(), p->nameCrc) != named.end())
                continue;
            // Recorded before the type is looked at, so a property that is no texture or has no
            // value still hides the base material's property of that name.
            named.push_back(p->nameCrc);
            if (p->type != MATTRIB_TEXTURE || !p->value)
                continue;
            // The value holds a pointer to the texture's catalog item, hence the extra
            // dereference; it may be null.
            const AssetCatalogItem* texture = *p->Value<AssetCatalogItem*>();
            if (texture && (texture->mNameCrc == kTargets[0] || texture->mNameCrc == kTargets[1]))
                return true;
        }
    }
    return false;
}

// Four half floats' first three, by rebiasing the exponent; a zero magnitude stays zero.
Vec4 HalfPosition(const uint8_t* bytes)
{
    // Worked through for 0x3C00, which is 1.0 as a half: shifted left by 13 it is 0x07800000, and
    // adding 112 << 23 (0x38000000) gives 0x3F800000, which is 1.0 as a float. The sign bit moves
    // from bit 15 to bit 31.
    float xyz[3];
    for (int k = 0; k < 3; ++k) {
        uint16_t h;
        // Copied rather than cast, so the element need not be aligned in the stream.
        std::memcpy(&h, bytes + 2 * k, 2);
        const uint32_t sign = uint32_t(h & 0x8000u) << 16;
        const uint32_t magnitude = h & 0x7FFFu;
        const uint32_t bits = magnitude == 0 ? sign : sign | ((magnitude << 13) + ((127u - 15u) << 23));
        std::memcpy(&xyz[k], &bits, 4);
    }
    return Vec4(xyz[0], xyz[1], xyz[2], 0.0f);
}

// A packed normal of 11 + 11 + 10 signed bits.
Vec4 PackedNormal(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    // Cuts out a field and extends its sign: 11 bits holding 2047 have the top bit set and become
    // 2047 - 2048 = -1, while 1023 stays and scales to 1.0.
    const auto field = [word](int shift, int width) {
        const int32_t raw = int32_t((word >> shift) & ((1u << width) - 1u));
        return raw & (1 << (width - 1)) ? raw - (1 << width) : raw;
    };
    return Vec4(float(field(0, 11)) / 1023.0f, float(field(11, 11)) / 1023.0f, float(field(22, 10)) / 511.0f, 0.0f);
}

// Also serves four-float positions, whose fourth value is not read.
Vec4 Floats3(const uint8_t* bytes)
{
    float xyz[3];
    std::memcpy(xyz, bytes, sizeof xyz);
    return Vec4(xyz[0], xyz[1], xyz[2], 0.0f);
}

// The mesh's vertex order for averaging: its index list when it has one, else every vertex.
std::vector<uint32_t> VertexOrder(const ModelMesh* mesh)
{
    // Indices are kept with their repeats, so a shared vertex weighs more in the average: a quad
    // indexed 0, 1, 2, 0, 2, 3 counts vertices 0 and 2 twice.
    std::vector<uint32_t> order;
    IndexBuffer* ib = mesh->indexBuffer;
    // The copy in main memory comes first, as it needs no lock on the device buffer.
    if (ib && ib->cpuIndices) {
        order.assign(ib->cpuIndices, ib->cpuIndices + ib->NumIndices);
        return order;
    }
    if (ib && ib->buffer) {
        D3DINDEXBUFFER_DESC desc {};
        void* data = nullptr;
        // When the description or the lock fails, control falls through to the plain order over
        // every vertex.
        if (SUCCEEDED(ib->buffer->GetDesc(&desc)) && ib->Lock(0, 0, &data, D3DLOCK_READONLY) && data) {
            const bool wide = desc.Format == D3DFMT_INDEX32;
            // Limits the count to what the buffer holds: 12 bytes of 16-bit indices allow 6, even
            // if NumIndices says 9.
            const uint32_t count = std::min<uint32_t>(ib->NumIndices, desc.Size / (wide ? 4u : 2u));
            order.resize(count);
            for (uint32_t i = 0; i < count; ++i) {
                if (wide) {
                    std::memcpy(&order[i], static_cast<const uint8_t*>(data) + 4 * size_t(i), 4);
                } else {
                    uint16_t index;
                    std::memcpy(&index, static_cast<const uint8_t*>(data) + 2 * size_t(i), 2);
                    order[i] = index;
                }
            }
            // The indices are copied by now, so the buffer is unlocked before the return.
            ib->Unlock();
            return order;
        }
    }
    // vertexCount is signed; a negative one cast straight to size_t would ask for a huge vector.
    order.resize(size_t(std::max(mesh->vertexCount, 0)));
    for (size_t v = 0; v < order.size(); ++v)
        order[v] = uint32_t(v);
    return order;
}

// Multiplies a row vector by the 3 x 3 part and leaves out the translation. That suits normals; a
// caller placing a point adds row 3 itself.
Vec4 TransformDirection(const Vec4& v, const VintraMath::Mat44& m)
{
    float r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = v.x * m.m[0][k] + v.y * m.m[1][k] + v.z * m.m[2][k];
    return Vec4(r[0], r[1], r[2], 0.0f);
}

} // namespace

// Sums positions and normals separately, each with its own count, because vertices past a stream's
// data are skipped per element. The bounds start inverted at plus and minus 1e10, so the first
// position sets both ends; position and normal are written only on success.
bool MeasureReflectorMesh(const Model* model, const ModelMesh* mesh, Vec4* position, Vec4* normal, Vec4* lo, Vec4* hi)
{
    const std::vector<uint32_t> order = VertexOrder(mesh);
    Vec4 positionSum(0, 0, 0, 0), normalSum(0, 0, 0, 0);
    uint32_t positions = 0, normals = 0;
    *lo = Vec4(1e10f, 1e10f, 1e10f, 0);
    *hi = Vec4(-1e10f, -1e10f, -1e10f, 0);
    // Each matching element walks the whole vertex order on its own. Only usage index 0 counts, so
    // further sets of positions or normals do not enter the averages.
    for (int e = 0; e < mesh->vertexElementCount; ++e) {
        const VertexElement* element = mesh->vertexElements[e];
        const bool isNormal = element->usageBits == kUsageNormal, isPosition = element->usageBits == kUsagePosition;
        if (element->usageIndex != 0 || (!isNormal && !isPosition))
            continue;
        uint32_t dataBytes = 0;
        // Looked up per element, since position and normal may lie in different streams.
        const VertexBuffer* vb = MeshStreamBuffer(model, mesh, element->stream, &dataBytes);
        for (const uint32_t v : order) {
            const uint8_t* bytes = nullptr;
            if (isNormal) {
                // A normal in a format not decoded below counts as straight up.
                Vec4 n(0, 1, 0, 0);
                if (element->type == kElementFloat3 && VertexElementBytes(vb, dataBytes, element, int(v), 12, &bytes))
                    n = Floats3(bytes);
                else if (element->type == kElementDec3N && VertexElementBytes(vb, dataBytes, element, int(v), 4, &bytes))
                    n = PackedNormal(bytes);
                else if (element->type == kElementFloat3 || element->type == kElementDec3N)
                    continue;   // past the stream's data
                normalSum = Vec4(normalSum.x + n.x, normalSum.y + n.y, normalSum.z + n.z, 0);
                ++normals;
                continue;
            }
            Vec4 p(0, 0, 0, 0);
            // The byte count passed is what must be readable at the vertex: 12 covers the three
            // floats used, also for a four-float element.
            if ((element->type == kElementFloat3 || element->type == kElementFloat4) &&
                VertexElementBytes(vb, dataBytes, element, int(v), 12, &bytes))
                p = Floats3(bytes);
            else if (element->type == kElementFloat16x4 && VertexElementBytes(vb, dataBytes, element, int(v), 8, &bytes))
                p = HalfPosition(bytes);
            else if (element->type == kElementFloat3 || element->type == kElementFloat4 || element->type == kElementFloat16x4)
                continue;
            positionSum = Vec4(positionSum.x + p.x, positionSum.y + p.y, positionSum.z + p.z, 0);
            ++positions;
            *lo = Vec4(std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z), 0);
            *hi = Vec4(std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z), 0);
        }
    }
    // Guards the divisions below. Missing normals are no failure: they give a zero normal, which
    // ReflectorNormal later turns into (0, 1, 0).
    if (positions == 0)
        return false;
    *position = Vec4(positionSum.x / float(positions), positionSum.y / float(positions), positionSum.z / float(positions), 1);
    *normal = normals == 0 ? Vec4(0, 0, 0, 0)
                           : Vec4(normalSum.x / float(normals), normalSum.y / float(normals), normalSum.z / float(normals), 0);
    return true;
}

// Does nothing without an instance, a header or a LOD-0 model. Each header visited must have its
// render item, which is read without a test. Registering an instance again adds its headers again,
// so remove it first with RemoveReflectorInstance.
void RegisterReflectorMeshes(ModelInstance* instance, const VintraMath::Mat44& world)
{
    ModelInstanceHeader* h = instance ? instance->header : nullptr;
    const Model* model = instance ? instance->lodModels[0] : nullptr;
    if (!h || !model)
        return;
    // LOD-0 items come first, in [0, lodStart[1]); the item count caps that range.
    const uint32_t end = std::min<uint32_t>(h->lodStart[1], h->itemCount);
    for (uint32_t i = 0; i < end; ++i) {
        RenderItemHeader* ih = h->itemHeaders[i];
        AssetCatalogItem* item = ih->renderItem->material;
        if (!item || item->mAssetType != kMaterialAssetType || !ih->mesh)
            continue;
        {
            // The lock lasts for this block only, so it is released before the vertices are
            // measured.
            const ItemLock lock(item);
            const Material* material = lock.as<Material>();
            if (!material || !IsReflective(material))
                continue;
        }
        // Set before measuring, so the flag says that a reflective material was found, even if the
        // mesh then joins no group.
        h->flags |= kHasReflectiveMesh;
        ReflectorMesh mesh;
        Vec4 position, normal;
        // A mesh without a readable position has no place to mirror about.
        if (!MeasureReflectorMesh(model, ih->mesh, &position, &normal, &mesh.boundsMin, &mesh.boundsMax))
            continue;
        // The average of points in one plane lies in that plane, so it can stand for the plane
        // once the translation is added.
        const Vec4 placed = TransformDirection(position, world);
        mesh.point = Vec4(placed.x + world.m[3][0], placed.y + world.m[3][1], placed.z + world.m[3][2], 1.0f);
        // Normals go through the transpose of the orthonormal inverse of the 3 x 3 part: that part itself.
        mesh.normal = ReflectorNormal(TransformDirection(normal, world));
        // Handed over in the instance's own space; AddReflectorMesh applies world to the corners.
        mesh.instanceBounds[0] = h->boundsCentre;
        mesh.instanceBounds[1] = h->boundsHalfExtent;
        AddReflectorMesh(mesh, world, instance, ih);
    }
}

} // namespace Morvek
