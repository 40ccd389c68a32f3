// The animation component under physical behaviours, on a real physics
// world: behaviour characters of the behaviour kit whose parts are bodies of
// the world, walking characters on moving supports, grabs held by the
// world's ball-and-socket joints, and recorders for the game's services.
#include "animation/gamelayer/AnimationComp.h"

#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/RenBehaviorScriptListener.h"
#include "animation/gamelayer/tests/BehaviorGlueFake.h"
#include "animation/gamelayer/tests/PhysicalWorldSupport.h"

#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AnimationCompBehaviorTests {

using namespace PlaybackTest;
using Morvek::AnimationComp;
using Morvek::RenID;
using Params = FakeBehaviorParams;

// An int entry of a block; -1 when it is absent.
int32_t IntOf(BehaviorParams const& p, int i)
{
    int32_t value = -1;
    p.GetParamC(i, value);
    return value;
}
using PhysicalWorldSupport::World;

// The tag table below and the attribute writes in the tests share these hashes, so both sides name
// the same attribute.
uint32_t const kBody = NameCrc("behavior_bodyName");
uint32_t const kSkipGround = NameCrc("getup_skipGroundCheck");
uint32_t const kMayGrabLeft = NameCrc("grab_leftHand");
uint32_t const kMayGrabRight = NameCrc("grab_rightHand");
uint32_t const kGrabbable = NameCrc("grab_canBeGrabbed");

// What the services were asked, and what they answer.
struct Recorded {
    std::vector<std::pair<std::string, RenID>> namedEvents;
    // Keyed by entity and event bit number. Lookups go through operator[], so a bit nobody has set
    // reads as false.
    std::map<std::pair<RenID, int>, bool> bits;
    std::vector<AnimationComp::GrabTarget> edges;
    std::vector<Morvek::AnimationCompServices::Edge> edgeList;
    std::vector<RenID> ais;
    // The service table points straight at this field, so a test moves the game clock by writing
    // to it.
    float gameTime = 0.0f;
};
// The service lambdas capture nothing and reach the running test's record through this pointer.
// SetUp points it at the fixture's record and TearDown clears it.
Recorded* gRecorded = nullptr;

