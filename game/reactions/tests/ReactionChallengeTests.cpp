// The challenge reaction of an AI in a real physics world: which answer the
// predicted impact, the threat's blast radius and its momentum choose, when
// the duck starts, which chore a moving character plays, when the reaction
// ends and what its exit clears.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

// Set to 1000 on each AI by Dodger and compared with the threat's mass times its speed.
constexpr uint32_t kMomentumLimit = 0xBFF59997u;
// Names for the numbers the reaction keeps in its record: the answer in mInts[0] and, in the next
// line, the side in mInts[2]. They must match the reaction's own numbering.
constexpr int kDodge = 0, kDuck = 1, kJump = 2, kFinished = 3;
constexpr int kRight = 0, kLeft = 1, kForward = 2;

void RegisterChallengeTags()
{
    using namespace Def;
    // Static for the same reason as any registered group: the registry refers to it after this
    // function has returned. The entry with key 0 closes the list.
    static AttribTagSpec specs[] = {
        {kMomentumLimit, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("prop_AOE_radius"), nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("ChallengeTest"), "ChallengeTest", "Challenge", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// A test calls Dodger for an AI, then Threat to place a flying box and write the prediction into
// that AI, then Run for each phase. The chosen answer, its side and the time to impact are read
// from mState, and the chore that plays it from the character's chore manager.
class ReactionChallengeTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        for (const char* chore : {"CHORE_A2B_DODGE_RIGHT", "CHORE_A2B_DODGE_LEFT", "CHORE_A2B_DODGE_FORWARD",
                                  "CHORE_A2B_IDLE_DUCK", "CHORE_A2B_WALK_DUCK", "CHORE_A2B_RUN_DUCK",
                                  "CHORE_A2B_DODGE_JUMP_UP", "CHORE_A2B_DODGE_JUMP_FWD"})
            AddChore(chore, {{"Play", 0.5f}});
        RegisterChallengeTags();
        Morvek::gpAIManager = new Morvek::AIManager;
        // A quarter is exact in binary, so sums such as 1.5 and 1.75 carry no rounding and the
        // checks at the limits are stable.
        gEngineFrameTime = 0.25f;
    }
    void TearDown() override
    {
        // The AI components go before their manager, and both go before the base class takes down
        // the world they refer to.
        Morvek::gpAIManager->DestroyAll();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        ReactionChoreFixture::TearDown();
    }
    // An AI at x facing +z (its right along +x) that bears a light threat.
    Morvek::AnimationComp* Dodger(float x)
    {
        // Dodger and Threat draw on the same counter, so no two entities of a test share a name.
        const std::string n = std::to_string(mCount++);
        Morvek::AnimationComp* anim = Character(("dodger" + n).c_str(), Vec4(x, 0, 0));
        mWorld.GiveBodies(anim->owner);
        Morvek::RenAttribSetFloat(anim->owner, kMomentumLimit, 1000.0f);
        // mAI follows the latest AI made, and Threat writes to it, so each AI needs its threat
        // before the next one is built.
        mAI = Morvek::gpAIManager->GetOrCreateAIComp(anim->owner);
        return anim;
    }
    // A box of mass 1 flying at the velocity from the point, the AI's threat with the impact given.
    RenID Threat(Vec4 const& at, Vec4 const& velocity, Vec4 const& impact, float mass = 1.0f)
    {
        const RenID ren = mWorld.Entity(("threat" + std::to_string(mCount++)).c_str(), at);
        Morvek::PhysicsComp* physics = mWorld.GiveBodies(ren);
        MorvekPhysicsEntity_Havok* box =
            CharacterRoom::Box(*mWorld.world, at.x, at.y, at.z, 0.1f, 0.1f, 0.1f, 0.0f, hkpMotion::MOTION_DYNAMIC);
        // The owner ties the body to the entity, and the entry in the component's list ties the
        // entity to the body, so that mass and speed can be found from the threat's ID.
        box->owner = ren;
        box->SetMass(mass);
        physics->bodies.push_back({box, 0u, 0, 1});
        mWorld.SetLinearVelocity(box, velocity);
        // Writes the prediction straight into the AI component. The impact is a point in the
        // world, not relative to the AI, so callers add the AI's x themselves.
        mAI->incomingObject = ren;
        mAI->incomingImpact = VintraMath::Vec4(impact.x, impact.y, impact.z, 1.0f);
        return ren;
    }
    bool Run(Morvek::AnimationComp* anim, ReactionExecutionState phase)
    {
        return Morvek::ReactionChallenge(phase, anim->owner, &mState, nullptr);
    }
    static bool Playing(Morvek::AnimationComp* anim, const char* chore)
    {
        return anim->choreManager->IsChoreActive(NameCrc(chore));
    }

    Morvek::AIComp* mAI = nullptr;
    int mCount = 0;
    Morvek::ReactionStateData mState;
};

// Height decides first: 0.2 is jumped, 1.0 dodged to the side of the impact and 2.5 ducked. A
// blast radius or too much momentum turns the duck into a dodge forward, while a dodge at the
// chest keeps its side.
TEST_F(ReactionChallengeTest, TheImpactsHeightSideAndTheThreatsWeightChooseTheAnswer)
{
    const struct {
        const char* what;
        Vec4 impact;  // relative to the AI at the origin
        float blastRadius, mass;
        int answer, side;
    } cases[] = {
        {"at the feet", Vec4(0.5f, 0.2f, 1), 0.0f, 1.0f, kJump, kRight},
        {"at the chest, right", Vec4(0.5f, 1.0f, 1), 0.0f, 1.0f, kDodge, kRight},
        {"at the chest, left", Vec4(-0.5f, 1.0f, 1), 0.0f, 1.0f, kDodge, kLeft},
        {"overhead", Vec4(0.5f, 2.5f, 1), 0.0f, 1.0f, kDuck, kRight},
        {"overhead, blasting", Vec4(0.5f, 2.5f, 1), 2.0f, 1.0f, kDodge, kForward},
        {"at the chest, blasting", Vec4(-0.5f, 1.0f, 1), 2.0f, 1.0f, kDodge, kLeft},
        {"overhead, heavy", Vec4(0.5f, 2.5f, 1), 0.0f, 500.0f, kDodge, kForward},  // 500 × 6 > 1000
    };
    float x = -40.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The AIs stand 10 apart, from -30 to 30, so that no case meets the bodies of another.
        Morvek::AnimationComp* anim = Dodger(x += 10.0f);
        const RenID threat = Threat(Vec4(x, 1, 6), Vec4(0, 0, -6), Vec4(x + c.impact.x, c.impact.y, c.impact.z), c.mass);
        // Written in every row, so a threat without a blast carries an explicit 0.
        Morvek::RenAttribSetFloat(threat, NameCrc("prop_AOE_radius"), c.blastRadius);
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        EXPECT_EQ(mState.mInts[0], c.answer);
        EXPECT_EQ(mState.mInts[2], c.side);
        EXPECT_EQ(mState.mInts[3], int32_t(threat));
        // The time is the distance from the threat to the AI, not to the impact, over its speed:
        // from (x, 1, 6) to (x, 0, 0) is the root of 37, about 6.08, and at speed 6 that makes
        // about 1.01 s. It is therefore the same in all rows although the impacts differ.
        EXPECT_NEAR(mState.mFloats[2], std::sqrt(36.0f + 1.0f) / 6.0f, 1e-4f);
    }
}

