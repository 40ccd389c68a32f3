// Object and static proxies built from the shapes of real physics bodies.
#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "simulation/destruction/DMMServices.h"

#include "DMMContact.h"
#include "DMMObject.h"
#include "DMMScene.h"

#include <algorithm>
#include <string>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Builds physics bodies of known shape, lets the manager turn them into proxies, and compares the
// resulting kit objects, flags and masses with values worked out by hand. Prop takes an entity
// from its body through CreateComp and EnsureCompReady to a second lookup, and Extent reads the
// finished object's box back. Later tests feed such proxies a hand-made contact report, grip
// forces and swept paths. Their table rows share one set of components, so flags, masks and logs
// are set again at the start of a row before the call under test.
class DMMProxyShapeTest : public DMMPhysicsFixture {
protected:
    // An object proxy of an entity at (3, 2, 0) whose one body the maker gives.
    DMMComp* Prop(const char* name, MorvekPhysicsEntity_Base* body)
    {
        const Morvek::RenID ren = Breakable(name, 3.0f, nullptr);
        // Row 3 of the matrix holds the translation. With the x of 3 passed to Breakable, this
        // puts the entity on the point where the tests create their bodies.
        Morvek::RenGetRecord(ren)->location->matrix.m[3][1] = 2.0f;
        GivePhysics(ren, {body});
        DMMComp* comp = Manager().CreateComp(ren, true, false, false);
        EXPECT_NE(comp, nullptr);
        if (comp)
            Manager().EnsureCompReady(comp, false);
        // Looked up again because EnsureCompReady may have removed the component, which would
        // leave comp dangling. Callers can therefore treat null as "no proxy was made".
        return Manager().FindComp(ren);  // gone again when it made no kit object
    }
    // Half extents and centre of the kit object's nodes.
    static void Extent(const DMMComp* comp, Vec4& half, Vec4& centre)
    {
        Pixelux::Vector lo, hi;
        // ASSERT_TRUE needs a function returning void, so the results leave through references. A
        // failure ends only this helper, and the caller goes on with half and centre unchanged.
        ASSERT_TRUE(comp->mObject->GetBoundingBox(&lo, &hi));
        half = Vec4((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
        centre = Vec4((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f);
    }
    // Must agree with the position Prop gives the entity: the centre checks use this point, and
    // the checks on mInitialBox count on body and entity sharing an origin.
    const Vec4 at{3.0f, 2.0f, 0.0f, 1.0f};
};

TEST_F(DMMProxyShapeTest, EachShapeKindBecomesOneBoxOfFiveTets)
{
    struct Case {
        const char* what;
        MorvekPhysicsEntity_Base* body;
        Vec4 half;
        float tolerance;
    };
    using namespace MorvekPhysics;
    CapsuleShapeDesc capsule;
    capsule.radius = 0.5f;
    capsule.end1 = {-1.0f, 0.0f, 0.0f};
    capsule.end2 = {1.0f, 0.0f, 0.0f};
    CylinderShapeDesc cylinder;
    cylinder.radius = 0.5f;
    cylinder.end1 = capsule.end1;
    cylinder.end2 = capsule.end2;
    BoxShapeDesc box;
    box.halfExtents = {0.5f, 0.25f, 0.75f};
    // Two spheres on one body: one box of the component's box, at the body's origin.
    std::vector<SphereShapeDesc> pair(2);
    pair[0].radius = pair[1].radius = 0.5f;
    // The spheres sit at x = -1 and x = 1 in the body's frame, so together they span -1.5 to 1.5
    // along x and -0.5 to 0.5 across.
    pair[0].local.m[3][0] = -1.0f;
    pair[1].local.m[3][0] = 1.0f;
    // Round shapes get a box of 0.8 times their radius: 1.0 gives 0.8. The capsule's caps add that
    // shrunken radius to its half length, 1 + 0.5 * 0.8 = 1.4, while the cylinder has no caps and
    // stays at 1.0. A box keeps its half extents. The two spheres are not shrunk, since their box
    // is the component's own, and it is compared with a looser tolerance.
    const Case cases[] = {
        {"sphere", world->CreateSphereBody(false, SphereShapeDesc{Mat44(), 0, 1.0f}, at), {0.8f, 0.8f, 0.8f}, 1e-5f},
        {"capsule", world->CreateCapsuleBody(false, capsule, at), {1.4f, 0.4f, 0.4f}, 1e-5f},
        {"cylinder", world->CreateCylinderBody(false, cylinder, at), {1.0f, 0.4f, 0.4f}, 1e-5f},
        {"box", world->CreateBoxBody(false, box, at), {0.5f, 0.25f, 0.75f}, 1e-5f},
        {"two spheres", world->CreateCompoundBody(false, at, &pair, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
         {1.5f, 0.5f, 0.5f}, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.body, nullptr);
        DMMComp* comp = Prop(c.what, c.body);
        ASSERT_NE(comp, nullptr);
        ASSERT_NE(comp->mObject, nullptr);
        // Eight corners and five tets are the smallest split of a box into tets, so these counts
        // also rule out a second box on the same object.
        EXPECT_EQ(comp->mObject->GetNumNodes(), 8u);
        EXPECT_EQ(comp->mObject->GetNumTets(), 5u);
        EXPECT_TRUE(comp->IsProxyKind());
        EXPECT_FALSE(comp->HasFlags(Morvek::kDMMStaticProxy));
        EXPECT_NE(comp->mObject->GetObjectState() & 0x200000, 0u);
        // The user data leads from a kit object back to its component.
        EXPECT_EQ(comp->mObject->GetUserData(), comp);
        Vec4 half, centre;
        Extent(comp, half, centre);
        EXPECT_NEAR(half.x, c.half.x, c.tolerance);
        EXPECT_NEAR(half.y, c.half.y, c.tolerance);
        EXPECT_NEAR(half.z, c.half.z, c.tolerance);
        EXPECT_NEAR(centre.x, at.x, 1e-4f);
        EXPECT_NEAR(centre.y, at.y, 1e-4f);
        // The proxy's boxes are its nodes in the entity's frame.
        EXPECT_NEAR(comp->mInitialBox.min.x, -c.half.x, c.tolerance);
        EXPECT_NEAR(comp->mInitialBox.max.y, c.half.y, c.tolerance);
    }
}

TEST_F(DMMProxyShapeTest, ABoxThinnerThanAThousandthMakesNoProxy)
{
    MorvekPhysics::BoxShapeDesc thin;
    thin.halfExtents = {0.5f, 0.0005f, 0.5f};
    // Null here means the component itself is gone, not just that it lacks a kit object, because
    // Prop returns what the second lookup finds.
    EXPECT_EQ(Prop("thin", world->CreateBoxBody(false, thin, at)), nullptr);
    EXPECT_EQ(Manager().AddBoxShapes(nullptr, nullptr, Mat44(), {thin}, false), 0);

    // One thin side is enough to refuse a box, however large the others are. The limit itself is
    // accepted: 0.0009 fails and 0.001 passes.
    EXPECT_FALSE(Morvek::DMMIsBoxUsable(VintraMath::BoundingBox(Vec4(0, 0, 0), Vec4(1, 0.0009f, 1))));
    EXPECT_TRUE(Morvek::DMMIsBoxUsable(VintraMath::BoundingBox(Vec4(0, 0, 0), Vec4(1, 0.001f, 1))));
}

TEST_F(DMMProxyShapeTest, StaticProxiesAreAnchoredBoxesInTheWorldBox)
{
    MorvekPhysics::BoxShapeDesc box;
    box.halfExtents = {1.0f, 1.0f, 1.0f};
    const Morvek::RenID ren = Breakable("wall", 3.0f, nullptr);
    GivePhysics(ren, {world->CreateBoxBody(true, box, at)});
    // The last argument asks for a static proxy, where Prop passes true first to get an object
    // proxy. The body is created with true as well, to match.
    DMMComp* comp = Manager().CreateComp(ren, false, false, true);
    ASSERT_NE(comp, nullptr);
    ASSERT_TRUE(Manager().EnsureCompReady(comp, false));
    ASSERT_NE(comp->mObject, nullptr);
    EXPECT_TRUE(comp->HasFlags(Morvek::kDMMStaticProxy));
    EXPECT_NE(comp->mObject->GetObjectState() & 0x800, 0u);
    // mWorldBox is in world coordinates, unlike mInitialBox: the body's centre less or plus its
    // half extent gives 3 - 1 = 2 in x and 2 + 1 = 3 in y.
    EXPECT_NEAR(comp->mWorldBox.min.x, 2.0f, 1e-5f);
    EXPECT_NEAR(comp->mWorldBox.max.y, 3.0f, 1e-5f);
}

// The pieceRens callback below captures nothing, so it reaches its list through this variable.
std::vector<Morvek::RenID> gPieces;

TEST_F(DMMProxyShapeTest, AnEntityWithABreakableBuildsItsPiecesProxiesBeforeItsOwn)
{
    const Morvek::RenID piece = Breakable("piece", 3.0f, nullptr);
    GivePhysics(piece, {world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 0.5f}, at)});
    // Created but deliberately not made ready: the piece has to get its kit object as a side
    // effect of building the owner, which the later check on pieceComp->mObject shows.
    DMMComp* pieceComp = Manager().CreateComp(piece, true, false, false);
    ASSERT_NE(pieceComp, nullptr);
    gPieces = {piece};
    // Answers the same list for whichever entity is asked about, and copies no more than capacity
    // so that it can't write past the caller's array.
    Morvek::GetDMMServices().pieceRens = [](Morvek::RenID, Morvek::RenID* out, int capacity) {
        const int n = std::min(int(gPieces.size()), capacity);
        std::copy_n(gPieces.begin(), n, out);
        return n;
    };
    DMMComp* owner = Prop("owner", world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, at));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->mObject, nullptr);
    ASSERT_NE(pieceComp->mObject, nullptr);
    const auto begin = Manager().mScene->BeginObjects(), end = Manager().mScene->EndObjects();
    // The scene's order stands for the order of building. A piece missing from the scene would
    // make the first search return end, which is not less than anything in the range, so the check
    // fails then too.
    EXPECT_LT(std::find(begin, end, pieceComp->mObject), std::find(begin, end, owner->mObject));
    // Emptied so that the callback names no pieces for as long as it stays installed.
    gPieces.clear();
}

