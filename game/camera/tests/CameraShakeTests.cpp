// The game camera's shakes: definitions read through the catalog and started
// with their fall-off, rumble and replace scale; single curves in the 32
// slots; envelopes, waves and the soft limits of the three outputs; handles.
#include "game/camera/QVGameCamera.h"
#include "game/camera/tests/CameraCatalogWorld.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Morvek::CameraShakeCurve;
using Morvek::CameraShakeSlot;
using VintraMath::Vec4;

// The camera with its frame steps in reach.
struct ShakeCamera : Morvek::QVGameCamera {
    using GameCamera::EvaluateShakeSlot;
    using GameCamera::UpdateShakes;
};

// Records the rumbles the shakes ask of the engine.
struct RumbleRecorder : Morvek::EngineAccess {
    struct Rumble {
        int controller, motor;
        float strength, duration;
    };
    // Rumbles are kept in the order of the calls and pile up until a test clears them, so both the
    // count and the entry at index 0 can be checked.
    std::vector<Rumble> rumbles;
    void SetControllerVibration(int controller, int motor, float strength, float duration) override
    {
        rumbles.push_back({controller, motor, strength, duration});
    }
};

// A curve without randomness, so its slot holds exactly what it asked for.
CameraShakeCurve Curve(int type, float amplitude, float attack, float sustain, float release, int wave = Morvek::kShakeOne)
{
    // The fields not set here keep the defaults of CameraShakeCurve. The frequency is fixed at 10,
    // and the test of the random spreads reckons its expected frequency from that number.
    CameraShakeCurve c;
    c.eCurveType = type;
    c.fAmplitude = amplitude;
    c.fAttackTime = attack, c.fSustainTime = sustain, c.fReleaseTime = release;
    c.eWaveForm = wave;
    c.fFreq = 10.0f;
    return c;
}

std::string CurveXml(const char* type, float amplitude, float sustain, float release)
{
    // std::to_string writes six decimals, so 0.5, 1 or 4 come back exactly and the tests can
    // compare amplitudes with EXPECT_EQ. The three spreads are written as 0 for the same reason.
    return "<CameraShakeCurve><eCurveType>" + std::string(type) + "</eCurveType><fAmplitude>" + std::to_string(amplitude) +
           "</fAmplitude><fAmplitudeRand>0</fAmplitudeRand><fSustainTime>" + std::to_string(sustain) +
           "</fSustainTime><fReleaseTime>" + std::to_string(release) +
           "</fReleaseTime><fTimeRand>0</fTimeRand><fFreqRand>0</fFreqRand><eWaveForm>One</eWaveForm></CameraShakeCurve>";
}

// The default radii and replace scale are what the tests count on: 10 and 20 give the fall-off its
// 100 and 400 in squared distance, and 0.5 halves a running curve when its shake starts again.
std::string ShakeXml(const std::string& curves, float inner = 10.0f, float outer = 20.0f, float replace = 0.5f)
{
    return "<CameraShake><fReplaceScale>" + std::to_string(replace) + "</fReplaceScale><fInnerFalloff>" +
           std::to_string(inner) + "</fInnerFalloff><fOuterFalloff>" + std::to_string(outer) + "</fOuterFalloff><tCurves>" +
           curves + "</tCurves></CameraShake>";
}

constexpr char kJolt[] = "Plenk/runtime/cameraShakes/jolt.camerashake.xml";        // one 1-unit TY curve, 1 s sustain
constexpr char kPair[] = "Plenk/runtime/cameraShakes/pair.camerashake.xml";        // TY and FOV
constexpr char kEmpty[] = "Plenk/runtime/cameraShakes/empty.camerashake.xml";      // no curves
constexpr char kMany[] = "Shared/Shakes/many.camerashake.xml";                      // 200 curves, outside the preload folder

