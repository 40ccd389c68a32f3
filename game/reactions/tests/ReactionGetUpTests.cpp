// The get-up reaction on characters of a real physics world: which chore
// each position takes, the failed signal, the temporary support on a moving
// platform and its end, when the get-up counts as finished, and the support
// going when the micro state, the owner's animation or the platform goes first.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"

#include "hkpWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;
using Param = Morvek::ReactionDefData::Param;

class ReactionGetUpTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        AddChore("getup_back", {{"back_a", 1.0f}, {"back_b", 1.0f}});
        AddChore("getup_one", {{"only", 1.0f}});
        AddChore("getup_three", {{"first", 1.0f}, {"second", 1.0f}, {"third", 1.0f}});
        mState.Reset(0.0f);
    }
    // A definition naming a chore for every position's parameter.
    static Morvek::ReactionDefData Chores(const char* upright = "getup_one")
    {
        Morvek::ReactionDefData def;
        def.reaction = NameCrc("GetUp");
        const std::pair<const char*, const char*> named[] = {
            {"Front", "getup_front"}, {"Back", "getup_back"}, {"Left", "getup_left"}, {"Right", "getup_right"},
            {"Upright", upright}, {"AirborneUpright", "getup_air_up"}, {"AirborneUpsideDown", "getup_air_down"}};
        for (const auto& [name, chore] : named) {
            Param p;
            p.kind = Param::kAnim, p.name = NameCrc(name), p.anim = NameCrc(chore);
            def.params.push_back(p);
        }
        return def;
    }
    // A character lying on its back on the floor or platform below: its
    // spine turned face up, 0.2 above the surface at y = 0.
    Morvek::AnimationComp* Lying(const char* name)
    {
        Morvek::AnimationComp* anim = Character(name, Vec4());
        mWorld.GiveBodies(anim->owner)->spineHeight = 1.05f;
        AddPart(anim, "Spine[0]", Vec4(0, 0.2f, 0), hkVector4(1, 0, 0), -1.5707964f);
        Drive(anim);
        return anim;
    }
    // A platform whose physics component moves: a keyframed box counted as
    // dynamic, its top at y = 0, moving at the velocity.
    MorvekPhysicsEntity_Havok* Platform(RenID& ren, Vec4 const& velocity)
    {
        ren = mWorld.Entity("platform", Vec4(0, -0.25f, 0));
        Morvek::PhysicsComp* physics = mWorld.GiveBodies(ren);
        MorvekPhysicsEntity_Havok* box =
            CharacterRoom::Box(*mWorld.world, 0, -0.25f, 0, 3, 0.25f, 3, 0.0f, hkpMotion::MOTION_KEYFRAMED);
        box->SetTypeFlags(MorvekCollisionFlags::kDynamic | MorvekCollisionFlags::kNavigation);
        box->owner = ren;
        box->SetCollisionTypeCountData(physics->typeCounts);
        physics->bodies.push_back({box, 0u, 0, 0});
        mWorld.SetLinearVelocity(box, velocity);
        return box;
    }
    bool Run(RenID owner, ReactionExecutionState phase, const Morvek::ReactionDefData* def = nullptr)
    {
        return Morvek::ReactionGetUp(phase, owner, &mState, def);
    }
    static Morvek::PhysicsComp* Physics(RenID ren) { return Morvek::RenGetRecord(ren)->physics; }
    static bool Ignores(RenID ren, RenID other)
    {
        for (const auto& slot : Physics(ren)->ignored)
            if (slot.ren == other)
                return true;
        return false;
    }
    MorvekPhysicsEntity_Havok* Support() const { return dynamic_cast<MorvekPhysicsEntity_Havok*>(mState.mSupportBody); }

    Morvek::ReactionStateData mState;
};

