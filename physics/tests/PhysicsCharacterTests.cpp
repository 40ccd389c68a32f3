/*
 * Runs physics components with a character proxy through whole frames and checks how entity,
 * proxy, bodies and animation agree on position, speed and collision flags. The animation side is
 * played by one global record of answers, which hooks read at the moment of each call, so a test
 * can change the situation between frames. A frame is MoveAll, then a world step, then UpdateAll,
 * and several tests call just the part they need. Further tests cover gathering components by
 * radius, attributes that set up bodies and collision damage, character shapes taken from catalog
 * assets, and the contact listener and collision filter of the behaviour layer.
 */
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/VurizizeCollision.h"
#include "physics/tests/CharacterRoom.h"
#include "physics/tests/PhysicsTestSupport.h"


#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "tests/support/HkxWriter.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace {

using namespace MorvekCollisionFlags;
using Morvek::PhysicsComp;

// What the animation layer answers the character tests; every test starts
// from an entity without animation.
struct AnimationAnswers {
    bool animated = false;
    bool physicsControl = false;
    bool behaviorDriving = false;
    bool followBody = false;
    // In metres per second. The hook hands it out unchanged on each call, so it acts as a steady
    // root motion until a test changes it.
    VintraMath::Vec4 rootVelocity{0, 0, 0, 0};
    bool hasBone = false;
    VintraMath::Mat44 bone;
    bool hasSpine = false;
    VintraMath::Mat44 spine;
    // The height of the ragdoll's lowest part, from which a followed entity gets its own height.
    float lowestPart = 0.0f;
    float spineBind = 0.0f;
    // While this is false, reading the body attributes leaves the component's spine height at -1.
    bool hasSpineBind = false;
    // Counts the calls, not the changes, so a repeated request for physics control shows up.
    int physicsControlCalls = 0;
    std::vector<uint32_t> offered;  // entities offered to the navigation manager
    std::vector<VintraMath::Vec4> recorded;  // velocities handed to the character component
};
AnimationAnswers gAnswers;

// None of the lambdas captures anything; they read gAnswers when called. A test may therefore set
// its answers before or after the component is made.
void BindAnswers(Morvek::PhysicsCompHooks& hooks)
{
    hooks.hasAnimation = [](uint32_t) { return gAnswers.animated; };
    hooks.underPhysicsControl = [](uint32_t) { return gAnswers.physicsControl; };
    // Writes the field that underPhysicsControl reads, so a component that asks for physics
    // control sees its request granted at once.
    hooks.setPhysicsControl = [](uint32_t, bool on) {
        gAnswers.physicsControl = on;
        ++gAnswers.physicsControlCalls;
    };
    hooks.behaviorDriving = [](uint32_t) { return gAnswers.behaviorDriving; };
    hooks.followBehaviorBody = [](uint32_t) { return gAnswers.followBody; };
    hooks.takeRootMotionVelocity = [](uint32_t, VintraMath::Vec4& out) {
        out = gAnswers.rootVelocity;
        return true;
    };
    // The matrix is written in either case, and the return value says whether it counts.
    hooks.boneModelMatrix = [](uint32_t, int, VintraMath::Mat44& out) {
        out = gAnswers.bone;
        return gAnswers.hasBone;
    };
    hooks.ragdollSpine = [](uint32_t, VintraMath::Mat44& spine, float& lowest) {
        spine = gAnswers.spine;
        lowest = gAnswers.lowestPart;
        return gAnswers.hasSpine;
    };
    hooks.offerToNavigation = [](uint32_t ren) { gAnswers.offered.push_back(ren); };
    hooks.recordCharacterTranslation = [](uint32_t, const VintraMath::Vec4& v) { gAnswers.recorded.push_back(v); };
    hooks.spineBindHeight = [](uint32_t, float& out) {
        out = gAnswers.spineBind;
        return gAnswers.hasSpineBind;
    };
}

// The offset belongs in the fourth row of the matrix. The tests read positions back from the same
// row.
VintraMath::Mat44 Translation(float x, float y, float z)
{
    VintraMath::Mat44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Characters standing on a floor whose top is at y = 0, with the entity
// table, locations and a component manager whose animation answers come
// from gAnswers.
class CharacterCompTest : public PhysicsFixture {
protected:
    // The world comes first, from the base class. The answers are reset before anything can ask
    // for them, and the entity table must exist before a test creates entities. The global manager
    // pointer is set to the manager of this test.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        gAnswers = AnimationAnswers();
        Morvek::RenInitTable(false);
        comps = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = comps.get();
        BindAnswers(comps->hooks);
        floor = CharacterRoom::Floor(*world);
    }
    // Taken down in the reverse sense: the components go while the world and the entity table
    // still exist, the locations go before the table that lists their entities, and the world goes
    // last.
    void TearDown() override
    {
        comps.reset();
        Morvek::gpPhysicsManager = nullptr;
        for (uint32_t ren : rens)
            locations.DestroyComp(ren);
        Morvek::RenDisposeTable();
        PhysicsFixture::TearDown();
    }
    // The location is placed before the character is made, because CreateCharacter receives its
    // matrix as the starting place. The entity goes into rens so that TearDown destroys its
    // location.
    PhysicsComp* Walker(const char* name, float x, float y, float z)
    {
        const uint32_t ren = Morvek::RenCreate(name, 0)->renID;
        rens.push_back(ren);
        Morvek::LocationComp* place = locations.GetOrCreateLocationComp(ren);
        place->SetPosition(VintraMath::Vec4(x, y, z, 1), false);
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(ren);
        comp->CreateCharacter(place->matrix);
        return comp;
    }
    Morvek::LocationComp* PlaceOf(const PhysicsComp* comp) { return Morvek::RenGetRecord(comp->renID)->location; }
    // A keyframed box of the component standing for bone 0.
    MorvekPhysicsEntity_Havok* AddBoneBody(PhysicsComp* comp, float y)
    {
        MorvekPhysicsEntity_Havok* body = Cube(hkpMotion::MOTION_KEYFRAMED, y, 0.3f, 8.0f);
        body->SetTypeFlags(kKeyframed | kKeyframedBodyPart);
        EXPECT_TRUE(world->AddEntity(body));
        // The owner and the shared type counts are set by hand because the body is made here and
        // not by the component. The entry added below starts with state 0, which means that the
        // body does not drive the entity.
        body->owner = comp->renID;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, NameCrc("pelvis"), 0, 0});
        return body;
    }

    std::unique_ptr<Morvek::PhysicsManager> comps;
    Morvek::LocationManager locations;
    std::vector<uint32_t> rens;
    MorvekPhysicsEntity_Havok* floor = nullptr;
};

