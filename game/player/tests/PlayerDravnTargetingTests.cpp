// The player's targets: the soft choice in the select, inner and outer
// pyramids with its time-out, the line of sight and its exceptions, the
// melee choice, the signals, and the lock-on with its hard-locked watch and
// aim point, over real characters, AIs, social components and walls.
#include "game/player/tests/PlayerTargetingTestFixture.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/powers/VurorGripManager.h"

namespace PlayerDravnTesting {

TEST_F(PlayerTargetingTest, TheDefinitionBuildsThreePyramidsOnOneRangeBand)
{
    const PlayerDravnTargeting& t = player->mTargeting;
    struct Row {
        const TargetingPyramid* pyramid;
        float degrees;
    } const rows[] = {{&t.mSelectPyramid, 20}, {&t.mInnerPyramid, 30}, {&t.mOuterPyramid, 60}};
    for (const Row& row : rows) {
        EXPECT_NEAR(row.pyramid->cosHorizontal, std::cos(row.degrees * kPi / 180.0f), 1e-6f) << row.degrees;
        EXPECT_NEAR(row.pyramid->cosVertical, std::cos(row.degrees * kPi / 180.0f), 1e-6f) << row.degrees;
        EXPECT_FLOAT_EQ(row.pyramid->maxRange, 31.0f);
        EXPECT_FLOAT_EQ(row.pyramid->minRange, 1.0f);
        EXPECT_FLOAT_EQ(row.pyramid->scale, 31.0f);
    }
    EXPECT_FLOAT_EQ(t.mHardLockMaxDistSq, 625.0f);
    EXPECT_FLOAT_EQ(t.mDistanceWeights.fZRear, 2.0f) << "the rear weight comes first";
    EXPECT_FLOAT_EQ(t.mDistanceWeights.fZFar, 10.0f);
}

// The player faces +z. A target that leaves the select pyramid is kept
// while it stays in the inner one, dropped after the time-out in the outer
// one only, and at once outside both.
TEST_F(PlayerTargetingTest, ATargetOutsideTheSelectPyramidIsKeptDroppedLaterOrAtOnce)
{
    const RenID enemy = Candidate("enemy", Vec4(0, 0, 10, 1), true);
    Frames(1);
    ASSERT_EQ(player->mTargeting.mRangedTarget, enemy) << "straight ahead is chosen";
    EXPECT_TRUE(player->SignalIn(kIn_HasRangedTarget));
    struct Row {
        const char* where;
        float degrees;
        int frames;      // frames run in that place
        bool kept;
    } const rows[] = {
        {"in the inner pyramid for a long time", 25.0f, 60, true},
        {"in the outer pyramid only, shorter than the time-out", 45.0f, 10, true},
        {"in the outer pyramid only, longer than the time-out", 45.0f, 20, false},
        {"outside both", 75.0f, 1, false},
    };
    for (const Row& row : rows) {
        Move(enemy, Vec4(0, 0, 10, 1));
        Frames(1);
        ASSERT_EQ(player->mTargeting.mRangedTarget, enemy) << row.where;
        const float a = row.degrees * kPi / 180.0f;
        Move(enemy, Vec4(-10 * std::sin(a), 0, 10 * std::cos(a), 1));
        Frames(row.frames);
        EXPECT_EQ(player->mTargeting.mRangedTarget == enemy, row.kept) << row.where;
        EXPECT_EQ(player->SignalIn(kIn_HasRangedTarget), row.kept) << row.where;
    }
}

TEST_F(PlayerTargetingTest, AWallHidesACandidateUnlessItIgnoresTheCheck)
{
    Wall(Vec4(0, 1, 5, 1), 3, 3, 0.25f);
    const RenID hidden = Candidate("hidden", Vec4(0, 0, 10, 1), true);
    Frames(1);
    EXPECT_EQ(player->mTargeting.mRangedTarget, 0u) << "behind the wall";
    RenAttribSetBoolean(hidden, NameCrc("Ignore_Player_Targeting_Collision_Check"), true);
    Frames(1);
    EXPECT_EQ(player->mTargeting.mRangedTarget, hidden);
    EXPECT_EQ(player->mTargeting.mRangedTargetPoint, 0u) << "chosen without a sight line, so no aim point";
}

TEST_F(PlayerTargetingTest, TheAIOnlyChoiceNeverTakesASocialRenWithoutAnAI)
{
    const RenID prop = Candidate("prop", Vec4(0, 0, 8, 1), false, 5.0f);   // the best score by far
    const RenID ai = Candidate("ai", Vec4(-2, 0, 12, 1), true, 0.5f);
    PlayerDravnTargeting& t = player->mTargeting;
    t.UpdateAimSource();
    t.GatherCandidates();
    RenID found = 0, point = 0;
    ASSERT_TRUE(t.ChooseTargetInPyramidUsingPregeneratedList(t.mSelectPyramid, t.mAimOrigin, t.mAimDir, false, found, point));
    EXPECT_EQ(found, prop);
    ASSERT_TRUE(t.ChooseTargetInPyramidUsingPregeneratedList(t.mSelectPyramid, t.mAimOrigin, t.mAimDir, true, found, point));
    EXPECT_EQ(found, ai);
    // A candidate destroyed between the gathering and the choice is passed over.
    RenDestroy(ai);
    EXPECT_FALSE(t.ChooseTargetInPyramidUsingPregeneratedList(t.mSelectPyramid, t.mAimOrigin, t.mAimDir, true, found, point));
    EXPECT_EQ(found, 0u);
}

TEST_F(PlayerTargetingTest, TheFinishingMoveClearsTheRangedTargetAndTheSignalsFollowItsSide)
{
    const RenID enemy = Candidate("enemy", Vec4(0, 0, 10, 1), true);
    struct Row {
        float x;
        bool onRight;
    } const rows[] = {{-3.0f, true}, {3.0f, false}};   // facing +z, the right hand lies toward -x
    for (const Row& row : rows) {
        Move(enemy, Vec4(row.x, 0, 10, 1));
        Frames(1);
        ASSERT_EQ(player->mTargeting.mRangedTarget, enemy);
        EXPECT_EQ(player->SignalIn(kIn_RangedTargetOnRight), row.onRight) << row.x;
    }
    player->mInFinishingMove = true;
    Frames(1);
    EXPECT_EQ(player->mTargeting.mRangedTarget, 0u);
}

// While the player steers what a full grip holds, the soft target stays as
// it was; steering a quick grip, or a full grip whose slot holds nothing,
// leaves the soft targeting running.
TEST_F(PlayerTargetingTest, SteeringAFullGripKeepsTheSoftTargetAndAQuickGripDoesNot)
{
    const RenID enemy = Candidate("enemy", Vec4(0, 0, 10, 1), true);
    const RenID held = Candidate("held", Vec4(30, 0, 0, 1), false);
    VurorGripComp grip(player->Owner());
    player->mVurorGrip = &grip;
    grip.currentSlot = 0;
    player->mStateFlags[PlayerDravn::kGripSteeringActive] = true;
    struct Row {
        const char* what;
        bool quick;
        RenID holding;
        bool kept;
    } const rows[] = {{"a full grip holding", false, held, true},
                      {"a quick grip holding", true, held, false},
                      {"a full grip holding nothing", false, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        grip.slots[0].quickGrip = row.quick;
        grip.slots[0].ren = row.holding;
        EXPECT_EQ(player->IsSteeringFullGrip(), !row.quick);
        player->mTargeting.mRangedTarget = 0;
        Frames(1);
        EXPECT_EQ(player->mTargeting.mRangedTarget, row.kept ? 0u : enemy);
    }
    player->mStateFlags[PlayerDravn::kGripSteeringActive] = false;
    EXPECT_FALSE(player->IsSteeringFullGrip());
    grip.slots[0].ren = 0;
    player->mVurorGrip = nullptr;
}

// A prop another character's grip carries (the soldier's crate on its way
// to a throw) is no mark for the aim: it is passed over for the next
// candidate, and as the kept target it is dropped at once. What the
// player's own grip holds is not carried by another.
TEST_F(PlayerTargetingTest, WhatAnothersGripCarriesIsNeverTheRangedTarget)
{
    gpVurorGripManager = new VurorGripManager;
    const RenID crate = Candidate("crate", Vec4(0, 1, 8, 1), false, 5.0f);   // the best score by far
    const RenID enemy = Candidate("enemy", Vec4(-2, 0, 12, 1), true, 0.5f);
    const RenID soldier = RenCreate("soldier", 0)->renID;
    VurorGripComp* carrier = gpVurorGripManager->CreateVurorGripComp(soldier);
    VurorGripComp* own = gpVurorGripManager->CreateVurorGripComp(player->Owner());
    struct Row {
        const char* what;
        VurorGripComp* holder;
        bool enemyInView;
        RenID target;
    } const rows[] = {{"loose, in view with the enemy", nullptr, true, crate},
                      {"carried, in view with the enemy", carrier, true, enemy},
                      {"carried, alone in view", carrier, false, 0},
                      {"in the player's own grip", own, false, crate}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Move(enemy, row.enemyInView ? Vec4(-2, 0, 12, 1) : Vec4(0, 0, -12, 1));
        for (VurorGripParams& slot : carrier->slots)
            slot.Invalidate();
        for (VurorGripParams& slot : own->slots)
            slot.Invalidate();
        player->mTargeting.mRangedTarget = crate;   // the crate was the mark before
        if (row.holder)
            row.holder->FindOrAllocateSlot(crate, true);
        Frames(1);
        EXPECT_EQ(player->mTargeting.mRangedTarget, row.target);
    }
    delete gpVurorGripManager;
    gpVurorGripManager = nullptr;
}

TEST_F(PlayerTargetingTest, TheMeleeChoicePrefersTheInnerConeAndHonoursTheLimits)
{
    PlayerDravnTargeting& t = player->mTargeting;
    const float limit = 60.0f * kPi / 180.0f;   // the priority cone is 20°
    struct Row {
        const char* what;
        float angle;
        float distance;
        bool chosen;
    } const rows[] = {
        {"inside the priority cone", 0.1f, 5.0f, true},
        {"between the cones", 0.7f, 5.0f, true},
        {"just beyond the limit", limit + 0.02f, 5.0f, false},
        {"beyond the melee distance", 0.0f, 12.0f, false},
    };
    for (const Row& row : rows) {
        const RenID enemy = Candidate("foe", Vec4(-row.distance * std::sin(row.angle), 0, row.distance * std::cos(row.angle), 1), true);
        social.SetAllAsEnemies();
        t.mMeleeTarget = 0;
        EXPECT_EQ(t.ChooseMeleeTarget() == enemy, row.chosen) << row.what;
        RenDestroy(enemy);
    }
    // Exactly on the cosines: on the priority cosine counts as inner (it
    // beats a nearer candidate between the cones), on the limit does not count.
    {
        const RenID edge = Candidate("edge", Vec4(-2, 0, 6, 1), true);
        const RenID between = Candidate("between", Vec4(-2, 0, 2.5f, 1), true);
        social.SetAllAsEnemies();
        Vec4 o, x;
        RenGetAimPosition(RenGetRecord(player->Owner()), o, nullptr, nullptr);
        RenGetAimPosition(RenGetRecord(edge), x, RenGetRecord(player->Owner()), nullptr);
        float d[3] = {x.x - o.x, x.y - o.y, x.z - o.z};
        ASSERT_TRUE(VintraMath::Vec3NormalizeSafe(d, d));
        const float u = d[2];   // the facing is +z
        const float savedPriority = t.mMeleePriorityCos, savedLimit = t.mMeleeMaxCos;
        t.mMeleePriorityCos = u;
        t.mMeleeTarget = 0;
        EXPECT_EQ(t.ChooseMeleeTarget(), edge) << "on the priority cosine: inner";
        t.mMeleeMaxCos = t.mDirectionOverrideCos = u;
        t.mMeleePriorityCos = 1.0f;
        RenDestroy(between);
        t.mMeleeTarget = 0;
        EXPECT_EQ(t.ChooseMeleeTarget(), 0u) << "on the limit cosine: out";
        t.mMeleePriorityCos = savedPriority;
        t.mMeleeMaxCos = t.mDirectionOverrideCos = savedLimit;
        RenDestroy(edge);
    }
    // A far one in the priority cone beats a nearer one outside it.
    const RenID outer = Candidate("outer", Vec4(-3 * std::sin(0.8f), 0, 3 * std::cos(0.8f), 1), true);
    const RenID inner = Candidate("inner", Vec4(0, 0, 8, 1), true);
    social.SetAllAsEnemies();
    EXPECT_EQ(t.ChooseMeleeTarget(), inner);
    RenDestroy(inner);
    EXPECT_EQ(t.ChooseMeleeTarget(), outer);
    // Turning to the melee target hands it over and restarts the timer.
    t.mRangedTarget = 0;
    t.mRangedTargetTimer = 0.0f;
    player->TurnToMeleeTarget();
    EXPECT_EQ(t.mRangedTarget, outer);
    EXPECT_FLOAT_EQ(t.mRangedTargetTimer, 0.5f);
}

TEST_F(PlayerTargetingTest, TheStickRequestIsConsumedAndASmallStickUsesTheFacing)
{
    PlayerDravnTargeting& t = player->mTargeting;
    const RenID ahead = Candidate("ahead", Vec4(0, 0, 5, 1), true);
    Candidate("aside", Vec4(-5, 0, 0.2f, 1), true);
    social.SetAllAsEnemies();
    player->mMoveMagnitude = 0.05f;
    player->mMoveInputFlat[0] = -1.0f;   // the stick points at the one aside, but too little
    t.mUseStickForMelee = true;
    EXPECT_EQ(t.ChooseMeleeTarget(), ahead);
    EXPECT_FALSE(t.mUseStickForMelee);
}

// While the move set keeps the current targets (a strike, from its start
// to its end), the targeting step leaves both as they are, so the aim's
// choice does not take back a farther figure before the strike's blow. A
// kept target whose health runs out lets them be chosen again at once:
// otherwise the next strike of a combo turned to the body on the floor.
TEST_F(PlayerTargetingTest, TheMoveSetsKeepHoldsTheTargetsOnlyWhileTheyLive)
{
    PlayerDravnTargeting& t = player->mTargeting;
    const RenID near = Candidate("near", Vec4(0, 0, 3, 1), true);
    const RenID far = Candidate("far", Vec4(1, 0, 12, 1), true);   // beyond the melee reach
    const auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            gEngineGameTime += gEngineFrameTime;
            player->UpdateTargeting();
        }
    };
    step(1);
    ASSERT_EQ(t.mMeleeTarget, near) << "chosen without the keep";