class CameraShakes : public CameraTesting::CameraCatalogWorld {
protected:
    void SetUp() override
    {
        CameraTesting::CameraCatalogWorld::SetUp();
        // The schema is registered before the room with the definitions is opened, so their type
        // is known by the time a test asks for one.
        Morvek::RegisterCameraShakeSchema();
        std::string many;
        // Far more curves than the 32 slots, so starting this one shake has to drop curves it has
        // only just started.
        for (int i = 0; i < 200; ++i)
            many += CurveXml("RX", 1.0f, 1.0f, 0.5f);
        OpenRoom({{kJolt, ShakeXml(CurveXml("TY", 1.0f, 1.0f, 0.5f))},
                  {kPair, ShakeXml(CurveXml("TY", 1.0f, 1.0f, 0.5f) + CurveXml("FOV", 4.0f, 1.0f, 0.5f))},
                  {kEmpty, ShakeXml("")},
                  {kMany, ShakeXml(many)}});
        Morvek::InstallEngineAccess(&recorder);
        // The random generator is shared by the whole process, and starting a curve draws from it.
        // Putting the seed back in TearDown keeps these tests from changing the numbers that later
        // tests see.
        savedSeed = VintraMath::GetRandomSeed();
    }
    void TearDown() override
    {
        VintraMath::SetRandomSeed(savedSeed);
        // The engine access points at a member of this fixture, so it has to be taken out before
        // the fixture is destroyed.
        Morvek::InstallEngineAccess(nullptr);
        CameraTesting::CameraCatalogWorld::TearDown();
    }
    RumbleRecorder recorder;
    ShakeCamera camera;
    uint32_t savedSeed = 0;
};

TEST_F(CameraShakes, TheOriginsDistanceFromTheEyeScalesStartsAndRumbles)
{
    // The strength is 1 - (d² - 10²) / (20² - 10²) between the radii: at 15 units, 1 - 125/300. An
    // origin with x, y and z of 0 counts as no position, which is why the first row gets full
    // strength with the eye 1000 units away.
    const struct {
        Vec4 eye, origin;
        int running;        // curves started
        float k;            // their strength
    } rows[] = {
        {{1000, 0, 0, 1}, {0, 0, 0, 1}, 1, 1.0f},                      // no position: full strength however far the eye
        {{0, 0, 0, 1}, {0, 0, 5, 1}, 1, 1.0f},                         // inside the inner radius
        {{0, 0, 0, 1}, {0, 0, 15, 1}, 1, 1.0f - 125.0f / 300.0f},      // between: linear in the squared distance (about 0.583)
        {{0, 0, 0, 1}, {0, 0, 20, 1}, 1, 0.0f},                        // on the outer radius: started, at nothing
        {{0, 0, 0, 1}, {0, 0, 25, 1}, 0, 0.0f},                        // beyond: nothing starts
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.origin.z);
        // A new camera for each row: a curve left over from an earlier row would be counted again
        // and scaled by the replace scale. The recorder is shared by the rows, so it is cleared
        // instead.
        ShakeCamera fresh;
        fresh.SetEye(row.eye);
        recorder.rumbles.clear();
        fresh.TriggerShake(row.origin, Key(kJolt));
        ASSERT_EQ(fresh.miShakeCount, row.running);
        // One rumble goes with each shake that starts, even on the outer radius, where its
        // strength is 0. It can be compared with the curve count because this shake has a single
        // curve.
        ASSERT_EQ(recorder.rumbles.size(), size_t(row.running));
        // Nothing started in this row, so there is no first rumble to read below.
        if (row.running == 0)
            continue;
        EXPECT_NEAR(fresh.mShakes[0].amplitude, row.k, 1e-5f);
        EXPECT_EQ(recorder.rumbles[0].controller, 0);
        EXPECT_EQ(recorder.rumbles[0].motor, 2);
        // The rumble fades by the same factor as the curve: at 15 units it is 0.25 * 0.583, about
        // 0.146.
        EXPECT_NEAR(recorder.rumbles[0].strength, 0.25f * row.k, 1e-6f);
        EXPECT_EQ(recorder.rumbles[0].duration, 0.1f);
    }
}

