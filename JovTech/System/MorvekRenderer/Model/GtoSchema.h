#pragma once
// MorvekGto::GtoSchema: the model file schema as an interface, one virtual
// operation per known property. Each operation returns the memory that is
// to receive the property's data, or null to skip the property; the
// defaults skip everything. The arguments name the running counters of the
// schema reader (material, mesh, geometry, stream, element, tet), the
// property's element count, its byte size ("bytes"), or a string's length
// plus one ("size"). warning receives one message per value of a property
// that does not match the schema.

namespace MorvekGto {

class GtoSchema {
public:
    virtual ~GtoSchema() = default;
    virtual void warning(const char* /*message*/) {}

    virtual void* Info_Info_Platform() { return nullptr; }
    virtual void* Info_Info_PlatformVersion() { return nullptr; }
    virtual void* Info_Info_MexVersion() { return nullptr; }

    virtual void* Geometry_Model_Name(int /*size*/) { return nullptr; }
    virtual void* Geometry_Model_CRC() { return nullptr; }
    virtual void* Geometry_Model_NumVertices() { return nullptr; }
    virtual void* Geometry_Model_NumPrimitives() { return nullptr; }
    virtual void* Geometry_Model_Breakable() { return nullptr; }
    virtual void* Geometry_Model_TetMaxNodeCount() { return nullptr; }
    virtual void* Geometry_Model_BBoxCenter() { return nullptr; }
    virtual void* Geometry_Model_BBoxExtents() { return nullptr; }
    virtual void* Geometry_Model_NumMeshes() { return nullptr; }
    virtual void* Geometry_Model_NumMaterials() { return nullptr; }
    virtual void* Geometry_Model_daoShapeCount() { return nullptr; }
    virtual void* Geometry_Model_daoShapes(int /*n*/) { return nullptr; }
    virtual void* Geometry_Model_psdLocatorCount() { return nullptr; }
    virtual void* Geometry_Model_psdLocators(int /*n*/) { return nullptr; }
    virtual void* Geometry_Model_locatorCount() { return nullptr; }
    virtual void* Geometry_Model_locators(int /*n*/) { return nullptr; }
    virtual void* Geometry_Model_mayaAttrCount() { return nullptr; }
    virtual void* Geometry_Model_mayaAttrNameCrcs(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_mayaAttrOwnerCrcs(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_RawPolyVertCounts(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_RawVertIndices(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_DMMAnim_frames(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_DMMAnim_positions(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_DMMAnim_firstFrame() { return nullptr; }
    virtual void* Geometry_Model_DMMAnim_lastFrame() { return nullptr; }
    virtual void* Geometry_Model_CurveTriangleNormals(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_MorphPosDataCount() { return nullptr; }
    virtual void* Geometry_Model_MorphMaskDataCount() { return nullptr; }
    virtual void* Geometry_Model_MorphPosData(int /*count*/) { return nullptr; }
    virtual void* Geometry_Model_MorphMaskData(int /*count*/) { return nullptr; }

    virtual void* Materials_Material_CRC(int /*material*/) { return nullptr; }
    virtual void* Materials_Material_Name(int /*material*/, int /*size*/) { return nullptr; }
    virtual void* Materials_Material_Data(int /*material*/, int /*size*/) { return nullptr; }

    virtual void* Skeleton_Skeleton_NumBones() { return nullptr; }
    virtual void* Skeleton_Skeleton_BasePoseMatrices(int /*count*/) { return nullptr; }
    virtual void* Skeleton_Skeleton_BoneNames(int /*count*/) { return nullptr; }
    virtual void* Skeleton_Skeleton_BoneCRCs(int /*count*/) { return nullptr; }
    virtual void* Skeleton_Skeleton_BoneParents(int /*count*/) { return nullptr; }
    virtual void* Skeleton_Skeleton_FacialWrinkleWidth() { return nullptr; }
    virtual void* Skeleton_Skeleton_FacialWrinkleData(int /*count*/) { return nullptr; }

    virtual void* RenderMesh_MeshInfo_MaterialCrc(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_InteriorFaces(int /*mesh*/, int /*count*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_MaterialName(int /*mesh*/, int /*size*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_BBoxCenter(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_BBoxExtents(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_NumWeights(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_LightmapUVIndex(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_SubmeshNameCrc(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_SubmeshName(int /*mesh*/, int /*size*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_UniqueSubmeshNameCrc(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_UniqueSubmeshName(int /*mesh*/, int /*size*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_HasMorphs(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_ClothRender(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_NumBones(int /*mesh*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_BonePalette(int /*mesh*/, int /*count*/) { return nullptr; }
    virtual void* RenderMesh_MeshInfo_BoneBounds(int /*mesh*/, int /*count*/) { return nullptr; }

    virtual void* PlatformGeometry_GeometryInfo_NumVerts(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_GeometryInfo_PrimitiveType(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_GeometryInfo_NumPrimitives(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_GeometryInfo_VertexFormat(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_GeometryInfo_NumVertexElements(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_GeometryInfo_NumVertexBuffers(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_NumIndices(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_MinVertexIndex(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_NumVertexIndices(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_StartIndex(int /*geometry*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_IndexData(int /*geometry*/, int /*count*/) { return nullptr; }
    virtual void* PlatformGeometry_Indices_SharedIndexData(int /*geometry*/, int /*count*/) { return nullptr; }
    virtual void* PlatformGeometry_Stream_SharedVertexData(int /*geometry*/, int /*stream*/) { return nullptr; }
    virtual void* PlatformGeometry_Stream_VertexData(int /*geometry*/, int /*stream*/, int /*count*/) { return nullptr; }
    virtual void* PlatformGeometry_Stream_VertexStride(int /*geometry*/, int /*stream*/) { return nullptr; }
    virtual void* PlatformGeometry_Stream_NumBufferVerts(int /*geometry*/, int /*stream*/) { return nullptr; }
    virtual void* PlatformGeometry_Stream_VertexFlags(int /*geometry*/, int /*stream*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Stream(int /*geometry*/, int /*element*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Offset(int /*geometry*/, int /*element*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Type(int /*geometry*/, int /*element*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Method(int /*geometry*/, int /*element*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Usage(int /*geometry*/, int /*element*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_Usage_1Byte(int /*geometry*/, int /*element*/, int /*size*/) { return nullptr; }
    virtual void* PlatformGeometry_VertexDecl_UsageIndex(int /*geometry*/, int /*element*/) { return nullptr; }

    virtual void* TetrahedralMesh_TetrahedralDecl_VertexData(int /*tet*/, int /*bytes*/) { return nullptr; }
    virtual void* TetrahedralMesh_TetrahedralDecl_TetIndices(int /*tet*/, int /*count*/) { return nullptr; }
    virtual void* TetrahedralMesh_TetrahedralDecl_TetVisibleIndices(int /*tet*/, int /*count*/) { return nullptr; }
    virtual void* TetrahedralMesh_TetrahedralDecl_TetIDs(int /*count*/) { return nullptr; }
};

}  // namespace MorvekGto
