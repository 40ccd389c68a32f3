// One destructible object's operations and per-frame updates: anchors,
// collision groups, freezing under a grip, how broken it is, its view and
// group restore in the think, the break-down in the react, the carving
// volumes and the reaction to its entity being moved.
#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using DMMTest::DMMFrameFixture;
using Morvek::DMMComp;

constexpr uint32_t kAttrCarve = 0x8F61D296;
constexpr uint32_t kAttrAnchor = 0xDBDE210E;

// The tests that need these tags share one process, so the flag lets the group be registered once
// however many of them run. The tables are static because the registration is handed their
// addresses.
void RegisterVolumeTags()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static Def::AttribTagSpec tags[] = {
        {kAttrCarve, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrAnchor, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm volume test tags"), "dmm volume test tags", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

bool Anchored(const Pixelux::Node& node) { return (node.GetNodeState() & Morvek::kDMMNodeAnchored) != 0; }

class DMMObjectTest : public DMMFrameFixture {
protected:
    // Gives one entry per node, in node order, so that a test compares the whole object at once
    // and a failure shows which node differs.
    std::vector<bool> AnchorStates(const DMMComp* comp)
    {
        std::vector<bool> out;
        for (const Pixelux::Node* n = comp->mObject->BeginNodes(); n != comp->mObject->EndNodes(); ++n)
            out.push_back(Anchored(*n));
        return out;
    }
};

TEST_F(DMMObjectTest, DisablingAnchorsEveryNodeAndEnablingPutsBackExactlyTheRecordedAnchors)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // The record keeps one bit per node, lowest bit first, so the eight nodes of the cube fit in
    // its first byte.
    cube->mAnchoredNodes[0] = 0x05;   // nodes 0 and 2
    cube->SetDisabled(true);
    EXPECT_EQ(AnchorStates(cube), std::vector<bool>(8, true));
    cube->SetDisabled(false);
    EXPECT_EQ(AnchorStates(cube), (std::vector<bool>{true, false, true, false, false, false, false, false}));

    // The current value again does nothing, not even the anchors.
    cube->mObject->SetNodeStates(cube->mObject->BeginNodes(), cube->mObject->EndNodes(), Morvek::kDMMNodeAnchored);
    // The object is already enabled. Had this call gone through, the record would have freed six
    // of the eight nodes again, so the hand-set anchors still being there shows that it returned
    // early.
    cube->SetDisabled(false);
    EXPECT_EQ(AnchorStates(cube), std::vector<bool>(8, true));

    // Without a record every node goes free.
    jov_free(cube->mAnchoredNodes);
    // The calls below look at the record, and null is how they learn that there is none. A freed
    // pointer left here would be read.
    cube->mAnchoredNodes = nullptr;
    // Enabling only acts on a disabled object, so it has to be disabled again before the missing
    // record can matter.
    cube->SetDisabled(true);
    cube->SetDisabled(false);
    EXPECT_EQ(AnchorStates(cube), std::vector<bool>(8, false));
}

TEST_F(DMMObjectTest, ACollisionGroupSetsTheGroupAndCollideBitsOfItsKind)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Groups 1 to 4 each have bits of their own, while 0 and 7 show the values that other numbers
    // get. Group 4 collides with bit 0x2 alone, the group bit that 0 and 7 carry.
    struct Case {
        int group;
        uint32_t groupBits, collideBits;
    } const cases[] = {{1, 0, 0x1f}, {2, 0, 0}, {3, 0x1, 0x1f}, {4, 0x4, 0x2}, {0, 0x2, 0x20}, {7, 0x2, 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Both masks start with more bits than the cases expect, so a bit the call should clear
        // but leaves behind is noticed. For group 2 the collide bits must go from 0x7f down to 0.
        cube->mObject->SetGroupBits(0x1f);
        cube->mObject->SetCollideBits(0x7f);
        cube->SetCollisionGroup(c.group);
        EXPECT_EQ(cube->mObject->GetGroupNumber(), c.group);
        EXPECT_EQ(cube->mObject->GetGroupBits(), c.groupBits);
        EXPECT_EQ(cube->mObject->GetCollideBits(), c.collideBits);
    }
}

TEST_F(DMMObjectTest, AGripThawsTheObjectAndAFreezeMeanwhileIsRefused)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Pixelux::Object* object = cube->mObject;
    EXPECT_TRUE(object->GetObjectState() & Morvek::kDMMObjectFrozen);   // activation freezes
    // The mark is put on all nodes by hand, so that the test can see it taken off while the object
    // is held and put back afterwards.
    object->SetNodeStates(object->BeginNodes(), object->EndNodes(), Morvek::kDMMNodeGripHeld);
    cube->Unfreeze();
    cube->EnterHeld();
    EXPECT_TRUE(cube->IsHeld());
    EXPECT_FALSE(object->GetObjectState() & Morvek::kDMMObjectFrozen);
    EXPECT_FALSE(object->BeginNodes()->GetNodeState() & Morvek::kDMMNodeGripHeld);
    // The refusal covers both levels: neither the object nor its first node may become frozen
    // while the grip lasts.
    cube->Freeze();
    EXPECT_FALSE(object->GetObjectState() & Morvek::kDMMObjectFrozen);
    EXPECT_FALSE(object->BeginNodes()->GetNodeState() & Morvek::kDMMNodeFrozen);
    // Leaving the grip freezes the object and its nodes by itself, with no further call to Freeze.
    cube->LeaveHeld();
    EXPECT_FALSE(cube->IsHeld());
    EXPECT_TRUE(object->GetObjectState() & Morvek::kDMMObjectFrozen);
    EXPECT_TRUE(object->BeginNodes()->GetNodeState() & Morvek::kDMMNodeGripHeld);
    EXPECT_TRUE(object->BeginNodes()->GetNodeState() & Morvek::kDMMNodeFrozen);
}

