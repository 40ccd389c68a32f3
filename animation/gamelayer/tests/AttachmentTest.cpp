// Attach points, attachees and the pending pass, over recording stand-ins
// for the locators, physics and destructible meshes of the entities.

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenHooks.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

// Journal the recording services append to in call order. Tests clear it just before the step they
// check and compare the whole vector, so a missing, extra or reordered call fails.
std::vector<std::string> gPhysicsCalls;
bool gCharacter = false;

// Names an entity by the decimal CRC of its name. An id without a record gives "dead", so a
// service called after its entity is gone shows up as a mismatch in the journal and not as a null
// access.
std::string NameOf(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record ? std::to_string(record->nameCrc) : "dead";
}

// Writes just the fourth row, where these matrices keep their translation, and relies on a
// default-constructed Mat44 being the identity for the rest.
Mat44 Translation(float x, float y, float z)
{
    Mat44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// One tetrahedron whose corners the test moves; weights are barycentric
// coordinates of the corners 1, 2 and 3 (corner 0 takes the rest).
struct FakeTetrahedron {
    bool present = true;
    Vec4 corners[4] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}, {0, 0, 4, 1}};
    int containingCalls = 0;
    // Lets a test tell whether binding had to fall back to the nearest node because no node
    // contained the point.
    int nearestCalls = 0;

    static Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0); }
    // With the initial corners, p = (1, 1, 1) gives (0.25, 0.25, 0.25), which leaves 0.25 for
    // corner 0. A point outside is not clamped: (8, 8, 8) gives (2, 2, 2), which leaves -5 for
    // corner 0.
    Vec4 Weights(const Vec4& p) const
    {
        // Solve p - c0 = u (c1 - c0) + v (c2 - c0) + w (c3 - c0) by Cramer's rule.
        const Vec4 a = Sub(corners[1], corners[0]), b = Sub(corners[2], corners[0]), c = Sub(corners[3], corners[0]);
        const Vec4 d = Sub(p, corners[0]);
        auto det = [](const Vec4& x, const Vec4& y, const Vec4& z) {
            return x.x * (y.y * z.z - y.z * z.y) - y.x * (x.y * z.z - x.z * z.y) + z.x * (x.y * y.z - x.z * y.y);
        };
        // The determinant of the three edges is zero when the corners lie in one plane or
        // coincide. The divisions below then give infinities or NaN instead of trapping.
        const float full = det(a, b, c);
        return Vec4(det(d, b, c) / full, det(a, d, c) / full, det(a, b, d) / full, 0);
    }
    // Faces and corners count as inside. A NaN weight makes its comparison false, so a flat
    // tetrahedron that yields one contains nothing.
    bool Inside(const Vec4& p) const
    {
        const Vec4 w = Weights(p);
        return w.x >= 0 && w.y >= 0 && w.z >= 0 && w.x + w.y + w.z <= 1;
    }
    // The inverse of Weights for the same corners. The four factors add up to 1, so moving every
    // corner by some amount moves the result by exactly that amount, even for weights outside
    // 0..1: (2, 2, 2) gives (8, 8, 8), and (8, 13, 8) once the corners have risen by 5 in y.
    Vec4 Evaluate(const Vec4& w) const
    {
        Vec4 out(0, 0, 0, 1);
        const float w0 = 1 - w.x - w.y - w.z;
        for (int i = 0; i < 3; ++i)
            out[i] = w0 * corners[0][i] + w.x * corners[1][i] + w.y * corners[2][i] + w.z * corners[3][i];
        return out;
    }
};
// Points at a tetrahedron owned by the running test; null means that no entity is destructible.
// hasDestructible checks for null, but the dmm services dereference it directly, so they may be
// reached only while a test has it set.
FakeTetrahedron* gTet = nullptr;

