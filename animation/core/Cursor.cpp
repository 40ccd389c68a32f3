/*
 * Connects clips to skeletons by turning each track's bone CRC into a bone index and noting the
 * track number at that bone. BindClip does this at once or queues it as a task, and both ways end
 * in the same function. Cursors live in pool slots, so they are made and released through Create
 * and Destroy. Each cursor owns its optional external channels, which are replaced as a whole.
 */
#include "animation/core/Cursor.h"

#include "animation/core/CrcIndexMap.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <cstring>
#include <new>

namespace Morvek::Animation {

static_assert(sizeof(Cursor) <= CursorPool::kSlotSize, "a cursor fits its pool slot");

void BuildBoneToTrackMap(const void* clip, CrcIndexMap const& boneMap, uint8_t* map, int length)
{
    if (map == nullptr || length <= 0)
        return;
    // Filled before the clip is checked, so a null clip leaves every bone without a track.
    std::memset(map, kNoTrack, size_t(length));
    if (clip == nullptr)
        return;
    const TrackSetData block(clip);
    // A clip with 300 tracks maps only 0 to 254, which keeps the uint8_t cast below from wrapping
    // or producing 255.
    const int count = block.GetTrackCount() < kNoTrack ? block.GetTrackCount() : kNoTrack;
    for (int k = 0; k < count; ++k) {
        // Tracks whose bone is absent or beyond the map are skipped. When two tracks name the same
        // bone, the later one wins.
        const int bone = boneMap.Find(block.GetTrackBoneCrc(k));
        if (bone >= 0 && bone < length)
            map[bone] = uint8_t(k);
    }
}

// The parameter order must match the AddParameter calls in BindClip.
void BuildBoneToTrackMapTask::Main(uintptr_t* parameters)
{
    BuildBoneToTrackMap(reinterpret_cast<const void*>(parameters[0]),
                        *reinterpret_cast<const CrcIndexMap*>(parameters[1]), reinterpret_cast<uint8_t*>(parameters[2]),
                        int(parameters[3]));
}

// --- external channels -------------------------------------------------------

ExternalChannelUpdater::ExternalChannelUpdater(const uint8_t* bones, int count)
    : mChannelCount(count > 0 ? count : 0), mBones(nullptr), mTransforms(nullptr)
{
    if (mChannelCount == 0)
        return;
    mBones = new uint8_t[size_t(mChannelCount)];
    std::memcpy(mBones, bones, size_t(mChannelCount));
    void* storage = jov_alloc(16, sizeof(VintraMath::TQPair) * size_t(mChannelCount), 18, "CreateTempArray", __FILE__,
                              __LINE__);
    if (storage == nullptr) {
        // The destructor does not run when a constructor throws, so the bone list is released by
        // hand.
        delete[] mBones;
        throw std::bad_alloc();
    }
    mTransforms = static_cast<VintraMath::TQPair*>(storage);
    for (int i = 0; i < mChannelCount; ++i)
        new (&mTransforms[i]) VintraMath::TQPair(VintraMath::Vec4(0, 0, 0, 0), VintraMath::Quat(0, 0, 0, 1));
}

ExternalChannelUpdater::~ExternalChannelUpdater()
{
    delete[] mBones;
    jov_free(mTransforms);
}

// --- cursors -----------------------------------------------------------------

JOVPoolAllocator& CursorPool::GetInstance()
{
    // Made once, whichever thread asks first; destroyed at exit.
    static JOVPoolAllocator pool(kSlots, kSlotSize, 16, jov::GameHeapID(2), JOVPoolAllocator::kAllocFromHeap, "Cursor");
    return pool;
}

void CursorPool::Free(void* p)
{
    JOVPoolAllocator& pool = GetInstance();
    // Only the heap behaviour passes on pointers without asking Owns, because its elements may lie
    // outside the pool's slots.
    switch (pool.Behavior()) {
    case JOVPoolAllocator::kAllocFromHeap:
        pool.FreeSafe(p);  // heap elements go back to the heap
        break;
    case JOVPoolAllocator::kReturnNull:
    case JOVPoolAllocator::kReturnNullQuiet:
    case JOVPoolAllocator::kGrow:
        if (pool.Owns(p))
            pool.FreeSafe(p);
        break;
    default: break;
    }
}

Cursor* Cursor::Create()
{
    void* slot = CursorPool::GetInstance().Alloc();
    return slot ? new (slot) Cursor() : nullptr;
}

// The destructor runs first, releasing the channels while the slot is still valid; plain delete
// would bypass the pool.
void Cursor::Destroy(Cursor* cursor)
{
    if (cursor == nullptr)
        return;
    cursor->~Cursor();
    CursorPool::Free(cursor);
}

void Cursor::Reset()
{
    // Also runs from the constructor, where the member initializer has already made mChannels
    // null.
    ReleaseChannels();
    std::memset(mBoneToTrackMap, kNoTrack, sizeof mBoneToTrackMap);
    mMapLength = 0;
    mClip = nullptr;
    mTime = 0.0f;
}

void Cursor::BindClip(const void* clip, Skeleton const& skeleton, jov::TaskBuilder* builder, jov::TaskList* tasks)
{
    mClip = clip;
    // Stays 0 for a skeleton above the limit, telling readers that no entry of the map is valid.
    mMapLength = 0;
    if (skeleton.GetBoneCount() > kMaxSkeletonBones)
        return;  // no map for a skeleton this large
    mMapLength = skeleton.GetBoneCount();
    if (builder != nullptr && tasks != nullptr) {
        builder->BeginTask();
        builder->InsertLoadProg<BuildBoneToTrackMapTask>();
        builder->AddParameter(0, reinterpret_cast<uintptr_t>(clip));
        builder->AddParameter(1, reinterpret_cast<uintptr_t>(&skeleton.GetBoneMap()));
        // The task receives bare pointers, so clip, skeleton and cursor must all stay alive until
        // it has run; before that the map keeps its old contents.
        builder->AddParameter(2, reinterpret_cast<uintptr_t>(mBoneToTrackMap));
        builder->AddParameter(3, uintptr_t(mMapLength));
        builder->AddRun();
        // If the push fails, control falls through and the map is filled right here.
        if (builder->PushTask(*tasks))
            return;
    }
    BuildBoneToTrackMap(clip, skeleton.GetBoneMap(), mBoneToTrackMap, mMapLength);
}

void Cursor::SetExternalChannels(const uint8_t* bones, int count)
{
    // Released first, so if the allocation below throws, the cursor is left with no channels
    // rather than a dangling pointer. Flags start at 0 again, and transform pointers obtained
    // earlier become invalid.
    ReleaseChannels();
    mChannels = new ExternalChannelUpdater(bones, count);
}

void Cursor::ReleaseChannels()
{
    delete mChannels;
    mChannels = nullptr;
}

void Cursor::SetChannelFlags(int flags)
{
    // Flags set before any channels exist are dropped, so call SetExternalChannels first.
    if (mChannels)
        mChannels->mFlags = flags;
}

int Cursor::GetChannelBone(int i) const
{
    return mChannels && i >= 0 && i < mChannels->mChannelCount ? mChannels->mBones[i] : -1;
}

VintraMath::TQPair* Cursor::GetChannelTransform(int i) const
{
    return mChannels && i >= 0 && i < mChannels->mChannelCount ? &mChannels->mTransforms[i] : nullptr;
}

} // namespace Morvek::Animation
