// Environment transitions: the four-key linear curve, base values restored
// under transitioners, one base entry per target and layer, advancing by time
// or by distance, and removal of finished transitioners while walking
// backwards.
#include "JovTech/Core/LibJOV/math/LinearTimeCurve4.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Morvek::fx;
using VintraMath::V4;

namespace {

// Checks curve evaluation by itself, then drives a transition manager through its public calls and
// reads the results back from plain local variables. The two helpers build a two-key ramp and wrap
// it as a transition on a float, and most manager tests start from these. The manager keeps the
// address of each target and writes through it, so a target has to outlive the last Update that
// touches it. An Update writes the value for the progress reached so far and only then advances,
// so the expected numbers lag one step behind the time passed in.
LinearTimeCurve4<V4> Ramp(float from, float to, float duration)
{
    LinearTimeCurve4<V4> curve;
    // lastKey is the index of the last key in use, not a count: 1 means two keys.
    curve.lastKey = 1;
    curve.times[0] = 0.0f;
    curve.times[1] = duration;
    // All four components are equal, so a float target gets the same number whichever component it
    // is fed from.
    curve.values[0] = V4(from, from, from, from);
    curve.values[1] = V4(to, to, to, to);
    return curve;
}

// The duration is used twice: as the time of the curve's last key, where the value stops changing,
// and as the length after which the transition counts as finished. With kByDistance it is a length
// travelled, not seconds.
Transitioner FloatTransition(float* target, float from, float to, float duration, bool remove, int advance = Transitioner::kByTime)
{
    Transitioner t;
    t.kind = Transitioner::kFloat;
    t.advance = advance;
    t.floatTarget = target;
    t.curve = Ramp(from, to, duration);
    t.duration = duration;
    t.removeWhenDone = remove;
    return t;
}

TEST(LinearTimeCurve4, EvaluatesClampedAndLinearBetweenKeys)
{
    LinearTimeCurve4<V4> curve;
    curve.lastKey = 2;
    curve.times[0] = 1.0f, curve.times[1] = 2.0f, curve.times[2] = 4.0f;
    curve.values[0] = V4(0, 10, 0, 0), curve.values[1] = V4(1, 20, 0, 0), curve.values[2] = V4(3, 0, 0, 0);
    // The keys are unevenly spaced, so each segment must divide by its own length. At 1.5, halfway
    // from 1 to 2, y is 10 + 0.5 * 10 = 15; at 3, halfway from 2 to 4, y is 20 - 0.5 * 20 = 10.
    // Times 0 and 9 lie outside the keys and take the end values.
    struct Case {
        float t, x, y;
    } const cases[] = {{0.0f, 0, 10}, {1.0f, 0, 10}, {1.5f, 0.5f, 15}, {2.0f, 1, 20}, {3.0f, 2, 10}, {4.0f, 3, 0}, {9.0f, 3, 0}};
    for (const Case& c : cases) {
        const V4 v = curve.eval(c.t);
        EXPECT_FLOAT_EQ(v[0], c.x) << "t " << c.t;
        EXPECT_FLOAT_EQ(v[1], c.y) << "t " << c.t;
    }
    curve.lastKey = 0;   // constant
    EXPECT_FLOAT_EQ(curve.eval(3.0f)[1], 10.0f);
}

TEST(LinearTimeCurve4, KeysAtOneTimeGiveTheFirstKeysValueNotNaN)
{
    LinearTimeCurve4<V4> curve;
    curve.lastKey = 2;
    curve.times[0] = 1.0f, curve.times[1] = 1.0f, curve.times[2] = 1.0f;
    curve.values[0] = V4(5, 0, 0, 0), curve.values[1] = V4(7, 0, 0, 0), curve.values[2] = V4(9, 0, 0, 0);
    // Segments of zero length would make the interpolation 0 / 0. A NaN compares unequal to
    // everything, so the exact comparison catches it. Even at 2, past all keys, the first value 5
    // is expected, not the last value 9.
    for (const float t : {0.0f, 1.0f, 2.0f})
        EXPECT_EQ(curve.eval(t)[0], 5.0f) << "t " << t;
}

class TransitionManagerTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so entries and transitions never
    // carry over from one to the next.
    std::unique_ptr<TransitionManager> manager = std::make_unique<TransitionManager>();
    const V4 origin{0, 0, 0, 1};
};

