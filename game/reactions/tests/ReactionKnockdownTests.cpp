// The knock-down reaction over the behaviour glue's stand-in: which behaviour
// a hit starts, when the body goes limp and when the reaction ends, and the
// fallback signal when no body is free.
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIManager.h"
#include "engine/entity/RenHooks.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Morvek;

// The AI's three knock-down attributes, known by their CRCs, so a test can set them.
void RegisterKnockdownTuningTags()
{
    using namespace Def;
    // Three float attributes in a list closed by the entry whose tag is zero. The array is static
    // because the group below keeps its address, so both have to outlive this call.
    static AttribTagSpec specs[] = {
        {0x5927045Eu, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0xFE138427u, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0x4373F8ECu, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("KnockdownTuningTest"), "KnockdownTuningTest", "Knock-down tuning", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    // Other tests of the program may have cleared the registries since.
    if (!FindAttribTagGroup(group.mTagGroup) || !AttribTagExists(specs[0].mTag))
        RegisterAttribTagGroup(&group);
}

class ReactionKnockdownTest : public testing::Test {
protected:
    // The order matters: hooks, entity table and glue first, then the managers, then the entity,
    // and last the components, which are made under the entity's id and through those managers.
    void SetUp() override
    {
        // Hooks are reset here and again in TearDown, so a test neither inherits any from an
        // earlier one nor leaves its own behind.
        ResetRenHooks();
        RenInitTable(false);
        BehaviorGlueFake::Bind();
        gpLocationManager = new LocationManager;
        gpAnimationManager = new AnimationManager;
        gpEventManager = new EventManager;
        mOwner = RenCreate("knocked", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(mOwner);  // facing +z
        gpAnimationManager->CreateAnimationComp(mOwner, 0);
        mComp = gpAnimationManager->GetAnimationComp(mOwner);
        ASSERT_NE(mComp, nullptr);
        mCharacter = std::make_unique<BehaviorSklMgr>();
        BehaviorGlueFake::Init(*mCharacter, NameCrc("MaleAverage"));
        // One free body is enough for a reaction to start its behaviour. The fallback test sets
        // this count to 0 to reach the other path.
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 1;
        // The component gets a plain pointer while mCharacter stays the owner, so TearDown has to
        // take the pointer back.
        mComp->behaviorCharacter = mCharacter.get();
        gpEventManager->CreateEventComp(mOwner);
        mMoveSet = std::make_unique<MoveSetComp>(mOwner);
        gpEventManager->GetEventComp(mOwner)->Bind(mMoveSet.get());
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        // An animation component deletes its behaviour character along with itself. Cleared first,
        // the pointer leaves that to mCharacter; otherwise the character would be deleted twice.
        mComp->behaviorCharacter = nullptr;
        delete gpEventManager;
        mMoveSet.reset();
        gpEventManager = nullptr;
        delete gpAnimationManager;
        gpAnimationManager = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        mCharacter.reset();
        BehaviorGlueFake::Unbind();
        RenDisposeTable();
        ResetRenHooks();
    }
    // A definition naming the hit: strength, struck bone and push direction.
    ReactionDefData Hit(const char* bone, float dx, float dz) const
    {
        using Param = ReactionDefData::Param;
        // The strength is fixed at 3, so a test can work out the push: dz = -1 has to arrive at
        // the behaviour as -3 along z. The direction lies in the ground plane, with dx and dz as
        // its x and z.
        ReactionDefData def;
        def.reaction = NameCrc("Knockdown");
        Param strength, part, direction;
        strength.kind = Param::kFloat, strength.name = NameCrc("Vazid"), strength.f = 3.0f;
        part.kind = Param::kPart, part.name = NameCrc("BodyPart"), part.part = NameCrc(bone);
        direction.kind = Param::kVector, direction.name = NameCrc("Vazid Direction");
        direction.v[0] = dx, direction.v[2] = dz;
        def.params = {strength, direction, part};
        return def;
    }
    // Returns the reaction's own answer: true while it goes on, false once it has ended or could
    // not start. Every call shares mState, so what Enter or one Update records is there for the
    // next. The definition may be left out, as the fallback test does.
    bool Run(ReactionExecutionState phase, const ReactionDefData* def = nullptr)
    {
        return ReactionKnockdown(phase, mOwner, &mState, def);
    }
    bool Running(const char* behavior) const { return BehaviorGlueFake::IsRunning(mCharacter.get(), NameCrc(behavior)); }

    RenID mOwner = 0;
    AnimationComp* mComp = nullptr;
    std::unique_ptr<BehaviorSklMgr> mCharacter;
    std::unique_ptr<MoveSetComp> mMoveSet;
    // The reaction's scratch record. Tests write mElapsed; the reaction sets mBools[0] once it has
    // started the limp behaviour, which keeps it from starting a second time.
    ReactionStateData mState;
};

// Each row runs Enter alone and checks three things: which behaviour started, that it was the only
// one, and that the push and the struck bone reached its parameters.
TEST_F(ReactionKnockdownTest, TheHitsSideAndPlaceChooseTheBehaviourAndItsPush)
{
    // Facing +z: a push along −z comes from the front, along +z from behind.
    const struct {
        const char* bone;
        float dz;
        int draw;  // 0: the next random number is below 0.3, 1: above 0.7
        const char* behavior;
    } cases[] = {
        {"Spine[2]", -1.0f, 1, "Death_Front_Stomach"},
        {"spine[0]", -1.0f, 1, "Death_Front_Stomach"},
        {"Neck[0]", -1.0f, 1, "Knockdown_Front_Head"},
        {"lShoulder[0]", -1.0f, 1, "Knockdown_Front_Head"},
        // Below 0.3: the first of two, and of three; above 0.7: the second of two, the last of three.
        {"lHand[0]", -1.0f, 0, "Knockdown_Front_A"},
        {"lHand[0]", -1.0f, 1, "Knockdown_Front_B"},
        {"Spine[2]", 1.0f, 0, "Knockdown_Back_A"},
        {"Spine[2]", 1.0f, 1, "Knockdown_Back_B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bone) + (c.dz < 0 ? " front" : " back") + " draw " + std::to_string(c.draw));
        // Seeded right before the run, so that the reaction's next draw falls on the wanted side.
        // For the same front hit on lHand[0], draw 0 gives Knockdown_Front_A and draw 1 gives
        // Knockdown_Front_B.
        SeedNextDraw(c.draw);
        // Without this the previous row's behaviour would still be listed and the count of one
        // below would fail.
        BehaviorGlueFake::Get().running.clear();

        const ReactionDefData def = Hit(c.bone, 0.0f, c.dz);
        EXPECT_TRUE(Run(ReactionExecutionState::Enter, &def));
        const BehaviorGlueFake::Running* started = BehaviorGlueFake::FindRunning(mCharacter.get(), NameCrc(c.behavior));
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(BehaviorGlueFake::Get().running[mCharacter.get()].size(), 1u);
        float v[3];
        ASSERT_TRUE(started->params.GetVector(0, v));
        EXPECT_FLOAT_EQ(v[2], 3.0f * c.dz);  // the direction times the strength
        uint32_t part = 0;
        ASSERT_TRUE(started->params.GetParamB(0, part));
        EXPECT_EQ(part, NameCrc(c.bone));
        // Still false after Enter: going limp is left to a later Update.
        EXPECT_FALSE(mState.mBools[0]);
    }
}

// The times walked through are 0.6 (nothing yet), 0.65 (limp), 1.0 (still running, not started
// again) and 1.25 (ended). The first limit has to be passed, while the second already counts when
// it is reached.
TEST_F(ReactionKnockdownTest, GoesLimpOnceAfterSixTenthsAndFinishesAtOneAndAQuarter)
{
    const ReactionDefData def = Hit("Spine[2]", 0.0f, -1.0f);
    uint32_t* outWords = mMoveSet->Layer(MoveSetComp::kMainLayer).outSignals;
    // Signals are packed 32 to a word: id 37, for example, is bit 5 of word 1.
    const auto outBit = [&](int id) { return (outWords[id / 32] >> (id % 32)) & 1u; };
    // Every bit of the word is set beforehand, so a zero afterwards can only come from the
    // reaction clearing it.
    outWords[kOut_ReactionKnockdown_Finished / 32] = ~0u;
    ASSERT_TRUE(Run(ReactionExecutionState::Enter, &def));
    EXPECT_EQ(outBit(kOut_ReactionKnockdown_Finished), 0u);  // cleared as it starts
    // Flipping the lowest bit of the id gives a neighbour in the same word. It must still be set,
    // which shows that one bit was cleared and not the whole word.
    EXPECT_EQ(outBit(kOut_ReactionKnockdown_Finished ^ 1), 1u);
    mState.mElapsed = 0.6f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_TRUE(Running("Death_Front_Stomach"));  // nothing yet at 0.6 exactly
    EXPECT_FALSE(Running("PlayDead_Plenk"));

    mState.mElapsed = 0.65f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Running("Death_Front_Stomach"));  // everything stopped first
    const BehaviorGlueFake::Running* limp = BehaviorGlueFake::FindRunning(mCharacter.get(), NameCrc("PlayDead_Plenk"));
    ASSERT_NE(limp, nullptr);
    // Starts as true so that the false expected below has to come from the behaviour's parameters.
    bool flag = true;
    ASSERT_TRUE(limp->params.GetFlagParam(0, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(mState.mBools[0]);

    // Wiping the list by hand makes a second start visible: if the next Update started the
    // behaviour again, it would reappear here.
    BehaviorGlueFake::Get().running.clear();
    mState.mElapsed = 1.0f;
    EXPECT_TRUE(Run(ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Running("PlayDead_Plenk"));  // started once
    mState.mElapsed = 1.25f;
    EXPECT_FALSE(Run(ReactionExecutionState::Update, &def));

    // The list was wiped above, so the behaviour is put back by hand to give Exit something to
    // stop.
    ASSERT_TRUE(mComp->StartBehavior(NameCrc("PlayDead_Plenk"), nullptr, true, true));
    EXPECT_FALSE(Run(ReactionExecutionState::Exit, &def));
    EXPECT_FALSE(Running("PlayDead_Plenk"));
}

// Enter runs twice on the same character, first without an AI and then with one, so the two
// outcomes can be compared on the same fields.
TEST_F(ReactionKnockdownTest, AnAIsLyingBodyIsTestedForStillnessWithItsOwnLimits)
{
    const ReactionDefData def = Hit("Spine[2]", 0.0f, -1.0f);
    // Without an AI the timers restart and the limits stay.
    mComp->stationaryTimer = 0.7f, mComp->checkDelayTimer = 0.4f;
    // The limits are given values that Enter would not produce by itself, so finding them
    // unchanged shows they were left alone.
    mComp->stationaryTime = 9.0f, mComp->minAverageSpeed = 0.25f, mComp->checkDelay = 0.0f;
    ASSERT_TRUE(Run(ReactionExecutionState::Enter, &def));
    EXPECT_EQ(mComp->stationaryTimer, 0.0f);
    EXPECT_EQ(mComp->checkDelayTimer, 0.0f);
    EXPECT_EQ(mComp->stationaryTime, 9.0f);
    EXPECT_EQ(mComp->minAverageSpeed, 0.25f);
    EXPECT_EQ(mComp->checkDelay, 0.0f);

    // An AI's attributes give the time range and the speed; the check waits out the reaction.
    RegisterKnockdownTuningTags();
    // The fixture makes no AI manager, which is why the first run above had no AI to ask.
    gpAIManager = new AIManager;
    ASSERT_NE(gpAIManager->GetOrCreateAIComp(mOwner), nullptr);
    RenAttribSetFloat(mOwner, 0x5927045Eu, 2.0f);
    RenAttribSetFloat(mOwner, 0xFE138427u, 4.0f);
    RenAttribSetFloat(mOwner, 0x4373F8ECu, 0.3f);
    // Draws one number and then sets the same seed again, so the reaction gets that same number.
    // This holds only while the time limit uses the first number Enter takes from this generator;
    // a draw added before it would break the expectation.
    VintraMath::SetRandomSeed(99);
    const float r = VintraMath::RandomFloat();
    VintraMath::SetRandomSeed(99);
    mComp->stationaryTimer = 0.7f;
    ASSERT_TRUE(Run(ReactionExecutionState::Enter, &def));
    EXPECT_EQ(mComp->stationaryTimer, 0.0f);
    // The time lies between the first two attributes: with r = 0.5 it would be 2 + 2 * 0.5 = 3.
    EXPECT_FLOAT_EQ(mComp->stationaryTime, 2.0f + 2.0f * r);
    EXPECT_FLOAT_EQ(mComp->minAverageSpeed, 0.3f);
    // The same 1.25 at which Update ends the reaction, so stillness is not tested before then.
    EXPECT_FLOAT_EQ(mComp->checkDelay, 1.25f);
    gpAIManager->DestroyAll();
    delete gpAIManager;
    gpAIManager = nullptr;
}

// With no free body every phase, Exit included, answers false and raises the signal. The
// definition is null throughout, so this path must not depend on one.
TEST_F(ReactionKnockdownTest, WithNoBodyFreeItAsksForTheFallbackAndEnds)
{
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    EventComp* events = gpEventManager->GetEventComp(mOwner);
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(events->TestState(kIn_NoAgentsLeft));
    for (ReactionExecutionState phase :
         {ReactionExecutionState::Enter, ReactionExecutionState::Update, ReactionExecutionState::Exit}) {
        // Cleared before each phase, so that each has to raise the signal itself and cannot pass
        // on what the one before it left.
        events->SetState(kIn_NoAgentsLeft, false);
        EXPECT_FALSE(Run(phase));
        EXPECT_TRUE(events->TestState(kIn_NoAgentsLeft));
    }
    EXPECT_TRUE(BehaviorGlueFake::Get().running[mCharacter.get()].empty());
}

TEST_F(ReactionKnockdownTest, IsTheKnockdownTypesFunctionOnceInstalled)
{
    const int index = FindReactionType(NameCrc("Knockdown"));
    InstallReactionFunctions();
    EXPECT_EQ(GetReactionTypeTable()[index].mFunction, &ReactionKnockdown);
    // The function table is shared by the whole program, so the entry is emptied again for the
    // tests that follow.
    SetReactionFunction(index, nullptr);
}

} // namespace