// The progress is the nodes added since the mesh was loaded, divided by the room for more. With 40
// spare nodes and 10 added it is 10 / 40, or 25 percent; with 3 spare and 1 added it is 33. An
// object without spare nodes reports 0 rather than dividing by zero.
TEST_F(DMMObjectTest, TheProgressIsTheShareOfTheSpareNodesFracturingUsed)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    const uint32_t nodes = cube->mNodeCount;
    struct Case {
        uint32_t maxNodes, added;
        int percent;
    } const cases[] = {{nodes, 0, 0}, {nodes + 40, 0, 0}, {nodes + 40, 10, 25}, {nodes + 40, 40, 100}, {nodes + 3, 1, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxNodes << " " << c.added);
        cube->mMaxNodes = c.maxNodes;
        Pixelux::Object* stand = Manager().mScene->CreateObject(nodes + c.added, 1);
        for (uint32_t i = 0; i < nodes + c.added; ++i)
            stand->CreateNode({float(i), 0.0f, 0.0f, 0.0f});
        Pixelux::Object* own = cube->mObject;
        cube->mObject = stand;
        EXPECT_EQ(cube->GetProgressPercent(), c.percent);
        // The manager finds the component by its entity and must report the same share, as a
        // float.
        EXPECT_FLOAT_EQ(Manager().GetProgressPercent(cube->mRenID), float(c.percent));
        cube->mObject = own;
        Manager().mScene->DestroyObject(stand);
    }
    EXPECT_TRUE(Manager().HasDestructible(cube->mRenID));
    EXPECT_FALSE(Manager().HasDestructible(Morvek::kNoRen));
}

TEST_F(DMMObjectTest, TheThinkCountsAnObjectInNoSectorAsInViewAndRunsOnceMoreAfterItLeavesView)
{
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Activation leaves the object frozen, so these states are cleared first and its tets are free
    // to count as moving.
    cube->mObject->ClearObjectState(Pixelux::kObjectFrozen | Pixelux::kObjectAsleep);
    cube->Unfreeze();
    // Only the sector with bit 0x2 is visible. The mask 0x6 shares that bit and is in view, 0x1
    // does not and is out of view.
    log.visible = 0x2;
    Morvek::LocationComp* location = cube->mRen->location;
    struct Step {
        const char* what;
        uint64_t sectors;
        bool inView;
        bool moving;   // the moving tets were counted
    } const steps[] = {
        {"no sector", 0, true, true},
        {"a visible sector", 0x6, true, true},
        {"leaving view: one more full think", 0x1, false, true},
        {"out of view: only zeroed", 0x1, false, false},
    };
    // The steps run on one component and their order matters. The third still gets a full think
    // because the second left the in-view flag set; the third clears it, so the fourth only zeroes
    // the count.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        location->sectors.sectors = s.sectors;
        // A value the think has to overwrite on both paths, either with the object's count or with
        // zero.
        cube->mMovingTetCount = 99;
        cube->Think();
        EXPECT_EQ(cube->HasFlags(Morvek::kDMMInView), s.inView);
        EXPECT_EQ(cube->mMovingTetCount, s.moving ? cube->mObject->GetNumMovingTets() : 0u);
    }
}