// The data-defined attributes the behaviour code reads, known by CRC only.
void RegisterBehaviorTags()
{
    // Static storage keeps the table and its group alive after the call returns, for a registry
    // that may go on referring to them. SetUp runs this for each test, so the same group is
    // registered repeatedly.
    static Def::AttribTagSpec tags[] = {
        {kBody, "behavior_bodyName", Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kSkipGround, "getup_skipGroundCheck", Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kMayGrabLeft, "grab_leftHand", Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kMayGrabRight, "grab_rightHand", Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kGrabbable, "grab_canBeGrabbed", Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        Def::AttribTagSpec{},
    };
    static Def::AttribTagGroup group{NameCrc("BehaviorTestTags"), "BehaviorTestTags", "BehaviorTestTags", 0,
                                     {NameCrc("CLASS_BEHAVIOR_TEST"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

// A constraint that has broken.
class BrokenJoint : public MorvekPhysicsConstraint_Base {
public:
    // Broken from the start, so a test can plant it in a hand's constraint slot and watch the next
    // grab attempt replace it without having to overload a real joint.
    bool IsBroken() const override { return true; }
};

// Puts its own animation manager and service table in place of the global ones for the length of a
// test. Tests build characters with Character(), feed events, velocities or time into them, then
// read the result from the component's fields, from the behaviours the fake glue says are running,
// and from what the service recorders stored in mRecorded.
class AnimationCompBehaviorTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        RegisterSchemaActor();   // the entity attributes
        RegisterBehaviorTags();
        Morvek::RegisterGameAnimationDefCallbacks();
        Morvek::GetChoreManagerServices() = {};
        ASSERT_TRUE(mWorld.Init());
        mManager = std::make_unique<Morvek::AnimationManager>();
        // The manager gets its physics world before it becomes the global one, so code that
        // reaches it through the global pointer finds the world already there.
        mManager->physicsWorld = mWorld.world;
        mSavedManager = Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = mManager.get();
        gRecorded = &mRecorded;
        // The whole table is copied before it is reset, so TearDown can also restore slots that
        // single tests empty or fill for themselves.
        mSavedServices = Morvek::GetAnimationCompServices();
        Morvek::AnimationCompServices& s = Morvek::GetAnimationCompServices();
        // Starts from an empty table: what is not filled in below stays unset unless the glue
        // binds it. Tests that need more, such as isDead or destructibleBody, add it themselves.
        s = {};
        s.gameTime = &mRecorded.gameTime;
        s.sendNamedEvent = [](const char* name, RenID target, const char*) {
            gRecorded->namedEvents.emplace_back(name, target);
        };
        // Returning true says the bit could be read; the answer itself goes out through value and
        // is false for a bit that was not set.
        s.eventBit = [](RenID ren, int bit, bool& value) {
            value = gRecorded->bits[{ren, bit}];
            return true;
        };
        s.setEventBit = [](RenID ren, int bit) { gRecorded->bits[{ren, bit}] = true; };
        // The comparison includes the radius itself, so an edge at exactly that distance is still
        // handed to the component. Whether such an edge may be taken is then the component's own
        // decision, which the ledge test depends on.
        s.findEdges = [](Vec4 const& centre, float radius, Morvek::AnimationCompServices::Edge* out, int max) {
            int n = 0;
            for (auto const& edge : gRecorded->edgeList) {
                Vec4 p;
                if (n < max && AnimationComp::ClosestPointOnSegment(edge.start, edge.end, centre, p) <= radius)
                    out[n++] = edge;
            }
            return n;
        };
        // Ignores the centre and the radius and returns the recorded characters up to max, so
        // distance limits seen in the tests come from the component and not from this service.
        s.aisInRadius = [](Vec4 const&, float, RenID* out, int max) {
            int n = 0;
            for (RenID ai : gRecorded->ais)
                if (n < max)
                    out[n++] = ai;
            return n;
        };
        BehaviorGlueFake::Bind();
        // Character() gives this body name to each character it makes. The test of lying bodies
        // alone creates eight of them, one for each of its cases.
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 8;
    }
    void TearDown() override
    {
        // The components go first, while the world, the parts and the fake glue they refer to
        // still exist.
        mManager->DestroyAll();
        Morvek::gpAnimationManager = mSavedManager;
        mManager.reset();
        // The fixture owns these bodies. Each leaves its world before mParts deletes it, so the
        // world is not left with a pointer to a freed entity. A part that has no world is just
        // deleted.
        for (auto& part : mParts)
            if (part->GetWorld())
                part->GetWorld()->RemoveEntity(part.get());
        mParts.clear();
        mWorld.Shutdown();
        BehaviorGlueFake::Unbind();
        // Comes after Unbind, so the saved table has the last word on the slots the glue uses.
        Morvek::GetAnimationCompServices() = mSavedServices;
        // Cleared only once the recorder lambdas have left the service table, because they
        // dereference this pointer without checking it.
        gRecorded = nullptr;
        PlaybackFixture::TearDown();
    }
    Block* NewBlock() override { return new Morvek::GameAnimBlock("DT_RANIM_GAME_BLOCK"); }

    // A character with a chore manager over the set and a behaviour
    // character whose parts are the bones named, each a small keyframed box
    // of the world placed at the point given.
    AnimationComp* Character(const char* name, Vec4 const& at, std::vector<std::pair<const char*, Vec4>> parts = {})
    {
        RenID const ren = mWorld.Entity(name, at);
        // The attributes are written before the component is created, so its creation and the
        // making of the behaviour character can already read them.
        Morvek::RenAttribSetString(ren, NameCrc("animation_resource"), kSetName);
        Morvek::RenAttribSetString(ren, kBody, "MaleAverage");
        mManager->CreateAnimationComp(ren, 0);
        AnimationComp* comp = mManager->GetAnimationComp(ren);
        EXPECT_NE(comp->choreManager, nullptr);
        comp->choreManager->SetSkeleton(mChain.skeleton.get(), nullptr);
        comp->CreateBehaviorCharacter();   // no display here: the body is set up below
        // One test unbinds the glue before it calls this helper, so a missing behaviour character
        // is correct there and an error in the others.
        EXPECT_EQ(comp->behaviorCharacter != nullptr, BehaviorGlueFake::Get().bound);  // the glue makes it
        if (comp->behaviorCharacter)
            BehaviorGlueFake::Init(*comp->behaviorCharacter, NameCrc("MaleAverage"));
        // With the glue unbound the parts list must be empty: AddPart reaches the character
        // through Fake(), which would then be null.
        for (auto const& [bone, p] : parts)
            AddPart(comp, bone, p);
        return comp;
    }
    // The optional axis and angle turn the box about its centre, which is how tests lay a spine
    // down. Being keyframed, the box is not moved by gravity or contacts and stays where the test
    // puts it.
    MorvekPhysicsEntity_Havok* AddPart(AnimationComp* comp, const char* bone, Vec4 const& at,
                                       hkVector4 const& axis = hkVector4(1, 0, 0), float angle = 0.0f)
    {
        MorvekPhysicsEntity_Havok* body = CharacterRoom::TurnedBox(*mWorld.world, at.x, at.y, at.z, 0.05f, 0.05f, 0.05f,
                                                                   axis, angle, hkpMotion::MOTION_KEYFRAMED);
        // The owner marks the box as belonging to this character, so a contact with it can be told
        // from a contact with a foreign body.
        body->owner = comp->owner;
        // mParts owns the body; the fake character below receives a plain pointer that stays valid
        // until TearDown.
        mParts.emplace_back(body);
        Fake(comp)->AddPart(NameCrc(bone), body);
        return body;
    }
    // The glue's character of the component: this stand-in's.
    static FakeBehaviorCharacter* Fake(AnimationComp* comp)
    {
        // The cast holds only while the fake glue is bound, since that is what creates the
        // behaviour character.
        return static_cast<FakeBehaviorCharacter*>(comp->behaviorCharacter);
    }
    // Puts the character under behaviour control without exclusive collision, which the last
    // argument would ask for. On failure ASSERT_TRUE leaves only this helper, and it needs a
    // function that returns void.
    static void Drive(AnimationComp* comp)
    {
        ASSERT_TRUE(comp->StartBehavior(NameCrc("Flail"), nullptr, true, false));
        ASSERT_TRUE(comp->choreManager->IsBehaviorDriving());
    }
    // Builds the parameters of a collision event. Number 0 is the value that the script listener
    // holds against its threshold, as the listener test shows.
    static Params Collision(float strength)
    {
        Params p;
        p.SetParamA(0, strength);
        return p;
    }

    World mWorld;
    Recorded mRecorded;
    std::unique_ptr<Morvek::AnimationManager> mManager;
    Morvek::AnimationManager* mSavedManager = nullptr;
    Morvek::AnimationCompServices mSavedServices;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> mParts;
};

// --- glue -----------------------------------------------------------------------------------

TEST_F(AnimationCompBehaviorTest, ReturningWhileABlendRunsChangesNothing)
{
    AnimationComp* comp = Character("hero", Vec4());
    Drive(comp);
    EXPECT_TRUE(comp->ReturnFromBehaviorControl(nullptr, 1.0f, nullptr, true));
    EXPECT_EQ(comp->blendState, 1);
    EXPECT_FLOAT_EQ(comp->blendDelay, 0.33f);
    EXPECT_TRUE(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, NameCrc("SuperBlendToAnimation_Shared")));
    // Asks for three seconds and no blend behaviour while the first blend is still waiting. The
    // call reports success, yet the duration stays 1 and blendThroughBehavior stays true, so the
    // first request wins.
    EXPECT_TRUE(comp->ReturnFromBehaviorControl(nullptr, 3.0f, nullptr, false));
    EXPECT_EQ(comp->blendState, 1);
    EXPECT_FLOAT_EQ(comp->blendDuration, 1.0f);
    EXPECT_TRUE(comp->blendThroughBehavior);
    // The delay passes, the blend behaviour runs for the duration, then control ends.
    comp->frameTime = 0.4f;
    // 0.4 is past the delay of 0.33, so the state goes from 1, waiting, to 2, blending, and the
    // waiting behaviour gives way to the actual blend behaviour.
    comp->UpdateBlendToAnimation(0.4f);
    EXPECT_EQ(comp->blendState, 2);
    EXPECT_TRUE(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, NameCrc("BlendToAnimation_Shared")));
    // The frame count is truncated, not rounded: 0.66 * 1.0 * 0.5 * 30 is 9.9, which becomes 9.
    EXPECT_EQ(IntOf(*comp->blendParams, 0), int32_t(0.66f * 1.0f * 0.5f * 30.0f));
    // Together with the first update 1.1 seconds have been fed in, more than the one-second blend.
    // State 0 then comes with an inactive behaviour character and the chore manager back in
    // charge.
    comp->UpdateBlendToAnimation(0.7f);
    EXPECT_EQ(comp->blendState, 0);
    EXPECT_FALSE(comp->behaviorCharacter->IsActive());
    EXPECT_FALSE(comp->choreManager->IsBehaviorDriving());
}

TEST_F(AnimationCompBehaviorTest, ABodyOnAMovingPlatformBlendsBackWithoutDelayOrBlendBehaviour)
{
    struct Case {
        float speed;
        bool through;
    };
    // At speed 0 the return waits 0.33 and goes through the blend behaviour. At speed 2 the moving
    // support drops both, giving a delay of 0 and no waiting behaviour.
    for (Case c : {Case{0.0f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.speed);
        // Removes the previous pass's deck, so the character of this pass stands on one support
        // with one speed.
        mWorld.ClearBodies();
        RenID const deck = mWorld.Entity("deck", Vec4());
        MorvekPhysicsEntity_Havok* body =
            mWorld.Box(deck, Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10), 0.0f, PhysicalWorldSupport::kMotionKeyframed);
        mWorld.SetLinearVelocity(body, Vec4(c.speed, 0, 0));
        AnimationComp* comp = Character(c.through ? "still" : "moving", Vec4());
        mWorld.GiveCharacter(comp->owner, Vec4());
        Drive(comp);
        EXPECT_TRUE(comp->ReturnFromBehaviorControl(nullptr, 1.0f, nullptr, true));
        EXPECT_EQ(comp->blendThroughBehavior, c.through);
        EXPECT_FLOAT_EQ(comp->blendDelay, c.through ? 0.33f : 0.0f);
        EXPECT_EQ(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, NameCrc("SuperBlendToAnimation_Shared")), c.through);
        // Ends behaviour control before the next pass clears the world's bodies.
        comp->StopPhysicalCharacter(true, false);
    }
}

