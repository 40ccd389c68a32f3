/*
 * Writes small physics packfiles into a scratch directory and loads them back through the world
 * class, checking what becomes of names, bodies, joints, shapes and damaged data. Most tests
 * follow one path: a scene is described as text or built by hand, HkxWriter puts it on disk, and
 * AddLoadedPhysicsData turns it into entities that the test then owns and deletes. Others stop at
 * the packfile itself, using LoadPackfile and ReleasePackfile in pairs, or rewrite a file with
 * SavePackfile first. The fixture makes the scratch directory the current one, because the names
 * under test are relative. Shape conversion is also checked directly, without a file between.
 */
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "tests/support/HkxWriter.h"

#include "physics/ScaledShapeCopy.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpMeshShapes.h"
#include "hkpRigidBody.h"
#include "hkpPhysicsSystem.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Packfile = MorvekPhysicsWorld_Havok::LoadedPackfile;

// Runs in a directory of its own so "Mac/" and the relative names are the test's.
class PackfileTest : public PhysicsFixture {
protected:
    // The process id in the directory name keeps test processes that run side by side apart. The
    // old current directory is remembered before the change so that TearDown can go back to it.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("packfile-test-" + std::to_string(::getpid()));
        // A directory left by an earlier run with the same process id would put stray files in the
        // way of the name search.
        fs::remove_all(dir);
        fs::create_directories(dir / "Mac");
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // The process steps out of the scratch directory before deleting it, so later tests do not
        // run in a directory that is gone.
        fs::current_path(previous);
        fs::remove_all(dir);
        PhysicsFixture::TearDown();
    }
    // A file of one dynamic box body with the name.
    static void WriteBody(const std::string& path, const std::string& bodyName)
    {
        // The body's name is the only thing that differs between files, so it tells a test which
        // file was opened. The format follows the extension of the path, as the reader's choice
        // does.
        HkxWriter::Scene scene;
        std::string error;
        ASSERT_TRUE(HkxWriter::Describe("body " + bodyName + " box 0.5 0.5 0.5 at 0 2 0\n", scene, error)) << error;
        ASSERT_TRUE(HkxWriter::Write(scene.root, path, HkxWriter::FormatForName(path), error)) << error;
    }
    // Walks from the root to the first body of the first system. A missing packfile, root, system
    // or body gives "", while a body without a name gives "(unnamed)", so the two cases cannot be
    // confused in a comparison.
    static std::string FirstBodyName(const Packfile* packfile)
    {
        if (packfile == nullptr || packfile->root == nullptr)
            return "";
        const auto* data = static_cast<const hkpPhysicsData*>(packfile->root->findObjectByType("hkpPhysicsData"));
        if (data == nullptr || data->getPhysicsSystems().empty() || data->getPhysicsSystems()[0]->getRigidBodies().empty())
            return "";
        const char* name = data->getPhysicsSystems()[0]->getRigidBodies()[0]->getName();
        return name ? name : "(unnamed)";
    }
    // One body with the motion, inertia diagonal and spin limit.
    static void WriteSpinningBody(const std::string& path, hkpMotion::MotionType motion, const hkVector4& inertia,
                                  float maxSpin)
    {
        // The scene is built from Havok objects here because the motion type, inertia and spin
        // limit are set directly on the construction info.
        hkRootLevelContainer root;
        auto* data = new hkpPhysicsData;
        auto* system = new hkpPhysicsSystem;
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(1.0f, 1.0f, 0.05f), 0.0f);
        info.m_shape = shape;
        info.m_motionType = motion;
        info.m_mass = 1.0f;
        info.m_inertiaTensor.setDiagonal(inertia(0), inertia(1), inertia(2));
        info.m_maxAngularVelocity = maxSpin;
        auto* body = new hkpRigidBody(info);
        // Each object starts with one reference held by its creator. It is given up once the next
        // owner has taken its own: shape to body, body to system, system to data, data to root.
        // Dropping it earlier would destroy the object before the hand-over.
        shape->removeReference();
        system->addRigidBody(body);
        body->removeReference();
        data->addPhysicsSystem(system);
        system->removeReference();
        root.add("Physics Data", "hkpPhysicsData", data);
        data->removeReference();
        std::string error;
        ASSERT_TRUE(HkxWriter::Write(root, path, HkxWriter::Format::kBinary, error)) << error;
    }

    fs::path previous, dir;
};

