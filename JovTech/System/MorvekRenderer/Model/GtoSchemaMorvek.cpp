/*
 * Supplies the memory that a model file's properties are read into: each schema operation finds or
 * allocates the place for one property inside the Model and returns its address, or null to have
 * the data skipped. Values arrive after the operation returns, so a count can be checked no sooner
 * than the next operation that uses it. Order therefore matters: counts come before the arrays
 * they size, and MaterialCrc, NumBones, NumIndices, VertexData and VertexDecl Stream create the
 * records that their sibling properties fill. Once an array exists, a later change to its count is
 * refused, which keeps stored counts and block sizes in step. Material texts stay in this object,
 * while the rest goes to the Model.
 */
#include "JovTech/System/MorvekRenderer/Model/GtoSchemaMorvek.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

// Used for the DMM animation and tetrahedral blocks; the other jov_alloc blocks here go under
// kModelCategory or kSkeletonCategory.
constexpr jov::AllocCategory kDestructionCategory = 7;

// More meshes, elements, streams or materials than a model file can
// describe: each needs records of its own in the file.
constexpr int kMaxDeclaredCount = 65536;

// The file and line handed on are those of this helper, so the name argument is what tells its
// blocks apart.
void* Alloc16(size_t bytes, jov::AllocCategory category, const char* name)
{
    return jov_alloc(16, bytes, category, name, __FILE__, __LINE__);
}

// For slots whose block came from jov_alloc. Arrays made with new[] are released with delete[] in
// their own operations, and the two must not be mixed. The new block is allocated before this
// runs, so the old and new blocks exist together for a moment.
template <class T>
void Replace(T*& slot, T* value)
{
    jov_free(slot);
    slot = value;
}

}  // namespace

// Takes ownership of both text arrays and their strings: the destructor releases them with
// delete[], so they must come from new[]. The model is borrowed and is not deleted here.
GtoSchemaMorvek::GtoSchemaMorvek(int materialCount, char** materialNames, char** materialData, Model* model,
                                 int loadMode)
    : m_materialCount(materialCount),
      m_materialNames(materialNames),
      m_materialData(materialData),
      m_model(model),
      m_loadMode(loadMode)
{
    // Either array being present fixes the size for both, because one size bounds the lookups and
    // the clean-up of names and data alike.
    if (m_materialNames != nullptr || m_materialData != nullptr)
        m_materialArraySize = materialCount;
}

GtoSchemaMorvek::~GtoSchemaMorvek()
{
    for (char** texts : {m_materialNames, m_materialData}) {
        if (texts == nullptr)
            continue;
        // Entries that never received a text are null in the arrays made here, and delete[]
        // accepts null.
        for (int i = 0; i < m_materialArraySize; ++i)
            delete[] texts[i];
        delete[] texts;
    }
}

// Gives null when there are no names, when the index is outside the array, or when that material
// never got a name. The text belongs to this object: it lasts until the object is destroyed or the
// same material's name is supplied again.
const char* GtoSchemaMorvek::MaterialName(int material) const
{
    return m_materialNames != nullptr && material >= 0 && material < m_materialArraySize ? m_materialNames[material]
                                                                                          : nullptr;
}

// Same bounds and lifetime as MaterialName, applied to the data texts.
const char* GtoSchemaMorvek::MaterialData(int material) const
{
    return m_materialData != nullptr && material >= 0 && material < m_materialArraySize ? m_materialData[material]
                                                                                         : nullptr;
}

// Schema mismatches are collected in m_warnings, apart from the m_messages that Skip fills, and
// nothing is printed for them.
void GtoSchemaMorvek::warning(const char* message) { m_warnings.emplace_back(message); }

// The result is always null, so an operation can report and refuse a property in one step with
// "return Skip(...)". The load itself goes on.
void* GtoSchemaMorvek::Skip(const std::string& why)
{
    m_messages.push_back(why);
    std::fprintf(stderr, "model \"%s\": %s; property skipped\n", m_source.c_str(), why.c_str());
    return nullptr;
}

// The bounds check shared by the mesh, geometry, stream and element operations. It reports the
// failure itself, so callers just return null and add no second message. Before the mesh array
// exists it reports 0 meshes, whatever count the file declared.
ModelMesh* GtoSchemaMorvek::Mesh(int mesh, const char* what)
{
    if (m_model->meshes == nullptr || mesh < 0 || mesh >= m_model->meshCount) {
        Skip(std::string(what) + ": mesh " + std::to_string(mesh) + " is outside the " +
             std::to_string(m_model->meshes == nullptr ? 0 : m_model->meshCount) + " meshes");
        return nullptr;
    }
    return &m_model->meshes[mesh];
}

// Does not create the skeleton; NumBones does that, so properties that need one are refused until
// NumBones has been seen.
Skeleton* GtoSchemaMorvek::SkeletonFor(const char* what)
{
    if (m_model->skeleton == nullptr)
        Skip(std::string(what) + ": no NumBones before it");
    return m_model->skeleton;
}