TEST_F(TransitionManagerTest, BaseValuesAreRestoredOnlyWhileNoTransitionerDrivesThem)
{
    float fog = 0.0f, exposure = 0.0f;
    V4 colour(0, 0, 0, 0);
    manager->SetBaseValue(&fog, 0.25f, 0);
    manager->SetBaseValue(&exposure, 2.0f, 0);
    manager->SetBaseValue(&colour, V4(1, 2, 3, 4), 0);
    manager->StartTransition(FloatTransition(&exposure, 10.0f, 20.0f, 1.0f, false), 0);
    // A value foreign to the manager, so the 0.25 expected below can come only from Update writing
    // the base value back.
    fog = 9.0f;
    manager->Update(0.5f, origin, 0);
    EXPECT_FLOAT_EQ(fog, 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 3.0f);
    EXPECT_FLOAT_EQ(exposure, 10.0f);   // the transitioner's value, not the base
    // The first step wrote 10 at elapsed 0 and moved on to 0.5; this one writes 10 + 0.5 * 10 = 15
    // and leaves elapsed at 1.0.
    manager->Update(0.5f, origin, 0);
    EXPECT_FLOAT_EQ(exposure, 15.0f);
    manager->Update(0.0f, origin, 1);   // another layer leaves this one alone
    EXPECT_FLOAT_EQ(exposure, 15.0f);
    // Applying the base values alone writes the same targets and moves no ramp.
    fog = 9.0f;
    // The marker must survive: ApplyBaseValues skips a target that a transitioner drives, and does
    // not write the transitioner's value either.
    exposure = -1.0f;
    manager->ApplyBaseValues(0);
    EXPECT_FLOAT_EQ(fog, 0.25f);
    EXPECT_FLOAT_EQ(exposure, -1.0f);
    EXPECT_FLOAT_EQ(manager->GetTransitioner(0, 0)->elapsed, 1.0f);
}

TEST_F(TransitionManagerTest, ADistanceDrivenTransitionAdvancesOnlyWhenThePositionMoves)
{
    float value = 0.0f;
    manager->StartTransition(FloatTransition(&value, 0.0f, 10.0f, 10.0f, false, Transitioner::kByDistance), 2);
    manager->Update(1.0f, V4(1, 1, 1, 1), 2);   // where a layer's viewer starts
    manager->Update(5.0f, V4(1, 1, 1, 1), 2);   // no movement, whatever the step
    EXPECT_FLOAT_EQ(manager->GetTransitioner(2, 0)->elapsed, 0.0f);
    // From (1, 1) to (4, 5) is sqrt(9 + 16) = 5. The time step is 0, so the progress can come only
    // from the movement.
    manager->Update(0.0f, V4(4, 5, 1, 1), 2);   // 5 units
    EXPECT_FLOAT_EQ(manager->GetTransitioner(2, 0)->elapsed, 5.0f);
    // Standing still adds nothing, but this call is needed to write the value for the 5 units
    // gained in the previous one.
    manager->Update(0.0f, V4(4, 5, 1, 1), 2);
    EXPECT_FLOAT_EQ(value, 5.0f);
}

TEST_F(TransitionManagerTest, AFinishedTransitionIsAppliedOnceMoreAndThenTheBaseValueTakesOver)
{
    float value = 0.25f;
    manager->StartTransition(FloatTransition(&value, 0.0f, 1.0f, 1.0f, true), 0);
    manager->Update(0.6f, origin, 0);
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
    value = -1.0f;
    manager->Update(0.6f, origin, 0);      // elapsed 0.6 applied, then passes the duration
    EXPECT_FLOAT_EQ(value, 0.6f);
    EXPECT_EQ(manager->GetTransitionerCount(0), 0);
    // Overwritten again to show that the next Update writes the base value itself, now that no
    // transitioner is left.
    value = -1.0f;
    manager->Update(0.6f, origin, 0);
    EXPECT_FLOAT_EQ(value, 0.25f);   // the value the target had when the ramp started
}