TEST_F(CameraShakes, BeyondTheOuterRadiusRunningCurvesOfTheShakeKeepTheirStrength)
{
    camera.SetEye({0, 0, 0, 1});
    camera.TriggerShake({0, 0, 0, 0}, Key(kJolt));
    // At 30 units the start is refused before the replace scale is applied; otherwise the running
    // curve would drop to 0.5.
    camera.TriggerShake({0, 0, 30, 1}, Key(kJolt));
    ASSERT_EQ(camera.miShakeCount, 1);
    EXPECT_EQ(camera.mShakes[0].amplitude, 1.0f);
}

TEST_F(CameraShakes, StartingAShakeAgainScalesItsRunningCurvesByTheReplaceScale)
{
    camera.TriggerShake({0, 0, 0, 0}, Key(kPair));
    // The last argument ties this curve to an asset. The replace scale goes by that asset and not
    // by the channel, so this TY curve must survive the second start of the pair, which has a TY
    // curve too.
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeTY, 2.0f, 0, 1, 0), Key(kJolt));   // another asset
    camera.TriggerShake({0, 0, 0, 0}, Key(kPair));
    // Slots fill in the order of the starts: 0 and 1 from the first pair, 2 the single curve, 3
    // and 4 from the second pair. Slots 1 and 2 both hold 2, one as 4 halved and the other as 2
    // untouched.
    ASSERT_EQ(camera.miShakeCount, 5);
    EXPECT_EQ(camera.mShakes[0].amplitude, 0.5f);   // the first instance, halved
    EXPECT_EQ(camera.mShakes[1].amplitude, 2.0f);
    EXPECT_EQ(camera.mShakes[2].amplitude, 2.0f) << "another asset's curve is left alone";
    EXPECT_EQ(camera.mShakes[3].amplitude, 1.0f);   // the new ones at full strength
    EXPECT_EQ(camera.mShakes[4].amplitude, 4.0f);
}

TEST_F(CameraShakes, StartShakeHoldsItsCurvesUnderTheHandleWithoutARumble)
{
    // Handle 0 marks a curve that nobody holds, so a new handle must not be 0.
    const int32_t first = Morvek::GameCamera::NewShakeHandle(), second = Morvek::GameCamera::NewShakeHandle();
    EXPECT_NE(first, 0);
    EXPECT_EQ(second, first + 1);
    camera.StartShake(first, {0, 0, 0, 0}, Key(kJolt));
    camera.StartShake(second, {0, 0, 0, 0}, Key(kJolt));
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeFOV, 1.0f, 0, 0.5f, 0), 0);
    EXPECT_TRUE(recorder.rumbles.empty());
    ASSERT_EQ(camera.miShakeCount, 3);

    // Held far past their own sustain and release, at the top of their envelopes.
    for (int i = 0; i < 90; ++i)
        camera.UpdateShakes(1.0f / 30.0f);
    ASSERT_EQ(camera.miShakeCount, 2) << "the fire-and-forget curve has run out";
    // The second start of the same shake scaled the first one's curve by half.
    EXPECT_NEAR(camera.mShakeOffset.y, 1.5f * 1.3f / (1.5f + 1.3f), 1e-5f);

    camera.StopShake(0);   // no handle: nothing
    camera.StopShake(first);
    // Stopping only clears the handle: the curve stays in its slot and from then on runs out like
    // a fire-and-forget one.
    EXPECT_EQ(camera.mShakes[0].handle, 0);
    EXPECT_EQ(camera.mShakes[1].handle, second);
    // The released curve sustains its second, runs its half-second release and ends.
    for (int i = 0; i < 44; ++i)
        camera.UpdateShakes(1.0f / 30.0f);
    // The curve has 1.5 s left, which is 45 frames. Checking after 44 and again after 47 keeps
    // both checks clear of rounding at the exact end.
    EXPECT_EQ(camera.miShakeCount, 2);
    for (int i = 0; i < 3; ++i)
        camera.UpdateShakes(1.0f / 30.0f);
    ASSERT_EQ(camera.miShakeCount, 1);
    // The slots stay packed, so the held curve has moved from slot 1 to slot 0. Alone it asks for
    // 1 unit, which the soft limit of 1.3 brings down to about 0.565.
    EXPECT_EQ(camera.mShakes[0].handle, second);
    EXPECT_NEAR(camera.mShakeOffset.y, 1.0f * 1.3f / 2.3f, 1e-5f);
}

