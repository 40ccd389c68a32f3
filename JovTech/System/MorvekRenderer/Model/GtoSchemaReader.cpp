/*
 * Walks the properties of a Gto file and sends the data of each to the schema call that fits it.
 * Numeric data is looked up in a table by protocol, component and property name, checked for type
 * and shape, and read straight to the address the schema returns. Strings take two steps: their
 * indexes go to a scratch buffer first, then the text is resolved and copied. The schema calls
 * need mesh, geometry, stream and similar indexes, which come from running counters moved by
 * certain properties. The order of properties in the file therefore decides where data lands.
 */
#include "JovTech/System/MorvekRenderer/Model/GtoSchemaReader.h"

#include <cstring>

namespace MorvekGto {

namespace {

using Gto::Reader;

// Selects which parts of a property are compared with its row. ByteSizeOne is the only check that
// fails without a warning.
enum class Check { TypeCountWidth, TypeWidth, TypeSize, CountWidth, Width, ByteSizeOne };
// The index a row moves on before its call. Rows with None reuse the current index, so the
// property that moves it has to come first in its group: MaterialCrc before the other MeshInfo
// properties, NumVerts before the rest of its geometry.
enum class Counter { None, Material, Mesh, Geometry, Stream, Element, Tet };

constexpr uint32_t kAnyCount = 0xFFFFFFFFu;  // "n": the property's own count
// Stands for a whole family of component names. ComponentGroup returns this same text, so stream
// rows match by an ordinary string comparison.
constexpr const char* kStreamGroup = "*stream*";

// Carries every value a schema call might need, so that all rows can share one function signature.
// The count is the property's number of elements and bytes its total size; the rest are the
// counters after they have moved.
struct Args {
    int count, bytes, material, mesh, geometry, stream, element, tet;
};

using Call = void* (*)(GtoSchema& s, const Args& a);

// One accepted form of one property. Fields that the chosen check does not read are set to 0: the
// count in a TypeWidth row is not a demand for zero elements.
struct Row {
    // Compared with the object's protocol, not with the object's own name.
    const char* object;
    const char* component;  // kStreamGroup: any stream component
    const char* property;
    Check check;
    int type;
    uint32_t count;         // kAnyCount: not compared
    int width;
    uint64_t unit;          // TypeSize only
    Counter counter;
    Call call;
};

// Wraps a schema call in a lambda without captures, which converts to the plain function pointer
// in Row. The cast to void keeps calls that use no argument free of unused parameter warnings.
#define CALL(expr) [](GtoSchema& s, const Args& a) -> void* { (void)a; return s.expr; }

constexpr int I = Gto::Int, F = Gto::Float, S = Gto::Short, B = Gto::Byte;
constexpr Check TCW = Check::TypeCountWidth, TW = Check::TypeWidth, TS = Check::TypeSize;
constexpr Counter NONE = Counter::None;
// A TypeCountWidth row with this count accepts the same properties as a TypeWidth row, since both
// then leave the count open.
constexpr uint32_t N = kAnyCount;

// Where each property's data goes, in the order rows are tried. String
// properties (names, material texts) are handled once their indexes are read.
const Row kRows[] = {
    {"Info", "Info", "Platform", TCW, I, 1, 1, 0, NONE, CALL(Info_Info_Platform())},
    {"Info", "Info", "PlatformVersion", TCW, I, 1, 1, 0, NONE, CALL(Info_Info_PlatformVersion())},
    {"Info", "Info", "MexVersion", TCW, I, 1, 1, 0, NONE, CALL(Info_Info_MexVersion())},
    {"Geometry", "Model", "CRC", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_CRC())},
    {"Geometry", "Model", "NumVertices", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_NumVertices())},
    {"Geometry", "Model", "NumPrimitives", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_NumPrimitives())},
    {"Geometry", "Model", "Breakable", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_Breakable())},
    {"Geometry", "Model", "TetMaxNodeCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_TetMaxNodeCount())},
    {"Geometry", "Model", "BBoxCenter", TCW, F, 1, 3, 0, NONE, CALL(Geometry_Model_BBoxCenter())},
    {"Geometry", "Model", "BBoxExtents", TCW, F, 1, 3, 0, NONE, CALL(Geometry_Model_BBoxExtents())},
    {"Geometry", "Model", "NumMeshes", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_NumMeshes())},
    {"Geometry", "Model", "NumMaterials", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_NumMaterials())},
    {"Geometry", "Model", "daoShapeCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_daoShapeCount())},
    {"Geometry", "Model", "daoShapes", TS, I, 0, 0, 68, NONE, CALL(Geometry_Model_daoShapes(a.bytes / 68))},
    {"Geometry", "Model", "psdLocatorCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_psdLocatorCount())},
    {"Geometry", "Model", "psdLocators", TS, I, 0, 0, 32, NONE, CALL(Geometry_Model_psdLocators(a.bytes / 32))},
    {"Geometry", "Model", "locatorCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_locatorCount())},
    {"Geometry", "Model", "locators", TS, I, 0, 0, 48, NONE, CALL(Geometry_Model_locators(a.bytes / 48))},
    {"Geometry", "Model", "mayaAttrCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_mayaAttrCount())},
    {"Geometry", "Model", "mayaAttrNameCrcs", TW, I, 0, 1, 0, NONE, CALL(Geometry_Model_mayaAttrNameCrcs(a.count))},
    {"Geometry", "Model", "mayaAttrOwnerCrcs", TW, I, 0, 1, 0, NONE, CALL(Geometry_Model_mayaAttrOwnerCrcs(a.count))},
    {"Geometry", "Model", "RawPolyVertCounts", TCW, I, N, 1, 0, NONE, CALL(Geometry_Model_RawPolyVertCounts(a.count))},
    {"Geometry", "Model", "RawVertIndices", TCW, I, N, 1, 0, NONE, CALL(Geometry_Model_RawVertIndices(a.count))},
    {"Geometry", "Model", "DMMAnim_frames", TCW, I, N, 1, 0, NONE, CALL(Geometry_Model_DMMAnim_frames(a.count))},
    {"Geometry", "Model", "DMMAnim_positions", TCW, F, N, 3, 0, NONE,
     CALL(Geometry_Model_DMMAnim_positions(a.count))},
    {"Geometry", "Model", "DMMAnim_firstFrame", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_DMMAnim_firstFrame())},
    {"Geometry", "Model", "DMMAnim_lastFrame", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_DMMAnim_lastFrame())},
    {"Geometry", "Model", "CurveTriangleNormals", TCW, F, N, 4, 0, NONE,
     CALL(Geometry_Model_CurveTriangleNormals(a.count))},
    {"Geometry", "Model", "MorphPosDataCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_MorphPosDataCount())},
    {"Geometry", "Model", "MorphMaskDataCount", TCW, I, 1, 1, 0, NONE, CALL(Geometry_Model_MorphMaskDataCount())},
    {"Geometry", "Model", "MorphPosData", TCW, F, N, 1, 0, NONE, CALL(Geometry_Model_MorphPosData(a.count))},
    {"Geometry", "Model", "MorphMaskData", TCW, B, N, 1, 0, NONE, CALL(Geometry_Model_MorphMaskData(a.count))},
    {"Materials", "Material", "CRC", TCW, I, 1, 1, 0, Counter::Material, CALL(Materials_Material_CRC(a.material))},
    {"Skeleton", "Skeleton", "NumBones", TCW, I, 1, 1, 0, NONE, CALL(Skeleton_Skeleton_NumBones())},
    {"Skeleton", "Skeleton", "BasePoseMatrices", TW, F, 0, 16, 0, NONE,
     CALL(Skeleton_Skeleton_BasePoseMatrices(a.count))},
    {"Skeleton", "Skeleton", "BoneCRCs", TW, I, 0, 1, 0, NONE, CALL(Skeleton_Skeleton_BoneCRCs(a.count))},
    {"Skeleton", "Skeleton", "BoneParents", TW, I, 0, 1, 0, NONE, CALL(Skeleton_Skeleton_BoneParents(a.count))},
    {"Skeleton", "Skeleton", "FacialWrinkleWidth", TCW, I, 1, 1, 0, NONE,
     CALL(Skeleton_Skeleton_FacialWrinkleWidth())},
    {"Skeleton", "Skeleton", "FacialWrinkleData", TW, F, 0, 4, 0, NONE,
     CALL(Skeleton_Skeleton_FacialWrinkleData(a.count))},
    {"RenderMesh", "MeshInfo", "MaterialCrc", TCW, I, 1, 1, 0, Counter::Mesh,
     CALL(RenderMesh_MeshInfo_MaterialCrc(a.mesh))},
    {"RenderMesh", "MeshInfo", "BBoxCenter", TCW, F, 1, 3, 0, NONE, CALL(RenderMesh_MeshInfo_BBoxCenter(a.mesh))},
    {"RenderMesh", "MeshInfo", "BBoxExtents", TCW, F, 1, 3, 0, NONE, CALL(RenderMesh_MeshInfo_BBoxExtents(a.mesh))},
    {"RenderMesh", "MeshInfo", "NumWeights", TCW, I, 1, 1, 0, NONE, CALL(RenderMesh_MeshInfo_NumWeights(a.mesh))},
    {"RenderMesh", "MeshInfo", "LightmapUVIndex", TCW, I, 1, 1, 0, NONE,
     CALL(RenderMesh_MeshInfo_LightmapUVIndex(a.mesh))},
    {"RenderMesh", "MeshInfo", "SubmeshNameCrc", TCW, I, 1, 1, 0, NONE,
     CALL(RenderMesh_MeshInfo_SubmeshNameCrc(a.mesh))},
    {"RenderMesh", "MeshInfo", "UniqueSubmeshNameCrc", TCW, I, 1, 1, 0, NONE,
     CALL(RenderMesh_MeshInfo_UniqueSubmeshNameCrc(a.mesh))},
    {"RenderMesh", "MeshInfo", "HasMorphs", TCW, I, 1, 1, 0, NONE, CALL(RenderMesh_MeshInfo_HasMorphs(a.mesh))},
    {"RenderMesh", "MeshInfo", "ClothRender", TCW, I, 1, 1, 0, NONE, CALL(RenderMesh_MeshInfo_ClothRender(a.mesh))},
    {"RenderMesh", "MeshInfo", "NumBones", TCW, I, 1, 1, 0, NONE, CALL(RenderMesh_MeshInfo_NumBones(a.mesh))},
    {"RenderMesh", "MeshInfo", "BonePalette", TW, B, 0, 1, 0, NONE,
     CALL(RenderMesh_MeshInfo_BonePalette(a.mesh, a.count))},
    {"RenderMesh", "MeshInfo", "BoneBounds", TCW, F, N, 8, 0, NONE,
     CALL(RenderMesh_MeshInfo_BoneBounds(a.mesh, a.count))},
    {"PlatformGeometry", "GeometryInfo", "NumVerts", TCW, I, 1, 1, 0, Counter::Geometry,
     CALL(PlatformGeometry_GeometryInfo_NumVerts(a.geometry))},
    {"PlatformGeometry", "GeometryInfo", "PrimitiveType", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_GeometryInfo_PrimitiveType(a.geometry))},
    {"PlatformGeometry", "GeometryInfo", "NumPrimitives", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_GeometryInfo_NumPrimitives(a.geometry))},
    {"PlatformGeometry", "GeometryInfo", "VertexFormat", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_GeometryInfo_VertexFormat(a.geometry))},
    {"PlatformGeometry", "GeometryInfo", "NumVertexElements", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_GeometryInfo_NumVertexElements(a.geometry))},
    {"PlatformGeometry", "GeometryInfo", "NumVertexBuffers", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_GeometryInfo_NumVertexBuffers(a.geometry))},
    {"PlatformGeometry", "Indices", "NumIndices", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_NumIndices(a.geometry))},
    {"PlatformGeometry", "Indices", "MinVertexIndex", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_MinVertexIndex(a.geometry))},
    {"PlatformGeometry", "Indices", "NumVertexIndices", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_NumVertexIndices(a.geometry))},
    {"PlatformGeometry", "Indices", "StartIndex", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_StartIndex(a.geometry))},
    {"PlatformGeometry", "Indices", "IndexData", TW, S, 0, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_IndexData(a.geometry, a.count))},
    {"PlatformGeometry", "Indices", "SharedIndexData", TW, S, 0, 1, 0, NONE,
     CALL(PlatformGeometry_Indices_SharedIndexData(a.geometry, a.count))},
    {"PlatformGeometry", kStreamGroup, "SharedVertexData", TCW, I, 1, 1, 0, Counter::Stream,
     CALL(PlatformGeometry_Stream_SharedVertexData(a.geometry, a.stream))},
    {"PlatformGeometry", kStreamGroup, "VertexData", TW, B, 0, 1, 0, Counter::Stream,
     CALL(PlatformGeometry_Stream_VertexData(a.geometry, a.stream, a.count))},
    {"PlatformGeometry", kStreamGroup, "VertexStride", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Stream_VertexStride(a.geometry, a.stream))},
    {"PlatformGeometry", kStreamGroup, "NumBufferVerts", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Stream_NumBufferVerts(a.geometry, a.stream))},
    {"PlatformGeometry", kStreamGroup, "VertexFlags", TCW, I, 1, 1, 0, NONE,
     CALL(PlatformGeometry_Stream_VertexFlags(a.geometry, a.stream))},
    {"PlatformGeometry", "VertexDecl", "Stream", TCW, S, 1, 1, 0, Counter::Element,
     CALL(PlatformGeometry_VertexDecl_Stream(a.geometry, a.element))},
    {"PlatformGeometry", "VertexDecl", "Offset", TCW, S, 1, 1, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_Offset(a.geometry, a.element))},
    {"PlatformGeometry", "VertexDecl", "Type", TCW, B, 1, 1, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_Type(a.geometry, a.element))},
    {"PlatformGeometry", "VertexDecl", "Method", TCW, B, 1, 1, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_Method(a.geometry, a.element))},
    {"PlatformGeometry", "VertexDecl", "Usage", TCW, S, 1, 1, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_Usage(a.geometry, a.element))},
    {"PlatformGeometry", "VertexDecl", "Usage", Check::ByteSizeOne, 0, 0, 0, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_Usage_1Byte(a.geometry, a.element, 1))},
    {"PlatformGeometry", "VertexDecl", "UsageIndex", TCW, B, 1, 1, 0, NONE,
     CALL(PlatformGeometry_VertexDecl_UsageIndex(a.geometry, a.element))},
    {"TetrahedralMesh", "TetrahedralDecl", "VertexData", TS, B, 0, 0, 12, Counter::Tet,
     CALL(TetrahedralMesh_TetrahedralDecl_VertexData(a.tet, a.bytes))},
    {"TetrahedralMesh", "TetrahedralDecl", "TetIndices", TW, I, 0, 1, 0, NONE,
     CALL(TetrahedralMesh_TetrahedralDecl_TetIndices(a.tet, a.count))},
    {"TetrahedralMesh", "TetrahedralDecl", "TetVisibleIndices", TW, I, 0, 1, 0, NONE,
     CALL(TetrahedralMesh_TetrahedralDecl_TetVisibleIndices(a.tet, a.count))},
    {"TetrahedralMesh", "TetrahedralDecl", "TetIDs", TCW, I, N, 1, 0, NONE,
     CALL(TetrahedralMesh_TetrahedralDecl_TetIDs(a.count))},
};