TEST_F(PackfileTest, NamesOpenUnderMacFirstThenWithTheOtherExtensionByItsReader)
{
    struct Case {
        const char* asked;
        std::vector<std::pair<const char*, const char*>> files;  // path, body name
        const char* loaded;                                      // "" for nothing
    };
    // The search is Mac/ with the name as asked, then the twin name with the other extension. The
    // plain name is not a fallback for these two extensions: in the fifth row crate.hkx exists,
    // but crate.hk.xml is looked for and nothing loads. In the third row the asked crate.hk.xml
    // exists too, yet crate.hkx wins. An extension without a twin, such as .bin, is opened as it
    // stands.
    const Case cases[] = {
        {"crate.hkx", {{"Mac/crate.hkx", "mac"}, {"crate.hk.xml", "xml"}, {"crate.hkx", "plain"}}, "mac"},
        {"crate.hkx", {{"crate.hk.xml", "xml"}, {"crate.hkx", "plain"}}, "xml"},
        {"crate.hk.xml", {{"crate.hkx", "binary"}, {"crate.hk.xml", "plain"}}, "binary"},
        {"crate.hk.xml", {{"Mac/crate.hk.xml", "mac"}}, "mac"},
        {"crate.hkx", {{"crate.hkx", "plain"}}, ""},  // the twin is missing: nothing
        {"crate.bin", {{"crate.bin", "bare"}}, "bare"},
        {"crate.bin", {}, ""},
    };
    for (const Case& c : cases) {
        // The rows share one directory, so every candidate is removed first; a file left by the
        // row before could satisfy the search.
        fs::remove_all(dir / "Mac");
        fs::create_directories(dir / "Mac");
        for (const char* name : {"crate.hkx", "crate.hk.xml", "crate.bin"})
            fs::remove(dir / name);
        for (const auto& [path, body] : c.files)
            WriteBody(path, body);
        Packfile* packfile = MorvekPhysicsWorld_Havok::LoadPackfile(c.asked);
        EXPECT_EQ(FirstBodyName(packfile), c.loaded) << c.asked << " with " << c.files.size() << " files";
        // An empty expected name stands for a null packfile, not just for one without a body.
        EXPECT_EQ(packfile != nullptr, c.loaded[0] != '\0') << c.asked;
        // Rows that load nothing pass null here, so releasing null has to be accepted.
        MorvekPhysicsWorld_Havok::ReleasePackfile(packfile);
    }
    EXPECT_EQ(MorvekPhysicsWorld_Havok::LoadPackfile(""), nullptr);
}

TEST_F(PackfileTest, ANameLongerThanTheBufferIsRefusedNotCopied)
{
    WriteBody("crate.hkx", "plain");
    // With its extension the name has 3004 characters. Both entry points must refuse it, the
    // second by returning false.
    const std::string longName(3000, 'a');
    EXPECT_EQ(MorvekPhysicsWorld_Havok::LoadPackfile((longName + ".hkx").c_str()), nullptr);
    EXPECT_FALSE(world->AddLoadedPhysicsData(0, (longName + ".hkx").c_str(), nullptr, nullptr, false));
    // Just within the buffer: the swap to the longer extension does not fit and the name is opened as it is.
    const std::string edge = std::string(2047 - 4, 'b') + ".hkx";
    // The name has 2043 letters plus the four of ".hkx", 2047 in all. Swapping in ".hk.xml" would
    // add three more and make 2050. No file has this name, so opening it gives null.
    EXPECT_EQ(MorvekPhysicsWorld_Havok::LoadPackfile(edge.c_str()), nullptr);
}