    SetOut(player->Owner(), kOut_KeepCurrentTarget, true);
    t.mRangedTarget = t.mMeleeTarget = far;
    step(5);
    EXPECT_EQ(t.mRangedTarget, far) << "kept";
    EXPECT_EQ(t.mMeleeTarget, far) << "kept";

    gpGameManager->FindGameComp(far)->SetHealth(0.0f);
    step(1);
    EXPECT_EQ(t.mMeleeTarget, near) << "the fallen target is let go";
    EXPECT_EQ(t.mRangedTarget, near);
    Move(near, Vec4(-1, 0, 2, 1));   // the choice would follow it; the keep holds it again
    Candidate("nearer", Vec4(0, 0, 1.5f, 1), true);
    step(3);
    EXPECT_EQ(t.mMeleeTarget, near) << "the living target is kept again";
    EXPECT_EQ(t.mRangedTarget, near);
}

TEST_F(PlayerTargetingTest, LockingOnPrefersAnAIThenTheMeleeTargetAndNeedsASightLine)
{
    PlayerDravnTargeting& t = player->mTargeting;
    const RenID prop = Candidate("prop", Vec4(0, 0, 8, 1), false);
    const RenID ai = Candidate("ai", Vec4(-1, 0, 12, 1), true);
    t.mRangedTarget = prop;
    t.ChooseBestTargetForLockOn(true);
    EXPECT_EQ(t.mRangedTarget, ai) << "the best AI replaces a prop";
    t.mRangedTarget = prop;
    t.ChooseBestTargetForLockOn(false);
    EXPECT_EQ(t.mRangedTarget, prop) << "without the filter any target stays";
    // With no AI in the select pyramid the melee target is taken.
    Move(ai, Vec4(20, 0, -5, 1));
    const RenID melee = Candidate("melee", Vec4(6, 0, 1, 1), true);
    t.mMeleeTarget = melee;
    t.ChooseBestTargetForLockOn(true);
    EXPECT_EQ(t.mRangedTarget, melee);
    // No ranged target, a melee target behind a wall: nothing is taken.
    Wall(Vec4(3, 1, 0.5f, 1), 0.25f, 3, 3);
    t.mRangedTarget = 0;
    t.ChooseBestTargetForLockOn(true);
    EXPECT_EQ(t.mRangedTarget, 0u);
}