#undef CALL

// Builds texts such as "Geometry:Model:CRC: Incorrect count (2) detected, expected (1)". Types
// appear as their numeric codes.
void Mismatch(GtoSchemaReader& reader, const Reader::PropertyInfo& info, const char* what, uint64_t detected,
              uint64_t expected)
{
    const std::string message = reader.PropertyPath(info) + ": Incorrect " + what + " (" + std::to_string(detected) +
                                ") detected, expected (" + std::to_string(expected) + ")";
    // The message is local, so a schema that wants to keep the text must copy it during this call.
    reader.Schema()->warning(message.c_str());
}

// Reports a mismatch itself, as do the count and width versions below. Callers only combine the
// results and must not report again.
bool TypeMatches(GtoSchemaReader& reader, const Reader::PropertyInfo& info, int type)
{
    if (info.type == type)
        return true;
    Mismatch(reader, info, "type", info.type, uint64_t(type));
    return false;
}

bool CountMatches(GtoSchemaReader& reader, const Reader::PropertyInfo& info, uint32_t count)
{
    // The wildcard is tested first, so rows with an open count never produce a count warning.
    if (count == kAnyCount || info.size == count)
        return true;
    Mismatch(reader, info, "count", info.size, count);
    return false;
}

bool WidthMatches(GtoSchemaReader& reader, const Reader::PropertyInfo& info, int width)
{
    if (info.width == width)
        return true;
    Mismatch(reader, info, "width", info.width, uint64_t(width));
    return false;
}

