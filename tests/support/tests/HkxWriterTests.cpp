// Physics packfiles from descriptions: what a described room reads back as in
// every format, descriptions that are refused, files written whole or not at
// all, and the hkxwrite tool on the demo's crate.
#include "tests/support/HkxWriter.h"

#include "hkpConstraintInstance.h"
#include "hkpConvexShapes.h"
#include "hkpSpringAction.h"
#include "hkpJointConstraints.h"
#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The numbers here are the source of the expectations in the read-back test, so change both
// together. Bodies and joints belong to the system line above them, yet a joint may name a body of
// an earlier system, as the rope does with the ball. Joint points are given in world space: the
// hinge's pivot at x 1.5 is the edge of a door centred at x 2 with a half width of 0.5.
const char* const kRoom = R"(# a floor, a ball and a door
system room
body floor box 5 0.5 5 at 0 -0.5 0 motion fixed
body ball sphere 0.5 at 0 2 0 mass 2 friction 0.3   # the ball
body lamp box 0.2 0.2 0.2 shifted 0 0.5 0 at 1 0 0 motion keyframed
body door box 0.5 1 0.05 at 2 1 0 mass 10 motion thinbox filter 0x80001f03
hinge door-hinge door floor pivot 1.5 1 0 axis 0 1 0 limits -90 15
system loose
body post capsule 0 0 0 0 2 0 0.1 at -3 0 0 motion keyframed turn 0 0 1 90
ballsocket hook post world pivot -3 2 0
spring rope ball post 0 2.5 0 -3 2 0
)";

// Gives each test an empty folder and the helpers to read back what was written there.
class HkxWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Within one process the tests run in turn, and TearDown removes the folder
        // before the next one starts.
        m_folder = fs::path(::testing::TempDir()) / ("hkxwrite-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Loads a file with the reader its name asks for.
    std::unique_ptr<hkPackfileReader> load(const fs::path& path)
    {
        std::unique_ptr<hkPackfileReader> reader;
        // The name alone decides the reader. Both binary byte orders go to the same reader, which
        // has to tell them apart from the file itself.
        if (HkxWriter::FormatForName(path.string()) == HkxWriter::Format::kXml)
            reader = std::make_unique<hkXmlPackfileReader>();
        else
            reader = std::make_unique<hkBinaryPackfileReader>();
        hkIstream stream(path.c_str());
        // These are EXPECT checks because ASSERT returns without a value and cannot be used in a
        // function that returns one. After a failure the reader still comes back, so callers check
        // the physics data for null.
        EXPECT_TRUE(stream.isOk()) << path;
        EXPECT_EQ(reader->loadEntireFile(stream.getStreamReader(), path.c_str()), HK_SUCCESS) << reader->getMessage();
        return reader;
    }

    static hkpPhysicsData* physicsData(const hkPackfileReader& reader)
    {
        auto* root = static_cast<hkRootLevelContainer*>(reader.getContents("hkRootLevelContainer"));
        // Null when the file has no root container or the root has no physics data. The casts are
        // unchecked and rest on the type names asked for.
        return root ? static_cast<hkpPhysicsData*>(root->findObjectByType("hkpPhysicsData")) : nullptr;
    }

    static std::string contents(const fs::path& path)
    {
        // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an
        // empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_folder;
};

// A world point seen from a body: where the body's transform puts its local point.
hkVector4 inWorld(const hkpRigidBody* body, const hkVector4& local)
{
    hkVector4 out;
    body->getTransform().transformPosition(local, out);
    return out;
}

} // namespace