TEST_F(PlayerTargetingTest, TheHardLockDropsGoneTargetsAtOnceAndDeadOrFarOnesAfterTheDelay)
{
    PlayerDravnTargeting& t = player->mTargeting;
    player->mStrafeActive = true;
    RenAttribSetFloat(player->Owner(), NameCrc("Orsek_Targeting_Locked_Death_TimeOutDelay"), 1.0f);
    struct Row {
        const char* what;
        int change;       // 0 suspended, 1 out of the world, 2 dead, 3 destroyed
        bool atOnce;
    } const rows[] = {{"suspended", 0, true}, {"out of the world", 1, true}, {"dead", 2, false}, {"destroyed", 3, true}};
    for (const Row& row : rows) {
        const RenID target = Candidate("locked", Vec4(0, 0, 6, 1), true);
        t.mRangedTarget = t.mMeleeTarget = target;
        t.mLockLostTimer.pauseTime = gEngineGameTime;
        t.ResetLock();
        t.UpdateTargetingHardLocked();
        ASSERT_EQ(t.mRangedTarget, target) << row.what;
        switch (row.change) {
        case 0: RenSetSuspended(target, true); break;
        case 1: RenRemoveFromWorld(RenGetRecord(target)); break;
        case 2: gpGameManager->FindGameComp(target)->SetHealth(0.0f); break;
        default: RenDestroy(target); break;
        }
        gEngineGameTime += gEngineFrameTime;
        t.UpdateTargetingHardLocked();
        EXPECT_EQ(t.mRangedTarget == 0, row.atOnce) << row.what;
        if (!row.atOnce) {
            gEngineGameTime += 0.9f;
            t.UpdateTargetingHardLocked();
            EXPECT_EQ(t.mRangedTarget, target) << row.what << ": still within the delay";
            gEngineGameTime += 0.2f;
            t.UpdateTargetingHardLocked();
            EXPECT_EQ(t.mRangedTarget, 0u) << row.what << ": after the delay";
        }
        EXPECT_EQ(t.mMeleeTarget, 0u) << row.what << ": the melee target was the same Ren";
        if (RenIsValid(target))
            RenDestroy(target);
    }
}

