// The wind block: gusts (random, requested, triggered), the push spring, and
// the three fields effects evaluate.
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Morvek::fx {
namespace {

using VintraMath::Vec4;

// Gives each test freshly initialised wind settings. The random generator is shared by the whole
// process, so its seed is saved before a test and put back afterwards; otherwise the seeds set
// here would leak into other tests.
class WindSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSeed = VintraMath::GetRandomSeed();
        wind.Init();
    }
    void TearDown() override { VintraMath::SetRandomSeed(savedSeed); }

    uint32_t savedSeed = 0;
    WindSettings wind;
};

// The chance of a gust scales with the time step, so a step of 0 starts none even at a huge
// likelihood, yet the draw for it is still made.
TEST_F(WindSettingsTest, AZeroStepStartsNoGustButAdvancesTheGenerator)
{
    VintraMath::SetRandomSeed(1234);
    wind.gustLikelihood = 1.0e9f;
    wind.Update(0.0f);
    EXPECT_FALSE(wind.gustRunning);
    // One draw is one step of a linear congruential generator, with the unsigned arithmetic
    // wrapping at 32 bits.
    EXPECT_EQ(VintraMath::GetRandomSeed(), 1234u * 1664525u + 1013904223u);

    wind.Update(1.0f);   // a certain gust draws three more values
    EXPECT_TRUE(wind.gustRunning);
    uint32_t expected = 1234u;
    // Five steps in all since the seed was set: one from the zero step, one for the chance in the
    // second update, and three for the new gust.
    for (int i = 0; i < 5; ++i)
        expected = expected * 1664525u + 1013904223u;
    EXPECT_EQ(VintraMath::GetRandomSeed(), expected);
}

// A requested gust starts even with enabled at 0 and takes the low end of each range: duration 4 *
// (1 - 0.25) = 3, strength 2 * (1 - 0.5) = 1, speed 10 * (1 - 0.1) = 9. The tilt is halved along
// with the strength, from -1 to -0.5.
TEST_F(WindSettingsTest, ARequestedGustUsesTheLeastVariety)
{
    wind.gustDuration = 4.0f, wind.gustDurationVariety = 0.25f;
    wind.gustStrength = 2.0f, wind.gustStrengthVariety = 0.5f;
    wind.gustSpeed = 10.0f, wind.gustSpeedVariety = 0.1f;
    wind.gustTilt = -1.0f;
    wind.gustRequested = 1;
    wind.enabled = 0;
    wind.Update(0.1f);
    EXPECT_TRUE(wind.gustRunning);
    EXPECT_FLOAT_EQ(wind.runningGustDuration, 3.0f);
    EXPECT_FLOAT_EQ(wind.runningGustStrength, 1.0f);
    EXPECT_FLOAT_EQ(wind.runningGustSpeed, 9.0f);
    EXPECT_FLOAT_EQ(wind.runningGustTilt, -0.5f);
    EXPECT_FLOAT_EQ(wind.gustStrengthFactor, 1.0f);
}

// The gust lasts 2 seconds with strength 0.4 and tilt -1, so a step of 1 second reaches its
// middle, where the whole strength is added to the wave amplitudes.
TEST_F(WindSettingsTest, AGustPeaksHalfwayAndEndsPastItsDuration)
{
    wind.TriggerGust(2.0f, 0.4f, 10.0f, -1.0f);
    wind.DeriveWaves();
    wind.Step(1.0f);   // progress 0.5
    EXPECT_FLOAT_EQ(wind.gustProgress, 0.5f);
    EXPECT_FLOAT_EQ(wind.effectiveAmplitude1.x, wind.waveAmplitude1.x + 0.4f);
    EXPECT_FLOAT_EQ(wind.effectiveAmplitude1.y, wind.waveAmplitude1.y + 0.4f * wind.waveYScale);
    // The w component takes the tilt as well as the strength, hence -1.0 + 0.4.
    EXPECT_FLOAT_EQ(wind.effectiveAmplitude2.w, wind.waveAmplitude2.w - 1.0f + 0.4f);
    wind.Step(1.0f);   // progress 1: nothing left of the bump
    // Progress of exactly 1 still counts as running; the gust stops only once progress goes past
    // it, here at 1.25 after the next step.
    EXPECT_TRUE(wind.gustRunning);
    EXPECT_NEAR(wind.effectiveAmplitude1.x, wind.waveAmplitude1.x, 1e-6f);
    wind.Step(0.5f);
    EXPECT_FALSE(wind.gustRunning);
}