// Total size of the property's data: elements times width times the size of one value. Three
// elements of width 4 in Float come to 48 bytes.
uint64_t ByteSize(const Reader::PropertyInfo& info)
{
    // Widening the first factor makes the whole product 64-bit. In 32 bits, 0x40000000 elements of
    // 4 bytes would wrap to 0 and pass as a multiple of any unit.
    return uint64_t(info.size) * info.width * Gto::DataTypeSize(info.type);
}

// Runs the check named by the row. A false result lets DataBuffer go on to later rows, which
// matters for Usage, the one property listed twice.
bool Passes(GtoSchemaReader& reader, const Reader::PropertyInfo& info, const Row& row)
{
    switch (row.check) {
    case Check::TypeCountWidth: return CheckTypeCountWidth(reader, info, row.type, row.count, row.width);
    case Check::TypeWidth: return CheckTypeWidth(reader, info, row.type, row.width);
    case Check::TypeSize: return CheckTypeSize(reader, info, row.type, row.unit);
    case Check::CountWidth: return CheckCountWidth(reader, info, row.count, row.width);
    case Check::Width: return CheckWidth(reader, info, row.width);
    // Looks only at the total size, whatever the type. A Byte Usage with one element of width 1
    // fails the Short row first, which records a type warning, and is then accepted here.
    case Check::ByteSizeOne: return ByteSize(info) == 1;
    }
    // Reached only by a value outside the enumeration; such a row matches nothing.
    return false;
}

}  // namespace

