// .x files read from their bytes, looked at through the DirectX file
// interfaces as a Windows program walks them.
#include "platform/extras/xfile/DirectXFile.h"

#include "platform/extras/xfile/XFileTemplates.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qo_test::XFileWriter;

// As a matrix object this is 16 floats of 4 bytes, the 64 that the dumps show for
// FrameTransformMatrix. The same values serve as the offset matrix of the skin weights.
const std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Asks twice: a null buffer yields the size needed, terminator included ("A" needs 2), and the
// second call fills a buffer of that size. Size 0 means the object has no name, and the second
// call is skipped.
std::string NameOf(IDirectXFileObject* object)
{
    DWORD size = 0;
    object->GetName(nullptr, &size);
    std::string name(size, '\0');
    if (size > 0)
        object->GetName(name.data(), &size);
    // Going through c_str() drops the terminator that GetName counted. Returned as it is, the
    // string for "A" would have length 2 and compare unequal to "A".
    return name.c_str();
}

// Compares GUIDs by value, not by pointer. A template missing from the table, such as
// VertexDuplicationIndices, comes out as "?", so a new template needs a row here before dumps can
// tell it apart.
std::string TemplateOf(IDirectXFileData* data)
{
    const GUID* type = nullptr;
    data->GetType(&type);
    const struct {
        const GUID* id;
        const char* name;
    } known[] = {{&TID_D3DRMFrame, "Frame"}, {&TID_D3DRMMesh, "Mesh"}, {&TID_D3DRMMeshNormals, "MeshNormals"},
        {&TID_D3DRMMeshTextureCoords, "MeshTextureCoords"}, {&TID_D3DRMFrameTransformMatrix, "FrameTransformMatrix"},
        {&TID_D3DRMMeshMaterialList, "MeshMaterialList"}, {&TID_D3DRMMaterial, "Material"}, {&TID_D3DRMTextureFilename, "TextureFilename"},
        {&TID_DXFILESkinWeights, "SkinWeights"}, {&TID_DXFILEXSkinMeshHeader, "XSkinMeshHeader"}, {&TID_D3DRMAnimationSet, "AnimationSet"},
        {&TID_D3DRMAnimation, "Animation"}, {&TID_D3DRMAnimationKey, "AnimationKey"}};
    for (const auto& k : known)
        if (*type == *k.id)
            return k.name;
    return "?";
}

// "Template:name(block size)[children]" of an object and what it holds, a
// reference as "->target".
std::string Dump(IDirectXFileData* data)
{
    std::string text = TemplateOf(data) + ":" + NameOf(data);
    DWORD size = 0;
    void* block = nullptr;
    // Frame, AnimationSet and Animation refuse GetData, so their text has no parentheses at all.
    // An empty block would show as "(0)" instead.
    if (data->GetData(nullptr, &size, &block) == DXFILE_OK)
        text += "(" + std::to_string(size) + ")";
    std::string children;
    // The release sits in the loop's step, so it runs after the body and before the next call
    // overwrites the pointer. The call that ends the loop hands out nothing, so nothing is left to
    // release.
    for (IDirectXFileObject* child = nullptr; data->GetNextObject(&child) == DXFILE_OK; child->Release()) {
        if (!children.empty())
            children += ",";
        IDirectXFileData* childData = nullptr;
        IDirectXFileDataReference* reference = nullptr;
        // A child is either data or a reference, and asking for the interface is how to tell. A
        // successful query adds a reference of its own, so childData is released here and child
        // still in the loop's step.
        if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)) == S_OK) {
            children += Dump(childData);
            childData->Release();
        } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference)) == S_OK) {
            // Starts null so that a failed Resolve, shown as "->?", leaves nothing to release. A
            // resolved target is printed by name and not dumped, so its subtree does not appear a
            // second time under the reference.
            IDirectXFileData* target = nullptr;
            children += reference->Resolve(&target) == DXFILE_OK ? "->" + NameOf(target) : "->?";
            if (target)
                target->Release();
            reference->Release();
        }
    }
    return children.empty() ? text : text + "[" + children + "]";
}

