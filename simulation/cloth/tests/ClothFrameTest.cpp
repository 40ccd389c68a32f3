// The cloth frame on the real scheduler: one task per stepped piece whose
// programs run in order on a worker, the completion counters, the clamped
// step, the blend-in, the override-mode reset, and a full task list.

#include "simulation/cloth/ClothTaskPrograms.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <iterator>
#include <vector>

namespace {

using cloth_test::Grid;
using Morvek::ClothPiece;

// What the programs report, from whichever worker runs them.
struct ProgramRun {
    const ClothPiece* piece;
    uint32_t nameCrc;
    std::thread::id worker;
    float tweakSeen;  // the draw-position program's copy of the binding tweak
};
// Workers append to the list while the test thread may empty it, so both go through this lock.
std::mutex gRunsLock;
std::vector<ProgramRun> gRuns;

// Called on the worker that runs the program. The input has a different type for each program, so
// it is cast only when the name matches the draw-position program; the other runs keep -2, a value
// the blend-in never takes.
void RecordRun(const ClothPiece* piece, uint32_t nameCrc, const void* input)
{
    float tweak = -2.0f;
    if (nameCrc == Morvek::ClothPrepDrawPosSched::Runtime::GetNameCrc() && input)
        tweak = static_cast<const Morvek::ClothDrawPosParams*>(input)->mBindingSkinningTweakValue;
    std::lock_guard<std::mutex> hold(gRunsLock);
    gRuns.push_back({piece, nameCrc, std::this_thread::get_id(), tweak});
}

// The expected order within one task. The second entry is the skinning post program, which the
// order test removes by its position after a piece's first frame.
const char* const kProgramOrder[14] = {
    "ClothSkinPartSched",      "ClothSkinPartPostSched",  "ClothSimPrepSched",     "ClothSimSched",
    "ClothSCollideSched",      "ClothSelfCollidePostSched", "ClothCollidePrepSched", "ClothCollideSched",
    "ClothIntegratePrepSched", "ClothIntegrateSched",     "ClothIntegratePostSched", "ClothRopeEnforceSched",
    "ClothPrepDrawPosSched",   "ClothCalcNormsSched"};

class ClothFrameTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        ClothRoom::SetUp();
        ASSERT_TRUE(jov::Scheduler::IsCreated());
        // The list can be cleared without the lock because the recorder is installed only on the
        // next line.
        gRuns.clear();
        Morvek::SetClothProgramRunRecorder(RecordRun);
    }
    void TearDown() override
    {
        // The wait comes first, so that no worker is still reporting when the recorder is removed.
        if (manager)
            manager->FinishFrame();
        Morvek::SetClothProgramRunRecorder(nullptr);
        ClothRoom::TearDown();
    }
    // count pieces over one grid, set up.
    // Self-collision and body collision on, so that every stage appends its programs.
    void SetUpPieces(size_t count, const std::string& fields = "")
    {
        UseMeshes({Grid(4, 4, {1.0f, 0.5f})});
        std::vector<Def::BlockHandle> list(
            count, Definition("<mUsesSelfCollision>1</mUsesSelfCollision>"
                              "<mBodyAccurateRepulsionsOn>1</mBodyAccurateRepulsionsOn>" + fields));
        Cloth(list);
        manager->PrepareRender();
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(Piece(i) && Piece(i)->mSetUp) << i;
    }
    // Swapping empties the shared list, so a call returns the runs since the previous call. It
    // gives a full frame only after FinishFrame has waited for the tasks.
    std::vector<ProgramRun> Runs()
    {
        std::lock_guard<std::mutex> hold(gRunsLock);
        std::vector<ProgramRun> out;
        out.swap(gRuns);
        return out;
    }
};