// Gives each test fresh attachment and attachee managers, wired to entity destruction and movement
// as in the engine, plus services that record physics calls or answer from gCharacter and gTet.
// The services are global state, so a test may replace single ones after SetUp, and TearDown
// resets them.
class AttachmentTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        gPhysicsCalls.clear();
        gCharacter = false;
        gTet = nullptr;
        gpAttachmentManager = new AttachmentManager;
        gpAttacheeManager = new AttacheeManager;
        // What the engine binds: destroying an entity releases its
        // attachments and drops both components, and a moved owner is queued.
        GetRenHooks().detachAllAttached = [](Ren* ren) {
            // Looks the component up without creating one: an entity that owns no attach points
            // has nothing to release.
            if (AttachmentComp* comp = gpAttachmentManager->FindComp(ren->renID))
                comp->ReleaseAll();
        };
        SetRenDestroyStep(RenDestroyStep::AttachmentManager, [](RenID ren) { gpAttachmentManager->DestroyComp(ren); });
        SetRenDestroyStep(RenDestroyStep::AttacheeManager, [](RenID ren) { gpAttacheeManager->DestroyComp(ren); });
        GetLocationHooks().attachmentOwnerMoved = [](Ren* ren) { gpAttachmentManager->MarkDirty(ren); };

        // Reset before assigning, so that services not set below hold their defaults and nothing
        // carries over from a test that replaced some.
        ResetAttachmentServices();
        AttachmentServices& s = GetAttachmentServices();
        // Knows just the two weapon locators, one unit to either side of the model origin. "rHand"
        // and "lHand" are deliberately not answered, so a point on a hand lands correctly only if
        // its name was mapped to the weapon locator. On failure the outputs stay untouched.
        s.findLocator = [](RenID, uint32_t crc, Mat44& m, int& bone) {
            if (crc == NameCrc("rWeapon[0]"))
                m = Translation(1, 0, 0), bone = 7;
            else if (crc == NameCrc("lWeapon[0]"))
                m = Translation(-1, 0, 0), bone = 8;
            else
                return false;
            return true;
        };
        s.physicsHasCharacter = [](Ren*) { return gCharacter; };
        s.physicsMakeAllKeyframed = [](Ren* r) { gPhysicsCalls.push_back("keyframed " + NameOf(r->renID)); };
        s.physicsMakeAllDynamic = [](Ren* r) { gPhysicsCalls.push_back("dynamic " + NameOf(r->renID)); };
        s.physicsAddIgnoredRen = [](Ren* r, RenID other, uint8_t categories) {
            gPhysicsCalls.push_back("ignore " + NameOf(other) + " " + std::to_string(categories) + " by " + NameOf(r->renID));
        };
        s.physicsRemoveIgnoredRen = [](Ren* r, RenID other) {
            gPhysicsCalls.push_back("unignore " + NameOf(other) + " by " + NameOf(r->renID));
        };
        s.hasDestructible = [](RenID) { return gTet != nullptr && gTet->present; };
        // The comma expression counts the call and then answers. The fake mesh has one node, index
        // 0, and -1 stands for no node.
        s.dmmFindContainingNode = [](RenID, const Vec4& p) { return ++gTet->containingCalls, gTet->Inside(p) ? 0 : -1; };
        s.dmmFindNearestNode = [](RenID, const Vec4&) { return ++gTet->nearestCalls, gTet->present ? 0 : -1; };
        s.dmmComputeNodeWeights = [](RenID, int, const Vec4 points[3], Vec4 weights[3]) {
            for (int i = 0; i < 3; ++i)
                weights[i] = gTet->Weights(points[i]);
        };
        // Reports success even when the corners hold NaN, so noticing an unusable result is left
        // to the code under test.
        s.dmmEvaluateNodePoint = [](RenID, int, const Vec4& w, Vec4& out) { return out = gTet->Evaluate(w), true; };
    }
    void TearDown() override
    {
        delete gpAttachmentManager;
        gpAttachmentManager = nullptr;
        delete gpAttacheeManager;
        gpAttacheeManager = nullptr;
        ResetAttachmentServices();
        LocationFixture::TearDown();
    }

    // Creates the component on first use and returns the same one afterwards. Its points sit in a
    // vector, so an AttachPoint pointer or reference must not be used after a later call that adds
    // a point.
    AttachmentComp* Comp(Ren* owner) { return gpAttachmentManager->GetOrCreateComp(owner->renID); }
    static const Vec4& At(const Ren* ren) { return ren->location->Position(); }
    // A NaN coordinate fails as well, since its difference is not within the tolerance. Failures
    // are reported at these lines and not at the caller, which is why the table tests add a
    // SCOPED_TRACE.
    static void ExpectAt(const Ren* ren, float x, float y, float z)
    {
        EXPECT_NEAR(At(ren).x, x, 1e-4f);
        EXPECT_NEAR(At(ren).y, y, 1e-4f);
        EXPECT_NEAR(At(ren).z, z, 1e-4f);
    }
    // A child with a stand-in physics component the services record.
    Ren* WithPhysics(Ren* ren)
    {
        // Any non-null value will do here. The pointer does not lead to a real PhysicsComp and
        // must not be dereferenced; the recording services take the Ren and leave this field
        // alone.
        ren->physics = reinterpret_cast<PhysicsComp*>(ren);
        return ren;
    }
    std::string Name(const Ren* ren) const { return std::to_string(ren->nameCrc); }
};