TEST_F(AnimationCompBehaviorTest, StationaryTimersSwitchedOffByMinusOne)
{
    AnimationComp* comp = Character("hero", Vec4());
    MorvekPhysicsEntity_Havok* spine = AddPart(comp, "Spine[0]", Vec4(0, 1, 0));
    mWorld.SetLinearVelocity(spine, Vec4(3, 0, 0));   // far above any minimum
    comp->frameTime = 0.1f;
    struct Case {
        const char* what;
        float time, minSpeed;
        float timerAfterTwo;
        bool stationary;
    };
    // Two calls at a frame time of 0.1 are made per case. Speed 3 is above 0.5, so the timer stays
    // 0. A minimum of -1 turns the speed test off and both frames count, 2 * 0.1 = 0.2, still
    // short of 1. A time of -1 reports stationary at once without the timer running.
    for (Case c : {Case{"moving", 1.0f, 0.5f, 0.0f, false}, Case{"no minimum speed", 1.0f, -1.0f, 0.2f, false},
                   Case{"no stationary time", -1.0f, 0.5f, 0.0f, true}}) {
        SCOPED_TRACE(c.what);
        comp->SetStationaryTimers(c.time, c.minSpeed, 0.0f, false);
        comp->ResetStationaryTimers();
        // The first call only feeds a frame to the timer; the result of the second one is checked.
        comp->IsBodyStationary();
        EXPECT_EQ(comp->IsBodyStationary(), c.stationary);
        EXPECT_NEAR(comp->stationaryTimer, c.timerAfterTwo, 1e-6f);
    }
    // Only where disabled: the set ones stay.
    comp->SetStationaryTimers(2.0f, 0.7f, 0.0f, true);
    // The last case left the time at -1 and the minimum speed at 0.5. With the final argument true
    // only the disabled time takes its new value 2, while 0.7 is dropped.
    EXPECT_FLOAT_EQ(comp->stationaryTime, 2.0f);
    EXPECT_FLOAT_EQ(comp->minAverageSpeed, 0.5f);
}

TEST_F(AnimationCompBehaviorTest, TheCheckDelayOfZeroHasExpiredAtOnce)
{
    AnimationComp* comp = Character("hero", Vec4());
    comp->SetStationaryTimers(1.0f, 0.5f, 0.0f, false);
    // Zero is an exception to the rule tested below, where elapsed time equal to the delay does
    // not count as expired: here both are 0 and the answer is still yes.
    EXPECT_TRUE(comp->StationaryTimersExpired(0.0f));
    comp->SetStationaryTimers(1.0f, 0.5f, 1.0f, false);
    // The calls add up their arguments: 0.6, then 1.0, then 1.1. With a delay of 1 only the last
    // sum is past it.
    EXPECT_FALSE(comp->StationaryTimersExpired(0.6f));
    EXPECT_FALSE(comp->StationaryTimersExpired(0.4f));   // exactly the delay is not past it
    EXPECT_TRUE(comp->StationaryTimersExpired(0.1f));
}

TEST_F(AnimationCompBehaviorTest, AHardHitCountsFromAQuarterOfStrength)
{
    AnimationComp* comp = Character("hero", Vec4());
    RenID const rock = mWorld.Entity("rock", Vec4());
    MorvekPhysicsEntity_Havok* other = mWorld.Box(rock, Vec4(0, 5, 0), Vec4(1, 1, 1));
    // The age and the two event bits are set once and stay the same for all contacts below, so the
    // strength and the entity touched are what change the outcome.
    comp->componentAge = 1.0f;
    mRecorded.bits[{comp->owner, 297}] = true;
    mRecorded.bits[{comp->owner, 287}] = true;
    // The two strengths sit on either side of the limit, and 0.25 itself already counts as hard.
    for (float strength : {0.2499f, 0.25f}) {
        SCOPED_TRACE(strength);
        // The flag and bit 296 are put back before each contact, so a hit from an earlier pass
        // cannot pass for this one.
        comp->hardHitVoicePending = false;
        mRecorded.bits.erase({comp->owner, 296});
        BehaviorContact contact;
        contact.strength = strength;
        contact.value = 4.0f;
        contact.position[1] = 2.0f;
        contact.entity = other;
        // Parameter 0 of the event is 1.0 in both passes, so it is the contact's strength and not
        // the parameter that decides.
        Fake(comp)->DeliverEvent(AnimationComp::kEventCollision, Collision(1.0f), &contact);
        bool const hard = strength >= 0.25f;
        EXPECT_EQ(comp->hardHitVoicePending, hard);
        EXPECT_EQ(mRecorded.bits[std::make_pair(comp->owner, 296)], hard);
        if (hard) {
            EXPECT_FLOAT_EQ(comp->lastHitImpulse, 1.0f);
            EXPECT_FLOAT_EQ(comp->lastHitPosition.y, 2.0f);
            EXPECT_TRUE((mRecorded.bits[{comp->owner, 359}]));
        }
    }
    // The body's own parts never count.
    comp->hardHitVoicePending = false;
    // A strength of 1 would be a hard hit from another body, so the entity being one of the
    // character's own parts is what keeps the flag down.
    BehaviorContact own;
    own.strength = 1.0f;
    own.entity = AddPart(comp, "Spine[0]", Vec4());
    Fake(comp)->DeliverEvent(AnimationComp::kEventCollision, Collision(1.0f), &own);
    EXPECT_FALSE(comp->hardHitVoicePending);
}