// One described scene is written in three formats and each file must give the same values back, so
// a fault in a single format shows up under that file's name in the trace.
TEST_F(HkxWriterTest, DescribedRoomReadsBackInEveryFormat)
{
    HkxWriter::Scene scene;
    std::string error;
    ASSERT_TRUE(HkxWriter::Describe(kRoom, scene, error)) << error;
    // The names matter: load picks its reader by them, so the XML file needs its .xml ending.
    const std::pair<const char*, HkxWriter::Format> files[] = {{"room.hkx", HkxWriter::Format::kBinary},
                                                               {"room-be.hkx", HkxWriter::Format::kBinaryBigEndian},
                                                               {"room.hk.xml", HkxWriter::Format::kXml}};
    for (const auto& [name, format] : files) {
        SCOPED_TRACE(name);
        const fs::path path = m_folder / name;
        ASSERT_TRUE(HkxWriter::Write(scene.root, path.string(), format, error)) << error;
        // No temporary file may stay behind beside a finished one.
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
        auto reader = load(path);
        hkpPhysicsData* data = physicsData(*reader);
        ASSERT_NE(data, nullptr);
        // One system for each system line, in the order of the description.
        ASSERT_EQ(data->getPhysicsSystems().size(), 2u);
        EXPECT_EQ(data->getPhysicsSystems()[0]->getName(), "room");
        EXPECT_EQ(data->getPhysicsSystems()[1]->getName(), "loose");

        hkpRigidBody* floor = data->findRigidBodyByName("floor");
        hkpRigidBody* ball = data->findRigidBodyByName("ball");
        hkpRigidBody* door = data->findRigidBodyByName("door");
        hkpRigidBody* post = data->findRigidBodyByName("post");
        // Fatal, because the lines below dereference all four.
        ASSERT_TRUE(floor && ball && door && post);
        EXPECT_EQ(floor->getMotionType(), hkpMotion::MOTION_FIXED);
        EXPECT_EQ(ball->getMotionType(), hkpMotion::MOTION_DYNAMIC);
        EXPECT_EQ(ball->getMass(), 2.0f);
        // Exact on purpose. 0.3 has no exact binary form, so the XML text must carry enough digits
        // to give the same float again.
        EXPECT_EQ(ball->getFriction(), 0.3f);
        EXPECT_EQ(ball->getShape()->getType(), HK_SHAPE_SPHERE);
        // The lamp's box sits half a unit up within its body.
        hkpRigidBody* lamp = data->findRigidBodyByName("lamp");
        ASSERT_TRUE(lamp);
        // Fatal, because the cast below is only valid for this shape type.
        ASSERT_EQ(lamp->getShape()->getType(), HK_SHAPE_CONVEX_TRANSLATE);
        const auto* shifted = static_cast<const hkpConvexTranslateShape*>(lamp->getShape());
        EXPECT_EQ(shifted->getChildShape()->getType(), HK_SHAPE_BOX);
        EXPECT_FLOAT_EQ(shifted->getTranslation()(1), 0.5f);
        // The shift belongs to the shape, so the body's own origin stays at x 1.
        EXPECT_FLOAT_EQ(inWorld(lamp, hkVector4(0, 0, 0))(0), 1.0f);
        // Thin box is a motion type of its own, and such a body must still count as dynamic.
        EXPECT_EQ(door->getMotionType(), hkpMotion::MOTION_THIN_BOX_INERTIA);
        EXPECT_TRUE(door->isDynamic());
        // The top bit is set, so the value only fits an unsigned 32-bit field.
        EXPECT_EQ(door->getCollisionFilterInfo(), 0x80001f03u);
        EXPECT_EQ(post->getMotionType(), hkpMotion::MOTION_KEYFRAMED);
        // The post lies along x after its quarter turn about z.
        EXPECT_NEAR(inWorld(post, hkVector4(0, 2, 0))(0), -5.0f, 1e-5f);

        // Joints hold the world-space points the description gives, in each body's own space.
        const auto& room = data->getPhysicsSystems()[0]->getConstraints();
        ASSERT_EQ(room.size(), 1u);
        EXPECT_STREQ(room[0]->getName(), "door-hinge");
        // The body named first in the joint's line becomes A, the second B.
        EXPECT_EQ(room[0]->getRigidBodyA(), door);
        EXPECT_EQ(room[0]->getRigidBodyB(), floor);
        ASSERT_EQ(room[0]->getData()->getType(), hkpConstraintData::CONSTRAINT_TYPE_LIMITEDHINGE);
        const auto* hinge = static_cast<const hkpLimitedHingeConstraintData*>(room[0]->getData());
        // The door is centred at (2, 1, 0), so its local pivot is (-0.5, 0, 0); the floor at (0,
        // -0.5, 0) holds (1.5, 1.5, 0). Mapping both back to world space must give the one
        // described point.
        EXPECT_NEAR(inWorld(door, hinge->m_pivotA)(0), 1.5f, 1e-6f);
        EXPECT_NEAR(inWorld(floor, hinge->m_pivotB)(1), 1.0f, 1e-6f);
        // The description takes degrees and the constraint holds radians: -90 is -pi/2 and 15 is
        // pi/12.
        EXPECT_NEAR(hinge->getMinAngularLimit(), -1.5707964f, 1e-6f);
        EXPECT_NEAR(hinge->getMaxAngularLimit(), 0.2617994f, 1e-6f);
        const auto& loose = data->getPhysicsSystems()[1]->getConstraints();
        ASSERT_EQ(loose.size(), 2u);
        EXPECT_EQ(loose[0]->getRigidBodyB(), nullptr);  // held to the world
        const auto* hook = static_cast<const hkpBallAndSocketConstraintData*>(loose[0]->getData());
        // The post is turned a quarter about z and stands at x -3, so the world point (-3, 2, 0)
        // is (2, 0, 0) in its own space. A pivot stored without undoing the turn would miss x -3
        // here.
        EXPECT_NEAR(inWorld(post, hook->m_pivotA)(0), -3.0f, 1e-5f);
        // With no second body, pivot B stays in world space and is compared directly.
        EXPECT_NEAR(hook->m_pivotB(1), 2.0f, 1e-6f);
        ASSERT_EQ(loose[1]->getData()->getType(), hkpConstraintData::CONSTRAINT_TYPE_STIFFSPRING);
        // The length is the distance between the rope's two points, (0, 2.5, 0) and (-3, 2, 0):
        // the square root of 9.25, about 3.04.
        EXPECT_NEAR(static_cast<const hkpStiffSpringConstraintData*>(loose[1]->getData())->getSpringLength(),
                    std::sqrt(9.0f + 0.25f), 1e-5f);
    }
}