TEST_F(AttachmentTest, PointsOnTheHandsFollowTheWeaponBonesAndUnknownBonesHoldTheModelFrame)
{
    struct Row {
        const char* bone;
        // The bone CRC the point stores: the weapon locator for a hand, the given name unchanged
        // for anything else.
        uint32_t recorded;
        Vec4 where;  // owner at (10, 0, 0), offset (0, 2, 0)
    } rows[] = {
        {"rHand", NameCrc("rWeapon[0]"), {11, 2, 0}},
        {"lHand", NameCrc("lWeapon[0]"), {9, 2, 0}},
        {"tail", NameCrc("tail"), {10, 2, 0}},
    };
    Ren* owner = Place("owner", 10, 0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bone);
        Ren* child = Place("child", 0, 0, 0);
        const float position[3] = {0, 2, 0};
        AttachPoint* point = Comp(owner)->AddAttachPoint(NameCrc(row.bone), NameCrc(row.bone), position, nullptr, false);
        EXPECT_EQ(point->boneCrc, row.recorded);
        ASSERT_TRUE(Comp(owner)->AttachToPoint(point, child->renID));
        ExpectAt(child, row.where.x, row.where.y, row.where.z);
    }
    // The owner moves: every point follows in the pending pass.
    owner->location->SetPosition(Vec4(20, 0, 0));
    gpAttachmentManager->UpdatePending();
    // The locator's x is added to the owner's new position: 20 + 1, 20 - 1, and 20 for "tail",
    // which has no locator. The order is that in which the points were added.
    const std::vector<float> xs = {21, 19, 20};
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(At(RenGetRecord(Comp(owner)->points[i].attached)).x, xs[i], 1e-4f);
}