// Requires an exact match, not merely enough entries: with boneCount 60, an array of 59 or 61 is
// refused. Zero entries for zero bones passes, which is why the callers test for count 0
// separately.
bool GtoSchemaMorvek::BoneArrayFits(int count, const char* what)
{
    if (SkeletonFor(what) == nullptr)
        return false;
    if (count != m_model->skeleton->boneCount) {
        Skip(std::string(what) + ": " + std::to_string(count) + " entries for " +
             std::to_string(m_model->skeleton->boneCount) + " bones");
        return false;
    }
    return true;
}

// Creates the animation record on first use, so whichever DMMAnim property comes first makes it
// and the later ones share it.
ModelDMMAnim* GtoSchemaMorvek::Anim()
{
    if (m_model->dmmAnim == nullptr)
        m_model->dmmAnim = new ModelDMMAnim{};
    return m_model->dmmAnim;
}

// Creates the tetrahedral record on first use. The callers return early on empty data before
// reaching this, so an empty property does not leave a record behind.
ModelDMMData* GtoSchemaMorvek::DMMData()
{
    if (m_model->dmmData == nullptr)
        m_model->dmmData = new ModelDMMData();
    return m_model->dmmData;
}

// --- model-wide values

void* GtoSchemaMorvek::Geometry_Model_Name(int size)
{
    // The size already includes the terminating zero, so it is used unchanged. A repeated name
    // releases the earlier one.
    Replace(m_model->name, static_cast<char*>(jov_alloc(4, size_t(size), kModelCategory, "ModelName", __FILE__, __LINE__)));
    return m_model->name;
}

void* GtoSchemaMorvek::Geometry_Model_CRC() { return &m_model->crc; }
void* GtoSchemaMorvek::Geometry_Model_NumVertices() { return &m_model->vertexCount; }
void* GtoSchemaMorvek::Geometry_Model_Breakable() { return &m_model->breakable; }
void* GtoSchemaMorvek::Geometry_Model_BBoxCenter() { return &m_model->boundsCenter; }
void* GtoSchemaMorvek::Geometry_Model_BBoxExtents() { return &m_model->boundsExtents; }

void* GtoSchemaMorvek::Geometry_Model_NumMeshes()
{
    // Mesh() trusts meshCount as the length of the array, so the count must not change once the
    // array has been allocated.
    if (m_model->meshes != nullptr)
        return Skip("Geometry:Model:NumMeshes after the meshes were made");
    // The number is written through this address later; MaterialCrc checks its range before
    // allocating from it.
    return &m_model->meshCount;
}

void* GtoSchemaMorvek::Geometry_Model_NumMaterials()
{
    // m_materialCount may change only while neither text array exists, since the first one made
    // takes its size from it.
    if (m_materialNames != nullptr || m_materialData != nullptr)
        return Skip("Geometry:Model:NumMaterials after the materials were made");
    return &m_materialCount;
}

// Shapes, locators and morph data: the record count follows the block
// that arrived, so that nobody reads past it.
void* GtoSchemaMorvek::Geometry_Model_daoShapeCount()
{
    // Once the block is here its own element count stands, and a separate count is passed over
    // without a message. With 3 shapes loaded, a later count of 5 would send readers past the end
    // of the block.
    return m_model->daoShapes != nullptr ? nullptr : &m_model->daoShapeCount;
}

void* GtoSchemaMorvek::Geometry_Model_daoShapes(int n)
{
    // Each shape takes 68 bytes, so 3 shapes need 204. An empty property releases any earlier
    // block and leaves the slot null with a count of 0.
    Replace(m_model->daoShapes, n > 0 ? static_cast<uint8_t*>(Alloc16(size_t(n) * 68, kModelCategory, "daoShapes")) : nullptr);
    m_model->daoShapeCount = n;
    return m_model->daoShapes;
}

void* GtoSchemaMorvek::Geometry_Model_psdLocatorCount()
{
    // Passed over once the locator block has set the count, as with the shapes.
    return m_model->psdLocators != nullptr ? nullptr : &m_model->psdLocatorCount;
}

void* GtoSchemaMorvek::Geometry_Model_psdLocators(int n)
{
    // Each record takes 32 bytes, so 5 locators need 160.
    Replace(m_model->psdLocators,
            n > 0 ? static_cast<uint8_t*>(Alloc16(size_t(n) * 32, kModelCategory, "psdLocators")) : nullptr);
    m_model->psdLocatorCount = n;
    return m_model->psdLocators;
}

void* GtoSchemaMorvek::Geometry_Model_locatorCount()
{
    return m_model->locators != nullptr ? nullptr : &m_model->locatorCount;
}