TEST_F(ReactionGetUpTest, EachPositionTakesItsParametersChoreAndUprightPassesTheChoresBlock)
{
    const RenID owner = Character("getter", Vec4())->owner;
    const struct {
        int32_t position;
        const char* upright;  // the chore "Upright" names
        const char* chore;    // null: none
        const char* block;    // null: block 0
        bool chooseRandom;
    } cases[] = {
        {1, "getup_one", "getup_front", nullptr, true},
        {2, "getup_one", "getup_back", nullptr, true},
        {3, "getup_one", "getup_left", nullptr, true},
        {4, "getup_one", "getup_right", nullptr, true},
        {8, "getup_one", "getup_air_up", nullptr, true},
        {9, "getup_one", "getup_air_down", nullptr, true},
        {5, "getup_one", "getup_one", "only", false},
        {5, "getup_three", "getup_three", "second", false},
        {5, "getup_missing", nullptr, nullptr, false},
        {6, "getup_one", nullptr, nullptr, false},
        {7, "getup_one", nullptr, nullptr, false},
        {0, "getup_one", nullptr, nullptr, false},
        {10, "getup_one", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.upright);
        const Morvek::ReactionDefData def = Chores(c.upright);
        const Morvek::ReactionGetUpChoice choice = Morvek::ReactionGetUpChooseChore(owner, c.position, &def);
        EXPECT_EQ(choice.chore, c.chore ? NameCrc(c.chore) : 0u);
        EXPECT_EQ(choice.block, c.block ? NameCrc(c.block) : 0u);
        EXPECT_EQ(choice.chooseRandom, c.chooseRandom);
    }
    // Without a definition the parameters name no chore.
    EXPECT_EQ(Morvek::ReactionGetUpChooseChore(owner, 2, nullptr).chore, 0u);
}

TEST_F(ReactionGetUpTest, NoPositionForAnAIWithoutRecoveryTimeSetsOnlyTheFailedSignal)
{
    Morvek::AnimationComp* anim = Character("stuck", Vec4());  // no spine part: no position
    Drive(anim);
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    ASSERT_NE(ais.GetOrCreateAIComp(anim->owner), nullptr);
    const Morvek::ReactionDefData def = Chores();
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Enter, &def));
    EXPECT_TRUE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Failed));
    EXPECT_FALSE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Finished));
    EXPECT_FALSE(anim->IsBlendingToAnimation());
    EXPECT_EQ(mState.mSupportBody, nullptr);
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Finished));
    ais.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

// A boss's ragdoll that lies within 4 of one spot for 30 seconds is blended
// back to animation over 1.5 s and its move set starts over; moving on,
// being gripped or not being driven starts the wait again.
TEST_F(ReactionGetUpTest, ARagdollAtRestForItsDelayIsBlendedBackAndItsMoveSetStartsOver)
{
    Morvek::AnimationComp* anim = Character("boss", Vec4());
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    Morvek::AIComp* ai = ais.GetOrCreateAIComp(anim->owner);
    ASSERT_NE(ai, nullptr);
    gEngineFrameTime = 1.0f;
    ai->TrackRagdollRest(30.0f);
    EXPECT_FLOAT_EQ(ai->ragdollRestCountdown, 30.0f) << "animation drives it: the wait starts over";
    Drive(anim);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            ai->TrackRagdollRest(30.0f);
    };
    frames(29);
    EXPECT_FALSE(anim->IsBlendingToAnimation());
    RenRecordSetPosition(RenGetRecord(anim->owner), Vec4(3, 0, 0, 1));
    frames(1);
    EXPECT_FALSE(anim->IsBlendingToAnimation()) << "3 from where it lay is still at rest";
    ai->gripped = true;
    frames(1);
    EXPECT_FLOAT_EQ(ai->ragdollRestCountdown, 30.0f) << "a grip holds it";
    ai->gripped = false;
    frames(29);
    RenRecordSetPosition(RenGetRecord(anim->owner), Vec4(8, 0, 0, 1));
    frames(1);
    EXPECT_FLOAT_EQ(ai->ragdollRestCountdown, 29.0f) << "moved more than 4: the wait starts over";
    frames(29);
    EXPECT_FALSE(anim->IsBlendingToAnimation());
    Morvek::MoveSetStateMachine& moveSet = Events(anim->owner)->moveSet->Layer(Morvek::MoveSetComp::kMainLayer);
    WriteSignal(moveSet.outSignals, Morvek::kOut_OutOfControl, true);
    frames(1);
    EXPECT_TRUE(anim->IsBlendingToAnimation());
    EXPECT_FLOAT_EQ(anim->blendDuration, 1.5f);
    EXPECT_FALSE(OutBit(anim->owner, Morvek::kOut_OutOfControl)) << "the move set started over";
    ais.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