TEST_F(AttachmentTest, AttachingChangesTheChildsPhysicsByItsAttributesAndDetachingRestoresIt)
{
    // The attribute group, registered for this test only.
    static Def::AttribTagSpec tags[4];
    // Registered by address, so the group and its tags are static to outlive the registration.
    static Def::AttribTagGroup group;
    auto tag = [](const char* name, Def::DefValue value) {
        return Def::AttribTagSpec{NameCrc(name), name, Def::DT_BOOL, value, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr};
    };
    tags[0] = tag("attachment_simulate", 1);
    tags[1] = tag("attachment_keyframed", 1);
    tags[2] = tag("attachment_parentcollision", 0);
    tags[3] = Def::AttribTagSpec{};
    group = Def::AttribTagGroup{NameCrc("ATTRIB_GROUP_ATTACHMENT"), "ATTRIB_GROUP_ATTACHMENT", "Attachment", 0, {0, 0, 0, 0},
                                tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
    // A destructor does the clearing because a failed ASSERT returns early; the group would
    // otherwise stay registered for the tests that follow.
    struct Forget {
        ~Forget() { Def::ClearAttribTagRegistries(); }
    } forget;

    struct Row {
        const char* what;
        int keyframed, simulate, parentCollision;  // -1: no attribute group
        bool character;
        // Expected outcome. Being made keyframed does not imply being driven: the third row has
        // the first without the second. A character gets neither, yet still ignores its parent.
        // Without attributes the result matches the defaults above: keyframed and simulated, with
        // no parent collision.
        bool madeKeyframed, drivenByPhysics, ignoresParent;
    } rows[] = {
        {"no attribute group", -1, -1, -1, false, true, true, true},
        {"loose and colliding", 0, 0, 1, false, false, false, false},
        {"keyframed only", 1, 0, 1, false, true, false, false},
        {"a character", -1, -1, -1, true, false, false, true},
    };
    Ren* owner = Place("owner", 0, 0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gPhysicsCalls.clear();
        gCharacter = row.character;
        Ren* child = WithPhysics(Place("child", 0, 0, 0));
        if (row.keyframed >= 0) {
            Def::AttribMapSetBool(child->attribs, NameCrc("attachment_keyframed"), row.keyframed);
            Def::AttribMapSetBool(child->attribs, NameCrc("attachment_simulate"), row.simulate);
            Def::AttribMapSetBool(child->attribs, NameCrc("attachment_parentcollision"), row.parentCollision);
        }
        ASSERT_TRUE(Comp(owner)->AttachRen(child->renID));
        const AttachPoint* point = Comp(owner)->FindAttachPointOfRen(child->renID);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ((point->flags & AttachPoint::kMadeKeyframed) != 0, row.madeKeyframed);
        EXPECT_EQ((point->flags & AttachPoint::kDriveByPhysics) != 0, row.drivenByPhysics);
        EXPECT_NE(child->flags & kRenFlagAttached, 0u);
        std::vector<std::string> bound;
        if (row.madeKeyframed)
            bound.push_back("keyframed " + Name(child));
        if (row.ignoresParent)
            bound.push_back("ignore " + Name(owner) + " 3 by " + Name(child));
        // Comparing the whole journal also fixes the order: the body becomes keyframed before it
        // starts ignoring its owner.
        EXPECT_EQ(gPhysicsCalls, bound);

        gPhysicsCalls.clear();
        EXPECT_TRUE(Comp(owner)->DetachRen(child->renID));
        std::vector<std::string> unbound;
        // A body goes back to dynamic only if attaching had made it keyframed, so the loose child
        // and the character are left as they were.
        if (row.madeKeyframed)
            unbound.push_back("dynamic " + Name(child));
        // Expected for every row, including those where attaching added no ignore entry.
        unbound.push_back("unignore " + Name(owner) + " by " + Name(child));
        EXPECT_EQ(gPhysicsCalls, unbound);
        EXPECT_EQ(child->flags & kRenFlagAttached, 0u);
        EXPECT_EQ(gpAttachmentManager->GetParent(child->renID), kNoRen);
    }
}

TEST_F(AttachmentTest, AttachAndDetachReportWhatTheyDid)
{
    Ren* owner = Place("owner", 0, 0, 0);
    Ren* other = Place("other", 5, 0, 0);
    Ren* child = Place("child", 1, 0, 0);
    ASSERT_TRUE(Comp(other)->AttachRen(child->renID));

    // Held elsewhere: true, with an empty persistent "root" point left behind.
    EXPECT_TRUE(Comp(owner)->AttachRen(child->renID));
    ASSERT_EQ(Comp(owner)->points.size(), 1u);
    const AttachPoint& root = Comp(owner)->points[0];
    EXPECT_EQ(root.nameCrc, NameCrc("root"));
    EXPECT_EQ(root.attached, kNoRen);
    EXPECT_NE(root.flags & AttachPoint::kPersistent, 0u);
    EXPECT_EQ(gpAttachmentManager->GetParent(child->renID), other->renID);
    // A free point is not enough: the child still belongs to the other owner, so attaching by name
    // is refused. The same call succeeds at the end of the test, once the child has been released.
    EXPECT_FALSE(Comp(owner)->AttachToPointByName(NameCrc("root"), child->renID));

    Ren* dead = Place("dead", 0, 0, 0);
    // The id is copied first, because the record behind the pointer must not be read once the
    // entity is destroyed.
    const RenID deadId = dead->renID;
    RenDestroy(deadId);
    // Having nothing to detach, whether no entity or a dead one, counts as success. False is kept
    // for a live entity that this owner does not hold.
    EXPECT_TRUE(Comp(owner)->DetachRen(kNoRen));
    EXPECT_TRUE(Comp(owner)->DetachRen(deadId));
    EXPECT_FALSE(Comp(owner)->DetachRen(child->renID));  // live, but no point of this owner holds it
    EXPECT_FALSE(Comp(owner)->AttachRen(deadId));

    // A detached child is still found until the owner's next update prunes its point.
    EXPECT_TRUE(Comp(other)->DetachRen(child->renID));
    EXPECT_EQ(Comp(other)->FindAttachPointOfRen(child->renID)->attached, child->renID);
    EXPECT_EQ(Comp(other)->FindAttachedRenByName(child->nameCrc), child->renID);
    EXPECT_FALSE(Comp(other)->DetachRen(child->renID));  // released: no point holds it any more
    Comp(other)->UpdateAttachPoints();
    EXPECT_EQ(Comp(other)->FindAttachPointOfRen(child->renID)->attached, child->renID);  // "root" points persist
    ASSERT_TRUE(Comp(owner)->AttachToPointByName(NameCrc("root"), child->renID));
    EXPECT_EQ(gpAttachmentManager->GetAttachPoint(child->renID), NameCrc("root"));
}

TEST_F(AttachmentTest, DestroyingTheOwnerDestroysItsChildrenButAMarkedSurvivor)
{
    Ren* owner = Place("owner", 0, 0, 0);
    Ren* held = Place("held", 1, 0, 0);
    Ren* released = Place("released", 2, 0, 0);
    Ren* grandchild = Place("grandchild", 3, 0, 0);
    Ren* survivor = WithPhysics(Place("survivor", 4, 0, 0));
    for (Ren* child : {held, released, survivor})
        ASSERT_TRUE(Comp(owner)->AttachRen(child->renID));
    ASSERT_TRUE(Comp(held)->AttachRen(grandchild->renID));
    // Detached, but no update has run since, so the owner's point still carries this id. The child
    // is expected to die with the owner all the same.
    ASSERT_TRUE(Comp(owner)->DetachRen(released->renID));
    // The flag lives in the child's attachee record, which exists because the child has been
    // attached.
    gpAttacheeManager->FindComp(survivor->renID)->flags |= AttacheeComp::kSurvivesParent;
    // Ids and the owner's name are taken now, since these pointers are no longer usable after the
    // destruction below.
    const RenID ids[] = {held->renID, released->renID, grandchild->renID};
    const std::string ownerName = Name(owner);
    gPhysicsCalls.clear();

    RenDestroy(owner->renID);
    for (RenID id : ids)
        EXPECT_FALSE(RenIsValid(id));
    ASSERT_TRUE(RenIsValid(survivor->renID));
    EXPECT_EQ(survivor->flags & kRenFlagAttached, 0u);
    EXPECT_EQ(gpAttachmentManager->GetParent(survivor->renID), kNoRen);
    // The survivor is the one child with a physics component, so it alone leaves entries. The
    // owner's name in the second one shows that children are released while the owner's record can
    // still be looked up; otherwise it would read "dead".
    EXPECT_EQ(gPhysicsCalls, (std::vector<std::string>{"dynamic " + Name(survivor), "unignore " + ownerName + " by " + Name(survivor)}));
    EXPECT_EQ(gpAttacheeManager->Count(), 1u);  // only the survivor's record is left
}

TEST_F(AttachmentTest, TheAttacheePoolFallsBackToTheHeap)
{
    Ren* owner = Place("owner", 0, 0, 0);
    std::vector<RenID> children;
    // The bound is inclusive, so kPoolSize + 1 children are attached and the last one finds the
    // pool full.
    for (uint32_t i = 0; i <= AttacheeManager::kPoolSize; ++i) {
        Ren* child = Place("child", 0, 0, 0);
        ASSERT_TRUE(Comp(owner)->AttachRen(child->renID));
        children.push_back(child->renID);
    }
    const AttacheeComp* last = gpAttacheeManager->FindComp(children.back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->parent, owner->renID);
    EXPECT_FALSE(gpAttacheeManager->Pool().Owns(last));
    EXPECT_TRUE(gpAttacheeManager->Pool().Owns(gpAttacheeManager->FindComp(children.front())));
    RenDestroy(owner->renID);  // the heap record goes back as well
    EXPECT_EQ(gpAttacheeManager->Count(), 0u);
}

TEST_F(AttachmentTest, AHierarchyFollowsItsRootInThePassAfterTheMoveAndCyclesAreRefused)
{
    Ren* root = Place("root", 0, 0, 0);
    Ren* middle = Place("middle", 1, 0, 0);
    Ren* leaf = Place("leaf", 2, 0, 0);
    ASSERT_TRUE(Comp(root)->AttachRen(middle->renID));
    ASSERT_TRUE(Comp(middle)->AttachRen(leaf->renID));
    gpAttachmentManager->UpdatePending();

    // Moved before the pass: all three levels follow in it.
    root->location->SetPosition(Vec4(0, 10, 0));
    // Moving the root only queues it; the leaf stays where it was until the pass runs.
    EXPECT_NEAR(At(leaf).y, 0.0f, 1e-6f);
    gpAttachmentManager->UpdatePending();
    ExpectAt(middle, 1, 10, 0);
    ExpectAt(leaf, 2, 10, 0);
    EXPECT_EQ(gpAttachmentManager->PendingCount(), 0u);

    // Moved after the pass: followed in the next one.
    root->location->SetPosition(Vec4(0, 20, 0));
    ExpectAt(leaf, 2, 10, 0);
    gpAttachmentManager->UpdatePending();
    ExpectAt(leaf, 2, 20, 0);

    // The root below its own leaf, or an entity below itself, is refused.
    EXPECT_FALSE(Comp(leaf)->AttachToPoint(Comp(leaf)->AddAttachPoint(1, 0, nullptr, nullptr, false), root->renID));
    EXPECT_FALSE(Comp(leaf)->AttachToPoint(Comp(leaf)->AddAttachPoint(2, 0, nullptr, nullptr, false), leaf->renID));
    // A refused attach must leave no trace: had the root been flagged as attached, it would no
    // longer count as the top of its hierarchy.
    EXPECT_EQ(root->flags & kRenFlagAttached, 0u);
    root->location->SetPosition(Vec4(0, 30, 0));
    gpAttachmentManager->UpdatePending();  // ends
    ExpectAt(leaf, 2, 30, 0);
    // The middle and the leaf have components of their own but hang on something, so the root is
    // the only one listed. The leaf's two empty points do not change that.
    EXPECT_EQ(gpAttachmentManager->AttachmentRoots(), std::vector<RenID>{root->renID});
}

// A held body is hard-keyframed: the physics step moves it at the velocity
// its last keyframe set, whatever its point does afterwards.
TEST_F(AttachmentTest, AKeyframedBodyStandsStillOnceItsPointStopsMoving)
{
    struct Body {
        Ren* ren = nullptr;
        Vec4 velocity{0, 0, 0, 0};
        int keyframes = 0;
    };
    // Static so that the captureless lambdas below can reach them, and so that the frame time
    // handed to the services by address stays valid until TearDown resets them. Statics keep their
    // values between runs, hence the assignments that follow.
    static Body body;
    static float frameTime;
    frameTime = 1.0f / 30.0f;
    body = Body{};
    AttachmentServices& s = GetAttachmentServices();
    s.frameTime = &frameTime;
    // Stands in for a hard keyframe by storing the velocity that reaches the target in one frame:
    // 2 units in 1/30 s gives 60 units per second. It writes to the one shared body whichever Ren
    // is passed, so just one body may be driven at a time.
    s.physicsMoveAllToKeyframe = [](Ren* ren, const Mat44& target, float dt) {
        const Vec4& at = ren->location->Position();
        body.velocity = Vec4((target.m[3][0] - at.x) / dt, (target.m[3][1] - at.y) / dt, (target.m[3][2] - at.z) / dt, 0);
        ++body.keyframes;
    };
    // The physics step: it applies the last velocity whether or not a keyframe arrived this frame.
    // With 60 units per second left over from the move, a body that got no new keyframe would go
    // from z = 2 to z = 4 in the next frame.
    const auto step = [] {
        const Vec4 at = body.ren->location->Position();
        body.ren->location->SetPosition(Vec4(at.x + body.velocity.x * frameTime, at.y + body.velocity.y * frameTime,
                                             at.z + body.velocity.z * frameTime));
    };

    // The body on a point of an owner that is only marked when it moves, and
    // on a Ren hung on an animated owner: the animation marks that owner every
    // frame, but the Ren between them is only marked when it actually moves.
    for (const bool throughHand : {false, true}) {
        SCOPED_TRACE(throughHand ? "on a hand of an animated owner" : "on the owner");
        Ren* owner = Place("owner", 0, 0, 0);
        Ren* holder = owner;
        if (throughHand) {
            holder = Place("hand", 0.5f, 1, 0);
            ASSERT_TRUE(Comp(owner)->AttachRen(holder->renID));
        }
        body = Body{};
        body.ren = WithPhysics(Place("crate", 5, 0, 0));
        const float offset[3] = {1, 0, 0};
        ASSERT_TRUE(Comp(holder)->AttachToPoint(Comp(holder)->AddAttachPoint(NameCrc("hold"), 0, offset, nullptr, false),
                                                body.ren->renID));
        // On the hand the offset adds to the hand's own place: 0.5 + 1 = 1.5, at height 1. The
        // crate was placed at x = 5, so the check below shows that attaching already puts it on
        // its point.
        const float heldX = throughHand ? 1.5f : 1.0f;
        ExpectAt(body.ren, heldX, throughHand ? 1.0f : 0.0f, 0);

        // One frame of motion: the body is sent 2 along z and gets there.
        owner->location->SetPosition(Vec4(0, 0, 2));
        gpAttachmentManager->UpdatePending();
        step();
        EXPECT_GE(body.keyframes, 1);
        ExpectAt(body.ren, heldX, throughHand ? 1.0f : 0.0f, 2);
        // Then the owner stands: the body stays on its point, frame after frame.
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            if (throughHand)
                gpAttachmentManager->MarkDirty(owner);  // as its animation does
            gpAttachmentManager->UpdatePending();
            step();
            ExpectAt(body.ren, heldX, throughHand ? 1.0f : 0.0f, 2);
            // The position alone could match by chance; a velocity near zero shows that a keyframe
            // at the reached place replaced the one that caused the motion.
            EXPECT_NEAR(body.velocity.z, 0.0f, 1e-3f);
        }
        // Released, it is no longer driven.
        const int driven = body.keyframes;
        ASSERT_TRUE(Comp(holder)->DetachRen(body.ren->renID));
        gpAttachmentManager->UpdatePending();
        gpAttachmentManager->UpdatePending();
        EXPECT_EQ(body.keyframes, driven);
    }
}