TEST_F(PlayerTargetingTest, ALockedTargetOutOfSightIsDroppedOnceTheBrokenTimeReachesTheTimeout)
{
    PlayerDravnTargeting& t = player->mTargeting;
    player->mStrafeActive = true;
    const RenID target = Candidate("locked", Vec4(0, 0, 10, 1), true);
    t.mRangedTarget = target;
    t.mLockLostTimer.pauseTime = gEngineGameTime;
    t.ResetLock();
    Wall(Vec4(0, 1, 5, 1), 3, 3, 0.25f);
    const auto frame = [&] {
        gEngineGameTime += gEngineFrameTime;
        t.UpdateTargetingHardLocked();
        CollisionSystem::ProcessDeferredQueries();
    };
    // Each query takes two frames (queued, then read), so the time grows by
    // two frame steps per answer.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_NEAR(t.mLosBrokenTime, 4.0f * gEngineFrameTime, 1e-4f);
    rig.world->RemoveEntity(walls.back());
    delete walls.back();
    walls.pop_back();
    frame();
    frame();
    EXPECT_FLOAT_EQ(t.mLosBrokenTime, 0.0f) << "a visible result resets the time";
    Wall(Vec4(0, 1, 5, 1), 3, 3, 0.25f);
    for (int i = 0; i < 20 && t.mRangedTarget; ++i)
        frame();
    EXPECT_EQ(t.mRangedTarget, 0u);
    EXPECT_GE(t.mLosBrokenTime, 0.0f);
    // The lock target destroyed while its sight query runs: the next frame drops it.
    const RenID second = Candidate("second", Vec4(0, 0, 3, 1), true);
    t.mRangedTarget = second;
    frame();
    RenDestroy(second);
    frame();
    EXPECT_EQ(t.mRangedTarget, 0u);
}

