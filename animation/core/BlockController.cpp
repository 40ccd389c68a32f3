/*
 * Runs one playing block from update to update. SetStartTime resets the clock and the event lists;
 * Update then turns parameters into blend weights, keeps a cursor and a root motion entry for each
 * blended animation, and has the request advance U. That work may run inline or through a task
 * list, so Update is a small state machine that is called again until it returns true.
 * FinishEvaluation takes over the result, moves the cursors and fires the events passed on the
 * way. mAnimInfos and mCursors run in parallel: the same index means the same animation in both.
 */
#include "animation/core/BlockController.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Cursor.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <atomic>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// An event may lie this far beyond the position and still count as reached, which absorbs rounding
// in U.
constexpr float kEventTolerance = 1.1920929e-07f;

// Zero translation and the identity rotation.
TQPair NoMotion() { return TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 1)); }

std::atomic<int32_t> gSerial{0};

} // namespace

// Parameter 0 is the address of the controller's own mRequest, so the controller must stay alive
// and in place until the task has run.
void ComputeRootMotionTask::Main(uintptr_t* parameters)
{
    Task::ComputeRootMotion(*reinterpret_cast<Task::ComputeRootMotionParams const*>(parameters[0]));
}

// The first serial is 1. Relaxed order is enough, because only the uniqueness of the number
// matters, not the order of other memory accesses.
int32_t BlockController::NextSerial() { return gSerial.fetch_add(1, std::memory_order_relaxed) + 1; }

BlockController::BlockController(Block const& block, Skeleton const* skeleton, int32_t serial)
    : mRootMotion(NoMotion()), mBlock(&block), mSkeleton(skeleton), mPlayingId(serial)
{
    mSetterMode = block.GetParamSetterMode();
    // Kind 0, an unregistered kind or an entry without a prototype leaves mParams null, and the
    // parameter setters then do nothing. New parameters start out marked as changed so that the
    // first update computes weights from them.
    if (const int32_t kind = block.Def()->mParamType; kind != 0) {
        ParamRegistryEntry* entry = FindParamRegistryEntry(GetParamRegistry(), uint32_t(kind));
        if (entry != nullptr && entry->prototype != nullptr) {
            mParams = entry->prototype->CreateInstance();
            mParamsChanged = mParams != nullptr;
        }
    }
    // The request keeps pointers into the curve's table, and mBlock points at the caller's block,
    // so both must outlive the controller.
    if (const TimewarpCurve* curve = GetBlockCurve(block)) {
        const TimewarpTable table = curve->GetTable();
        mRequest.curveTable = table.points;
        mRequest.curveDimension = table.dimension;
        mRequest.curvePointCount = table.count;
    }
    mRequest.loop = block.LoopsForever();
    // The request points at a member of this same object; with copying deleted, that address holds
    // for the controller's lifetime.
    mRequest.out = &mResult;
    mResult.motion = NoMotion();
    mResult.position = -1.0f;
}

BlockController::~BlockController()
{
    ReleaseCursors();
    delete mParams;
}

// Both lists are cleared together, since an entry left without its cursor would break the shared
// indexing.
void BlockController::ReleaseCursors()
{
    for (Cursor* cursor : mCursors)
        Cursor::Destroy(cursor);
    mCursors.clear();
    mAnimInfos.clear();
}

void BlockController::SetStartTime(float u)
{
    mU = mPreviousU = u;
    // A further call before any time has elapsed just moves U; the events and cursors prepared by
    // the first call stay as they are.
    if (mStarted && mElapsed == 0.0f)
        return;
    mStarted = true;
    mRootMotion = NoMotion();
    mElapsed = 0.0f;
    mEventsRemaining.clear();
    const int count = mBlock->GetEventCount();
    // Events that never trigger are left out here, so the firing loops need not test for them. The
    // list holds event indices, not pointers.
    for (int i = 0; i < count && i < Block::kMaxEvents && !mEventsRemaining.full(); ++i)
        if (BlockEvent* e = mBlock->GetEvent(i); e != nullptr && e->TriggerType() != kTriggerNever)
            mEventsRemaining.push_back(uint8_t(i));
    ReleaseCursors();
    // A block whose weights nobody has set plays animation 0 at full weight.
    if (mBlendSet.indices.empty())
        mBlendSet.Add(0, 1.0f);
    mCursorsNeedRebuild = true;
}

