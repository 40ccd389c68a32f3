// Environment transitions: the four-key linear curve, base values restored
// under transitioners, advancing by time or by distance, and removal of
// finished transitioners while walking backwards.
#include "engine/root/fx/LinearTimeCurve4.h"
#include "engine/root/fx/TransitionManager.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Morvek::fx;
using VintraMath::V4;

namespace {

// Tests the curve by itself and then the manager that plays it into floats and vectors layer by
// layer. Ramp builds a two-key curve, and FloatTransition wraps it in a transitioner that writes
// to a caller's variable, which must outlive its use by the manager. Update applies the value for
// the current elapsed amount first and advances afterwards, so an expected value lags one call
// behind the steps given.
LinearTimeCurve4<V4> Ramp(float from, float to, float duration)
{
    LinearTimeCurve4<V4> curve;
    curve.lastKey = 1;
    curve.times[0] = 0.0f;
    curve.times[1] = duration;
    curve.values[0] = V4(from, from, from, from);
    curve.values[1] = V4(to, to, to, to);
    return curve;
}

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
    // lastKey is the index of the last key, not the number of keys, so 2 means three keys.
    curve.lastKey = 2;
    curve.times[0] = 1.0f, curve.times[1] = 2.0f, curve.times[2] = 4.0f;
    curve.values[0] = V4(0, 10, 0, 0), curve.values[1] = V4(1, 20, 0, 0), curve.values[2] = V4(3, 0, 0, 0);
    struct Case {
        // For t = 3, halfway between the keys at 2 and 4, x goes from 1 to 3 and gives 2, and y
        // goes from 20 to 0 and gives 10. Times outside 1 to 4 take the nearest end value.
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
    // With equal key times the span between keys is 0, and dividing by it would give NaN. Times
    // before, at and after the keys must all give 5.
    for (const float t : {0.0f, 1.0f, 2.0f})
        EXPECT_EQ(curve.eval(t)[0], 5.0f) << "t " << t;
}

class TransitionManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<TransitionManager> manager = std::make_unique<TransitionManager>();
    // A fixed position for the tests driven by time, so no movement enters their results.
    const V4 origin{0, 0, 0, 1};
};

TEST_F(TransitionManagerTest, BaseValuesAreRestoredOnlyWhileNoTransitionerDrivesThem)
{
    float fog = 0.0f, exposure = 0.0f;
    V4 colour(0, 0, 0, 0);
    manager->AddBaseValue(0, &fog, Transitioner::kFloat, V4(0.25f, 0, 0, 0));
    manager->AddBaseValue(0, &exposure, Transitioner::kFloat, V4(2.0f, 0, 0, 0));
    manager->AddBaseValue(0, &colour, Transitioner::kVector, V4(1, 2, 3, 4));
    manager->AddTransitioner(0, FloatTransition(&exposure, 10.0f, 20.0f, 1.0f, false));
    // Overwrites fog as a stray change would; the next Update has to bring back its base of 0.25.
    fog = 9.0f;
    manager->Update(0.5f, origin, 0);
    EXPECT_FLOAT_EQ(fog, 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 3.0f);
    EXPECT_FLOAT_EQ(exposure, 10.0f);   // the transitioner's value, not the base
    manager->Update(0.5f, origin, 0);
    // The first Update applied the curve at 0 and then advanced to 0.5, so this one gives the
    // midpoint of 10 and 20.
    EXPECT_FLOAT_EQ(exposure, 15.0f);
    manager->Update(0.0f, origin, 1);   // another layer leaves this one alone
    EXPECT_FLOAT_EQ(exposure, 15.0f);
}

TEST_F(TransitionManagerTest, ADistanceDrivenTransitionAdvancesOnlyWhenThePositionMoves)
{
    float value = 0.0f;
    manager->AddTransitioner(2, FloatTransition(&value, 0.0f, 10.0f, 10.0f, false, Transitioner::kByDistance));
    manager->Update(1.0f, V4(0, 0, 0, 1), 2);
    manager->Update(5.0f, V4(0, 0, 0, 1), 2);   // no movement, whatever the step
    EXPECT_FLOAT_EQ(manager->GetTransitioner(2, 0)->elapsed, 0.0f);
    // The move from the origin to (3, 4, 0) is 5 units long. The time step of 0 shows that
    // distance alone advances the transition.
    manager->Update(0.0f, V4(3, 4, 0, 1), 2);   // 5 units
    EXPECT_FLOAT_EQ(manager->GetTransitioner(2, 0)->elapsed, 5.0f);
    // The previous call advanced after applying, so one more call without movement is needed
    // before the value shows 5.
    manager->Update(0.0f, V4(3, 4, 0, 1), 2);
    EXPECT_FLOAT_EQ(value, 5.0f);
}