TEST_F(CharacterCompTest, ACharacterGetsACapsuleOfItsSizeThatMeetsEverythingAndAVolumeTwiceItsSize)
{
    // This has to be set before Walker, since creating the character is the moment when physics
    // control is requested.
    gAnswers.animated = true;
    PhysicsComp* comp = Walker("guard", 1, 0, 2);
    ASSERT_TRUE(comp->HasCharacter());
    MorvekPhysicsCharacter_Base* proxy = comp->character;
    EXPECT_EQ(proxy->owner, comp->renID);
    VintraMath::Vec4 lo, hi;
    ASSERT_TRUE(proxy->GetWorldAabb(lo, hi));
    EXPECT_NEAR(hi.y - lo.y, 1.8f, 0.02f);  // the component's height
    EXPECT_NEAR(hi.x - lo.x, 0.96f, 0.02f);
    EXPECT_EQ(proxy->GetCollisionFlags(), kAll | kNavigation | kStickyNavigation);
    EXPECT_EQ(gAnswers.physicsControlCalls, 1);  // playback went under physics control
    EXPECT_TRUE(gAnswers.physicsControl);

    ASSERT_NE(comp->phantom, nullptr);
    // The half size is twice the capsule's height, 2 * 1.8 = 3.6. Around the character at x = 1, z
    // = 2 the box then starts at x = -2.6 and ends at z = 5.6.
    EXPECT_NEAR(comp->phantomHalfSize, 2.0f * (hi.y - lo.y), 1e-4f);
    EXPECT_EQ(comp->phantom->GetCollisionFlags() & (kPlayerNavigation | kNavigation | kStickyNavigation),
              kNavigation | kStickyNavigation);
    VintraMath::Vec4 boxLo, boxHi;
    ASSERT_TRUE(comp->phantom->GetAabb(boxLo, boxHi));
    EXPECT_NEAR(boxLo.x, 1.0f - comp->phantomHalfSize, 1e-3f);
    EXPECT_NEAR(boxHi.z, 2.0f + comp->phantomHalfSize, 1e-3f);

    // A second call must leave the existing proxy in place and not ask for physics control again.
    comp->CreateCharacter(VintraMath::Mat44());  // made once only
    EXPECT_EQ(comp->character, proxy);
    EXPECT_EQ(gAnswers.physicsControlCalls, 1);

    // Leaving the world takes the proxy and the volume along; coming back brings them.
    auto* kitProxy = comp->KitCharacter();
    comp->OnRemovedFromWorld();
    // The component keeps both objects and just takes them out of the world. The pointers
    // therefore stay valid and the same objects return below.
    EXPECT_EQ(kitProxy->GetWorld(), nullptr);
    EXPECT_EQ(static_cast<MorvekPhysicsCollisionVolume_Havok*>(comp->phantom)->GetWorld(), nullptr);
    comp->OnAddedToWorld(nullptr);
    EXPECT_EQ(kitProxy->GetWorld(), world);
    EXPECT_EQ(static_cast<MorvekPhysicsCollisionVolume_Havok*>(comp->phantom)->GetWorld(), world);
}

TEST_F(CharacterCompTest, CharacterSettingsReachOnlyAProxy)
{
    const uint32_t ren = Morvek::RenCreate("crate", 0)->renID;
    PhysicsComp* crate = comps->GetOrCreatePhysicsComp(ren);
    // -1 is the answer of a component without a character, and the setters below leave such a
    // component unchanged.
    EXPECT_EQ(crate->GetMaxStepUpHeight(), -1.0f);
    EXPECT_EQ(crate->GetMaxStepDownHeight(), -1.0f);
    crate->SetPushStrength(2.0f);
    EXPECT_FALSE(crate->TestCollisionFlags(Morvek::PhysicsCompFlags::kPushes));
    EXPECT_FALSE(crate->SetCharacterShape(NameCrc("stand"), false));

    PhysicsComp* comp = Walker("guard", 0, 0, 0);
    EXPECT_TRUE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kPushes));  // strength 0 pushes
    // The flag depends on the sign alone: a negative strength clears it, while zero and above set
    // it.
    comp->SetPushStrength(-1.0f);
    EXPECT_FALSE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kPushes));
    comp->SetPushStrength(3.0f);
    EXPECT_TRUE(comp->TestCollisionFlags(Morvek::PhysicsCompFlags::kPushes));
    comp->SetMaxStepUpHeight(0.4f);
    comp->SetMaxStepDownHeight(0.6f);
    EXPECT_EQ(comp->GetMaxStepUpHeight(), 0.4f);
    EXPECT_EQ(comp->GetMaxStepDownHeight(), 0.6f);
    EXPECT_FALSE(comp->SetCharacterShape(NameCrc("stand"), false));  // a capsule has no named shapes
}

TEST_F(CharacterCompTest, ACharacterWithABodySplitsTheCollisionWordBetweenProxyAndBody)
{
    PhysicsComp* comp = Walker("guard", 0, 0, 0);
    MorvekPhysicsEntity_Havok* body = AddBoneBody(comp, 1.0f);
    comp->SetAllCollisionFlags(kAll | kNavigation | kPlayerNavigation);
    // Each side keeps the part of the word that its mask lets through. The masks overlap in 0x208,
    // so those bits reach both, and the navigation flags add nothing to the body's part.
    EXPECT_EQ(comp->character->GetCollisionFlags(), (kAll | kNavigation | kPlayerNavigation) & 0x1C020Du);
    EXPECT_EQ(body->GetCollisionFlags(), kAll & 0x37Au);
    // Taking a flag away has to reach the proxy and the body alike, or one of them would go on
    // colliding.
    comp->ModifyCollisionFlags(false, kCharacter);
    EXPECT_FALSE(comp->character->HasCollisionFlags(kCharacter));
    EXPECT_EQ(body->GetCollisionFlags() & kCharacter, 0u);
    EXPECT_NE(comp->GetCombinedTypeFlags() & kCharacter, 0u);  // the proxy's own type counts
    comp->SetBodyTypeFlags(kStatic);  // not for characters
    EXPECT_NE(body->GetTypeFlags(), kStatic);
}