// The skinning post program runs in a piece's first frame only.
TEST_F(ClothFrameTest, EachSteppedPieceRunsItsFourteenProgramsInOrderOnOneWorker)
{
    SetUpPieces(3);
    for (int frame = 0; frame < 3; ++frame) {
        Frame(1.0f / 30.0f);
        manager->FinishFrame();  // the next frame's wait
        const std::vector<ProgramRun> runs = Runs();
        // Tasks of different pieces interleave in the shared list, but the runs of one piece keep
        // their order. Grouping by piece makes that order comparable.
        std::map<const ClothPiece*, std::vector<const ProgramRun*>> byPiece;
        for (const ProgramRun& run : runs)
            byPiece[run.piece].push_back(&run);
        ASSERT_EQ(byPiece.size(), 3u) << "frame " << frame;
        for (auto& [piece, list] : byPiece) {
            std::vector<const char*> order(std::begin(kProgramOrder), std::end(kProgramOrder));
            if (frame > 0)
                order.erase(order.begin() + 1);
            // This one is fatal because the loop below indexes the piece's list by the expected
            // order.
            ASSERT_EQ(list.size(), order.size()) << "one task of fourteen programs per piece, then thirteen";
            for (size_t i = 0; i < order.size(); ++i) {
                EXPECT_EQ(list[i]->nameCrc, NameCrc(order[i])) << order[i];
                EXPECT_EQ(list[i]->worker, list[0]->worker) << "one task runs on one worker";
            }
            // The programs must not run on the test thread, which would hide missing
            // synchronisation.
            EXPECT_NE(list[0]->worker, std::this_thread::get_id());
            // Counters that programs count down must be back at 0 once the frame is finished.
            // Counter 7 keeps the 1 it was armed with, as no program counts it down.
            for (uint32_t c = 1; c <= 6; ++c)
                EXPECT_EQ(piece->mStageCounters[c], 0u) << "counter " << c;
            EXPECT_EQ(piece->mStageCounters[0], 0u);
            EXPECT_EQ(piece->mStageCounters[7], 1u) << "armed, named by no program";
        }
    }
}

// A step of 0.05 is cut to 0.04. A step of 1e-5 is stored as it is and raises the update count,
// but no program runs for it. The first case has fourteen runs because it is the piece's first
// frame.
TEST_F(ClothFrameTest, TheStepIsClampedAndATinyStepPushesNothingButStillCounts)
{
    SetUpPieces(1);
    ClothPiece* piece = Piece();
    struct Case {
        float step, dt;
        size_t runs;
    } const cases[] = {{0.04f, 0.04f, 14}, {0.05f, 0.04f, 13}, {0.01f, 0.01f, 13}, {1e-5f, 1e-5f, 0}};
    uint32_t updates = 0;
    for (const Case& c : cases) {
        Frame(c.step);
        EXPECT_EQ(piece->mUpdateCount, ++updates) << c.step;
        EXPECT_FLOAT_EQ(piece->mDt, c.dt) << c.step;
        manager->FinishFrame();
        EXPECT_EQ(Runs().size(), c.runs) << c.step;
    }
}

TEST_F(ClothFrameTest, ANewPieceHoldsItsSkinForFourStepsThenLetsGoOverAQuarterSecond)
{
    SetUpPieces(1);
    for (int step = 1; step <= 16; ++step) {
        Frame(0.025f);
        // Each step of 0.025 takes 0.1 off after the fourth, as ten steps make up a quarter of a
        // second: step 5 gives 0.9, step 14 gives 0, and the last two steps show that it stays
        // there.
        const float expected = step <= 4 ? 1.0f : std::max(0.0f, 1.0f - 0.1f * float(step - 4));
        EXPECT_NEAR(Piece()->mSkin.mBindingSkinningTweakValue, expected, 1e-5f) << "step " << step;
    }
}