TEST_F(TransitionManagerTest, AFinishedTransitionIsAppliedOnceMoreAndThenGone)
{
    float value = 0.0f;
    manager->AddTransitioner(0, FloatTransition(&value, 0.0f, 1.0f, 1.0f, true));
    manager->Update(0.6f, origin, 0);
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
    // The value is spoiled on purpose, so that a later reading shows whether Update wrote to it.
    value = -1.0f;
    manager->Update(0.6f, origin, 0);      // elapsed 0.6 applied, then passes the duration
    // The second step takes elapsed from 0.6 to 1.2, past the duration, so the transitioner is
    // removed after writing 0.6 and the curve's end value of 1 is not written.
    EXPECT_FLOAT_EQ(value, 0.6f);
    EXPECT_EQ(manager->GetTransitionerCount(0), 0);
    value = -1.0f;
    manager->Update(0.6f, origin, 0);
    EXPECT_FLOAT_EQ(value, -1.0f);
}

TEST_F(TransitionManagerTest, WithoutRemovalAFinishedTransitionHoldsItsLastValue)
{
    float value = 0.0f;
    manager->AddTransitioner(0, FloatTransition(&value, 0.0f, 1.0f, 1.0f, false));
    // From the third call on, elapsed is beyond the duration of 1, and the curve's clamping keeps
    // the value at 1.
    for (int i = 0; i < 5; ++i)
        manager->Update(0.6f, origin, 0);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
}

TEST_F(TransitionManagerTest, RemovingTwoFinishedTransitionersKeepsAllOthers)
{
    float values[5] = {};
    // The second and fourth finish within the single step of 1.0. Removing them during the walk
    // must neither skip a neighbour nor handle it twice.
    const float durations[5] = {5.0f, 0.5f, 5.0f, 0.5f, 5.0f};
    for (int i = 0; i < 5; ++i)
        manager->AddTransitioner(3, FloatTransition(&values[i], 0.0f, 10.0f, durations[i], true));
    manager->Update(1.0f, origin, 3);
    ASSERT_EQ(manager->GetTransitionerCount(3), 3);
    std::vector<const float*> left;
    for (int i = 0; i < 3; ++i)
        left.push_back(manager->GetTransitioner(3, i)->floatTarget);
    // Looks for the survivors by target and not by position, so the test does not depend on the
    // order removal leaves.
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[0]), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[2]), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), &values[4]), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(manager->GetTransitioner(3, i)->elapsed, 1.0f);   // each advanced exactly once
}

TEST_F(TransitionManagerTest, TheRendererSwitchTurnsTransitionsOff)
{
    float value = 0.0f;
    manager->AddBaseValue(0, &value, Transitioner::kFloat, V4(7, 0, 0, 0));
    Morvek::MorvekGfx gfx;
    gfx.environmentTransitions = false;
    // The global points at a local object, so it has to be cleared before the test ends. With no
    // renderer set, transitions run, as the second Update shows by writing the base value 7.
    Morvek::gpMorvekGfx = &gfx;
    manager->Update(0.1f, origin, 0);
    Morvek::gpMorvekGfx = nullptr;
    EXPECT_FLOAT_EQ(value, 0.0f);
    manager->Update(0.1f, origin, 0);
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TransitionManagerTest, AFullLayerRefusesMore)
{
    float value = 0.0f;
    for (int i = 0; i < TransitionManager::kMaxEntries; ++i)
        ASSERT_TRUE(manager->AddTransitioner(1, FloatTransition(&value, 0, 1, 1, false)));
    EXPECT_FALSE(manager->AddTransitioner(1, FloatTransition(&value, 0, 1, 1, false)));
    // Nothing was added to layer 4, so this refusal is about the layer index and not about a full
    // layer.
    EXPECT_FALSE(manager->AddTransitioner(4, FloatTransition(&value, 0, 1, 1, false)));
}

} // namespace
