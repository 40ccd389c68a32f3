/*
 * Builds small models in memory, encodes them as GTO bytes and checks the records the loader makes
 * of them, both when loading succeeds and when it fails. A test changes a fixture at one of two
 * levels: the model description, or the encoded object tree, where single properties can be
 * replaced, appended or given a false length. LoadBytes then loads the bytes from memory, and
 * LoadFile does the same while capturing stderr, which is where the loader reports a property it
 * skips or a model it refuses. Only the first and last tests go through a path on disk.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"

#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace Morvek;
using namespace ModelFixtures;

namespace {

using ModelFixtures::ModelPtr;

// The loader returns a raw pointer, and ModelPtr takes ownership at once, so a test that stops at
// a failed ASSERT still releases the record. A refused load comes back as an empty ModelPtr, which
// callers compare with nullptr.
ModelPtr LoadBytes(const std::vector<uint8_t>& bytes, const char* name = "fixture.gto")
{
    return ModelPtr(LoadModelMemory(bytes.data(), int(bytes.size()), name));
}

// The file is encoded before the capture starts, so the text handed back comes from the load
// alone. GoogleTest allows one stderr capture at a time, so a caller must not have one open when
// it calls this.
ModelPtr LoadFile(const GtoWrite::File& file, std::string* messages = nullptr)
{
    const std::vector<uint8_t> bytes = GtoWrite::Write(file);
    testing::internal::CaptureStderr();
    ModelPtr model = LoadBytes(bytes);
    const std::string err = testing::internal::GetCapturedStderr();
    if (messages != nullptr)
        *messages = err;
    return model;
}

// The destructor removes the folder and its contents, so the files also go when an ASSERT leaves
// the test early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/model_load_XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string Path(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Copying through memcpy lets a value be read at any byte offset of a vertex without alignment or
// aliasing trouble. T must be trivially copyable.
template <class T>
T Read(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

TEST(ModelLoad, MemoryAndFileLoadsGiveEqualRecordsInEveryFormOfTheFile)
{
    TempFolder folder;
    // Describe turns a record into text, so records can be compared although their pointers differ
    // from load to load.
    for (const GtoModel::Model& fixture : {OneMesh(), SkinnedTwoBones(), TwoStreams(), SharedStreams(), Tetrahedral()}) {
        SCOPED_TRACE(fixture.name);
        const ModelPtr reference = LoadBytes(Bytes(fixture));
        ASSERT_NE(reference, nullptr);
        const std::string expected = Describe(reference.get());
        // The fields are version, other byte order and gzip, then a value that stays the same in
        // all rows. The rows cover compression alone, version 2 in the other byte order, and
        // version 3 with both.
        const GtoWrite::Options forms[] = {{3, false, true, 0x29F}, {2, true, false, 0x29F}, {3, true, true, 0x29F}};
        for (const GtoWrite::Options& form : forms) {
            const std::string path = folder.Path("model.gto");
            ASSERT_TRUE(GtoWrite::WriteBytes(path, Bytes(fixture, form)));
            const ModelPtr fromFile(LoadModelFile(path.c_str()));
            ASSERT_NE(fromFile, nullptr);
            EXPECT_EQ(Describe(fromFile.get()), expected);
            // The memory load gets the same version and byte order with gzip switched off, so
            // within this loop compressed bytes reach only LoadModelFile.
            EXPECT_EQ(Describe(LoadBytes(Bytes(fixture, form.gzip ? GtoWrite::Options{form.version, form.otherByteOrder, false, 0x29F} : form)).get()),
                      expected);
        }
    }
}

TEST(ModelLoad, ARecordHoldsWhatTheFileSays)
{
    const ModelPtr model = LoadBytes(Bytes(SkinnedTwoBones()));
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name, "skinned");
    EXPECT_EQ(model->loadMode, 1);
    EXPECT_EQ(model->breakable, -1);
    // Null pointers stand for absent tetrahedra and absent destruction animation, so code that
    // uses a record has to test them before reading their counts.
    EXPECT_EQ(model->dmmData, nullptr);
    EXPECT_EQ(model->dmmAnim, nullptr);
    ASSERT_NE(model->skeleton, nullptr);
    EXPECT_EQ(model->skeleton->boneCount, 2);
    EXPECT_EQ(model->skeleton->boneParents[1], 0);
    EXPECT_EQ(model->skeleton->boneCrcs[1], 222u);
    EXPECT_EQ(model->skeleton->basePose[1].m[3][1], 2.0f);
    ASSERT_EQ(model->meshCount, 1);
    const ModelMesh& mesh = model->meshes[0];
    EXPECT_EQ(mesh.materialCrc, 0x77u);
    EXPECT_EQ(mesh.lightmapTexCoordIndex, -1);
    EXPECT_EQ(mesh.primitiveType, 4);
    EXPECT_EQ(mesh.boneCount, 2);
    ASSERT_EQ(mesh.vertexElementCount, 4);
    // vertexElements is an array of pointers, and its order is that of the file: the blend indices
    // are the third element and start at byte 16 of the vertex.
    EXPECT_EQ(mesh.vertexElements[2]->usageBits, kUsageBlendIndices);
    EXPECT_EQ(mesh.vertexElements[2]->offset, 16);
    EXPECT_EQ(mesh.indexBuffer->NumIndices, 6);
    // Index 5 is the last of the six, so this also shows that the copy reaches the end of the
    // index data.
    EXPECT_EQ(mesh.indexBuffer->cpuIndices[5], 3);

    const ModelPtr plain = LoadBytes(Bytes(OneMesh()));
    EXPECT_EQ(plain->skeleton, nullptr);
}

// A mesh with a single stream is left as the file gives it: no layout flag, no added elements. The
// compared 96 bytes are three vertices of stride 32.
TEST(ModelLoad, OneStreamMeshesKeepTheirLayoutAndBytes)
{
    const GtoModel::Model fixture = OneMesh();
    const ModelPtr model = LoadBytes(Bytes(fixture));
    const ModelMesh& mesh = model->meshes[0];
    EXPECT_EQ(mesh.vertexElementCount, 3);
    EXPECT_EQ(mesh.flags, 0u);
    EXPECT_EQ(mesh.vertexBuffers[0]->stride, 32);
    ASSERT_EQ(mesh.streamDataBytes[0], fixture.meshes[0].streams[0].data.size());
    EXPECT_EQ(std::memcmp(mesh.vertexBuffers[0]->cpuData, fixture.meshes[0].streams[0].data.data(), 96), 0);
}

TEST(ModelLoad, TwoStreamMeshesGetTheUniformStreamZeroLayout)
{
    const GtoModel::Model fixture = TwoStreams();
    const ModelPtr model = LoadBytes(Bytes(fixture));
    const ModelMesh& mesh = model->meshes[0];
    // The flag is masked out before the comparison, so other bits in flags do not matter to this
    // test.
    EXPECT_EQ(mesh.flags & kMeshLayoutCompleted, kMeshLayoutCompleted);
    ASSERT_EQ(mesh.vertexElementCount, 9);
    struct Expected {
        uint16_t stream, offset, usage;
        uint8_t index;
    };
    // Each row is stream, offset, usage code and usage index. The fixture's vertex of 44 bytes
    // holds position, normal, one texture coordinate and a tangent. A colour of 4 bytes and three
    // texture coordinates of 8 bytes each are added, giving 44 + 4 + 24 = 72. The element of
    // stream 1 keeps its offset and moves to the end of the list.
    const Expected expected[] = {{0, 0, 1, 0},   {0, 12, 8, 0},  {0, 24, 1024, 0}, {0, 28, 32, 0}, {0, 36, 32, 1},
                                 {0, 44, 32, 2}, {0, 52, 32, 3}, {0, 60, 64, 0},   {1, 0, 2, 0}};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.vertexElements[i]->stream, expected[i].stream);
        EXPECT_EQ(mesh.vertexElements[i]->offset, expected[i].offset);
        EXPECT_EQ(mesh.vertexElements[i]->usageBits, expected[i].usage);
        EXPECT_EQ(mesh.vertexElements[i]->usageIndex, expected[i].index);
    }
    const VertexBuffer* vb = mesh.vertexBuffers[0];
    ASSERT_EQ(vb->stride, 72);
    ASSERT_EQ(mesh.streamDataBytes[0], 3u * 72);
    const std::vector<uint8_t>& old = fixture.meshes[0].streams[0].data;
    // Old and new vertices are walked with their own strides: vertex 1 starts at byte 72 in the
    // loaded buffer and at byte 44 in the fixture. Behind the colour everything shifts by 4, and
    // behind the added texture coordinates by 24 more, which takes the tangent from 32 to 60.
    for (int v = 0; v < 3; ++v) {
        const uint8_t* n = vb->cpuData + v * 72;
        const uint8_t* o = old.data() + v * 44;
        EXPECT_EQ(std::memcmp(n, o, 24), 0);                  // position and normal
        EXPECT_EQ(Read<uint32_t>(n + 24), 0u);                // the new colour
        EXPECT_EQ(std::memcmp(n + 28, o + 24, 8), 0);         // texture coordinate 0
        for (int k = 0; k < 24; ++k)
            EXPECT_EQ(n[36 + k], 0);                          // texture coordinates 1 to 3
        EXPECT_EQ(std::memcmp(n + 60, o + 32, 12), 0);        // tangent
    }
    // The second stream is untouched.
    EXPECT_EQ(mesh.vertexBuffers[1]->stride, 16);
}

// A lightmap index of 1 is renamed to 3 in two places that must agree: the mesh's own index and
// the usage index of the matching element. Indices 3 and 2 leave both places as they were, so the
// second texture coordinate stays at 1.
TEST(ModelLoad, LightmapCoordinatesMoveToSlotThree)
{
    struct Case {
        int lightmap;
        int expectedLightmap;
        int expectedIndexOfSecond;
    };
    for (const Case c : {Case{1, 3, 3}, Case{3, 3, 1}, Case{2, 2, 1}}) {
        SCOPED_TRACE(c.lightmap);
        GtoModel::Model fixture = OneMesh();
        // The new element is a texture coordinate of index 1 at byte 32, right behind the old
        // vertex of 32 bytes. Its two floats raise the stride to 40, and three vertices then need
        // 120 bytes, so the stride and the data have to change along with the element list.
        fixture.meshes[0].elements.push_back({0, 32, 1, 32, 1});
        fixture.meshes[0].streams[0].stride = 40;
        fixture.meshes[0].streams[0].data.assign(120, 0);
        fixture.meshes[0].lightmapUVIndex = c.lightmap;
        const ModelPtr model = LoadBytes(Bytes(fixture));
        EXPECT_EQ(model->meshes[0].lightmapTexCoordIndex, c.expectedLightmap);
        EXPECT_EQ(model->meshes[0].vertexElements[3]->usageIndex, c.expectedIndexOfSecond);
    }
}

// Completing the layout adds a colour only where the mesh has none, and code 0x4000 satisfies that
// as well as kUsageColour does. Just the three missing texture coordinates are added: 5 elements
// become 8, and the stride grows from 36 by 3 x 8 bytes to 60.
TEST(ModelLoad, ASecondColourCodeCountsAsColour)
{
    GtoModel::Model fixture = TwoStreams();
    fixture.meshes[0].elements[3].usage = int16_t(0x4000);  // the tangent slot now holds a colour of code 0x4000
    fixture.meshes[0].elements[3].type = 4;
    // The colour takes 4 bytes where the tangent took 12, so the stride drops from 44 to 36.
    fixture.meshes[0].streams[0].stride = 36;
    fixture.meshes[0].streams[0].data.assign(3 * 36, 1);
    const ModelPtr model = LoadBytes(Bytes(fixture));
    const ModelMesh& mesh = model->meshes[0];
    EXPECT_EQ(mesh.vertexElementCount, 5 + 3);
    for (int i = 0; i < mesh.vertexElementCount; ++i)
        EXPECT_NE(mesh.vertexElements[i]->usageBits, kUsageColour);
    EXPECT_EQ(mesh.vertexBuffers[0]->stride, 36 + 24);
}

TEST(ModelLoad, DestructionAnimationFramesAndPositions)
{
    GtoModel::Model fixture = OneMesh();
    fixture.dmmFrames.assign(30, 5);
    // No property gives the number of tetrahedra per frame; it follows from the two lengths. 2400
    // positions over 30 frames are 80 per frame, and with four corners to a tetrahedron that makes
    // 20.
    fixture.dmmPositions.assign(2400 * 3, 0.5f);
    // A distinct last value shows that the block was copied to its very end.
    fixture.dmmPositions.back() = 9.0f;
    const ModelPtr model = LoadBytes(Bytes(fixture));
    ASSERT_NE(model->dmmAnim, nullptr);
    EXPECT_EQ(model->dmmAnim->frameCount, 30);
    EXPECT_EQ(model->dmmAnim->tetsPerFrame, 20);
    EXPECT_EQ(model->dmmAnim->positions[2400 * 3 - 1], 9.0f);  // the block holds 28,800 bytes
    EXPECT_EQ(model->dmmAnim->frames[29], 5);
}

TEST(ModelLoad, TetrahedralDataAndItsDefaults)
{
    const ModelPtr model = LoadBytes(Bytes(Tetrahedral()));
    ASSERT_NE(model->dmmData, nullptr);
    EXPECT_EQ(model->dmmData->tetVertexCount, 5u);
    EXPECT_EQ(model->dmmData->tetIndexCount, 8u);
    EXPECT_EQ(model->dmmData->tetIds[1], 8u);
    EXPECT_EQ(model->dmmData->hasVisibleIndices, 0);
    EXPECT_TRUE(model->dmmData->dmmComps.empty());

    // An empty property cannot be told from an absent one through the model description alone, so
    // it is appended to the encoded tree. It counts as no visible indices: the flag stays 0. The
    // edit relies on the tetrahedra being the last object of the file.
    GtoWrite::File file = GtoModel::ModelFile(Tetrahedral());
    file.objects.back().components[0].properties.push_back(GtoWrite::Ints("TetVisibleIndices", {}));
    const ModelPtr empty = LoadFile(file);
    EXPECT_EQ(empty->dmmData->hasVisibleIndices, 0);
}

TEST(ModelLoad, SharedStreamsLeaveTheSlotEmptyAndSkipItsFields)
{
    GtoWrite::File file = GtoModel::ModelFile(SharedStreams());
    // A stride given after SharedVertexData has no buffer to go to.
    file.objects.back().components.back().properties.push_back(GtoWrite::Ints("VertexStride", {99}));
    const ModelPtr model = LoadFile(file);
    ASSERT_NE(model, nullptr);
    const ModelMesh& mesh2 = model->meshes[2];
    EXPECT_EQ(mesh2.vertexBuffers[0], nullptr);
    // The slot keeps the number of the mesh whose buffer it borrows, here mesh 0, so a null buffer
    // pointer together with this number is a valid stream.
    EXPECT_EQ(mesh2.sharedStreams[0], 0);
    // The stray stride of 99 must not reach the buffer that mesh 0 owns and the other mesh
    // borrows.
    EXPECT_EQ(model->meshes[0].vertexBuffers[0]->stride, 32);
}

TEST(ModelLoad, AOneByteUsageFillsTheUsage)
{
    GtoWrite::File file = GtoModel::ModelFile(OneMesh());
    // The last argument picks among several matches counting from zero, so 2 selects the usage of
    // the third element, the one checked below.
    GtoWrite::Property* usage = Find(file, "PlatformGeometry", "VertexDecl", "Usage", 2);
    *usage = GtoWrite::Bytes("Usage", {32});
    const ModelPtr model = LoadFile(file);
    EXPECT_EQ(model->meshes[0].vertexElements[2]->usageBits, 32);
}

// A property that contradicts the counts around it is dropped with a message and the rest of the
// model still loads. Data that runs past the end of the file refuses the whole model: the last
// case declares 2^30 entries for a short property.
TEST(ModelLoad, DamagedFilesGiveNullOrASkippedPropertyWithAMessage)
{
    // The damage is done on the tree before it is encoded, the message is searched for as a part
    // of stderr, and check runs only when a model came back, so a case that refuses the file can
    // leave it null. Lambdas without captures convert to these plain function pointers.
    struct Case {
        const char* label;
        void (*damage)(GtoWrite::File&);
        bool loads;
        const char* message;
        std::string (*check)(const Model*);  // empty when the record is as expected
    };
    const Case cases[] = {
        {"a mesh past NumMeshes",
         [](GtoWrite::File& f) { Find(f, "Geometry", "Model", "NumMeshes")->data = GtoWrite::Ints("", {1}).data; },
         true, "mesh 1 is outside the 1 meshes",
         [](const Model* m) { return std::string(m->meshCount == 1 && m->meshes[0].materialCrc == 0x500 ? "" : "mesh"); }},
        {"index data longer than NumIndices",
         [](GtoWrite::File& f) { Find(f, "PlatformGeometry", "Indices", "NumIndices")->data = GtoWrite::Ints("", {2}).data; },
         true, "3 indices where NumIndices is 2",
         [](const Model* m) { return std::string(m->meshes[0].indexBuffer->cpuIndices == nullptr ? "" : "indices"); }},
        {"an element past NumVertexElements",
         [](GtoWrite::File& f) {
             // The count sizes the element array, so the third element has no place and is skipped
             // while the first two stay.
             Find(f, "PlatformGeometry", "GeometryInfo", "NumVertexElements")->data = GtoWrite::Ints("", {2}).data;
         },
         true, "element 2 is outside the 2 vertex elements",
         [](const Model* m) { return std::string(m->meshes[0].vertexElementCount == 2 ? "" : "elements"); }},
        {"a stream past NumVertexBuffers",
         [](GtoWrite::File& f) {
             // With a count of zero the array itself stays null, so readers must test
             // vertexBuffers before indexing it.
             Find(f, "PlatformGeometry", "GeometryInfo", "NumVertexBuffers")->data = GtoWrite::Ints("", {0}).data;
         },
         true, "the mesh declares 0 vertex buffers",
         [](const Model* m) { return std::string(m->meshes[0].vertexBuffers == nullptr ? "" : "buffers"); }},
        {"positions without frames",
         [](GtoWrite::File& f) {
             // The frames must come before the positions, because the size of a frame is worked
             // out from their number. An empty frame list is treated like a missing one.
             f.objects[1].components[0].properties.push_back(GtoWrite::Ints("DMMAnim_frames", {}));
             f.objects[1].components[0].properties.push_back(GtoWrite::Floats("DMMAnim_positions", {1, 2, 3}, 3));
         },
         true, "no frames before it",
         [](const Model* m) { return std::string(m->dmmAnim == nullptr || m->dmmAnim->positions == nullptr ? "" : "anim"); }},
        {"bone parents of the wrong count",
         [](GtoWrite::File& f) { *Find(f, "Skeleton", "Skeleton", "BoneParents") = GtoWrite::Ints("BoneParents", {-1}); },
         true, "1 entries for 2 bones",
         [](const Model* m) { return std::string(m->skeleton->boneParents == nullptr ? "" : "parents"); }},
        {"the data of a stream shorter than count x stride",
         [](GtoWrite::File& f) {
             // Three vertices of stride 44 need 132 bytes and get 40, so the vertices cannot be
             // rewritten into the uniform layout. The mesh keeps its five elements and no flag is
             // set.
             GtoWrite::Property* data = Find(f, "PlatformGeometry", "Stream0", "VertexData");
             *data = GtoWrite::Bytes("VertexData", std::vector<uint8_t>(40, 0));
         },
         true, "the mesh keeps its layout",
         [](const Model* m) { return std::string(m->meshes[0].flags == 0 && m->meshes[0].vertexElementCount == 5 ? "" : "layout"); }},
        {"a cut file", [](GtoWrite::File& f) { f.objects.pop_back(); Find(f, "Info", "Info", "Platform")->declaredCount = 1u << 30; },
         false, "runs past the end", nullptr},
    };
    // Fixtures are matched to cases by position through n, so a case added, removed or moved above
    // needs the same change here.
    const GtoModel::Model fixtures[] = {SharedStreams(), OneMesh(), OneMesh(), OneMesh(), OneMesh(), SkinnedTwoBones(),
                                        TwoStreams(), OneMesh()};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GtoWrite::File file = GtoModel::ModelFile(fixtures[n++]);
        c.damage(file);
        std::string messages;
        const ModelPtr model = LoadFile(file, &messages);
        EXPECT_EQ(model != nullptr, c.loads);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        if (model != nullptr && c.check != nullptr) {
            EXPECT_EQ(c.check(model.get()), "");
        }
    }
}

// A mesh's bone count sizes its bone bounds and palette: one that skinning
// cannot take (palette indices are bytes, at most 64 bones) refuses the model
// with a message instead of asking for gigabytes.
TEST(ModelLoad, MeshBoneCountsOutsideWhatSkinningTakesRefuseTheModel)
{
    // 64 is the last count accepted and 65 the first refused. The limit does not depend on the
    // skeleton: 64 loads although this one has two bones.
    const struct {
        int32_t bones;
        bool loads;
    } rows[] = {{0, true}, {2, true}, {64, true}, {65, false}, {256, false}, {-1, false}, {1000000000, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bones);
        GtoModel::Model fixture = SkinnedTwoBones();
        fixture.meshes[0].numBones = row.bones;
        std::string messages;
        const ModelPtr model = LoadFile(GtoModel::ModelFile(fixture), &messages);
        ASSERT_EQ(model != nullptr, row.loads) << messages;
        if (!row.loads) {
            EXPECT_NE(messages.find("NumBones"), std::string::npos) << messages;
            // A refused model is null, so the bounds checks below must be skipped.
            continue;
        }
        ComputeBoneBounds(model.get(), 0, 1, 0);
        // A mesh without bones loads, but gets no bounds array, so null here is a normal state and
        // not a failure.
        EXPECT_EQ(model->meshes[0].boneBounds != nullptr, row.bones > 0);
    }
    // Skinning reads one palette entry per bone: a palette of another length
    // is skipped, and so is a bone count given after the palette.
    const struct {
        std::vector<uint8_t> palette;
        bool countAfter;
        const char* message;  // empty: the palette is kept
    } palettes[] = {
        {{0, 1}, false, ""},
        {{0}, false, "BonePalette: 1 entries for 2 bones"},
        {{0, 1, 2}, false, "BonePalette: 3 entries for 2 bones"},
        {{0, 1}, true, "NumBones after the bone palette"},
    };
    for (const auto& row : palettes) {
        SCOPED_TRACE(row.message);
        GtoWrite::File file = GtoModel::ModelFile(SkinnedTwoBones());
        // Properties are applied in file order. Appending puts the palette behind the component's
        // own NumBones, so its length is checked against a count of 2.
        for (GtoWrite::Object& o : file.objects)
            for (GtoWrite::Component& c : o.components)
                if (o.protocol == "RenderMesh" && c.name == "MeshInfo") {
                    c.properties.push_back(GtoWrite::Bytes("BonePalette", row.palette));
                    // The repeated count has the same value, 2, and is still skipped: what matters
                    // is that it comes after a palette already sized by the earlier one.
                    if (row.countAfter)
                        c.properties.push_back(GtoWrite::Ints("NumBones", {2}));
                }
        std::string messages;
        const ModelPtr model = LoadFile(file, &messages);
        ASSERT_NE(model, nullptr) << messages;
        if (row.message[0] == '\0') {
            ASSERT_NE(model->meshes[0].bonePalette, nullptr) << messages;
            EXPECT_EQ(model->meshes[0].bonePalette[1], 1);
        } else {
            EXPECT_NE(messages.find(row.message), std::string::npos) << messages;
            // The two kinds of error leave different records. A palette of the wrong length is
            // dropped and the pointer stays null, while a late count is itself dropped and the
            // palette before it survives.
            EXPECT_EQ(model->meshes[0].bonePalette != nullptr, row.countAfter);
        }
    }

    // A record that holds such a count anyway gets no bounds rather than the allocation.
    const ModelPtr model = LoadBytes(Bytes(SkinnedTwoBones()));
    ASSERT_NE(model, nullptr);
    // Writing the count straight into the record goes round the loader's limit, so this exercises
    // the check that ComputeBoneBounds makes itself.
    model->meshes[0].boneCount = 1000000000;
    EXPECT_NO_THROW(ComputeBoneBounds(model.get(), 0, 1, 0));
    EXPECT_EQ(model->meshes[0].boneBounds, nullptr);
    // The loaded count is put back before ModelPtr releases the record.
    model->meshes[0].boneCount = 2;
}

TEST(ModelLoad, AFileThatCannotBeReadGivesNull)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadModelFile("/nonexistent/folder/model.gto"), nullptr);
    // Version 4 is refused, where the forms tested at the top use versions 2 and 3.
    std::vector<uint8_t> bytes = Bytes(OneMesh(), {4, false, false, 0x29F});
    EXPECT_EQ(LoadBytes(bytes), nullptr);
    // The text is discarded; the call ends the capture and keeps the expected messages out of the
    // test output.
    testing::internal::GetCapturedStderr();
}