void* GtoSchemaMorvek::Geometry_Model_locators(int n)
{
    // These records take 48 bytes each, unlike the 32 of the psd locators.
    Replace(m_model->locators, n > 0 ? static_cast<uint8_t*>(Alloc16(size_t(n) * 48, kModelCategory, "locators")) : nullptr);
    m_model->locatorCount = n;
    return m_model->locators;
}

void* GtoSchemaMorvek::Geometry_Model_DMMAnim_frames(int count)
{
    // Leaves before Anim() so that an empty property creates no animation record.
    if (count == 0)
        return nullptr;
    ModelDMMAnim* anim = Anim();
    // The positions operation divides by this value, so the frames have to come first.
    anim->frameCount = count;
    Replace(anim->frames, static_cast<int*>(Alloc16(size_t(count) * sizeof(int), kDestructionCategory, "DMMFrames")));
    return anim->frames;
}

void* GtoSchemaMorvek::Geometry_Model_DMMAnim_positions(int count)
{
    if (count == 0)
        return nullptr;
    ModelDMMAnim* anim = Anim();
    // Guards the division below: without a positive frame count there is no way to split the
    // positions into frames.
    if (anim->frameCount <= 0)
        return Skip("Geometry:Model:DMMAnim_positions: no frames before it");
    // Four positions make one tetrahedron, and whole-number division drops any remainder. With
    // 2400 positions and 50 frames: 2400 / 4 = 600, and 600 / 50 = 12 per frame.
    anim->tetsPerFrame = (count / 4) / anim->frameCount;
    anim->positionCount = count;
    // Each position is three floats, or 12 bytes, so 2400 positions take 28800 bytes.
    Replace(anim->positions, static_cast<float*>(Alloc16(size_t(count) * 12, kDestructionCategory, "DMMPositions")));
    return anim->positions;
}

// Unlike frames and positions, the first and last frame values create the animation record even
// when no frames have arrived.
void* GtoSchemaMorvek::Geometry_Model_DMMAnim_firstFrame() { return &Anim()->firstFrame; }
void* GtoSchemaMorvek::Geometry_Model_DMMAnim_lastFrame() { return &Anim()->lastFrame; }

void* GtoSchemaMorvek::Geometry_Model_MorphPosDataCount()
{
    // Follows the same rule as the shape count: after the data has arrived, its own length is
    // kept.
    return m_model->morphPositions != nullptr ? nullptr : &m_model->morphPosCount;
}

void* GtoSchemaMorvek::Geometry_Model_MorphMaskDataCount()
{
    return m_model->morphMask != nullptr ? nullptr : &m_model->morphMaskCount;
}

void* GtoSchemaMorvek::Geometry_Model_MorphPosData(int count)
{
    // Counted in single floats of 4 bytes, not in three-part positions.
    Replace(m_model->morphPositions,
            count > 0 ? static_cast<float*>(Alloc16(size_t(count) * 4, kModelCategory, "MorphPosData")) : nullptr);
    m_model->morphPosCount = count;
    return m_model->morphPositions;
}

void* GtoSchemaMorvek::Geometry_Model_MorphMaskData(int count)
{
    // One byte per entry, so the count is also the size of the block in bytes.
    Replace(m_model->morphMask,
            count > 0 ? static_cast<uint8_t*>(Alloc16(size_t(count), kModelCategory, "MorphMaskData")) : nullptr);
    m_model->morphMaskCount = count;
    return m_model->morphMask;
}

// --- materials: kept by the schema only, for the length of the load

void* GtoSchemaMorvek::Materials_Material_Name(int material, int size)
{
    // m_materialCount may come straight from the file, so its upper limit is tested here, before
    // it sizes an array.
    if (material < 0 || material >= m_materialCount || m_materialCount > kMaxDeclaredCount)
        return Skip("Materials:Material:Name: material " + std::to_string(material) + " is outside the " +
                    std::to_string(m_materialCount) + " materials");
    if (m_materialNames == nullptr) {
        // The size is taken from the count only if the data array has not already fixed it, which
        // keeps both arrays the same length.
        if (m_materialData == nullptr)
            m_materialArraySize = m_materialCount;
        // The trailing parentheses fill the array with null. The delete[] below, the lookup and
        // the destructor all rely on that for materials without a text.
        m_materialNames = new char*[size_t(m_materialArraySize)]();
    }
    // The index is also held to the size the arrays were really made with, the same bound the
    // lookups and the destructor use.
    if (material >= m_materialArraySize)
        return Skip("Materials:Material:Name: material " + std::to_string(material) + " is past the arrays");
    // A material named twice keeps the later text.
    delete[] m_materialNames[material];
    m_materialNames[material] = new char[size_t(size)];
    return m_materialNames[material];
}