// Checks all three parts even after one has failed, so a property that is wrong in several ways
// gets one warning for each.
bool CheckTypeCountWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, uint32_t count,
                         int width)
{
    const bool typeOk = TypeMatches(reader, info, type);
    const bool countOk = CountMatches(reader, info, count);
    const bool widthOk = WidthMatches(reader, info, width);
    // The results are combined only here; calling the tests inside this expression would stop at
    // the first failure and lose the later warnings.
    return typeOk && countOk && widthOk;
}

// Accepts data made of whole records, whatever its count and width. With a unit of 68, 136 bytes
// pass as two records, while 100 bytes leave 32 over and fail. Empty data passes, since 0 is a
// multiple of every unit.
bool CheckTypeSize(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, uint64_t unit)
{
    const bool typeOk = TypeMatches(reader, info, type);
    const uint64_t bytes = ByteSize(info);
    // The test for zero comes first because a remainder by zero is undefined; a zero unit counts
    // as a failure.
    const bool sizeOk = unit != 0 && bytes % unit == 0;
    if (!sizeOk) {
        const std::string message = reader.PropertyPath(info) + ": Incorrect size (" + std::to_string(bytes) +
                                    " bytes) detected. Should be a multiple of " + std::to_string(unit) + " bytes";
        reader.Schema()->warning(message.c_str());
    }
    return typeOk && sizeOk;
}

