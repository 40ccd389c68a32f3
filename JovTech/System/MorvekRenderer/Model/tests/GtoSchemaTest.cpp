/*
 * Checks how ReadGtoMemory maps the properties of a GTO file to operations of a GtoSchema. Each
 * test builds a File, writes it to bytes and reads it into a RecordingSchema, whose overrides log
 * the operation with its arguments and return a block to fill. The expected results are the exact
 * order of calls, the warnings and, for strings, the bytes that arrived.
 */
#include "JovTech/System/MorvekRenderer/Model/GtoSchemaReader.h"

#include "tests/support/GtoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace GtoWrite;

namespace {

// Logs the operations it is asked for and gives each one a block to fill.
class RecordingSchema : public MorvekGto::GtoSchema {
public:
    // Take appends to this list and to the blocks together, so calls[i] describes the operation
    // that received blocks[i].
    std::vector<std::string> calls;
    std::vector<std::string> warnings;
    // Appending to a deque leaves its existing elements in place, so blocks handed out earlier
    // remain valid while the read goes on.
    std::deque<std::vector<uint8_t>> blocks;

    void warning(const char* message) override { warnings.emplace_back(message); }

    void* Take(const std::string& call, size_t bytes)
    {
        calls.push_back(call);
        // One byte more than requested, filled with 0xEE: a write past the requested size would
        // change it, and a request for zero bytes still gets a real block.
        blocks.emplace_back(bytes + 1, 0xEE);
        return blocks.back().data();
    }
    // Joins the arguments with commas, so {0, 1, 3} becomes "(0,1,3)".
    static std::string Args(std::initializer_list<int> values)
    {
        std::string text;
        for (const int v : values)
            text += (text.empty() ? "" : ",") + std::to_string(v);
        return "(" + text + ")";
    }

    // The size of a string operation includes the terminating NUL, so an empty name asks for 1
    // byte.
    void* Geometry_Model_Name(int size) override { return Take("Name" + Args({size}), size_t(size)); }
    void* Geometry_Model_CRC() override { return Take("CRC", 4); }
    // The argument counts records of 68 bytes, not values.
    void* Geometry_Model_daoShapes(int n) override { return Take("daoShapes" + Args({n}), size_t(n) * 68); }
    void* RenderMesh_MeshInfo_MaterialCrc(int mesh) override { return Take("MaterialCrc" + Args({mesh}), 4); }
    void* RenderMesh_MeshInfo_NumBones(int mesh) override { return Take("NumBones" + Args({mesh}), 4); }
    void* RenderMesh_MeshInfo_BBoxCenter(int mesh) override { return Take("BBoxCenter" + Args({mesh}), 12); }
    void* RenderMesh_MeshInfo_SubmeshName(int mesh, int size) override
    {
        return Take("SubmeshName" + Args({mesh, size}), size_t(size));
    }
    void* PlatformGeometry_GeometryInfo_NumVerts(int geometry) override
    {
        return Take("NumVerts" + Args({geometry}), 4);
    }
    void* PlatformGeometry_Stream_VertexData(int geometry, int stream, int count) override
    {
        return Take("VertexData" + Args({geometry, stream, count}), size_t(count));
    }
    void* PlatformGeometry_Stream_VertexStride(int geometry, int stream) override
    {
        return Take("VertexStride" + Args({geometry, stream}), 4);
    }
    void* PlatformGeometry_VertexDecl_Stream(int geometry, int element) override
    {
        return Take("Stream" + Args({geometry, element}), 2);
    }
    void* PlatformGeometry_VertexDecl_Usage(int geometry, int element) override
    {
        return Take("Usage" + Args({geometry, element}), 2);
    }
    // Byte-typed usages arrive through this operation with a 1-byte block, while Usage takes 2
    // bytes.
    void* PlatformGeometry_VertexDecl_Usage_1Byte(int geometry, int element, int size) override
    {
        return Take("Usage_1Byte" + Args({geometry, element, size}), 1);
    }
    void* Materials_Material_CRC(int material) override { return Take("MatCRC" + Args({material}), 4); }
    void* Materials_Material_Data(int material, int size) override
    {
        return Take("MatData" + Args({material, size}), size_t(size));
    }
};

bool ReadInto(RecordingSchema& schema, const File& file)
{
    // The file's bytes last only until this function returns; what the tests inspect afterwards
    // lies in the schema's own blocks.
    const std::vector<uint8_t> bytes = Write(file);
    return MorvekGto::ReadGtoMemory(&schema, bytes.data(), int(bytes.size()), "schema.gto");
}

// MaterialCrc always comes first, so each mesh begins with that call in the expected lists.
Object MeshObject(int32_t crc, std::vector<Property> more = {})
{
    std::vector<Property> properties{Ints("MaterialCrc", {crc})};
    for (Property& p : more)
        properties.push_back(std::move(p));
    return Object{"mesh", "RenderMesh", {Component{"MeshInfo", properties}}};
}

}  // namespace