void BlockController::SetParams(Params const& params)
{
    if (mParams == nullptr || params.GetTypeId() != mParams->GetTypeId())
        return;
    // Nearly equal values keep the present weights and spare a cursor rebuild. When a change is
    // already pending the comparison is skipped and the values are simply copied.
    if (!mParamsChanged && mParams->ApproxEquals(params))
        return;
    mParams->CopyValuesFrom(params);
    mParamsChanged = true;
}

void BlockController::SetParam(int index, float value)
{
    if (mParams != nullptr && mParams->SetValue(index, value))
        mParamsChanged = true;
}

// The map sees U as it was before this update's step, because Update calls this before the clock
// advances. Without a map the changed flag stays set and the blend set is left alone.
void BlockController::UpdateBlendWeights()
{
    if (!mParamsChanged || mParams == nullptr)
        return;
    ParamMap* map = mBlock->GetParamMap();
    if (map == nullptr)
        return;
    map->GetBlendWeights(*mBlock, mU, *mParams, mBlendSet);
    mParamsChanged = false;
    mCursorsNeedRebuild = true;
}

// The weight reaches the root motion entries only when the next update rebuilds the cursors, hence
// the flag.
void BlockController::SetAnimWeight(int animIndex, float weight)
{
    mBlendSet.Set(animIndex, weight);
    mCursorsNeedRebuild = true;
}

void BlockController::SetEventCallback(BlockEventCallback* callback)
{
    mCallback = callback ? callback : &BlockEventCallbackNOP::Instance();
}

Cursor* BlockController::GetCursorForAnim(int animIndex) const
{
    for (uint32_t i = 0; i < mAnimInfos.size() && i < mCursors.size(); ++i)
        if (mAnimInfos[i].column == animIndex)
            return mCursors[i];
    return nullptr;
}

float BlockController::GetAnimWeight(int animIndex) const
{
    for (Task::RootMotionEntry const& e : mAnimInfos)
        if (e.column == animIndex)
            return e.weight;
    return 0.0f;
}

float BlockController::GetWarpedDuration() const
{
    const TimewarpCurve* curve = GetBlockCurve(*mBlock);
    return curve ? curve->GetRemainingTime(mBlendSet.View(), mU) : 0.0f;
}

// Brings the entries in line with the blend set without discarding cursors. If the set goes from
// animations 0 and 2 at 0.4 and 0.6 to animation 2 alone at 1.0, entry 0 stays with weight 0,
// entry 2 gets 1.0 and no cursor is made.
bool BlockController::RebuildCursors(jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    for (Task::RootMotionEntry& e : mAnimInfos)
        e.weight = 0.0f;
    bool created = false;
    for (uint32_t i = 0; i < mBlendSet.indices.size(); ++i) {
        const int32_t anim = mBlendSet.indices[i];
        const float weight = mBlendSet.weights[i];
        bool found = false;
        for (Task::RootMotionEntry& e : mAnimInfos)
            if (e.column == anim) {
                e.weight = weight;
                found = true;
            }
        // An entry stores its animation in a uint8_t, so indices from 255 up get no cursor.
        // Indices outside the block and those beyond the fixed capacity are skipped as well.
        if (found || anim < 0 || anim >= mBlock->GetAnimCount() || anim >= 255 || mAnimInfos.full() || mCursors.full())
            continue;
        Cursor* cursor = Cursor::Create();
        if (cursor == nullptr)
            continue;
        const void* clip = mBlock->GetAnimClip(anim);
        if (clip != nullptr && mSkeleton != nullptr) {
            cursor->BindClip(clip, *mSkeleton, builder, tasks);
            // True only if a clip was bound with both a builder and a list, which tells Update to
            // let the caller drain the list first.
            created = created || (builder != nullptr && tasks != nullptr);
        }
        Task::RootMotionEntry entry;
        entry.weight = weight;
        entry.rootTrack = kNoTrack;
        entry.column = uint8_t(anim);
        mAnimInfos.push_back(entry);
        mCursors.push_back(cursor);
    }
    return created;
}

