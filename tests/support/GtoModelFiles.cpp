/*
 * Turns a Model record into a tree of Gto objects, components and properties; nothing is
 * serialised here, that is left to GtoWrite::Write. ModelFile appends the objects in one pass from
 * top to bottom, so the order of its blocks is the order in the file. Counts are taken from the
 * vectors where there is one and otherwise copied from the record, and the two are not checked
 * against each other. FloatBytes and the Append functions prepare raw bytes such as vertex data.
 */
#include "tests/support/GtoModelFiles.h"

#include <cstring>

namespace GtoModel {

using namespace GtoWrite;

namespace {

// Ints takes signed values, so a CRC is carried over bit by bit: 0xFFFFFFFF becomes -1 and is
// written as the same four bytes.
int32_t I(uint32_t v)
{
    int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

}  // namespace

std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values)
{
    for (const float f : values) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
}

void AppendBytes(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> values)
{
    bytes.insert(bytes.end(), values.begin(), values.end());
}

File ModelFile(const Model& model)
{
    File file;
    file.objects.push_back(Object{"info", "Info", {Component{"Info", {Ints("Platform", {1})}}}});

    // A width of 3 groups the three floats into one element, so the box properties have a count of
    // 1.
    std::vector<Property> geometry{Ints("NumMeshes", {int32_t(model.meshes.size())}),
                                   Ints("NumMaterials", {int32_t(model.materials.size())}),
                                   Strings("Name", {model.name}),
                                   Ints("CRC", {I(model.crc)}),
                                   Floats("BBoxCenter", {model.bboxCenter[0], model.bboxCenter[1], model.bboxCenter[2]}, 3),
                                   Floats("BBoxExtents", {model.bboxExtents[0], model.bboxExtents[1], model.bboxExtents[2]}, 3)};
    // The total comes from the vertexCount of the meshes, not from their streams, so a mesh whose
    // streams are shared still adds its own count.
    int32_t vertices = 0;
    for (const Mesh& mesh : model.meshes)
        vertices += mesh.vertexCount;
    geometry.push_back(Ints("NumVertices", {vertices}));
    // Tests whether a value was set, not what it is: a breakable of 0 is written as 0, and an
    // unset one leaves the property out.
    if (model.breakable)
        geometry.push_back(Ints("Breakable", {*model.breakable}));
    if (!model.dmmFrames.empty())
        geometry.push_back(Ints("DMMAnim_frames", model.dmmFrames));
    if (!model.dmmPositions.empty())
        geometry.push_back(Floats("DMMAnim_positions", model.dmmPositions, 3));
    if (!model.locators.empty()) {
        // Each record: position, rotation, three unused words, the bone's
        // index and the name CRC, twelve 32-bit words.
        std::vector<int32_t> words;
        // Floats and integers share one Ints property, so the floats go in as their bit patterns:
        // 1.0f becomes 0x3F800000. A numeric cast would store 1 instead.
        const auto bits = [](float f) {
            int32_t w;
            std::memcpy(&w, &f, sizeof w);
            return w;
        };
        for (const Locator& l : model.locators) {
            for (const float f : l.position)
                words.push_back(bits(f));
            for (const float f : l.rotation)
                words.push_back(bits(f));
            words.insert(words.end(), {0, 0, 0, l.bone, I(l.nameCrc)});
        }
        geometry.push_back(Ints("locatorCount", {int32_t(model.locators.size())}));
        // With width 1 the property's count is in words, not records: two locators give a
        // locatorCount of 2 and a locators count of 24.
        geometry.push_back(Ints("locators", words));
    }
    file.objects.push_back(Object{"model", "Geometry", {Component{"Model", geometry}}});

    // Without materials the object is left out altogether, while NumMaterials in the Geometry
    // object still states 0.
    if (!model.materials.empty()) {
        Object materials{"materials", "Materials", {}};
        for (const Material& m : model.materials)
            materials.components.push_back(
                Component{"Material", {Ints("CRC", {I(m.crc)}), Strings("Name", {m.name}), Strings("Data", {m.data})}});
        file.objects.push_back(materials);
    }

    if (model.skeleton) {
        const Skeleton& s = *model.skeleton;
        // The bone count is the number of parents. Width 16 makes one matrix one element, so for
        // two bones basePose needs 32 floats to give the matching count of 2.
        std::vector<Property> bones{Ints("NumBones", {int32_t(s.parents.size())}),
                                    Floats("BasePoseMatrices", s.basePose, 16), Ints("BoneParents", s.parents)};
        if (!s.crcs.empty())
            bones.push_back(Ints("BoneCRCs", s.crcs));
        if (!s.names.empty())
            bones.push_back(Strings("BoneNames", s.names));
        file.objects.push_back(Object{"skeleton", "Skeleton", {Component{"Skeleton", bones}}});
    }

    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Mesh& mesh = model.meshes[i];
        std::vector<Property> info{Ints("MaterialCrc", {I(mesh.materialCrc)}),
                                   Floats("BBoxCenter", {mesh.bboxCenter[0], mesh.bboxCenter[1], mesh.bboxCenter[2]}, 3),
                                   Floats("BBoxExtents", {mesh.bboxExtents[0], mesh.bboxExtents[1], mesh.bboxExtents[2]}, 3),
                                   Ints("NumBones", {mesh.numBones})};
        if (!mesh.bonePalette.empty())
            info.push_back(Bytes("BonePalette", mesh.bonePalette));
        if (mesh.lightmapUVIndex)
            info.push_back(Ints("LightmapUVIndex", {*mesh.lightmapUVIndex}));
        // One CRC fills both properties, so a test cannot give the unique name a different one
        // through this record.
        if (mesh.submeshNameCrc) {
            info.push_back(Ints("SubmeshNameCrc", {I(*mesh.submeshNameCrc)}));
            info.push_back(Ints("UniqueSubmeshNameCrc", {I(*mesh.submeshNameCrc)}));
        }
        if (mesh.clothRender != 0)
            info.push_back(Ints("ClothRender", {mesh.clothRender}));
        file.objects.push_back(Object{"mesh" + std::to_string(i), "RenderMesh", {Component{"MeshInfo", info}}});
    }

