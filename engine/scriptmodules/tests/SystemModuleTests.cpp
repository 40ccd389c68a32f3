// "location", "spline", "sanim", "attachment", "breakable", "social" and the
// engine's "camera" through the script host over the real managers and the
// engine's game camera, and the eight tables fed bad arguments.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationManager.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/System/Tonvel/MusicManager.h"

#include <cmath>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace SystemModuleTesting {

using GameScriptTest::Trace;

// Which flag the last teleport handed the player's step.
int gPlayerTeleportFlag = -1;
LocationTeleportFn gPlayerTeleportStep = nullptr;

class SystemModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        gpSocialManager = new SocialManager;
        gpBreakableManager = new BreakableManager;
        gpSplineManager = new SplineManager;
        gpSplineAnimManager = new SplineAnimManager;
        gpAudioManager = new AudioManager;
        gpVoiceManager = new VoiceManager;
        gpMusicManager = new MusicManager;
        LocationTeleportFn& step = GetLocationHooks().teleported[size_t(LocationTeleportStep::Player)];
        gPlayerTeleportStep = step;
        gPlayerTeleportFlag = -1;
        step = [](Ren* ren, LocationComp* location, int flag) {
            gPlayerTeleportFlag = flag;
            if (gPlayerTeleportStep)
                gPlayerTeleportStep(ren, location, flag);
        };
    }
    void TearDown() override
    {
        GetLocationHooks().teleported[size_t(LocationTeleportStep::Player)] = gPlayerTeleportStep;
        if (gpMorvekEngine)
            gpMorvekEngine->cameras.Destroy();
        delete gpMusicManager;
        gpMusicManager = nullptr;
        delete gpVoiceManager;
        gpVoiceManager = nullptr;
        delete gpAudioManager;
        gpAudioManager = nullptr;
        delete gpSplineAnimManager;
        gpSplineAnimManager = nullptr;
        delete gpSplineManager;
        gpSplineManager = nullptr;
        delete gpBreakableManager;
        gpBreakableManager = nullptr;
        delete gpSocialManager;
        gpSocialManager = nullptr;
        Fixture::TearDown();
    }
    GameCamera& StartCamera()
    {
        EngineStartupOptions options;
        gpMorvekEngine->cameras.Create(options);
        return *GetActiveGameCamera();
    }
    RenID MakePlayer(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID id = MakeCharacter(name, at);
        gpPlayerManager->GetOrCreateComp(id, 0);
        return id;
    }
    static Vec4 Position(RenID ren) { return RenGetMatrix(ren)->Position(); }
    static Vec4 Axis(RenID ren, int row)
    {
        const float* r = RenGetMatrix(ren)->matrix.m[row];
        return Vec4(r[0], r[1], r[2], r[3]);
    }
    // "x y z" of a vector expression.
    static std::string Xyz(const std::string& vector)
    {
        return Eval("(function(v) return string.format('%g %g %g', v.x, v.y, v.z) end)(" + vector + ")");
    }
};

// location

TEST_F(SystemModuleTest, LocationReadsAndSetsPositionsAndAxesAndAnswersDeadRensWithDefaults)
{
    const RenID box = MakePlain("box", Vec4(1, 2, 3, 1));
    ASSERT_TRUE(Run("location.SetPosition(box, Vector(4, 5, 6))"));
    EXPECT_EQ(Xyz("location.GetPosition(box)"), "4 5 6");
    EXPECT_EQ(Position(box).x, 4.0f);
    ASSERT_TRUE(Run("fwdA, fwdB = location.GetFwd, location.GetForward"));
    lua_getglobal(L(), "fwdA");
    lua_getglobal(L(), "fwdB");
    EXPECT_EQ(lua_tocfunction(L(), -1), lua_tocfunction(L(), -2)) << "one function under two names";
    lua_pop(L(), 2);

    Trace().clear();
    ASSERT_TRUE(Run("fwd = location.GetFwd(nil)"));
    EXPECT_EQ(Eval("string.format('%g %g %g %g', fwd.x, fwd.y, fwd.z, fwd.w)"), "0 0 1 0");
    int lines = 0;
    for (const std::string& line : Trace())
        lines += line.find("location.GetForward: Can't get transform of nonexistent ren") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Eval("location.GetNumSectors(nil) == nil"), "true");
    EXPECT_EQ(Eval("location.GetNumSectors(box)"), "0");
    EXPECT_EQ(Eval("string.format('%.8g', location.GetDistSqBetweenRens(box, nil))"), "3.4028235e+38");
    EXPECT_EQ(Number("location.GetDistSqBetweenRens(box, box)"), 0.0);
    EXPECT_EQ(Xyz("location.GetPosition(nil)"), "0 0 0");
}