TEST_F(AnimationCompBehaviorTest, TheScriptListenerHearsNamedEventsButNotEventSeven)
{
    AnimationComp* comp = Character("hero", Vec4());
    RenID const script = mWorld.Entity("script", Vec4());
    Morvek::RenBehaviorScriptListener listener;
    listener.listener = script;
    listener.collisionThreshold = 0.5f;
    // Hooking up works in both directions: the component learns of the listener, and the
    // listener's comp is pointed at the component.
    comp->SetScriptListener(&listener);
    EXPECT_EQ(listener.comp, comp);
    struct Case {
        int index;
        float value;
        const char* sent;  // null: nothing
    };
    // Event 7 is held back at any value. For event 13 the threshold of 0.5 is inclusive: 0.4 sends
    // nothing and 0.5 does. Its text carries the value with six decimals, followed by zeros here
    // because no contact is delivered with the event.
    for (Case c : {Case{7, 0.0f, nullptr}, Case{1, 0.0f, "Behavior:LeftArmReached"},
                   Case{22, 0.0f, "Behavior:BlendFrameDone"}, Case{13, 0.4f, nullptr},
                   Case{13, 0.5f, "Behavior:Collision, 0.500000, 0, (0.000000,0.000000,0.000000)"}}) {
        SCOPED_TRACE(c.index);
        mRecorded.namedEvents.clear();
        Fake(comp)->DeliverEvent(c.index, Collision(c.value));
        // The event stays available to the game whether or not the script was told. The first
        // query, with true, takes it, so the second finds nothing.
        EXPECT_TRUE(comp->ConsumeBehaviorEvent(c.index, true));
        EXPECT_FALSE(comp->ConsumeBehaviorEvent(c.index, false));
        if (!c.sent) {
            EXPECT_TRUE(mRecorded.namedEvents.empty());
        } else {
            ASSERT_EQ(mRecorded.namedEvents.size(), 1u);
            EXPECT_EQ(mRecorded.namedEvents[0].first, c.sent);
            EXPECT_EQ(mRecorded.namedEvents[0].second, script);
        }
    }
    // The listener is a local that is gone before TearDown destroys the component. Unhooking
    // clears the pointers between them while both still exist.
    comp->SetScriptListener(nullptr);
    EXPECT_EQ(listener.comp, nullptr);
}

// Without the game's glue in the slots a character gets no behaviour
// character, never goes physical, and answers as a character without a body.
TEST_F(AnimationCompBehaviorTest, WithTheGluesSlotsEmptyNoBehaviourStartsAndNoBodyIsHeld)
{
    // Must happen before Character(), which otherwise would get a behaviour character from the
    // fake glue.
    BehaviorGlueFake::Unbind();
    Morvek::AnimationCompServices& s = Morvek::GetAnimationCompServices();
    s.deactivateBehavior = nullptr;
    s.exchangeBehaviorPose = nullptr;
    AnimationComp* comp = Character("hero", Vec4());
    EXPECT_EQ(comp->behaviorCharacter, nullptr);
    EXPECT_FALSE(comp->HasPhysicalCharacter());
    EXPECT_FALSE(comp->IsBehaviorBodyAvailable());
    // A start that cannot happen has to fail without handing control over, so the chore manager is
    // checked again right after it.
    EXPECT_FALSE(comp->StartBehavior(NameCrc("Flail"), nullptr, true, true));
    EXPECT_FALSE(comp->choreManager->IsBehaviorDriving());
    EXPECT_FALSE(comp->IsBehaviorActiveAndDriving());
    EXPECT_FALSE(comp->StopBehavior(NameCrc("Flail")));
    // Stopping is allowed with nothing to stop: with a null behaviour character these calls must
    // return without touching it.
    comp->StopAllBehaviors();
    EXPECT_FALSE(comp->StopPhysicalCharacter(true, false));
    EXPECT_EQ(comp->GetPhysicalPartCount(), 0);
    EXPECT_EQ(comp->GetPhysicalPart(0), nullptr);
    EXPECT_EQ(comp->FindPhysicalPartByBone(NameCrc("Spine[0]")), nullptr);
    EXPECT_FALSE(comp->BehaviorsDrivePosition());  // there is no body for the entity to follow
    mManager->ThinkAll(1.0f / 30.0f);  // the frame passes the pose exchange by
    EXPECT_FALSE(comp->choreManager->IsBehaviorDriving());
}

TEST_F(AnimationCompBehaviorTest, AStartTheKitRefusesRestoresCollisionAndStopEndsControl)
{
    AnimationComp* comp = Character("hero", Vec4());
    Morvek::PhysicsComp* physics = mWorld.GiveBodies(comp->owner);
    // Gives the entity a body with known collision flags, 0x13FF, so that a change and its undoing
    // can both be read from the combined flags.
    World::BoneBody(physics, 1, new hkpBoxShape(hkVector4(0.1f, 0.1f, 0.1f), 0.0f))->SetCollisionFlags(0x13FF, false);
    BehaviorGlueFake::Get().refused.insert(NameCrc("Nothing"));
    // The fake refuses this name even though exclusive collision is requested. The flags must then
    // read 0x13FF again, or the entity would be left with the narrowed collision and no behaviour
    // to end it.
    EXPECT_FALSE(comp->StartBehavior(NameCrc("Nothing"), nullptr, true, true));
    EXPECT_EQ(physics->GetCombinedCollisionFlags(), 0x13FFu);
    EXPECT_FALSE(comp->choreManager->IsBehaviorDriving());
    EXPECT_TRUE(comp->StartBehavior(NameCrc("Flail"), nullptr, true, true));
    EXPECT_EQ(physics->GetCombinedCollisionFlags(), 0x8u);   // the body collides only as a character
    // The word joins two sets of flags: 0x8 in the upper 16 bits, the character's narrowed
    // collision, and the original 0x13FF in the lower 16, giving 0x813FF.
    EXPECT_EQ(BehaviorGlueFake::FindRunning(comp->behaviorCharacter, NameCrc("Flail"))->collisionWord, 0x813FFu);
    EXPECT_TRUE(comp->StopPhysicalCharacter(true, false));
    // Stopping brings back the flags the body had before the start, not a fixed default.
    EXPECT_EQ(physics->GetCombinedCollisionFlags(), 0x13FFu);
    EXPECT_FALSE(comp->StopPhysicalCharacter(true, false));   // nothing active any more
}

// A behaviour record (a test behaviour of a file) starts like a named
// behaviour, also on an entity outside the world, where a start by name is
// refused; stopping the record ends it once.
TEST_F(AnimationCompBehaviorTest, ARecordStartsOutsideTheWorldAndStopsOnce)
{
    AnimationComp* comp = Character("hero", Vec4());
    Morvek::PhysicsComp* physics = mWorld.GiveBodies(comp->owner);
    World::BoneBody(physics, 1, new hkpBoxShape(hkVector4(0.1f, 0.1f, 0.1f), 0.0f))->SetCollisionFlags(0x13FF, false);
    // Takes the entity out of the world by its flag alone; its component, body and behaviour
    // character remain, so the flag is the reason the named start below is refused.
    Morvek::RenGetRecord(comp->owner)->flags &= ~Morvek::kRenFlagInWorld;
    BehaviorMacroRecord record;
    record.nameCrc = NameCrc("Flail");
    EXPECT_FALSE(comp->StartBehavior(record.nameCrc, nullptr, true, true));
    EXPECT_FALSE(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, record.nameCrc));
    ASSERT_TRUE(comp->StartTestBehavior(record, nullptr, true, true));
    EXPECT_TRUE(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, record.nameCrc));
    EXPECT_TRUE(comp->choreManager->IsBehaviorDriving());
    // The record goes through the same collision handling as a named start: the body narrows to
    // 0x8 and the running behaviour keeps 0x13FF in the low half of its word.
    EXPECT_EQ(physics->GetCombinedCollisionFlags(), 0x8u);
    EXPECT_EQ(BehaviorGlueFake::FindRunning(comp->behaviorCharacter, record.nameCrc)->collisionWord, 0x813FFu);
    EXPECT_TRUE(comp->StopBehaviorRecord(record));
    EXPECT_FALSE(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, record.nameCrc));
    EXPECT_FALSE(comp->StopBehaviorRecord(record)) << "it runs no more";
}