// A threat that carries a projectile (a thrown body with a bolt stuck in
// it) is dodged, forward when it comes high, where a plain one of the same
// flight is ducked; a projectile whose model is another Ren does not count.
TEST_F(ReactionChallengeTest, AThreatCarryingAProjectileIsDodged)
{
    // The attachments and a pool of bolts, for this test only.
    struct Managers {
        Managers()
        {
            Morvek::gpAttachmentManager = new Morvek::AttachmentManager;
            Morvek::gpAttacheeManager = new Morvek::AttacheeManager;
            Morvek::gpProjectileManager = new Morvek::ProjectileManager;
            Morvek::gpProjectileManager->PostLoadWorld();
        }
        // A destructor rather than code at the end of the test, because a failed ASSERT returns
        // early and would leave the global managers to the next test. The projectiles go first,
        // while the attachment managers still exist.
        ~Managers()
        {
            delete Morvek::gpProjectileManager;
            Morvek::gpProjectileManager = nullptr;
            delete Morvek::gpAttachmentManager;
            Morvek::gpAttachmentManager = nullptr;
            delete Morvek::gpAttacheeManager;
            Morvek::gpAttacheeManager = nullptr;
        }
    } managers;
    const struct {
        const char* what;
        bool attached, modelIsThreat;
        int answer;
    } cases[] = {
        {"plain", false, false, kDuck},
        {"carrying its projectile", true, true, kDodge},
        {"carrying another's projectile", true, false, kDuck},
    };
    float x = -30.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Dodger(x += 15.0f);
        // The same flight as the plain overhead case above, light and without a blast, which is
        // ducked; whatever differs here comes from the projectile.
        const RenID threat = Threat(Vec4(x, 1, 6), Vec4(0, 0, -6), Vec4(x + 0.5f, 2.5f, 1));
        if (c.attached) {
            // The loop variable is a reference into the array, so the subtraction gives the row's
            // index and each row takes a bolt of its own.
            Morvek::ProjectileComp* bolt = Morvek::gpProjectileManager->BoltSlot(int(&c - cases));  // a pooled bolt
            ASSERT_NE(bolt, nullptr);
            // The attachment alone is not enough: the projectile counts only if its model is the
            // threat itself. The last row names the AI instead and is ducked as if nothing were
            // attached.
            bolt->mModelRen = c.modelIsThreat ? threat : anim->owner;
            Morvek::gpAttachmentManager->GetOrCreateComp(threat);
            Morvek::gpAttachmentManager->AttachRen(threat, bolt->mRenID);
        }
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        EXPECT_EQ(mState.mInts[0], c.answer);
        // The impact is overhead, so the dodge goes forward.
        EXPECT_EQ(mState.mInts[2], c.answer == kDodge ? kForward : kRight);
    }
}