TEST_F(PackfileTest, TheSameAssetAddedTwiceGivesTwoIndependentSets)
{
    HkxWriter::Scene scene;
    std::string error;
    ASSERT_TRUE(HkxWriter::Describe("body floor box 5 0.5 5 motion fixed\n"
                                    "body door box 0.5 1 0.05 at 2 1 0 mass 10\n"
                                    "hinge h door floor pivot 2 0 0 axis 0 1 0\n",
                                    scene, error))
        << error;
    ASSERT_TRUE(HkxWriter::Write(scene.root, "Mac/door.hkx", HkxWriter::Format::kBinary, error)) << error;

    // The entities go to separate lists, but joints is handed to both calls. It ends with two
    // entries, one from each, so a call appends to the list it is given.
    std::vector<MorvekPhysicsEntity_Havok*> first, second;
    std::vector<MorvekPhysicsConstraint_Havok*> joints;
    ASSERT_TRUE(world->AddLoadedPhysicsData(0, "door.hkx", &first, &joints, false));
    ASSERT_TRUE(world->AddLoadedPhysicsData(0, "door.hkx", &second, &joints, false));
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    ASSERT_EQ(joints.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(first[i]->GetRigidBody(), second[i]->GetRigidBody());
        EXPECT_EQ(first[i]->GetWorld(), world);
        EXPECT_EQ(second[i]->GetWorld(), world);
        EXPECT_EQ(first[i]->GetCollisionFlags(), MorvekCollisionFlags::kAll);
    }
    // Entities come in the order of the file: the floor first, the door second. The index checks
    // below depend on that.
    EXPECT_TRUE(first[0]->IsFixed());
    EXPECT_TRUE(first[1]->IsDynamic());
    // Each joint must name the door of its own set. Pointing the second joint at the first door
    // would tie the copies together.
    EXPECT_EQ(joints[0]->GetEntityA(), first[1]);
    EXPECT_EQ(joints[1]->GetEntityA(), second[1]);
    EXPECT_TRUE(joints[1]->GetHavokWorld() == world);

    // Moving one copy leaves the other where it was.
    first[1]->GetRigidBody()->setPosition(hkVector4(9, 9, 9));
    EXPECT_EQ(second[1]->GetRigidBody()->getPosition()(0), 2.0f);
    // The joints are deleted before the entities they refer to. Both lists belong to the test once
    // the call has filled them.
    for (auto* joint : joints)
        delete joint;
    for (auto* entity : first)
        delete entity;
    // The loaded data lives on with the second set.
    EXPECT_STREQ(second[1]->GetRigidBody()->getName(), "door");
    for (auto* entity : second)
        delete entity;

    // With the last argument true the entities carry the type flag kVurizize. The joint list may
    // be null, even though the file holds a hinge.
    std::vector<MorvekPhysicsEntity_Havok*> rig;
    ASSERT_TRUE(world->AddLoadedPhysicsData(0, "door.hkx", &rig, nullptr, true));
    for (auto* entity : rig) {
        EXPECT_EQ(entity->GetTypeFlags(), MorvekCollisionFlags::kVurizize);
        delete entity;
    }
}

// A system saved active enters the world awake: its dropped box keeps the
// speed it was saved with and falls; the same box in a system saved asleep
// stays where it is until something wakes it.
TEST_F(PackfileTest, AnActiveSystemsBodiesFallAndAnAsleepOnesWait)
{
    struct Case {
        const char* system;
        bool falls;
    };
    for (const Case& c : {Case{"system crate", true}, Case{"system crate asleep", false}}) {
        SCOPED_TRACE(c.system);
        HkxWriter::Scene scene;
        std::string error;
        ASSERT_TRUE(HkxWriter::Describe(std::string(c.system) + "\nbody crate box 0.25 0.25 0.25 at 0 3 0 velocity 0 -1 0 mass 12\n",
                                        scene, error))
            << error;
        // Both rounds write to the same path, so the second replaces the first. The first crate is
        // deleted before the next is loaded, which leaves the starting place free.
        ASSERT_TRUE(HkxWriter::Write(scene.root, "Mac/crate.hkx", HkxWriter::Format::kBinary, error)) << error;
        std::vector<MorvekPhysicsEntity_Havok*> loaded;
        ASSERT_TRUE(world->AddLoadedPhysicsData(0, "crate.hkx", &loaded, nullptr, false));
        ASSERT_EQ(loaded.size(), 1u);
        hkpRigidBody* body = loaded[0]->GetRigidBody();
        EXPECT_EQ(body->isActive(), c.falls);
        // The saved speed is there in both cases; a sleeping body keeps it without moving.
        EXPECT_FLOAT_EQ(body->getLinearVelocity()(1), -1.0f);
        // Thirty steps of 1/30 make one second of simulated time.
        for (int i = 0; i < 30; ++i)
            world->Step(1.0f / 30.0f, true);
        const float y = body->getPosition()(1);
        // The bound is 3 - 1 - 3.92 = -1.92. A free fall would reach 3 - 1 - 4.9 = -2.9, so the
        // factor 0.8 leaves room for damping and for the error of stepping.
        if (c.falls)
            EXPECT_LT(y, 3.0f - 1.0f - 0.5f * 9.8f * 0.8f) << "a second's fall from 1 m/s under gravity";
        else
            EXPECT_FLOAT_EQ(y, 3.0f);
        delete loaded[0];
    }
}