TEST_F(CharacterCompTest, WithoutAnimationTheProxyWalksByTheMoveOffsetAndTheEntityFollows)
{
    PhysicsComp* comp = Walker("walker", 0, 0, 0);
    comp->SetAdditionalMoveOffset(VintraMath::Vec4(0.05f, 0, 0, 0));  // 3 m/s at 60 frames a second
    for (int frame = 0; frame < 30; ++frame) {
        // MoveAll runs before the step and UpdateAll after it. In this order the location ends
        // each frame where the proxy stands.
        comps->MoveAll(1.0f / 60.0f);
        world->Step(1.0f / 60.0f, false);
        comps->UpdateAll(1.0f / 60.0f);
    }
    VintraMath::Vec4 at;
    ASSERT_TRUE(comp->character->GetPosition(at));
    // Thirty frames of 0.05 give 1.5. The offset is set once and applied in each frame, so it
    // stays in force until it is replaced.
    EXPECT_NEAR(at.x, 1.5f, 0.1f);
    EXPECT_NEAR(at.y, 0.0f, 0.05f);  // still on the floor
    EXPECT_NEAR(PlaceOf(comp)->Position().x, at.x, 1e-4f);
    VintraMath::Vec4 lo, hi;
    ASSERT_TRUE(comp->phantom->GetAabb(lo, hi));
    // The middle of the box is compared, which does not depend on the size of the volume.
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, at.x, 1e-3f);  // the volume went along
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    comp->GetVelocityDirectionAndSpeed(direction, speed);
    EXPECT_NEAR(speed, 3.0f, 0.3f);  // the proxy's velocity, not a body's
}

