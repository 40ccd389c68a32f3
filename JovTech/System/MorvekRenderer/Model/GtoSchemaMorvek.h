/*
 * Answers one question for each property a reader meets in a file: at which address should its
 * values be written. An override sees only indexes and a size or count, because the values arrive
 * through the returned pointer after the call has ended. A count stored that way can therefore be
 * used from the next call on, not in the call that received it. This makes the order of the file
 * matter: NumIndices has to come before the IndexData that is compared with it. A null result
 * means the property has no destination.
 */
#pragma once
// Morvek::GtoSchemaMorvek: the model schema that fills a Morvek::Model.
// Each property operation creates the part of the record that receives the
// property and returns where the data goes. Lives for one load; what it
// creates inside the model stays with the model.
//
// A property that would land outside what the file declared (a mesh,
// geometry, stream, element or material past its count, index data whose
// count is not NumIndices, bone arrays whose count is not NumBones,
// positions without frames) is skipped with a message on the standard
// error stream. Schema mismatches reported through warning are kept, not
// printed.

#include "JovTech/System/MorvekRenderer/Model/GtoSchema.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <string>
#include <vector>

namespace Morvek {

// Properties the reader knows but this class does not override, such as
// Geometry_Model_NumPrimitives or Materials_Material_CRC, are answered by the versions in the base
// class.
class GtoSchemaMorvek : public MorvekGto::GtoSchema {
public:
    // The model is held by plain pointer and receives what the overrides create, so it has to stay
    // alive for the whole load.
    GtoSchemaMorvek(int materialCount, char** materialNames, char** materialData, Model* model, int loadMode);
    ~GtoSchemaMorvek() override;

    // Copies the text, so the caller's buffer may go away afterwards. Null becomes an empty name,
    // because a std::string must not be assigned from a null pointer.
    void SetSourceName(const char* name) { m_source = name != nullptr ? name : ""; }
    // Refers to the member itself, so the reference ends with this object; copy the list to keep
    // it longer.
    const std::vector<std::string>& Warnings() const { return m_warnings; }  // schema mismatches
    const std::vector<std::string>& Messages() const { return m_messages; }  // properties skipped, and why
    int MaterialCount() const { return m_materialCount; }
    int LoadMode() const { return m_loadMode; }
    const char* MaterialName(int material) const;  // null when absent
    const char* MaterialData(int material) const;

    // The reader builds the text in a local string that dies right after this call, so the text
    // has to be copied, not the pointer kept.
    void warning(const char* message) override;