TEST_F(TransitionManagerTest, WithoutRemovalAFinishedTransitionHoldsItsLastValue)
{
    float value = 0.0f;
    manager->StartTransition(FloatTransition(&value, 0.0f, 1.0f, 1.0f, false), 0);
    // Elapsed passes the duration in the second step; from the third on, the curve's clamp at its
    // last key gives 1.0.
    for (int i = 0; i < 5; ++i)
        manager->Update(0.6f, origin, 0);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
}

TEST_F(TransitionManagerTest, RemovingTwoFinishedTransitionersKeepsAllOthers)
{
    float values[5] = {};
    // Entries 1 and 3 end within the single step of 1.0, so removals happen between survivors.
    const float durations[5] = {5.0f, 0.5f, 5.0f, 0.5f, 5.0f};
    for (int i = 0; i < 5; ++i)
        manager->StartTransition(FloatTransition(&values[i], 0.0f, 10.0f, durations[i], true), 3);
    manager->Update(1.0f, origin, 3);
    ASSERT_EQ(manager->GetTransitionerCount(3), 3);
    // Only which targets remain is checked, not their order, so removal may move entries around.
    std::vector<const float*> left;
    for (int i = 0; i < 3; ++i)
        left.push_back(manager->GetTransitioner(3, i)->floatTarget);
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[0]), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[2]), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[4]), 1);
    // An entry moved during removal and visited twice would show 2.0, a skipped one 0.0.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(manager->GetTransitioner(3, i)->elapsed, 1.0f);   // each advanced exactly once
}

TEST_F(TransitionManagerTest, TheRendererSwitchTurnsTransitionsOff)
{
    float value = 0.0f;
    manager->SetBaseValue(&value, 7.0f, 0);
    Morvek::MorvekGfx gfx;
    gfx.environmentTransitions = false;
    Morvek::gpMorvekGfx = &gfx;
    manager->Update(0.1f, origin, 0);
    // The global must not keep pointing at a local object. With a null pointer transitions run, as
    // the next Update shows.
    Morvek::gpMorvekGfx = nullptr;
    // Still 0 also shows that SetBaseValue only records the value; the write to the target waits
    // for an Update.
    EXPECT_FLOAT_EQ(value, 0.0f);
    manager->Update(0.1f, origin, 0);
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TransitionManagerTest, AFullLayerGivesTheFirstRampsPlaceToANewOne)
{
    float values[TransitionManager::kMaxEntries + 1] = {};
    for (int i = 0; i < TransitionManager::kMaxEntries; ++i)
        manager->StartTransition(FloatTransition(&values[i], 1, 2, 1, false), 1);
    ASSERT_EQ(manager->GetTransitionerCount(1), TransitionManager::kMaxEntries);
    // Marks the first target, so that the 1.0 expected below proves a write made while its ramp
    // was being replaced.
    values[0] = -1.0f;
    manager->StartTransition(FloatTransition(&values[TransitionManager::kMaxEntries], 5, 6, 1, false), 1);
    EXPECT_EQ(manager->GetTransitionerCount(1), TransitionManager::kMaxEntries);
    EXPECT_EQ(manager->GetTransitioner(1, 0)->floatTarget, &values[TransitionManager::kMaxEntries]);
    EXPECT_FLOAT_EQ(values[0], 1.0f);   // the ramp that gave way was written once more
    EXPECT_FLOAT_EQ(values[TransitionManager::kMaxEntries], 5.0f);
}

TEST_F(TransitionManagerTest, StartingARampRecordsTheCurrentValueAsBaseAndReplacesTheTargetsRamp)
{
    float value = 3.0f;
    manager->StartTransition(FloatTransition(&value, 10, 20, 1, true), 0);
    EXPECT_FLOAT_EQ(value, 10.0f);   // written at its start
    // Stops the test here if there is no entry, since the next line dereferences the result.
    ASSERT_NE(manager->FindBaseValue(&value, 0), nullptr);
    EXPECT_FLOAT_EQ(manager->FindBaseValue(&value, 0)->value[0], 3.0f);
    manager->StartTransition(FloatTransition(&value, 30, 40, 1, true), 0);
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
    EXPECT_FLOAT_EQ(manager->FindBaseValue(&value, 0)->value[0], 3.0f);   // kept, not the ramp's value
    EXPECT_FLOAT_EQ(manager->CurrentValue(&value), 30.0f);
    // The steps write 30, then 36 while elapsed reaches 1.2 and the ramp is removed, then the base
    // value 3.
    for (int i = 0; i < 3; ++i)
        manager->Update(0.6f, origin, 0);
    EXPECT_FLOAT_EQ(value, 3.0f);   // the ramp ended and the base value took over
}