// Joins the dumps of the top-level objects with single spaces. Creating the enumeration must
// succeed even for zero bytes, which the damage test passes in. The check is an EXPECT because
// gtest's ASSERT macros need a function returning void.
std::string DumpFile(const std::vector<uint8_t>& bytes)
{
    QEL::XFileDocument document(bytes.data(), bytes.size());
    IDirectXFileEnumObject* enumeration = nullptr;
    EXPECT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
    std::string text;
    for (IDirectXFileData* data = nullptr; enumeration->GetNextDataObject(&data) == DXFILE_OK; data->Release())
        text += (text.empty() ? "" : " ") + Dump(data);
    enumeration->Release();
    return text;
}

// Objects nest until their Close. The matrix, normals, texture coordinates, file name and skin
// objects end themselves, while Frame, Mesh, MeshMaterialList and Material stay open to take
// children.
XFileWriter& SceneInto(XFileWriter& x)
{
    x.Template("Header", 0x3D82AB43, "major").Template("Vector", 1, "x"); // a GUID of 1 would read as a name token
    x.Frame("A").FrameTransformMatrix(kIdentity).Frame("B").Mesh("M", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    x.MeshNormals({{0, 0, 1}}, {{0, 0, 0}}).MeshTextureCoords({{0, 0}, {1, 0}, {0, 1}});
    // The two closes end the material and then its list, so the skin objects that follow are
    // children of the mesh again.
    x.MeshMaterialList(1, {0}).Material({1, 0, 0, 1, 8, 1, 1, 1, 0, 0, 0}).TextureFilename("brick.png").Close().Close();
    x.XSkinMeshHeader(2, 3, 1).SkinWeights("B", {0, 2}, {0.25f, 0.75f}, kIdentity);
    // Closes the mesh, frame B and frame A, in that order, so whatever a test appends afterwards
    // starts at the top level.
    return x.Close().Close().Close();
}

TEST(XFile, TheHeaderMakesNoDifference)
{
    XFileWriter with(true), without(false);
    SceneInto(with);
    SceneInto(without);
    // The other sizes: texture coordinates 4 + 3 * 8 = 28, the material list three 32-bit values
    // (materials, faces, one index) = 12, the material 11 floats = 44, "brick.png" 9 characters
    // and a terminator = 10, the skin header 3 * 4 = 12.
    const std::string dump = DumpFile(with.Bytes());
    EXPECT_EQ(dump, DumpFile(without.Bytes()));
    // Templates make no objects; the frames nest as written; the mesh block
    // holds 3 vertices and one face of 3 indices: 12 * 3 + 4 * 4 + 8 (the
    // normals' likewise with one normal).
    EXPECT_EQ(dump,
        "Frame:A[FrameTransformMatrix:(64),Frame:B[Mesh:M(60)[MeshNormals:(36),MeshTextureCoords:(28),MeshMaterialList:(12)"
        "[Material:(44)[TextureFilename:(10)]],XSkinMeshHeader:(12),SkinWeights:(" +
            std::to_string(sizeof(XFileSkinWeights)) + ")]]]");
}

TEST(XFile, ObjectsHandOutTheirBlocksAndMembers)
{
    XFileWriter x;
    SceneInto(x);
    QEL::XFileDocument document(x.Bytes().data(), x.Bytes().size());
    IDirectXFileEnumObject* enumeration = nullptr;
    ASSERT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
    IDirectXFileData* mesh = nullptr;
    // The mesh is called "M" and lies two frames deep, so this relies on the lookup ignoring case
    // and descending into children.
    ASSERT_EQ(enumeration->GetDataObjectByName("m", &mesh), DXFILE_OK);
    DWORD size = 0;
    void* data = nullptr;
    ASSERT_EQ(mesh->GetData("FVF", &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 4u);
    // The mesh starts at 2 for position; its normals child adds 0x10 and its texture coordinates
    // 0x100, so the value depends on children read after the mesh's own numbers.
    EXPECT_EQ(*static_cast<DWORD*>(data), 0x112u) << "position, normal, one texture set";
    ASSERT_EQ(mesh->GetData(nullptr, &size, &data), DXFILE_OK);
    // Word 0 is the vertex count, words 1 to 9 the three positions, word 10 the face count, word
    // 11 that face's index count and words 12 to 14 its indices. The second vertex's x is
    // therefore word 1 + 3 = 4.
    const DWORD* words = static_cast<const DWORD*>(data);
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(reinterpret_cast<const float*>(words)[4], 1.0f) << "the second vertex's x";
    EXPECT_EQ(words[10], 1u) << "one face";
    EXPECT_EQ(words[11], 3u);
    EXPECT_EQ(words[14], 2u);
    // A value the call must overwrite, so the 0 below proves that a refused member clears the
    // size. Member names match by exact case, unlike object names.
    size = 9;
    EXPECT_EQ(mesh->GetData("fvf", &size, &data), DXFILEERR_BADVALUE);
    EXPECT_EQ(size, 0u);

    // Material members by their exact names.
    IDirectXFileObject* child = nullptr;
    IDirectXFileData* list = nullptr;
    // Children come in file order and each call moves on by one. The first two are released
    // unread; the third is kept in child for the query below.
    for (int i = 0; i < 3; ++i) { // normals, texture coordinates, material list
        ASSERT_EQ(mesh->GetNextObject(&child), DXFILE_OK);
        if (i < 2)
            child->Release();
    }
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&list)), S_OK);
    child->Release();
    ASSERT_EQ(list->GetNextObject(&child), DXFILE_OK);
    IDirectXFileData* material = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&material)), S_OK);
    child->Release();
    ASSERT_EQ(material->GetData("faceColor", &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 16u);
    // The fourth face colour value, alpha. The material's values start 1, 0, 0, 1, 8, so the power
    // follows directly as the fifth.
    EXPECT_EQ(static_cast<float*>(data)[3], 1.0f);
    ASSERT_EQ(material->GetData("power", &size, &data), DXFILE_OK);
    EXPECT_EQ(*static_cast<float*>(data), 8.0f);
    size = 5;
    EXPECT_EQ(material->GetData("FaceColor", &size, &data), DXFILEERR_BADVALUE);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(NameOf(material), "") << "a material keeps no name";
    // A nameless object answers with success and size 0, not with an error. NameOf depends on this
    // to return an empty string.
    DWORD needed = 7;
    EXPECT_EQ(material->GetName(nullptr, &needed), DXFILE_OK);
    EXPECT_EQ(needed, 0u);
    material->Release();
    list->Release();
    mesh->Release();

    IDirectXFileData* frame = nullptr;
    ASSERT_EQ(enumeration->GetDataObjectByName("A", &frame), DXFILE_OK);
    // A frame has no block, and its GetData leaves the size untouched. That differs from the
    // refused members above, where the size became 0.
    size = 3;
    EXPECT_EQ(frame->GetData(nullptr, &size, &data), DXFILEERR_BADVALUE);
    EXPECT_EQ(size, 3u);
    char small[1];
    // "A" needs 2 bytes with its terminator. A buffer that is too small gives an error, but the
    // needed size is still written back, so a caller can retry with it.
    DWORD room = 1;
    EXPECT_EQ(frame->GetName(small, &room), DXFILEERR_BADVALUE);
    EXPECT_EQ(room, 2u);
    // A marker address, not to be dereferenced. It shows that a refused query does not write the
    // pointer, so callers must go by the result and not test for null.
    void* unknown = reinterpret_cast<void*>(1);
    EXPECT_EQ(frame->QueryInterface(IID_IUnknown, &unknown), E_NOINTERFACE);
    EXPECT_EQ(frame->QueryInterface(IID_IDirectXFileObject, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, reinterpret_cast<void*>(1));
    GUID id{};
    EXPECT_EQ(frame->GetId(&id), DXFILE_OK);
    EXPECT_TRUE(id == TID_D3DRMFrame);
    frame->Release();
    EXPECT_EQ(enumeration->GetDataObjectById(TID_D3DRMFrame, &frame), DXFILEERR_NOMOREOBJECTS);
    EXPECT_EQ(enumeration->QueryInterface(IID_IUnknown, &unknown), E_NOINTERFACE);
    enumeration->Release();
}

TEST(XFile, TopLevelObjectsFollowTheOpenObjectRule)
{
    const struct {
        const char* name;
        // Held by value: the chained calls return a reference to a temporary writer, and the copy
        // is made before that temporary is destroyed.
        XFileWriter file;
        // The meshes here have one vertex and no face: 4 for the vertex count, 12 for the position
        // and 4 for the face count give 20.
        const char* dump;
    } cases[] = {
        {"a mesh keeps the next top-level name waiting",
            XFileWriter().Mesh("M", {{0, 0, 0}}, {}).Close().Frame("F").Close(), "Mesh:M(20)"},
        {"after a frame the next one is read", XFileWriter().Frame("F").Close().Frame("G").Close(), "Frame:F Frame:G"},
        {"frames hold frames that hold meshes",
            XFileWriter().Frame("A").Frame("B").Mesh("M", {{0, 0, 0}}, {}).Close().Close().Close(), "Frame:A[Frame:B[Mesh:M(20)]]"},
        {"an unknown object is passed over to its brace",
            XFileWriter().Begin("Light", "L").Floats({1, 2, 3}).Close().Frame("F").Close(), "Frame:F"},
        {"a braced name inside a frame ends it early, and what follows is read at the top",
            XFileWriter().Frame("F").Reference("x").Frame("G").Close().Close(), "Frame:F Frame:G"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DumpFile(c.file.Bytes()), c.dump) << c.name;
}

TEST(XFile, AnimationKeysAndReferencesToFrames)
{
    XFileWriter x;
    x.Frame("Root").Frame("Arm").Close().Close();
    // The reference is written in lower case and still resolves to "Arm", whose own spelling
    // appears in the dump. A reference to an unknown name leaves no child, hence the bare second
    // animation.
    x.Begin("AnimationSet", "Walk").Begin("Animation", "Swing").Reference("arm");
    // The block is 56 bytes: key type and key count take 8, and each of the two keys takes 24 for
    // its time, its value count and four floats.
    x.AnimationKey(0, {{0, {1, 0, 0, 0}}, {100, {0.5f, 0.5f, 0.5f, 0.5f}}}).Close();
    x.Begin("Animation", "Lost").Reference("Nowhere").Close().Close();
    // An animation's names are all looked up, its own too, so it has none.
    EXPECT_EQ(DumpFile(x.Bytes()), "Frame:Root[Frame:Arm] AnimationSet:Walk[Animation:[->Arm,AnimationKey:(56)],Animation:]");

    QEL::XFileDocument document(x.Bytes().data(), x.Bytes().size());
    IDirectXFileEnumObject* enumeration = nullptr;
    ASSERT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
    IDirectXFileData* walk = nullptr;
    ASSERT_EQ(enumeration->GetDataObjectByName("WALK", &walk), DXFILE_OK);
    IDirectXFileObject* child = nullptr;
    IDirectXFileData* swing = nullptr;
    ASSERT_EQ(walk->GetNextObject(&child), DXFILE_OK);
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&swing)), S_OK);
    child->Release();
    // The swing animation is used long after its parent is released, so its own reference must be
    // enough to keep it usable.
    walk->Release();
    ASSERT_EQ(swing->GetNextObject(&child), DXFILE_OK);
    child->Release();
    ASSERT_EQ(swing->GetNextObject(&child), DXFILE_OK);
    IDirectXFileData* key = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&key)), S_OK);
    child->Release();
    DWORD size = 0;
    void* data = nullptr;
    ASSERT_EQ(key->GetData(nullptr, &size, &data), DXFILE_OK);
    const DWORD* words = static_cast<const DWORD*>(data);
    // Key type 0, two keys, then the first key's time 0 and value count 4. Its floats fill words 4
    // to 7, so the second key starts at word 8 and its last float is word 13.
    EXPECT_EQ((std::vector<DWORD>(words, words + 4)), (std::vector<DWORD>{0, 2, 0, 4}));
    EXPECT_EQ(words[8], 100u) << "the second key's time";
    EXPECT_EQ(reinterpret_cast<const float*>(words)[13], 0.5f);
    key->Release();
    EXPECT_EQ(swing->GetNextObject(&child), DXFILEERR_NOMOREOBJECTS);
    EXPECT_EQ(swing->GetNextObject(&child), DXFILEERR_NOMOREOBJECTS);
    // The null check comes before the end check: this object is already at its end, yet the answer
    // is a bad value.
    EXPECT_EQ(swing->GetNextObject(nullptr), DXFILEERR_BADVALUE);
    swing->Release();
    enumeration->Release();
}