// Contacts of the kit's full report between proxies and breakables.
TEST_F(DMMProxyShapeTest, ProxyContactsWithBreakablesBreakMessageAndNoteTheProxyAndNothingElse)
{
    DMMComp* cube = Cube("cube", 0.0f);
    DMMComp* other = Cube("other", 4.0f);
    DMMComp* prop = Prop("prop", world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, at));
    ASSERT_TRUE(cube && other && prop && prop->mObject);
    Pixelux::Tet* cubeTet = cube->mObject->BeginTets();
    Pixelux::Tet* otherTet = other->mObject->BeginTets();
    Pixelux::Tet* propTet = prop->mObject->BeginTets();
    // Messages reach only entities with a message component.
    Morvek::GetDMMServices().sendCollision = [](Morvek::RenID target, Morvek::RenID sender, const Vec4&, float speed) {
        const auto& none = ServiceLog::Current()->withoutMessages;
        // A refused message leaves no trace in the log, so the row without messages expects none,
        // yet it still expects the break: breaking doesn't depend on the message being taken.
        if (std::find(none.begin(), none.end(), target) != none.end())
            return false;
        ServiceLog::Current()->collisions.emplace_back(target, sender);
        ServiceLog::Current()->collisionSpeeds.push_back(speed);
        return true;
    };
    struct Case {
        const char* what;
        Pixelux::Tet* a;
        Pixelux::Tet* b;
        float velocity;
        uint32_t cubeMask;     // the breakable's collision mask
        bool characterProxy;
        bool propHasMessages;
        bool breaks, message;
    };
    // Mask 0x9 lets a contact through; adding 0x2 (0xB) or 0x10 (0x19) stops both effects, and so
    // does the character flag. A negative velocity means the two approach. Approaching breaks and
    // sends a message, while separating only sends the message. The proxy may be on either side of
    // the record.
    const Case cases[] = {
        {"two breakables", cubeTet, otherTet, -3.0f, 0x9, false, true, false, false},
        {"breakable with mask bit 0x2", cubeTet, propTet, -3.0f, 0xB, false, true, false, false},
        {"breakable with mask bit 0x10", propTet, cubeTet, -3.0f, 0x19, false, true, false, false},
        {"character proxy", cubeTet, propTet, -3.0f, 0x9, true, true, false, false},
        {"approaching, proxy second", cubeTet, propTet, -3.0f, 0x9, false, true, true, true},
        {"approaching, proxy first", propTet, cubeTet, -3.0f, 0x9, false, true, true, true},
        {"proxy without messages", cubeTet, propTet, -3.0f, 0x9, false, false, true, false},
        {"separating", cubeTet, propTet, 2.0f, 0x9, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the rows, so leftovers from one would be counted in the next.
        log.collisions.clear(), log.collisionSpeeds.clear(), log.breaks.clear();
        log.withoutMessages.clear();
        if (!c.propHasMessages)
            log.withoutMessages.push_back(prop->mRenID);
        cube->mCollisionMask = c.cubeMask;
        // Sets or clears just this one bit, so that the flags making prop a proxy survive from row
        // to row.
        prop->mFlags = c.characterProxy ? (prop->mFlags | Morvek::kDMMCharacterProxy) : (prop->mFlags & ~Morvek::kDMMCharacterProxy);
        Pixelux::CONTACT record;
        record.tetA = c.a, record.tetB = c.b, record.normalVelocity = c.velocity;
        // The manager borrows a pointer to a local, so it has to be taken back before record goes
        // out of scope at the end of the row.
        Manager().mFullReport = &record;
        Manager().mFullReportCount = 1;
        Manager().ProcessProxyContacts(1.0f / 60.0f);
        Manager().ProcessProxyContacts(0.0f);  // no step: nothing
        Manager().mFullReport = nullptr;
        Manager().mFullReportCount = 0;
        // Two calls saw the same report, so a count of 1 also shows that the one with a zero step
        // handled nothing.
        EXPECT_EQ(log.breaks.size(), c.breaks ? 1u : 0u);
        if (c.breaks && !log.breaks.empty()) {
            EXPECT_EQ(log.breaks[0], prop->mRenID);
        }
        ASSERT_EQ(log.collisions.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(log.collisions[0].first, prop->mRenID);
            EXPECT_EQ(log.collisions[0].second, cube->mRenID);
            // The speed is the normal velocity with its sign turned: -3 arrives as 3, and the
            // separating 2 arrives as -2.
            EXPECT_EQ(log.collisionSpeeds[0], -c.velocity);
        }
    }
}