TEST_F(AttachmentTest, ANamedPointCopiesTheFoundPointEvenWhenTheVectorMoves)
{
    Ren* owner = Place("owner", 0, 0, 0);
    Ren* shield = Place("shield", 0, 0, 0);
    Ren* gem = Place("gem", 0, 0, 0);
    const float position[3] = {0, 0, 3};
    AttachPoint* first = Comp(owner)->AddAttachPoint(NameCrc("back"), NameCrc("spine"), position, nullptr, false);
    ASSERT_TRUE(Comp(owner)->AttachToPoint(first, shield->renID));
    // With no spare capacity, adding a point reallocates. A reference to the found point held
    // across that growth would then read freed memory, which is the case this test provokes.
    Comp(owner)->points.shrink_to_fit();  // the next point moves the vector
    // The name is that of the attached shield, not of a point. The point holding the shield is
    // looked up, and its bone and offset go to a new point named after the shield.
    ASSERT_TRUE(Comp(owner)->AttachRenToNamedPoint(shield->nameCrc, gem->renID));
    ASSERT_EQ(Comp(owner)->points.size(), 2u);
    const AttachPoint& made = Comp(owner)->points[1];
    EXPECT_EQ(made.nameCrc, shield->nameCrc);
    EXPECT_EQ(made.boneCrc, NameCrc("spine"));
    EXPECT_EQ(made.offset.m[3][2], 3.0f);
    // "spine" has no locator in the fixture, so the gem sits at the owner's origin plus the copied
    // offset.
    ExpectAt(gem, 0, 0, 3);
    // A name no attached Ren carries is a bone or locator name.
    Ren* ring = Place("ring", 0, 0, 0);
    ASSERT_TRUE(Comp(owner)->AttachRenToNamedPoint(NameCrc("rHand"), ring->renID));
    ExpectAt(ring, 1, 0, 0);
}

