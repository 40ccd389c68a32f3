// Winds, motion tracking, the cape correction and the cloth controls on a
// set-up sheet: forces read from the particles' accumulators after the wind
// step, tracked values after TrackMotion, and a hanging sheet blown through
// the real frame.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "engine/entity/LocationComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using cloth_test::Grid;
using Morvek::ClothPiece;
using Morvek::ClothWindState;
using VintraMath::Vec4;

// The wind effect is left out on purpose: Sheet adds it by default, and a test can pass an empty
// string to get a cloth that winds don't move. The binding bracket of 0 to 1 spans the two row
// values that Sheet uses.
const char* const kWindSheetFields =
    "<mExpansionSpringCoMin>40</mExpansionSpringCoMin><mExpansionSpringCoMax>80</mExpansionSpringCoMax>"
    "<mCompressionSpringCoMin>20</mCompressionSpringCoMin><mCompressionSpringCoMax>40</mCompressionSpringCoMax>"
    "<mBendingCompSpringCo>2</mBendingCompSpringCo><mDampCo>0.05</mDampCo><mClothDensity>0.01</mClothDensity>"
    "<mGravityMultiplier>1</mGravityMultiplier><mSkinnedVertRestorationStr>5</mSkinnedVertRestorationStr>"
    "<mSkinnedVertRestorationDamp>0.1</mSkinnedVertRestorationDamp>"
    "<mSkinnedVertRestorationRopeLen>0.5</mSkinnedVertRestorationRopeLen>"
    "<mBracketBindingMinVal>0</mBracketBindingMinVal><mBracketBindingMaxVal>1</mBracketBindingMaxVal>";

constexpr float kDt = 1.0f / 30.0f;

// Adds a location component to the room's owner, so a test can move and turn it, and keeps a copy
// of the cloth services so a test can replace callbacks freely.
class ClothWindTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        ClothRoom::SetUp();
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
        saved = Morvek::GetClothServices();
    }
    void TearDown() override
    {
        // The services go back before the manager finishes its frame. ClothCapeTest has cleared
        // gCape by now, and its callbacks dereference that pointer, so none of them may run from
        // here on.
        Morvek::GetClothServices() = saved;
        if (manager)
            manager->FinishFrame();
        // The manager goes while the owner still has its location. The base TearDown then finds no
        // manager and skips its own destruction of the components.
        manager.reset();
        // The location is a member of this fixture, so the owner must not keep its address.
        ren->location = nullptr;
        ClothRoom::TearDown();
    }
    // A sheet hung from its top row, set up and past its first frame.
    ClothPiece* Sheet(int w, int h, const std::string& extra = "<mClothWindEffect>1</mClothWindEffect>")
    {
        // Row 0 gets binding 1 and the rest 0, which is what hangs the sheet from its top row.
        std::vector<float> rows(size_t(h), 0.0f);
        rows[0] = 1.0f;
        UseMeshes({Grid(w, h, rows)});
        Cloth({Definition(std::string(kWindSheetFields) + extra)});
        // Setup happens in this call; before it the piece exists but mSetUp is still false.
        manager->PrepareRender();
        ClothPiece* piece = Piece();
        EXPECT_TRUE(piece && piece->mSetUp);
        // Prepares the skin for a step by hand, because most tests call into mForces directly and
        // run no whole frame.
        piece->mSkin.PrepareStep(kDt);
        // A freshly set-up piece skips the cape correction and tracks no motion, so the flag is
        // cleared to put the sheet past that frame.
        piece->mFreshlySetUp = false;
        return piece;
    }
    // The forces of one wind step alone, the particles at the given places, at rest.
    void WindStep(ClothPiece& piece, const std::vector<Vec4>& places)
    {
        // The accumulators are zeroed because a step adds to them; what Force reads afterwards
        // comes from this step alone. Velocities are zeroed because a normals wind acts on the
        // speed relative to the particle. Particles without a given place are parked far away at
        // 500 on each axis, and the tests don't read them.
        Morvek::ClothSkinPart& s = piece.mSkin;
        for (uint32_t i = 0; i < s.mParticleCount; ++i) {
            s.mParticleHot[i].mVuror = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
            s.mParticleHot[i].mVel = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
            s.mParticleHot[i].mPos = i < places.size() ? places[i] : Vec4(500.0f, 500.0f, 500.0f, 1.0f);
        }
        piece.mForces.Step(kDt);
    }
    Vec4 Force(const ClothPiece& piece, uint32_t i) const { return piece.mSkin.mParticleHot[i].mVuror; }

    Morvek::LocationComp location;
    Morvek::ClothServices saved;
};

float Len(const Vec4& v) { return Morvek::ClothLength3(v); }

// --- Wind fields -----------------------------------------------------------

