#pragma once
// Clips made at run time: keys collected per bone (given one by one, or
// copied out of other clips, re-timed and merged) and written as one clip
// block in the stored layout, named "Dynamic TrackSetData", which the
// catalog then holds like a loaded clip.
//
// A built block is one allocation: the ClipBlockRecord, the 64-byte header,
// n track records in increasing bone CRC order (offsets already relative to
// the records, format 0x4311), n words with each record's offset from the
// block start, the key times, padding to 16 bytes, the keys (32 bytes each:
// translation x, y, z, w, rotation x, y, z, w) and the name.

#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek::Animation {

constexpr const char* kDynamicTrackSetName = "Dynamic TrackSetData";
constexpr uint16_t kDynamicTrackFormat = 0x4311;  // float times, raw translation and rotation

// One bone's key collector.
class TrackBuilder {
public:
    explicit TrackBuilder(uint32_t boneCrc) : mBoneCrc(boneCrc) {}
    virtual ~TrackBuilder() = default;
    virtual void Clear(uint32_t boneCrc) { mBoneCrc = boneCrc; }
    virtual uint16_t GetFormat() const = 0;
    virtual bool IsEmpty() const = 0;

    uint32_t mBoneCrc;
};

// Keys with translation and rotation, in the order added.
class TrackBuilderTQ : public TrackBuilder {
public:
    explicit TrackBuilderTQ(uint32_t boneCrc) : TrackBuilder(boneCrc) {}
    void Clear(uint32_t boneCrc) override;
    uint16_t GetFormat() const override { return kDynamicTrackFormat; }
    bool IsEmpty() const override { return mKeys.empty(); }

    std::vector<float> mKeyTimes;                  // seconds
    jov::vectorAligned<VintraMath::TQPair> mKeys;  // one per key time
};

// A copy element's request. Flag bits 0-3: which of the four times were
// given; bit 4: keys are not merged (a bone that has keys already is skipped).
struct CopyRanges {
    uint32_t flags = 0;
    float sourceStart = -1.0f, sourceEnd = -1.0f, destStart = -1.0f, destEnd = -1.0f;
};
enum CopyRangeFlags : uint32_t {
    kCopySourceStart = 1,
    kCopySourceEnd = 2,
    kCopyDestStart = 4,
    kCopyDestEnd = 8,
    kCopyNoMerge = 16,
};

class TrackSetDataBuilder {
public:
    TrackSetDataBuilder() = default;
    virtual ~TrackSetDataBuilder() { Clear(); }
    TrackSetDataBuilder(TrackSetDataBuilder const&) = delete;
    TrackSetDataBuilder& operator=(TrackSetDataBuilder const&) = delete;

    TrackBuilderTQ* GetOrCreateTrack(uint32_t boneCrc);
    TrackBuilderTQ* FindTrack(uint32_t boneCrc);  // null when the bone has none
    // Appends; keys are never sorted or merged by time.
    void AddKey(uint32_t boneCrc, float time, VintraMath::Vec4 const& translation, VintraMath::Quat const& rotation);
    // Copies the two-channel tracks of a clip, re-timed by the request; false
    // (nothing added) for a reversed source or destination range.
    bool CopyFromClip(TrackSetData const& clip, CopyRanges const* request);
    // The block (freed with FreeAnimBlock) and its size; null and size 0 when
    // every track is empty, a track holds more keys than a record can count
    // (32,767), or the allocation fails.
    void* Build(uint32_t nameCrc, uint32_t* outSize);
    void Clear();

    uint32_t mNameCrc = 0;  // the name the finished set is registered under

private:
    std::map<uint32_t, std::unique_ptr<TrackBuilderTQ>> mTracks;  // by bone CRC, ascending
};

} // namespace Morvek::Animation