TEST_F(TransitionManagerTest, OneEntryPerTargetAndLayerWithTheLastValue)
{
    float a = 0.0f;
    manager->SetBaseValue(&a, 1.0f, 0);
    manager->SetBaseValue(&a, 2.0f, 0);
    // The same address in another layer is a separate entry, so layer 0 keeps its 2.0.
    manager->SetBaseValue(&a, 5.0f, 2);
    EXPECT_EQ(manager->GetBaseCount(0), 1);
    EXPECT_EQ(manager->GetBaseCount(2), 1);
    EXPECT_FLOAT_EQ(manager->FindBaseValue(&a, 0)->value[0], 2.0f);
    EXPECT_FLOAT_EQ(manager->FindBaseValue(&a, 2)->value[0], 5.0f);
    manager->Update(0.0f, origin, 0);
    EXPECT_FLOAT_EQ(a, 2.0f);
    manager->Update(0.0f, origin, 2);   // a higher layer updated later writes last
    EXPECT_FLOAT_EQ(a, 5.0f);
}

TEST_F(TransitionManagerTest, The257thTargetIsDroppedAndCounted)
{
    static float targets[TransitionManager::kMaxEntries + 1];
    // The count belongs to the class, not to one manager, so it can hold drops from earlier tests;
    // only the difference is compared.
    const int before = TransitionManager::DroppedBaseValues(Transitioner::kFloat);
    for (float& target : targets)
        manager->SetBaseValue(&target, 1.0f, 3);
    EXPECT_EQ(manager->GetBaseCount(3), TransitionManager::kMaxEntries);
    EXPECT_EQ(TransitionManager::DroppedBaseValues(Transitioner::kFloat) - before, 1);
    manager->SetBaseValue(&targets[0], 9.0f, 3);   // present targets still update
    EXPECT_FLOAT_EQ(manager->FindBaseValue(&targets[0], 3)->value[0], 9.0f);
    EXPECT_EQ(manager->FindBaseValue(&targets[TransitionManager::kMaxEntries], 3), nullptr);
}

TEST_F(TransitionManagerTest, AVectorForAFloatTargetIsDroppedNotWrittenOverItsNeighbours)
{
    // The neighbours directly follow the target, so a four-float write at its address would turn
    // 7, 8, 9 into 5, 6, 7.
    struct {
        alignas(16) float target = 0.0f;
        float neighbours[3] = {7.0f, 8.0f, 9.0f};
    } block;
    const int before = TransitionManager::DroppedBaseValues(Transitioner::kVector);
    manager->SetBaseValue(&block.target, 1.0f, 0);
    // Same address, other kind: the entry already recorded keeps its kind and value, and the drop
    // is counted under the kind that was offered.
    manager->SetBaseValue(reinterpret_cast<V4*>(&block.target), V4(4, 5, 6, 7), 0);
    EXPECT_EQ(TransitionManager::DroppedBaseValues(Transitioner::kVector) - before, 1);
    EXPECT_EQ(manager->FindBaseValue(&block.target, 0)->kind, Transitioner::kFloat);
    manager->Update(0.0f, origin, 0);
    EXPECT_FLOAT_EQ(block.target, 1.0f);
    EXPECT_FLOAT_EQ(block.neighbours[0], 7.0f);
    EXPECT_FLOAT_EQ(block.neighbours[2], 9.0f);
}

TEST_F(TransitionManagerTest, ClearingALayerForgetsOnlyItsBaseValues)
{
    float a = 0.0f, b = 0.0f;
    manager->SetBaseValue(&a, 1.0f, 0);
    manager->SetBaseValue(&b, 1.0f, 1);
    manager->ClearBaseValues(0);
    EXPECT_EQ(manager->GetBaseCount(0), 0);
    EXPECT_EQ(manager->GetBaseCount(1), 1);
}

} // namespace
