// The dynamic simulation of a Ren's body in a real physics world: the
// longest dynamic time, the still time that adds up across rests, a grip
// that holds it, a moving platform it rests on, the AI's time on the
// ground, the kill at the end, and a Ren without bodies.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

// The attributes are addressed by these hashes alone: RegisterDynamicTags makes them known as
// booleans, and the tests set them on a Ren before Enter.
constexpr uint32_t kIgnoreMaximum = 0xBA01C017u;
constexpr uint32_t kKillAtEnd = 0xEBF12B6Eu;

void RegisterDynamicTags()
{
    using namespace Def;
    // The specs and the group are static because the registration takes a pointer, which has to
    // stay valid after this function returns.
    static AttribTagSpec specs[] = {
        {kIgnoreMaximum, nullptr, DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {kKillAtEnd, nullptr, DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("DynamicSimulationTest"), "DynamicSimulationTest", "Dynamic simulation", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// Points at the kill test's own vector. It is a global because the captureless factory lambda
// can't carry it, and it must be set before a BlowRecorder takes damage, since TakeDamage uses it
// unchecked.
std::vector<Morvek::GameDamage>* gBlows = nullptr;

class BlowRecorder : public Morvek::GameComp {
public:
    explicit BlowRecorder(RenID owner) : GameComp(owner, 1) {}
    // Reports the full amount as taken but doesn't pass it to GameComp, so the blow is only
    // recorded and the test can watch the reaction run on.
    float TakeDamage(const Morvek::GameDamage& damage, bool) override
    {
        gBlows->push_back(damage);
        return damage.amount;
    }
};

class ReactionDynamicSimulationTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        RegisterDynamicTags();
        // Half a second is exact in binary, so the summed times hit their limits exactly and each
        // limit can be counted in updates: 2 s is 4 updates.
        gEngineFrameTime = 0.5f;
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        // The managers exist only in the tests that made them. They go before the fixture's own
        // TearDown, while the world and characters they refer to are still there.
        if (Morvek::gpAIManager) {
            Morvek::gpAIManager->DestroyAll();
            delete Morvek::gpAIManager;
            Morvek::gpAIManager = nullptr;
        }
        if (Morvek::gpGameManager) {
            delete Morvek::gpGameManager;
            Morvek::gpGameManager = nullptr;
            // The factory is reset only after the manager, and with it the components built
            // through the factory, is gone.
            Morvek::SetGameCompFactory(nullptr, 0);
        }
        // The vector was a local of the test body and has already ended here, so the pointer must
        // not carry over to the next test.
        gBlows = nullptr;
        ReactionChoreFixture::TearDown();
    }
    // A character whose physics component has one body that may go dynamic,
    // standing on a platform (moving at the velocity given) at y = 0.
    RenID Body(const char* name, float x, Vec4 const& platform = Vec4())
    {
        // The box is centred at -0.5 with a half height of 0.5, which puts its top at y = 0, where
        // the character stands.
        MorvekPhysicsEntity_Havok* ground =
            mWorld.Box(mWorld.Entity((std::string(name) + " platform").c_str(), Vec4()), Vec4(x, -0.5f, 0),
                       Vec4(2, 0.5f, 2), 0.0f, PhysicalWorldSupport::kMotionKeyframed);
        mWorld.SetLinearVelocity(ground, platform);
        const RenID ren = Character(name, Vec4(x, 0.0f, 0))->owner;
        mPhysics = mWorld.GiveCharacter(ren, Vec4(x, 0.0f, 0));  // standing on the platform
        // The body hangs at y = 3, clear of the platform, and is keyframed, so it keeps the
        // velocity Moving gives it. mPhysics and mBody follow the latest call: after a second
        // Body, Moving and the motion state checks concern the new Ren.
        mBody = CharacterRoom::Box(*mWorld.world, x, 3.0f, 0, 0.3f, 0.3f, 0.3f, 0.0f, hkpMotion::MOTION_KEYFRAMED);
        mBody->owner = ren;
        mPhysics->bodies.push_back({mBody, 0u, 0, 1});
        // This is the state from which Enter can take the body to kMotionDynamic. A test that
        // enters twice has to set it again.
        mPhysics->SetMotionState(Morvek::kMotionMayGoDynamic);
        return ren;
    }
    void Moving(Vec4 const& v) { mWorld.SetLinearVelocity(mBody, v); }
    bool Run(RenID ren, ReactionExecutionState phase, const Morvek::ReactionDefData* def = nullptr)
    {
        return Morvek::ReactionDynamicSimulation(phase, ren, &mState, def);
    }
    static Morvek::ReactionDefData WithMaximum(float seconds)
    {
        using Param = Morvek::ReactionDefData::Param;
        Morvek::ReactionDefData def;
        def.reaction = NameCrc("DynamicSimulation");
        Param p;
        p.kind = Param::kFloat, p.name = NameCrc("Maximum Dynamic Time"), p.f = seconds;
        def.params = {p};
        return def;
    }
    // Updates until the reaction ends, at most the count given; the number that ran.
    int UpdatesUntilEnd(RenID ren, int most)
    {
        // These updates pass no definition, so a maximum can only take effect if Enter kept it in
        // mState. The result counts from 1, and most + 1 means that no update ended it.
        for (int i = 1; i <= most; ++i)
            if (!Run(ren, ReactionExecutionState::Update))
                return i;
        return most + 1;
    }

    Morvek::PhysicsComp* mPhysics = nullptr;
    MorvekPhysicsEntity_Havok* mBody = nullptr;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionDynamicSimulationTest, TheLongestDynamicTimeEndsItUnlessItIsUnsetOrTheRenIgnoresIt)
{
    const struct {
        const char* what;
        float maximum;
        bool ignore;
        int ends;  // the update that ends it at 0.5 s a frame; 9: not within 8
    } cases[] = {
        {"unset", -1.0f, false, 9},
        {"two seconds", 2.0f, false, 4},
        {"two seconds, ignored", 2.0f, true, 9},
    };
    // The cases stand at -5, 0 and 5. Each platform reaches 2 to either side, so neighbours stay 1
    // apart although the earlier ones remain in the world.
    float x = -10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ren = Body(c.what, x += 5.0f);
        Morvek::RenAttribSetBoolean(ren, kIgnoreMaximum, c.ignore);
        const Morvek::ReactionDefData def = WithMaximum(c.maximum);
        // The cases share mState, so the times of the one before must be cleared ahead of Enter.
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter, &def));
        EXPECT_EQ(mPhysics->GetMotionState(), Morvek::kMotionDynamic);
        // Movement rules out the end by stillness, which leaves the maximum as the limit under
        // test: 4 updates of 0.5 s reach 2 s.
        Moving(Vec4(4, 0, 0));  // never still
        EXPECT_EQ(UpdatesUntilEnd(ren, 8), c.ends);
        EXPECT_EQ(mPhysics->GetMotionState(),
                  c.ends <= 8 ? Morvek::kMotionKeyframedRecovery : Morvek::kMotionDynamic);
    }
}