// A push has two stages: TriggerPush arms it and ReleasePush lets the spring run, each taking
// effect at the next Update.
TEST_F(WindSettingsTest, APushIsArmedThenReleasedAndTheSpringComesToRest)
{
    wind.ReleasePush();   // nothing armed: no effect
    wind.Update(0.0f);
    EXPECT_FALSE(wind.pushRunning);
    // The request is used up even though there was nothing to release, so it cannot set off a push
    // that is armed later.
    EXPECT_FALSE(wind.releaseRequested);

    wind.TriggerPush(Vec4(1, 2, 3, 0), Vec4(0, 0, 1, 0), 2.0f, 0.5f);
    wind.Update(0.0f);
    EXPECT_TRUE(wind.pushArmed);
    // The w components carry scalars: the origin's holds the radius and the direction's the
    // strength, each given as a multiple of the setting.
    EXPECT_FLOAT_EQ(wind.pushOrigin.w, 2.0f * wind.pushRadius);
    EXPECT_FLOAT_EQ(wind.pushDirection.w, 0.5f * wind.pushStrength);
    wind.ReleasePush();
    wind.Update(0.0f);
    EXPECT_TRUE(wind.pushRunning);
    EXPECT_FALSE(wind.pushArmed);
    int frames = 0;
    // The frame limit keeps a spring that never settles from hanging the test; the check after the
    // loop then fails instead.
    while (wind.pushRunning && frames < 10000) {
        wind.Update(1.0f / 30.0f);
        ++frames;
    }
    EXPECT_FALSE(wind.pushRunning);
    EXPECT_LT(std::fabs(wind.pushDirection.w), 0.01f);
    EXPECT_GT(wind.pushOrigin.w, 2.0f * wind.pushRadius);   // the radius grew while it ran
}

// A power's push wave holds the push at its path's centre, as wide as half
// the path and loaded by its strength, each frame anew, and lets it spring
// back once it ends.
TEST_F(WindSettingsTest, APushWaveHoldsThePushAlongItsPathUntilItEnds)
{
    // The arguments are the path's centre, its half extent, the strength and a scale. The half
    // extent (3, 0, 0) gives both the radius, 3, and the unit direction, (1, 0, 0).
    wind.SetPushWave(Vec4(4, 1, 0, 1), Vec4(3, 0, 0, 0), 0.25f, 1.0f);
    wind.Update(1.0f / 30.0f);
    ASSERT_TRUE(wind.pushArmed);
    EXPECT_FLOAT_EQ(wind.pushOrigin.x, 4.0f);
    EXPECT_FLOAT_EQ(wind.pushOrigin.y, 1.0f);
    EXPECT_FLOAT_EQ(wind.pushOrigin.w, 3.0f) << "the path's half length";
    EXPECT_FLOAT_EQ(wind.pushDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(wind.pushDirection.w, 0.25f * wind.pushStrength);
    wind.SetPushWave(Vec4(4, 1, 0, 1), Vec4(3, 0, 0, 0), 0.5f, 2.0f);
    wind.Update(1.0f / 30.0f);
    EXPECT_TRUE(wind.pushArmed);
    EXPECT_FALSE(wind.pushRunning) << "held while the wave flies";
    // Strength 0.5 times scale 2 gives 1.0, which replaces the 0.25 of the frame before instead of
    // adding to it.
    EXPECT_FLOAT_EQ(wind.pushDirection.w, 1.0f * wind.pushStrength) << "the strength times the scale";
    wind.EndPushWave();
    wind.Update(1.0f / 30.0f);
    EXPECT_TRUE(wind.pushRunning) << "springs back once the wave ends";
    EXPECT_FALSE(wind.pushArmed);

    // A second instance keeps this case apart from the push still springing back in the fixture. A
    // zero half extent cannot be normalised, so a fixed direction stands in.
    WindSettings still;
    still.Init();
    still.SetPushWave(Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 0), 1.0f, 1.0f);
    still.Update(0.0f);
    EXPECT_FLOAT_EQ(still.pushDirection.x, 1.0f) << "a path of no length pushes along x";
    EXPECT_FLOAT_EQ(still.pushOrigin.w, 0.0f);
}