// Each description has one fault, and Describe must return false with a message that names it.
TEST_F(HkxWriterTest, FaultyDescriptionsAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The expected text is a fragment of the message, and some rows include the line number to pin
    // it down. The values sit just past what is allowed: radius 0, a box with two sizes, a filter
    // of 0x100000000, which is one more than 32 bits hold, and limits whose lower end lies above
    // the upper.
    const Case cases[] = {
        {"body a sphere 1\nbody a sphere 1\n", "line 2: body \"a\" is named twice"},
        {"body world sphere 1\n", "named \"world\""},
        {"crate a\n", "line 1: unknown keyword \"crate\""},
        {"body a sphere 0\n", "no shape \"sphere\""},
        {"body a box 1 1\n", "no shape \"box\""},
        {"body a cone 1\n", "no shape \"cone\""},
        {"body a sphere 1 mass -2\n", "bad setting \"mass\""},
        {"body a sphere 1 motion floating\n", "bad setting \"motion\""},
        {"body a sphere 1 at 1 2 x\n", "bad setting \"at\""},
        {"body a sphere 1 shifted 0 x 0\n", "bad setting \"shifted\""},
        {"body a sphere 1 filter 0x100000000\n", "bad setting \"filter\""},
        {"body a sphere 1\nhinge h a b pivot 0 0 0 axis 0 1 0\n", "line 2: no body \"b\""},
        {"body a sphere 1\nhinge h a world pivot 0 0 0 axis 0 0 0\n", "takes an axis"},
        {"body a sphere 1\nhinge h a world pivot 0 0 0 axis 0 1 0 limits 5 -5\n", "takes limits"},
        {"body a sphere 1\nballsocket h a a pivot 0 0 0\n", "joins a body to itself"},
        {"body a sphere 1\nspring s a world 0 0 0\n", "takes two points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh scene and message for each case, so that a body or an error from the row before
        // cannot affect the result.
        HkxWriter::Scene scene;
        std::string error;
        EXPECT_FALSE(HkxWriter::Describe(c.text, scene, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Writes a good file, then makes a second write to the same path fail and compares the bytes.
TEST_F(HkxWriterTest, AFailedWriteLeavesTheOldFileWhole)
{
    const fs::path path = m_folder / "kept.hkx";
    // Declared before the bad scene and so destroyed after it, which keeps the body alive for as
    // long as the bad scene's action refers to it.
    HkxWriter::Scene good;
    std::string error;
    ASSERT_TRUE(HkxWriter::Describe("body a sphere 1\n", good, error));
    ASSERT_TRUE(HkxWriter::Write(good.root, path.string(), HkxWriter::Format::kBinary, error)) << error;
    const std::string before = contents(path);

    // A root holding an object without a packfile form cannot be written.
    HkxWriter::Scene bad;
    auto* lone = new hkpPhysicsSystem;
    bad.root.add("Lone System", "hkpPhysicsSystem", lone);
    // The action needs a real body, and the good scene already has one. An empty root gives null
    // and stops the test at the next check.
    hkpRigidBody* body = good.root.getNamedVariants().empty() ? nullptr
        : static_cast<hkpPhysicsData*>(good.root.findObjectByType("hkpPhysicsData"))->findRigidBodyByName("a");
    ASSERT_NE(body, nullptr);
    auto* unwritable = new hkpSpringAction(body, nullptr);
    lone->addAction(unwritable);
    // The test drops the references it got from new, leaving the system to hold the action and the
    // root to hold the system. Each is released only after its new holder has it.
    unwritable->removeReference();
    lone->removeReference();
    EXPECT_FALSE(HkxWriter::Write(bad.root, path.string(), HkxWriter::Format::kBinary, error));
    EXPECT_NE(error.find("no packfile form"), std::string::npos) << error;
    // Byte for byte, so a file cut short or partly overwritten would be noticed as well as a
    // missing one.
    EXPECT_EQ(contents(path), before);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    // A folder where the file should be cannot be replaced.
    fs::create_directories(m_folder / "taken.hkx");
    // Here the scene is good and only the target is at fault, so the failure comes from putting
    // the file in place. The temporary file must be gone in this case too.
    EXPECT_FALSE(HkxWriter::Write(good.root, (m_folder / "taken.hkx").string(), HkxWriter::Format::kBinary, error));
    EXPECT_FALSE(fs::exists(m_folder / "taken.hkx.tmp"));
}

// Runs the built program through the shell, with its path and the demo folder supplied as macros
// by the build.
TEST_F(HkxWriterTest, ToolWritesTheDemoCrateAndRefusesABadDescription)
{
    const fs::path crate = m_folder / "crate.hkx";
    const std::string command = std::string(QO_HKXWRITE) + " " + QO_DEMO_PHYSICS + "/crate.hkdesc " + crate.string();
    // Zero means that the shell ran the tool and the tool reported success. Fatal, because the
    // output is loaded next.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto reader = load(crate);
    hkpPhysicsData* data = physicsData(*reader);
    ASSERT_NE(data, nullptr);
    hkpRigidBody* body = data->findRigidBodyByName("crate");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getShape()->getType(), HK_SHAPE_BOX);
    EXPECT_TRUE(body->isDynamic());
    EXPECT_GT(body->getMass(), 0.0f);

    const fs::path bad = m_folder / "bad.hkdesc";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(bad) << "body a sphere -1\n";
    const fs::path out = m_folder / "bad.hk.xml";
    // The tool's complaint is expected here and is kept out of the test output.
    const std::string refused = std::string(QO_HKXWRITE) + " " + bad.string() + " " + out.string() + " 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0);
    // A refused description must not leave even an empty output file.
    EXPECT_FALSE(fs::exists(out));
}
