// Character proxies of their bones' bodies and the drive of proxy nodes
// from bodies, on real physics bodies.
#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "animation/gamelayer/AnimationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "DMMNode.h"
#include "DMMObject.h"

#include <cmath>
#include <string>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr uint32_t kAttrProxyKind = 0xE8C4EA4E;

// The order counts. The place of each bone is at the same index in kListAAt, and the reset test
// hands its bodies to ResetPuppet in this order.
const char* const kListA[] = {"hips[0]", "spine[3]", "neck[2]", "lHand[0]", "rHand[0]", "lFoot[0]", "rFoot[0]"};
const Vec4 kListAAt[] = {Vec4(0, 1, 0), Vec4(0, 1.5f, 0), Vec4(0, 2, 0), Vec4(-0.6f, 1.4f, 0.1f), Vec4(0.6f, 1.4f, 0.1f),
                         Vec4(-0.2f, 0.2f, 0.2f), Vec4(0.2f, 0.2f, -0.2f)};
const char* const kListB[] = {"spine[0]", "spine[3]",  "neck[2]",   "lLowerArm[0]", "rLowerArm[0]", "lLowerLeg[0]",
                              "rLowerLeg[0]", "Tail[3]", "Tail[2]", "Tail[1]", "lThumb[0]", "rThumb[0]",
                              "lIndex[0]", "rIndex[0]", "lRing[0]", "rRing[0]"};