TEST_F(PlayerTargetingTest, TheAimPointStopsHalfAUnitAheadAtAWallRightInFront)
{
    PlayerDravnTargeting& t = player->mTargeting;
    t.UpdateAimSource();
    t.UpdateAimTo();
    const Vec4 aim = [&] {
        Vec4 a;
        RenGetAimPosition(RenGetRecord(player->Owner()), a, nullptr, nullptr);
        return a;
    }();
    EXPECT_NEAR(player->mAimToPoint.z, t.mAimOrigin.z + 30.0f, 1e-3f) << "nothing in the way: the full range";
    EXPECT_NEAR(player->mAimToPoint.y, aim.y, 1e-4f);
    Wall(Vec4(0, 1, aim.z + 0.5f + 0.25f, 1), 3, 3, 0.25f);   // its face where the ray starts
    t.UpdateAimTo();
    EXPECT_NEAR(player->mAimToPoint.x, aim.x, 1e-4f);
    EXPECT_NEAR(player->mAimToPoint.z, aim.z + 0.5f, 1e-4f);
    EXPECT_NEAR(player->mAimToPoint.y, aim.y, 1e-4f);
}

// Lock cycling: the camera looks along +z from behind the player at a
// 640 × 480 back buffer; the lock target stands ahead, two more to its
// right on screen and one behind the camera.
class LockCyclingTest : public PlayerTargetingTest {
protected:
    void SetUp() override
    {
        PlayerTargetingTest::SetUp();
        if (HasFatalFailure())
            return;
        gfx.backBufferWidth = 640;
        gfx.backBufferHeight = 480;
        SetGfxStateLookup([]() -> GfxState* { return &gfx; });
        MakeCameras();
        auto& view = Camera().mCamera;
        const float eye[3] = {0, 2, -4}, at[3] = {0, 1, 10}, up[3] = {0, 1, 0};
        VintraMath::Mat44 look;
        BuildLookAt(&look, eye, at, up);
        view.BuildPerspective(60.0f, 640.0f / 480.0f, 0.15f, 1000.0f, false);
        view.SetViewMatrix(look);
        RenAttribSetFloat(player->Owner(), NameCrc("Orsek_Targeting_Locked_HorizontalAngle"), 0.8f);
        RenAttribSetFloat(player->Owner(), NameCrc("Orsek_Targeting_Locked_VerticalAngle"), 0.8f);
        RenAttribSetFloat(player->Owner(), NameCrc("Orsek_Targeting_Locked_CyclingDelay"), 0.5f);
        current = Candidate("current", Vec4(0, 0, 10, 1), true);
        // Screen right is world -x for a camera looking along +z.
        nearRight = Candidate("nearRight", Vec4(-3, 0, 10, 1), true);
        farRight = Candidate("farRight", Vec4(-6, 0, 10, 1), true);
        behind = Candidate("behind", Vec4(-1, 0, -8, 1), true);
        player->mStrafeActive = true;
        player->mTargeting.mRangedTarget = current;
        Stick(0.0f, 0.0f);
    }
    void TearDown() override
    {
        SetGfxStateLookup(nullptr);
        PlayerTargetingTest::TearDown();
    }
    // The camera stick and the lock stick both at (x, y).
    void Stick(float x, float y)
    {
        const float m = std::sqrt(x * x + y * y);
        player->mCameraMagnitude = m;
        player->mCameraInputFlat[0] = -x, player->mCameraInputFlat[1] = 0, player->mCameraInputFlat[2] = y;
        player->mTargeting.mLockStickLocal = Vec4(x, 0, y, 0);
    }
    void Frame()
    {
        gEngineGameTime += gEngineFrameTime;
        gEngineRealFrameTime = gEngineFrameTime;
        player->UpdateStickFlick();
        player->UpdateLockCycling();
    }
    RenID Target() const { return player->mTargeting.mRangedTarget; }