TEST_F(PackfileTest, AThinBoxThatSpinsFastIsHeldToFourUnlessItIsNotThin)
{
    struct Case {
        hkVector4 inertia;
        float spin, expected;
    };
    // The limit becomes 4 when the third inertia is small against the others and the saved limit
    // is high. Raising that inertia to 0.5 keeps 20, and lowering the saved limit to 8 keeps 8, so
    // both conditions are needed.
    const Case cases[] = {
        {hkVector4(1, 1, 0.05f), 20.0f, 4.0f},
        {hkVector4(1, 1, 0.5f), 20.0f, 20.0f},
        {hkVector4(1, 1, 0.05f), 8.0f, 8.0f},
    };
    for (const Case& c : cases) {
        WriteSpinningBody("Mac/thin.hkx", hkpMotion::MOTION_THIN_BOX_INERTIA, c.inertia, c.spin);
        std::vector<MorvekPhysicsEntity_Havok*> made;
        ASSERT_TRUE(world->AddLoadedPhysicsData(0, "thin.hkx", &made, nullptr, false));
        ASSERT_EQ(made.size(), 1u);
        const hkpRigidBody* body = made[0]->GetRigidBody();
        // The body stores its limit packed into an hkUFloat8, which is coarser than a float. The
        // expected value goes through the same encoding so that rounding cannot fail the
        // comparison.
        EXPECT_EQ(body->getMaxAngularVelocityPacked(), hkUFloat8::encode(c.expected)) << c.inertia(2) << " " << c.spin;
        EXPECT_EQ(body->getQualityType(), world->GetLoadedBodyQuality());
        delete made[0];
    }
}

TEST_F(PackfileTest, SavingAtTwiceTheScaleDoublesASphere)
{
    HkxWriter::Scene scene;
    std::string error;
    ASSERT_TRUE(HkxWriter::Describe("body ball sphere 0.5 at 0 3 0 mass 2\n", scene, error)) << error;
    ASSERT_TRUE(HkxWriter::Write(scene.root, "ball.hk.xml", HkxWriter::Format::kXml, error)) << error;

    const float twice[3] = {2, 2, 2};
    // The radius goes from 0.5 to 0.5 * 2 = 1. The mass stays at 2, as the loop below checks for
    // both files.
    ASSERT_TRUE(MorvekPhysicsWorld_Havok::SavePackfile("ball.hk.xml", "Mac/big.hkx", 2, twice));
    // A null scale copies the sizes unchanged. The target's extension also makes this one an XML
    // file, while the first is binary.
    ASSERT_TRUE(MorvekPhysicsWorld_Havok::SavePackfile("ball.hk.xml", "Mac/copy.hk.xml", 1, nullptr));
    EXPECT_FALSE(MorvekPhysicsWorld_Havok::SavePackfile("missing.hkx", "never.hkx", 2, twice));
    // A source that cannot be read must not leave an empty or partial target behind.
    EXPECT_FALSE(fs::exists("never.hkx"));

    struct Case {
        const char* name;
        float radius;
    };
    for (const Case& c : {Case{"big.hkx", 1.0f}, Case{"copy.hk.xml", 0.5f}}) {
        std::vector<MorvekPhysicsEntity_Havok*> made;
        ASSERT_TRUE(world->AddLoadedPhysicsData(0, c.name, &made, nullptr, false)) << c.name;
        ASSERT_EQ(made.size(), 1u);
        MorvekPhysics::SphereShapeDesc sphere;
        ASSERT_TRUE(made[0]->GetSphereInfo(sphere)) << c.name;
        EXPECT_NEAR(sphere.radius, c.radius, 1e-5f) << c.name;
        EXPECT_NEAR(made[0]->GetRigidBody()->getMass(), 2.0f, 1e-5f) << c.name;
        delete made[0];
    }
}

