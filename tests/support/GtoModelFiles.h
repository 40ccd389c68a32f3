#pragma once
// Model files in the engine's model schema, described as plain records and
// turned into Gto objects in the order the loader relies on: Info, Geometry
// (NumMeshes first), Materials, Skeleton (NumBones first), one RenderMesh
// per mesh (MaterialCrc first), one PlatformGeometry per mesh (NumVerts
// first), then TetrahedralMesh.

#include "tests/support/GtoWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GtoModel {

struct Element {
    int16_t stream = 0;
    int16_t offset = 0;
    uint8_t type = 0;     // 0 float1, 1 float2, 2 float3, 3 float4, 4 colour, 5 ubyte4, 8 ubyte4n ...
    int16_t usage = 1;    // usage bits
    uint8_t usageIndex = 0;
};

struct Stream {
    std::vector<uint8_t> data;  // vertexCount x stride bytes
    int32_t stride = 0;
    int32_t vertexCount = 0;
    int32_t flags = 0;
    int32_t sharedWith = -1;    // >= 0: SharedVertexData naming that mesh, and no data
    std::string componentName = "Stream0";
};

struct Mesh {
    uint32_t materialCrc = 0;
    int32_t primitiveType = 4;  // triangle list
    int32_t numPrimitives = 0;
    int32_t vertexCount = 0;
    int32_t vertexFormat = 0;
    std::vector<Element> elements;
    std::vector<Stream> streams;
    std::vector<uint16_t> indices;
    int32_t minVertexIndex = 0;
    int32_t numVertexIndices = 0;
    int32_t numBones = 0;
    std::vector<uint8_t> bonePalette;   // the skeleton bone of each palette entry; empty: none written
    std::optional<int32_t> lightmapUVIndex;
    std::optional<uint32_t> submeshNameCrc;  // also written as the unique name's CRC
    int32_t clothRender = 0;                 // 1: a cloth sub-mesh the simulation may draw
    float bboxCenter[3] = {0, 0, 0};
    float bboxExtents[3] = {1, 1, 1};
};

struct Skeleton {
    std::vector<float> basePose;  // 16 floats per bone
    std::vector<int32_t> parents;
    std::vector<int32_t> crcs;
    std::vector<std::string> names;
};

struct Tetrahedra {
    std::vector<float> vertices;  // 3 floats each
    std::vector<int32_t> indices; // 4 per tetrahedron
    std::vector<int32_t> visibleIndices;
    std::vector<int32_t> ids;
};

// A point fixed to a bone that attachments find by its name: the
// model's 48-byte locator record.
struct Locator {
    uint32_t nameCrc = 0;
    int32_t bone = -1;                     // the bone's index in the skeleton
    float position[3] = {0, 0, 0};         // in the bone's frame
    float rotation[4] = {0, 0, 0, 1};      // quaternion x, y, z, w
};

struct Material {
    uint32_t crc = 0;
    std::string name;
    std::string data;
};

struct Model {
    std::string name = "model";
    uint32_t crc = 0;
    float bboxCenter[3] = {0, 0, 0};
    float bboxExtents[3] = {1, 1, 1};
    std::vector<Material> materials;
    std::optional<Skeleton> skeleton;
    std::vector<Mesh> meshes;
    std::optional<Tetrahedra> tetrahedra;
    std::optional<int32_t> breakable;  // whether its tetrahedra may fracture (the file's default: unset)
    std::vector<int32_t> dmmFrames;
    std::vector<float> dmmPositions;  // 3 floats each
    std::vector<Locator> locators;
};

GtoWrite::File ModelFile(const Model& model);

// Vertex bytes from floats, and floats with four colour or index bytes.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values);
void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values);
void AppendBytes(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> values);

}  // namespace GtoModel
