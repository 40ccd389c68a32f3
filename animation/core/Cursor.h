#pragma once
// A sampling cursor binds an animation clip to a skeleton: per bone, the
// clip's track index (255 for none). Cursors come from a pool of 500; beyond
// that they come from the heap. A cursor may also carry external channels,
// through which code outside the playback tree drives chosen bones.

#include "animation/core/BoneIndexSet.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"
#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek::Animation {

class Skeleton;

constexpr uint8_t kNoTrack = 255;

// Fills `map` (length entries) with 255, then writes each track's index at
// its bone. Tracks from index 255 on stay unmapped: 255 means "no track".
void BuildBoneToTrackMap(const void* clip, class CrcIndexMap const& boneMap, uint8_t* map, int length);

// The same as a task program: parameters clip, bone map, map, length.
struct BuildBoneToTrackMapTask : jov::TaskProgram<BuildBoneToTrackMapTask> {
    static constexpr const char* kTaskName = "BuildBoneToTrackMapTask";
    static void Main(uintptr_t* parameters);
};

class ExternalChannelUpdater {
public:
    ExternalChannelUpdater(const uint8_t* bones, int count);  // identity transforms, flags 0
    ~ExternalChannelUpdater();
    ExternalChannelUpdater(ExternalChannelUpdater const&) = delete;
    ExternalChannelUpdater& operator=(ExternalChannelUpdater const&) = delete;

    enum Flags : int { kUseRotation = 1, kUseTranslation = 2 };

    int mChannelCount;
    int mFlags = 0;
    uint8_t* mBones;
    VintraMath::TQPair* mTransforms;  // 16-byte aligned
};

class Cursor {
public:
    static Cursor* Create();          // from the pool, from the heap beyond 500 live cursors
    static void Destroy(Cursor* cursor);  // null ignored

    void Reset();
    // Without a task list the map is filled at once; with one (and its
    // builder, which must live until the list has run) a task fills it.
    void BindClip(const void* clip, Skeleton const& skeleton, jov::TaskBuilder* builder = nullptr,
                  jov::TaskList* tasks = nullptr);
    void SetExternalChannels(const uint8_t* bones, int count);
    void ReleaseChannels();

    const void* GetClip() const { return mClip; }
    float GetTime() const { return mTime; }
    void SetTime(float time) { mTime = time; }
    const uint8_t* GetBoneToTrackMap() const { return mBoneToTrackMap; }
    int GetMapLength() const { return mMapLength; }
    int GetChannelCount() const { return mChannels ? mChannels->mChannelCount : 0; }
    int GetChannelFlags() const { return mChannels ? mChannels->mFlags : 0; }
    void SetChannelFlags(int flags);
    int GetChannelBone(int i) const;                        // −1 outside the channels
    VintraMath::TQPair* GetChannelTransform(int i) const;   // null outside the channels

    static constexpr const char* kMapName = "Animation::Cursor::mBoneToTrackMap";

private:
    Cursor() { Reset(); }
    ~Cursor() { ReleaseChannels(); }

    uint8_t mBoneToTrackMap[kMaxSkeletonBones];
    int32_t mMapLength = 0;
    const void* mClip = nullptr;
    ExternalChannelUpdater* mChannels = nullptr;
    float mTime = 0.0f;
};

class CursorPool {
public:
    static constexpr uint32_t kSlots = 500;
    static constexpr uint32_t kSlotSize = 192;
    static JOVPoolAllocator& GetInstance();  // made on first use, from any thread
    static void Free(void* p);
};

} // namespace Morvek::Animation