// Mirrors Materials_Material_Name, so names and data may arrive in either order; whichever comes
// first fixes the shared array size.
void* GtoSchemaMorvek::Materials_Material_Data(int material, int size)
{
    if (material < 0 || material >= m_materialCount || m_materialCount > kMaxDeclaredCount)
        return Skip("Materials:Material:Data: material " + std::to_string(material) + " is outside the " +
                    std::to_string(m_materialCount) + " materials");
    if (m_materialData == nullptr) {
        if (m_materialNames == nullptr)
            m_materialArraySize = m_materialCount;
        m_materialData = new char*[size_t(m_materialArraySize)]();
    }
    if (material >= m_materialArraySize)
        return Skip("Materials:Material:Data: material " + std::to_string(material) + " is past the arrays");
    delete[] m_materialData[material];
    m_materialData[material] = new char[size_t(size)];
    return m_materialData[material];
}

// --- skeleton: every per-bone array holds exactly NumBones entries

void* GtoSchemaMorvek::Skeleton_Skeleton_NumBones()
{
    // The skeleton record starts here, even if no bone array follows.
    if (m_model->skeleton == nullptr)
        m_model->skeleton = new Skeleton();
    const Skeleton* s = m_model->skeleton;
    // These three arrays are sized by boneCount, so a new count would no longer describe them. The
    // facial wrinkle data is not tested because its length comes from its own element count.
    if (s->basePose != nullptr || s->boneCrcs != nullptr || s->boneParents != nullptr)
        return Skip("Skeleton:Skeleton:NumBones after the bone arrays");
    return &m_model->skeleton->boneCount;
}

void* GtoSchemaMorvek::Skeleton_Skeleton_BasePoseMatrices(int count)
{
    if (!BoneArrayFits(count, "Skeleton:Skeleton:BasePoseMatrices") || count == 0)
        return nullptr;
    Skeleton* s = m_model->skeleton;
    // Allocated through jov_alloc on a 16-byte boundary, unlike the CRC and parent arrays below,
    // which use new[]. Whoever frees them must use the matching release.
    Replace(s->basePose,
            static_cast<VintraMath::Mat44*>(Alloc16(size_t(count) * sizeof(VintraMath::Mat44), kSkeletonCategory, "BasePose")));
    return s->basePose;
}

// Bone names are not stored; the CRCs from BoneCRCs are.
void* GtoSchemaMorvek::Skeleton_Skeleton_BoneNames(int) { return nullptr; }

void* GtoSchemaMorvek::Skeleton_Skeleton_BoneCRCs(int count)
{
    if (!BoneArrayFits(count, "Skeleton:Skeleton:BoneCRCs") || count == 0)
        return nullptr;
    Skeleton* s = m_model->skeleton;
    // A repeated property replaces the earlier array, and deleting null is harmless the first
    // time.
    delete[] s->boneCrcs;
    s->boneCrcs = new uint32_t[size_t(count)];
    return s->boneCrcs;
}

void* GtoSchemaMorvek::Skeleton_Skeleton_BoneParents(int count)
{
    if (!BoneArrayFits(count, "Skeleton:Skeleton:BoneParents") || count == 0)
        return nullptr;
    Skeleton* s = m_model->skeleton;
    delete[] s->boneParents;
    s->boneParents = new int[size_t(count)];
    return s->boneParents;
}

void* GtoSchemaMorvek::Skeleton_Skeleton_FacialWrinkleWidth()
{
    Skeleton* s = SkeletonFor("Skeleton:Skeleton:FacialWrinkleWidth");
    return s != nullptr ? &s->facialWrinkleWidth : nullptr;
}

// Independent of the bone count: any non-empty length is accepted as long as the skeleton exists.
void* GtoSchemaMorvek::Skeleton_Skeleton_FacialWrinkleData(int count)
{
    Skeleton* s = SkeletonFor("Skeleton:Skeleton:FacialWrinkleData");
    if (s == nullptr || count == 0)
        return nullptr;
    delete[] s->facialWrinkleData;
    // Four floats per element, so 10 elements need room for 40 floats.
    s->facialWrinkleData = new float[size_t(count) * 4];
    return s->facialWrinkleData;
}

// --- render meshes

void* GtoSchemaMorvek::RenderMesh_MeshInfo_MaterialCrc(int mesh)
{
    // The first material CRC allocates all the declared meshes at once. It must therefore follow
    // NumMeshes and come before any other mesh or geometry property, since those are refused while
    // the array is missing.
    if (m_model->meshes == nullptr) {
        if (m_model->meshCount <= 0 || m_model->meshCount > kMaxDeclaredCount)
            return Skip("RenderMesh:MeshInfo:MaterialCrc: the model declares " + std::to_string(m_model->meshCount) +
                        " meshes");
        m_model->meshes = new ModelMesh[size_t(m_model->meshCount)];
        // Each mesh records its own position in the array.
        for (int i = 0; i < m_model->meshCount; ++i)
            m_model->meshes[i].index = i;
    }
    ModelMesh* m = Mesh(mesh, "RenderMesh:MeshInfo:MaterialCrc");
    return m != nullptr ? &m->materialCrc : nullptr;
}