TEST_F(ReactionChallengeTest, ASlowThreatFarAwayIsDuckedJustBeforeItsImpactAndARunnerDucksRunning)
{
    // The last row sets both signals, to show that running is asked before walking.
    const struct {
        const char* what;
        bool walking, running;
        const char* chore;
    } cases[] = {
        {"standing", false, false, "CHORE_A2B_IDLE_DUCK"},
        {"walking", true, false, "CHORE_A2B_WALK_DUCK"},
        {"running and walking", true, true, "CHORE_A2B_RUN_DUCK"},
    };
    float x = -30.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Dodger(x += 15.0f);
        Events(anim->owner)->SetEvent(Morvek::kIn_Walking, c.walking, Morvek::EventComp::kHeld);
        Events(anim->owner)->SetEvent(Morvek::kIn_Running, c.running, Morvek::EventComp::kHeld);
        Events(anim->owner)->SetEvent(Morvek::kIn_Challenge, true, Morvek::EventComp::kHeld);
        // At 0.5 per second the threat would need 20 s. The speed is raised to 1, which gives 10
        // s, and the cap brings that down to 2.
        Threat(Vec4(x, 0, 10), Vec4(0, 0, -0.5f), Vec4(x, 2.5f, 0));
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        ASSERT_EQ(mState.mInts[0], kDuck);
        EXPECT_FLOAT_EQ(mState.mFloats[2], 2.0f);  // 10 at a speed raised to 1, capped at 2
        // After six updates 1.5 s have passed and exactly 0.5 s remain, which is still too early;
        // the duck starts at the seventh, with 0.25 s left.
        for (int i = 1; i <= 6; ++i) {             // 0.25 … 1.5 s: waiting
            ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
            EXPECT_FALSE(mState.mBools[0]) << i;
        }
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // 1.75 s
        EXPECT_TRUE(mState.mBools[0]);
        EXPECT_TRUE(Playing(anim, c.chore));
        // The 0.5 s chore: 0.25 left, 0, below 0 (finished), then the update that ends it.
        EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_EQ(mState.mInts[0], kFinished);
        // The update that finishes the chore leaves the signal up; the next one clears it and
        // returns false.
        EXPECT_TRUE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
        EXPECT_FALSE(Run(anim, ReactionExecutionState::Update));
        EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
    }
}

