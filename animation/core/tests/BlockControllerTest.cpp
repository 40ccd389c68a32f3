/*
 * Tests how a controller moves its position U through a block: how time becomes U and root motion,
 * which events fire and in what order, when blend weights are asked for again, and that work done
 * through a task list gives the same result. A test first makes its events and may alter them,
 * then Start hands them to the block, binds it and makes the controller. The recorder notes each
 * fired event as a letter, so the firing order can be compared with a string.
 */
#include "animation/core/BlockController.h"
#include "animation/core/BlockConnection.h"
#include "animation/core/Cursor.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/tests/BlockTestSupport.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <map>
#include <string>

namespace {

using namespace BlockTest;
using PoseTest::Move;
using PoseTest::SameTransform;

struct Recorder : BlockEventCallback {
    bool DoCallback(BlockEvent const& event, BlockController& controller) override
    {
        // at() throws for an event that has no letter, so a stray event fails the test instead of
        // passing unnoticed.
        fired += names.at(&event);
        us.push_back(controller.GetU());
        return true;
    }
    std::map<const BlockEvent*, char> names;
    std::string fired;
    std::vector<float> us;
};

// Clips of 1 s and 2 s under the curve that plays both through U 0 to 1.
class BlockControllerTest : public BlockFixture {
protected:
    void SetUp() override
    {
        BlockFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(AddClip("short", 1.0));
        ASSERT_NO_FATAL_FAILURE(AddClip("long", 2.0));
        // Two control points with one value per clip: at U 0 both clips are at 0 s, at U 1 the
        // short one is at 1 s and the long one at 2 s.
        SetCurve({0, 0, 1, 2}, 2);
        // The options outlive the test, so the old value is kept for TearDown. With snapping off,
        // an event's exact U decides when it fires.
        mSnap = GetAnimSystemOptions().mSnapEventsToFrameBoundaries;
        GetAnimSystemOptions().mSnapEventsToFrameBoundaries = false;
    }
    void TearDown() override
    {
        GetAnimSystemOptions().mSnapEventsToFrameBoundaries = mSnap;
        // The controller refers to the block and the skeleton of the base fixture, so it goes
        // first.
        mController.reset();
        BlockFixture::TearDown();
    }
    // Makes an event and notes its letter. The block receives it in Start, so further changes,
    // such as a window type, belong before that call.
    BlockEvent* Event(char name, float u, int trigger)
    {
        BlockEvent* e = NewEvent();
        e->SetEventU(u);
        e->Block()->mTriggerType = trigger;
        mRecorder.names[e] = name;
        mEvents.push_back(e);
        return e;
    }
    void Start(float u = 0.0f)
    {
        // The order matters: the events go into the block before it is bound, and the controller
        // is made on the bound block and has its callback before it is given a start.
        SetEvents(mEvents);
        mBlock->Bind();
        mController = std::make_unique<BlockController>(*mBlock, mRig.skeleton.get(), BlockController::NextSerial());
        mController->SetEventCallback(&mRecorder);
        mController->SetStartTime(u);
    }
    void Step(float dt) { ASSERT_TRUE(mController->Update(dt)); }