    // A second loop over the same meshes, because every RenderMesh has to come before the first
    // PlatformGeometry. The shared index ties them together: mesh0 goes with geometry0.
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Mesh& mesh = model.meshes[i];
        Object pg{"geometry" + std::to_string(i), "PlatformGeometry", {}};
        pg.components.push_back(Component{"GeometryInfo",
            {Ints("NumVerts", {mesh.vertexCount}), Ints("PrimitiveType", {mesh.primitiveType}),
             Ints("NumPrimitives", {mesh.numPrimitives}), Ints("VertexFormat", {mesh.vertexFormat}),
             Ints("NumVertexElements", {int32_t(mesh.elements.size())}),
             Ints("NumVertexBuffers", {int32_t(mesh.streams.size())})}});
        // Shorts takes signed values; index 65535 turns into -1 and keeps its two bytes.
        std::vector<int16_t> indices(mesh.indices.begin(), mesh.indices.end());
        pg.components.push_back(Component{"Indices",
            {Ints("NumIndices", {int32_t(mesh.indices.size())}), Ints("MinVertexIndex", {mesh.minVertexIndex}),
             Ints("NumVertexIndices", {mesh.numVertexIndices}), Ints("StartIndex", {0}),
             Shorts("IndexData", indices)}});
        Component decl{"VertexDecl", {}};
        // Elements are not separate components: each adds the same six property names again, so
        // only their order tells where one ends. The writer stores a component's property count in
        // one byte, which leaves room for 42 elements (252 properties).
        for (const Element& e : mesh.elements) {
            decl.properties.push_back(Shorts("Stream", {e.stream}));
            decl.properties.push_back(Shorts("Offset", {e.offset}));
            decl.properties.push_back(Bytes("Type", {e.type}));
            decl.properties.push_back(Bytes("Method", {0}));
            decl.properties.push_back(Shorts("Usage", {e.usage}));
            decl.properties.push_back(Bytes("UsageIndex", {e.usageIndex}));
        }
        pg.components.push_back(decl);
        for (const Stream& s : mesh.streams) {
            // Mesh 0 can be shared too, hence the test for >= 0 and the default of -1. A sharing
            // stream writes only the reference; its data, stride, count and flags are ignored.
            if (s.sharedWith >= 0)
                pg.components.push_back(Component{s.componentName, {Ints("SharedVertexData", {s.sharedWith})}});
            else
                pg.components.push_back(Component{s.componentName,
                    {Bytes("VertexData", s.data), Ints("VertexStride", {s.stride}),
                     Ints("NumBufferVerts", {s.vertexCount}), Ints("VertexFlags", {s.flags})}});
        }
        file.objects.push_back(pg);
    }

    if (model.tetrahedra) {
        const Tetrahedra& t = *model.tetrahedra;
        // The vertices go in as plain bytes, so the property's count is 12 per vertex rather than
        // 1.
        std::vector<Property> decl{Bytes("VertexData", FloatBytes(t.vertices)), Ints("TetIndices", t.indices)};
        if (!t.visibleIndices.empty())
            decl.push_back(Ints("TetVisibleIndices", t.visibleIndices));
        if (!t.ids.empty())
            decl.push_back(Ints("TetIDs", t.ids));
        file.objects.push_back(Object{"tets", "TetrahedralMesh", {Component{"TetrahedralDecl", decl}}});
    }
    return file;
}

}  // namespace GtoModel