// Leaves type and count open, for string properties that may hold several values.
bool CheckWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int width)
{
    return WidthMatches(reader, info, width);
}

// Leaves the type open; the string branches in OnDataRead already know it.
bool CheckCountWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, uint32_t count, int width)
{
    const bool countOk = CountMatches(reader, info, count);
    const bool widthOk = WidthMatches(reader, info, width);
    return countOk && widthOk;
}

// Leaves the count open; the schema receives it as an argument and can judge it there.
bool CheckTypeWidth(GtoSchemaReader& reader, const Gto::Reader::PropertyInfo& info, int type, int width)
{
    const bool typeOk = TypeMatches(reader, info, type);
    const bool widthOk = WidthMatches(reader, info, width);
    return typeOk && widthOk;
}

// The schema is used without a null test, so it must be a valid object that outlives the reader.
GtoSchemaReader::GtoSchemaReader(GtoSchema* schema) : Gto::Reader(0), m_schema(schema) {}

// Accepts every object, as the next two functions accept every component and property. Choosing
// happens later in DataBuffer, where type, count and width can be checked together with the names.
Gto::Reader::Request GtoSchemaReader::OnObject(const std::string&, const std::string&, unsigned, const ObjectInfo&)
{
    return Request{true, nullptr};
}

Gto::Reader::Request GtoSchemaReader::OnComponentInterp(const std::string&, const std::string&, const ComponentInfo&)
{
    return Request{true, nullptr};
}

Gto::Reader::Request GtoSchemaReader::OnPropertyInterp(const std::string&, const std::string&, const PropertyInfo&)
{
    return Request{true, nullptr};
}