// A floor of two triangles under a tree, as a fixed body of its own file.
const hkpShape* FloorTree()
{
    auto* mesh = new hkpSimpleMeshShape;
    for (const hkVector4& v : {hkVector4(-2, 0, -2), hkVector4(2, 0, -2), hkVector4(2, 0, 2), hkVector4(-2, 0, 2)})
        mesh->m_vertices.pushBack(v);
    // Both triangles use the diagonal from corner 0 to corner 2, so four vertices cover the 4 by 4
    // square.
    hkpSimpleMeshShape::Triangle first, second;
    first.m_a = 0, first.m_b = 1, first.m_c = 2;
    second.m_a = 0, second.m_b = 2, second.m_c = 3;
    mesh->m_triangles.pushBack(first);
    mesh->m_triangles.pushBack(second);
    hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
    auto* tree = new hkpMoppBvTreeShape(mesh, code);
    // The value is a marker: a rebuilt tree is a new object, and finding 77 on it shows that the
    // user data was carried over.
    tree->setUserData(77);
    // The tree holds the code and the mesh from here on. The tree's own first reference passes to
    // the caller, who must remove it.
    code->removeReference();
    mesh->removeReference();
    return tree;
}

void WriteFloor(const std::string& path)
{
    HkxWriter::Scene scene;
    auto* data = new hkpPhysicsData;
    auto* system = new hkpPhysicsSystem;
    system->setName("floor");
    data->addPhysicsSystem(system);
    hkpRigidBodyCinfo info;
    info.m_motionType = hkpMotion::MOTION_FIXED;
    info.m_shape = FloorTree();
    auto* body = new hkpRigidBody(info);
    // This gives up the reference that FloorTree returned; the body keeps the shape alive.
    info.m_shape->removeReference();
    system->addRigidBody(body);
    body->removeReference();
    system->removeReference();
    scene.root.add("Physics Data", "hkpPhysicsData", data);
    data->removeReference();
    std::string error;
    ASSERT_TRUE(HkxWriter::Write(scene.root, path, HkxWriter::Format::kXml, error)) << error;
}

// The mesh class under a body's tree, "" when its shape is not a tree.
std::string MeshUnderTree(const hkpShape* shape)
{
    // The type is tested before the static_cast, which has no check of its own.
    if (!shape || shape->getType() != HK_SHAPE_MOPP)
        return "";
    const hkpShapeCollection* mesh = static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection();
    if (dynamic_cast<const hkpStorageExtendedMeshShape*>(mesh))
        return "storage extended mesh";
    return dynamic_cast<const hkpSimpleMeshShape*>(mesh) ? "simple mesh" : "other";
}