// --- get-ups ----------------------------------------------------------------------------------

TEST_F(AnimationCompBehaviorTest, ASpineLeaningExactly45DegreesStands)
{
    AnimationComp* comp = Character("hero", Vec4());
    // No floor is built in this test, and without this the missing ground would give kGetupNone
    // before the angle could matter.
    Morvek::RenAttribSetBoolean(comp->owner, kSkipGround, true);
    float const cos45 = std::cos(0.7853982f);
    // Tilted about horizontal axes until the spine's up reads exactly cos 45°.
    MorvekPhysicsEntity_Havok* spine = nullptr;
    // Rounding on the way through quaternion and matrix rarely lands on the exact value, so up to
    // 400 axis directions, from 0 to just under 1 radian, are tried with three neighbouring tilts
    // each until one matches.
    for (int i = 0; i < 400 && !spine; ++i) {
        float const phi = 0.0025f * float(i);
        for (float tilt : {0.7853982f, std::nextafter(0.7853982f, 0.0f), std::nextafter(0.7853982f, 1.0f)}) {
            hkpRigidBodyCinfo info;
            auto* shape = new hkpBoxShape(hkVector4(0.05f, 0.05f, 0.05f), 0.0f);
            info.m_shape = shape;
            // The axis lies in the horizontal plane, so the height of the up vector depends on the
            // tilt alone, while phi merely varies the rounding.
            info.m_rotation = hkQuaternion(hkVector4(std::cos(phi), 0.0f, std::sin(phi)), tilt);
            info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
            auto body = std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, new hkpRigidBody(info));
            // The rigid body took its own reference to the shape. Dropping the one from new leaves
            // the body as its sole holder, so a rejected candidate frees its shape too.
            shape->removeReference();
            VintraMath::Mat44 m;
            // The up vector is read back from the body's transform instead of computed from the
            // tilt, so the rounding of the stored rotation is part of the comparison.
            body->GetTransform(m);
            TQPair t;
            t.FromMatrix(m);
            Vec4 up;
            VintraMath::QuatMulVec3(up, t.q, Vec4(0, 1, 0));
            // Exact equality is intended. The limit itself is under test, and a value a hair to
            // either side would only exercise the ordinary cases.
            if (up.y == cos45) {
                spine = body.get();
                Fake(comp)->AddPart(NameCrc("Spine[0]"), spine);
                // The raw pointer was taken before this move, which passes ownership to mParts;
                // rejected bodies die with their unique_ptr at the end of each try.
                mParts.push_back(std::move(body));
                break;
            }
        }
    }
    // Stops the test if no combination hit the limit, as a near miss would prove nothing about it.
    ASSERT_NE(spine, nullptr);
    // At exactly 45 degrees the comparison falls on the standing side.
    EXPECT_EQ(comp->DetermineGetupPosition(), AnimationComp::kGetupUpright);
}

TEST_F(AnimationCompBehaviorTest, ALyingBodyIsClassifiedByItsSpineAndGroundChecksAreSkippedWhenAsked)
{
    struct Case {
        const char* what;
        hkVector4 axis;
        float angle;
        bool skipGround;
        bool floor;
        int32_t position;
    };
    float const half = 1.5707964f;
    // A quarter turn of +90 degrees about x takes up (0,1,0) to (0,0,1) and forward (0,0,1) to
    // (0,-1,0), which is face down; -90 turns forward to (0,1,0), face up. A turn about z instead
    // points the body's x axis up or down, which is lying on a side. Without a floor the result is
    // kGetupNone unless the ground check is skipped.
    Case const cases[] = {
        {"standing, no ground, skipped", hkVector4(1, 0, 0), 0.0f, true, false, AnimationComp::kGetupUpright},
        {"standing, no ground", hkVector4(1, 0, 0), 0.0f, false, false, AnimationComp::kGetupNone},
        {"face down", hkVector4(1, 0, 0), half, false, true, AnimationComp::kGetupFront},
        {"face up", hkVector4(1, 0, 0), -half, false, true, AnimationComp::kGetupBack},
        {"face up, no ground", hkVector4(1, 0, 0), -half, false, false, AnimationComp::kGetupNone},
        {"face up, no ground, skipped", hkVector4(1, 0, 0), -half, true, false, AnimationComp::kGetupBack},
        {"on its side", hkVector4(0, 0, 1), half, false, true, AnimationComp::kGetupRight},
        {"on the other side", hkVector4(0, 0, 1), -half, false, true, AnimationComp::kGetupLeft},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the floor of an earlier case, which would otherwise serve as ground for the
        // cases that have none.
        mWorld.ClearBodies();
        if (c.floor)
            mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10));
        AnimationComp* comp = Character(("body" + std::to_string(n++)).c_str(), Vec4());
        Morvek::RenAttribSetBoolean(comp->owner, kSkipGround, c.skipGround);
        AddPart(comp, "Spine[0]", Vec4(0, 0.2f, 0), c.axis, c.angle);
        EXPECT_EQ(comp->DetermineGetupPosition(), c.position);
    }
}

TEST_F(AnimationCompBehaviorTest, GettingUpFromSlidingBackTurnsLikeTheBackButBlendsLikeTheOthers)
{
    SimpleBlock("getup", 1.0f);
    struct Case {
        int32_t position;
        int32_t first;       // blend integer parameter 0
        const char* name;    // name parameter 0
    };
    float yaw[2] = {};
    int n = 0;
    // Parameter 0 is truncated from 0.33 * 30 = 9.9 to 9 for the back, and from 0.33 * 10 = 3.3 to
    // 3 for sliding. Only the plain back get-up carries the name "all".
    for (Case c : {Case{AnimationComp::kGetupBack, int32_t(0.33f * 30.0f), "all"},
                   Case{AnimationComp::kGetupSlidingBack, int32_t(0.33f * 10.0f), nullptr}}) {
        SCOPED_TRACE(c.position);
        AnimationComp* comp = Character(("getter" + std::to_string(n)).c_str(), Vec4(1, 0, 2));
        // A spine lying along +x, its up (Y axis) pointing along +x.
        AddPart(comp, "Spine[0]", Vec4(1, 0.2f, 2), hkVector4(0, 0, 1), -1.5707964f);
        // The get-up hands control from a behaviour back to animation, so a behaviour has to be
        // driving first.
        Drive(comp);
        Morvek::Animation::PlaybackHandle const handle =
            comp->BeginGetup(c.position, Crc(kChoreName), false, Crc("getup"), 1.0f);
        EXPECT_TRUE(handle.IsValid());
        EXPECT_EQ(comp->blendState, 1);
        EXPECT_EQ(IntOf(*comp->blendParams, 0), c.first);
        const char* name = nullptr;
        EXPECT_EQ(comp->blendParams->GetName(0, name), c.name != nullptr);
        Morvek::Ren* ren = Morvek::RenGetRecord(comp->owner);
        // The x and z parts of the matrix's row 2 give the heading as one angle, so the two
        // positions can be compared with each other after the loop.
        yaw[n++] = std::atan2(ren->location->matrix.m[2][0], ren->location->matrix.m[2][2]);
        EXPECT_NEAR(ren->location->Position().x, 1.0f, 1e-6f);   // turned where it stands
    }
    // Both positions turn the entity to the same heading, although their blend parameters differ.
    EXPECT_NEAR(yaw[0], yaw[1], 1e-5f);
    EXPECT_NEAR(std::fabs(yaw[0]), 1.5707964f, 1e-4f);   // facing along −x: against the spine's up
}