// A proxy whose entity asks for its nodes' masses gives its body their sum
// and scales nothing; one that does not keeps its body's mass and scales the
// kit by the body's mass over the kit's (the tets' volumes by their density,
// the same sum the nodes' masses share out).
TEST_F(DMMProxyShapeTest, AProxyAskedForItsNodesMassesGivesItsBodyTheirSum)
{
    struct Case {
        const char* what;
        bool fromNodes;
    } const cases[] = {{"from the nodes", true}, {"from the body", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Morvek::RenID ren = Breakable(c.what, 3.0f, nullptr);
        Morvek::RenGetRecord(ren)->location->matrix.m[3][1] = 2.0f;
        // Set before the component is created, because the choice between the two masses has been
        // made by the time EnsureCompReady returns.
        if (c.fromNodes)
            Morvek::RenAttribSetBoolean(ren, kAttrMassFromNodes, true);
        auto* ball = static_cast<MorvekPhysicsEntity_Havok*>(
            world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, at));
        ASSERT_NE(ball, nullptr);
        // Given before the proxy exists. One row expects the nodes' sum to replace this 50; the
        // other expects it to survive and become the numerator of the mass scale.
        ASSERT_TRUE(ball->SetMass(50.0f));
        GivePhysics(ren, {ball});
        DMMComp* comp = Manager().CreateComp(ren, true, false, false);
        ASSERT_NE(comp, nullptr);
        Manager().EnsureCompReady(comp, false);
        comp = Manager().FindComp(ren);
        ASSERT_TRUE(comp && comp->mObject);
        float nodes = 0.0f;
        for (Pixelux::Node* n = comp->mObject->BeginNodes(); n != comp->mObject->EndNodes(); ++n)
            nodes += n->GetMass();
        // Keeps the division below valid and stops the equalities from passing as zero against
        // zero.
        ASSERT_GT(nodes, 0.0f);
        if (c.fromNodes) {
            EXPECT_FLOAT_EQ(comp->mKitMass, nodes);
            EXPECT_FLOAT_EQ(ball->GetMass(), nodes);
            EXPECT_FLOAT_EQ(comp->mMassScale, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(ball->GetMass(), 50.0f);
            // The kit's mass comes from a different sum than the loop above, so rounding may
            // differ and the tolerance is relative. If the nodes summed to 200, the scale would be
            // 50 / 200 = 0.25.
            EXPECT_NEAR(comp->mKitMass, nodes, nodes * 1e-5f);
            EXPECT_NEAR(comp->mMassScale, 50.0f / nodes, 50.0f / nodes * 1e-5f);
        }
    }
}

TEST_F(DMMProxyShapeTest, GripForcesReachOnlyAwakeObjectProxies)
{
    DMMComp* prop = Prop("prop", world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 1.0f}, at));
    ASSERT_TRUE(prop && prop->mObject);
    // Overrides the scale found while building, so the expected change per node is a round number.
    prop->mMassScale = 2.0f;
    struct Case {
        const char* what;
        uint32_t flags;  // besides the proxy kind
        bool moved;
    };
    const Case cases[] = {
        {"awake", Morvek::kDMMProxyAwake, true},
        {"asleep", 0, false},
        {"character proxy", Morvek::kDMMProxyAwake | Morvek::kDMMCharacterProxy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prop->mFlags = (prop->mFlags & ~(Morvek::kDMMProxyAwake | Morvek::kDMMCharacterProxy | Morvek::kDMMFullRefresh)) |
                       c.flags;
        const Pixelux::Node* node = prop->mObject->BeginNodes();
        // Nothing resets the node between rows, so the test compares the change and not the value.
        const float before = node->GetVuror().y;
        prop->ApplyProxyVuror(Vec4(0.0f, 16.0f, 0.0f));
        // The force is divided by the mass scale and shared among the eight nodes: 16 / 2 / 8 = 1
        // for the node read here.
        EXPECT_FLOAT_EQ(node->GetVuror().y - before, c.moved ? 16.0f / 2.0f / 8.0f : 0.0f);
        EXPECT_EQ(prop->HasFlags(Morvek::kDMMFullRefresh), c.moved);
        // Cleared so that the next check shows the acceleration call raising the flag by itself.
        prop->mFlags &= ~Morvek::kDMMFullRefresh;
        prop->ApplyProxyAcceleration(Vec4(0.0f, 9.8f, 0.0f));
        EXPECT_EQ(prop->HasFlags(Morvek::kDMMFullRefresh), c.moved);
    }
}