TEST_F(CameraShakes, AnUnknownShakeOrOneWithoutCurvesStartsNothing)
{
    // Two different ways to start nothing: this key has no definition at all, while the next two
    // calls find a definition whose curve list is empty.
    camera.TriggerShake({0, 0, 0, 0}, Key("Plenk/runtime/cameraShakes/missing.camerashake.xml"));
    camera.TriggerShake({0, 0, 0, 0}, Key(kEmpty));
    camera.StartShake(7, {0, 0, 0, 0}, Key(kEmpty));
    EXPECT_EQ(camera.miShakeCount, 0);
}

TEST_F(CameraShakes, TwoHundredCurvesLeaveThirtyTwoRunning)
{
    camera.TriggerShake({0, 0, 0, 0}, Key(kMany));
    EXPECT_EQ(camera.miShakeCount, Morvek::GameCamera::kMaxShakes);
    camera.UpdateShakes(0.1f);
    // Thirty-two curves of 1 degree add up to about 0.559 radians, more than the limit of 0.4; the
    // soft limit turns that into about 0.233.
    EXPECT_LT(VintraMath::Vec3Mag(camera.mShakeRotation), 0.4f);
    // With the first step this makes 2.1 s, past the 1.5 s that each curve lasts.
    for (int i = 0; i < 20; ++i)
        camera.UpdateShakes(0.1f);
    EXPECT_EQ(camera.miShakeCount, 0);
}

TEST_F(CameraShakes, PreloadingLoadsTheDefinitionsOfTheShakeFolder)
{
    EXPECT_EQ(Morvek::PreloadCameraShakes(), 3);   // jolt, pair, empty; not the one elsewhere
    AssetCatalogItem* jolt = AssetCatalog::FindItem(Key(kJolt), 0x6BF2C947);
    ASSERT_NE(jolt, nullptr);
    // Finding the item shows only that the catalog lists it; its data pointer shows that the
    // definition was loaded.
    EXPECT_NE(jolt->mData, nullptr);
}

// ---------------------------------------------------------------------------
// Curves and slots, without definitions.

class ShakeSlots : public ::testing::Test {
protected:
    // Even a curve whose spreads are 0 draws random numbers when it starts, so these tests have to
    // restore the seed as well.
    void SetUp() override { savedSeed = VintraMath::GetRandomSeed(); }
    void TearDown() override { VintraMath::SetRandomSeed(savedSeed); }
    ShakeCamera camera;
    uint32_t savedSeed = 0;
};

TEST_F(ShakeSlots, ACurveOfNoLengthEndsInItsFirstUpdateWithoutMovingTheView)
{
    // All three times are 0, so there is no envelope to divide into phases. The curve still takes
    // a slot, and the first update frees it before any of its 5 units reach the offset.
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeTY, 5.0f, 0, 0, 0), 0);
    ASSERT_EQ(camera.miShakeCount, 1);
    camera.UpdateShakes(1.0f / 30.0f);
    EXPECT_EQ(camera.miShakeCount, 0);
    EXPECT_EQ(VintraMath::Vec3Mag(camera.mShakeOffset), 0.0f);
}