TEST(XFile, LookupIsCaseBlindAndTheFirstInPreOrderWins)
{
    XFileWriter x;
    x.Frame("Outer").Frame("Twin").Mesh("Inner", {{0, 0, 0}}, {}).Close().Close().Close();
    x.Frame("TWIN").Close();
    QEL::XFileDocument document(x.Bytes().data(), x.Bytes().size());
    IDirectXFileEnumObject* enumeration = nullptr;
    ASSERT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
    IDirectXFileData* found = nullptr;
    // Pre-order visits Outer, Twin, Inner and then the top-level TWIN. The mesh child in the dump
    // confirms which of the two was found.
    ASSERT_EQ(enumeration->GetDataObjectByName("twin", &found), DXFILE_OK);
    EXPECT_EQ(Dump(found), "Frame:Twin[Mesh:Inner(20)]") << "the nested one, met first";
    found->Release();
    IDirectXFileData* none = reinterpret_cast<IDirectXFileData*>(1);
    EXPECT_EQ(enumeration->GetDataObjectByName("absent", &none), DXFILEERR_NOMOREOBJECTS);
    EXPECT_EQ(none, reinterpret_cast<IDirectXFileData*>(1));

    // The enumeration stays at its end; a fresh one starts before the first.
    IDirectXFileData* top = nullptr;
    int count = 0;
    // Counts Outer and TWIN, since nested objects are not enumerated. Both lookups came earlier,
    // so the full count also shows that they do not move the enumeration's position.
    while (enumeration->GetNextDataObject(&top) == DXFILE_OK) {
        top->Release();
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(enumeration->GetNextDataObject(&top), DXFILEERR_NOMOREOBJECTS);
    enumeration->Release();
    ASSERT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
    ASSERT_EQ(enumeration->GetNextDataObject(&top), DXFILE_OK);
    EXPECT_EQ(NameOf(top), "Outer");
    top->Release();
    enumeration->Release();
}

TEST(XFile, LongNamesAreCutToTheirFields)
{
    const std::string longName(300, 'n');
    XFileWriter x;
    x.Frame(longName).Close();
    // 127 characters and a terminator make 128 bytes; the rest of the name is dropped without
    // failing the read.
    EXPECT_EQ(DumpFile(x.Bytes()), "Frame:" + std::string(127, 'n'));
}

// Skin weights whose lists are empty or shorter than the offset matrix:
// no weights, and the matrix holds what the floats give, zeros after.
TEST(XFile, SkinWeightsWithShortListsHaveNoWeights)
{
    // The first integer is the weight count and the rest are vertex indices. The floats hold the
    // weights first and then the 16 of the matrix. The last two members are what the block should
    // report.
    struct Case {
        const char* name;
        std::vector<uint32_t> integers;
        std::vector<float> floats;
        uint32_t weights;
        // Elements an initialiser leaves out are zero, so {1, 2, 3} expects thirteen zeros after
        // the three given floats.
        std::array<float, 16> matrix;
    };
    const Case cases[] = {
        {"both lists empty", {}, {}, 0, {}},
        {"a count without vertices", {2}, {}, 2, {}},
        {"three floats of the matrix", {0}, {1, 2, 3}, 0, {1, 2, 3}},
        {"one weight and the matrix", {1, 7}, {0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1, kIdentity},
    };
    for (const Case& c : cases) {
        XFileWriter x;
        // Written token by token, because the lists must be able to disagree with the count and
        // with the matrix size.
        x.Mesh("M", {{0, 0, 0}}, {}).Begin("SkinWeights").String("B").Integers(c.integers).Floats(c.floats).Close().Close();
        QEL::XFileDocument document(x.Bytes().data(), x.Bytes().size());
        IDirectXFileEnumObject* enumeration = nullptr;
        ASSERT_EQ(document.CreateEnumObject(&enumeration), DXFILE_OK);
        IDirectXFileData* mesh = nullptr;
        ASSERT_EQ(enumeration->GetNextDataObject(&mesh), DXFILE_OK) << c.name;
        IDirectXFileObject* child = nullptr;
        ASSERT_EQ(mesh->GetNextObject(&child), DXFILE_OK) << c.name;
        IDirectXFileData* data = nullptr;
        ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data)), S_OK) << c.name;
        child->Release();
        mesh->Release();
        ASSERT_EQ(TemplateOf(data), "SkinWeights") << c.name;
        DWORD size = 0;
        void* block = nullptr;
        ASSERT_EQ(data->GetData(nullptr, &size, &block), DXFILE_OK) << c.name;
        ASSERT_EQ(size, sizeof(XFileSkinWeights)) << c.name;
        // The block lives inside the object, so everything is read from it before data is released
        // below.
        const auto* weights = static_cast<const XFileSkinWeights*>(block);
        EXPECT_STREQ(weights->transformNodeName, "B") << c.name;
        // The count is reported as the file gave it, 2 even where no vertices follow. The two
        // pointers, not this number, tell whether there are lists to read.
        EXPECT_EQ(weights->nWeights, c.weights) << c.name;
        // The matrix takes 16 floats, so weights exist only beyond that: 17 floats give one
        // weight, 3 floats give none and go into the matrix.
        EXPECT_EQ(weights->weights != nullptr, c.floats.size() > 16) << c.name;
        EXPECT_EQ(weights->vertexIndices != nullptr, c.integers.size() > 1) << c.name;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(weights->matrixOffset[i], c.matrix[size_t(i)]) << c.name << " element " << i;
        data->Release();
        enumeration->Release();
    }
}