// With a task list this can take three calls: one ends after binding cursors, one after queuing
// the root motion task, and the last finishes. Without one, a single call does it all. dt counts
// only in the call that starts from kIdle; the repeat calls ignore it.
bool BlockController::Update(float dt, jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    if (mUpdateState == kIdle) {
        mStep = dt * mRate;
        mElapsed += mStep;
        UpdateBlendWeights();
        // Set before the possible return below, so the repeat call resumes at the next stage and
        // does not add the step to mElapsed twice.
        mUpdateState = kPrepared;
        if (mCursorsNeedRebuild) {
            mCursorsNeedRebuild = false;
            mCursorsRebuiltThisUpdate = true;
            if (RebuildCursors(builder, tasks))
                return false;
        } else {
            mCursorsRebuiltThisUpdate = false;
        }
    }
    if (mUpdateState == kPrepared) {
        mPreviousU = mU;
        // With nothing to evaluate, U stays put and no events fire, but the update still counts as
        // complete.
        if (mAnimInfos.empty()) {
            mUpdateState = kIdle;
            return true;
        }
        for (uint32_t i = 0; i < mAnimInfos.size(); ++i) {
            Task::RootMotionEntry& e = mAnimInfos[i];
            Cursor const* cursor = mCursors[i];
            const void* clip = cursor ? cursor->GetClip() : nullptr;
            // Entry 0 of the map gives the track for bone 0. It is read only in this stage, after
            // any binding work put on the list has been drained.
            const uint8_t track = (clip && cursor->GetMapLength() > 0) ? cursor->GetBoneToTrackMap()[0] : kNoTrack;
            TrackSetData data(const_cast<void*>(clip));
            // An animation without a usable root track keeps its entry and weight but offers no
            // keys, so the indices still match mCursors.
            if (clip == nullptr || track == kNoTrack || int(track) >= data.GetTrackCount()) {
                e.rootTrack = kNoTrack;
                e.keyCount = 0;
                e.format = 0;
                e.keyTimes = e.keyData = nullptr;
                continue;
            }
            e.rootTrack = track;
            e.keyCount = data.GetTrackKeyCount(track);
            e.keyTimes = data.GetTrackKeyTimes(track);
            e.keyData = data.GetTrackKeyData(track);
            e.format = data.GetTrackFormat(track);
        }
        // The request points into mAnimInfos, so the entries must not change between queuing the
        // task and the call that finishes the update.
        mRequest.entries = &mAnimInfos[0];
        mRequest.entryCount = int(mAnimInfos.size());
        mRequest.position = mU;
        mRequest.timeStep = mStep;
        // Set before the push, so that after a successful one the next call goes straight to
        // FinishEvaluation. If the push fails, the work runs inline below.
        mUpdateState = kEvaluated;
        if (builder != nullptr && tasks != nullptr) {
            builder->BeginTask();
            builder->InsertLoadProg<ComputeRootMotionTask>();
            builder->AddParameter(0, reinterpret_cast<uintptr_t>(&mRequest));
            builder->AddRun();
            if (builder->PushTask(*tasks))
                return false;
        }
        Task::ComputeRootMotion(mRequest);
    }
    FinishEvaluation();
    return true;
}