TEST_F(AttachmentTest, PointsOnADestructibleObjectRideTheirTetrahedron)
{
    struct Row {
        const char* what;
        Vec4 offset;        // where the point sits, in the owner's frame (the owner is at (1, 0, 0))
        bool inside;
        bool outsideUnitRange;
    } rows[] = {
        {"inside", {0.5f, 0.5f, 0.5f, 1}, true, false},
        {"outside", {8, 8, 8, 1}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new tetrahedron for each row, so that the call counts start at zero and the
        // deformation of the previous row is gone.
        FakeTetrahedron tet;
        gTet = &tet;
        Ren* owner = Place("owner", 1, 0, 0);
        Ren* child = Place("child", 0, 0, 0);
        const float position[3] = {row.offset.x, row.offset.y, row.offset.z};
        AttachPoint* point = Comp(owner)->AddAttachPoint(NameCrc("chip"), NameCrc("chip"), position, nullptr, false);
        EXPECT_NE(point->flags & AttachPoint::kDMMBindingPending, 0u);
        ASSERT_TRUE(Comp(owner)->AttachToPoint(point, child->renID));
        ExpectAt(child, 1 + row.offset.x, row.offset.y, row.offset.z);  // placed like a point without a bone until bound

        Comp(owner)->UpdateAttachPoints();
        const AttachPoint& bound = Comp(owner)->points[0];
        EXPECT_EQ(bound.dmmNode, 0);
        EXPECT_EQ(bound.flags & AttachPoint::kDMMBindingPending, 0u);
        // The nearest node is searched for only after the containment test has failed, so a point
        // inside never gets that far.
        EXPECT_EQ(tet.nearestCalls, row.inside ? 0 : 1);
        const Vec4& w = bound.dmmData->weights[0];
        // The same test as Inside, negated. Weights beyond the range must be kept as they are:
        // clamping them would pull the outer point onto the tetrahedron and break the position
        // check below.
        const bool beyond = w.x < 0 || w.y < 0 || w.z < 0 || w.x + w.y + w.z > 1;
        EXPECT_EQ(beyond, row.outsideUnitRange);
        ExpectAt(child, 1 + row.offset.x, row.offset.y, row.offset.z);

        // The material moves by (0, 5, 0): the point follows it, its owner does not move.
        for (Vec4& c : tet.corners)
            c.y += 5;
        Comp(owner)->UpdateAttachPoints();
        ExpectAt(child, 1 + row.offset.x, row.offset.y + 5, row.offset.z);

        // A degenerate deformation gives the owner's own frame.
        for (Vec4& c : tet.corners)
            c = Vec4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
        Comp(owner)->UpdateAttachPoints();
        // The child is at the owner's origin, without the point's offset: the fallback is the bare
        // owner frame and not the placement used before binding.
        ExpectAt(child, 1, 0, 0);
        // Destroyed while the tetrahedron is still in scope, because gTet points at it and the
        // services read it for this owner's points.
        RenDestroy(owner->renID);
    }
    // A mesh without tetrahedra: the point stays unbound and holds its offset.
    FakeTetrahedron none;
    // Two equal corners make the volume zero, so the containment test fails; the replaced service
    // below makes the nearest search fail too.
    none.corners[1] = none.corners[0];
    gTet = &none;
    Ren* owner = Place("owner", 1, 0, 0);
    Ren* child = Place("child", 0, 0, 0);
    GetAttachmentServices().dmmFindNearestNode = [](RenID, const Vec4&) { return -1; };
    const float position[3] = {0, 2, 0};
    ASSERT_TRUE(Comp(owner)->AttachToPoint(Comp(owner)->AddAttachPoint(1, 1, position, nullptr, false), child->renID));
    Comp(owner)->UpdateAttachPoints();
    EXPECT_EQ(Comp(owner)->points[0].dmmNode, -1);
    // The pending flag is cleared although no node was found, so the failed search is not repeated
    // on each update. The point then follows its owner like one without a bone: 3 + 0 in x, and 2
    // in y.
    EXPECT_EQ(Comp(owner)->points[0].flags & AttachPoint::kDMMBindingPending, 0u);
    owner->location->SetPosition(Vec4(3, 0, 0));
    Comp(owner)->UpdateAttachPoints();
    ExpectAt(child, 3, 2, 0);
}

} // namespace