// An AI lying driven is put back out of control, and a get-up it was given
// taken back, while no reaction owns its body in the move set (it stands in a
// state without one) and it is not blending back to animation; with a
// reaction owning the body, or on its way back, the get-up it has stays.
TEST_F(ReactionGetUpTest, ALyingAIThatNoReactionHoldsGoesBackOutOfControlUntilOneDoes)
{
    Morvek::AnimationComp* anim = Character("lier", Vec4());
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    Morvek::AIComp* ai = ais.GetOrCreateAIComp(anim->owner);
    ASSERT_NE(ai, nullptr);
    ai->canGetUp = true;
    ai->recoveryAllowed = true;
    gEngineFrameTime = 0.1f;
    // "Idle" leaves the body free, "Fall" is a reaction.
    Morvek::MoveSetStateMachine::MoveSet set;
    Morvek::MoveSetStateMachine::MacroStateNode idle(NameCrc("Idle")), fall(NameCrc("Fall"));
    fall.reactions.resize(1);
    fall.reactions[0].reaction = NameCrc("NoSuchReaction");
    set.nodes = {idle, fall};
    std::sort(set.nodes.begin(), set.nodes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    set.startStateId = NameCrc("Idle");
    Morvek::EventComp* events = Events(anim->owner);
    Morvek::MoveSetStateMachine& main = events->moveSet->Layer(Morvek::MoveSetComp::kMainLayer);
    main.Bind(&set, anim->owner, Morvek::MoveSetComp::kMainLayer);
    main.Init(events);
    Drive(anim);

    struct Case {
        const char* what;
        const char* state;
        int blendState;
        bool outOfControl;   // and the get-up taken back
    } const cases[] = {
        {"no reaction holds it", "Idle", 0, true},
        {"a reaction holds it", "Fall", 0, false},
        {"blending back, no reaction", "Idle", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(main.JumpToMacroState(NameCrc(c.state)));
        anim->blendState = c.blendState;
        ASSERT_EQ(anim->IsPhysicalCharacterLocked(), c.blendState != 0);
        events->SetState(Morvek::kIn_GetUp, true);
        events->SetState(Morvek::kIn_OutOfControl, false);
        ai->UpdateGetUp();
        EXPECT_EQ(events->TestState(Morvek::kIn_OutOfControl), c.outOfControl);
        EXPECT_EQ(events->TestState(Morvek::kIn_GetUp), !c.outOfControl);
    }
    anim->blendState = 0;
    main.Bind(nullptr, anim->owner, Morvek::MoveSetComp::kMainLayer);
    ais.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

TEST_F(ReactionGetUpTest, OnAMovingPlatformTheSupportMovesWithItUntilTheAnimationTakesOverAndGoesAFrameLater)
{
    RenID platform = 0;
    MorvekPhysicsEntity_Havok* deck = Platform(platform, Vec4(1, 0, 0));
    Morvek::AnimationComp* anim = Lying("rider");
    const Morvek::ReactionDefData def = Chores();
    EXPECT_EQ(anim->DetermineGetupPosition(), Morvek::AnimationComp::kGetupBack);
    ASSERT_TRUE(Run(anim->owner, ReactionExecutionState::Enter, &def));
    ASSERT_TRUE(Morvek::ReactionChoreHandle(mState).IsValid());
    EXPECT_EQ(Morvek::ReactionChoreHandle(mState).mChoreCrc, NameCrc("getup_back"));
    ASSERT_NE(Support(), nullptr);
    EXPECT_NE(Support()->GetWorld(), nullptr);
    EXPECT_TRUE(Support()->IsKeyframed());
    EXPECT_EQ(Support()->GetTypeFlags(), 0x180004u);
    EXPECT_EQ(Support()->GetCollisionFlags(), 0x238u);
    VintraMath::Mat44 at;
    Support()->GetTransform(at);
    EXPECT_NEAR(at.m[3][1], -0.125f, 1e-4f);  // its top on the deck
    EXPECT_NEAR(Support()->GetLinearVelocity().x, 1.0f, 1e-5f);
    EXPECT_TRUE(Ignores(anim->owner, platform));

    // Still physical: the support follows the deck's new velocities.
    Drive(anim);
    mWorld.SetLinearVelocity(deck, Vec4(0, 0, 2));
    mWorld.SetAngularVelocity(deck, Vec4(0, 0.5f, 0));
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_NEAR(Support()->GetLinearVelocity().z, 2.0f, 1e-5f);
    EXPECT_NEAR(Support()->GetAngularVelocity().y, 0.5f, 1e-5f);
    EXPECT_TRUE(Ignores(anim->owner, platform));

    // The animation has the body: the deck counts again and the support leaves the world ...
    anim->StopPhysicalCharacter(true, false);
    ASSERT_FALSE(anim->IsBehaviorActiveAndDriving());
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Ignores(anim->owner, platform));
    ASSERT_NE(Support(), nullptr);
    EXPECT_EQ(Support()->GetWorld(), nullptr);
    // ... and is deleted on the next update.
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_EQ(mState.mSupportBody, nullptr);
    EXPECT_FALSE(mState.mBools[0]);
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Exit, &def));
}