TEST_F(ReactionDynamicSimulationTest, StillTimeAddsUpAcrossRestsAndTheFinishHandsTheBodyBack)
{
    const RenID ren = Body("resting", 0.0f);
    // Both signals are raised so that the checks below can show the finish clearing them.
    Events(ren)->SetEvent(Morvek::kIn_DynamicSimulation, true, Morvek::EventComp::kHeld);
    Events(ren)->SetEvent(Morvek::kIn_OutOfControl, true, Morvek::EventComp::kHeld);
    // Entering without a definition leaves the default still time in force and sets no longest
    // dynamic time that could end it first.
    ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter));
    // Rest 1 s, roll 1 s, rest: the default 3 s of stillness end at the end of the second rest's 2 s.
    Moving(Vec4());
    EXPECT_TRUE(Run(ren, ReactionExecutionState::Update));
    EXPECT_TRUE(Run(ren, ReactionExecutionState::Update));
    Moving(Vec4(0, 0, 2));
    EXPECT_TRUE(Run(ren, ReactionExecutionState::Update));
    EXPECT_TRUE(Run(ren, ReactionExecutionState::Update));
    EXPECT_FLOAT_EQ(mState.mFloats[1], 1.0f);  // rolling does not reset it
    Moving(Vec4());
    // The 1 s kept from the first rest plus 4 updates of 0.5 s makes 3 s. Had rolling cleared it,
    // 6 updates would be needed.
    EXPECT_EQ(UpdatesUntilEnd(ren, 8), 4);

    EXPECT_EQ(mPhysics->GetMotionState(), Morvek::kMotionKeyframedRecovery);
    EXPECT_FLOAT_EQ(mPhysics->recoveryTime, 3.0f);  // the return time
    EXPECT_FALSE(Events(ren)->TestState(Morvek::kIn_DynamicSimulation));
    EXPECT_FALSE(Events(ren)->TestState(Morvek::kIn_OutOfControl));
    EXPECT_TRUE(Events(ren)->TestState(Morvek::kIn_Supported));
}

TEST_F(ReactionDynamicSimulationTest, ABodyMovingWithThePlatformItRestsOnCountsAsStill)
{
    const Vec4 platform(1.5f, 0, 0);
    const RenID ren = Body("riding", 0.0f, platform);
    ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter));
    // The support the dynamic body rests on, as the frame's physics step finds it.
    auto* walker = static_cast<MorvekPhysicsCharacter_Havok*>(mPhysics->character);
    walker->SetCollisionFlags(0x1C020D);
    walker->RefreshSupportInfo();
    MorvekPhysicsEntity_Base* under = nullptr;
    // Checked first, because without a support there is no platform velocity to compare with, and
    // a failure below would point at the wrong cause.
    ASSERT_TRUE(mPhysics->IsSupported(nullptr, nullptr, &under, nullptr));
    EXPECT_NE(under, nullptr);
    // The body moves at 1.5 in the world but at 0 relative to its platform, and the relative speed
    // is what has to count.
    Moving(platform);
    EXPECT_EQ(UpdatesUntilEnd(ren, 8), 6);  // 3 s at 0.5 s a frame
}