    struct ScreenGfx : GfxState {};
    static inline ScreenGfx gfx;
    RenID current = 0, nearRight = 0, farRight = 0, behind = 0;
};

TEST_F(LockCyclingTest, CyclingTakesTheNextRenOnScreenAlongTheStick)
{
    PlayerDravnTargeting& t = player->mTargeting;
    struct Row {
        const char* what;
        float x, y;        // the lock stick
        RenID* expected;   // null: the target stays
    } const rows[] = {
        {"right: the nearer one on the right", 1.0f, 0.0f, &nearRight},
        {"left: nothing on the left", -1.0f, 0.0f, nullptr},
        {"down the screen: nothing there", 0.0f, 1.0f, nullptr},
    };
    for (const Row& row : rows) {
        t.mRangedTarget = current;
        Stick(row.x, row.y);
        t.CycleLockTarget();
        EXPECT_EQ(t.mRangedTarget, row.expected ? *row.expected : current) << row.what;
    }
    // From the nearer one, right again reaches the farther; the player and
    // the Ren behind the camera are never taken.
    t.mRangedTarget = nearRight;
    Stick(1.0f, 0.0f);
    t.CycleLockTarget();
    EXPECT_EQ(t.mRangedTarget, farRight);
    t.CycleLockTarget();
    EXPECT_EQ(t.mRangedTarget, farRight) << "nothing further right";
    // The one behind the camera projects through the eye to the screen's
    // other side: it is left out, not taken for a Ren on the left.
    t.mRangedTarget = current;
    Stick(-1.0f, 0.0f);
    t.CycleLockTarget();
    EXPECT_EQ(t.mRangedTarget, current);
    // Without a camera nothing moves.
    t.mRangedTarget = current;
    engine->cameras.Destroy();
    t.CycleLockTarget();
    EXPECT_EQ(t.mRangedTarget, current);
}