// Tests the protocol, which tells what kind of object this is, so objects of the same kind match
// whatever they are called. A property without a component or object matches nothing.
bool GtoSchemaReader::IsObject(const PropertyInfo& info, const char* protocol)
{
    return info.component != nullptr && info.component->object != nullptr &&
           GetString(info.component->object->protocol) == protocol;
}

bool GtoSchemaReader::IsComponent(const PropertyInfo& info, const char* name)
{
    return info.component != nullptr && GetString(info.component->name) == name;
}

bool GtoSchemaReader::IsProperty(const PropertyInfo& info, const char* name) { return GetString(info.name) == name; }

// Matches the word anywhere in the name, so numbered or prefixed stream components all count. Only
// the spellings "Stream" and "stream" are recognised; "STREAM" is not.
bool GtoSchemaReader::IsStreamComponent(const PropertyInfo& info)
{
    if (info.component == nullptr)
        return false;
    const std::string& name = GetString(info.component->name);
    return name.find("Stream") != std::string::npos || name.find("stream") != std::string::npos;
}

// Gives protocol, component and property, as in "Geometry:Model:CRC". Parts that are absent are
// left out but the colon before the property stays, so a property without a component reads
// ":CRC".
std::string GtoSchemaReader::PropertyPath(const PropertyInfo& info)
{
    std::string path;
    if (info.component != nullptr) {
        if (info.component->object != nullptr)
            path += GetString(info.component->object->protocol);
        path += ":" + GetString(info.component->name);
    }
    return path + ":" + GetString(info.name);
}

// Within PlatformGeometry the first component test that matches decides the
// group, even when none of that group's properties then applies.
const char* GtoSchemaReader::ComponentGroup(const PropertyInfo& info)
{
    // Null tells DataBuffer to compare the component's real name, as it does for all other
    // protocols.
    if (!IsObject(info, "PlatformGeometry"))
        return nullptr;
    if (IsComponent(info, "GeometryInfo"))
        return "GeometryInfo";
    if (IsComponent(info, "Indices"))
        return "Indices";
    if (IsStreamComponent(info))
        return kStreamGroup;
    if (IsComponent(info, "VertexDecl"))
        return "VertexDecl";
    // Unlike null, the empty group is compared with the rows and equals none of them, so an
    // unknown component finds no destination.
    return "";
}

// Finds where the data of a property goes, or returns null when no row accepts it. The first row
// that fits in name and passes its check wins. Calling this has a side effect, since it may move a
// counter, so it must run once per property and in file order.
void* GtoSchemaReader::DataBuffer(const PropertyInfo& info, size_t bytes)
{
    // String data consists of indexes into the file's string table, not text. They are parked here
    // until OnDataRead looks them up, and the next string property overwrites them.
    if (info.type == Gto::String) {
        m_scratch.assign(bytes, 0);
        return m_scratch.data();
    }
    if (info.component == nullptr || info.component->object == nullptr)
        return nullptr;
    // These three references are used together throughout the loop, so GetString must return
    // references that stay valid across further calls.
    const std::string& protocol = GetString(info.component->object->protocol);
    const std::string& component = GetString(info.component->name);
    const std::string& property = GetString(info.name);
    const char* group = ComponentGroup(info);
    for (const Row& row : kRows) {
        if (protocol != row.object || property != row.property)
            continue;
        // PlatformGeometry compares the group, so that every stream component shares one set of
        // rows; other protocols compare the component name exactly.
        if (group != nullptr ? std::strcmp(group, row.component) != 0 : component != row.component)
            continue;
        // Comes before the counters, so a property that is refused here does not move to a new
        // mesh, stream or element.
        if (!Passes(*this, info, row))
            continue;
        switch (row.counter) {
        case Counter::None: break;
        case Counter::Material: ++m_material; break;
        case Counter::Mesh: ++m_mesh; break;
        // Streams and elements are numbered within their geometry. Starting at -1 makes the first
        // one 0 once its own property has moved the counter.
        case Counter::Geometry:
            ++m_geometry;
            m_stream = -1;
            m_element = -1;
            break;
        // Moved by both SharedVertexData and VertexData, since either one begins a stream. In a
        // new geometry the first VertexData gives stream 0, the VertexStride after it also uses 0,
        // and the next VertexData gives 1.
        case Counter::Stream: ++m_stream; break;
        case Counter::Element: ++m_element; break;
        case Counter::Tet: ++m_tet; break;
        }
        // Built after the counters have moved, so the property that begins a mesh or stream is
        // itself stored under the new index.
        const Args args{int(info.size), int(bytes), m_material, m_mesh, m_geometry, m_stream, m_element, m_tet};
        // The schema may answer null. The counter has moved all the same, so a skipped mesh or
        // stream does not shift the indexes of those after it.
        return row.call(*m_schema, args);
    }
    return nullptr;
}