// The dragger sweeps the prop's body through a cube of material.
TEST_F(DMMProxyShapeTest, TheSweptDragDragsOrdinaryObjectsAndClearsEveryHitList)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    MorvekPhysicsEntity_Base* ball = world->CreateSphereBody(false, MorvekPhysics::SphereShapeDesc{Mat44(), 0, 0.3f}, at);
    DMMComp* prop = Prop("prop", ball);
    ASSERT_NE(prop, nullptr);
    struct Case {
        const char* what;
        Vec4 from, to;
        uint32_t cubeFlags;
        bool body;
        bool dragged;  // the cube was reached: it is enabled again
    };
    const Case cases[] = {
        {"through it", P(-1, 0.5f, 0.5f), P(2, 0.5f, 0.5f), 0, true, true},
        // A path of no length touches nothing: no direction to drag along.
        {"standing still in it", P(0.5f, 0.5f, 0.5f), P(0.5f, 0.5f, 0.5f), 0, true, false},
        {"an object of group 2", P(-1, 0.5f, 0.5f), P(2, 0.5f, 0.5f), Morvek::kDMMGroup2, true, false},
        {"an object the grip moves", P(-1, 0.5f, 0.5f), P(2, 0.5f, 0.5f), Morvek::kDMMReactsToGrip, true, false},
        {"no body", P(-1, 0.5f, 0.5f), P(2, 0.5f, 0.5f), 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cube->mFlags = (cube->mFlags & ~(Morvek::kDMMGroup2 | Morvek::kDMMReactsToGrip)) | c.cubeFlags;
        // Set before every sweep, since the sweep clearing it is how the test knows that the cube
        // was reached.
        cube->mFlags2 |= Morvek::kDMM2DisabledUntilImpact;
        cube->mHitTets.clear();
        std::vector<uint32_t> draggers;
        std::vector<float> pulls;
        for (const Pixelux::Node* n = cube->mObject->BeginNodes(); n != cube->mObject->EndNodes(); ++n)
            draggers.push_back(n->GetDraggerCount()), pulls.push_back(n->GetDragger().x);
        // The body is taken away only for the call and put back right after it, so the next row
        // starts with a complete prop.
        prop->mPhysicsComp->bodies[0].body = c.body ? ball : nullptr;
        // The path comes from the arguments, not from where the prop stands, so a body at (3, 2,
        // 0) can still be swept through a cube at the origin.
        prop->DoHavokSweptShapeDragger(c.from, c.to);
        prop->mPhysicsComp->bodies[0].body = ball;
        EXPECT_EQ((cube->mFlags2 & Morvek::kDMM2DisabledUntilImpact) == 0, c.dragged);
        EXPECT_TRUE(cube->mHitTets.empty());
        if (!c.dragged) {  // no node of the cube took a dragger
            size_t i = 0;
            for (const Pixelux::Node* n = cube->mObject->BeginNodes(); n != cube->mObject->EndNodes(); ++n, ++i) {
                // Exact comparison is right here, as an untouched value has no rounding. Reading
                // only x below is enough because the paths with any length run along x.
                EXPECT_EQ(n->GetDraggerCount(), draggers[i]) << i;
                EXPECT_EQ(n->GetDragger().x, pulls[i]) << i;
            }
        }
    }
    cube->mFlags &= ~(Morvek::kDMMGroup2 | Morvek::kDMMReactsToGrip);
}

} // namespace
} // namespace DMMTest