// Generates an operation that returns the address of one plain mesh field, or null after Mesh()
// has reported a bad index. It suits fields that size no array; counts that do have handwritten
// operations with an order check.
#define MESH_FIELD(op, path, field)                 \
    void* GtoSchemaMorvek::op(int mesh)             \
    {                                               \
        ModelMesh* m = Mesh(mesh, path);            \
        return m != nullptr ? &m->field : nullptr;  \
    }

// The GeometryInfo entries in this list use the geometry number directly as the mesh index, so
// geometry 2 fills mesh 2.
MESH_FIELD(RenderMesh_MeshInfo_BBoxCenter, "RenderMesh:MeshInfo:BBoxCenter", boundsCenter)
MESH_FIELD(RenderMesh_MeshInfo_BBoxExtents, "RenderMesh:MeshInfo:BBoxExtents", boundsExtents)
MESH_FIELD(RenderMesh_MeshInfo_NumWeights, "RenderMesh:MeshInfo:NumWeights", weightCount)
MESH_FIELD(RenderMesh_MeshInfo_LightmapUVIndex, "RenderMesh:MeshInfo:LightmapUVIndex", lightmapTexCoordIndex)
MESH_FIELD(RenderMesh_MeshInfo_SubmeshNameCrc, "RenderMesh:MeshInfo:SubmeshNameCrc", submeshNameCrc)
MESH_FIELD(RenderMesh_MeshInfo_UniqueSubmeshNameCrc, "RenderMesh:MeshInfo:UniqueSubmeshNameCrc", uniqueSubmeshNameCrc)
MESH_FIELD(RenderMesh_MeshInfo_HasMorphs, "RenderMesh:MeshInfo:HasMorphs", hasMorphs)
MESH_FIELD(RenderMesh_MeshInfo_ClothRender, "RenderMesh:MeshInfo:ClothRender", clothRender)
MESH_FIELD(PlatformGeometry_GeometryInfo_NumVerts, "PlatformGeometry:GeometryInfo:NumVerts", vertexCount)
MESH_FIELD(PlatformGeometry_GeometryInfo_PrimitiveType, "PlatformGeometry:GeometryInfo:PrimitiveType", primitiveType)
MESH_FIELD(PlatformGeometry_GeometryInfo_NumPrimitives, "PlatformGeometry:GeometryInfo:NumPrimitives", primitiveCount)
MESH_FIELD(PlatformGeometry_GeometryInfo_VertexFormat, "PlatformGeometry:GeometryInfo:VertexFormat", vertexFormat)

#undef MESH_FIELD

void* GtoSchemaMorvek::RenderMesh_MeshInfo_MaterialName(int, int) { return nullptr; }
// Submesh texts are skipped; the matching CRC properties are stored instead.
void* GtoSchemaMorvek::RenderMesh_MeshInfo_SubmeshName(int, int) { return nullptr; }
void* GtoSchemaMorvek::RenderMesh_MeshInfo_UniqueSubmeshName(int, int) { return nullptr; }

void* GtoSchemaMorvek::RenderMesh_MeshInfo_NumBones(int mesh)
{
    ModelMesh* m = Mesh(mesh, "RenderMesh:MeshInfo:NumBones");
    // Both the bounds and the palette were accepted against boneCount, so either one locks it.
    if (m != nullptr && m->boneBounds != nullptr)
        return Skip("RenderMesh:MeshInfo:NumBones after the bone bounds");
    if (m != nullptr && m->bonePalette != nullptr)
        return Skip("RenderMesh:MeshInfo:NumBones after the bone palette");
    // A null mesh needs no message here because Mesh() has already given one.
    return m != nullptr ? &m->boneCount : nullptr;
}

void* GtoSchemaMorvek::RenderMesh_MeshInfo_BonePalette(int mesh, int count)
{
    ModelMesh* m = Mesh(mesh, "RenderMesh:MeshInfo:BonePalette");
    if (m == nullptr || count == 0)
        return nullptr;
    // Skinning reads one palette entry per bone of the mesh.
    if (count != m->boneCount)
        return Skip("RenderMesh:MeshInfo:BonePalette: " + std::to_string(count) + " entries for " +
                    std::to_string(m->boneCount) + " bones");
    delete[] m->bonePalette;
    // Palette entries are single bytes.
    m->bonePalette = new uint8_t[size_t(count)];
    return m->bonePalette;
}

void* GtoSchemaMorvek::RenderMesh_MeshInfo_BoneBounds(int mesh, int count)
{
    ModelMesh* m = Mesh(mesh, "RenderMesh:MeshInfo:BoneBounds");
    if (m == nullptr || count == 0)
        return nullptr;
    // The bounds must match the mesh's own boneCount, not the skeleton's, so NumBones of this mesh
    // has to be read first.
    if (count != m->boneCount)
        return Skip("RenderMesh:MeshInfo:BoneBounds: " + std::to_string(count) + " entries for " +
                    std::to_string(m->boneCount) + " bones");
    // Each bone takes 32 bytes, so a mesh with 20 bones gets a block of 640.
    Replace(m->boneBounds, static_cast<VintraMath::Vec4*>(Alloc16(size_t(count) * 32, kModelCategory, "BoneBounds")));
    return m->boneBounds;
}