TEST_F(CharacterCompTest, AVelocitySetOnACharacterIsTheProxysAndItsRecordedTranslation)
{
    PhysicsComp* comp = Walker("pushed", 0, 0, 0);
    MorvekPhysicsEntity_Havok* bone = AddBoneBody(comp, 1.0f);
    // The direction is multiplied by the speed without being brought to unit length: (1, 0, -2) *
    // 1.5 gives (1.5, 0, -3).
    comp->SetVelocity(VintraMath::Vec4(1, 0, -2, 0), 1.5f);
    const VintraMath::Vec4 v = comp->GetVelocity();
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.z, -3.0f);
    ASSERT_EQ(gAnswers.recorded.size(), 1u);
    EXPECT_FLOAT_EQ(gAnswers.recorded[0].z, -3.0f);
    EXPECT_EQ(bone->GetLinearVelocity().z, 0.0f);   // the bone's body is not the character
    // The proxy is not one of the component's bodies, so its speed outlives this call.
    comp->StopAllBodies();                           // bodies only
    EXPECT_FLOAT_EQ(comp->GetVelocity().z, -3.0f);
    // A velocity that is not a number is refused and nothing is recorded.
    comp->SetVelocity(VintraMath::Vec4(std::nanf(""), 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(comp->GetVelocity().x, 1.5f);
    // The count is still 1, so the refusal comes before the animation side hears of the velocity.
    EXPECT_EQ(gAnswers.recorded.size(), 1u);
}

TEST_F(CharacterCompTest, AnimationPlacesTheEntityUntilPhysicsTakesItsPlace)
{
    PhysicsComp* comp = Walker("dancer", 0, 0, 0);
    // Set after Walker, so the character was created without animation and no physics control was
    // requested. Playback moves the location itself in this first part.
    gAnswers.animated = true;
    gAnswers.physicsControl = false;
    gAnswers.rootVelocity = VintraMath::Vec4(2, 0, 0, 0);
    comp->SetAdditionalMoveOffset(VintraMath::Vec4(0, 0, 0.25f, 0));
    // The root velocity is scaled by time, 2 * 0.5 = 1 along x. The offset is a distance and is
    // added whole, 0.25 along z.
    comps->MoveAll(0.5f);
    EXPECT_NEAR(PlaceOf(comp)->Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(PlaceOf(comp)->Position().z, 0.25f, 1e-5f);
    VintraMath::Vec4 at;
    comp->character->GetPosition(at);
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);  // the proxy was not stepped

    gAnswers.physicsControl = true;  // the proxy walks now, the location follows it
    // The offset would otherwise stay in force and add 0.25 along z in each of the 30 frames.
    comp->SetAdditionalMoveOffset(VintraMath::Vec4(0, 0, 0, 0));
    for (int frame = 0; frame < 30; ++frame) {
        comps->MoveAll(1.0f / 60.0f);
        world->Step(1.0f / 60.0f, false);
        comps->UpdateAll(1.0f / 60.0f);
    }
    comp->character->GetPosition(at);
    EXPECT_NEAR(at.x, 1.0f, 0.1f);  // half a second at 2 m/s
    EXPECT_NEAR(PlaceOf(comp)->Position().x, at.x, 1e-4f);
}

TEST_F(CharacterCompTest, AThrownBodyCarriesTheProxyAndRecoveryHandsTheBodyBackToTheBone)
{
    gAnswers.animated = true;
    PhysicsComp* comp = Walker("guard", 8, 0, 0);
    MorvekPhysicsEntity_Havok* body = AddBoneBody(comp, 4.0f);
    gAnswers.hasBone = true;
    // With the body at y = 4 and its bone 1 above the origin, the entity belongs at 4 - 1 = 3. The
    // checks below look for that height in the transform, the proxy and the location.
    gAnswers.bone = Translation(0, 1, 0);  // the bone sits 1 above the entity's origin
    VintraMath::Mat44 out;
    EXPECT_FALSE(comp->ComputeTransformFromBody(out));  // the body does not drive yet
    // The motion state is set to allow the change before GoDynamic is called. Once dynamic, the
    // body drives the entity.
    comp->SetMotionState(Morvek::kMotionMayGoDynamic);
    ASSERT_TRUE(comp->GoDynamic());
    ASSERT_TRUE(comp->ComputeTransformFromBody(out));
    EXPECT_NEAR(out.m[3][1], 3.0f, 1e-4f);  // the body at 4, the bone undone

    comps->MoveAll(1.0f / 60.0f);
    VintraMath::Vec4 at;
    comp->character->GetPosition(at);
    EXPECT_NEAR(at.y, 3.0f, 1e-3f);  // the proxy was teleported under the body
    comps->UpdateAll(1.0f / 60.0f);
    EXPECT_NEAR(PlaceOf(comp)->Position().y, 3.0f, 1e-3f);

    // With the proxy at 2 the bone's place is 2 + 1 = 3, one below the body at 4. The recovery
    // thus has a distance to close and a speed that can be measured.
    ASSERT_TRUE(comp->character->Teleport(VintraMath::Vec4(8, 2, 0, 0)));  // the proxy landed lower
    ASSERT_TRUE(comp->BeginKeyframedRecovery(0.5f));
    // Half of the recovery time of 0.5, so the state is still recovering. The second move of the
    // same length uses up the rest and ends it.
    comps->MoveAll(0.25f);
    EXPECT_EQ(comp->GetMotionState(), Morvek::kMotionKeyframedRecovery);
    EXPECT_GT(body->GetRigidBody()->getLinearVelocity().length3(), 0.0f);  // steered toward the bone
    comps->MoveAll(0.25f);
    EXPECT_EQ(comp->GetMotionState(), Morvek::kMotionMayGoDynamic);
    EXPECT_EQ(comp->bodies[0].state, 0);  // the body no longer drives the entity
    EXPECT_FALSE(comp->ComputeTransformFromBody(out));
}

TEST_F(CharacterCompTest, ARagdollABehaviourPosesIsFollowedAndFindsItsSupport)
{
    PhysicsComp* comp = Walker("ragdoll", 0, 0, 0);
    comp->SetFloorOffset(0.05f);
    // The body is far above the posed spine, so a place or support taken from the body by mistake
    // would show.
    MorvekPhysicsEntity_Havok* body = AddBoneBody(comp, 6.0f);
    // State 1 marks the body as the one that drives the entity, the condition that a thrown body
    // would otherwise bring about.
    comp->bodies[0].state = 1;
    gAnswers.animated = true;
    gAnswers.behaviorDriving = true;
    gAnswers.followBody = true;
    gAnswers.hasSpine = true;
    gAnswers.spine = Translation(2, 0.9f, 3);
    // The spine lies on its side: its Z axis points up, its X axis along +x.
    gAnswers.spine.m[1][1] = 0, gAnswers.spine.m[1][2] = -1;
    gAnswers.spine.m[2][1] = 1, gAnswers.spine.m[2][2] = 0;
    gAnswers.lowestPart = 0.1f;
    // Set by hand here, since this test does not read the attributes that would derive it from the
    // bind pose.
    comp->spineHeight = 1.05f;

    comps->MoveAll(1.0f / 60.0f);
    const Morvek::LocationComp* place = PlaceOf(comp);
    EXPECT_NEAR(place->Position().x, 2.0f, 1e-5f);
    // The lowest part is at 0.1 and the floor offset is 0.05, which leaves 0.05.
    EXPECT_NEAR(place->Position().y, 0.05f, 1e-5f);  // the lowest part less the offset
    EXPECT_NEAR(place->Position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(place->GetHeadingDegrees(), 90.0f, 0.01f);  // facing along the spine's level axis (+x)
    VintraMath::Vec4 v;
    comp->character->GetLinearVelocity(v);
    // The proxy is placed with the ragdoll and must not keep a speed of its own.
    EXPECT_EQ(v.x, 0.0f);

    MorvekPhysicsEntity_Base* under = nullptr;
    // Starting at 99 shows that the call wrote the 0; the floor belongs to no entity.
    uint32_t supportRen = 99;
    EXPECT_TRUE(comp->IsSupported(nullptr, &supportRen, &under, nullptr));  // the ray below the spine
    EXPECT_EQ(under, floor);
    EXPECT_EQ(supportRen, 0u);
    EXPECT_EQ(comp->GetBodyIdForEntity(body), 0u);  // no body mapping while posed
    EXPECT_EQ(comp->GetEntityForBodyId(NameCrc("pelvis")), nullptr);

    // The floor is at 0 and the spine height is 1.05. A spine at 0.9 is within that reach, and one
    // at 1.1 is beyond it.
    gAnswers.spine.m[3][1] = 1.1f;  // 0.2 higher: out of reach
    comps->MoveAll(1.0f / 60.0f);
    EXPECT_FALSE(comp->IsSupported(nullptr, nullptr, nullptr, nullptr));

    // The behaviour lets go: the proxy answers for its support again.
    gAnswers.behaviorDriving = false;
    gAnswers.physicsControl = true;
    comps->MoveAll(1.0f / 60.0f);
    // The support found under the spine has to be dropped here, or the component would go on
    // answering from the old ray. The body mapping comes back at the same time.
    EXPECT_FALSE(comp->support.registered);
    EXPECT_EQ(comp->GetEntityForBodyId(NameCrc("pelvis")), body);
}

// The followed height is the lowest part's, but never under the ground the
// spine lies over: a part sunk into the floor by its contacts (the knocked-
// down raider's, 0.046 at the frame it got up) left the entity, and the
// figure that got up, standing in the floor. Past the floor's edge, where no
// ground is under the spine, a part hanging lower still takes it down.
TEST_F(CharacterCompTest, AFollowedRagdollStandsOnTheGroundUnderItsSpineNotInIt)
{
    // The expected height is the higher of the lowest part and the floor at 0, as long as the
    // floor is under the spine and within its reach. A part at -0.046 gives 0 and one at 0.1 gives
    // 0.1. The last two rows have no such floor, so -0.3 and -0.2 stand.
    struct Row {
        const char* what;
        float spineX, spineY, lowest, height;
    } const rows[] = {
        {"a part resting on the floor", 2.0f, 0.4f, 0.02f, 0.02f},
        {"a part a little above it", 2.0f, 0.4f, 0.1f, 0.1f},
        {"a part sunk into it", 2.0f, 0.4f, -0.046f, 0.0f},
        {"a part sunk deep into it", 2.0f, 0.4f, -0.3f, 0.0f},
        {"past the floor's edge, a part hanging below it", 21.0f, 0.4f, -0.3f, -0.3f},
        {"the spine too high for the floor to be its support", 2.0f, 1.5f, -0.2f, -0.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row adds a new character to the same manager. The earlier ones remain and follow
        // the same answers, but only the new one is measured.
        PhysicsComp* comp = Walker(row.what, 0, 0, 0);
        comp->SetFloorOffset(0.05f);
        AddBoneBody(comp, 6.0f);
        comp->bodies[0].state = 1;
        gAnswers.animated = gAnswers.behaviorDriving = gAnswers.followBody = gAnswers.hasSpine = true;
        gAnswers.spine = Translation(row.spineX, row.spineY, 3);
        gAnswers.spine.m[1][1] = 0, gAnswers.spine.m[1][2] = -1;
        gAnswers.spine.m[2][1] = 1, gAnswers.spine.m[2][2] = 0;
        gAnswers.lowestPart = row.lowest;
        comp->spineHeight = 1.05f;
        comps->MoveAll(1.0f / 60.0f);
        // The floor offset comes off after the height is limited by the ground, so a sunk part
        // puts the entity at 0 - 0.05 = -0.05.
        EXPECT_NEAR(PlaceOf(comp)->Position().y, row.height - 0.05f, 1e-4f);
        EXPECT_NEAR(PlaceOf(comp)->Position().x, row.spineX, 1e-5f);
    }
}

TEST_F(CharacterCompTest, TheSpineHeightComesFromTheBindPose)
{
    const uint32_t ren = Morvek::RenCreate("ragdoll", 0)->renID;
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(ren);
    comp->ReadRigidBodyAttributes();
    EXPECT_EQ(comp->spineHeight, -1.0f);  // no spine bone
    gAnswers.hasSpineBind = true;
    gAnswers.spineBind = 0.9f;
    comp->ReadRigidBodyAttributes();
    // A bind height of 0.9 gives 1.05, which is 0.15 more.
    EXPECT_FLOAT_EQ(comp->spineHeight, 1.05f);
    EXPECT_EQ(gAnswers.offered, (std::vector<uint32_t>{ren, ren}));  // offered as an obstacle each time
}

// Two sector cells for the gathering test: the second lists what the first
// does and more, and the entity listed in both counts once.
std::vector<uint32_t> gCellMembers[2];
// Counts the calls to the sector hook, which shows that the search went through the cells and not
// through the list. It is global, like the members, because the hooks capture nothing.
int gCellsAsked = 0;

TEST_F(CharacterCompTest, GatheringFindsComponentsInTheRadiusThroughSectorsOrTheList)
{
    uint32_t ids[4] = {};
    // With a radius of 5 around the origin the things at 1 and 3 count. The one at 10 is too far
    // away, and the one at 2 is near enough but has no component.
    const float xs[4] = {1.0f, 3.0f, 10.0f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        ids[i] = Morvek::RenCreate(("thing" + std::to_string(i)).c_str(), 0)->renID;
        rens.push_back(ids[i]);
        locations.GetOrCreateLocationComp(ids[i])->SetPosition(VintraMath::Vec4(xs[i], 0, 0, 1), false);
        if (i < 3)
            comps->GetOrCreatePhysicsComp(ids[i]);  // the fourth has no physics
    }
    auto found = std::make_unique<Morvek::CompsInRadius<PhysicsComp>>();
    const VintraMath::Vec4 origin(0, 0, 0, 1);
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, nullptr, *found, 10, false), 2);
    // The limit on results cuts the search short although two components qualify.
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, nullptr, *found, 1, false), 1);
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 0.0f, nullptr, *found, 10, false), 0);
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, nullptr, *found, 0, false), 0);
    Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(ids[0]));
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, nullptr, *found, 10, false), 1);  // only entities in the world
    // The flag is set back by hand so that x = 1 is in the world again. Its absence from the
    // sector search below then comes from the cells alone.
    Morvek::RenGetRecord(ids[0])->flags |= Morvek::kRenFlagInWorld;

    // The hooks are global, so the old set is copied here and put back at the end. The checks in
    // between are all EXPECTs, which do not leave the test on failure, so the restoring line is
    // reached.
    const Morvek::LocationHooks saved = Morvek::GetLocationHooks();
    Morvek::LocationHooks& hooks = Morvek::GetLocationHooks();
    gCellMembers[0] = {ids[1]};
    // The second cell repeats the entity at 3 and adds the one at 10 and the one without physics.
    // One result is left after the duplicate, the distance and the missing component are sorted
    // out.
    gCellMembers[1] = {ids[1], ids[2], ids[3]};
    gCellsAsked = 0;
    // Only the addresses matter: they serve as sector handles. They are static so that the lambdas
    // can name them without a capture.
    static int cellTag[2];
    hooks.sectorsNear = [](void*, const VintraMath::Vec4&, float, void** out, int max) {
        EXPECT_EQ(max, 50);
        out[0] = &cellTag[0];
        out[1] = &cellTag[1];
        return 2;
    };
    hooks.sectorEntities = [](void* sector, Morvek::RenID* out, int max) {
        ++gCellsAsked;
        const auto& members = gCellMembers[sector == &cellTag[0] ? 0 : 1];
        // The copy is held to the room that the caller offers.
        const int n = std::min(int(members.size()), max);
        std::copy(members.begin(), members.begin() + n, out);
        return n;
    };
    // Null says that the point lies in no sector. The last search below meets this case and goes
    // back to the list, finding the entities at 1 and 3.
    hooks.sectorAtPoint = [](const VintraMath::Vec4&) -> void* { return nullptr; };
    int start = 0;
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, &start, *found, 10, false), 1);  // x = 3 once; x = 1 is in no cell
    EXPECT_EQ(found->comps[0], comps->FindPhysicsComp(ids[1]));
    EXPECT_EQ(gCellsAsked, 2);
    // No sector at the centre: every listed component is offered.
    EXPECT_EQ(comps->GatherCompsInRadius(origin, 5.0f, nullptr, *found, 10, true), 2);
    hooks = saved;
}