TEST_F(ShakeSlots, TheEnvelopeFollowsItsAttackSustainAndReleaseShapes)
{
    // At t = 0.25 smooth is 3t² - 2t³ = 0.15625, square is t² = 0.0625 and inverse square is 1 -
    // (1 - t)² = 0.4375.
    EXPECT_EQ(Morvek::GameCamera::ShakeTimeShape(Morvek::kShakeLinear, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Morvek::GameCamera::ShakeTimeShape(Morvek::kShakeSmooth, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(Morvek::GameCamera::ShakeTimeShape(Morvek::kShakeSquare, 0.25f), 0.0625f);
    EXPECT_FLOAT_EQ(Morvek::GameCamera::ShakeTimeShape(Morvek::kShakeSquareInv, 0.25f), 0.4375f);
    EXPECT_EQ(Morvek::GameCamera::ShakeTimeShape(9, 0.25f), 0.25f) << "an unknown shape is linear";

    // Attack 0.4 s, sustain 0.2 s, release 0.4 s; the field of view moves by
    // the envelope alone (wave form "One"), amplitude 1.
    const struct {
        // The release shape is applied to the share of the release that is left. At 0.7 s, 0.1 of
        // its 0.4 s has passed, so 0.75 is left: linear gives 0.75 and square 0.5625. At 0.9 s a
        // quarter is left, and smooth gives 0.15625.
        int attackShape, releaseShape;
        float time, value;   // value < 0: the curve has ended
    } rows[] = {
        {Morvek::kShakeLinear, Morvek::kShakeLinear, 0.1f, 0.25f},
        {Morvek::kShakeSmooth, Morvek::kShakeLinear, 0.1f, 0.15625f},
        {Morvek::kShakeSquare, Morvek::kShakeLinear, 0.2f, 0.25f},
        {Morvek::kShakeSquareInv, Morvek::kShakeLinear, 0.2f, 0.75f},
        {Morvek::kShakeSquare, Morvek::kShakeSquare, 0.5f, 1.0f},     // sustained
        {Morvek::kShakeLinear, Morvek::kShakeLinear, 0.7f, 0.75f},    // a quarter into the release
        {Morvek::kShakeLinear, Morvek::kShakeSquare, 0.7f, 0.5625f},
        {Morvek::kShakeLinear, Morvek::kShakeSmooth, 0.9f, 0.15625f},
        {Morvek::kShakeLinear, Morvek::kShakeSquareInv, 0.9f, 0.4375f},
        {Morvek::kShakeLinear, Morvek::kShakeLinear, 1.05f, -1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.attackShape << "/" << row.releaseShape << " at " << row.time);
        CameraShakeSlot slot;
        slot.channel = CameraShakeSlot::kFov;
        slot.attackTime = 0.4f, slot.sustainTime = 0.2f, slot.releaseTime = 0.4f;
        slot.attackShape = row.attackShape, slot.releaseShape = row.releaseShape;
        slot.amplitude = 1.0f;
        slot.waveform = Morvek::kShakeOne;
        // The camera's field-of-view output outlives a row, so it is cleared to make the value
        // read below this row's alone.
        camera.mfShakeFov = 0.0f;
        const bool running = camera.EvaluateShakeSlot(slot, row.time);
        EXPECT_EQ(running, row.value >= 0.0f);
        if (running) {
            EXPECT_NEAR(camera.mfShakeFov, row.value, 1e-5f);
        }
    }

    // The sine wave at 10 Hz: a quarter period in, at its crest.
    CameraShakeSlot sine;
    // At 0.025 s the curve is in its sustain, so the envelope is 1 and the wave gives 2 * sin(2π *
    // 10 * 0.025) = 2 * sin(π/2) = 2.
    sine.channel = CameraShakeSlot::kFov;
    sine.sustainTime = 1.0f, sine.amplitude = 2.0f, sine.frequency = 10.0f, sine.waveform = Morvek::kShakeSine;
    camera.mfShakeFov = 0.0f;
    ASSERT_TRUE(camera.EvaluateShakeSlot(sine, 0.025f));
    EXPECT_NEAR(camera.mfShakeFov, 2.0f, 1e-4f);
}

TEST_F(ShakeSlots, EachCurveTypeMovesItsChannelAlongItsAxis)
{
    // The render record's world-to-view matrix gives the sideways and depth axes.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            camera.mCamera.view.m[r][c] = r == c ? 1.0f : 0.0f;
    // A turn about y, with rows (0.6, 0, 0.8) and (-0.8, 0, 0.6) of unit length and at right
    // angles. Its columns differ from its rows, so reading a column in place of a row would fail
    // the test.
    camera.mCamera.view.m[0][0] = 0.6f, camera.mCamera.view.m[0][2] = 0.8f;
    camera.mCamera.view.m[2][0] = -0.8f, camera.mCamera.view.m[2][2] = 0.6f;
    const float* side = camera.mCamera.view.m[0];
    const float* depth = camera.mCamera.view.m[2];
    const struct {
        int type, channel;
        Vec4 direction;
        float amplitude;   // in the slot, from 10
    } rows[] = {
        {Morvek::kShakeTX, CameraShakeSlot::kTranslation, {side[0], side[1], side[2], 0}, 10.0f},
        {Morvek::kShakeTY, CameraShakeSlot::kTranslation, {0, 1, 0, 0}, 10.0f},
        {Morvek::kShakeTZ, CameraShakeSlot::kTranslation, {depth[0], depth[1], depth[2], 0}, 10.0f},
        {Morvek::kShakeRX, CameraShakeSlot::kRotation, {1, 0, 0, 0}, 10.0f * 0.017453292f},   // degrees to radians
        {Morvek::kShakeRY, CameraShakeSlot::kRotation, {0, 1, 0, 0}, 10.0f * 0.017453292f},
        {Morvek::kShakeRZ, CameraShakeSlot::kRotation, {0, 0, 1, 0}, 10.0f * 0.017453292f},
        {Morvek::kShakeFOV, CameraShakeSlot::kFov, {0, 0, 0, 0}, 10.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        ShakeCamera fresh;
        // The view has to be in place before the curve starts, because the slot takes its
        // direction at the start.
        fresh.mCamera.view = camera.mCamera.view;
        fresh.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(row.type, 10.0f, 0, 1, 0), 0);
        const CameraShakeSlot& slot = fresh.mShakes[0];
        EXPECT_EQ(slot.channel, row.channel);
        EXPECT_NEAR(slot.direction.x, row.direction.x, 1e-6f);
        EXPECT_NEAR(slot.direction.y, row.direction.y, 1e-6f);
        EXPECT_NEAR(slot.direction.z, row.direction.z, 1e-6f);
        EXPECT_NEAR(slot.amplitude, row.amplitude, 1e-5f);
    }

    // An unknown type runs on the channel and axis its slot last had.
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeRZ, 1.0f, 0, 0, 0), 0);
    camera.UpdateShakes(0.1f);   // ends, its slot free again with rotation about z
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(42, 1.0f, 0, 1, 0), 0);
    EXPECT_EQ(camera.mShakes[0].channel, CameraShakeSlot::kRotation);
    EXPECT_EQ(camera.mShakes[0].direction.z, 1.0f);
}