// --- platform geometry: one geometry per mesh, in mesh order

void* GtoSchemaMorvek::PlatformGeometry_GeometryInfo_NumVertexElements(int geometry)
{
    ModelMesh* m = Mesh(geometry, "PlatformGeometry:GeometryInfo:NumVertexElements");
    // The element array is made with this length by VertexDecl Stream, and later index checks use
    // the count as its bound.
    if (m != nullptr && m->vertexElements != nullptr)
        return Skip("PlatformGeometry:GeometryInfo:NumVertexElements after the elements");
    return m != nullptr ? &m->vertexElementCount : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_GeometryInfo_NumVertexBuffers(int geometry)
{
    ModelMesh* m = Mesh(geometry, "PlatformGeometry:GeometryInfo:NumVertexBuffers");
    // MakeStreamArrays sizes three arrays from this count, so it is locked as soon as they exist.
    if (m != nullptr && m->vertexBuffers != nullptr)
        return Skip("PlatformGeometry:GeometryInfo:NumVertexBuffers after the streams");
    return m != nullptr ? &m->vertexBufferCount : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Indices_NumIndices(int geometry)
{
    ModelMesh* m = Mesh(geometry, "PlatformGeometry:Indices:NumIndices");
    if (m == nullptr)
        return nullptr;
    // Creates the index buffer record that the other Indices operations need, so NumIndices has to
    // be the first of them.
    if (m->indexBuffer == nullptr)
        m->indexBuffer = new IndexBuffer{};
    // IndexData was accepted because its length equalled NumIndices; changing the number
    // afterwards would break that match.
    if (m->indexBuffer->cpuIndices != nullptr)
        return Skip("PlatformGeometry:Indices:NumIndices after the index data");
    return &m->indexBuffer->NumIndices;
}

// Returns null both for a bad mesh and for a missing index buffer. The first is reported by Mesh()
// and the second here, so each failure gives one message.
IndexBuffer* GtoSchemaMorvek::Indices(int geometry, const char* what)
{
    ModelMesh* m = Mesh(geometry, what);
    if (m != nullptr && m->indexBuffer == nullptr)
        Skip(std::string(what) + ": no NumIndices before it");
    return m != nullptr ? m->indexBuffer : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Indices_MinVertexIndex(int geometry)
{
    IndexBuffer* ib = Indices(geometry, "PlatformGeometry:Indices:MinVertexIndex");
    return ib != nullptr ? &ib->MinVertexIndex : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Indices_NumVertexIndices(int geometry)
{
    IndexBuffer* ib = Indices(geometry, "PlatformGeometry:Indices:NumVertexIndices");
    return ib != nullptr ? &ib->NumVertexIndices : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Indices_StartIndex(int geometry)
{
    IndexBuffer* ib = Indices(geometry, "PlatformGeometry:Indices:StartIndex");
    return ib != nullptr ? &ib->StartIndex : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Indices_IndexData(int geometry, int count)
{
    IndexBuffer* ib = Indices(geometry, "PlatformGeometry:Indices:IndexData");
    // The first index block is kept; a second one for the same geometry is passed over without a
    // message.
    if (ib == nullptr || ib->cpuIndices != nullptr)
        return nullptr;
    // The two lengths must agree exactly: if NumIndices is 36 and 35 indices arrive, the block is
    // refused and cpuIndices stays null.
    if (uint32_t(count) != ib->NumIndices)
        return Skip("PlatformGeometry:Indices:IndexData: " + std::to_string(count) + " indices where NumIndices is " +
                    std::to_string(ib->NumIndices));
    if (count == 0)
        return nullptr;
    // Indices are stored as 16 bits each, so the largest vertex number they can hold is 65535.
    ib->cpuIndices = new uint16_t[size_t(count)];
    return ib->cpuIndices;
}

// The three per-stream arrays are made together, the first time a stream
// component of the mesh needs them.
bool GtoSchemaMorvek::MakeStreamArrays(ModelMesh* mesh, int stream, const char* what)
{
    if (mesh->vertexBuffers == nullptr) {
        const int n = mesh->vertexBufferCount;
        // Runs before the allocations, because the count was written directly from the file.
        if (n <= 0 || n > kMaxDeclaredCount) {
            Skip(std::string(what) + ": the mesh declares " + std::to_string(n) + " vertex buffers");
            return false;
        }
        // Starts as null pointers: a null entry means the stream has no data of its own, which the
        // stream operations test for.
        mesh->vertexBuffers = new VertexBuffer*[size_t(n)]();
        mesh->sharedStreams = new int[size_t(n)];
        mesh->streamDataBytes = new uint32_t[size_t(n)]();
        // -1 marks a stream as not shared. This array is allocated without initial values, so the
        // loop has to set each entry before VertexData compares it.
        for (int i = 0; i < n; ++i)
            mesh->sharedStreams[i] = -1;
    }
    // Tested on each call, not just when the arrays are made: with 2 vertex buffers, streams 0 and
    // 1 pass and stream 2 is refused.
    if (stream < 0 || stream >= mesh->vertexBufferCount) {
        Skip(std::string(what) + ": stream " + std::to_string(stream) + " is outside the " +
             std::to_string(mesh->vertexBufferCount) + " vertex buffers");
        return false;
    }
    return true;
}

void* GtoSchemaMorvek::PlatformGeometry_Stream_SharedVertexData(int geometry, int stream)
{
    const char* what = "PlatformGeometry:Stream:SharedVertexData";
    ModelMesh* m = Mesh(geometry, what);
    if (m == nullptr || !MakeStreamArrays(m, stream, what))
        return nullptr;
    // A stream either shares data or owns it, and the one that arrives first wins. VertexData
    // makes the opposite check.
    if (m->vertexBuffers[stream] != nullptr)
        return Skip(std::string(what) + ": stream " + std::to_string(stream) + " has data of its own");
    return &m->sharedStreams[stream];
}

void* GtoSchemaMorvek::PlatformGeometry_Stream_VertexData(int geometry, int stream, int count)
{
    const char* what = "PlatformGeometry:Stream:VertexData";
    ModelMesh* m = Mesh(geometry, what);
    // A second data block for the same stream is passed over silently and the first is kept.
    if (m == nullptr || !MakeStreamArrays(m, stream, what) || m->vertexBuffers[stream] != nullptr)
        return nullptr;
    // Any stored value other than -1 blocks the stream from getting its own buffer.
    if (m->sharedStreams[stream] != -1)
        return Skip(std::string(what) + ": stream " + std::to_string(stream) + " is shared");
    auto* vb = new VertexBuffer{};
    // An empty stream still gets a buffer record with a one-byte block, so cpuData is not null and
    // the stride, vertex count and flags have somewhere to go.
    vb->cpuData = new uint8_t[count > 0 ? size_t(count) : 1];
    m->vertexBuffers[stream] = vb;
    m->streamDataBytes[stream] = uint32_t(count);
    // With no bytes to read the answer is null, although the buffer record has been kept and its
    // size recorded as 0.
    return count > 0 ? vb->cpuData : nullptr;
}

// Finds the buffer made by VertexData and never makes one. A stream without a buffer, such as a
// shared one, gives null with no message, so its stride, vertex count and flags are quietly
// ignored. A bad mesh index is still reported by Mesh().
VertexBuffer* GtoSchemaMorvek::StreamBuffer(int geometry, int stream, const char* what)
{
    ModelMesh* m = Mesh(geometry, what);
    if (m == nullptr || m->vertexBuffers == nullptr || stream < 0 || stream >= m->vertexBufferCount)
        return nullptr;
    return m->vertexBuffers[stream];
}

void* GtoSchemaMorvek::PlatformGeometry_Stream_VertexStride(int geometry, int stream)
{
    VertexBuffer* vb = StreamBuffer(geometry, stream, "PlatformGeometry:Stream:VertexStride");
    return vb != nullptr ? &vb->stride : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Stream_NumBufferVerts(int geometry, int stream)
{
    VertexBuffer* vb = StreamBuffer(geometry, stream, "PlatformGeometry:Stream:NumBufferVerts");
    return vb != nullptr ? &vb->vertexCount : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_Stream_VertexFlags(int geometry, int stream)
{
    VertexBuffer* vb = StreamBuffer(geometry, stream, "PlatformGeometry:Stream:VertexFlags");
    return vb != nullptr ? &vb->flags : nullptr;
}

void* GtoSchemaMorvek::PlatformGeometry_VertexDecl_Stream(int geometry, int element)
{
    const char* what = "PlatformGeometry:VertexDecl:Stream";
    ModelMesh* m = Mesh(geometry, what);
    if (m == nullptr)
        return nullptr;
    // Stream is the property that opens a vertex element: the first one for a mesh makes the
    // pointer array, and each one makes its element. The other VertexDecl properties of that
    // element must follow it.
    if (m->vertexElements == nullptr) {
        const int n = m->vertexElementCount;
        if (n <= 0 || n > kMaxDeclaredCount)
            return Skip(std::string(what) + ": the mesh declares " + std::to_string(n) + " vertex elements");
        m->vertexElements = new VertexElement*[size_t(n)]();
    }
    if (element < 0 || element >= m->vertexElementCount)
        return Skip(std::string(what) + ": element " + std::to_string(element) + " is outside the " +
                    std::to_string(m->vertexElementCount) + " vertex elements");
    // Repeating an element discards the old record with all its fields, so addresses handed out
    // for it before are no longer valid.
    delete m->vertexElements[element];
    // The braces give the fields their initial values, so properties that the file leaves out do
    // not hold leftover memory.
    m->vertexElements[element] = new VertexElement{};
    return &m->vertexElements[element]->stream;
}

// Covers a missing array, an index out of range and an element that Stream never opened.
VertexElement* GtoSchemaMorvek::Element(int geometry, int element, const char* what)
{
    ModelMesh* m = Mesh(geometry, what);
    if (m == nullptr || m->vertexElements == nullptr || element < 0 || element >= m->vertexElementCount ||
        m->vertexElements[element] == nullptr) {
        // If the mesh itself was bad, Mesh() has already reported it, so a second message is
        // avoided.
        if (m != nullptr)
            Skip(std::string(what) + ": no element " + std::to_string(element));
        return nullptr;
    }
    return m->vertexElements[element];
}

// Generates an operation for one field of an element that already exists. The address points into
// that element, so it must be written before another Stream property replaces the element.
#define ELEMENT_FIELD(op, path, field)                         \
    void* GtoSchemaMorvek::op(int geometry, int element)       \
    {                                                          \
        VertexElement* e = Element(geometry, element, path);   \
        return e != nullptr ? &e->field : nullptr;             \
    }

ELEMENT_FIELD(PlatformGeometry_VertexDecl_Offset, "PlatformGeometry:VertexDecl:Offset", offset)
ELEMENT_FIELD(PlatformGeometry_VertexDecl_Type, "PlatformGeometry:VertexDecl:Type", type)
ELEMENT_FIELD(PlatformGeometry_VertexDecl_Method, "PlatformGeometry:VertexDecl:Method", method)
ELEMENT_FIELD(PlatformGeometry_VertexDecl_Usage, "PlatformGeometry:VertexDecl:Usage", usageBits)
ELEMENT_FIELD(PlatformGeometry_VertexDecl_UsageIndex, "PlatformGeometry:VertexDecl:UsageIndex", usageIndex)

#undef ELEMENT_FIELD

// A 1-byte usage fills the low byte of the usage bits.
void* GtoSchemaMorvek::PlatformGeometry_VertexDecl_Usage_1Byte(int geometry, int element, int)
{
    VertexElement* e = Element(geometry, element, "PlatformGeometry:VertexDecl:Usage");
    if (e == nullptr)
        return nullptr;
    // Clears the whole field first because the incoming byte covers just part of it. A byte of 5
    // then makes usageBits exactly 5, with nothing left in the upper bytes from an earlier value.
    e->usageBits = 0;
    return &e->usageBits;  // the low byte comes first on this machine
}

// --- tetrahedral mesh: every TetrahedralMesh object fills the one record

void* GtoSchemaMorvek::TetrahedralMesh_TetrahedralDecl_VertexData(int, int bytes)
{
    if (bytes == 0)
        return nullptr;
    ModelDMMData* d = DMMData();
    // This operation receives bytes, not elements. A vertex is three floats, or 12 bytes, so 1200
    // bytes give 100 vertices.
    d->tetVertexCount = uint32_t(bytes / 12);
    // A later tetrahedral object frees this array and puts its own in its place; vertices are not
    // appended.
    Replace(d->tetVertices, static_cast<float*>(Alloc16(size_t(bytes), kDestructionCategory, "TetVertices")));
    return d->tetVertices;
}

void* GtoSchemaMorvek::TetrahedralMesh_TetrahedralDecl_TetIndices(int, int count)
{
    if (count == 0)
        return nullptr;
    ModelDMMData* d = DMMData();
    // Counts single indices, not tetrahedra.
    d->tetIndexCount = uint32_t(count);
    Replace(d->tetIndices, static_cast<uint32_t*>(Alloc16(size_t(count) * 4, kDestructionCategory, "TetIndices")));
    return d->tetIndices;
}

void* GtoSchemaMorvek::TetrahedralMesh_TetrahedralDecl_TetVisibleIndices(int, int count)
{
    if (count == 0)
        return nullptr;
    ModelDMMData* d = DMMData();
    // The flag is set only for a non-empty list. The number of visible indices is not stored in
    // the record here.
    d->hasVisibleIndices = 1;
    Replace(d->tetVisibleIndices,
            static_cast<uint32_t*>(Alloc16(size_t(count) * 4, kDestructionCategory, "TetVisibleIndices")));
    return d->tetVisibleIndices;
}

// Receives no tetrahedral mesh number, and like the arrays above it replaces whatever IDs came
// before.
void* GtoSchemaMorvek::TetrahedralMesh_TetrahedralDecl_TetIDs(int count)
{
    if (count == 0)
        return nullptr;
    ModelDMMData* d = DMMData();
    d->tetIdCount = uint32_t(count);
    Replace(d->tetIds, static_cast<uint32_t*>(Alloc16(size_t(count) * 4, kDestructionCategory, "TetIDs")));
    return d->tetIds;
}

}  // namespace Morvek