    // The size includes the terminating zero: a four-letter name arrives as 5.
    void* Geometry_Model_Name(int size) override;
    void* Geometry_Model_CRC() override;
    void* Geometry_Model_NumVertices() override;
    void* Geometry_Model_Breakable() override;
    void* Geometry_Model_BBoxCenter() override;
    void* Geometry_Model_BBoxExtents() override;
    void* Geometry_Model_NumMeshes() override;
    void* Geometry_Model_NumMaterials() override;
    void* Geometry_Model_daoShapeCount() override;
    // Here n counts whole records, not integers: the reader divides the byte size by 68, so 136
    // bytes give 2.
    void* Geometry_Model_daoShapes(int n) override;
    void* Geometry_Model_psdLocatorCount() override;
    // The reader divides by 32 here, so 96 bytes give 3.
    void* Geometry_Model_psdLocators(int n) override;
    void* Geometry_Model_locatorCount() override;
    // The reader divides by 48 here, so 96 bytes give 2.
    void* Geometry_Model_locators(int n) override;
    void* Geometry_Model_DMMAnim_frames(int count) override;
    // Counts groups of three floats: 10 positions need room for 30 floats.
    void* Geometry_Model_DMMAnim_positions(int count) override;
    void* Geometry_Model_DMMAnim_firstFrame() override;
    void* Geometry_Model_DMMAnim_lastFrame() override;
    void* Geometry_Model_MorphPosDataCount() override;
    void* Geometry_Model_MorphMaskDataCount() override;
    void* Geometry_Model_MorphPosData(int count) override;
    void* Geometry_Model_MorphMaskData(int count) override;
    // The material index moves on when the reader meets the material's CRC, so both the name and
    // the data belong to the last CRC read.
    void* Materials_Material_Name(int material, int size) override;
    void* Materials_Material_Data(int material, int size) override;
    void* Skeleton_Skeleton_NumBones() override;
    // Counts matrices of 16 floats each, so 2 bones bring 32 floats.
    void* Skeleton_Skeleton_BasePoseMatrices(int count) override;
    void* Skeleton_Skeleton_BoneNames(int count) override;
    void* Skeleton_Skeleton_BoneCRCs(int count) override;
    void* Skeleton_Skeleton_BoneParents(int count) override;
    void* Skeleton_Skeleton_FacialWrinkleWidth() override;
    void* Skeleton_Skeleton_FacialWrinkleData(int count) override;
    // The reader moves to the next mesh on this property, which makes it the first call with a new
    // mesh index.
    void* RenderMesh_MeshInfo_MaterialCrc(int mesh) override;
    void* RenderMesh_MeshInfo_MaterialName(int mesh, int size) override;
    void* RenderMesh_MeshInfo_BBoxCenter(int mesh) override;
    void* RenderMesh_MeshInfo_BBoxExtents(int mesh) override;
    void* RenderMesh_MeshInfo_NumWeights(int mesh) override;
    void* RenderMesh_MeshInfo_LightmapUVIndex(int mesh) override;
    void* RenderMesh_MeshInfo_SubmeshNameCrc(int mesh) override;
    void* RenderMesh_MeshInfo_SubmeshName(int mesh, int size) override;
    void* RenderMesh_MeshInfo_UniqueSubmeshNameCrc(int mesh) override;
    void* RenderMesh_MeshInfo_UniqueSubmeshName(int mesh, int size) override;
    void* RenderMesh_MeshInfo_HasMorphs(int mesh) override;
    void* RenderMesh_MeshInfo_ClothRender(int mesh) override;
    void* RenderMesh_MeshInfo_NumBones(int mesh) override;
    void* RenderMesh_MeshInfo_BonePalette(int mesh, int count) override;
    // Counts groups of eight floats, whereas BonePalette counts single bytes.
    void* RenderMesh_MeshInfo_BoneBounds(int mesh, int count) override;
    // The first call for a new geometry; stream and element numbering start again with it.
    void* PlatformGeometry_GeometryInfo_NumVerts(int geometry) override;
    void* PlatformGeometry_GeometryInfo_PrimitiveType(int geometry) override;
    void* PlatformGeometry_GeometryInfo_NumPrimitives(int geometry) override;
    void* PlatformGeometry_GeometryInfo_VertexFormat(int geometry) override;
    void* PlatformGeometry_GeometryInfo_NumVertexElements(int geometry) override;
    void* PlatformGeometry_GeometryInfo_NumVertexBuffers(int geometry) override;
    void* PlatformGeometry_Indices_NumIndices(int geometry) override;
    void* PlatformGeometry_Indices_MinVertexIndex(int geometry) override;
    void* PlatformGeometry_Indices_NumVertexIndices(int geometry) override;
    void* PlatformGeometry_Indices_StartIndex(int geometry) override;
    // Counts 16-bit indices, not bytes: 300 indices fill 600 bytes.
    void* PlatformGeometry_Indices_IndexData(int geometry, int count) override;
    void* PlatformGeometry_Stream_SharedVertexData(int geometry, int stream) override;
    // The count is in bytes here, since the data is read as plain bytes. Like SharedVertexData,
    // this property moves the reader to the next stream.
    void* PlatformGeometry_Stream_VertexData(int geometry, int stream, int count) override;
    void* PlatformGeometry_Stream_VertexStride(int geometry, int stream) override;
    void* PlatformGeometry_Stream_NumBufferVerts(int geometry, int stream) override;
    void* PlatformGeometry_Stream_VertexFlags(int geometry, int stream) override;
    // Moves the reader to the next element, so the other VertexDecl calls that follow carry the
    // same element index.
    void* PlatformGeometry_VertexDecl_Stream(int geometry, int element) override;
    void* PlatformGeometry_VertexDecl_Offset(int geometry, int element) override;
    void* PlatformGeometry_VertexDecl_Type(int geometry, int element) override;
    void* PlatformGeometry_VertexDecl_Method(int geometry, int element) override;
    void* PlatformGeometry_VertexDecl_Usage(int geometry, int element) override;
    // Takes the place of the call above when the file stores the usage in a single byte; size is
    // then 1.
    void* PlatformGeometry_VertexDecl_Usage_1Byte(int geometry, int element, int size) override;
    void* PlatformGeometry_VertexDecl_UsageIndex(int geometry, int element) override;
    // Receives the whole size in bytes, a multiple of 12, and moves the reader to the next tet.
    void* TetrahedralMesh_TetrahedralDecl_VertexData(int tet, int bytes) override;
    void* TetrahedralMesh_TetrahedralDecl_TetIndices(int tet, int count) override;
    void* TetrahedralMesh_TetrahedralDecl_TetVisibleIndices(int tet, int count) override;
    // Gets no tet index, unlike the other calls of this group.
    void* TetrahedralMesh_TetrahedralDecl_TetIDs(int count) override;

private:
    void* Skip(const std::string& why);
    ModelMesh* Mesh(int mesh, const char* what);
    Skeleton* SkeletonFor(const char* what);
    bool BoneArrayFits(int count, const char* what);
    VertexBuffer* StreamBuffer(int geometry, int stream, const char* what);
    VertexElement* Element(int geometry, int element, const char* what);
    IndexBuffer* Indices(int geometry, const char* what);
    ModelDMMAnim* Anim();
    ModelDMMData* DMMData();
    bool MakeStreamArrays(ModelMesh* mesh, int stream, const char* what);

    int m_materialCount;
    char** m_materialNames;  // m_materialCount entries, array new, created on demand
    char** m_materialData;
    int m_materialArraySize = 0;
    Model* m_model;
    int m_loadMode;
    std::string m_source;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_messages;
};

}  // namespace Morvek