// --- grabs ------------------------------------------------------------------------------------

TEST_F(AnimationCompBehaviorTest, ASlotChoreThatPlaysAlreadyIsNotRestarted)
{
    SimpleBlock("hang", 1.0f, -1);
    AnimationComp* comp = Character("hero", Vec4());
    ASSERT_TRUE(comp->PlaySlotChore(AnimationComp::kSlotLeftHand, Crc(kChoreName), Crc("hang")));
    // The handle is kept because the second call returns true as well; an equal handle afterwards
    // is what shows that the running playback was left alone.
    Morvek::Animation::PlaybackHandle const first = comp->overlaySlots[AnimationComp::kSlotLeftHand];
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(comp->PlaySlotChore(AnimationComp::kSlotLeftHand, Crc(kChoreName), Crc("hang")));
    EXPECT_EQ(comp->overlaySlots[AnimationComp::kSlotLeftHand], first);
    comp->StopSlotChore(AnimationComp::kSlotLeftHand);
    EXPECT_FALSE(comp->overlaySlots[AnimationComp::kSlotLeftHand].IsValid());
}

TEST_F(AnimationCompBehaviorTest, ALedgeExactlyAtTheSearchRadiusIsNotTaken)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4(0, 1, 0)}});
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabLeft, true);
    mRecorded.bits[{comp->owner, 284}] = true;   // no limbs: ledges only
    Morvek::AnimationCompServices::Edge edge;
    // The hand is at (0,1,0) and the nearest point of the ledge is (0,1,2), so the distance is
    // exactly 2.
    edge.start = Vec4(-1, 1, 2);
    edge.end = Vec4(1, 1, 2);
    mRecorded.edgeList.push_back(edge);
    Drive(comp);
    // The service returns the ledge for both radii. At 2.0 the component turns it down, as the
    // distance must be less than the radius; at 2.5 it is found and the reaching behaviour starts.
    for (float radius : {2.0f, 2.5f}) {
        SCOPED_TRACE(radius);
        bool grabbed = false, found = false;
        Vec4 point;
        EXPECT_TRUE(comp->UpdateHandGrab(AnimationComp::kLeftHand, radius, 0.1f, grabbed, -1.0f, found, point, false));
        EXPECT_EQ(found, radius > 2.0f);
        EXPECT_EQ(BehaviorGlueFake::IsRunning(comp->behaviorCharacter, NameCrc("GrabLedge_GrabNGo")), radius > 2.0f);
        EXPECT_FALSE(grabbed);
    }
}

TEST_F(AnimationCompBehaviorTest, ABonesDistanceToASegmentIsFromItsPartElseFromTheEntity)
{
    AnimationComp* comp = Character("hero", Vec4(0, 0, 5), {{"lHand[0]", Vec4(3, 1, 0)}});
    // The hand at (3,1,0) lies beyond the segment, so the nearest point is its end (2,1,0), one
    // unit away. The right hand has no part, so the entity at (0,0,5) is measured: nearest point
    // (0,1,0), distance sqrt(1 + 25).
    struct Case {
        const char* bone;
        float distance;
        float closestX;
    } const cases[] = {
        {"lHand[0]", 1.0f, 2.0f},               // the part, beyond the segment's end
        {"rHand[0]", std::sqrt(26.0f), 0.0f},   // no part: the entity
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bone);
        Vec4 out;
        EXPECT_NEAR(comp->DistanceFromBoneToSegment(Vec4(-2, 1, 0), Vec4(2, 1, 0), out, NameCrc(c.bone)), c.distance, 1e-4f);
        EXPECT_NEAR(out.x, c.closestX, 1e-4f);
        EXPECT_NEAR(out.y, 1.0f, 1e-4f);
    }
}

TEST_F(AnimationCompBehaviorTest, PartsMeetTheLivingCollisionsOnlyWhileTheirEntityLives)
{
    AnimationComp* comp = Character("hero", Vec4());
    MorvekPhysicsEntity_Havok* left = AddPart(comp, "lHand[0]", Vec4(0, 1, 0));
    MorvekPhysicsEntity_Havok* right = AddPart(comp, "rHand[0]", Vec4(1, 1, 0));
    static bool dead = false;
    // The variable is static so that a lambda without captures can read it. It therefore outlives
    // the test and is set again here for a repeated run.
    dead = false;
    Morvek::GetAnimationCompServices().isDead = [](RenID) { return dead; };
    // The left hand starts without bit 0x80 and the right hand with it, so the living pass has to
    // add the bit to one and leave the other unchanged.
    left->SetCollisionFlags(0x13FF & ~0x80u, true);
    right->SetCollisionFlags(0x13FF, true);
    comp->UpdatePartDeadCollision();
    EXPECT_EQ(left->GetCollisionFlags(), 0x13FFu);
    EXPECT_EQ(right->GetCollisionFlags(), 0x13FFu);
    // Death clears that bit alone on both hands: 0x13FF becomes 0x137F.
    dead = true;
    comp->UpdatePartDeadCollision();
    EXPECT_EQ(left->GetCollisionFlags(), 0x13FFu & ~0x80u);
    EXPECT_EQ(right->GetCollisionFlags(), 0x13FFu & ~0x80u);
}