TEST_F(ShakeSlots, RandomSpreadsDrawAmplitudeFrequencyAndTimeInThatOrder)
{
    CameraShakeCurve curve = Curve(Morvek::kShakeTY, 1.0f, 0.5f, 0.5f, 1.0f);
    curve.fAmplitudeRand = 0.5f, curve.fFreqRand = 2.0f, curve.fTimeRand = 0.4f;
    // The expected values are drawn first, then the same seed is set again so that the camera
    // draws the same three numbers.
    VintraMath::SetRandomSeed(12345);
    const float ra = VintraMath::RandomFloatSigned(), rf = VintraMath::RandomFloatSigned(),
                rt = VintraMath::RandomFloatSigned();
    VintraMath::SetRandomSeed(12345);
    camera.TriggerShakeCurve({0, 0, 0, 0}, 2.0f, curve, 0);
    const CameraShakeSlot& slot = camera.mShakes[0];
    // The spread is added to the amplitude before the strength of 2 multiplies the sum.
    EXPECT_FLOAT_EQ(slot.amplitude, (1.0f + 0.5f * ra) * 2.0f);
    EXPECT_FLOAT_EQ(slot.frequency, 10.0f + 2.0f * rf);
    // The time spread is in seconds over the whole curve, here 0.5 + 0.5 + 1 = 2. All three phases
    // stretch by one factor, so the total becomes 2 + 0.4 * rt and their proportions hold.
    const float f = 1.0f + 0.4f * rt / 2.0f;
    EXPECT_FLOAT_EQ(slot.attackTime, 0.5f * f);
    EXPECT_FLOAT_EQ(slot.sustainTime, 0.5f * f);
    EXPECT_FLOAT_EQ(slot.releaseTime, 1.0f * f);

    // A curve of no length draws no time.
    VintraMath::SetRandomSeed(12345);
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeTY, 1.0f, 0, 0, 0), 0);
    // The amplitude and the frequency took the first two numbers although their spreads are 0, so
    // the next one is the third, rt.
    EXPECT_EQ(VintraMath::RandomFloatSigned(), rt);
}