TEST_F(ReactionDynamicSimulationTest, AGrippedAIRunsNoEndTestAndItsTimeOnTheGroundRecoversIt)
{
    Morvek::gpAIManager = new Morvek::AIManager;
    const RenID ren = Body("gripped", 0.0f);
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(ren);
    ASSERT_NE(ai, nullptr);
    // Ungripped, this maximum would be reached on the second update and the 3 s of stillness on
    // the sixth, so the six gripped updates below cover both limits.
    const Morvek::ReactionDefData def = WithMaximum(1.0f);
    ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter, &def));
    Events(ren)->SetEvent(Morvek::kIn_VurorGripped, true, Morvek::EventComp::kHeld);
    Moving(Vec4());
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Run(ren, ReactionExecutionState::Update)) << i;
        // The grip stops the counting itself, not just the end: the still time does not build up
        // to fire on release.
        EXPECT_FLOAT_EQ(mState.mFloats[1], 0.0f);
        EXPECT_FLOAT_EQ(mState.mFloats[5], 0.0f);
    }
    Events(ren)->SetEvent(Morvek::kIn_VurorGripped, false, Morvek::EventComp::kHeld);

    // Let go, moving, with no longest time: its time on the ground passes its limit first.
    mState.Reset(0.0f);
    // The first Enter made the body dynamic, so it is put back before the second one.
    mPhysics->SetMotionState(Morvek::kMotionMayGoDynamic);
    ai->longestGroundTime = 0.75f;
    ai->groundTime = 0.0f;
    ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter));
    Moving(Vec4(3, 0, 0));
    EXPECT_EQ(UpdatesUntilEnd(ren, 8), 3);  // 0, 0.5, 1.0 > 0.75
    // Passing the limit also clears the AI's ground time. Otherwise it would still hold what it
    // had gathered.
    EXPECT_FLOAT_EQ(ai->groundTime, 0.0f);
}

TEST_F(ReactionDynamicSimulationTest, TheKillAtTheEndIsOneBlowOfTheLargestAmountAndTheReactionRunsOn)
{
    std::vector<Morvek::GameDamage> blows;
    gBlows = &blows;
    // The factory builds each component in a slot of the size given here, so that size must be the
    // recorder's. It is set before the manager exists, so that the component made below is a
    // BlowRecorder.
    ASSERT_TRUE(Morvek::SetGameCompFactory(
        [](void* slot, RenID owner) -> Morvek::GameComp* { return new (slot) BlowRecorder(owner); },
        sizeof(BlowRecorder)));
    Morvek::gpGameManager = new Morvek::GameManager;
    const RenID ren = Body("doomed", 0.0f);
    ASSERT_NE(Morvek::gpGameManager->GetOrCreateGameComp(ren), nullptr);
    Morvek::RenAttribSetBoolean(ren, kKillAtEnd, true);
    // Reading the attribute back shows that its tag is registered. If it were not, a missing blow
    // would look like a fault of the reaction.
    ASSERT_TRUE(Morvek::RenAttribGetBoolean(ren, kKillAtEnd));
    const Morvek::ReactionDefData def = WithMaximum(1.0f);
    ASSERT_TRUE(Run(ren, ReactionExecutionState::Enter, &def));
    Moving(Vec4());
    // The six updates pass the 1 s maximum at the second and 3 s of stillness at the sixth. Each
    // still returns true, and together they may deal only one blow.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Run(ren, ReactionExecutionState::Update)) << i;
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0].amount, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(blows[0].GetHitDirection().y, -1.0f);  // still: straight down
    EXPECT_EQ(blows[0].GetHitRen(), ren);
}

TEST_F(ReactionDynamicSimulationTest, ARenWithoutRigidBodiesEndsAtOnce)
{
    const RenID ren = Body("ghost", 0.0f);
    // Body has given this Ren a box, so it is the motion state, not an empty list, that makes it
    // count as having no rigid bodies.
    mPhysics->SetMotionState(Morvek::kMotionProxyOnly);
    EXPECT_FALSE(Run(ren, ReactionExecutionState::Enter));
    EXPECT_FALSE(Run(ren, ReactionExecutionState::Update));
    // This one was given no physics through GiveCharacter, and its Update comes without an Enter
    // before it.
    const RenID bare = Character("bare", Vec4(5, 0, 0))->owner;
    EXPECT_FALSE(Run(bare, ReactionExecutionState::Update));
}

} // namespace
} // namespace ReactionChoreTests