TEST_F(ReactionGetUpTest, AnExitMidwayDeletesTheSupportAndLiftsBothExceptions)
{
    RenID platform = 0;
    Platform(platform, Vec4(1, 0, 0));
    // The platform ignores a chained car near the landing point and one further off.
    const RenID near = mWorld.Entity("near car", Vec4(0.5f, 0, 0));
    const RenID far = mWorld.Entity("far car", Vec4(5, 0, 0));
    Physics(platform)->AddIgnoredRen(far, Morvek::kMyEntities);
    Physics(platform)->AddIgnoredRen(near, Morvek::kMyEntities);
    Morvek::AnimationComp* anim = Lying("rider");
    const Morvek::ReactionDefData def = Chores();
    ASSERT_TRUE(Run(anim->owner, ReactionExecutionState::Enter, &def));
    ASSERT_NE(Support(), nullptr);
    EXPECT_TRUE(Ignores(anim->owner, platform));
    EXPECT_TRUE(Ignores(anim->owner, near));
    EXPECT_FALSE(Ignores(anim->owner, far));

    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Exit, &def));
    EXPECT_EQ(mState.mSupportBody, nullptr);
    EXPECT_FALSE(Ignores(anim->owner, platform));
    EXPECT_FALSE(Ignores(anim->owner, near));
}

TEST_F(ReactionGetUpTest, OnStillGroundThereIsNoSupportAndTheGetUpFinishesOnlyOnceNotDrivenAndBlending)
{
    mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10));
    Morvek::AnimationComp* anim = Lying("lier");
    const Morvek::ReactionDefData def = Chores();
    ASSERT_TRUE(Run(anim->owner, ReactionExecutionState::Enter, &def));
    EXPECT_EQ(mState.mSupportBody, nullptr);  // the floor has no physics of its own
    EXPECT_FALSE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Failed));
    ASSERT_TRUE(anim->IsBlendingToAnimation());

    // The block ends while the body is still driven and blending back: not yet.
    Drive(anim);
    anim->blendState = 1;
    Animate(anim, 1.5f);
    ASSERT_FALSE(anim->choreManager->IsBlockPlaying(Morvek::ReactionChoreHandle(mState).mSerial));
    ASSERT_TRUE(Morvek::ReactionChoreHandle(mState).IsValid());
    ASSERT_TRUE(anim->IsBehaviorActiveAndDriving());
    ASSERT_TRUE(anim->IsBlendingToAnimation());
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Finished));
    anim->blendState = 0;
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_TRUE(OutBit(anim->owner, Morvek::kOut_ReactionGetUp_Finished));
}

TEST_F(ReactionGetUpTest, WithNoBodyFreeItRaisesTheFallbackSignal)
{
    Morvek::AnimationComp* anim = Character("crowded", Vec4());
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Enter));
    EXPECT_TRUE(Events(anim->owner)->TestState(Morvek::kIn_NoAgentsLeft));
}