// A Ren another's grip carries is passed over on the screen too: right of
// the current target the cycle skips the nearer one while it is carried.
TEST_F(LockCyclingTest, CyclingPassesOverWhatAnothersGripCarries)
{
    gpVurorGripManager = new VurorGripManager;
    VurorGripComp* carrier = gpVurorGripManager->CreateVurorGripComp(RenCreate("soldier", 0)->renID);
    carrier->FindOrAllocateSlot(nearRight, true);
    PlayerDravnTargeting& t = player->mTargeting;
    t.mRangedTarget = current;
    Stick(1.0f, 0.0f);
    t.CycleLockTarget();
    EXPECT_EQ(t.mRangedTarget, farRight);
    delete gpVurorGripManager;
    gpVurorGripManager = nullptr;
}

TEST_F(LockCyclingTest, FlicksCountInOneDirectionWithinTheTimeOut)
{
    Frame();   // at rest: armed
    Stick(1.0f, 0.0f);
    Frame();
    EXPECT_EQ(Target(), nearRight) << "one flick cycles at once";
    EXPECT_EQ(player->mFlickCount, 1);
    Stick(0.0f, 0.0f);
    Frame();
    Stick(1.0f, 0.0f);
    Frame();
    EXPECT_EQ(Target(), farRight) << "a second flick the same way within the time-out cycles again";
    EXPECT_EQ(player->mFlickCount, 0);
    // A flick in a clearly different direction after the first is not counted.
    player->mTargeting.mRangedTarget = current;
    for (int i = 0; i < 10; ++i) {
        Stick(0.0f, 0.0f);
        Frame();   // the time-out clears the count
    }
    Stick(1.0f, 0.0f);
    Frame();
    ASSERT_EQ(Target(), nearRight);
    Stick(0.0f, 0.0f);
    Frame();
    Stick(0.0f, 1.0f);
    Frame();
    EXPECT_EQ(player->mFlickCount, 1) << "not counted";
    EXPECT_EQ(Target(), nearRight);
}

TEST_F(LockCyclingTest, HoldingTheStickCyclesEveryDelayAndGripSteeringStopsIt)
{
    Frame();
    Stick(1.0f, 0.0f);
    Frame();   // the flick: once at once, and the hold starts waiting
    ASSERT_EQ(Target(), nearRight);
    player->mTargeting.mRangedTarget = current;
    for (int i = 0; i < 12; ++i)
        Frame();   // 0.4 s
    EXPECT_EQ(Target(), current) << "within the delay";
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(Target(), nearRight) << "after the delay";
    player->mStateFlags[PlayerDravn::kGripSteeringActive] = true;
    player->mTargeting.mRangedTarget = current;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Target(), current) << "no cycling while steering";
    EXPECT_FALSE(player->mLockCycleArmed);
    EXPECT_FALSE(player->mLockCycleWaiting);
}

// The highlight slot: the player's model goes in only once it has one, the
// colour is stored as given, and without a renderer nothing is touched.
TEST_F(PlayerTargetingTest, TheHighlightSlotTakesTheOwnersModelAndTheColour)
{
    struct HighlightGfx : GfxState {};
    static HighlightGfx gfx;
    gfx.targetInstance = nullptr;
    gfx.targetColour = Vec4(1, 1, 1, 1);
    PlayerDravnTargeting& t = player->mTargeting;
    Ren* ren = RenGetRecord(player->Owner());
    ASSERT_NE(ren, nullptr);
    ASSERT_EQ(ren->display, nullptr) << "the test gives the player its display";

    // No renderer: every operation is a no-op, and nothing is written later.
    SetGfxStateLookup(nullptr);
    t.SetHighlightColour(0.25f, 0.5f, 0.75f, 1.0f);
    t.HighlightOwner();
    t.ClearHighlight();
    SetGfxStateLookup([]() -> GfxState* { return &gfx; });
    EXPECT_EQ(gfx.targetInstance, nullptr);
    EXPECT_FLOAT_EQ(gfx.targetColour.x, 1.0f);

    t.SetHighlightColour(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_FLOAT_EQ(gfx.targetColour.x, 0.25f);
    EXPECT_FLOAT_EQ(gfx.targetColour.y, 0.5f);
    EXPECT_FLOAT_EQ(gfx.targetColour.z, 0.75f);
    EXPECT_FLOAT_EQ(gfx.targetColour.w, 0.5f);

    // Someone else's model stays while the owner has no render data: first
    // no display, then a display without a model instance.
    alignas(16) static char standIns[2][16] = {};
    ModelInstance* other = reinterpret_cast<ModelInstance*>(standIns[0]);
    ModelInstance* own = reinterpret_cast<ModelInstance*>(standIns[1]);
    gfx.targetInstance = other;
    t.HighlightOwner();
    EXPECT_EQ(gfx.targetInstance, other) << "no display";
    DisplayManager displays;
    DisplayComp* display = displays.CreateComp(player->Owner(), 0);
    ASSERT_NE(display, nullptr);
    t.HighlightOwner();
    EXPECT_EQ(gfx.targetInstance, other) << "a display without a model";

    display->modelInstance = own;
    t.HighlightOwner();
    EXPECT_EQ(gfx.targetInstance, own);
    t.HighlightOwner();
    EXPECT_EQ(gfx.targetInstance, own) << "showing it twice keeps it";
    t.ClearHighlight();
    EXPECT_EQ(gfx.targetInstance, nullptr);
    EXPECT_FLOAT_EQ(gfx.targetColour.x, 0.25f) << "clearing keeps the colour";

    // An unbound state has no owner to show.
    PlayerDravnTargeting unbound;
    unbound.HighlightOwner();
    EXPECT_EQ(gfx.targetInstance, nullptr);

    display->modelInstance = nullptr;   // the stand-in is not the pool's
    displays.DestroyAllComps();
    SetGfxStateLookup(nullptr);
}

} // namespace PlayerDravnTesting