TEST_F(ClothWindTest, RadialMagnitudesFallLinearlyFromTheCentreAndKeepTheSignOfTheIntensity)
{
    // The strength is intensity × (1 + slope × (base − distance) / base), not going below zero.
    // With 10, 2 and 1, a particle at distance 1 gets 10 × 1.5 = 15, at 2 it gets 10, at 3 it gets
    // 5, and at 4 and 6 nothing. With slope −1 the strength grows instead, to 30 at distance 6. A
    // base radius of 0 switches the falloff off.
    ClothPiece* piece = Sheet(3, 3);
    const std::vector<Vec4> places = {Vec4(1, 0, 0, 1), Vec4(0, 2, 0, 1), Vec4(0, 0, -3, 1), Vec4(4, 0, 0, 1),
                                      Vec4(6, 0, 0, 1), Vec4(0, 0, 0, 1)};
    struct Case {
        float intensity, baseRadius, slope;
        float expected[6];  // signed magnitude along the unit offset; the centre gets nothing
    } const cases[] = {
        {10.0f, 2.0f, 1.0f, {15.0f, 10.0f, 5.0f, 0.0f, 0.0f, 0.0f}},
        {-10.0f, 2.0f, 1.0f, {-15.0f, -10.0f, -5.0f, 0.0f, 0.0f, 0.0f}},
        {10.0f, 0.0f, 1.0f, {10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 0.0f}},
        {10.0f, 2.0f, -1.0f, {5.0f, 10.0f, 15.0f, 20.0f, 30.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Winds add up, so the last case's wind has to go before the next one starts.
        piece->mForces.StopAllWinds();
        Morvek::ClothComp* comp = manager->FindComp(ren->renID);
        comp->StartRadialWind(NameCrc("cape"), Vec4(0, 0, 0, 1), c.intensity, c.baseRadius, c.slope, false);
        WindStep(*piece, places);
        for (size_t i = 0; i < places.size(); ++i) {
            const Vec4 f = Force(*piece, uint32_t(i));
            // The force is projected on the unit offset, which keeps its sign. The centre has no
            // offset to divide by, so its whole length is taken, and that must be 0.
            const float along = Len(places[i]) > 0.0f ? Morvek::ClothDot3(f, places[i]) / Len(places[i]) : Len(f);
            EXPECT_NEAR(along, c.expected[i], 0.02f) << "intensity " << c.intensity << " base " << c.baseRadius
                                                     << " slope " << c.slope << " particle " << i;
            EXPECT_NEAR(Len(f), std::fabs(c.expected[i]), 0.02f) << "along the offset only";
        }
    }
}

// Both vectors lie along y, so the axis is the y line through the origin, and the lengths 1 and 2
// don't scale the force. Only the offset across the axis counts: (1, 5, 0) is pushed along x and
// (0, −3, 2) along z, both with the full 4, as the zero radius leaves no falloff.
TEST_F(ClothWindTest, CylinderPushesAlongTheOffsetAndVortexAroundTheAxisNeitherOnTheAxis)
{
    ClothPiece* piece = Sheet(3, 3);
    Morvek::ClothComp* comp = manager->FindComp(ren->renID);
    const std::vector<Vec4> places = {Vec4(1, 5, 0, 1), Vec4(0, -3, 2, 1), Vec4(0, 7, 0, 1)};
    comp->StartCylinderWind(0, Vec4(0, 1, 0, 0), Vec4(0, 2, 0, 0), 4.0f, 0.0f, 0.0f, false);
    WindStep(*piece, places);
    EXPECT_NEAR(Force(*piece, 0).x, 4.0f, 0.01f);
    EXPECT_NEAR(Force(*piece, 1).z, 4.0f, 0.01f);
    EXPECT_NEAR(Force(*piece, 0).y, 0.0f, 1e-6f) << "nothing along the axis";
    EXPECT_EQ(Len(Force(*piece, 2)), 0.0f) << "a particle on the axis";

    // The cylinder wind would add to the vortex, so it is stopped first.
    comp->StopWinds(0);
    comp->StartVortexWind(0, Vec4(0, 1, 0, 0), Vec4(0, 1, 0, 0), 4.0f, 0.0f, 0.0f, false);
    WindStep(*piece, places);
    // axis × unit offset: y × x = -z, y × z = x.
    EXPECT_NEAR(Force(*piece, 0).z, -4.0f, 0.01f);
    EXPECT_NEAR(Force(*piece, 1).x, 4.0f, 0.01f);
    EXPECT_EQ(Len(Force(*piece, 2)), 0.0f);
}

// The force is the normal times the dot product of the normal with the relative air speed, which
// is wind plus root velocity minus particle velocity. For the normal (0.6, 0, 0.8) that is 0.6 × 5
// + 0.8 × 1 = 3.8 along the normal, so 0.6 × 3.8 = 2.28 in x. The direction (2, 0, 0) is
// normalised, or the first particle would get 10.
TEST_F(ClothWindTest, ANormalsWindActsOnlyAlongTheNormalAndNotOnAParticleMovingWithIt)
{
    ClothPiece* piece = Sheet(3, 3);
    Morvek::ClothSkinPart& s = piece->mSkin;
    piece->mForces.StartDirectionalWind(Vec4(2, 0, 0, 0), 5.0f, true);
    s.mRootVelocity = Vec4(0, 0, 1, 0);
    s.mParticles[0].mNormal = Vec4(1, 0, 0, 0);
    s.mParticles[1].mNormal = Vec4(0, 1, 0, 0);  // perpendicular to wind and root motion
    s.mParticles[2].mNormal = Vec4(0.6f, 0, 0.8f, 0);
    WindStep(*piece, {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(2, 0, 0, 1)});
    EXPECT_NEAR(Force(*piece, 0).x, 5.0f, 1e-4f);
    EXPECT_EQ(Len(Force(*piece, 1)), 0.0f);
    EXPECT_NEAR(Force(*piece, 2).x, 0.6f * (0.6f * 5.0f + 0.8f), 1e-4f);
    // Moving with the wind plus the root's motion: nothing.
    for (uint32_t i = 0; i < s.mParticleCount; ++i)
        s.mParticleHot[i].mVuror = Vec4(0, 0, 0, 0);
    // Wind (5, 0, 0) plus root (0, 0, 1) is exactly this velocity, so the relative speed is zero
    // whatever the normal.
    s.mParticleHot[2].mVel = Vec4(5, 0, 1, 0);
    piece->mForces.Step(kDt);
    EXPECT_NEAR(Len(Force(*piece, 2)), 0.0f, 1e-5f);
}

// Eight winds are kept. The first pushes along z with 100 and the eight after it along x with 1,
// so an x force of 8 with no z at all shows that the ninth start took the place of the oldest and
// not of the newest.
TEST_F(ClothWindTest, TheNinthWindReplacesTheOldestAndStoppingRemovesAllUntilTheNextStart)
{
    ClothPiece* piece = Sheet(3, 3);
    ClothWindState& w = piece->mForces;
    w.StartDirectionalWind(Vec4(0, 0, 1, 0), 100.0f, false);  // the oldest
    for (int i = 0; i < 8; ++i)
        w.StartDirectionalWind(Vec4(1, 0, 0, 0), 1.0f, false);
    EXPECT_EQ(w.ActiveWindCount(), 8);
    WindStep(*piece, {Vec4(0, 0, 0, 1)});
    EXPECT_NEAR(Force(*piece, 0).x, 8.0f, 1e-4f);
    EXPECT_EQ(Force(*piece, 0).z, 0.0f) << "the first wind no longer acts";

    manager->FindComp(ren->renID)->StopWinds(0);
    WindStep(*piece, {Vec4(0, 0, 0, 1)});
    EXPECT_EQ(Len(Force(*piece, 0)), 0.0f);
    w.StartDirectionalWind(Vec4(0, 1, 0, 0), 2.0f, false);
    WindStep(*piece, {Vec4(0, 0, 0, 1)});
    EXPECT_NEAR(Force(*piece, 0).y, 2.0f, 1e-5f) << "a new wind acts at once";
}

// The wind is given in the owner's space. Its x axis is turned to world −z, so a wind of 7 along x
// at an effect of 0.5 arrives as −3.5 in z. The translation of 10 must not show, as a direction
// has no place.
TEST_F(ClothWindTest, AWindIsScaledByTheDefinitionsWindEffectAndTurnsWithItsOwner)
{
    ClothPiece* still = Sheet(3, 3, "");
    still->mForces.StartDirectionalWind(Vec4(1, 0, 0, 0), 7.0f, false);
    WindStep(*still, {Vec4(0, 0, 0, 1)});
    EXPECT_EQ(Len(Force(*still, 0)), 0.0f) << "no wind effect in the definition";

    // The wind started above is still held, so raising the effect is enough to make it act.
    still->mSkin.mClothWindEffect = 0.5f;
    location.matrix = VintraMath::Mat44();
    location.matrix.m[0][0] = 0.0f, location.matrix.m[0][2] = -1.0f;  // the owner's x axis along world -z
    location.matrix.m[2][2] = 0.0f, location.matrix.m[2][0] = 1.0f;
    location.matrix.m[3][0] = 10.0f;
    WindStep(*still, {Vec4(0, 0, 0, 1)});
    EXPECT_NEAR(Force(*still, 0).z, -3.5f, 1e-5f);
    EXPECT_NEAR(Force(*still, 0).x, 0.0f, 1e-5f);
}

// Runs the same sheet twice for 60 frames of 1/30 s, two seconds each, once calm and once blown,
// and compares the mean place of the free particles. Comparing with the calm run takes out the sag
// from gravity that both share.
TEST_F(ClothWindTest, ADirectionalWindBlowsTheFreeEdgeOfAHangingSheetAlongItThroughTheFrame)
{
    const auto meanFree = [this](bool wind) {
        ClothPiece* piece = Sheet(6, 6);
        if (wind)
            manager->FindComp(ren->renID)->StartDirectionalWind(NameCrc("cape"), Vec4(1, 0, 0, 0), 0.2f, false);
        for (int i = 0; i < 60; ++i)
            Frame(kDt);
        // The frame's work may still be running on the workers, so it is finished before the
        // particles are read.
        manager->FinishFrame();
        Vec4 sum(0, 0, 0, 0);
        int n = 0;
        for (uint32_t i = 0; i < piece->mSkin.mParticleCount; ++i)
            if (!(piece->mSkin.mParticleHot[i].mFlags & Morvek::kClothParticleFixed))
                sum = Morvek::ClothAdd(sum, piece->mSkin.mParticleHot[i].mPos), ++n;
        // Clears the first run's component, so that Piece in the second run finds the new sheet
        // and not the old one.
        manager->DestroyAllComps();
        return Morvek::ClothScale(sum, 1.0f / float(n));
    };
    const Vec4 calm = meanFree(false), blown = meanFree(true);
    EXPECT_GT(blown.x - calm.x, 0.2f) << "the free part moves along the wind";
    EXPECT_LT(std::fabs(blown.z - calm.z), blown.x - calm.x);
}

// --- Motion tracking -------------------------------------------------------

TEST_F(ClothWindTest, TheFirstTrackedFrameHasNoMotionAndAStillCharacterNoneAfterIt)
{
    ClothPiece* piece = Sheet(3, 3);
    ClothWindState& w = piece->mForces;
    // Sheet has cleared this flag, so it is raised again to get a first frame. The loop clears it
    // after one call, and the later frames then compare with what that call stored.
    piece->mFreshlySetUp = true;
    location.matrix.m[3][0] = 4.0f;
    w.mSpineWorldMatrix.m[3][0] = -50.0f;  // whatever the last owner left: the first frame ignores it
    // The step and its inverse are passed separately, spread over the four lanes; 30 is 1 / kDt,
    // and the two must agree.
    const Vec4 dt(kDt, kDt, kDt, kDt), idt(30, 30, 30, 30);
    for (int frame = 0; frame < 3; ++frame) {
        w.TrackMotion(dt, idt);
        piece->mFreshlySetUp = false;
        for (const Vec4* v : {&w.mSpineLinearVelocity, &w.mSpineAngularVelocity, &w.mCentroidVelocity,
                              &w.mCentroidVelocityLocal, &w.mCentroidAccel, &w.mCentroidAccelLocal, &w.mFrameAngularAccel})
            EXPECT_NEAR(Len(*v), 0.0f, 1e-4f) << "frame " << frame;
        EXPECT_EQ(w.mPrevHangAngles[0], w.mHangAngles[0]);
        EXPECT_EQ(w.mPrevHangAngles[1], w.mHangAngles[1]);
    }
    EXPECT_EQ(w.mSpineWorldMatrix.m[3][0], 4.0f) << "bone 0 stands in for a missing spine bone";
}

// With no fixed particle the local centroid falls back to the translation row of the inverse hips
// matrix, here (2, −3). Then one particle is fixed at (1, 0, 0) and an orphan is fixed at (0, 9,
// 0). The fixed centroid ignores the orphan, while the overall one averages it over the nine
// particles, 9 / 9 = 1 in y.
TEST_F(ClothWindTest, TheFixedCentroidLeavesOutOrphansAndIsTheFramesOriginWithoutFixedParticles)
{
    ClothPiece* piece = Sheet(3, 3);
    Morvek::ClothSkinPart& s = piece->mSkin;
    ClothWindState& w = piece->mForces;
    for (uint32_t i = 0; i < s.mParticleCount; ++i) {
        s.mParticleHot[i].mFlags &= ~(Morvek::kClothParticleFixed | Morvek::kClothParticleOrphan);
        s.mParticleHot[i].mPos = Vec4(0, 0, 0, 1);
    }
    s.mHipsMatrixInv = VintraMath::Mat44();
    s.mHipsMatrixInv.m[3][0] = 2.0f, s.mHipsMatrixInv.m[3][1] = -3.0f;
    const Vec4 dt(kDt, kDt, kDt, kDt), idt(30, 30, 30, 30);
    w.TrackMotion(dt, idt);
    EXPECT_EQ(w.mFixedCentroidLocal.x, 2.0f) << "no fixed particle: the translation row";
    EXPECT_EQ(w.mFixedCentroidLocal.y, -3.0f);

    // Back to identity, so that local and world places are the same numbers below.
    s.mHipsMatrixInv = VintraMath::Mat44();
    s.mParticleHot[0].mFlags |= Morvek::kClothParticleFixed;
    s.mParticleHot[0].mPos = Vec4(1, 0, 0, 1);
    s.mParticleHot[1].mFlags |= Morvek::kClothParticleFixed | Morvek::kClothParticleOrphan;
    s.mParticleHot[1].mPos = Vec4(0, 9, 0, 1);
    w.TrackMotion(dt, idt);
    EXPECT_NEAR(w.mFixedCentroidLocal.x, 1.0f, 1e-4f);
    EXPECT_NEAR(w.mFixedCentroidLocal.y, 0.0f, 1e-4f) << "the orphan is left out of the fixed centroid";
    EXPECT_NEAR(w.mCentroid.y, 1.0f, 1e-4f) << "and counted in the overall one";
    // The whole lies above and on -x of the attached particle: a quarter turn from -z in both planes.
    EXPECT_NEAR(w.mHangAngles[0], 3.14159265f / 2.0f, 1e-3f);
    EXPECT_NEAR(w.mHangAngles[1], 3.14159265f / 2.0f, 1e-3f);
}

// Turns the owner about y by 2 / 60 = 0.033 radians a frame and expects the tracked rate to be 2
// radians a second within 5 percent. Only the size of the y part is checked, not its sign. The
// last frame is at about 2.97 radians, just short of half a turn.
TEST_F(ClothWindTest, AConstantTurnGivesItsRateAboutItsAxis)
{
    ClothPiece* piece = Sheet(3, 3);
    ClothWindState& w = piece->mForces;
    const float rate = 2.0f, h = 1.0f / 60.0f;
    const Vec4 dt(h, h, h, h), idt(60, 60, 60, 60);
    int checked = 0;
    for (int frame = 0; frame < 90; ++frame) {
        const float a = rate * h * float(frame);
        location.matrix = VintraMath::Mat44();
        location.matrix.m[0][0] = std::cos(a), location.matrix.m[0][2] = -std::sin(a);
        location.matrix.m[2][0] = std::sin(a), location.matrix.m[2][2] = std::cos(a);
        w.TrackMotion(dt, idt);
        // Frame 0 has no earlier frame of this turn to compare with.
        if (frame == 0)
            continue;
        const Vec4& omega = w.mSpineAngularVelocity;
        if (Len(omega) > 10.0f)
            continue;  // the frame on which the quaternion's chosen case changes sign
        EXPECT_NEAR(std::fabs(omega.y), rate, 0.05f * rate) << "frame " << frame;
        EXPECT_NEAR(omega.x, 0.0f, 0.05f) << "frame " << frame;
        EXPECT_NEAR(omega.z, 0.0f, 0.05f) << "frame " << frame;
        ++checked;
    }
    // Frames 1 to 89 are looked at, so at most four may be skipped as jumps; without this count a
    // rate that was wrong throughout could pass by being skipped.
    EXPECT_GE(checked, 85) << "only a frame where the chosen case changes may jump";
}

// The jump comes on frame 2, which leaves the counter at 14, and it reaches 0 on frame 16. That
// makes fifteen held frames, as frame 16 still holds although its counter already reads 0.
TEST_F(ClothWindTest, APoseJumpHoldsThePreviousSnapshotsForFifteenFrames)
{
    ClothPiece* piece = Sheet(3, 3);
    ClothWindState& w = piece->mForces;
    const Vec4 dt(kDt, kDt, kDt, kDt), idt(30, 30, 30, 30);
    for (int frame = 0; frame < 20; ++frame) {
        // The owner covers 0.1, then 0.3, then 0.5 units a frame. At a steady speed the previous
        // and current velocities would be equal anyway, and the comparison below would prove
        // nothing.
        location.matrix.m[3][0] = 0.1f * float(frame * frame);  // accelerating
        piece->mSkin.mPoseJumped = frame == 2 ? 1 : 0;
        w.TrackMotion(dt, idt);
        const bool settling = frame >= 2 && frame <= 16;
        EXPECT_EQ(w.mSettleFrames, settling ? 16 - frame : 0) << "frame " << frame;
        if (frame < 1)
            continue;
        // While settling, the previous values are the same as the current ones, so a difference
        // between them shows no acceleration from the jump. Outside it they must differ.
        EXPECT_EQ(w.mPrevSpineLinearVelocity.x == w.mSpineLinearVelocity.x, settling) << "frame " << frame;
        EXPECT_EQ(w.mPrevSpineWorldMatrix.m[3][0] == w.mSpineWorldMatrix.m[3][0], settling) << "frame " << frame;
        EXPECT_GT(w.mSpineLinearVelocity.x, 0.0f) << "the velocity is kept during the countdown";
    }
}

// --- Cape correction -------------------------------------------------------

struct CapeWorld {
    // What the replaced services report about the owner. The defaults describe one that is no
    // player, has no weapon and gives no event state.
    bool player = false, blocking = false, weapon = false, events = false, suppressed = false;
    uint32_t stateFlags = 0;
    VintraMath::Mat44 weaponMatrix;
};
// The callbacks capture nothing and reach the running test's world through this pointer, so it
// must be set as long as they are installed.
CapeWorld* gCape = nullptr;

// A grounded, motionless sheet with the cape correction ready to run. Tests change one condition,
// call Correct and read which wind records are switched on.
class ClothCapeTest : public ClothWindTest {
protected:
    void SetUp() override
    {
        // The base goes first, because it saves the services that are replaced below.
        ClothWindTest::SetUp();
        gCape = &world;
        Morvek::ClothServices& services = Morvek::GetClothServices();
        services.playerBlocking = [](uint32_t) { return gCape->player && gCape->blocking; };
        services.playerWeaponMatrix = [](uint32_t, VintraMath::Mat44& out) {
            if (!gCape->player || !gCape->weapon)
                return false;
            out = gCape->weaponMatrix;
            return true;
        };
        services.ownerEventState = [](uint32_t, uint32_t& flags, bool& suppressed) {
            flags = gCape->stateFlags;
            suppressed = gCape->suppressed;
            return gCape->events;
        };
        piece = Sheet(3, 3);
        piece->mForces.mCapeSpecialMode = 2;
        piece->mForces.mCapeSpecialModeOn = 1;
        piece->mCollision.mFloorActive = 1;
        piece->mCollision.mSupportVelocity = Vec4(0, 0, 0, 0);
        Morvek::ClothSkinPart& s = piece->mSkin;
        // With identity matrices the owner's, the hips' and the world's space coincide, so
        // expected axes can be written down directly.
        s.mHipsMatrix = s.mHipsMatrixInv = s.mPrevHipsMatrix = s.mPrevHipsMatrixInv = s.mWorldMatrix = VintraMath::Mat44();
        s.mRootVelocity = s.mLastRootVelocity = Vec4(0, 0, 0, 0);
    }
    void TearDown() override
    {
        gCape = nullptr;
        ClothWindTest::TearDown();
    }
    // Sets the two root velocities so that their difference over kDt is the wanted acceleration.
    // For 80 along x they are 1 and 1 + 80 / 30 = 3.67.
    void Accelerate(const Vec4& a)
    {
        piece->mSkin.mLastRootVelocity = Vec4(1, 0, 0, 0);
        piece->mSkin.mRootVelocity = Morvek::ClothAdd(Vec4(1, 0, 0, 0), Morvek::ClothScale(a, kDt));
    }
    // Runs the correction alone, without the step that turns the wind records into forces.
    void Correct() { piece->mForces.CapeCorrection(kDt); }
    static bool On(const Morvek::ClothWindRecord& r) { return !(r.mFlags & Morvek::kWindDisabled); }

    CapeWorld world;
    ClothPiece* piece = nullptr;
};

// The limit lies between 70 and 80, and only the horizontal part counts: 200 straight up starts
// nothing. The product of the wind's axis with the acceleration is 80 again, which holds only for
// a unit axis pointing along it.
TEST_F(ClothCapeTest, AGroundedHorizontalAccelerationAboveSeventyFiveBlowsAlongIt)
{
    ClothWindState& w = piece->mForces;
    struct Case {
        Vec4 a;
        bool wind;
    } const cases[] = {{Vec4(80, 0, 0, 0), true}, {Vec4(0, 0, -80, 0), true}, {Vec4(70, 0, 0, 0), false},
                       {Vec4(0, 200, 0, 0), false}};
    for (const Case& c : cases) {
        Accelerate(c.a);
        Correct();
        EXPECT_EQ(On(w.mAccelWind), c.wind) << c.a.x << " " << c.a.y << " " << c.a.z;
        EXPECT_EQ(w.mMotionWindActive, c.wind ? 1 : 0);
        if (c.wind) {
            EXPECT_NEAR(w.mAccelWind.mIntensity, 80.0f, 0.05f);
            EXPECT_NEAR(Morvek::ClothDot3(w.mAccelWind.mAxis, c.a), 80.0f, 0.05f) << "along the acceleration";
        }
        // Put back by hand, so that each case starts without a motion wind.
        w.mMotionWindActive = 0;
    }
    // Mode 1 on a moving support: neither the wind nor the fast-root flag.
    w.mCapeSpecialMode = 1;
    piece->mCollision.mSupportVelocity = Vec4(0.2f, 0, 0, 0);
    Accelerate(Vec4(300, 0, 0, 0));
    // The root now moves at 1 + 10 + 20 = 31, far above the limit of five, so only the moving
    // support can hold the flag back.
    piece->mSkin.mRootVelocity.x += 20.0f;
    Correct();
    EXPECT_FALSE(On(w.mAccelWind));
    EXPECT_EQ(w.mRootMovingFast, 0);
    piece->mCollision.mSupportVelocity = Vec4(0, 0, 0, 0);
    Correct();
    EXPECT_EQ(w.mRootMovingFast, 1) << "faster than five on still ground";
}

// The three airborne flags are 0 or 1, so a sum of 3 means that they are all set. Mode 2 blows
// with 75, modes 1 and 3 with 30. The axis's z of −0.9701425 is −4 / √17, as in a unit vector
// along (0, −1, −4).
TEST_F(ClothCapeTest, AirborneOutsideACinematicSetsTheAirborneFlagsAndWindAndSkipsBodyCollision)
{
    ClothWindState& w = piece->mForces;
    piece->mCollision.mFloorActive = 0;
    struct Case {
        int32_t mode;
        float intensity;
    } const cases[] = {{1, 30.0f}, {2, 75.0f}, {3, 30.0f}};
    for (const Case& c : cases) {
        w.mCapeSpecialMode = c.mode;
        Correct();
        EXPECT_EQ(w.mAirborneSelfCollide + w.mAirborneNoDrag + w.mAirborneFullAccel, 3) << "mode " << c.mode;
        EXPECT_TRUE(On(w.mAirborneWind));
        EXPECT_EQ(w.mAirborneWind.mKind, Morvek::kWindDirectionalNormals);
        EXPECT_EQ(w.mAirborneWind.mIntensity, c.intensity);
        EXPECT_NEAR(w.mAirborneWind.mAxis.z, -0.9701425f, 1e-6f) << "backwards and down in the owner's space";
        EXPECT_EQ(w.mSkipBodyCollision, 1);
    }
    // The loop has left mode 3 on and the flags set, so the zeros below show that the correction
    // clears them again.
    piece->mOverrideSeen = true;  // a cinematic: only mode 3 runs, without the airborne state
    Correct();
    EXPECT_EQ(w.mAirborneNoDrag, 0);
    EXPECT_FALSE(On(w.mAirborneWind));
    EXPECT_EQ(w.mSkipBodyCollision, 0);
}

// A turn of 4 about y normally suppresses the acceleration, swing and airborne winds. State bit 11
// prevents that, but only on the ground. The acceleration set at the start stays in place, so the
// acceleration wind would be on in the second part if nothing suppressed it.
TEST_F(ClothCapeTest, AFastTurnIsHeldOnTheGroundByStateBitElevenAndSuppressesTheMotionWinds)
{
    ClothWindState& w = piece->mForces;
    world.events = true;
    world.stateFlags = 1u << 11;
    w.mFrameAngularVelocity = Vec4(0, 4, 0, 0);
    Accelerate(Vec4(80, 0, 0, 0));
    Correct();
    EXPECT_EQ(w.mSuppressAccelWinds, 0) << "held on the ground";
    EXPECT_TRUE(On(w.mAccelWind));

    world.stateFlags = 0;
    // With this mode on, the blocking wind runs although the world reports no blocking.
    w.mIgnoreBlockingMode = 1;
    w.mHangAngles[0] = 2.0f;                               // lifted
    w.mHangAngles[1] = 2.0f, w.mPrevHangAngles[1] = 1.9f;  // swinging forward
    Correct();
    EXPECT_EQ(w.mSuppressAccelWinds, 1);
    EXPECT_EQ(w.mMotionWindActive, 1);
    EXPECT_EQ(w.mSkipBodyCollision, 1);
    EXPECT_FALSE(On(w.mAccelWind));
    EXPECT_FALSE(On(w.mSwingVortex));
    EXPECT_TRUE(On(w.mLiftWind)) << "lift and blocking stay";
    EXPECT_TRUE(On(w.mBlockingWind));

    // The bit is set again but the floor is gone. The airborne flags are still set, and only the
    // wind that belongs to them is suppressed.
    world.stateFlags = 1u << 11;
    piece->mCollision.mFloorActive = 0;
    Correct();
    EXPECT_EQ(w.mSuppressAccelWinds, 1) << "in the air the bit holds nothing";
    EXPECT_FALSE(On(w.mAirborneWind));
    EXPECT_EQ(w.mAirborneNoDrag, 1);
}

// The weapon matrix is identity, so the blade runs up y from the origin. The push falls linearly
// from 4 on the blade's line to 0 at a distance of 0.25: at 0.1 it is 4 × (1 − 0.1 / 0.25) = 2.4.
// Points below the origin count as behind the blade and get nothing.
TEST_F(ClothCapeTest, TheWeaponPushesParticlesNearItsBladeSidewaysUnlessBehindOrBlocked)
{
    ClothWindState& w = piece->mForces;
    w.mCapeSpecialMode = 3;
    world.player = world.weapon = world.events = true;
    w.mSpineWorldMatrix = VintraMath::Mat44();
    w.mSpineWorldMatrix.m[3][0] = 1.0f;  // side = y × (1, 0, 0) = -z
    const std::vector<Vec4> places = {Vec4(0.1f, 1, 0, 1), Vec4(0.25f, 1, 0, 1), Vec4(0.1f, -1, 0, 1),
                                      Vec4(0, 0.5f, 0, 1)};
    // Puts the particles back, runs only the correction and reads one accumulator. The weapon's
    // push goes straight into the accumulators and needs no wind step. Particles beyond the four
    // places wait at 50 on each axis, out of reach.
    const auto push = [&](uint32_t i) {
        Morvek::ClothSkinPart& s = piece->mSkin;
        for (uint32_t k = 0; k < s.mParticleCount; ++k) {
            s.mParticleHot[k].mVuror = Vec4(0, 0, 0, 0);
            s.mParticleHot[k].mVel = Vec4(0, 0, 0, 0);
            s.mParticleHot[k].mPos = k < places.size() ? places[k] : Vec4(50, 50, 50, 1);
        }
        Correct();
        return s.mParticleHot[i].mVuror;
    };
    EXPECT_NEAR(push(0).z, -2.4f, 1e-3f);
    EXPECT_NEAR(push(0).x, 0.0f, 1e-6f);
    EXPECT_EQ(Len(push(1)), 0.0f) << "at 0.25";
    EXPECT_EQ(Len(push(2)), 0.0f) << "behind the origin";
    EXPECT_NEAR(push(3).z, -4.0f, 1e-3f) << "on the blade's line";
    struct Off {
        const char* why;
        bool CapeWorld::*flag;
        bool value;
    } const offs[] = {{"blocking", &CapeWorld::blocking, true}, {"suppressed", &CapeWorld::suppressed, true},
                      {"no weapon", &CapeWorld::weapon, false}, {"no event component", &CapeWorld::events, false}};
    // Each case flips one condition away from the pushing state and then restores it, so the cases
    // stay independent. Restoring with the negation works because each flag started as the
    // opposite of its case's value.
    for (const Off& off : offs) {
        world.*off.flag = off.value;
        EXPECT_EQ(Len(push(0)), 0.0f) << off.why;
        world.*off.flag = !off.value;
    }
}

// A sheet lifted to a quarter turn is pressed straight down with 100. The swing vortex needs two
// things: a side angle beyond a limit somewhere between 1.4 and 2.0, and a swing that is still
// growing. So 2.0 from 1.9 starts it, while 2.0 from 2.1, already on its way back, does not.
TEST_F(ClothCapeTest, TheLiftAndSwingWindsFollowTheHangAngles)
{
    ClothWindState& w = piece->mForces;
    w.mHangAngles[0] = 3.14159265f / 2.0f;
    Correct();
    ASSERT_TRUE(On(w.mLiftWind));
    EXPECT_NEAR(w.mLiftWind.mAxis.y, -1.0f, 1e-5f);
    EXPECT_NEAR(w.mLiftWind.mAxis.z, 0.0f, 1e-5f);
    EXPECT_NEAR(w.mLiftWind.mIntensity, 100.0f, 0.05f);
    // Low enough to end the lift wind, so the loop sees the swing alone.
    w.mHangAngles[0] = 0.5f;

    struct Case {
        float now, before;
        int sign;  // of the vortex's intensity; 0 none
    } const cases[] = {{2.0f, 1.9f, -1}, {-2.0f, -1.9f, 1}, {2.0f, 2.1f, 0}, {1.4f, 1.3f, 0}};
    for (const Case& c : cases) {
        w.mHangAngles[1] = c.now, w.mPrevHangAngles[1] = c.before;
        Correct();
        EXPECT_FALSE(On(w.mLiftWind));
        EXPECT_EQ(On(w.mSwingVortex), c.sign != 0) << c.now << " from " << c.before;
        if (c.sign != 0) {
            EXPECT_EQ(w.mSwingVortex.mIntensity > 0.0f ? 1 : -1, c.sign);
            EXPECT_GE(std::fabs(w.mSwingVortex.mIntensity), 50.0f);
            EXPECT_EQ(w.mSwingVortex.mKind, Morvek::kWindVortex);
        }
    }
    // The same angles as the first case, which did start the vortex, so blocking is the only
    // difference.
    world.player = world.blocking = true;
    w.mHangAngles[1] = 2.0f, w.mPrevHangAngles[1] = 1.9f;
    Correct();
    EXPECT_FALSE(On(w.mSwingVortex)) << "no swing vortex while blocking";
}

// The first frame, a running countdown and a switched-off rotate compensator each stop the
// correction. Of the two mode switches one is enough, as the case with the blocking mode alone
// shows.
TEST_F(ClothCapeTest, NothingRunsOnTheFirstFrameWhileSettlingOrWithTheCorrectionSwitchedOff)
{
    ClothWindState& w = piece->mForces;
    piece->mCollision.mFloorActive = 0;
    struct Case {
        const char* why;
        bool fresh;
        int32_t settle;
        uint8_t rotate, correction, ignoreBlocking;
        bool runs;
    } const cases[] = {{"first frame", true, 0, 1, 1, 0, false}, {"settling", false, 3, 1, 1, 0, false},
                       {"rotate compensator off", false, 0, 0, 1, 0, false}, {"both modes off", false, 0, 1, 0, 0, false},
                       {"blocking mode alone", false, 0, 1, 0, 1, true}, {"running", false, 0, 1, 1, 0, true}};
    for (const Case& c : cases) {
        piece->mFreshlySetUp = c.fresh;
        w.mSettleFrames = c.settle;
        piece->mSkin.mRotateCompensatorMode = c.rotate;
        w.mCapeCorrectionMode = c.correction;
        w.mIgnoreBlockingMode = c.ignoreBlocking;
        // Set beforehand so that a skipped correction shows: it has to clear the flag, not leave
        // it alone. A correction that runs sets it, as the floor is inactive.
        w.mAirborneNoDrag = 1;
        Correct();
        EXPECT_EQ(w.mAirborneNoDrag, c.runs ? 1 : 0) << c.why;
    }
}

// Step runs the cape correction as part of its work, but not while the body-part callback reports
// a behaviour. The flags then keep their last values, which differs from a skipped correction,
// where they are cleared.
TEST_F(ClothCapeTest, WhileABehaviourDrivesTheBodyTheFlagsOfTheLastCorrectionStayAndTheMotionWindFlagClears)
{
    ClothWindState& w = piece->mForces;
    piece->mCollision.mFloorActive = 0;
    w.Step(kDt);
    ASSERT_EQ(w.mAirborneNoDrag, 1);
    ASSERT_EQ(w.mSkipBodyCollision, 1);
    Morvek::GetClothServices().behaviorBodyPart = [](uint32_t, int, MorvekPhysicsEntity_Base**) { return 3; };
    // Back on the ground, a correction would clear the airborne flags; that they stay set shows
    // that none ran.
    piece->mCollision.mFloorActive = 1;
    w.mMotionWindActive = 1;
    w.Step(kDt);
    EXPECT_EQ(w.mMotionWindActive, 0);
    EXPECT_EQ(w.mAirborneNoDrag, 1) << "kept from the last corrected frame";
    EXPECT_EQ(w.mSkipBodyCollision, 1);
    // Without the callback Step corrects again, and the ground now clears the flag.
    Morvek::GetClothServices().behaviorBodyPart = nullptr;
    w.Step(kDt);
    EXPECT_EQ(w.mAirborneNoDrag, 0) << "grounded again";
}

// --- Controls --------------------------------------------------------------

class ClothControlTest : public ClothWindTest {
protected:
    // Two hung sheets on one owner, the cape as piece 0 and the skirt as piece 1, in the order of
    // the definitions. They have no wind effect, so these tests count winds and don't measure
    // forces.
    Morvek::ClothComp* TwoCloths()
    {
        cloth_test::ClothMesh cape = Grid(3, 3, {1.0f, 0.0f, 0.0f}), skirt = Grid(3, 3, {1.0f, 0.0f, 0.0f});
        skirt.name = "skirt";
        UseMeshes({cape, skirt});
        Morvek::ClothComp* comp =
            Cloth({Definition(kWindSheetFields), Definition(kWindSheetFields, "<mSubMeshName>skirt</mSubMeshName>")});
        manager->PrepareRender();
        EXPECT_TRUE(Piece(0)->mSetUp && Piece(1)->mSetUp);
        return comp;
    }
};

// A selector is the CRC of a sub-mesh name. 0 reaches both cloths, and a name that no cloth has
// changes nothing and fails quietly.
TEST_F(ClothControlTest, ASelectorChangesItsClothZeroChangesAllAndAnUnknownNameNone)
{
    Morvek::ClothComp* comp = TwoCloths();
    struct Case {
        uint32_t selector;
        bool cape, skirt;
    } const cases[] = {{NameCrc("skirt"), false, true}, {NameCrc("cloak"), false, false}, {0, true, true}};
    for (const Case& c : cases) {
        // Both pieces are reset, so a change left over from the case before can't be taken for a
        // new one.
        for (size_t i = 0; i < 2; ++i)
            Piece(i)->mSkin.mStrongSelfCollideMode = 0, Piece(i)->mForces.StopAllWinds();
        comp->SetStrongSelfCollideMode(c.selector, true);
        comp->StartDirectionalWind(c.selector, Vec4(1, 0, 0, 0), 1.0f, true);
        comp->StartRadialWind(c.selector, Vec4(0, 0, 0, 1), 1.0f, 1.0f, 0.0f, true);
        EXPECT_EQ(Piece(0)->mSkin.mStrongSelfCollideMode, c.cape ? 1 : 0);
        EXPECT_EQ(Piece(1)->mSkin.mStrongSelfCollideMode, c.skirt ? 1 : 0);
        EXPECT_EQ(Piece(0)->mForces.ActiveWindCount(), c.cape ? 2 : 0) << "two winds kept";
        EXPECT_EQ(Piece(1)->mForces.ActiveWindCount(), c.skirt ? 2 : 0);
    }
    comp->StopWinds(0);
    EXPECT_EQ(Piece(0)->mForces.ActiveWindCount() + Piece(1)->mForces.ActiveWindCount(), 0);
}

// Setup happens in PrepareRender, after Cloth has already made the piece. A mode or wind given
// between the two is dropped and not queued, so callers have to wait for mSetUp.
TEST_F(ClothControlTest, AControlBeforeSetupIsLost)
{
    UseMeshes({Grid(3, 3, {1.0f, 0.0f, 0.0f})});
    Morvek::ClothComp* comp = Cloth({Definition(kWindSheetFields)});
    ASSERT_FALSE(Piece()->mSetUp);
    comp->SetStrongSelfCollideMode(0, true);
    comp->StartDirectionalWind(0, Vec4(1, 0, 0, 0), 1.0f, true);
    manager->PrepareRender();
    ASSERT_TRUE(Piece()->mSetUp);
    EXPECT_EQ(Piece()->mSkin.mStrongSelfCollideMode, 0);
    EXPECT_EQ(Piece()->mForces.ActiveWindCount(), 0);
}

// The two ramps take their length in different units. The binding tweak counts frames at thirty a
// second, so 30 means one second and half a second brings it from 0 to 0.5. The acceleration
// multiplier counts seconds, so the same half second of a rise to 30 over 30 also gives 0.5.
TEST_F(ClothControlTest, RampsModesAndTheDetangleCountdown)
{
    Morvek::ClothComp* comp = TwoCloths();
    Morvek::ClothSkinPart& s = Piece(0)->mSkin;
    s.mBindingSkinningTweakValue = 0.0f, s.mAccelMultiplier = 0.0f;
    comp->SetBindingTweakOverFrames(0, 1.0f, 30.0f);
    comp->SetAccelMultiplier(0, 30.0f, 30.0f);
    s.UpdateRamps(0.5f);
    EXPECT_NEAR(s.mBindingSkinningTweakValue, 0.5f, 1e-5f) << "thirty frames are one second";
    EXPECT_NEAR(s.mAccelMultiplier, 0.5f, 1e-5f) << "thirty seconds";

    // The member holds the opposite of the argument: switching the mode off sets the disabled
    // flag.
    comp->SetVurorOutMode(0, false);
    EXPECT_EQ(s.mVurorOutDisabled, 1);
    comp->SetVurorOutMode(0, true);
    EXPECT_EQ(s.mVurorOutDisabled, 0);
    // Switching on waits for one count and switching off for two.
    comp->SetDetangleMode(0, true);
    EXPECT_EQ(s.mDetangleModeDelay, 1);
    EXPECT_EQ(s.mDetangleModeRequest, 1);
    comp->SetDetangleMode(0, false);
    EXPECT_EQ(s.mDetangleModeDelay, 2);

    comp->SetVurorOutWrongSideMode(0, true);
    comp->StartDirectionalWind(0, Vec4(1, 0, 0, 0), 1.0f, true);
    // The reset does not simply zero everything: it clears the wrong-side mode and the winds but
    // leaves accurate body repulsion on.
    comp->BulkReset(0);
    EXPECT_EQ(s.mVurorOutWrongSide, 0);
    EXPECT_EQ(s.mBodyAccurateRepulsionsOn, 1);
    EXPECT_EQ(Piece(0)->mForces.ActiveWindCount(), 0);
}

// The speed limit of 2 is inclusive, as 2.0 ramps and 1.99 doesn't. Mode 2 never ramps here, not
// even at 50.
TEST_F(ClothControlTest, TheSpecialBindingCheckRampsOnlyForAMovingWearerInModesOneAndThree)
{
    Morvek::ClothComp* comp = TwoCloths();
    ClothPiece& p = *Piece(0);
    struct Case {
        int32_t mode;
        float speed;
        bool ramps;
    } const cases[] = {{1, 2.0f, true}, {1, 1.99f, false}, {3, 2.0f, true}, {2, 50.0f, false}};
    for (const Case& c : cases) {
        // A new ramp is idle, so a state other than idle after the call can only come from that
        // call.
        p.mSkin.mBindingTweakRamp = Morvek::ClothValueRamp();
        p.mForces.mCapeSpecialMode = c.mode;
        p.mForces.mSpineLinearVelocity = Vec4(0, 0, c.speed, 0);
        p.mForces.mSpineAngularVelocity = Vec4(0, 0, 0, 0);
        p.mForces.mSpineWorldMatrix = p.mSkin.mWorldMatrix;  // facing as the owner
        comp->SpecialBindingCheck(NameCrc("cape"), 0.7f, 30.0f);
        EXPECT_EQ(p.mSkin.mBindingTweakRamp.mState != Morvek::ClothValueRamp::kIdle, c.ramps)
            << "mode " << c.mode << " speed " << c.speed;
    }
}

// Some script names reach a member of another name: mClothDensity sets the wind effect, not a
// density. Distances are stored squared, so a rope length of 2 is held as 4 and a repulsion
// distance of 3 as 9, but reading gives back the value that was set.
TEST_F(ClothControlTest, ScriptTuningNamesReachTheirMembersWithTheDerivedValues)
{
    TwoCloths();
    Morvek::ClothSkinPart& s = Piece(0)->mSkin;
    struct Case {
        const char* name;
        float value;
        float Morvek::ClothSkinPart::*member;
    } const cases[] = {{"mClothDensity", 0.25f, &Morvek::ClothSkinPart::mClothWindEffect},
                       {"mNeutralCompSpringCo", 0.5f, &Morvek::ClothSkinPart::mNeutralCompLengthScale},
                       {"mGravityMult", -19.62f, &Morvek::ClothSkinPart::mGravity},
                       {"mSkinnedVertRestorationRopeLen", 2.0f, &Morvek::ClothSkinPart::mRopeLenSq},
                       {"mSelfCollisionRepulsionDist", 3.0f, &Morvek::ClothSkinPart::mSelfCollisionRepulseDistSq},
                       {"mMaxPostCollisionAdjust", 5.0f, &Morvek::ClothSkinPart::mMaxPostCollisionAdjustSq}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Morvek::ClothSetScriptTuning(s, c.name, c.value)) << c.name;
        // Tells the squared members by a part of their script name, so a new row needs a name that
        // fits this rule.
        const bool squared = std::string(c.name).find("Rope") != std::string::npos ||
                             std::string(c.name).find("Dist") != std::string::npos ||
                             std::string(c.name).find("Adjust") != std::string::npos;
        EXPECT_EQ(s.*c.member, squared ? c.value * c.value : c.value) << c.name;
        float read = 0.0f;
        ASSERT_TRUE(Morvek::ClothGetScriptTuning(s, c.name, read));
        EXPECT_EQ(read, c.value) << c.name;
    }
    // The rope length of 2 set in the loop also updated the stored inverse, 1 / 2.
    EXPECT_EQ(s.mInvRopeLen, 0.5f);
    ASSERT_TRUE(Morvek::ClothSetScriptTuning(s, "mSkinnedVertRestorationRopeLen", 0.0f));
    EXPECT_TRUE(std::isinf(s.mInvRopeLen)) << "a rope of length 0";
    // A switch is set through the same float interface, with 0 for off.
    ASSERT_TRUE(Morvek::ClothSetScriptTuning(s, "mBodyAccurateRepulsion", 0.0f));
    EXPECT_EQ(s.mBodyAccurateRepulsionsOn, 0);
    EXPECT_FALSE(Morvek::ClothSetScriptTuning(s, "mParticleMass", 1.0f)) << "not a script's value";
}

} // namespace