// A frame of 0.016 s uses up a restore time of 0.01 s, so group 4 comes back. Of 0.02 s there
// remain 0.004 s, so group 100 stays for now. A configured group of -1 means there is nothing to
// go back to, and 100 stays for good.
TEST_F(DMMObjectTest, AFreshCollisionGroupGoesBackToTheConfiguredOneWhenItsTimeRunsOut)
{
    struct Case {
        int32_t configured;
        float restore;
        int group;
    } const cases[] = {{4, 0.01f, 4}, {4, 0.02f, 100}, {-1, 0.01f, 100}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.configured << " " << c.restore);
        DMMComp* cube = Cube("cube", 5.0f * float(n++));
        ASSERT_NE(cube, nullptr);
        Morvek::RenAttribSetInt(cube->mRenID, DMMTest::kAttrGroup, c.configured);
        cube->SetCollisionGroup(100);
        cube->mGroupRestoreTime = c.restore;
        log.frameTime = 0.016f;
        cube->Think();
        EXPECT_EQ(cube->mCollisionGroup, c.group);
        // The timer may be left running only where a restore is still to come; without a
        // configured group it must not stay positive.
        EXPECT_EQ(cube->mGroupRestoreTime > 0.0f, c.group == 100 && c.configured >= 0);
    }
}