// The support's rigid body held by the test as well, so that its reference
// count shows whether the world and the support's entity let it go.
class SupportWatch {
public:
    explicit SupportWatch(MorvekPhysicsEntity_Base* support)
    {
        if (auto* entity = dynamic_cast<MorvekPhysicsEntity_Havok*>(support))
            mBody = entity->GetRigidBody();
        if (mBody)
            mBody->addReference();
    }
    ~SupportWatch()
    {
        if (mBody)
            mBody->removeReference();
    }
    bool Watching() const { return mBody != nullptr; }
    bool Freed() const { return mBody && mBody->getReferenceCount() == 1; }  // only the test holds it

private:
    hkpRigidBody* mBody = nullptr;
};

TEST_F(ReactionGetUpTest, AMicroStateDeletedMidGetUpTakesItsSupportOutOfTheWorldAndFreesIt)
{
    RenID platform = 0;
    Platform(platform, Vec4(1, 0, 0));
    Morvek::AnimationComp* anim = Lying("rider");
    hkpWorld* world = mWorld.world->GetHavokWorld();
    const int entities = world->getNumEntities();
    const int getUp = Morvek::FindReactionType(NameCrc("GetUp"));
    Morvek::SetReactionFunction(getUp, Morvek::ReactionGetUp);
    struct Unset {
        int type;
        ~Unset() { Morvek::SetReactionFunction(type, nullptr); }
    } unset{getUp};
    auto* micro = new Morvek::MicroStateReaction(anim->owner, Chores());
    micro->OnEnterState();
    SupportWatch watch(micro->state.mSupportBody);
    ASSERT_TRUE(watch.Watching());
    EXPECT_EQ(world->getNumEntities(), entities + 1);
    micro->OnUpdateState();
    ASSERT_FALSE(micro->finished);
    delete micro;  // no exit came first
    EXPECT_EQ(world->getNumEntities(), entities);
    EXPECT_TRUE(watch.Freed());
    EXPECT_FALSE(Ignores(anim->owner, platform));
}

TEST_F(ReactionGetUpTest, WhenTheOwnersAnimationGoesMidGetUpTheExitStillFreesTheSupport)
{
    RenID platform = 0;
    Platform(platform, Vec4(1, 0, 0));
    Morvek::AnimationComp* anim = Lying("rider");
    const RenID owner = anim->owner;
    const Morvek::ReactionDefData def = Chores();
    ASSERT_TRUE(Run(owner, ReactionExecutionState::Enter, &def));
    SupportWatch watch(mState.mSupportBody);
    ASSERT_TRUE(watch.Watching());
    anim->behaviorCharacter = nullptr;  // the test's own
    std::erase(mComps, anim);
    mManager->DestroyAnimationComp(owner);
    EXPECT_FALSE(Run(owner, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Run(owner, ReactionExecutionState::Exit, &def));
    EXPECT_EQ(mState.mSupportBody, nullptr);
    EXPECT_TRUE(watch.Freed());
    EXPECT_FALSE(Ignores(owner, platform));
}

TEST_F(ReactionGetUpTest, WhenThePlatformIsDestroyedMidGetUpTheSupportKeepsItsLastVelocityAndGoesAtTheEnd)
{
    RenID platform = 0;
    Platform(platform, Vec4(1, 0, 0));
    Morvek::AnimationComp* anim = Lying("rider");
    const Morvek::ReactionDefData def = Chores();
    ASSERT_TRUE(Run(anim->owner, ReactionExecutionState::Enter, &def));
    SupportWatch watch(mState.mSupportBody);
    ASSERT_TRUE(watch.Watching());
    Morvek::RenDestroy(platform);
    ASSERT_EQ(Morvek::RenGetRecord(platform), nullptr);

    Drive(anim);
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    ASSERT_NE(Support(), nullptr);
    EXPECT_NEAR(Support()->GetLinearVelocity().x, 1.0f, 1e-5f);
    // The animation takes over: the support leaves the world, then goes.
    anim->StopPhysicalCharacter(true, false);
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Ignores(anim->owner, platform));
    EXPECT_EQ(Support()->GetWorld(), nullptr);
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update, &def));
    EXPECT_EQ(mState.mSupportBody, nullptr);
    EXPECT_TRUE(watch.Freed());
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Exit, &def));
}

} // namespace
} // namespace ReactionChoreTests