// Every save kind rebuilds a tree; the third also turns its simple mesh into
// a storage extended mesh with the same triangles, which the saved file
// keeps. The rebuilt tree is built for the kind and keeps its user data.
TEST_F(PackfileTest, ASaveRebuildsTreesForItsKindAndTheThirdKindStoresSimpleMeshes)
{
    const hkpShape* tree = FloorTree();
    struct Case {
        int kind;
        const char* mesh;
    };
    for (const Case& c : {Case{1, "simple mesh"}, Case{2, "simple mesh"}, Case{3, "storage extended mesh"}, Case{4, "simple mesh"}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // The result is a new shape with a reference for the caller, and the source tree is left
        // usable. That is why one tree can serve all four rounds.
        const hkpShape* converted = MorvekPhysics::ConvertShapeForKind(c.kind, tree);
        ASSERT_NE(converted, nullptr);
        EXPECT_NE(converted, tree);
        EXPECT_EQ(MeshUnderTree(converted), c.mesh);
        EXPECT_EQ(converted->getUserData(), 77u);
        const auto* built = static_cast<const hkpMoppBvTreeShape*>(converted);
        EXPECT_EQ(built->getMoppCode()->isForTargetKind3(), c.kind == 3);
        // Two child shapes means that both triangles survived, whichever mesh class now stores
        // them.
        EXPECT_EQ(built->getShapeCollection()->getNumChildShapes(), 2);
        converted->removeReference();
    }
    tree->removeReference();
    // A tree without a tree shape or a simple mesh needs no change.
    const hkpShape* ball = new hkpSphereShape(0.5f);
    // Null means that there is nothing to convert, not that converting failed; a caller goes on
    // with the shape it has.
    EXPECT_EQ(MorvekPhysics::ConvertShapeForKind(3, ball), nullptr);
    ball->removeReference();
    auto* mesh = new hkpSimpleMeshShape;
    EXPECT_EQ(MorvekPhysics::ConvertShapeForKind(2, mesh), nullptr);
    // The mesh has no triangles and no tree above it, and the third kind still converts it.
    const hkpShape* stored = MorvekPhysics::ConvertShapeForKind(3, mesh);
    EXPECT_TRUE(dynamic_cast<const hkpStorageExtendedMeshShape*>(stored));
    stored->removeReference();
    mesh->removeReference();

    // The same conversions are now checked through files: one XML floor is saved for two kinds and
    // loaded back as bodies.
    WriteFloor("floor.hk.xml");
    ASSERT_TRUE(MorvekPhysicsWorld_Havok::SavePackfile("floor.hk.xml", "Mac/kind3.hkx", 3, nullptr));
    ASSERT_TRUE(MorvekPhysicsWorld_Havok::SavePackfile("floor.hk.xml", "Mac/kind2.hkx", 2, nullptr));
    for (const Case& c : {Case{3, "storage extended mesh"}, Case{2, "simple mesh"}}) {
        const std::string name = "kind" + std::to_string(c.kind) + ".hkx";
        std::vector<MorvekPhysicsEntity_Havok*> made;
        ASSERT_TRUE(world->AddLoadedPhysicsData(0, name.c_str(), &made, nullptr, false)) << name;
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(MeshUnderTree(made[0]->GetRigidBody()->getShape()), c.mesh) << name;
        delete made[0];
    }
}

TEST_F(PackfileTest, BrokenFilesGiveNoBodiesAndAMessage)
{
    // The text breaks off inside a vector and leaves its outer elements open, so the parser has no
    // complete object to return.
    std::ofstream("Mac/broken.hk.xml") << "<?xml version=\"1.0\" encoding=\"ascii\"?>\n<hkpackfile classversion=\"5\">"
                                          "<hksection name=\"__data__\"><hkobject name=\"#0001\" class=\"hkpBoxShape\">"
                                          "<hkparam name=\"halfExtents\">(1 2</hkparam>";
    std::ofstream("Mac/junk.hkx") << std::string(100, '\x57');
    for (const char* name : {"broken.hk.xml", "junk.hkx"}) {
        Packfile* packfile = MorvekPhysicsWorld_Havok::LoadPackfile(name);
        // A file that opens but cannot be parsed gives a packfile with a null root, unlike a file
        // that is not found, which gives null. Callers must test both pointers, and the packfile
        // still has to be released.
        ASSERT_NE(packfile, nullptr) << name;  // the file opened
        EXPECT_EQ(packfile->root, nullptr) << name;
        MorvekPhysicsWorld_Havok::ReleasePackfile(packfile);
        std::vector<MorvekPhysicsEntity_Havok*> made;
        EXPECT_FALSE(world->AddLoadedPhysicsData(0, name, &made, nullptr, false)) << name;
        EXPECT_TRUE(made.empty());
    }
    const std::string bytes(64, '\0');
    // Starting at 9 makes the later check for 0 prove that the call wrote the flag.
    uint8_t flag = 9;
    Packfile* fromMemory = MorvekPhysicsWorld_Havok::LoadPackfileFromMemory(bytes.data(), bytes.size(), "x.hkx", &flag);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->root, nullptr);
    EXPECT_EQ(flag, 0);
    MorvekPhysicsWorld_Havok::ReleasePackfile(fromMemory);
    EXPECT_FALSE(world->AddLoadedPhysicsData(0, nullptr, nullptr, nullptr, false));  // neither name nor key
}

} // namespace