namespace PlayerDravnTesting {

// A point is on screen when the current camera projects it inside the
// viewport at a depth in [0, 1]: a camera at (0, 2, -4) looking along +z at
// a 640 x 480 back buffer. An AI whose script watches its screen time counts
// the time its aim position stays on screen and starts again once it leaves.
TEST_F(PlayerTargetingTest, APointIsOnScreenInsideTheViewportAndDepthAndAnAICountsItsTimeThere)
{
    struct Gfx : GfxState {};
    static Gfx gfx;
    gfx.backBufferWidth = 640;
    gfx.backBufferHeight = 480;
    SetGfxStateLookup([]() -> GfxState* { return &gfx; });
    CameraRecord& camera = GetCurrentCameraRecord();
    const CameraRecord saved = camera;
    const float eye[3] = {0, 2, -4}, at[3] = {0, 1, 10}, up[3] = {0, 1, 0};
    BuildLookAt(&camera.view, eye, at, up);
    BuildPerspectiveFov(&camera.projection, 60.0f, 640.0f / 480.0f, 0.15f, 100.0f);
    View* const previous = GetActiveView();

    EXPECT_FALSE(IsPointOnScreen(Vec4(0, 1, 10, 1))) << "no active view";
    View view("OnScreen");
    SetActiveViewRecord(&view);
    const struct {
        const char* what;
        Vec4 point;
        bool onScreen;
    } cases[] = {
        {"ahead", Vec4(0, 1, 10, 1), true},
        {"behind the eye", Vec4(0, 1, -10, 1), false},
        {"beyond the far plane", Vec4(0, 1, 200, 1), false},
        {"far to the side", Vec4(40, 1, 10, 1), false},
        {"high above", Vec4(0, 40, 10, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPointOnScreen(c.point), c.onScreen) << c.what;

    const RenID watched = Candidate("watched", Vec4(0, 0, 10, 1), true);
    AIComp* ai = ais.GetAIComp(watched);
    ASSERT_NE(ai, nullptr);
    ai->script.onScreenCheck = true;
    gEngineFrameTime = 0.1f;
    for (int i = 0; i < 3; ++i)
        ai->UpdateVisibilityTracking();
    EXPECT_TRUE(ai->script.onScreen);
    EXPECT_NEAR(ai->script.onScreenTime, 0.2f, 1e-5f) << "the first frame on screen only marks it visible";
    Move(watched, Vec4(0, 0, -10, 1));
    ai->UpdateVisibilityTracking();
    EXPECT_FALSE(ai->script.onScreen);
    EXPECT_EQ(ai->script.onScreenTime, 0.0f);
    Move(watched, Vec4(0, 0, 10, 1));
    ai->UpdateVisibilityTracking();
    EXPECT_TRUE(ai->script.onScreen);
    EXPECT_EQ(ai->script.onScreenTime, 0.0f) << "counting starts again";

    SetActiveViewRecord(previous);
    camera = saved;
    SetGfxStateLookup(nullptr);
}

} // namespace PlayerDravnTesting