// Each case flips the override state once: on by the finishing move, off, on by the cinematic,
// off. The rotate compensator is 0 inside the override and 1 outside it.
TEST_F(ClothFrameTest, EnteringAndLeavingOverrideModeResetsThePieceOnce)
{
    SetUpPieces(1);
    ClothPiece* piece = Piece();
    Frame(0.03f);
    struct Case {
        bool finishingMove, cinematic;
        uint8_t rotateCompensator;
    } const cases[] = {{true, false, 0}, {false, false, 1}, {false, true, 0}, {false, false, 1}};
    for (const Case& c : cases) {
        // The particles are written from this thread below, so the tasks of the last frame must be
        // done first.
        manager->FinishFrame();
        for (uint32_t i = 0; i < piece->mSkin.mParticleCount; ++i)
            piece->mSkin.mParticleHot[i].mVel = VintraMath::Vec4(1.0f, 2.0f, 3.0f, 0.0f);
        for (int w = 0; w < 2; ++w)
            piece->mForces.StartDirectionalWind(VintraMath::Vec4(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, false);
        piece->mSkin.mStrongSelfCollideMode = 1;
        manager->mFinishingMoveMode = c.finishingMove;
        manager->mCinematicMode = c.cinematic;
        Frame(0.03f);
        EXPECT_EQ(piece->mSkin.mRotateCompensatorMode, c.rotateCompensator);
        EXPECT_EQ(piece->mForces.ActiveWindCount(), 0) << "every wind stopped";
        EXPECT_EQ(piece->mSkin.mStrongSelfCollideMode, 0);
        // The particles are read once the frame's tasks are done: the reset dropped the sideways
        // velocity, which nothing in the step (gravity and springs on a still sheet) gives back.
        manager->FinishFrame();
        for (uint32_t i = 0; i < piece->mSkin.mParticleCount; ++i) {
            const VintraMath::Vec4& v = piece->mSkin.mParticleHot[i].mVel;
            // The planted velocity has 1 + 3 = 4 in these two components, so a value under 0.25
            // cannot be what remains of it without a reset.
            EXPECT_LT(std::fabs(v.x) + std::fabs(v.z), 0.25f) << "particle " << i;
        }
        // No change, no reset (the stages themselves now rewrite a held particle's velocity).
        for (int w = 0; w < 3; ++w)
            piece->mForces.StartDirectionalWind(VintraMath::Vec4(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, false);
        piece->mSkin.mStrongSelfCollideMode = 1;
        Frame(0.03f);
        EXPECT_EQ(piece->mForces.ActiveWindCount(), 3);
        EXPECT_EQ(piece->mSkin.mStrongSelfCollideMode, 1);
    }
}

TEST_F(ClothFrameTest, ClothOffOrAPieceOffByDetailIsNotSteppedButStillHandedToTheRenderer)
{
    SetUpPieces(1);
    manager->mEnabled = false;
    Frame(0.03f);
    manager->FinishFrame();
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(manager->TaskList()->ReadCounters().pushed, 0u);
    manager->mEnabled = true;
    Piece()->mSkin.mDisabledByDetail = 1;
    // The hand-off count is taken after the frame with cloth switched off, so only the three
    // frames below are measured.
    const uint32_t handed = Piece()->mDraw.mHandOffs;
    for (int i = 0; i < 3; ++i)
        Frame(0.03f);
    manager->FinishFrame();
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Piece()->mUpdateCount, 0u);
    EXPECT_EQ(Piece()->mDraw.mHandOffs, handed + 3);
}

TEST_F(ClothFrameTest, PiecesBeyondTheListsRoomAreSkippedForTheFrameWithTheirCountersDisarmed)
{
    SetUpPieces(300);
    Frame(0.03f);
    manager->FinishFrame();
    std::map<const ClothPiece*, size_t> programs;
    for (const ProgramRun& run : Runs())
        ++programs[run.piece];
    // The list takes 256 tasks in a frame, so 300 pieces leave 44 skipped. Pieces are served in
    // order, which is why the first 256 are the stepped ones.
    EXPECT_EQ(programs.size(), 256u);
    EXPECT_EQ(manager->SkippedTasks(), 44u);
    for (size_t i = 0; i < 300; ++i) {
        const ClothPiece* piece = Piece(i);
        const bool stepped = programs.count(piece) != 0;
        EXPECT_EQ(stepped, i < 256) << i;
        // An armed counter with no task behind it would never be counted down, so a skipped piece
        // has them all at 0, including the one that stays at 1 for a stepped piece.
        if (!stepped) {
            for (uint32_t c = 0; c < Morvek::kClothStageCounters; ++c)
                EXPECT_EQ(piece->mStageCounters[c], 0u) << i << " counter " << c;
        }
    }
}

// Run under ThreadSanitizer: the main thread writes tuning values and moves
// the owner while the tasks run; unloading in mid-frame waits for them.
TEST_F(ClothFrameTest, ScriptWritesAndMovesDuringTheTasksNeverMeetThem)
{
    SetUpPieces(8);
    Morvek::ClothComp* comp = manager->FindComp(ren->renID);
    VintraMath::Mat44 from, to;
    for (int frame = 0; frame < 100; ++frame) {
        // The frame is driven by hand here, so that the writes below fall between Update, which
        // starts the tasks, and FinishFrame, which waits for them.
        frameStep = 0.02f;
        manager->FinishFrame();
        Runs();
        manager->PrepareRender();
        manager->Update();
        // This is the value the tasks were given at Update. The 0.5 written next must not reach
        // the draw-position program of the same frame.
        const float copied = Piece()->mSkin.mBindingSkinningTweakValue;
        for (size_t i = 0; i < 8; ++i) {
            Piece(i)->mSkin.mBindingSkinningTweakValue = 0.5f;  // a script's write
            Piece(i)->mSkin.mAdjustClothToCameraDist = float(frame);
        }
        to.m[3][0] = float(frame + 1);
        comp->NotifyMoved(from, to);
        from = to;
        manager->FinishFrame();
        size_t seen = 0;
        for (const ProgramRun& run : Runs())
            if (run.nameCrc == Morvek::ClothPrepDrawPosSched::Runtime::GetNameCrc() && run.piece == Piece()) {
                EXPECT_EQ(run.tweakSeen, copied) << "frame " << frame;
                ++seen;
            }
        ASSERT_EQ(seen, 1u) << "frame " << frame;
    }
    // The owner moves from x = 0 to 100 in steps of 1. Accumulated moves would give 100 here,
    // while the last one alone gives 1.
    EXPECT_EQ(Piece()->mSkin.mMoveTransform.m[3][0], 1.0f) << "the last move replaces the earlier ones";
    manager->PrepareRender();
    manager->Update();
    // Destroying the components must wait for the tasks just started, so none may be in flight
    // afterwards.
    manager->DestroyAllComps();  // in mid-frame
    EXPECT_EQ(manager->TaskList()->ReadCounters().inFlight, 0u);
    EXPECT_TRUE(manager->Comps().size() == 0);
}

// The blocks the cloth takes from the heap while the observer watches.
std::mutex gBlocksLock;
std::map<void*, std::string> gLiveBlocks;
// Blocks are tracked by address under the lock. A missing name is stored as an empty string, and
// freeing a block taken before the observer was set erases nothing.
const jov::AllocObserver kBlockObserver = {
    [](void* block, size_t, jov::GameHeapID, const char* name) {
        std::lock_guard<std::mutex> hold(gBlocksLock);
        gLiveBlocks[block] = name ? name : "";
    },
    [](void* block) {
        std::lock_guard<std::mutex> hold(gBlocksLock);
        gLiveBlocks.erase(block);
    }};

TEST_F(ClothFrameTest, DestroyingThePiecesGivesBackEveryBlockTheyTook)
{
    // The mesh and the definition are made before the observer starts, so their blocks are not
    // counted against the pieces.
    UseMeshes({Grid(4, 4, {1.0f, 0.5f})});
    const Def::BlockHandle definition = Definition("<mUsesSelfCollision>1</mUsesSelfCollision>");
    gLiveBlocks.clear();
    jov::SetAllocObserver(&kBlockObserver);
    // The destructor removes the observer even when an assertion leaves the test early.
    struct Stop {
        ~Stop() { jov::SetAllocObserver(nullptr); }
    } stop;
    Cloth({definition, definition, definition});
    manager->PrepareRender();
    ASSERT_TRUE(Piece(2) && Piece(2)->mSetUp);
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.03f);
    manager->DestroyAllComps();
    {
        // The inner scope releases the lock before the instance is destroyed. Its frees call the
        // observer, which takes the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> hold(gBlocksLock);
        // The renderer's two vertex copies of each piece's sub-mesh stay with the model instance.
        EXPECT_EQ(gLiveBlocks.size(), 6u);
        for (const auto& [block, name] : gLiveBlocks)
            EXPECT_EQ(name, "cloth") << block;
    }
    // The display's reference is cleared before the instance goes, and the instance then gives
    // back the remaining six blocks.
    display->modelInstance = nullptr;
    instance.reset();
    std::lock_guard<std::mutex> hold(gBlocksLock);
    EXPECT_TRUE(gLiveBlocks.empty());
}

} // namespace
