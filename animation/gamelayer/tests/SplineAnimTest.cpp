// Spline animation: tracks advancing along splines, their ends, cues, nodes
// and end messages, over recording stand-ins for audio and messages.

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenHooks.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The component manager reads this through the frameTime pointer, so assigning to it between
// thinks changes the step of the next one.
float gDt = 0.5f;
// One shared log for cues, nodes and end messages, so comparing the whole vector checks their
// order across services as well as their number.
std::vector<std::string> gCalls;
Vec4 gPlayer;
bool gHasPlayer = false;
RenID gDestroyAtEnd = kNoRen;

class SplineAnimTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        gDt = 0.5f;
        gCalls.clear();
        gHasPlayer = false;
        gDestroyAtEnd = kNoRen;
        gpSplineManager = new SplineManager;
        gpSplineAnimManager = new SplineAnimManager;
        // Both steps look the manager up through its global when an entity is destroyed, so
        // RenDestroy inside a test also removes the entity's spline and animation components.
        SetRenDestroyStep(RenDestroyStep::SplineManager, [](RenID ren) { gpSplineManager->DestroyComp(ren); });
        SetRenDestroyStep(RenDestroyStep::SplineAnimManager, [](RenID ren) { gpSplineAnimManager->DestroyComp(ren); });
        ResetSplineAnimServices();
        SplineAnimServices& s = GetSplineAnimServices();
        s.frameTime = &gDt;
        s.hasAudio = [](RenID) { return true; };
        s.startCue = [](RenID, int32_t cue) { gCalls.push_back("start " + std::to_string(cue)); };
        s.stopCue = [](RenID, int32_t cue) { gCalls.push_back("stop " + std::to_string(cue)); };
        s.fadeOutCue = [](RenID, int32_t cue, float) { gCalls.push_back("fade " + std::to_string(cue)); };
        // The comma expression writes the position first and then returns gHasPlayer, so the
        // position is filled in even when the answer is that there is no player.
        s.playerPosition = [](Vec4& out) { return out = gPlayer, gHasPlayer; };
        s.runNode = [](void* node, RenID) { gCalls.push_back("node " + std::string(static_cast<const char*>(node))); };
        s.registerDetachHandlers = [](RenID) { return true; };
        // The message is logged before the owner is destroyed, and the destroy happens while that
        // owner's think is still on the stack.
        s.sendSplineEnd = [](RenID ren, int32_t track, int32_t behavior) {
            gCalls.push_back("end " + std::to_string(track) + " " + std::to_string(behavior));
            if (ren == gDestroyAtEnd)
                RenDestroy(ren);
        };
    }
    void TearDown() override
    {
        delete gpSplineAnimManager;
        gpSplineAnimManager = nullptr;
        delete gpSplineManager;
        gpSplineManager = nullptr;
        ResetSplineAnimServices();
        LocationFixture::TearDown();
    }
    // A straight path along x over [0, 2]: x = t.
    RenID Path()
    {
        Ren* ren = Place("path", 0, 0, 0);
        SplineComp* spline = gpSplineManager->GetOrCreateComp(ren->renID);
        // With following off, the knots keep the coordinates given here, wherever the path's
        // entity is placed.
        spline->mFollowsRen = false;
        spline->InsertKnot(0, Vec4(0, 0, 0));
        spline->InsertKnot(2, Vec4(2, 0, 0));
        return ren->renID;
    }
    // Only track 0 gets a spline. The three cue numbers differ, so a log line tells which cue was
    // meant.
    SplineAnimComp* Mover(RenID path)
    {
        Ren* ren = Place("mover", 0, 5, 0);
        SplineAnimComp* comp = gpSplineAnimManager->GetOrCreateComp(ren->renID);
        comp->SetTrackSpline(0, path);
        comp->SetController(&SplineAnimComp::LocationController);
        comp->mStartCue = 1, comp->mMoveCue = 2, comp->mEndCue = 3;
        return comp;
    }
    // Reads the entity's own location and not the component's time, so it checks what the
    // controller wrote to the entity.
    static float X(const SplineAnimComp* comp) { return RenGetRecord(comp->renID)->location->Position().x; }
};

