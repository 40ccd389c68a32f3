// The apply-vazid reaction on a character of a real physics world: the two
// shares of the recorded push, its tuning values, and the character's
// out-of-control and weapon marks.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Params = BehaviorData::ParameterOverrideData;

// Both keys are used twice, to register the attributes and to set them in SetUp, and the two uses
// must agree.
constexpr uint32_t kPushScale = 0x8A7BBEA8u;
constexpr uint32_t kSecondPushTuning = 0x1BAAB36Cu;

// The two push attributes, known by their CRCs, so a test can set them;
// registered again whenever a reset of the registries took them away.
void RegisterPushTags()
{
    using namespace Def;
    // Static, because the registry hands back the address of the group, so the group and its specs
    // must live on after this function returns. The empty last entry closes the list.
    static AttribTagSpec specs[] = {
        {kPushScale, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {kSecondPushTuning, nullptr, DT_FLOAT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        AttribTagSpec{}};
    static AttribTagGroup group{NameCrc("ApplyVurorTest"), "ApplyVurorTest", "Push tuning", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    // Compares addresses, so calling this before every test does nothing while the group is still
    // registered.
    if (FindAttribTagGroup(group.mTagGroup) != &group)
        RegisterAttribTagGroup(&group);
}

// SetUp builds one character with a recorded push of known size, direction and tuning. The tests
// then change that record through Record, run a phase and read the parameters handed to the push
// behaviour through LastPush.
class ReactionApplyVurorTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        // The tags have to be registered before the two attributes are set on the character below.
        RegisterPushTags();
        mAnim = Character("pushed", Vec4());
        AddPart(mAnim, "Spine[0]", Vec4(0, 1, 0));
        Drive(mAnim);
        Morvek::RenAttribSetFloat(mAnim->owner, kPushScale, 1.0f);
        Morvek::RenAttribSetFloat(mAnim->owner, kSecondPushTuning, 2.0f);
        Morvek::CharacterComp* character = Morvek::gpCharacterManager->GetCharacterComp(mAnim->owner);
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with
        // a missing record.
        ASSERT_NE(character, nullptr);
        character->SetVurorApplyDirection(Vec4(1, 0, 0));
        // The first value is the strength of the push, the second the tuning of the first share
        // and the third that of the second share. The direction is the unit x axis, so a share of
        // the strength appears unchanged in the x component of the vector.
        character->bodyVuror[0] = 200.0f, character->bodyVuror[1] = 0.3f, character->bodyVuror[2] = 0.25f;
        character->bodyVurorBone = NameCrc("Spine[2]");
        mState.Reset(0.0f);
    }
    bool Run(ReactionExecutionState phase)
    {
        return Morvek::ReactionApplyVuror(phase, mAnim->owner, &mState, nullptr);
    }
    // The push block of the latest start of the push behaviour.
    const Params* LastPush() const
    {
        // The result points into the fake's own entry, so the tests ask again after each run
        // instead of keeping an old pointer. It is null when the push behaviour is not running.
        const BehaviorGlueFake::Running* push =
            BehaviorGlueFake::FindRunning(mAnim->behaviorCharacter, NameCrc("ApplyVuror_Plenk"));
        return push ? &push->params : nullptr;
    }
    // Valid only while the character component exists; the test that destroys the component does
    // not use it.
    Morvek::CharacterComp& Record() const { return *Morvek::gpCharacterManager->GetCharacterComp(mAnim->owner); }

    Morvek::AnimationComp* mAnim = nullptr;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionApplyVurorTest, PushesATenthAtOnceAndTheOtherNineTenthsOnTheNextUpdate)
{
    Morvek::EventComp* events = Events(mAnim->owner);
    ASSERT_TRUE(Run(ReactionExecutionState::Enter));
    const Params* first = LastPush();
    ASSERT_NE(first, nullptr);
    float v[3], f = 0.0f;
    ASSERT_TRUE(first->GetVector(0, v));
    // A tenth of the recorded 200.
    EXPECT_FLOAT_EQ(v[0], 20.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    ASSERT_TRUE(first->GetParamA(0, f));
    EXPECT_FLOAT_EQ(f, 0.8f);
    ASSERT_TRUE(first->GetParamA(1, f));
    EXPECT_FLOAT_EQ(f, 0.3f);
    // Starts at the opposite of the expected value, so the result must come from the block and not
    // from the initial value. The next test does the same with false.
    bool none = true;
    ASSERT_TRUE(first->GetFlagParam(0, none));
    EXPECT_FALSE(none);
    uint32_t bone = 0;
    ASSERT_TRUE(first->GetParamB(0, bone));
    EXPECT_EQ(bone, NameCrc("Spine[2]"));
    EXPECT_TRUE(events->TestState(Morvek::kIn_OutOfControl));
    // A window is counted, not just set: Enter opens it once, and it must stay open until Exit
    // brings the count back to 0.
    EXPECT_EQ(events->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 1);

    EXPECT_FALSE(Run(ReactionExecutionState::Update));  // the second push ends it
    const Params* second = LastPush();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->GetVector(0, v));
    // The remaining nine tenths: 200 × 0.9.
    EXPECT_FLOAT_EQ(v[0], 180.0f);
    ASSERT_TRUE(second->GetParamA(0, f));
    // 2.0 from the attribute times 0.25 from the record.
    EXPECT_FLOAT_EQ(f, 0.5f);  // the attribute times the second tuning value
    EXPECT_EQ(mState.mInts[0], 3);
    // Once the record stands at 3, a further update just reports the end again.
    EXPECT_FALSE(Run(ReactionExecutionState::Update));

    EXPECT_FALSE(Run(ReactionExecutionState::Exit));
    EXPECT_EQ(events->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);
}

TEST_F(ReactionApplyVurorTest, WithoutTuningValuesTheBlocksFlagItAndLeaveTheirFloatsOut)
{
    // A zero means "no value" here. The block then sets its flag and leaves the float out, so the
    // getter returns false instead of delivering 0.
    Record().bodyVuror[1] = 0.0f;  // no first tuning value
    Record().bodyVuror[2] = 0.0f;  // a second push tuning of 0
    ASSERT_TRUE(Run(ReactionExecutionState::Enter));
    float f = 0.0f;
    bool none = false;
    ASSERT_TRUE(LastPush()->GetFlagParam(0, none));
    EXPECT_TRUE(none);
    EXPECT_FALSE(LastPush()->GetParamA(1, f));
    EXPECT_FALSE(Run(ReactionExecutionState::Update));
    ASSERT_TRUE(LastPush()->GetFlagParam(0, none));
    EXPECT_TRUE(none);
    // The attribute is still 2.0, but 2.0 × 0 is not passed on as a strength of 0: the slot stays
    // empty.
    EXPECT_FALSE(LastPush()->GetParamA(0, f));
    EXPECT_FALSE(LastPush()->GetParamA(1, f));
}

TEST_F(ReactionApplyVurorTest, WithoutACharacterComponentItEndsWithoutAPush)
{
    // Removed after SetUp has filled it, so Enter finds a character without a component and must
    // return before it starts the push or marks the character out of control.
    Morvek::gpCharacterManager->DestroyCharacterComp(mAnim->owner);
    EXPECT_FALSE(Run(ReactionExecutionState::Enter));
    EXPECT_EQ(LastPush(), nullptr);
    EXPECT_FALSE(Events(mAnim->owner)->TestState(Morvek::kIn_OutOfControl));
}

} // namespace
} // namespace ReactionChoreTests
