#pragma once
// The running state of one playing block: its clock U, its parameters and
// blend weights, one sampling cursor per blended animation, the root motion
// of the last update, and the lists that fire the block's events once or
// once per loop. The block itself is shared and only read.

#include "animation/core/BlockSampling.h"
#include "animation/core/PoseTasks.h"

#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek::Animation {

class Block;
class BlockEvent;
class BlockEventCallback;
class Cursor;
class Params;
class Skeleton;

// Advances a block's clock and blends its root motion; parameter 0 is the
// request (Task::ComputeRootMotionParams).
struct ComputeRootMotionTask : jov::TaskProgram<ComputeRootMotionTask> {
    static constexpr const char* kTaskName = "ComputeRootMotionTask";
    static void Main(uintptr_t* parameters);
};

class BlockController {
public:
    static constexpr int kMaxEvents = 60;
    static constexpr int kMaxAnims = 32;
    enum UpdateState : int32_t { kPrepared = 1, kEvaluated = 2, kIdle = 3 };

    // Takes the block's setter mode, its parameter kind (through the
    // parameter registry) and its curve.
    BlockController(Block const& block, Skeleton const* skeleton, int32_t serial);
    virtual ~BlockController();   // cursors and parameters go back to their pools
    BlockController(BlockController const&) = delete;
    BlockController& operator=(BlockController const&) = delete;

    static int32_t NextSerial();  // process-wide, atomic

    void SetStartTime(float u);   // restart at u
    void SetParams(Params const& params);   // ignored without parameters or for another kind
    void SetParam(int index, float value);  // ignored outside the values
    void UpdateBlendWeights();
    void SetAnimWeight(int animIndex, float weight);
    void SetEventCallback(BlockEventCallback* callback);  // null: the shared do-nothing one
    void SetEventsEnabled(bool enabled) { mEventsEnabled = enabled; }
    void SetRate(float rate) { mRate = rate; }
    float GetRate() const { return mRate; }

    // True when the update is complete; false when work went to the task
    // list (or cursors were made through it) and the caller must drain the
    // list and call again.
    bool Update(float dt, jov::TaskBuilder* builder = nullptr, jov::TaskList* tasks = nullptr);

    void FireStartEvents();
    void FireEventsBetween(float fromU, float toU);
    void FireEndEvents();

    void GetRootMotion(VintraMath::TQPair& out) const { out = mRootMotion; }
    Cursor* GetCursorForAnim(int animIndex) const;
    float GetAnimWeight(int animIndex) const;   // the entry's weight, 0 without one
    float GetWarpedDuration() const;            // seconds to the end under the blend set

    Block const& GetBlock() const { return *mBlock; }
    float GetU() const { return mU; }
    float GetPreviousU() const { return mPreviousU; }
    float GetElapsedTime() const { return mElapsed; }
    int32_t GetPlayingId() const { return mPlayingId; }
    void SetPlayingId(int32_t id) { mPlayingId = id; }
    Params* GetParams() const { return mParams; }
    bool ParamsChanged() const { return mParamsChanged; }
    int32_t GetSetterMode() const { return mSetterMode; }
    BlendSet const& GetBlendSet() const { return mBlendSet; }
    int GetCursorCount() const { return int(mCursors.size()); }
    int32_t GetUpdateState() const { return mUpdateState; }
    JOVFixedSizeVector<uint8_t, kMaxEvents> const& EventsRemaining() const { return mEventsRemaining; }
    JOVFixedSizeVector<uint8_t, kMaxEvents> const& EventsPlayedThisLoop() const { return mEventsPlayedThisLoop; }

private:
    bool RebuildCursors(jov::TaskBuilder* builder, jov::TaskList* tasks);  // true when a cursor went to the list
    void ReleaseCursors();
    void Evaluate();
    void FinishEvaluation();
    void FireUpTo(float u);
    void Fire(uint8_t index);
    bool BeginHasFired(BlockEvent const& begin) const;
    float EventU(BlockEvent const& event) const;
    bool Played(uint8_t index) const;
    bool Remaining(uint8_t index) const;

    VintraMath::TQPair mRootMotion;
    float mU = -1.0f;
    Task::ComputeRootMotionParams mRequest;
    Task::RootMotionResult mResult;
    float mPreviousU = -1.0f;
    Block const* mBlock;
    Skeleton const* mSkeleton;
    float mRate = 1.0f;
    int32_t mPlayingId;
    Params* mParams = nullptr;
    bool mParamsChanged = false;
    int32_t mSetterMode = 0;
    BlendSet mBlendSet;
    bool mCursorsNeedRebuild = true;
    bool mEventsEnabled = true;
    bool mStarted = false;
    bool mCursorsRebuiltThisUpdate = true;
    float mElapsed = 0.0f;
    int32_t mUpdateState = kIdle;
    float mStep = 0.0f;   // the time step of the update in progress
    JOVFixedSizeVector<uint8_t, kMaxEvents> mEventsRemaining;
    JOVFixedSizeVector<uint8_t, kMaxEvents> mEventsPlayedThisLoop;
    BlockEventCallback* mCallback = nullptr;
    JOVFixedSizeVector<Task::RootMotionEntry, kMaxAnims> mAnimInfos;
    JOVFixedSizeVector<Cursor*, kMaxAnims> mCursors;
};

} // namespace Morvek::Animation