TEST_F(SplineAnimTest, PlayStopsOnceAtTheEndWithItsCuesAndOneMessage)
{
    SplineAnimComp* comp = Mover(Path());
    comp->Play(0, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"start 1", "start 2"}));
    EXPECT_FLOAT_EQ(X(comp), 0.0f);  // snapped to the start
    gCalls.clear();
    // Four steps of 0.5 at speed 1 bring the time to exactly 2.0. The end test is strict, so the
    // last knot still counts as inside.
    for (int frame = 0; frame < 4; ++frame)
        gpSplineAnimManager->ThinkAll();
    EXPECT_TRUE(comp->mTracks[0].mPlaying);  // exactly at 2: still inside
    EXPECT_FLOAT_EQ(X(comp), 2.0f);
    EXPECT_TRUE(gCalls.empty());
    // The first of these thinks reaches 2.5 and ends the track. The other two must add nothing,
    // which is how a repeated end message would show up.
    for (int frame = 0; frame < 3; ++frame)
        gpSplineAnimManager->ThinkAll();
    EXPECT_FALSE(comp->mTracks[0].mPlaying);
    EXPECT_FLOAT_EQ(comp->GetTime(0), 2.5f);  // left beyond the range
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fade 2", "start 3", "end 0 0"}));
}

TEST_F(SplineAnimTest, LoopWrapsAndOscillateTurnsAtEachEnd)
{
    // A wrap lands on the opposite end and drops the overshoot: forwards by 1.5, the time goes
    // 1.5, then 3 becomes 0. Oscillating clamps instead and flips the speed: 3 becomes 2 with
    // speed -1, and later -1 becomes 0 with speed 1. Each wrap or turn sends one end message, and
    // the track goes on playing.
    struct Row {
        const char* what;
        int behavior;
        float speed, dt;
        std::vector<float> times;   // after each think
        std::vector<float> speeds;
        int messages;
    } rows[] = {
        {"loop backwards", SplineAnimComp::kLoop, -1, 0.5f, {2, 1.5f, 1, 0.5f, 0, 2}, {-1, -1, -1, -1, -1, -1}, 2},
        {"loop forwards", SplineAnimComp::kLoop, 1, 1.5f, {1.5f, 0, 1.5f}, {1, 1, 1}, 1},
        {"oscillate", SplineAnimComp::kOscillate, 1, 1.5f, {1.5f, 2, 0.5f, 0, 1.5f}, {1, -1, -1, 1, 1}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gCalls.clear();
        gDt = row.dt;
        SplineAnimComp* comp = Mover(Path());
        comp->SetTrackSpeed(0, row.speed, false);
        if (row.behavior == SplineAnimComp::kLoop)
            comp->Loop(0);
        else
            comp->Oscillate(0);
        std::vector<float> times, speeds;
        for (size_t i = 0; i < row.times.size(); ++i) {
            ASSERT_TRUE(comp->Think());
            times.push_back(comp->GetTime(0));
            speeds.push_back(comp->mTracks[0].mSpeed);
        }
        // The exact comparison holds because each time is a multiple of 0.5, which a float stores
        // without rounding.
        EXPECT_EQ(times, row.times);
        EXPECT_EQ(speeds, row.speeds);
        const std::string end = "end 0 " + std::to_string(row.behavior);
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), end), row.messages);
        EXPECT_TRUE(comp->mTracks[0].mPlaying);
        RenDestroy(comp->renID);
    }
}

TEST_F(SplineAnimTest, SpeedZeroFreezesATrackAndATimeOutsideTheRangeEndsItNextThink)
{
    // Static, because the spline keeps only the pointer and the callback reads the text during
    // later thinks. The cast is needed as the field is not const, but the text is only read.
    static const char node[] = "halfway";
    const RenID path = Path();
    gpSplineManager->FindComp(path)->mMcGuffinNodes.push_back(SplineMcGuffinNode{1.0f, const_cast<char*>(node)});
    SplineAnimComp* comp = Mover(path);
    comp->Play(0, 0);
    comp->SetTrackSpeed(0, 0, false);
    comp->SetTime(0, 5);  // far outside, but frozen
    gCalls.clear();
    for (int frame = 0; frame < 3; ++frame)
        gpSplineAnimManager->ThinkAll();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(comp->GetTime(0), 5.0f);
    EXPECT_FALSE(comp->mTeleported);  // reported on the first think

    comp->SetTrackSpeed(0, 1, false);
    // One step takes -3 to -2.5, still below the range, so the track ends although it was moving
    // towards the first knot.
    comp->SetTime(0, -3);
    gpSplineAnimManager->ThinkAll();
    EXPECT_FALSE(comp->mTracks[0].mPlaying);
    EXPECT_EQ(gCalls.back(), "end 0 0");

    // Nodes fire once as the track passes them, and again after a new start.
    gCalls.clear();
    comp->Play(0, 0);
    // The times are 0.5, 1, 1.5, 2 and 2.5, so the node at 1 runs once and the track ends. After
    // the second Play, three thinks reach 1.5 and run it once more.
    for (int frame = 0; frame < 5; ++frame)
        gpSplineAnimManager->ThinkAll();
    comp->Play(0, 0);
    for (int frame = 0; frame < 3; ++frame)
        gpSplineAnimManager->ThinkAll();
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "node halfway"), 2);
}