// Neither field has an effect within its own radius, and at the very centre, where the distance is
// 0, the result must still be a number.
TEST_F(WindSettingsTest, PlayerAndPushWindVanishInsideTheirRadius)
{
    wind.SetViewer(Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 0));
    wind.DeriveWaves();
    const float offset = wind.playerHeightOffset;
    // The test points sit at the player height offset, so that they are level with the point the
    // distance is measured from and differ from it in x alone.
    const Vec4 inside = EvaluatePlayerWind(wind, Vec4(0.3f, offset, 0, 1));
    EXPECT_EQ(inside.x, 0.0f);
    EXPECT_EQ(inside.y, 0.0f);
    const Vec4 atViewer = EvaluatePlayerWind(wind, Vec4(0, offset, 0, 1));
    EXPECT_EQ(atViewer.x, 0.0f);
    // Beyond the radius: toward the viewer, growing with distance.
    const Vec4 beyond = EvaluatePlayerWind(wind, Vec4(2.0f * wind.playerRadius, offset, 0, 1));
    // At twice the radius the pull is exactly the strength. It is negative because the viewer at
    // the origin lies on the smaller x side.
    EXPECT_FLOAT_EQ(beyond.x, -wind.playerStrength);

    const Vec4 push = EvaluatePushWind(wind, Vec4(1.0f, 0, 0, 1));   // origin (0,0,0), radius 2.2
    EXPECT_EQ(push.x, 0.0f);
    EXPECT_FALSE(std::isnan(EvaluatePushWind(wind, Vec4(0, 0, 0, 1)).x));
}

// The second wave has zero amplitude, so the result is the first wave alone.
TEST_F(WindSettingsTest, WaveWindFollowsTheSineOfEachWave)
{
    wind.wavePhase1 = Vec4(0, 0, 0, 1.0f);
    wind.wavePhase2 = Vec4(0, 0, 0, 1.0f);
    wind.effectiveAmplitude1 = Vec4(1, 1, 1, 0);
    wind.effectiveAmplitude2 = Vec4(0, 0, 0, 0);
    // The values 10 and -7 lie beyond one full turn on either side, so the wrapping of the angle
    // is tested too. The tolerance of 2e-5 leaves room for an approximated sine.
    for (const float x : {0.5f, 2.0f, 10.0f, -7.0f}) {
        const Vec4 v = EvaluateWind(wind, Vec4(x, 0, 0, 1));
        EXPECT_NEAR(v.x, std::sin(x), 2e-5f) << x;
        EXPECT_EQ(v.w, 0.0f);
    }
}

// The setter does not write the wind settings directly; the value arrives through the transition
// manager's Update, for which a step of 0 is enough.
TEST_F(WindSettingsTest, SectorSettersGiveBaseValuesToTheTransitionManager)
{
    auto manager = std::make_unique<TransitionManager>();
    gpTransitionManager = manager.get();
    WindSettings& global = GetWindSettings();
    const float saved = global.gustTilt;
    SetSectorGustTilt(-3.0f, 0);
    manager->Update(0.0f, VintraMath::V4(0, 0, 0, 1), 0);
    EXPECT_FLOAT_EQ(global.gustTilt, -3.0f);
    // The global pointer is cleared before the local manager is destroyed at the end of the test,
    // and the shared tilt is put back for the tests that follow.
    gpTransitionManager = nullptr;
    global.gustTilt = saved;
}

} // namespace
} // namespace Morvek::fx