// Runs before each test of the fixture and hands over the same static tables every time.
void RegisterProxyKindTag()
{
    static Def::AttribTagSpec tags[] = {
        {kAttrProxyKind, nullptr, Def::DT_INT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm proxy kind"), "dmm proxy kind", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

class DMMProxyDriveTest : public DMMPhysicsFixture {
protected:
    void SetUp() override
    {
        DMMPhysicsFixture::SetUp();
        RegisterProxyKindTag();
        // Character creates animation components through this global, so it has to exist before a
        // test body runs.
        Morvek::gpAnimationManager = new Morvek::AnimationManager;
    }
    void TearDown() override
    {
        // The destruction manager goes first, while the animation and physics components its own
        // components work with are still there. The base class resets it again, which then does
        // nothing.
        mManager.reset();
        Morvek::gpDMMManager = nullptr;
        delete Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = nullptr;
        DMMPhysicsFixture::TearDown();
    }
    // A character whose bones have small box bodies; the bone named `missing` has none.
    DMMComp* Character(const char* name, int kind, bool listB, const char* missing = nullptr)
    {
        const Morvek::RenID ren = Breakable(name, 0.0f, nullptr);
        Morvek::RenAttribSetInt(ren, kAttrProxyKind, kind);
        // The component starts without bodies because GivePhysics files each body under id 0,
        // while the bones here need ids of their own.
        Morvek::PhysicsComp* physics = GivePhysics(ren, {});
        const int count = listB ? 16 : 7;
        for (int i = 0; i < count; ++i) {
            const char* bone = listB ? kListB[i] : kListA[i];
            if (missing && std::string(bone) == missing)
                continue;
            MorvekPhysics::BoxShapeDesc box;
            box.halfExtents = {0.1f, 0.1f, 0.1f};
            // The bones of list B stand half a unit apart in a row. With boxes 0.2 wide, none of
            // them touch.
            const Vec4 at = listB ? Vec4(float(i) * 0.5f, 1.0f, 0.0f) : kListAAt[i];
            MorvekPhysicsEntity_Base* body = world->CreateBoxBody(false, box, at);
            // The hash of the bone's name serves as the body's id, and GetEntityForBodyId finds
            // the body by it. A skipped bone therefore has no body to be found.
            physics->bodies.push_back({body, NameCrc(bone), -1, 1});
            body->SetCollisionTypeCountData(physics->typeCounts);
        }
        Morvek::gpAnimationManager->CreateAnimationComp(ren, 0);
        // A character is asked for with the third argument; the rigid proxies further down pass
        // true as the second instead.
        DMMComp* comp = Manager().CreateComp(ren, false, true, false);
        EXPECT_NE(comp, nullptr);
        if (comp)
            Manager().EnsureCompReady(comp, false);
        // The component is looked up again instead of returned, because getting it ready can fail
        // and remove it. The caller then gets null and not a pointer to something gone.
        return Manager().FindComp(ren);
    }
    static void Place(MorvekPhysicsEntity_Base* body, const Vec4& at)
    {
        Mat44 m;
        m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
        dynamic_cast<MorvekPhysicsEntity_Havok*>(body)->PlaceAt(m);
    }
};

// The entity asks for a kind, but the bodies decide whether it can be had: a puppet lacking one
// bone falls back to kind 2, a single box of 8 nodes and 5 tets. Kind 1 makes such a box for each
// bone, so the 16 bones of list B give 128 nodes and 80 tets.
TEST_F(DMMProxyDriveTest, ACharactersProxyShapeFollowsItsKindAndItsBones)
{
    struct Case {
        const char* what;
        int kind;
        bool listB;
        const char* missing;
        int finalKind;
        uint32_t nodes, tets;
    };
    const Case cases[] = {
        {"puppet", 0, false, nullptr, 0, 21, 10},
        {"puppet without its left hand", 0, false, "lHand[0]", 2, 8, 5},
        {"a box per bone of list B", 1, true, nullptr, 1, 128, 80},
        {"one box", 2, false, nullptr, 2, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DMMComp* comp = Character(c.what, c.kind, c.listB, c.missing);
        ASSERT_NE(comp, nullptr);
        ASSERT_NE(comp->mObject, nullptr);
        EXPECT_EQ(comp->mProxyKind, c.finalKind);
        EXPECT_EQ(comp->mObject->GetNumNodes(), c.nodes);
        EXPECT_EQ(comp->mObject->GetNumTets(), c.tets);
        EXPECT_TRUE(comp->HasFlags(Morvek::kDMMCharacterProxy));
        EXPECT_TRUE(comp->IsProxyKind());
        // The object must point back to its component, so that code holding only the object can
        // find the owner.
        EXPECT_EQ(comp->mObject->GetUserData(), comp);
    }
}

// The kit refuses the memory of a character's object: that character goes
// without a proxy, the refusal is reported once however often it comes, no
// component of it is left for the frame to use, and the next character, with
// memory given again, gets its puppet.
bool RefuseObjects(size_t, size_t, const char* tag) { return std::string(tag) != "Object"; }

// Two characters of different kinds are refused in a row, so the single report is shown to hold
// across both. The first character is made before the refusals and the last after them, to show
// that neither is disturbed.
TEST_F(DMMProxyDriveTest, ACharacterWhoseObjectTheKitRefusesGoesWithoutAProxyReportedOnce)
{
    DMMComp* first = Character("first", 0, false);
    ASSERT_TRUE(first && first->mObject);
    Pixelux::DMM* kit = Manager().mKit;
    ASSERT_NE(kit, nullptr);
    const Pixelux::MallocTestFunction saved = kit->GetMallocTest();
    // From here until the old function is put back, the test uses nothing that could return early.
    // Otherwise the kit would go on refusing objects and standard error would stay captured.
    kit->SetMallocTest(RefuseObjects);
    testing::internal::CaptureStderr();
    DMMComp* refused = Character("refused", 0, false);
    DMMComp* again = Character("refused again", 2, false);
    const std::string said = testing::internal::GetCapturedStderr();
    kit->SetMallocTest(saved);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(again, nullptr);
    size_t reports = 0;
    // Counts the reports by searching on from one character past each match, until none is found.
    for (size_t at = said.find("no room for the proxy of a character"); at != std::string::npos;
         at = said.find("no room for the proxy of a character", at + 1))
        ++reports;
    // When the test is repeated in the same process the report has already been made, so later
    // runs expect none.
    static bool firstRun = true;  // the report is once a process
    EXPECT_EQ(reports, firstRun ? 1u : 0u) << said;
    firstRun = false;

    // The frame drives what is left: the first character's puppet.
    first->mObject->ClearObjectState(Pixelux::kObjectDeactivated);
    // This goes over the components the manager still has. One left behind without an object would
    // be met here.
    Manager().PrePhysics();
    DMMComp* later = Character("later", 0, false);
    ASSERT_TRUE(later && later->mObject);
    EXPECT_EQ(later->mObject->GetNumTets(), 10u);
    EXPECT_EQ(Manager().FindComp(first->mRenID), first);
}

// Three drives show the three ways a puppet is moved: the first resets it, the second places its
// nodes outright, and the third drives them over the step. The order matters, since each drive
// depends on the state the one before left.
TEST_F(DMMProxyDriveTest, ThePuppetIsPlacedByItsFirstDriveThenMovedAndAResetLeavesItAtRest)
{
    DMMComp* comp = Character("walker", 0, false);
    ASSERT_TRUE(comp && comp->mObject);
    comp->mObject->ClearObjectState(Pixelux::kObjectDeactivated);
    comp->mFlags |= Morvek::kDMMFirstPuppetDrive;
    Morvek::PhysicsComp* physics = comp->mPhysicsComp;
    ASSERT_NE(physics, nullptr);
    MorvekPhysicsEntity_Base* hips = physics->GetEntityForBodyId(NameCrc("hips[0]"));
    ASSERT_NE(hips, nullptr);
    // A reference to the live node, so each later GetPos shows where it is by then, while restX
    // keeps a copy of the starting place.
    const Pixelux::Node& first = comp->mObject->BeginNodes()[0];
    const float restX = first.GetPos().x;
    // A component starts as if its bones came from the physical character:
    // the first drive finds them changed and resets, placing every node.
    comp->DriveProxyNodes(Mat44(), nullptr, 0, 1.0f / 60.0f);
    // The hips have not moved, so the reset leaves the node where it was. The first-drive flag
    // outlives the reset and is used up by the next drive.
    EXPECT_NEAR(first.GetPos().x, restX, 1e-4f);
    EXPECT_TRUE(comp->HasFlags(Morvek::kDMMFirstPuppetDrive));

    Place(hips, Vec4(1, 1, 0));  // a unit to the right
    comp->DriveProxyNodes(Mat44(), nullptr, 0, 1.0f / 60.0f);
    // The full unit is covered at once and the node is not marked as driven, which tells placing
    // from moving.
    EXPECT_NEAR(first.GetPos().x, restX + 1.0f, 1e-4f) << "placed";
    EXPECT_FALSE(comp->HasFlags(Morvek::kDMMFirstPuppetDrive));
    EXPECT_FALSE(first.IsDriven());

    Place(hips, Vec4(2, 1, 0));
    comp->DriveProxyNodes(Mat44(), nullptr, 0, 1.0f / 60.0f);
    EXPECT_TRUE(first.IsDriven()) << "moved toward the target over the step";

    // The bodies are gathered in the order of kListA, one for each puppet bone, with the hips
    // first.
    MorvekPhysicsEntity_Base* bodies[Morvek::kDMMPuppetBoneCount];
    for (int i = 0; i < Morvek::kDMMPuppetBoneCount; ++i)
        bodies[i] = physics->GetEntityForBodyId(NameCrc(kListA[i]));
    comp->ResetPuppet(Morvek::kDMMPuppetBoneCount, bodies);
    for (const Pixelux::Node* n = comp->mObject->BeginNodes(); n != comp->mObject->EndNodes(); ++n) {
        EXPECT_EQ(n->GetVel().x, 0.0f);
        EXPECT_EQ(n->GetVel().y, 0.0f);
    }
    // The reset puts the node at its body's present place, two units from the start, and does not
    // leave it part of the way there.
    EXPECT_NEAR(first.GetPos().x, restX + 2.0f, 1e-4f);
}

// An object proxy of a sphere moving fast along x.
TEST_F(DMMProxyDriveTest, RigidDrivesClampFastNodesAndStopAfterAFracture)
{
    MorvekPhysicsEntity_Base* ball = world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, Vec4(0, 0, 0));
    const Morvek::RenID ren = Breakable("ball", 0.0f, nullptr);
    GivePhysics(ren, {ball});
    DMMComp* comp = Manager().CreateComp(ren, true, false, false);
    ASSERT_TRUE(comp && Manager().EnsureCompReady(comp, false) && comp->mObject);
    dynamic_cast<MorvekPhysicsEntity_Havok*>(ball)->GetRigidBody()->setLinearVelocity(hkVector4(200, 0, 0));
    std::vector<unsigned char> buffer(Morvek::kDMMScratchpadSize + 16);
    // The scratchpad has to start at a multiple of 16, so the address is rounded up: one ending in
    // 8 moves on by 8 bytes. At most 15 bytes are skipped, which the 16 extra bytes of the buffer
    // cover.
    void* scratch = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(buffer.data()) + 15) & ~uintptr_t(15));
    Mat44 moved;
    moved.m[3][0] = 0.5f;
    struct Case {
        const char* what;
        bool buffer;
        float speed;  // of every node afterwards
    };
    // With the scratchpad the nodes take the body's velocity, cut from 200 to 100. Node by node
    // they are placed with no velocity. That case comes second, so the zero has to replace the 100
    // left by the first.
    const Case cases[] = {{"with the scratchpad", true, 100.0f}, {"node by node", false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comp->DriveRigidProxyNodes(moved, c.buffer ? scratch : nullptr, uint32_t(Morvek::kDMMScratchpadSize));
        for (const Pixelux::Node* n = comp->mObject->BeginNodes(); n != comp->mObject->EndNodes(); ++n) {
            const Pixelux::Vector& v = n->GetVel();
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-2f);
        }
        // Both ways put the nodes in the same place: the centre at 0.5 less 0.8 gives -0.3.
        EXPECT_NEAR(comp->mObject->BeginNodes()->GetPos().x, 0.5f - 0.8f, 1e-4f);
    }
    // More nodes than its mesh had: no longer driven, but its box follows the nodes.
    comp->mNodeCount += 1;
    moved.m[3][0] = 5.0f;
    // The box is emptied first, so the value checked below must come from this drive. The nodes
    // stay around 0.5 although the matrix says 5, and the box reaches 0.5 + 0.8 = 1.3.
    comp->mWorldBox = VintraMath::BoundingBox();
    comp->DriveRigidProxyNodes(moved, scratch, uint32_t(Morvek::kDMMScratchpadSize));
    EXPECT_NEAR(comp->mObject->BeginNodes()->GetPos().x, 0.5f - 0.8f, 1e-4f);
    EXPECT_NEAR(comp->mWorldBox.max.x, 0.5f + 0.8f, 1e-4f);
    // The true count is put back, so that the component matches its object again before teardown.
    comp->mNodeCount -= 1;
}

// At 3 units a second and a step of 1/60 s, the body moves 0.05. Twice that plus the margin of
// 0.01 takes the leading side from 0.5 to 0.61, while the trailing side and the other axes get
// only the margin.
TEST_F(DMMProxyDriveTest, AProxysBoxReachesTwiceItsMoveAheadAndAHundredthElsewhere)
{
    MorvekPhysics::BoxShapeDesc box;
    box.halfExtents = {0.5f, 0.5f, 0.5f};
    MorvekPhysicsEntity_Base* body = world->CreateBoxBody(false, box, Vec4(0, 0, 0));
    const Morvek::RenID ren = Breakable("box", 0.0f, nullptr);
    GivePhysics(ren, {body});
    DMMComp* comp = Manager().CreateComp(ren, true, false, false);
    ASSERT_TRUE(comp && Manager().EnsureCompReady(comp, false));
    dynamic_cast<MorvekPhysicsEntity_Havok*>(body)->GetRigidBody()->setLinearVelocity(hkVector4(3, 0, 0));
    comp->UpdateProxyBounds();
    const float dt = log.frameTime;
    EXPECT_NEAR(comp->mWorldBox.max.x, 0.5f + 0.01f + 2.0f * 3.0f * dt, 1e-4f);
    EXPECT_NEAR(comp->mWorldBox.min.x, -0.5f - 0.01f, 1e-4f);
    EXPECT_NEAR(comp->mWorldBox.max.y, 0.5f + 0.01f, 1e-4f);
    EXPECT_NEAR(comp->mWorldBox.min.z, -0.5f - 0.01f, 1e-4f);
    // The two sort nodes hold the low and the high end of the box, keyed by x and then z. They are
    // copies of the box's values, so the comparison is exact.
    EXPECT_EQ(comp->mSortNodes[0].key[0], comp->mWorldBox.min.x);
    EXPECT_EQ(comp->mSortNodes[1].key[1], comp->mWorldBox.max.z);
    // The low three bits tell the ends apart: 5 for the low end and 6 for the high one. The higher
    // bits are masked out because they are not part of this check.
    EXPECT_EQ(comp->mSortNodes[0].flags & 0x7u, 0x5u);
    EXPECT_EQ(comp->mSortNodes[1].flags & 0x7u, 0x6u);
}

// A fixed body cannot follow the proxy's pose a unit away: it strays, unless
// the ray check hit this frame.
TEST_F(DMMProxyDriveTest, ATakeoverEndsWhenTheBodyStraysUnlessARayHitCameThisFrame)
{
    MorvekPhysicsEntity_Base* post = world->CreateSphereBody(true, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, Vec4(0, 0, 0));
    const Morvek::RenID ren = Breakable("post", 0.0f, nullptr);
    GivePhysics(ren, {post});
    DMMComp* comp = Manager().CreateComp(ren, true, false, false);
    ASSERT_TRUE(comp && Manager().EnsureCompReady(comp, false) && comp->mObject);
    std::vector<Pixelux::Vector> shifted;
    for (const Pixelux::Node* n = comp->mObject->BeginNodes(); n != comp->mObject->EndNodes(); ++n)
        shifted.push_back(Pixelux::Vector{n->GetPos().x + 1.0f, n->GetPos().y, n->GetPos().z, 0.0f});
    // Moving the nodes a unit away from the fixed post creates the gap between the proxy's pose
    // and the body that counts as straying.
    comp->mObject->SetNodePositions(comp->mObject->BeginNodes(), comp->mObject->EndNodes(), shifted.data());
    struct Case {
        const char* what;
        bool hit;
        bool ended;
    };
    // The case with the hit comes first because it must leave the takeover running despite the
    // gap; the second has the same gap and no hit, so only the hit can make the difference.
    const Case cases[] = {{"a fresh hit", true, false}, {"no hit", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a takeover under way and both flags clear, so nothing the case
        // before it set can decide the result.
        comp->mTakeoverFrames = 4;
        comp->mFlags2 &= ~(Morvek::kDMM2TakeoverRequested | Morvek::kDMM2NoTakeover);
        if (c.hit)
            comp->mFlags2 |= Morvek::kDMM2TakeoverRequested;
        comp->UpdateProxyTakeover();
        // A takeover that ends by straying brings its frame count to zero and also sets the flag
        // against another one. A takeover that goes on must do neither.
        EXPECT_EQ(comp->mTakeoverFrames == 0, c.ended);
        EXPECT_EQ((comp->mFlags2 & Morvek::kDMM2NoTakeover) != 0, c.ended) << "ended by straying";
        // The request is used up by the update whether or not it saved the takeover, so a hit has
        // to come again to protect the next one.
        EXPECT_EQ(comp->mFlags2 & Morvek::kDMM2TakeoverRequested, 0u) << "the hit lives one think";
    }
}

} // namespace
} // namespace DMMTest