TEST_F(SystemModuleTest, LocationRotatesByYawPitchAndRollAndStopsReadingAtAMissingAngle)
{
    const RenID box = MakePlain("box");
    ASSERT_TRUE(Run("location.SetRotationYPRDegrees(box, 90)"));
    EXPECT_NEAR(Number("location.GetRotationYawDegrees(box)"), 90.0, 1e-3);
    EXPECT_NEAR(Axis(box, 1).y, 1.0f, 1e-5f) << "no pitch or roll";
    // The roll after a missing pitch is not read.
    ASSERT_TRUE(Run("location.SetRotationYPRDegrees(box, 90, nil, 30)"));
    EXPECT_NEAR(Axis(box, 1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Number("location.GetRotationYawRadians(box)"), M_PI / 2, 1e-4);
    ASSERT_TRUE(Run("location.SetRotationYPRDegrees(box, 0, 0, 30)"));
    EXPECT_NEAR(Axis(box, 1).y, std::cos(30.0 * M_PI / 180.0), 1e-4);
}

TEST_F(SystemModuleTest, SetForwardKeepsCharactersUprightAndTiltsProps)
{
    const RenID ai = MakeAI("ai");
    const RenID prop = MakePlain("prop");
    ASSERT_TRUE(Run("location.SetForward(ai, Vector(1, 1, 0)) location.SetForward(prop, Vector(1, 1, 0))"));
    EXPECT_NEAR(Axis(ai, 2).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Axis(ai, 2).y, 0.0f, 1e-5f);
    EXPECT_NEAR(Axis(ai, 1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Axis(prop, 2).x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(Axis(prop, 2).y, std::sqrt(0.5f), 1e-5f);
    // A zero direction faces +X.
    ASSERT_TRUE(Run("location.SetForward(prop, Vector(0, 0, 0))"));
    EXPECT_NEAR(Axis(prop, 2).x, 1.0f, 1e-5f);
}

TEST_F(SystemModuleTest, LocalYawIsZeroAheadAndAQuarterTurnOnPlusX)
{
    MakePlain("a");
    MakePlain("ahead", Vec4(0, 0, 5, 1));
    MakePlain("side", Vec4(5, 0, 0, 1));
    EXPECT_NEAR(Number("location.GetLocalYawTo(a, ahead)"), 0.0, 1e-6);
    EXPECT_NEAR(Number("location.GetLocalYawTo(a, side)"), M_PI / 2, 1e-5);
    EXPECT_EQ(Number("location.GetLocalYawTo(a, nil)"), 0.0);
    EXPECT_EQ(Xyz("location.GetLocalPositionOf(a, side)"), "5 0 0");
}

TEST_F(SystemModuleTest, TheClosestOfAListIsTheFirstOfATieAndNoneOfAnEmptyList)
{
    MakePlain("left", Vec4(-2, 0, 0, 1));
    MakePlain("right", Vec4(2, 0, 0, 1));
    MakePlain("far", Vec4(20, 0, 0, 1));
    EXPECT_EQ(Eval("location.GetClosestInList({}, Vector(0, 0, 0)) == nil"), "true");
    EXPECT_EQ(Eval("location.GetClosestInList({far, right, left}, Vector(0, 0, 0)) == right"), "true");
    EXPECT_EQ(Eval("location.GetClosestInList({far, left, right}, Vector(0, 0, 0)) == left"), "true");
    EXPECT_EQ(Eval("location.GetClosestInList({nil, 'x', far}, Vector(0, 0, 0)) == far"), "true");
    EXPECT_EQ(Eval("location.GetClosestInList(5, Vector(0, 0, 0)) == nil"), "true");
    EXPECT_EQ(Eval("#location.GetAllInRadius(Vector(0, 0, 0), 3, 10)"), "2");
    EXPECT_EQ(Eval("#location.GetAllInRadius(Vector(0, 0, 0), 3, 1)"), "1");
}

TEST_F(SystemModuleTest, TeleportsMoveTheRenAndTellThePlayerWhetherToReset)
{
    const RenID pc = MakePlayer("pc", Vec4(3, 0, 3, 1));
    MakePlain("spot", Vec4(7, 1, 2, 1));
    ASSERT_TRUE(Run("location.Teleport(pc, spot)"));
    EXPECT_EQ(Position(pc).x, 7.0f);
    EXPECT_EQ(gPlayerTeleportFlag, 1) << "the player's movement state is reset";
    ASSERT_TRUE(Run("location.Teleport(pc, Vector(1, 2, 3))"));
    EXPECT_EQ(Position(pc).z, 3.0f);
    ASSERT_TRUE(Run("location.Teleport(pc, nil)"));
    EXPECT_EQ(Xyz("location.GetPosition(pc)"), "0 0 0") << "a dead destination is the origin";
    gPlayerTeleportFlag = -1;
    ASSERT_TRUE(Run("location.NotifyTeleportWithoutResettingPlayerState(pc)"));
    EXPECT_EQ(gPlayerTeleportFlag, 0);
    ASSERT_TRUE(Run("location.TeleportTransform(pc, spot)"));
    EXPECT_EQ(Position(pc).y, 1.0f);
    EXPECT_EQ(gPlayerTeleportFlag, 1);
}

// spline and sanim

TEST_F(SystemModuleTest, AScriptBuiltSplineEvaluatesToItsKnotsAndToZerosOffTheNumberLine)
{
    ASSERT_TRUE(Run("s = spline.Create('path') "
                    "ok = spline.InsertKnot(s, 0, Vector(0, 0, 0)) and spline.InsertKnot(s, 1, Vector(2, 4, 0)) "
                    "and spline.InsertKnot(s, 2, Vector(6, 0, 2))"));
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(Xyz("spline.Eval(s, 0)"), "0 0 0");
    EXPECT_EQ(Xyz("spline.Eval(s, 1)"), "2 4 0");
    EXPECT_EQ(Xyz("spline.Eval(s, 2)"), "6 0 2");
    EXPECT_EQ(Eval("spline.GetMinTime(s) .. ' ' .. spline.GetMaxTime(s)"), "0 2");
    for (const char* t : {"math.huge", "-math.huge", "0/0"})
        EXPECT_EQ(Eval(std::string("(function(v) return string.format('%g %g %g %g', v.x, v.y, v.z, v.w) end)(spline.Eval(s, ") + t + "))"),
                  "0 0 0 0")
            << t;
    // Knot times must be numbers on the line.
    EXPECT_NE(ErrorOf("spline.InsertKnot(s, 0/0, Vector(1, 1, 1))").find("finite number expected"), std::string::npos);
    EXPECT_EQ(Xyz("spline.Eval(s, 1)"), "2 4 0");
    // A Ren without a spline component.
    MakePlain("rock");
    EXPECT_EQ(Eval("spline.GetLength(rock)"), "0");
    EXPECT_EQ(Eval("spline.GetMinTime(rock) == nil"), "true");
    EXPECT_EQ(Eval("spline.InsertKnot(rock, 0, 5)"), "false") << "the knot is not read without a component";
    EXPECT_EQ(Eval("select('#', spline.FindClosestPoint(rock, Vector(0, 0, 0)))"), "2");
    EXPECT_EQ(Eval("select(2, spline.FindClosestPoint(rock, Vector(0, 0, 0))) == nil"), "true");
}

TEST_F(SystemModuleTest, FindClosestPointSamplesAHundredPointsUnlessToldAWholeNumberBetweenOneAndTenThousand)
{
    ASSERT_TRUE(Run("s = spline.Create('line') spline.InsertKnot(s, 0, Vector(0, 0, 0)) "
                    "spline.InsertKnot(s, 1, Vector(100, 0, 0)) target = spline.Eval(s, 0.99)"));
    const struct {
        const char* rate;
        double t;
    } cases[] = {
        {"", 0.99}, {", 12.7", 11.0 / 12.0}, {", 12", 11.0 / 12.0}, {", 0.5", 0.99},
        {", 0/0", 0.99}, {", 1e30", 0.99}, {", -3", 0.99}, {", 'x'", 0.99},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Number(std::string("select(2, spline.FindClosestPoint(s, target") + c.rate + "))"), c.t, 1e-4)
            << c.rate;
}

TEST_F(SystemModuleTest, SanimDrivesTracksOfTheSplinesItWasGiven)
{
    const RenID mover = MakePlain("mover");
    ASSERT_TRUE(Run("s = spline.Create('rail') spline.InsertKnot(s, 0, Vector(0, 0, 0)) spline.InsertKnot(s, 4, Vector(8, 0, 0))"));
    EXPECT_EQ(Eval("sanim.behavior.OSCILLATE .. ' ' .. sanim.behavior.LOOP .. ' ' .. sanim.behavior.PLAY"), "2 1 0");
    EXPECT_EQ(Eval("sanim.track.POSITION .. ' ' .. sanim.track.LOOKAT .. ' ' .. sanim.track.ALL"), "0 3 5");

    ASSERT_TRUE(Run("sanim.CreateLocationController(mover, s, s)"));
    SplineAnimComp* comp = gpSplineAnimManager->FindComp(mover);
    ASSERT_NE(comp, nullptr);
    ASSERT_TRUE(Run("sanim.Play(mover, sanim.track.ALL)"));
    EXPECT_TRUE(comp->mTracks[0].mPlaying);
    EXPECT_TRUE(comp->mTracks[3].mPlaying);
    EXPECT_FALSE(comp->mTracks[1].mPlaying) << "a track without a spline stays";
    EXPECT_EQ(Eval("sanim.GetTime(mover, sanim.track.ALL)"), "0");
    EXPECT_EQ(Eval("sanim.GetMaxTime(mover, 0)"), "4");
    ASSERT_TRUE(Run("sanim.SetSpeed(mover, 0, 2, 1)"));
    EXPECT_EQ(comp->mTracks[0].mSpeed, 2.0f);
    EXPECT_FALSE(comp->mTracks[0].mConstantSpeed) << "1 is not a boolean";
    ASSERT_TRUE(Run("sanim.SetSpeed(mover, 0, 3, true)"));
    EXPECT_TRUE(comp->mTracks[0].mConstantSpeed);
    EXPECT_NE(ErrorOf("sanim.SetTime(mover, 0, 0/0)").find("finite number expected"), std::string::npos);
    EXPECT_NE(ErrorOf("sanim.Play(nil)").find("bad argument #2"), std::string::npos) << "the track is read first";

    // A marker controller takes a spline only from a number; a handle means the Ren itself.
    ASSERT_TRUE(Run("m = spline.Create('marker') spline.InsertKnot(m, 0, Vector(0, 0, 0)) sanim.CreateMarkerController(m, s)"));
    lua_getglobal(L(), "m");
    const RenID markerRen = MorvekLua::ToRenID(L(), -1);
    lua_pop(L(), 1);
    SplineAnimComp* markerComp = gpSplineAnimManager->FindComp(markerRen);
    ASSERT_NE(markerComp, nullptr);
    for (int track = 0; track < 3; ++track)
        EXPECT_EQ(markerComp->mTracks[track].mSpline, markerRen) << track;
    EXPECT_TRUE(gpSplineManager->FindComp(markerRen)->mFollowsRen);
}

// attachment, breakable, social

TEST_F(SystemModuleTest, AttachmentsReportWhatTheirRowsSay)
{
    const RenID parent = MakePlain("parent");
    const RenID child = MakePlain("child", Vec4(1, 0, 0, 1));
    MakePlain("other", Vec4(2, 0, 0, 1));
    EXPECT_EQ(Eval("attachment.AttachInPlace(parent, child)"), "false");
    EXPECT_EQ(gpAttachmentManager->GetParent(child), parent) << "attached even so";
    EXPECT_EQ(Eval("attachment.GetAttachee(child) == parent"), "true");
    EXPECT_EQ(Eval("#attachment.GetAttachmentRens(parent)"), "1");
    EXPECT_EQ(Eval("attachment.AttachToPoint(parent, 'nowhere', other)"), "true");
    EXPECT_EQ(gpAttachmentManager->GetParent(RenID(0)), RenID(0));
    EXPECT_EQ(Eval("attachment.AddPoint(parent, 'hand', nil, Vector(0, 1, 0), 0, 90, 0)"), "true");
    EXPECT_EQ(Eval("attachment.AttachToPoint(parent, 'hand', other)"), "true");
    EXPECT_EQ(Eval("#attachment.GetAttachmentRens(parent)"), "2");
    EXPECT_EQ(Eval("attachment.Find(parent, 'other') == other"), "true");
    EXPECT_EQ(Eval("attachment.Detach(parent, other)"), "true");
    EXPECT_EQ(Eval("attachment.Detach(other, parent)"), "false") << "no component";
    EXPECT_EQ(Eval("attachment.AddPoint(nil, 'x', nil, 5)"), "false") << "the offset is read only for a live Ren";
    EXPECT_EQ(Eval("attachment.IsDMMAffector(parent)"), "false");
}

TEST_F(SystemModuleTest, AResetBreakableStaysDisabledUntilEnabled)
{
    const RenID vase = MakePlain("vase");
    gpBreakableManager->CreateBreakableComp(vase, BreakableSettings{});
    BreakableComp* comp = gpBreakableManager->GetBreakableComp(vase);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(Eval("breakable.IsBreakable(vase)"), "true");
    EXPECT_EQ(Eval("breakable.IsBreakable(nil)"), "false");
    EXPECT_TRUE(comp->IsEnabled());
    ASSERT_TRUE(Run("breakable.Break(vase)"));
    EXPECT_EQ(Eval("breakable.IsBroken(vase)"), "true");
    EXPECT_EQ(Eval("#breakable.GetPieces(vase)"), "0");
    ASSERT_TRUE(Run("breakable.Reset(vase)"));
    EXPECT_EQ(Eval("breakable.IsBroken(vase)"), "false");
    EXPECT_FALSE(comp->IsEnabled());
    ASSERT_TRUE(Run("breakable.Enable(vase)"));
    EXPECT_TRUE(comp->IsEnabled());
    ASSERT_TRUE(Run("breakable.Disable(vase)"));
    EXPECT_FALSE(comp->IsEnabled());
}

TEST_F(SystemModuleTest, FactionsFillSixteenSlotsAndKeepTheirIndices)
{
    EXPECT_EQ(Eval("social.AddFaction('Rebels') == social.AddFaction('Rebels')"), "true");
    EXPECT_EQ(Eval("social.GetFactionID('Rebels') == social.AddFaction('Rebels')"), "true");
    // The player's faction holds a slot from the start; the rest fill up.
    ASSERT_TRUE(Run("added = 0 for i = 1, 20 do if social.AddFaction('f' .. i) >= 0 then added = added + 1 end end"));
    EXPECT_EQ(Eval("added"), "14");
    EXPECT_EQ(Eval("social.AddFaction('one too many')"), "-1");
    EXPECT_EQ(Eval("social.AddFaction('Rebels') >= 0"), "true");
    EXPECT_EQ(Eval("social.targetPriority.Velkfighter .. ' ' .. social.targetPriority._Count"), "14 19");
}

TEST_F(SystemModuleTest, FactionStatesAndTheMembersOfARelationNearby)
{
    const RenID me = MakeAI("me");
    const RenID foe = MakeAI("foe", Vec4(3, 0, 0, 1));
    const RenID faraway = MakeAI("faraway", Vec4(30, 0, 0, 1));
    MakeAI("blank", Vec4(0, 0, 3, 1));
    ASSERT_TRUE(Run("for _, r in ipairs({me, foe, faraway, blank}) do social.Create(r) social.SetSocialFlags(r, 4) end "
                    "social.SetRenFaction(me, 'Blue') social.SetRenFaction(foe, 'Red') "
                    "social.SetRenFaction(faraway, 'Red') social.SetRenFaction(blank, 'Red') "
                    "social.SetSocialFlags(blank, 0)"));
    // Flags are a 32-bit word: -1 sets every bit, and a number past the
    // word is the caller's error rather than some other word.
    ASSERT_TRUE(Run("social.SetSocialFlags(faraway, 2^32 - 256) social.SetSocialFlags(faraway, -1)"));
    for (const char* past : {"2^32", "2^40", "-2^31 - 256", "0/0", "1/0"})
        EXPECT_NE(Eval(std::string("select(2, pcall(social.SetSocialFlags, faraway, ") + past + "))").find("bad argument #2"),
                  std::string::npos)
            << past;
    ASSERT_TRUE(Run("social.SetSocialFlags(faraway, 4)"));
    EXPECT_EQ(Eval("social.SetFactionState('Blue', 'Red', 'Friends')"), "false");
    EXPECT_EQ(Eval("social.SetFactionState('Blue', 'Ghosts', 'Allies')"), "true");
    EXPECT_EQ(gpSocialManager->GetRelation(me, foe), kRelationNeutral) << "nothing changed";
    ASSERT_TRUE(Run("social.SetAllAsEnemies()"));
    EXPECT_EQ(Eval("(function(t) return #t == 1 and t[1] == foe end)(social.GetAllInRadius(me, 'Enemies', 10, 5))"), "true");
    EXPECT_EQ(Eval("(function(t) return #t == 1 and t[1] == blank end)(social.GetAllInRadius(me, 'Neutral', 10, 5))"),
              "true")
        << "flags 0 count as neutral";
    EXPECT_EQ(Eval("social.GetAllInRadius(me, 'Strangers', 10, 5) == nil"), "true");
    EXPECT_EQ(Eval("#social.GetAllInRadius(nil, 'Enemies', 10, 5)"), "0");
    // Without a Ren of its own the query sees everyone as neutral.
    EXPECT_EQ(Eval("#social.GetAllInRadius(nil, 'Enemies', 10, 5, Vector(3, 0, 0))"), "0");
    EXPECT_EQ(Eval("#social.GetAllInRadius(nil, 'Neutral', 10, 5, Vector(3, 0, 0))"), "3");
    (void)faraway;

    EXPECT_EQ(Eval("social.GetRenFactionId(nil) == nil"), "true");
    MakePlain("rock");
    EXPECT_EQ(Eval("social.GetRenFactionId(rock) == nil"), "true");
    const int blue = gpSocialManager->GetSocialComp(me)->faction;
    for (const char* outside : {"16", "-1"}) {
        ASSERT_TRUE(Run(std::string("social.SetRenFactionId(me, ") + outside + ")"));
        EXPECT_EQ(gpSocialManager->GetSocialComp(me)->faction, blue) << outside;
    }
    for (const char* bad : {"1e30", "0/0", "'x'"}) {
        EXPECT_NE(ErrorOf(std::string("social.SetRenFactionId(me, ") + bad + ")").find("bad argument #2"), std::string::npos) << bad;
        EXPECT_EQ(gpSocialManager->GetSocialComp(me)->faction, blue) << bad;
    }
    ASSERT_TRUE(Run("social.SetRenFactionId(me, 15)"));
    EXPECT_EQ(Eval("social.GetRenFactionId(me)"), "15");
}

// camera

TEST_F(SystemModuleTest, CameraFollowsWithTheirTransitionsAndCutsWhenImmediate)
{
    GameCamera& camera = StartCamera();
    MakeAI("hero", Vec4(0, 0, 0, 1));
    const struct {
        const char* call;
        int transition;
    } cases[] = {
        {"camera.Follow(hero, false)", 1},
        {"camera.SmartFollow(hero, false)", 2},
        {"camera.Follow(hero, true)", 0},
        {"camera.SmartFollow(hero, true)", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(camera.Shared().meInterpolation, c.transition) << c.call;
        EXPECT_NEAR(camera.mEyeBlendTimer.Duration(), 0.4f, 1e-5f) << c.call;
    }
    EXPECT_EQ(Eval("camera.GetTargetMode()"), "");
    EXPECT_EQ(Eval("camera.GetOrbit(1) .. ' ' .. camera.GetPitch(1)"), "0 0");
    EXPECT_EQ(Eval("type(camera.GetPositionMode())"), "string");
}

TEST_F(SystemModuleTest, CameraScriptedShotsCutOrBlendAsTheirDurationsSay)
{
    GameCamera& camera = StartCamera();
    const struct {
        const char* call;
        int transition;
        float blend;
    } cases[] = {
        {"camera.SetPosFixed(Vector(1, 2, 3), false, 0)", 0, 0.0f},
        {"camera.SetPosFixed(Vector(1, 2, 3), false, 2)", 2, 2.0f},
        {"camera.SetPosFixed(Vector(1, 2, 3), true, 2)", 0, 2.0f},
        {"camera.SetPosFixed(Vector(1, 2, 3), false, 0/0)", 0, 0.0f},
        {"camera.SetTarget(Vector(4, 0, 4), false, 5)", 2, 0.4f},
        {"camera.SetTarget(Vector(4, 0, 4), false, 0)", 0, 0.4f},
        {"camera.InterpolateTo(Vector(1, 1, 1), -1)", 2, 0.0f},
        {"camera.InterpolateTo(Vector(1, 1, 1), 3, Vector(0, 0, 9))", 2, 3.0f},
        {"camera.SetTargetDirection(Vector(0, 0, 1), false)", 2, 0.4f},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(camera.Shared().meInterpolation, c.transition) << c.call;
        EXPECT_NEAR(camera.mEyeBlendTimer.Duration(), c.blend, 1e-5f) << c.call;
        EXPECT_EQ(camera.GetModeType(), int(GameCamera::kScripted)) << c.call;
    }
    ASSERT_TRUE(Run("camera.SetPosFixed(Vector(5, 6, 7), false, 1)"));
    EXPECT_EQ(camera.mScriptedState.mEyePosition.y, 6.0f);
    EXPECT_TRUE(camera.mScriptedState.mbDirectionMode) << "the look-at of the last shot stays";
    EXPECT_EQ(camera.mScriptedState.mTargetDirection.z, 1.0f);
    // A dead Ren as the eye changes nothing.
    ASSERT_TRUE(Run("camera.SetPosFixed(nil, false, 0)"));
    EXPECT_NEAR(camera.mEyeBlendTimer.Duration(), 1.0f, 1e-5f);

    camera.Shared().mfDistance = 6.0f;
    ASSERT_TRUE(Run("camera.SetFollowDist(-1)"));
    EXPECT_EQ(camera.Shared().mfDistance, 6.0f);
    EXPECT_EQ(camera.Shared().mfDistanceOverride, -1.0f);
    ASSERT_TRUE(Run("camera.SetFollowDist(9)"));
    EXPECT_EQ(camera.Shared().mfDistance, 9.0f);
    EXPECT_NE(ErrorOf("camera.SetFollowTargOffset(2.0)").find("Trying to get an invalid vector from lua."), std::string::npos);
    EXPECT_NE(ErrorOf("camera.SetFollowDist('far')").find("bad argument #1"), std::string::npos);
}

TEST_F(SystemModuleTest, ShakesTakeANewHandleEachTimeAndStoppingAnUnstartedOneDoesNothing)
{
    StartCamera();
    MakePlayer("pc");
    ASSERT_TRUE(Run("a = camera.StartShake(Vector(0, 0, 0), 'shake.small') b = camera.StartShake(pc, 'shake.small') "
                    "camera.StopShake(a + b + 100) camera.TriggerShake(nil, 'shake.small')"));
    EXPECT_EQ(Eval("type(a) == 'number' and a ~= b and a ~= -1 and b ~= -1"), "true");
    EXPECT_NE(ErrorOf("camera.StopShake(0/0)").find("bad argument #1"), std::string::npos);
    EXPECT_NE(ErrorOf("camera.StartShake(pc)").find("bad argument #2"), std::string::npos);
}

TEST_F(SystemModuleTest, TheEngineAndTheGameRegisterNoCameraNameTwice)
{
    int documented = 0;
    ASSERT_TRUE(Run("n = 0 for _ in pairs(camera['?']) do n = n + 1 end"));
    documented = std::stoi(Eval("n"));
    for (const MorvekLua::FunctionRecord& f : CameraScriptFunctions()) {
        lua_getglobal(L(), "camera");
        lua_getfield(L(), -1, f.name);
        EXPECT_EQ(lua_tocfunction(L(), -1), f.function) << f.name << " was replaced";
        lua_pop(L(), 2);
    }
    // The game's own free-fly and gravity-camera functions stand for the engine's.
    EXPECT_EQ(CameraScriptFunctions().size(), 29u);
    for (const char* name : {"SetFlyMode", "SetMoveSpeed", "SetStrafeSpeed", "SetPitchSpeed", "SetYawSpeed",
                             "SetGravityCamChange", "SetGravityCamInit", "SetGravityCamPOV"})
        EXPECT_EQ(Eval(std::string("type(camera.") + name + ")"), "function") << name;
    EXPECT_EQ(documented, 29 + 31) << "the engine's 29 and the game's 31, each once";
}

// Every function of the eight tables fed nothing, nils, the wrong types,
// NaN, huge numbers, 10,000-character names and real entities gives an
// argument or vector error or its failure value, never a crash.
TEST_F(SystemModuleTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsFailureValue)
{
    StartCamera();
    MakeAI("hero", Vec4(0, 0, 0, 1));
    MakeAI("other", Vec4(2, 0, 1, 1));
    MakePlayer("pc", Vec4(-2, 0, 0, 1));
    ASSERT_TRUE(Run("social.Create(hero) sp = spline.Create('sweep') spline.InsertKnot(sp, 0, Vector(0, 0, 0)) "
                    "spline.InsertKnot(sp, 1, Vector(1, 0, 0)) sanim.CreateLocationController(other, sp, sp)"));
    const std::string script = R"(
        local big = string.rep('x', 10000)
        local v = Vector(1, 2, 3)
        local m = location.GetTransform(hero)
        local function fill(a) local t = {} for i = 1, 14 do t[i] = a end return t end
        local sets = {
            {}, fill(nil), fill(big), fill({}), fill(true), fill(1.5), fill(-1), fill(1e30), fill(-1e30), fill(0/0),
            fill(v), fill(m), fill(hero), fill(sp), {hero, big, 1, 2}, {sp, 0/0, v, v, v, v}, {other, 5, 0/0},
            {other, 0, 1e30}, {sp, 2, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4}, {hero, other, 10, 5, v},
            {hero, 'Enemies', 1e30, 1e30}, {{hero, other, 5}, v}, {v, 1e30, 1e9}, {0, 'x', 'Linear', 'None', 1, 1},
        }
        checked, bad = 0, {}
        for _, name in ipairs({'audio', 'camera', 'location', 'spline', 'sanim', 'attachment', 'breakable', 'social'}) do
            local names = {}
            for f in pairs(_G[name]['?']) do table.insert(names, f) end
            table.sort(names)
            for _, f in ipairs(names) do
                local fn = _G[name][f]
                -- spline.Create makes a Ren each call: it runs once below.
                if type(fn) == 'function' and not (name == 'spline' and f == 'Create') then
                    for _, args in ipairs(sets) do
                        local ok, err = pcall(fn, unpack(args, 1, 14))
                        checked = checked + 1
                        err = tostring(err)
                        if not ok and not (string.find(err, 'bad argument', 1, true) or
                                           string.find(err, 'invalid vector', 1, true) or
                                           string.find(err, 'invalid matrix', 1, true)) then
                            table.insert(bad, name .. '.' .. f .. ': ' .. err)
                        end
                    end
                end
            end
        end
        for _, arg in ipairs({big, 5}) do
            local ok, err = pcall(spline.Create, arg)
            if not ok then table.insert(bad, 'spline.Create: ' .. tostring(err)) end
        end
        if pcall(spline.Create) then table.insert(bad, 'spline.Create without a name made a spline') end
        bad = table.concat(bad, '\n')
    )";
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GT(std::stoi(Eval("checked")), 24 * 150);
}

} // namespace SystemModuleTesting