    bool mSnap = true;
    Recorder mRecorder;
    std::vector<BlockEvent*> mEvents;
    std::unique_ptr<BlockController> mController;
};

TEST_F(BlockControllerTest, UFollowsTheCurveAndYieldsRootMotion)
{
    Start();
    Step(0.25f);
    EXPECT_NEAR(mController->GetU(), 0.25f, 1e-5f);
    VintraMath::TQPair motion;
    mController->GetRootMotion(motion);
    EXPECT_TRUE(SameTransform(motion, Move(0.25f, 0, 0)));
    ASSERT_NE(mController->GetCursorForAnim(0), nullptr);
    EXPECT_NEAR(mController->GetCursorForAnim(0)->GetTime(), 0.25f, 1e-5f);
    EXPECT_EQ(mController->GetCursorForAnim(1), nullptr);
    // Matches what is left to play: 1 s less the 0.25 s already done.
    EXPECT_NEAR(mController->GetWarpedDuration(), 0.75f, 1e-5f);

    // The 2 s clip alone moves through the curve at half the rate.
    mController->SetAnimWeight(0, 0.0f);
    mController->SetAnimWeight(1, 1.0f);
    Step(0.5f);
    // Half a second of the 2 s clip is 0.25 of U, which takes U from 0.25 to 0.5, and there the
    // curve puts the clip at 1 s.
    EXPECT_NEAR(mController->GetU(), 0.5f, 1e-5f);
    EXPECT_NEAR(mController->GetCursorForAnim(1)->GetTime(), 1.0f, 1e-5f);
    EXPECT_EQ(mController->GetAnimWeight(0), 0.0f);   // its cursor stays until a restart
    EXPECT_EQ(mController->GetCursorCount(), 2);
}

TEST_F(BlockControllerTest, AnEventAtFrameFifteenFiresOnceAtHalfway)
{
    // Frame 15 at 30 frames a second is U 0.5, which lies between the ends of the first two steps,
    // 0.4 and 0.6.
    Event('A', 15.0f / 30.0f, kTriggerOnce);
    Start();
    Step(0.4f);
    EXPECT_EQ(mRecorder.fired, "");
    Step(0.2f);
    EXPECT_EQ(mRecorder.fired, "A");
    Step(0.2f);
    mController->FireEventsBetween(0.0f, 0.9f);  // a second pass over its U
    EXPECT_EQ(mRecorder.fired, "A");
}

TEST_F(BlockControllerTest, AnEventExactlyAtTheTargetFiresOneJustBeyondDoesNot)
{
    Event('A', 0.5f, kTriggerOnce);
    // Floats just above 0.5 are about 6e-8 apart, so this sum doesn't round back to 0.5 and B
    // truly lies past the target.
    Event('B', 0.5f + 2e-7f, kTriggerOnce);
    Start();
    mController->FireEventsBetween(0.0f, 0.5f);
    EXPECT_EQ(mRecorder.fired, "A");
}

TEST_F(BlockControllerTest, EachLoopEventsFireOncePerLoopOfAnEndlessBlock)
{
    // A loop count of -1 makes the block endless, so U wraps round instead of stopping at 1.
    mBlock->Def()->mLoopCount = -1;
    Event('L', 0.5f, kTriggerEachLoop);
    Start();
    for (int i = 0; i < 8; ++i)
        Step(0.25f);  // two whole loops
    EXPECT_EQ(mRecorder.fired, "LL");
    Step(0.6f);
    // The third loop has run to U 0.6 and has passed the event once more.
    EXPECT_EQ(mRecorder.fired, "LLL");
}

TEST_F(BlockControllerTest, SnappingFiresUpToHalfAStepEarly)
{
    GetAnimSystemOptions().mSnapEventsToFrameBoundaries = true;
    Event('A', 0.34f, kTriggerOnce);   // within half a step of 0.3
    Event('B', 0.46f, kTriggerOnce);   // beyond it
    Start();
    // Each step moves U by 0.1, so events fire up to 0.05 ahead. At U 0.2 the reach is 0.25 and
    // nothing fires; at 0.3 it is 0.35, which takes in A but not B.
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(mRecorder.fired, "");
    Step(0.1f);
    EXPECT_NEAR(mController->GetU(), 0.3f, 1e-5f);
    EXPECT_EQ(mRecorder.fired, "A");
}

TEST_F(BlockControllerTest, AnEndReachedBeforeItsBeginFiresTheBeginFirst)
{
    BlockEvent* begin = Event('B', 0.3f, kTriggerOnce);
    BlockEvent* end = Event('E', 0.2f, kTriggerOnce);
    begin->Block()->mWindowType = kWindowPreBegin;
    end->Block()->mWindowType = kWindowPreEnd;
    Start();
    ASSERT_EQ(end->GetPair(), begin);
    // The step ends at U 0.25, past the end event at 0.2 but short of its begin at 0.3. Firing the
    // end brings the begin forward, so a listener sees the window open before it closes.
    Step(0.25f);
    EXPECT_EQ(mRecorder.fired, "BE");
}

TEST_F(BlockControllerTest, StartAndEndEventsFollowTheirFlags)
{
    BlockEvent* onBegin = Event('S', 0.1f, kTriggerOnce);
    onBegin->Block()->mIsOnBegin = 1;
    BlockEvent* onEnd = Event('X', 0.9f, kTriggerOnce);
    onEnd->Block()->mIsOnEnd = 1;
    Event('N', 0.8f, kTriggerOnce);
    Start(0.5f);
    // The flag decides here and not U: S at 0.1 lies before the start at 0.5 and fires, while N
    // has neither flag and stays out of both calls.
    mController->FireStartEvents();
    EXPECT_EQ(mRecorder.fired, "S");
    mController->FireEndEvents();
    EXPECT_EQ(mRecorder.fired, "SX");
    mController->SetEventsEnabled(false);
    mController->FireEndEvents();
    EXPECT_EQ(mRecorder.fired, "SX");
}

TEST_F(BlockControllerTest, ARestartBeforeAdvancingKeepsEventsAndCursors)
{
    Event('A', 0.5f, kTriggerOnce);
    Start();
    // A step of zero makes the cursor without moving U, so the controller has not advanced yet and
    // the restart below can keep what it has.
    Step(0.0f);
    ASSERT_EQ(mController->GetCursorCount(), 1);
    Cursor* cursor = mController->GetCursorForAnim(0);
    mController->SetStartTime(0.0f);
    EXPECT_EQ(mController->GetCursorForAnim(0), cursor);
    Step(0.6f);
    mController->SetStartTime(0.0f);   // after advancing: events refilled, cursors rebuilt
    // The step of 0.6 had fired A, and the restart makes it pending again.
    EXPECT_EQ(mController->EventsRemaining().size(), 1u);
    EXPECT_EQ(mController->GetCursorCount(), 0);
}

TEST_F(BlockControllerTest, ANullCallbackInstallsTheDoNothingOne)
{
    Event('A', 0.1f, kTriggerOnce);
    Start();
    mController->SetEventCallback(nullptr);
    Step(0.2f);
    EXPECT_EQ(mRecorder.fired, "");
    EXPECT_EQ(mController->EventsRemaining().size(), 0u);   // fired all the same
}

TEST_F(BlockControllerTest, ABlockWithoutAnimationsCompletesAtOnce)
{
    Block empty("DT_RANIM_BLOCK");
    BlockController controller(empty, mRig.skeleton.get(), 1);
    controller.SetStartTime(0.0f);
    // True means that the update is finished, not that anything was played; the task list test
    // repeats the call until it gets this answer.
    EXPECT_TRUE(controller.Update(0.1f));
    EXPECT_EQ(controller.GetCursorCount(), 0);
}

// Counts the times it is asked for weights; gives all weight to animation 1.
class CountingMap : public ParamMap {
public:
    using ParamMap::ParamMap;
    // Mutable because the weights are computed in a const method, which still has to count its
    // calls.
    mutable int queries = 0;

protected:
    // Block is written with its namespace because inside this class the bare name finds the
    // inherited accessor Block().
    void ComputeBlendWeights(Morvek::Animation::Block const&, float, Params const&, BlendSet& set) const override
    {
        ++queries;
        set.Clear();
        set.Add(1, 1.0f);
    }
};

class BlockControllerParamsTest : public BlockControllerTest {
protected:
    void SetUp() override
    {
        BlockControllerTest::SetUp();
        RegisterParams(GetParamRegistry(), "SpeedAngleParams", "Speed, Angle", &mPrototype);
        mBlock->Def()->mParamType = int32_t(mPrototype.GetTypeId());
        // The map's type is the abstract one, which no callback of the
        // library's deletes; the block hands its map to this one when it goes.
        Def::RegisterDefCallbacks<DefRAnimParamMap, CountingMap>("DT_RANIM_PARAM_MAP");
        mMap = new CountingMap("DT_RANIM_PARAM_MAP");
        mMap->Block()->mParamType = int32_t(mPrototype.GetTypeId());
        // The block owns the map from here on; mMap remains only for reading the count.
        mBlock->SetParamMap(mMap);
    }
    static inline SpeedAngleParams mPrototype;   // the process registry keeps the first one it is given
    CountingMap* mMap = nullptr;
};

TEST_F(BlockControllerParamsTest, EqualParametersCauseNoNewWeightQuery)
{
    Start();
    ASSERT_NE(mController->GetParams(), nullptr);
    SpeedAngleParams params;
    params.SetValue(0, 2.0f);
    mController->SetParams(params);
    Step(0.1f);
    EXPECT_EQ(mMap->queries, 1);
    EXPECT_EQ(mController->GetBlendSet().WeightOf(1), 1.0f);
    mController->SetParams(params);
    Step(0.1f);
    // Setting equal values again doesn't count as a change, so the weights of the first query are
    // used again.
    EXPECT_EQ(mMap->queries, 1);
    params.SetValue(1, 0.5f);
    mController->SetParams(params);
    Step(0.1f);
    EXPECT_EQ(mMap->queries, 2);

    AngleParams other;
    mController->SetParams(other);   // another kind: ignored
    mController->SetParam(7, 1.0f);  // outside the values: ignored
    mController->SetParam(-1, 1.0f);
    // The last step has taken in the earlier change, so a true answer here could come only from
    // one of the ignored calls.
    EXPECT_FALSE(mController->ParamsChanged());
    mController->SetParam(1, 0.25f);
    EXPECT_TRUE(mController->ParamsChanged());
    EXPECT_EQ(mController->GetParams()->GetValue(1), 0.25f);
}

TEST_F(BlockControllerTest, ATaskListGivesTheDirectResult)
{
    mBlock->Def()->mLoopCount = -1;
    Start();
    // Updated without a task list, this one is the reference. Both controllers share the block,
    // the start and the weights, so their results can differ only through the way they are
    // evaluated.
    BlockController direct(*mBlock, mRig.skeleton.get(), BlockController::NextSerial());
    direct.SetStartTime(0.0f);
    direct.SetAnimWeight(0, 0.5f);
    direct.SetAnimWeight(1, 0.5f);
    mController->SetAnimWeight(0, 0.5f);
    mController->SetAnimWeight(1, 0.5f);
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(direct.Update(0.3f));
        jov::TaskBuilder words(8192);
        int calls = 0;
        bool done = false;
        float dt = 0.3f;
        // The limit of four calls makes a controller that doesn't finish fail the assertion after
        // the loop instead of hanging the test.
        while (!done && calls < 4) {
            jov::TaskList list(64);
            // With a list the call may only queue its work and return false; it then has to be
            // repeated once that work is done.
            done = mController->Update(dt, &words, &list);
            ++calls;
            // The queued work has to finish before the next Update, and before the builder is
            // rewound and its memory used again.
            TaskTest::DrainOnWorkers(list, 2);
            words.Rewind();
        }
        ASSERT_TRUE(done);
        EXPECT_GE(calls, 2);   // the evaluation went to the list
        EXPECT_NEAR(mController->GetU(), direct.GetU(), 1e-6f) << frame;
        VintraMath::TQPair a, b;
        mController->GetRootMotion(a);
        direct.GetRootMotion(b);
        EXPECT_TRUE(SameTransform(a, b, 1e-6f)) << frame;
    }
}

} // namespace