// The threat destroyed while the AI waits to duck it: the answer was chosen
// at the start and is played out on its own timing; nothing reads the threat again.
TEST_F(ReactionChallengeTest, AThreatDestroyedDuringTheChallengeLeavesItsAnswerToPlayOut)
{
    Morvek::AnimationComp* anim = Dodger(0.0f);
    Events(anim->owner)->SetEvent(Morvek::kIn_Challenge, true, Morvek::EventComp::kHeld);
    const RenID threat = Threat(Vec4(0, 0, 10), Vec4(0, 0, -0.5f), Vec4(0, 2.5f, 0));
    mState.Reset(0.0f);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    ASSERT_EQ(mState.mInts[0], kDuck);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    // The body has to be looked up while the threat still has its record.
    Morvek::PhysicsComp* physics = Morvek::RenGetRecord(threat)->physics;
    MorvekPhysicsEntity_Base* box = physics->bodies[0].body;
    // The list is emptied before the box is deleted, so the component does not keep a pointer to a
    // freed body when the entity is destroyed.
    physics->bodies.clear();
    delete box;  // as the threat's physics component does when it goes
    Morvek::RenDestroy(threat);
    // The AI forgets its threat as well, so the rest of the reaction can rely only on what Enter
    // stored in the record.
    mAI->incomingObject = 0;
    // Starts at 1 for the update made before the threat went, and the loop adds only updates that
    // return true. The bound of 20 stops the loop if the reaction never ends.
    int updates = 1;
    while (Run(anim, ReactionExecutionState::Update) && updates < 20)
        ++updates;
    // Six updates of waiting, the seventh starts the duck, the eighth and ninth play it out; the
    // tenth returns false and is not counted.
    EXPECT_EQ(updates, 9) << "waiting to 1.5 s, the duck at 1.75 s and its 0.5 s; the next update ends it";
    EXPECT_TRUE(mState.mBools[0]) << "the duck was played";
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
}

TEST_F(ReactionChallengeTest, AJumpIsMarkedWhileItPlaysAndTheExitStopsTheDeflectionAndClearsTheSignals)
{
    Morvek::AnimationComp* anim = Dodger(0.0f);
    // The impact at 0.1 is low enough for a jump. From 3 away at speed 6 it is due in 0.5 s, and
    // the jump plays on the first update.
    Threat(Vec4(0, 0, 3), Vec4(0, 0, -6), Vec4(0, 0.1f, 0));
    mState.Reset(0.0f);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    ASSERT_EQ(mState.mInts[0], kJump);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(Playing(anim, "CHORE_A2B_DODGE_JUMP_UP"));
    EXPECT_TRUE(Events(anim->owner)->TestState(Morvek::kIn_IsJumping));
    // Two more updates use up the 0.5 s of the chore; its end also takes the jumping mark away.
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[0], kFinished);
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_IsJumping));

    // Started by hand, so that the exit has all three to stop; the empty list below shows that
    // none is missed.
    for (const char* behavior : {"DeflectProjectile_A2BChallenge", "A2BLegs", "RecoverUpper_A2BChallenge"})
        ASSERT_TRUE(anim->StartBehavior(NameCrc(behavior), nullptr, true, false));
    // The jump has already cleared its own mark, so the signals are raised again; otherwise the
    // checks after the exit would pass without it doing anything.
    Events(anim->owner)->SetEvent(Morvek::kIn_Challenge, true, Morvek::EventComp::kHeld);
    Events(anim->owner)->SetEvent(Morvek::kIn_IsJumping, true, Morvek::EventComp::kHeld);
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
    EXPECT_TRUE(BehaviorGlueFake::Get().running[anim->behaviorCharacter].empty());
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_IsJumping));
}

TEST_F(ReactionChallengeTest, WithoutAThreatOrAPredictionItEndsAtOnce)
{
    Morvek::AnimationComp* anim = Dodger(0.0f);
    mState.Reset(0.0f);
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Enter));  // no threat
    EXPECT_EQ(mState.mInts[0], kFinished);

    // The largest float as the height stands for "no impact predicted". Unlike a missing threat,
    // this lets Enter return true, but with the answer already finished and the signal cleared, so
    // the first update ends it.
    Threat(Vec4(0, 1, 5), Vec4(0, 0, -3), Vec4(0, std::numeric_limits<float>::max(), 0));
    Events(anim->owner)->SetEvent(Morvek::kIn_Challenge, true, Morvek::EventComp::kHeld);
    mState.Reset(0.0f);
    EXPECT_TRUE(Run(anim, ReactionExecutionState::Enter));
    EXPECT_EQ(mState.mInts[0], kFinished);
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Update));

    // An ID that is not 0 but whose entity no longer exists: Enter has to look the threat up and
    // not merely test the ID for 0.
    const RenID gone = Morvek::RenCreate("gone", 0)->renID;
    Morvek::RenDestroy(gone);
    mAI->incomingObject = gone;
    mState.Reset(0.0f);
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Enter));  // the threat was destroyed
}

} // namespace
} // namespace ReactionChoreTests