// Each of these reads must still succeed: a property of the wrong shape costs a warning and its
// own operation, not the file.
TEST(GtoSchema, MismatchesGiveOneWarningPerValueAndSkipTheProperty)
{
    struct Case {
        const char* label;
        File file;
        std::vector<std::string> warnings;
        std::vector<std::string> calls;
    };
    std::vector<Case> cases;
    // MaterialCrc of the same mesh is still delivered, which shows that only the faulty property
    // is dropped.
    cases.push_back({"BBoxCenter of width 4",
                     File{{MeshObject(5, {Floats("BBoxCenter", {1, 2, 3, 4}, 4)})}},
                     {"RenderMesh:MeshInfo:BBoxCenter: Incorrect width (4) detected, expected (3)"},
                     {"MaterialCrc(0)"}});
    // 34 integers make 136 bytes, exactly two records of 68, so the operation gets 2 although the
    // property declares 34 elements.
    cases.push_back({"daoShapes of 136 bytes", File{{Object{"g", "Geometry", {Component{"Model",
                         {Raw("daoShapes", Gto::Int, 34, 1, std::vector<uint8_t>(136, 1))}}}}}},
                     {}, {"daoShapes(2)"}});
    // 25 integers make 100 bytes, one record and 32 bytes over, so no record is delivered.
    cases.push_back({"daoShapes of 100 bytes", File{{Object{"g", "Geometry", {Component{"Model",
                         {Raw("daoShapes", Gto::Int, 25, 1, std::vector<uint8_t>(100, 1))}}}}}},
                     {"Geometry:Model:daoShapes: Incorrect size (100 bytes) detected. Should be a multiple of 68 bytes"},
                     {}});
    // The property holds four floats where one integer is expected. Type and count are both
    // reported, the type first, before it is skipped.
    cases.push_back({"CRC as a float pair", File{{Object{"g", "Geometry", {Component{"Model",
                         {Floats("CRC", {1, 2, 3, 4}, 1)}}}}}},
                     {"Geometry:Model:CRC: Incorrect type (1) detected, expected (0)",
                      "Geometry:Model:CRC: Incorrect count (4) detected, expected (1)"},
                     {}});
    // The exception to skipping: the type draws a warning, yet the value is delivered through the
    // 1-byte operation, with geometry 0, element 0 and size 1.
    cases.push_back({"a 1-byte Usage", File{{Object{"p", "PlatformGeometry", {
                         Component{"GeometryInfo", {Ints("NumVerts", {3})}},
                         Component{"VertexDecl", {Shorts("Stream", {0}), Bytes("Usage", {32})}}}}}},
                     {"PlatformGeometry:VertexDecl:Usage: Incorrect type (7) detected, expected (6)"},
                     {"NumVerts(0)", "Stream(0,0)", "Usage_1Byte(0,0,1)"}});
    // Names the schema does not know pass silently, and a CRC inside an unknown object is not
    // taken for the Geometry one.
    cases.push_back({"an unknown object and property", File{{Object{"x", "Unknown", {Component{"Model",
                         {Ints("CRC", {1}), Strings("Label", {"ignored"})}}}},
                         Object{"g", "Geometry", {Component{"Model", {Ints("Mystery", {1})}}}}}},
                     {}, {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingSchema schema;
        ASSERT_TRUE(ReadInto(schema, c.file));
        EXPECT_EQ(schema.warnings, c.warnings);
        EXPECT_EQ(schema.calls, c.calls);
    }
}

// Operations receive running numbers that the file does not store, so they depend on the order of
// objects, components and properties.
TEST(GtoSchema, CountersTiePropertiesToTheirMeshGeometryStreamAndElement)
{
    File file;
    file.objects.push_back(MeshObject(11, {Ints("NumBones", {2})}));
    file.objects.push_back(MeshObject(12, {Ints("NumBones", {3}), Strings("SubmeshName", {"arm"})}));
    // Streams are numbered by their order within the geometry, not by a digit in the name:
    // "Stream2" and "uvstream" are both stream 0 and the following "Streams" is 1. In the
    // declaration, the second Stream property opens element 1, while the Usage before it belongs
    // to element 0.
    for (const char* streamName : {"Stream2", "uvstream"})
        file.objects.push_back(Object{"pg", "PlatformGeometry", {
            Component{"GeometryInfo", {Ints("NumVerts", {4})}},
            Component{"VertexDecl", {Shorts("Stream", {0}), Shorts("Usage", {1}), Shorts("Stream", {1})}},
            Component{streamName, {Bytes("VertexData", {1, 2, 3}), Ints("VertexStride", {12})}},
            Component{"Streams", {Bytes("VertexData", {4}), Ints("VertexStride", {16})}}}});
    RecordingSchema schema;
    ASSERT_TRUE(ReadInto(schema, file));
    EXPECT_TRUE(schema.warnings.empty());
    // The second geometry restarts its element and stream numbers at 0; only its own number moves
    // on to 1.
    const std::vector<std::string> expected{
        "MaterialCrc(0)", "NumBones(0)", "MaterialCrc(1)", "NumBones(1)", "SubmeshName(1,4)",
        "NumVerts(0)", "Stream(0,0)", "Usage(0,0)", "Stream(0,1)", "VertexData(0,0,3)", "VertexStride(0,0)",
        "VertexData(0,1,1)", "VertexStride(0,1)",
        "NumVerts(1)", "Stream(1,0)", "Usage(1,0)", "Stream(1,1)", "VertexData(1,0,3)", "VertexStride(1,0)",
        "VertexData(1,1,1)", "VertexStride(1,1)"};
    // The fifth call is SubmeshName(1,4), three letters and the NUL, so its text is in block 4.
    EXPECT_EQ(schema.calls, expected);
    // The string reached its block with its terminating NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(schema.blocks[4].data())), "arm");
}

TEST(GtoSchema, StringsAreCopiedWithTheirTerminator)
{
    File file{{Object{"g", "Geometry", {Component{"Model", {Strings("Name", {""})}}}},
               Object{"m", "Materials", {Component{"Material", {Ints("CRC", {7}), Strings("Data", {"text"})}}}}}};
    // Both byte orders must give the same calls and text, as characters are never swapped, only
    // the indices that lead to them.
    for (const bool otherOrder : {false, true}) {
        RecordingSchema schema;
        const std::vector<uint8_t> bytes = Write(file, Options{3, otherOrder, false, 0x29F});
        ASSERT_TRUE(MorvekGto::ReadGtoMemory(&schema, bytes.data(), int(bytes.size()), "strings.gto"));
        EXPECT_EQ(schema.calls, (std::vector<std::string>{"Name(1)", "MatCRC(0)", "MatData(0,5)"}));
        EXPECT_EQ(schema.blocks[0][0], 0);
        // The guard byte still has its fill value, so the empty name wrote its single NUL and
        // nothing more.
        EXPECT_EQ(schema.blocks[0][1], 0xEE);
        // Comparing five bytes includes the terminator of "text".
        EXPECT_EQ(std::memcmp(schema.blocks[2].data(), "text", 5), 0);
    }
}

TEST(GtoSchema, BadStringIndexesAndEmptyStringPropertiesAreSafe)
{
    // A name property without values asks for no string.
    File empty{{Object{"g", "Geometry", {Component{"Model", {Strings("Name", {})}}}}}};
    RecordingSchema schema;
    ASSERT_TRUE(ReadInto(schema, empty));
    EXPECT_TRUE(schema.calls.empty());

    // A bone name index past the table fails the read.
    Layout layout;
    File bones{{Object{"s", "Skeleton", {Component{"Skeleton", {Strings("BoneNames", {"root", "tip"})}}}}}};
    std::vector<uint8_t> bytes = Write(bones, {}, &layout);
    // With indices starting at 0, the table's size is the first one outside it. It replaces the
    // second bone name, four bytes into the data section.
    const uint32_t bad = uint32_t(layout.strings.size());
    std::memcpy(&bytes[layout.data + 4], &bad, 4);
    RecordingSchema boneSchema;
    testing::internal::CaptureStderr();
    // Unlike a mismatch of type or width, which only warns, a bad string index makes the whole
    // read return false.
    EXPECT_FALSE(MorvekGto::ReadGtoMemory(&boneSchema, bytes.data(), int(bytes.size()), "bones.gto"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid string index"), std::string::npos);
}