// The threshold is turned into a whole percentage before it is compared: 0.504 becomes 50 and is
// reached by 50 of 100 spare nodes, 0.506 becomes 51 and is not. A negative threshold keeps the
// object from breaking down even at 100 percent.
TEST_F(DMMObjectTest, TheBreakDownStartsAtTheThresholdsRoundedProgressThenTargetsFadeAndLeaves)
{
    struct Case {
        float threshold;
        uint32_t added;   // of 100 spare nodes
        bool starts;
    } const cases[] = {{0.5f, 49, false}, {0.5f, 50, true}, {0.504f, 50, true}, {0.506f, 50, false}, {-1.0f, 100, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << " " << c.added);
        DMMComp* cube = Cube("cube", 5.0f * float(n++));
        ASSERT_NE(cube, nullptr);
        cube->mBreakThreshold = c.threshold;
        cube->mMaxNodes = cube->mNodeCount + 100;
        Pixelux::Object* stand = Manager().mScene->CreateObject(cube->mNodeCount + c.added, 1);
        for (uint32_t i = 0; i < cube->mNodeCount + c.added; ++i)
            stand->CreateNode({float(i), 0.0f, 0.0f, 0.0f});
        Pixelux::Object* own = cube->mObject;
        cube->mObject = stand;
        // React returns true when the object is to leave. The frame that starts the break-down
        // does not do that yet.
        EXPECT_FALSE(cube->React());
        cube->mObject = own;
        Manager().mScene->DestroyObject(stand);
        // A target time below -0.5 is read as no break-down begun; once one starts, the time is
        // zero or more.
        EXPECT_EQ(cube->mTargetTime > -0.5f, c.starts);
    }

    // Targets for 1 s, then a fade of 1 s with the alpha following the timer.
    DMMComp* cube = Cube("fading", 50.0f);
    ASSERT_NE(cube, nullptr);
    // Setting both timers by hand puts the object straight into the break-down, without going
    // through the threshold.
    cube->mTargetTime = cube->mFadeTimer = 1.0f;
    log.frameTime = 0.25f;
    std::vector<bool> leaves;
    for (int frame = 0; frame < 9; ++frame)
        leaves.push_back(cube->React());
    // Frames of 0.25 s use up the target second in four calls and the fade second in four more, so
    // the ninth call is the first to return true. A quarter is exact in binary, so no rounding
    // shifts that frame.
    EXPECT_EQ(leaves, (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(cube->mTargetTime, 0.0f);
}

TEST_F(DMMObjectTest, AVolumeThatCarvesAndAnchorsOnlyCarvesAndAnAnchoringVolumeRecordsItsNodes)
{
    RegisterVolumeTags();
    struct Case {
        const char* what;
        bool carve, anchor;
        uint32_t tetsLeft;
        uint8_t anchoredBits;
    } const cases[] = {
        {"carve and anchor", true, true, 4, 0},
        {"anchor", false, true, 5, 0x01},
        {"neither", false, false, 5, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x = 10.0f * float(n++);
        DMMComp* cube = Cube(c.what, x);
        ASSERT_NE(cube, nullptr);
        // The volume sits half a unit outside the cube's corner on each axis. Its box reaches node
        // 0 but not the neighbouring nodes, which lie a whole unit further along an edge.
        const Morvek::RenID volumeRen = Breakable("volume", x - 0.5f, nullptr);
        Morvek::RenAttribSetBoolean(volumeRen, kAttrCarve, c.carve);
        Morvek::RenAttribSetBoolean(volumeRen, kAttrAnchor, c.anchor);
        Morvek::RenGetRecord(volumeRen)->location->matrix.m[3][1] = -0.5f;
        Morvek::RenGetRecord(volumeRen)->location->matrix.m[3][2] = -0.5f;
        Morvek::VolumeComp volume(volumeRen);
        volume.SetShapeType(Morvek::kVolumeShapeBox);
        volume.SetExtents({1.2f, 1.2f, 1.2f, 0.0f});   // around node 0 only
        volume.SetEnabled(true);
        // The volume takes its place from the entity's matrix, so this has to follow the writes to
        // that matrix.
        volume.UpdateTransform();
        // The list holds the address of a local object. It is cleared before the volume goes out
        // of scope, or the cube would keep a dangling pointer.
        cube->mVolumes.push_back(&volume);
        // An empty record makes sure that a bit found afterwards was set by the volume.
        std::memset(cube->mAnchoredNodes, 0, 1);
        cube->ApplyCarveVolumes();
        cube->mVolumes.clear();
        // Node 0 belongs to the corner tet 0 only; the carve takes it.
        EXPECT_EQ(cube->mObject->GetNumTets(), c.tetsLeft);
        // When both flags are set carving wins: the tet goes, and node 0 is neither recorded nor
        // anchored. The record and the node's state have to agree in each case.
        EXPECT_EQ(cube->mAnchoredNodes[0], c.anchoredBits);
        EXPECT_EQ(Anchored(*cube->mObject->BeginNodes()), c.anchoredBits != 0);
    }
}

// The four tets around node 7 share other nodes as well, so a carve could meet the same tet more
// than once. Five tets less four must leave exactly one.
TEST_F(DMMObjectTest, AVolumeOverANodeOfManyTetsDeletesEachOfThemOnce)
{
    RegisterVolumeTags();
    DMMComp* cube = Cube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    const Morvek::RenID volumeRen = Breakable("volume", 1.0f, nullptr);
    Morvek::RenAttribSetBoolean(volumeRen, kAttrCarve, true);
    Morvek::RenGetRecord(volumeRen)->location->matrix.m[3][1] = 1.0f;
    Morvek::RenGetRecord(volumeRen)->location->matrix.m[3][2] = 1.0f;
    Morvek::VolumeComp volume(volumeRen);
    volume.SetShapeType(Morvek::kVolumeShapeBox);
    volume.SetExtents({0.5f, 0.5f, 0.5f, 0.0f});   // node 7, in four of the five tets
    volume.SetEnabled(true);
    volume.UpdateTransform();
    cube->mVolumes.push_back(&volume);
    cube->ApplyCarveVolumes();
    cube->mVolumes.clear();
    // This stops the test on a wrong count, because the lines below dereference the first tet.
    ASSERT_EQ(cube->mObject->GetNumTets(), 1u);
    const Pixelux::Tet& left = *cube->mObject->BeginTets();
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_NE(left.GetNode(corner)->GetIndex(), 7u);
}

// Replaces the three physics steps of a move with notes of their names, so the test sees which of
// them OnMatrixChanged calls and in what order.
class ProxyMoves : public DMMComp {
public:
    using DMMComp::DMMComp;
    void DoHavokVsDmmRaycastCheck(const VintraMath::Vec4&, const VintraMath::Vec4&) override { calls.push_back("ray"); }
    void DoHavokSweptShapeDragger(const VintraMath::Vec4&, const VintraMath::Vec4& to) override
    {
        calls.push_back("sweep");
        sweepEnd = to;
    }
    void DriveRigidProxyNodes(const VintraMath::Mat44&, void* scratch, uint32_t) override
    {
        // A missing scratchpad is noted under another name, so a drive without one fails the
        // comparison of the calls.
        calls.push_back(scratch ? "drive" : "drive without scratchpad");
    }
    std::vector<std::string> calls;
    VintraMath::Vec4 sweepEnd;
};

// Over a frame of 0.016 s, a move of 0.1 is 6.25 units a second and only drives the nodes, 0.2 is
// 12.5 and adds the ray, and 0.3 is 18.75 and adds the sweep too. The checks come before the
// drive.
TEST_F(DMMObjectTest, ATeleportedProxyChecksItsRayAboveTenUnitsASecondAndSweepsAboveFifteen)
{
    DMMComp* cube = Cube("cube", 0.0f, false);
    ASSERT_NE(cube, nullptr);
    struct Case {
        float distance;
        std::vector<std::string> calls;
    } const cases[] = {
        {0.2f, {"ray", "drive"}},
        {0.3f, {"ray", "sweep", "drive"}},
        {0.1f, {"drive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        ProxyMoves proxy(Morvek::kNoRen);
        proxy.mObject = cube->mObject;
        proxy.mFlags |= Morvek::kDMMReactsToGrip | Morvek::kDMMProxyAwake;
        log.frameTime = 0.016f;
        VintraMath::Mat44 from = VintraMath::Mat44::Identity(), to = from;
        to.m[3][0] = c.distance;
        proxy.OnMatrixChanged(from, to);
        EXPECT_EQ(proxy.calls, c.calls);
        EXPECT_TRUE(proxy.HasFlags(Morvek::kDMMMovedFromOutside));
        if (c.calls.size() == 3) {
            // The sweep looks ahead by twice the move, so a step of 0.3 is swept to 0.6.
            EXPECT_FLOAT_EQ(proxy.sweepEnd.x, 2.0f * c.distance);
        }
        // The object is only borrowed from the cube, so the proxy lets go of it before it is
        // destroyed.
        proxy.mObject = nullptr;
    }
}

TEST_F(DMMObjectTest, AMovedBreakablePutsItsMeshNodesAtTheirRestPlacesAndCarriesFractureNodesAlong)
{
    DMMComp* cube = Cube("cube", 0.0f, false);
    ASSERT_NE(cube, nullptr);
    // A node made by fracturing, beyond the mesh's node count.
    Pixelux::Object* object = Manager().mScene->CreateObject(cube->mNodeCount + 1, 5);
    // The mesh nodes all start at the origin, so they can only reach their expected places through
    // the rest positions and not by being shifted from where they are.
    for (uint32_t i = 0; i < cube->mNodeCount; ++i)
        object->CreateNode({0.0f, 0.0f, 0.0f, 0.0f});
    // This node has no rest position to return to. It must keep its offset and travel with the
    // change of the matrix, from 0.5 to 5.5 in x and from 0.5 to 1.5 in y.
    object->CreateNode({0.5f, 0.5f, 0.5f, 0.0f});
    for (Pixelux::Node* n = object->BeginNodes(); n != object->EndNodes(); ++n)
        n->SetNodeState(Morvek::kDMMNodeFrozen);
    Pixelux::Object* own = cube->mObject;
    cube->mObject = object;
    VintraMath::Mat44 from = VintraMath::Mat44::Identity(), to = from;
    to.m[3][0] = 5.0f;
    to.m[3][1] = 1.0f;
    cube->OnMatrixChanged(from, to);
    for (uint32_t i = 0; i < cube->mNodeCount; ++i) {
        SCOPED_TRACE(i);
        const Pixelux::Vector& p = object->BeginNodes()[i].GetPos();
        // The rest positions are a flat array of three floats per node, in the object's own space,
        // so the new translation is added to each.
        EXPECT_FLOAT_EQ(p.x, cube->mRestPositions[3 * i] + 5.0f);
        EXPECT_FLOAT_EQ(p.y, cube->mRestPositions[3 * i + 1] + 1.0f);
        EXPECT_FALSE(object->BeginNodes()[i].GetNodeState() & Morvek::kDMMNodeFrozen);
    }
    const Pixelux::Vector& extra = object->BeginNodes()[cube->mNodeCount].GetPos();
    EXPECT_FLOAT_EQ(extra.x, 5.5f);
    EXPECT_FLOAT_EQ(extra.y, 1.5f);
    // The box is brought up to date in the same call: the cube's far side at 1 moves by 5 to 6.
    EXPECT_FLOAT_EQ(cube->mWorldBox.max.x, 6.0f);
    EXPECT_TRUE(cube->HasFlags(Morvek::kDMMFullRefresh));
    cube->mObject = own;
    Manager().mScene->DestroyObject(object);
}

} // namespace