TEST_F(SplineAnimTest, ThePassbyCueWaitsUntilThePlayerIsBeyondTheRadiusAgain)
{
    SplineAnimComp* comp = Mover(Path());
    comp->mPassbyCue = 9;
    comp->mPassbyRadius = 2.0f;
    comp->Loop(0);
    gDt = 0.0001f;  // the mover stays near the start
    gHasPlayer = true;
    // The cue plays at 1, inside the radius of 2. At 2.3 the player is outside, yet the cue is not
    // armed again; at 2.5 it is. The margin beyond the radius keeps a player at its edge from
    // setting the cue off repeatedly, and 1.9 then gives the second play.
    struct Step {
        float distance;
        bool played;
    } steps[] = {{5, false}, {1, true}, {1.5f, true}, {2.3f, true}, {2.5f, false}, {1.9f, true}};
    int plays = 0;
    for (const Step& step : steps) {
        gCalls.clear();
        // The player is placed relative to the mover's current position, so the distance holds
        // although the mover creeps forward each frame.
        const Vec4& at = RenGetRecord(comp->renID)->location->Position();
        gPlayer = Vec4(at.x, at.y + step.distance, at.z);
        gpSplineAnimManager->ThinkAll();
        plays += int(std::count(gCalls.begin(), gCalls.end(), "start 9"));
        EXPECT_EQ(comp->mPassbyPlayed, step.played) << step.distance;
    }
    EXPECT_EQ(plays, 2);
}

TEST_F(SplineAnimTest, AHandlerThatDestroysTheOwnerAtTheEndMessageEndsTheThinkCleanly)
{
    const RenID path = Path();
    SplineAnimComp* first = Mover(path);
    SplineAnimComp* second = Mover(path);
    // The ids are copied now because the first component no longer exists after ThinkAll, and
    // reading its renID then would touch freed storage.
    const RenID firstId = first->renID, secondId = second->renID;
    first->Play(0, 0);
    second->Play(0, 0);
    gDestroyAtEnd = firstId;
    // A single step of 3 passes the end at 2, so both tracks end within the same ThinkAll.
    gDt = 3.0f;
    gCalls.clear();
    gpSplineAnimManager->ThinkAll();
    EXPECT_FALSE(RenIsValid(firstId));
    EXPECT_EQ(gpSplineAnimManager->FindComp(firstId), nullptr);
    ASSERT_NE(gpSplineAnimManager->FindComp(secondId), nullptr);
    EXPECT_FALSE(gpSplineAnimManager->FindComp(secondId)->mTracks[0].mPlaying);  // the other one still thought
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "end 0 0"), 2);
}

TEST_F(SplineAnimTest, StopPutsTheEntityBackAtTheStartAndPauseLeavesIt)
{
    SplineAnimComp* comp = Mover(Path());
    comp->Play(SplineAnimComp::kAllTracks, 0);
    gpSplineAnimManager->ThinkAll();
    gpSplineAnimManager->ThinkAll();
    // Two steps have brought the time to 1. The think after the pause leaves it there, and
    // Continue resumes from 1 to reach 1.5, not from the start.
    comp->Pause(0);
    gpSplineAnimManager->ThinkAll();
    EXPECT_FLOAT_EQ(X(comp), 1.0f);
    comp->Continue(0);
    gpSplineAnimManager->ThinkAll();
    EXPECT_FLOAT_EQ(X(comp), 1.5f);
    comp->Stop(0);
    EXPECT_FLOAT_EQ(comp->GetTime(0), 0.0f);
    EXPECT_FALSE(comp->mTracks[0].mPlaying);
    // A track number that does not exist reads as time 0, and setting a speed through an unknown
    // selector leaves track 0 at its default of 1.
    EXPECT_EQ(comp->GetTime(7), 0.0f);  // no such track
    comp->SetTrackSpeed(9, 4, false);   // no such selector
    EXPECT_EQ(comp->mTracks[0].mSpeed, 1.0f);
}

} // namespace