TEST_F(ShakeSlots, AThirtyThirdCurveReplacesTheFirstOfThoseThatRanLongest)
{
    // Each amplitude is its slot number plus 1, which lets the checks below tell which curve ended
    // up where.
    for (int i = 0; i < Morvek::GameCamera::kMaxShakes; ++i)
        camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeTY, float(i + 1), 0, 10, 0), 0);
    for (int i = 0; i < Morvek::GameCamera::kMaxShakes; ++i)
        camera.mShakes[i].elapsed = 1.0f;
    // Two curves tie for the longest run; the one in the lower slot has to go.
    camera.mShakes[5].elapsed = camera.mShakes[9].elapsed = 3.0f;
    camera.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(Morvek::kShakeTY, 100.0f, 0, 10, 0), 0);
    EXPECT_EQ(camera.miShakeCount, Morvek::GameCamera::kMaxShakes);
    // Slot 5 held amplitude 6. Its curve is dropped, the curve of 32 moves in from slot 31, and
    // the new one takes slot 31 with its time at 0.
    EXPECT_EQ(camera.mShakes[5].amplitude, 32.0f) << "the last slot moved into the dropped one's place";
    EXPECT_EQ(camera.mShakes[9].amplitude, 10.0f);
    EXPECT_EQ(camera.mShakes[31].amplitude, 100.0f);
    EXPECT_EQ(camera.mShakes[31].elapsed, 0.0f);
}

TEST_F(ShakeSlots, TheOutputsStaySoftlyBelowTheirLimits)
{
    const struct {
        int type;
        float amplitude, limit;
    } rows[] = {
        {Morvek::kShakeTY, 100.0f, 1.3f},      // a 100-unit shake moves the view at most 1.3 units
        {Morvek::kShakeRZ, 5000.0f, 0.4f},     // degrees in, radians out
        {Morvek::kShakeFOV, -1000.0f, 30.0f},
        {Morvek::kShakeTY, 0.5f, 1.3f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.amplitude);
        ShakeCamera fresh;
        for (int i = 0; i < 3; ++i)   // overlapping curves add up before the limit
            fresh.TriggerShakeCurve({0, 0, 0, 0}, 1.0f, Curve(row.type, row.amplitude, 0, 1, 0), 0);
        fresh.UpdateShakes(0.1f);
        // The field of view is a single signed number and one row drives it negative, so its size
        // is compared; the other two outputs are vectors.
        const float length = row.type == Morvek::kShakeFOV  ? std::fabs(fresh.mfShakeFov)
                             : row.type == Morvek::kShakeRZ ? VintraMath::Vec3Mag(fresh.mShakeRotation)
                                                            : VintraMath::Vec3Mag(fresh.mShakeOffset);
        float raw = 3.0f * std::fabs(row.amplitude);
        if (row.type == Morvek::kShakeRZ)
            raw *= 0.017453292f;
        EXPECT_LT(length, row.limit);
        // The limit L turns a sum x into x * L / (x + L). Three curves of 100 give 300 * 1.3 /
        // 301.3, about 1.294, and three of 0.5 give 1.5 * 1.3 / 2.8, about 0.696, so small shakes
        // are reduced too.
        EXPECT_NEAR(length, raw * row.limit / (raw + row.limit), 1e-3f * row.limit);
    }
}

} // namespace