TEST(XFile, CutAndDamagedStreamsEndTheReadWithWhatWasBuilt)
{
    XFileWriter x;
    SceneInto(x);
    x.Begin("AnimationSet", "Walk").Begin("Animation", "Swing").Reference("A");
    x.AnimationKey(0, {{0, {1, 0, 0, 0}}}).Close().Close();
    const std::vector<uint8_t>& bytes = x.Bytes();
    // Runs from no bytes to the whole file, both ends included. The dumps are not compared; the
    // point is that each read returns and that an enumeration can still be created.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
        DumpFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    // Every 32-bit value turned huge in turn: counts, lengths, GUIDs, floats.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 2) {
        // Flips the upper half of a little-endian value by 0x7F800000: a count of 3 becomes
        // 0x7F800003 and the float 0 becomes infinity. Steps of 2 are used because 16-bit tokens
        // push values off multiples of 4.
        std::vector<uint8_t> flipped = bytes;
        flipped[at + 2] ^= 0x80;
        flipped[at + 3] ^= 0x7F;
        DumpFile(flipped);
    }
    // A deep stack of frames reads without exhausting the stack.
    XFileWriter deep(false);
    for (int i = 0; i < 100000; ++i)
        deep.Frame("F");
    // "Frame:F[" is 8 characters, so 16 cover the two outermost frames, enough to show that the
    // nesting was kept although no frame is closed.
    EXPECT_EQ(DumpFile(deep.Bytes()).substr(0, 16), "Frame:F[Frame:F[");
}

} // namespace