void BlockController::FinishEvaluation()
{
    // Without a curve table the result is not taken over, and U and the root motion keep their
    // values.
    if (mRequest.curveTable != nullptr) {
        mU = mResult.position;
        mRootMotion = mResult.motion;
    }
    const TimewarpCurve* curve = GetBlockCurve(*mBlock);
    for (uint32_t i = 0; i < mAnimInfos.size() && i < mCursors.size(); ++i)
        if (curve != nullptr && mCursors[i] != nullptr)
            mCursors[i]->SetTime(curve->Evaluate(mAnimInfos[i].column, mU));
    // Running backwards fires no events; a step of exactly 0 still does.
    if (mStep >= 0.0f && mEventsEnabled) {
        float to = mU;
        if (GetAnimSystemOptions().mSnapEventsToFrameBoundaries && curve != nullptr) {
            int wraps = 0;
            // Looks one and a half steps ahead from the previous U, so an event nearer to this
            // frame than to the next fires now.
            const float ahead = curve->AdvanceLooping(mBlendSet.View(), mPreviousU, 1.5f * mStep, mRequest.loop, wraps);
            // The look-ahead may wrap before the clock does. With five curve points, a previous U
            // of 3.6, a new U of 3.9 and a look-ahead of 0.05, the target becomes 4. Passing 0.05
            // would start a new loop here, and the clock's own wrap in the next update would start
            // it again.
            to = (mU > mPreviousU && ahead < mPreviousU) ? float(curve->GetTable().count - 1) : ahead;
        }
        FireEventsBetween(mPreviousU, to);
    }
    mUpdateState = kIdle;
}

// --- events --------------------------------------------------------------------------

float BlockController::EventU(BlockEvent const& event) const { return event.GetEventU(mBlendSet); }

bool BlockController::Played(uint8_t index) const
{
    for (uint8_t i : mEventsPlayedThisLoop)
        if (i == index)
            return true;
    return false;
}

bool BlockController::Remaining(uint8_t index) const
{
    for (uint8_t i : mEventsRemaining)
        if (i == index)
            return true;
    return false;
}

// A Once event leaves mEventsRemaining when it fires, whereas an EachLoop event stays there and is
// noted in mEventsPlayedThisLoop, so each kind needs its own test.
bool BlockController::BeginHasFired(BlockEvent const& begin) const
{
    const uint8_t index = mBlock->GetEventIndex(&begin);
    switch (begin.TriggerType()) {
    case kTriggerEachLoop: return Played(index);
    case kTriggerOnce: return !Remaining(index);
    default: return true;  // a Begin that never fires holds no End back
    }
}

// The callback runs before the lists change, so it still sees the event as not yet fired. A Once
// event shrinks mEventsRemaining, and the loops that call this compare sizes to notice it.
void BlockController::Fire(uint8_t index)
{
    BlockEvent* event = mBlock->GetEvent(index);
    if (event == nullptr)
        return;
    if (mCallback != nullptr)
        mCallback->DoCallback(*event, *this);
    if (event->TriggerType() == kTriggerOnce) {
        mEventsRemaining.remove_fast(index);  // the last entry takes its place
    } else if (event->TriggerType() == kTriggerEachLoop) {
        mEventsPlayedThisLoop.push_back(index);
    }
}