// Second step for strings: turns the index in the scratch buffer into text and copies it to the
// schema's address. Other types were already read into place and need nothing more.
void GtoSchemaReader::OnDataRead(const PropertyInfo& info, void* data)
{
    if (info.type != Gto::String)
        return;
    const size_t values = size_t(info.size) * info.width;
    // Without any value there is no first index, and reading one below would go past the data.
    if (values == 0)
        return;  // no string to look up
    const auto* indexes = static_cast<const uint32_t*>(data);
    // Only the first string is used for names and material texts. BoneNames goes through all of
    // its indexes.
    const std::string& text = GetString(indexes[0]);
    // A failed lookup shows up as a reader error, so it is tested before the text is used.
    if (Error())
        return;
    // Leaves room for the terminating zero. The schema must return an address with at least this
    // many bytes, because the copy at the end writes exactly that many.
    const int size = int(text.size() + 1);
    void* out = nullptr;
    if (IsObject(info, "Geometry") && IsComponent(info, "Model") && IsProperty(info, "Name")) {
        if (CheckCountWidth(*this, info, 1, 1))
            out = m_schema->Geometry_Model_Name(size);
    } else if (IsObject(info, "Materials") && IsComponent(info, "Material") && IsProperty(info, "Name")) {
        // Uses the index set by the last accepted material CRC, so a material's CRC has to come
        // before its name and data.
        if (CheckCountWidth(*this, info, 1, 1))
            out = m_schema->Materials_Material_Name(m_material, size);
    } else if (IsObject(info, "Materials") && IsComponent(info, "Material") && IsProperty(info, "Data")) {
        if (CheckTypeCountWidth(*this, info, Gto::String, 1, 1))
            out = m_schema->Materials_Material_Data(m_material, size);
    } else if (IsObject(info, "Skeleton") && IsComponent(info, "Skeleton") && IsProperty(info, "BoneNames")) {
        // The names are checked but not kept.
        if (CheckWidth(*this, info, 1))
            for (size_t i = 0; i < values && !Error(); ++i)
                GetString(indexes[i]);
    } else if (IsObject(info, "RenderMesh") && IsComponent(info, "MeshInfo")) {
        // The mesh names check only the width, so a property with several values is accepted and
        // its first string is stored. They go to the mesh begun by the last accepted MaterialCrc.
        if (IsProperty(info, "MaterialName")) {
            if (CheckWidth(*this, info, 1))
                out = m_schema->RenderMesh_MeshInfo_MaterialName(m_mesh, size);
        } else if (IsProperty(info, "SubmeshName")) {
            if (CheckWidth(*this, info, 1))
                out = m_schema->RenderMesh_MeshInfo_SubmeshName(m_mesh, size);
        } else if (IsProperty(info, "UniqueSubmeshName")) {
            if (CheckWidth(*this, info, 1))
                out = m_schema->RenderMesh_MeshInfo_UniqueSubmeshName(m_mesh, size);
        }
    }
    // Stays null when no branch matched, a check failed or the schema refused the text; nothing is
    // copied then.
    if (out != nullptr)
        std::memcpy(out, text.c_str(), text.size() + 1);
}

// Each call makes its own reader, so the counters of one file never carry over into the next. The
// result is that of OpenFile, while type, count and width mismatches go to the schema's warning.
bool ReadGtoFile(GtoSchema* schema, const char* path)
{
    GtoSchemaReader reader(schema);
    return reader.OpenFile(path);
}

// Does the same for a file already in memory. The data must stay readable until this returns, and
// the length is an int, which limits it to just under 2 GiB.
bool ReadGtoMemory(GtoSchema* schema, const void* data, int length, const char* name)
{
    GtoSchemaReader reader(schema);
    return reader.OpenMemory(data, length, name);
}

}  // namespace MorvekGto