TEST_F(AnimationCompBehaviorTest, APlacedEntityPutsItsCollidingBodiesBackAtTheNextDrive)
{
    AnimationComp* comp = Character("hero", Vec4());
    struct Case {
        const char* what;
        bool bodiesInWorld, collision, physics;
        bool readd;
    } const cases[] = {
        {"bodies in the world, colliding", true, true, true, true},
        {"bodies out of the world", false, true, true, false},
        {"playback keeps the collisions off", true, false, true, false},
        {"no physics", true, true, false, false},
    };
    // The re-add is requested only when three conditions hold together: the bodies are in the
    // world, collision is enabled and the entity has physics. Each of the other cases takes one of
    // them away.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::RenGetRecord(comp->owner)->physics = nullptr;
        if (c.physics)
            mWorld.GiveCharacter(comp->owner, Vec4());
        comp->keyframedBodiesInWorld = c.bodiesInWorld;
        comp->choreManager->SetCollisionEnabled(c.collision);
        // Cleared before the call, so a request left by the first case cannot show up in the later
        // ones.
        comp->readdKeyframedBodies = false;
        comp->OnLocationChanged();
        EXPECT_EQ(comp->readdKeyframedBodies, c.readd);
    }
    // The loop set this flag by hand without adding keyframed bodies. Resetting it and the physics
    // pointer leaves TearDown nothing of the kind to take out.
    comp->keyframedBodiesInWorld = false;
    Morvek::RenGetRecord(comp->owner)->physics = nullptr;
}

// Adds a grab partner to the fixture. The partner can be found because Other() puts it on the list
// that the aisInRadius service returns; emptying that list hides it from searches without
// destroying it.
class GrabLimbTest : public AnimationCompBehaviorTest {
protected:
    // Another character with its four limbs, its left hand at the point
    // (the others far away), under behaviour control.
    AnimationComp* Other(const char* name, Vec4 const& leftHand)
    {
        // The entity and its other three limbs are many units from the hands in these tests, so
        // the left hand is the one limb within reach.
        AnimationComp* other = Character(name, Vec4(10, 0, 10),
                                         {{"lHand[0]", leftHand}, {"rHand[0]", Vec4(20, 0, 0)},
                                          {"lFoot[0]", Vec4(20, 1, 0)}, {"rFoot[0]", Vec4(20, 2, 0)}});
        Morvek::RenAttribSetBoolean(other->owner, kGrabbable, true);
        Morvek::RenAttribSetBoolean(other->owner, kMayGrabLeft, true);
        Drive(other);
        mRecorded.ais.push_back(other->owner);
        return other;
    }
};

TEST_F(GrabLimbTest, ALimbIsFoundWhenItsSquaredDistanceIsBelowTheRadius)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4()}});
    MorvekPhysicsEntity_Base* hand = comp->FindPhysicalPartByBone(NameCrc("lHand[0]"));
    // The squared distance is compared with the plain radius of 3: 1.5 squared is 2.25 and is
    // found, 1.8 squared is 3.24 and is not, although 1.8 itself is less than 3.
    for (float d : {1.5f, 1.8f}) {
        SCOPED_TRACE(d);
        // Leaves the partner of this pass as the only candidate; the one from the first pass still
        // exists at 1.5 and would be found again.
        mRecorded.ais.clear();
        AnimationComp* other = Other(d < 1.6f ? "near" : "far", Vec4(d, 0, 0));
        AnimationComp::GrabTarget target;
        float const found = comp->FindNearestGrabLimb(AnimationComp::kLeftHand, hand, 3.0f, target);
        if (d < 1.6f) {
            EXPECT_NEAR(found, 2.25f, 1e-5f);
            EXPECT_EQ(target.owner, other->owner);
            // The search also notes which limb of the partner it chose, here the partner's left
            // hand.
            EXPECT_EQ(comp->partnerLimb[AnimationComp::kLeftHand], AnimationComp::kLeftHand);
        } else {
            EXPECT_EQ(found, AnimationComp::kNothingFound);
        }
    }
}

TEST_F(GrabLimbTest, ALimbAtSquaredDistanceHalfBeatsALedgeSixTenthsAway)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4()}});
    MorvekPhysicsEntity_Base* hand = comp->FindPhysicalPartByBone(NameCrc("lHand[0]"));
    // The limb is about 0.707 away but enters the comparison as its square, 0.5, while the ledge
    // enters with its plain distance 0.6. The limb therefore wins, and 0.5 is what comes back.
    AnimationComp* other = Other("other", Vec4(std::sqrt(0.5f), 0, 0));
    Morvek::AnimationCompServices::Edge edge;
    edge.start = Vec4(-1, 0.6f, 0);
    edge.end = Vec4(1, 0.6f, 0);
    mRecorded.edgeList.push_back(edge);
    AnimationComp::GrabTarget target;
    float const d = comp->FindNearestGrabTarget(AnimationComp::kLeftHand, hand, 3.0f, target);
    EXPECT_NEAR(d, 0.5f, 1e-5f);
    EXPECT_EQ(target.owner, other->owner);
    EXPECT_NEAR(target.end.y, 0.1f, 1e-6f);   // a limb's segment
    // With the limb further away the ledge wins and the hand holds no limb.
    mRecorded.ais.clear();
    AnimationComp::GrabTarget ledge;
    EXPECT_NEAR(comp->FindNearestGrabTarget(AnimationComp::kLeftHand, hand, 3.0f, ledge), 0.6f, 1e-5f);
    // A search that ends at a ledge must clear the limb noted by the previous one, or the hand
    // would still name a limb it is not reaching for.
    EXPECT_EQ(comp->partnerLimb[AnimationComp::kLeftHand], AnimationComp::kNoLimb);
}

TEST_F(GrabLimbTest, ABrokenGrabIsReleasedByTheNextAttemptWhichThenGoesOn)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4(0, 1, 0)}, {"lMiddle[0]", Vec4(0, 1, 0.1f)}});
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabLeft, true);
    mRecorded.bits[{comp->owner, 284}] = true;
    Morvek::AnimationCompServices::Edge edge;
    edge.start = Vec4(-1, 1, 1);
    edge.end = Vec4(1, 1, 1);
    mRecorded.edgeList.push_back(edge);
    Drive(comp);
    // Planted directly in the slot, as if an earlier grab had snapped. The component takes the
    // joint over; the test keeps no pointer to it.
    comp->grabConstraints[AnimationComp::kLeftHand] = new BrokenJoint;
    bool grabbed = false, found = false;
    Vec4 point;
    // A single call has to do everything: drop the broken joint, search again, find the ledge one
    // unit away and close the hand on it.
    EXPECT_TRUE(comp->UpdateHandGrab(AnimationComp::kLeftHand, 2.0f, 1.5f, grabbed, -1.0f, found, point, true));
    // The old joint went and the hand took the ledge (no owner: a world point).
    ASSERT_NE(comp->grabConstraints[AnimationComp::kLeftHand], nullptr);
    // A filled slot could still hold the planted joint, which always reports broken. An unbroken
    // one proves that it was replaced.
    EXPECT_FALSE(comp->grabConstraints[AnimationComp::kLeftHand]->IsBroken());
    EXPECT_TRUE(grabbed);
}