// The body and collision-damage tags these tests set, registered once; the
// damage tags form the collision damage group.
void RegisterCharacterBodyTags()
{
    using namespace Def;
    const auto boolTag = [](const char* name) {
        return AttribTagSpec{NameCrc(name), name, DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr};
    };
    // The default of a tag is stored as a 32-bit word, so the float's bits are kept as they are
    // and not converted to an integer.
    const auto floatTag = [](const char* name, float fallback) {
        return AttribTagSpec{NameCrc(name), name, DT_FLOAT, DefValue(std::bit_cast<uint32_t>(fallback)), kDefNoAssetType, 0,
                             nullptr, nullptr, nullptr, nullptr};
    };
    // The specs and groups are static because the registry is given their addresses, and they have
    // to outlast this call.
    static AttribTagSpec bodySpecs[] = {boolTag("characterBodyTestKey"),
                                        boolTag("rb_disableStepUp"),
                                        boolTag("rb_disableCharacterSupport"),
                                        boolTag("rb_characterStepDownVurorSupported"),
                                        boolTag("character_bodyNavigationCollision"),
                                        boolTag("character_bodyProjectileCollision"),
                                        boolTag("character_bodyLineOfSightCollision"),
                                        floatTag("cd_defaultStaticMaxDamage", 80.0f),
                                        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagSpec damageSpecs[] = {floatTag("cd_maxDamage", 100.0f), floatTag("cd_lowSpeed", 6.0f),
                                          {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup bodyGroup{NameCrc("characterBodyTests"), "characterBodyTests", "Character body tests",
                                    NameCrc("characterBodyTestKey"), {0, 0, 0, 0}, bodySpecs, 0, nullptr, nullptr, nullptr};
    // This group has a name of its own and lists the collision damage group among its classes. A
    // later test covers a group that carries that name itself.
    static AttribTagGroup damageGroup{NameCrc("characterDamageTests"), "characterDamageTests", "Collision damage tests",
                                      NameCrc("cd_maxDamage"), {NameCrc("ATTRIB_GROUP_ACTOR_COLLISION_DAMAGE"), 0, 0, 0},
                                      damageSpecs, 0, nullptr, nullptr, nullptr};
    // The initialiser of a static runs once in the process, so each test may call this function
    // without registering the groups twice.
    static const bool registered = (RegisterAttribTagGroup(&bodyGroup), RegisterAttribTagGroup(&damageGroup), true);
    (void)registered;
}

TEST_F(CharacterCompTest, BodySwitchesAndTheCharactersBodySettingsReachEveryBody)
{
    RegisterCharacterBodyTags();
    PhysicsComp* comp = Walker("guard", 0, 0, 0);
    MorvekPhysicsEntity_Havok* body = AddBoneBody(comp, 1.0f);
    const uint32_t ren = comp->renID;
    Morvek::RenAttribSetBoolean(ren, NameCrc("rb_disableStepUp"), true);
    Morvek::RenAttribSetBoolean(ren, NameCrc("rb_disableCharacterSupport"), true);
    Morvek::RenAttribSetBoolean(ren, NameCrc("rb_characterStepDownVurorSupported"), true);
    // Setting an attribute does not touch the body; this read turns the attributes into support
    // bits.
    comp->ReadRigidBodyAttributes();
    using Bits = MorvekPhysicsEntity_Base::SupportBits;
    EXPECT_EQ(body->GetSupportBits(), Bits::kNoStepUp | Bits::kNoCharacterSupport | Bits::kStepDownAlwaysSupported);
    Morvek::RenAttribSetBoolean(ren, NameCrc("rb_disableStepUp"), false);
    Morvek::RenAttribSetBoolean(ren, NameCrc("rb_characterStepDownVurorSupported"), false);
    comp->ReadRigidBodyAttributes();
    // The bits of the two attributes now false are gone, so a read replaces the earlier bits and
    // does not add to them.
    EXPECT_EQ(body->GetSupportBits(), uint32_t(Bits::kNoCharacterSupport));

    // Giving the character every collision back applies its body settings.
    Morvek::RenAttribSetBoolean(ren, NameCrc("character_bodyNavigationCollision"), true);
    Morvek::RenAttribSetBoolean(ren, NameCrc("character_bodyProjectileCollision"), true);
    // The line of sight type is put on by hand while its attribute stays unset. Its absence
    // afterwards shows that the settings also remove types.
    body->SetTypeFlags(body->GetTypeFlags() | kLineOfSight);
    comp->ModifyCollisionFlags(true, kAll);
    EXPECT_EQ(body->GetTypeFlags() & (kNavigation | kStickyNavigation | kProjectile | kLineOfSight),
              kNavigation | kStickyNavigation | kProjectile);
    // The attribute for stepping up is false at this point, so this bit comes from the character's
    // body settings.
    EXPECT_NE(body->GetSupportBits() & Bits::kNoStepUp, 0u);
    EXPECT_FALSE(comp->character->HasCollisionFlags(kCharacter));
    Morvek::RenAttribSetBoolean(ren, NameCrc("character_bodyNavigationCollision"), false);
    // This word applies the body settings as kAll does. With the navigation attribute off, the
    // body loses both navigation types and the proxy has its character flag again.
    comp->ModifyCollisionFlags(true, 0x11BF);
    EXPECT_EQ(body->GetTypeFlags() & (kNavigation | kStickyNavigation), 0u);
    EXPECT_TRUE(comp->character->HasCollisionFlags(kCharacter));
    comp->ModifyCollisionFlags(true, kDynamic);  // any other word leaves the settings alone
    EXPECT_TRUE(comp->character->HasCollisionFlags(kCharacter));
}

TEST_F(CharacterCompTest, CollisionDamageComesFromTheEntitysGroupOverTheDefaults)
{
    RegisterCharacterBodyTags();
    const uint32_t plain = Morvek::RenCreate("plain", 0)->renID;
    // A pointer that is neither null nor usable: finding null after the failed read proves that
    // the call cleared it. It is never followed.
    Morvek::CollisionDamageParams* params = reinterpret_cast<Morvek::CollisionDamageParams*>(1);
    EXPECT_FALSE(Morvek::ReadCollisionDamageParams(params, plain));
    EXPECT_EQ(params, nullptr);
    const uint32_t crate = Morvek::RenCreate("crate", 0)->renID;
    // One value of its own is enough for the entity to get a record; the other fields are filled
    // from defaults.
    Morvek::RenAttribSetFloat(crate, NameCrc("cd_lowSpeed"), 2.5f);
    ASSERT_TRUE(Morvek::ReadCollisionDamageParams(params, crate));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->lowSpeed, 2.5f);
    EXPECT_EQ(params->maxDamage, 100.0f);  // not its own: the record's default
    // The groups registered in these tests have no tag for this field or the next, so both values
    // are the reader's own fallbacks.
    EXPECT_EQ(params->highSpeed, 8.0f);
    EXPECT_EQ(params->lowMultiplier, 0.25f);
    // The record belongs to the caller once the read has succeeded.
    delete params;
    Morvek::ReloadCollisionDamageDefaults();  // an earlier test may have read them before the tags existed
    EXPECT_EQ(Morvek::GetStaticCollisionDamageDefaults().maxDamage, 80.0f);
    EXPECT_EQ(Morvek::GetStaticCollisionDamageDefaults().highSpeed, 0.0f);  // nobody registered the tag
    PhysicsComp* comp = comps->GetOrCreatePhysicsComp(crate);
    comp->ReadRigidBodyAttributes();
    ASSERT_NE(comp->collisionDamage, nullptr);
    EXPECT_EQ(comp->collisionDamage->lowSpeed, 2.5f);
}

// A schema declares the group under its own name, of the actor class.
TEST_F(CharacterCompTest, CollisionDamageComesFromTheGroupOfItsNameAsASchemaDeclaresIt)
{
    using namespace Def;
    // The group declares one speed with a default of 7. The entity sets 3, and the read must
    // return the entity's value.
    static AttribTagSpec specs[] = {
        {NameCrc("cd_mediumSpeed"), "cd_mediumSpeed", DT_FLOAT, DefValue(std::bit_cast<uint32_t>(7.0f)), kDefNoAssetType, 0,
         nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("ATTRIB_GROUP_ACTOR_COLLISION_DAMAGE"), "ATTRIB_GROUP_ACTOR_COLLISION_DAMAGE",
                                "Collision Damage", NameCrc("cd_mediumSpeed"), {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0},
                                specs, 0, nullptr, nullptr, nullptr};
    static const bool registered = (RegisterAttribTagGroup(&group), true);
    (void)registered;
    const uint32_t crate = Morvek::RenCreate("crate", 0)->renID;
    Morvek::RenAttribSetFloat(crate, NameCrc("cd_mediumSpeed"), 3.0f);
    Morvek::CollisionDamageParams* params = nullptr;
    ASSERT_TRUE(Morvek::ReadCollisionDamageParams(params, crate));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->mediumSpeed, 3.0f);
    // This entity sets no maximum damage, so the default has to fill it.
    EXPECT_EQ(params->maxDamage, 100.0f);
    delete params;
}

// Character shapes from an XML asset whose shapes name packfile assets.
class CharacterShapesTest : public CharacterCompTest {
protected:
    // The packfile is written and loaded first, then placed in the catalog by hand under the key
    // of its asset name. The catalog starts from file names that are not meant to exist, so the
    // tests supply the assets they look up.
    void SetUp() override
    {
        CharacterCompTest::SetUp();
        path = std::filesystem::temp_directory_path() / ("shapes-test-" + std::to_string(::getpid()) + ".hkx");
        packfile = LoadDescribedPackfile("body crouch box 0.4 0.5 0.4 mass 3\n", path);
        ASSERT_NE(packfile, nullptr);
        RegisterBuiltinAssetTypes();
        AssetCatalog::Init(nullptr, "no-such/AssetPaths.txt", "no-such-catalog.txt", false, false);
        shapeKey = AssetCatalog::AssetNameCrc("Plenk/Physics/crouch.hkx", false);
        AssetCatalogItem* shape = AssetCatalog::AddItem(shapeKey, ASSET_TYPE_PHYSICS, 0, "Plenk/Physics/crouch.hkx", nullptr, nullptr);
        ASSERT_NE(shape, nullptr);
        shape->mData = packfile;
    }
    void TearDown() override
    {
        // The components go first because their proxies may still wear shapes from the packfile.
        // The base class resets the same pointer again, which then does nothing.
        comps.reset();
        if (AssetCatalogItem* shape = AssetCatalog::FindItem(shapeKey, ASSET_TYPE_PHYSICS)) {
            shape->mData = nullptr;  // the test's own
            AssetCatalog::RemoveItem(shapeKey, ASSET_TYPE_PHYSICS);
        }
        // The key is zero in a test that added no XML asset. The data pointer is cleared before
        // removal because the text belongs to xmlText.
        if (xmlKey) {
            if (AssetCatalogItem* xml = AssetCatalog::FindItem(xmlKey, ASSET_TYPE_XML))
                xml->mData = nullptr;
            AssetCatalog::RemoveItem(xmlKey, ASSET_TYPE_XML);
        }
        AssetCatalog::Shutdown();
        // Released after the catalog has shut down, when no item can point at the packfile any
        // more.
        MorvekPhysicsWorld_Havok::ReleasePackfile(packfile);
        std::filesystem::remove(path);
        CharacterCompTest::TearDown();
    }
    void AddShapesAsset(const std::string& text)
    {
        // The catalog item points straight into this member, so the text must stay unchanged for
        // as long as the item exists. A second call would replace the text under the first item.
        xmlText = text;
        xmlKey = AssetCatalog::AssetNameCrc("Plenk/Shapes/guard.xml", false);
        AssetCatalogItem* xml = AssetCatalog::AddItem(xmlKey, ASSET_TYPE_XML, 0, "Plenk/Shapes/guard.xml", nullptr, nullptr);
        ASSERT_NE(xml, nullptr);
        xml->mData = xmlText.data();
        xml->mSize = uint32_t(xmlText.size());
    }
    // Gives the component a proxy without going through CreateCharacter. It has no capsule and
    // starts with no shapes, so the counts in the tests come from the loaded asset alone.
    PhysicsComp* Bare()
    {
        const uint32_t ren = Morvek::RenCreate("guard", 0)->renID;
        rens.push_back(ren);
        locations.GetOrCreateLocationComp(ren);
        PhysicsComp* comp = comps->GetOrCreatePhysicsComp(ren);
        comp->character = new MorvekPhysicsCharacter_Havok;
        return comp;
    }

    std::filesystem::path path;
    MorvekPhysicsWorld_Havok::LoadedPackfile* packfile = nullptr;
    uint32_t shapeKey = 0, xmlKey = 0;
    std::string xmlText;
};

TEST_F(CharacterShapesTest, ShapesThatLoadAreWornByNameAndOthersKeepNoKey)
{
    AddShapesAsset("<CharacterShapes>\n"
                   "  <Shape name=\"crouch\" data=\"Plenk/Physics/crouch.hkx\"/>\n"
                   "  <Shape name=\"missing\" data=\"Plenk/Physics/none.hkx\"/>\n"
                   "  <Other name=\"skipped\"/>\n"
                   "  <Shape name=\"kneel\" data=\"Plenk/Physics/crouch.hkx\"/>\n"
                   "</CharacterShapes>\n");
    PhysicsComp* comp = Bare();
    ASSERT_TRUE(comp->LoadCharacterShapes("Plenk/Shapes/guard.xml", Translation(0, 0, 0)));
    // Each Shape element takes a place in the list, even when its file is missing, and then its
    // key is 0. The element called Other takes none.
    ASSERT_EQ(comp->characterShapeKeys.size(), 3u);
    EXPECT_EQ(comp->characterShapeKeys[0], NameCrc("crouch"));
    EXPECT_EQ(comp->characterShapeKeys[1], 0u);
    EXPECT_EQ(comp->characterShapeKeys[2], NameCrc("kneel"));
    ASSERT_EQ(comp->KitCharacter()->GetShapeCount(), 2u);
    // The key is third in the list, but the proxy holds just two shapes. The place of a key is
    // therefore not the index of its shape.
    EXPECT_TRUE(comp->SetCharacterShape(NameCrc("kneel"), true));  // the proxy's second shape
    EXPECT_FALSE(comp->SetCharacterShape(NameCrc("missing"), true));
    // Zero marks a shape that did not load, so asking for key 0 must not match that place.
    EXPECT_FALSE(comp->SetCharacterShape(0, true));
}

TEST_F(CharacterShapesTest, AMissingOrBrokenShapesAssetLoadsNothing)
{
    PhysicsComp* missing = Bare();
    // Runs before the asset is added below, so the name is not in the catalog yet.
    EXPECT_FALSE(missing->LoadCharacterShapes("Plenk/Shapes/guard.xml", Translation(0, 0, 0)));
    EXPECT_FALSE(missing->LoadCharacterShapes("", Translation(0, 0, 0)));
    // The Shape element itself is valid and names a packfile that loads. The wrong closing tag
    // must still make the whole asset count for nothing.
    AddShapesAsset("<CharacterShapes><Shape name=\"crouch\" data=\"Plenk/Physics/crouch.hkx\">\n</Oops>");
    PhysicsComp* broken = Bare();
    EXPECT_FALSE(broken->LoadCharacterShapes("Plenk/Shapes/guard.xml", Translation(0, 0, 0)));
    EXPECT_TRUE(broken->characterShapeKeys.empty());
    EXPECT_EQ(broken->KitCharacter()->GetShapeCount(), 0u);
}

TEST(VurizizeCollisionTest, AContactGoesOnToTheGlueOnlyWhileAManagerHoldsTheBody)
{
    // The glue's side, which turns a contact into the manager's event.
    struct Heard : VurizizeCollisionListener {
        // Reached through ContactCallback, which passes a contact on while manager is set.
        void Deliver(const MorvekPhysics::CollisionData& data) override { speeds.push_back(data.speed); }
        std::vector<float> speeds;
    };
    Heard listener;
    listener.boneCrc = 0xB0E5u;
    MorvekPhysics::CollisionData data;
    data.speed = 4.5f;
    listener.ContactCallback(data);  // the body is free: nobody hears
    EXPECT_TRUE(listener.speeds.empty());
    int holder = 0;  // physics only keeps the manager's address
    // The address of an int is enough, since the pointer is only compared with null and not
    // followed in this test.
    listener.manager = reinterpret_cast<BehaviorSklMgr*>(&holder);
    listener.ContactCallback(data);
    data.speed = 1.0f;
    listener.ContactCallback(data);
    EXPECT_EQ(listener.speeds, (std::vector<float>{4.5f, 1.0f}));
    listener.manager = nullptr;
    listener.ContactCallback(data);
    // The count stays at two: clearing the manager stops delivery at once, with the listener still
    // in place.
    EXPECT_EQ(listener.speeds.size(), 2u);
}

class VurizizeFilterTest : public PhysicsFixture {};

TEST_F(VurizizeFilterTest, TheBehaviourFilterJoinsTheWorldsListAndLeavesItWhenDestroyed)
{
    auto* filter = new VurizizeCollisionFilter;
    // The Havok filter does not exist before Initialize, so the world can be given this filter
    // only afterwards.
    EXPECT_EQ(filter->GetHavokCollisionFilter(), nullptr);
    EXPECT_TRUE(filter->Initialize());
    ASSERT_NE(filter->GetHavokCollisionFilter(), nullptr);
    EXPECT_TRUE(world->AddCollisionFilter(filter));
    EXPECT_EQ(world->GetCollisionFilters().size(), 1u);
    EXPECT_FALSE(filter->EnableStaticsOnlyRayCollision());
    EXPECT_FALSE(filter->DisablePhantomRayCollision());
    // Deleting the filter takes it off the world's list, so the world must still be alive at this
    // point. A stale entry would leave the world calling a destroyed object.
    delete filter;
    EXPECT_TRUE(world->GetCollisionFilters().empty());
}

} // namespace