// Fires what is due in list order, not in order of U. There is no lower bound: an event at 0.5 is
// due even if play began at 1.0, and only the two lists keep it from firing again.
void BlockController::FireUpTo(float x)
{
    const bool forever = mBlock->LoopsForever();
    // Each restart follows a Begin that fired; a bounded number guards
    // against a Begin whose firing leaves no trace.
    for (int restarts = 0; restarts <= kMaxEvents; ++restarts) {
        bool restart = false;
        uint32_t i = 0;
        while (i < mEventsRemaining.size()) {
            const uint8_t index = mEventsRemaining[i];
            BlockEvent* event = mBlock->GetEvent(index);
            const float u = event ? EventU(*event) : -1.0f;
            // Passed over are events with no U under this blend, those already played this loop
            // and those beyond x. Once events on the begin or end of an endless block are left to
            // FireStartEvents and FireEndEvents.
            if (event == nullptr || u == -1.0f || Played(index) || u - x > kEventTolerance ||
                (event->TriggerType() == kTriggerOnce && (event->IsOnBegin() || event->IsOnEnd()) && forever)) {
                ++i;
                continue;
            }
            // An End may come before its Begin in the list. The Begin fires first, and the scan
            // starts over because removing a Once Begin can reorder the entries; the End then
            // follows in the next pass.
            if (event->WindowType() == kWindowEnd && event->GetPair() && !BeginHasFired(*event->GetPair())) {
                Fire(mBlock->GetEventIndex(event->GetPair()));
                restart = true;
                break;
            }
            const uint32_t before = mEventsRemaining.size();
            Fire(index);
            if (mEventsRemaining.size() == before)
                ++i;  // a Once event's place now holds the last one
        }
        if (!restart)
            return;
    }
}

void BlockController::FireEventsBetween(float fromU, float toU)
{
    // A target below the start means the clock wrapped. Going from 3.8 to 0.3 on a five-point
    // curve fires up to 4, forgets what this loop has played, then fires up to 0.3.
    if (toU >= fromU) {
        FireUpTo(toU);
        return;
    }
    const TimewarpCurve* curve = GetBlockCurve(*mBlock);
    FireUpTo(curve ? float(curve->GetTable().count - 1) : fromU);
    mEventsPlayedThisLoop.clear();
    FireUpTo(toU);
}

// Catches up with events at the position where play starts. A window from 1 to 3 opens when play
// starts at 2, but not at 3.5 unless the block loops forever and the End sits on its end. Other
// events fire only if they are on the begin.
void BlockController::FireStartEvents()
{
    if (!mEventsEnabled)
        return;
    const bool forever = mBlock->LoopsForever();
    uint32_t i = 0;
    while (i < mEventsRemaining.size()) {
        const uint8_t index = mEventsRemaining[i];
        BlockEvent* event = mBlock->GetEvent(index);
        const float u = event ? EventU(*event) : -1.0f;
        bool fire = false;
        if (event != nullptr && u != -1.0f && u <= mU) {
            if (event->WindowType() == kWindowBegin && event->GetPair()) {
                const float end = EventU(*event->GetPair());
                if (u <= end && u <= mU && mU <= end)
                    fire = true;
                else
                    fire = forever && event->GetPair()->IsOnEnd() && mU > u;
            } else {
                fire = event->IsOnBegin();
            }
        }
        const uint32_t before = mEventsRemaining.size();
        if (fire)
            Fire(index);
        if (!fire || mEventsRemaining.size() == before)
            ++i;
    }
}

// Closes the block's events without looking at U. An End whose Begin has fired goes out wherever
// the clock stands, so a window left open is closed. An End on the block's end brings its unfired
// Begin along first, and the rest fire only if they are on the end.
void BlockController::FireEndEvents()
{
    if (!mEventsEnabled)
        return;
    for (int restarts = 0; restarts <= kMaxEvents; ++restarts) {
        bool restart = false;
        uint32_t i = 0;
        while (i < mEventsRemaining.size()) {
            const uint8_t index = mEventsRemaining[i];
            BlockEvent* event = mBlock->GetEvent(index);
            bool fire = false;
            if (event != nullptr && !Played(index)) {
                if (event->WindowType() == kWindowEnd && event->GetPair()) {
                    if (BeginHasFired(*event->GetPair())) {
                        fire = true;
                    } else if (event->IsOnEnd()) {
                        Fire(mBlock->GetEventIndex(event->GetPair()));
                        restart = true;
                        break;
                    }
                } else {
                    fire = event->IsOnEnd();
                }
            }
            const uint32_t before = mEventsRemaining.size();
            if (fire)
                Fire(index);
            if (!fire || mEventsRemaining.size() == before)
                ++i;
        }
        if (!restart)
            return;
    }
}

} // namespace Morvek::Animation