// A ledge laid on a destructible object: the hand holds the body the
// destruction system gives for the ledge's tet, whose owner becomes the
// hand's partner; once the object has no destructible the ledge is a point
// of the world and the destruction system is not asked.
TEST_F(GrabLimbTest, AHandOnALedgeOfADestructibleObjectHoldsTheBodyOfTheLedgesTet)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4(0, 1, 0)}, {"lMiddle[0]", Vec4(0, 1, 0.1f)}});
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabLeft, true);
    mRecorded.bits[{comp->owner, 284}] = true;   // no limbs: ledges only
    RenID const pillar = mWorld.Entity("pillar", Vec4(0, 1, 1));
    // Only the address matters: it identifies the ledge's record, and the test checks that the
    // same pointer reaches the service.
    static int tetData;   // stands for the ledge's tet record
    static MorvekPhysicsEntity_Base* grabBody;
    static void const* asked;
    // Held by the test and not by mParts, so TearDown does not know of it and the test itself
    // takes it out of the world at the end.
    std::unique_ptr<MorvekPhysicsEntity_Havok> body(
        CharacterRoom::TurnedBox(*mWorld.world, 0, 1, 1, 0.01f, 0.01f, 0.01f, hkVector4(1, 0, 0), 0.0f,
                                 hkpMotion::MOTION_KEYFRAMED));
    body->owner = pillar;
    grabBody = body.get();
    Morvek::GetAnimationCompServices().destructibleBody = [](RenID, void const* info) {
        // Remembers which record was asked for; a null left in its place shows that the service
        // was not called in that pass.
        asked = info;
        return grabBody;
    };
    Morvek::AnimationCompServices::Edge edge;
    edge.start = Vec4(-1, 1, 1);
    edge.end = Vec4(1, 1, 1);
    edge.owner = pillar;
    edge.destructibleInfo = &tetData;
    mRecorded.edgeList.push_back(edge);
    Drive(comp);
    for (bool destructible : {true, false}) {
        SCOPED_TRACE(destructible ? "a destructible" : "no destructible left");
        // Frees the hand from the previous pass, so the grab that follows has to choose its body
        // anew. In the first pass there is nothing to release.
        comp->ReleaseHandGrab(AnimationComp::kLeftHand);
        // The edge keeps its owner and its record in both passes. What changes is whether the
        // owning entity still has a destructible, and that decides between holding a body and
        // holding a world point.
        Morvek::RenGetRecord(pillar)->destructible = destructible ? &tetData : nullptr;
        asked = nullptr;
        bool grabbed = false, found = false;
        Vec4 point;
        EXPECT_TRUE(comp->UpdateHandGrab(AnimationComp::kLeftHand, 2.0f, 1.5f, grabbed, -1.0f, found, point, true));
        EXPECT_TRUE(grabbed);
        EXPECT_NE(comp->grabConstraints[AnimationComp::kLeftHand], nullptr);
        // A world point has no owner, so the partner must be 0 in the second pass although the
        // edge still names the pillar.
        EXPECT_EQ(comp->limbPartners[AnimationComp::kLeftHand], destructible ? pillar : RenID(0));
        EXPECT_EQ(asked, destructible ? static_cast<void const*>(&tetData) : nullptr);
    }
    // The grab is let go before the body it might hold is removed and freed, so no joint is left
    // attached to it.
    comp->ReleaseHandGrab(AnimationComp::kLeftHand);
    if (body->GetWorld())
        body->GetWorld()->RemoveEntity(body.get());
}

TEST_F(GrabLimbTest, ASpentGripLetsGoAndRefillsASecondLater)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lMiddle[0]", Vec4(0, 1, 0)}});
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabLeft, true);
    ASSERT_TRUE(comp->GrabPointWithHand(AnimationComp::kLeftHand, Vec4(0, 2, 0), Vec4(), -1.0f));
    // A small remaining strength makes the grip run out within two think passes. It drains by half
    // the time step: 0.1 seconds take 0.05 and leave 0.05.
    comp->grabStrength[AnimationComp::kLeftHand] = 0.1f;
    // The grip runs down in the animation manager's think pass.
    mRecorded.gameTime = 5.0f;
    mManager->ThinkAll(0.1f);
    EXPECT_NE(comp->grabConstraints[AnimationComp::kLeftHand], nullptr);
    EXPECT_NEAR(comp->grabStrength[AnimationComp::kLeftHand], 0.05f, 1e-6f);
    // This step would take 0.1 from the remaining 0.05. The strength stops at 0 instead of going
    // negative, and the hand lets go at game time 5.
    mManager->ThinkAll(0.2f);
    EXPECT_EQ(comp->grabConstraints[AnimationComp::kLeftHand], nullptr);
    EXPECT_EQ(comp->grabStrength[AnimationComp::kLeftHand], 0.0f);
    // The wait is measured on the game clock, not on the think steps. At 5.9 only 0.9 seconds have
    // passed since the release, so the strength stays 0; at 6.0 the full second is reached and
    // counts.
    mRecorded.gameTime = 5.9f;
    mManager->ThinkAll(0.1f);
    EXPECT_EQ(comp->grabStrength[AnimationComp::kLeftHand], 0.0f);
    mRecorded.gameTime = 6.0f;
    mManager->ThinkAll(0.1f);
    EXPECT_EQ(comp->grabStrength[AnimationComp::kLeftHand], comp->maxGrabStrength);
}

TEST_F(GrabLimbTest, BothHandsOnOneHandKeepTheLinkUntilTheLastLetsGo)
{
    AnimationComp* comp = Character("hero", Vec4(), {{"lHand[0]", Vec4(0, 1, 0)}, {"rHand[0]", Vec4(0.2f, 1, 0)}});
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabLeft, true);
    Morvek::RenAttribSetBoolean(comp->owner, kMayGrabRight, true);
    AnimationComp* other = Other("other", Vec4(0.1f, 1.2f, 0));
    MorvekPhysicsEntity_Base* held = other->FindPhysicalPartByBone(NameCrc("lHand[0]"));
    Drive(comp);
    // Both hands take the same limb of the other character, whose left hand can name only one
    // partner entity although two grabs rely on it.
    ASSERT_TRUE(comp->GrabWithHand(AnimationComp::kLeftHand, held, Vec4(), Vec4(), -1.0f));
    ASSERT_TRUE(comp->GrabWithHand(AnimationComp::kRightHand, held, Vec4(), Vec4(), -1.0f));
    EXPECT_EQ(other->limbPartners[AnimationComp::kLeftHand], comp->owner);
    EXPECT_EQ(comp->partnerLimb[AnimationComp::kLeftHand], AnimationComp::kLeftHand);
    EXPECT_EQ(comp->partnerLimb[AnimationComp::kRightHand], AnimationComp::kLeftHand);
    // The right hand still holds that limb, so the other character's link has to survive this
    // release. Clearing it here would leave a held limb that names no holder.
    comp->ReleaseHandGrab(AnimationComp::kLeftHand);
    EXPECT_EQ(other->limbPartners[AnimationComp::kLeftHand], comp->owner);
    // With the last hold gone the link is cleared on both sides, the held limb's and the holding
    // hand's.
    comp->ReleaseHandGrab(AnimationComp::kRightHand);
    EXPECT_EQ(other->limbPartners[AnimationComp::kLeftHand], 0u);
    EXPECT_EQ(comp->limbPartners[AnimationComp::kRightHand], 0u);
}

} // namespace AnimationCompBehaviorTests
