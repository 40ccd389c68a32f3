/*
 * Gathers keys per bone in a map ordered by CRC and serialises them into one clip block. AddKey is
 * the one route in, for single keys and for everything CopyFromClip decodes or samples from
 * another clip. Build walks the map twice, first to size the block and then to fill it, so both
 * passes must skip the same empty tracks. It leaves the collected keys in place; Clear has to be
 * called before an unrelated clip is collected.
 */
#include "animation/core/TrackSetDataBuilder.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

constexpr float kTimeEpsilon = 0.0001f;
const TQPair kIdentityKey(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 1));

inline void StoreF32(uint8_t* p, float f) { StoreU32LE(p, std::bit_cast<uint32_t>(f)); }

} // namespace

void TrackBuilderTQ::Clear(uint32_t boneCrc)
{
    mKeyTimes.clear();
    mKeys.clear();
    TrackBuilder::Clear(boneCrc);
}

TrackBuilderTQ* TrackSetDataBuilder::GetOrCreateTrack(uint32_t boneCrc)
{
    // operator[] inserts a null slot for a new bone, which is filled at once. The returned pointer
    // survives later insertions and lasts until Clear.
    auto& slot = mTracks[boneCrc];
    if (!slot)
        slot = std::make_unique<TrackBuilderTQ>(boneCrc);
    return slot.get();
}

TrackBuilderTQ* TrackSetDataBuilder::FindTrack(uint32_t boneCrc)
{
    const auto it = mTracks.find(boneCrc);
    return it == mTracks.end() ? nullptr : it->second.get();
}

void TrackSetDataBuilder::AddKey(uint32_t boneCrc, float time, Vec4 const& translation, Quat const& rotation)
{
    TrackBuilderTQ* track = GetOrCreateTrack(boneCrc);
    // Keys and times are parallel arrays: Build reads a time for every key index, so both must
    // grow together.
    track->mKeys.emplace_back(translation, rotation);
    track->mKeyTimes.push_back(time);
}

bool TrackSetDataBuilder::CopyFromClip(TrackSetData const& clip, CopyRanges const* request)
{
    const float duration = clip.GetDuration();
    // Only the four time flags select re-timing. A request with just kCopyNoMerge still copies
    // each key at its own time.
    const bool ranges = request != nullptr && (request->flags & 0xF) != 0;
    float s0 = 0, s1 = duration, d0 = 0, d1 = 0, scale = 1;
    bool ranged = false;
    if (ranges) {
        const uint32_t f = request->flags;
        // A negative end counts as not given and cannot be reversed. Both checks come before the
        // first AddKey, so a refusal leaves the builder unchanged.
        if ((f & kCopySourceEnd) && request->sourceEnd >= 0 && request->sourceEnd < request->sourceStart)
            return false;
        if ((f & kCopyDestEnd) && request->destEnd >= 0 && request->destEnd < request->destStart)
            return false;
        // Without an end flag each track yields a single key: the pose at s0, placed at d0.
        ranged = (f & (kCopySourceEnd | kCopyDestEnd)) != 0;
        s0 = request->sourceStart >= 0 ? request->sourceStart : 0.0f;
        d0 = request->destStart >= 0 ? request->destStart : 0.0f;
        s1 = request->sourceEnd >= 0 ? request->sourceEnd : duration;
        d1 = request->destEnd >= 0 ? request->destEnd : d0 + (s1 - s0);
        // Source 1 to 3 onto destination 0 to 1 gives scale 0.5, so a key at 2 lands at 0.5. An
        // empty source range takes 1 to avoid dividing by zero.
        scale = s1 - s0 > 0 ? (d1 - d0) / (s1 - s0) : 1.0f;
    }
    const bool noMerge = request != nullptr && (request->flags & kCopyNoMerge);
    const int count = clip.GetTrackCount();
    for (int i = 0; i < count; ++i) {
        const uint16_t format = clip.GetTrackFormat(i);
        if ((format & (kFormatHasTranslation | kFormatHasRotation)) != (kFormatHasTranslation | kFormatHasRotation))
            continue;
        const uint32_t bone = clip.GetTrackBoneCrc(i);
        if (noMerge && FindTrack(bone) != nullptr)
            continue;
        const uint8_t* times = clip.GetTrackKeyTimes(i);
        const uint8_t* data = clip.GetTrackKeyData(i);
        const int keys = clip.GetTrackKeyCount(i);
        auto sampleAt = [&](float t) {
            TQPair s;
            SampleTrackKeysAtTime(s, format, times, data, keys, t, kIdentityKey);
            return s;
        };
        auto add = [&](float t, TQPair const& k) { AddKey(bone, t, k.t, k.q); };
        if (!ranges) {
            for (int k = 0; k < keys; ++k) {
                TQPair key = kIdentityKey;
                DecodeKey(key, format, data, k, kIdentityKey);
                add(GetKeyTime(format, times, k), key);
            }
            continue;
        }
        // The range ends are sampled, not copied, because a key need not lie exactly there; the
        // loop below adds only keys strictly between them.
        add(d0, sampleAt(s0));
        if (!ranged)
            continue;
        for (int k = 0; k < keys; ++k) {
            const float tk = GetKeyTime(format, times, k);
            if (!(s0 + kTimeEpsilon < tk && tk < s1 - kTimeEpsilon))
                continue;
            const float t = (tk - s0) * scale + d0;
            // Shrinking can push an inner key onto an end. With 0 to 10 mapped to 0 to 0.001, a
            // key at 0.5 lands at 0.00005 and is dropped, as the key at d0 already stands there.
            if (std::fabs(t - d0) > kTimeEpsilon && std::fabs(t - d1) > kTimeEpsilon) {
                TQPair key = kIdentityKey;
                DecodeKey(key, format, data, k, kIdentityKey);
                add(t, key);
            }
        }
        if (std::fabs(d1 - d0) > kTimeEpsilon)
            add(d1, sampleAt(s1));
    }
    return true;
}

void* TrackSetDataBuilder::Build(uint32_t nameCrc, uint32_t* outSize)
{
    if (outSize)
        *outSize = 0;
    size_t n = 0, keyCount = 0;
    for (const auto& [crc, track] : mTracks) {
        if (track->IsEmpty())
            continue;
        if (track->mKeys.size() > size_t(INT16_MAX))
            return nullptr;  // the record's key count is 16-bit
        ++n;
        keyCount += track->mKeys.size();
    }
    if (n == 0)
        return nullptr;
    const size_t nameBytes = std::strlen(kDynamicTrackSetName) + 1;
    const size_t timesAt = kTrackSetHeaderSize + 20 * n;
    // One track of two keys: the times start at 64 + 20 = 84 and end at 92, the keys start at 96,
    // the name at 160, and its 21 bytes make the size 181.
    const size_t keysAt = (timesAt + 4 * keyCount + 15) & ~size_t(15);
    const size_t nameAt = keysAt + 32 * keyCount;
    const size_t size = nameAt + nameBytes;
    if (size > size_t(INT32_MAX))
        return nullptr;
    auto* owner = static_cast<uint8_t*>(jov_alloc(16, sizeof(ClipBlockRecord) + size, 5, "TrackSetData", __FILE__, __LINE__));
    if (owner == nullptr)
        return nullptr;
    uint8_t* block = owner + sizeof(ClipBlockRecord);
    std::memset(block, 0, size);
    // The offsets below are written relative to their records from the start, so the block is
    // marked relocated and Relocate will not shift them again.
    WriteClipBlockRecord(block, ClipBlockRecord{owner, uint32_t(size), kClipBlockRelocated});

    size_t times = timesAt, keys = keysAt, j = 0;
    float duration = 0.0f;
    for (const auto& [crc, track] : mTracks) {
        if (track->IsEmpty())
            continue;
        const size_t record = kTrackSetHeaderSize + 16 * j;
        const size_t count = track->mKeys.size();
        StoreU32LE(block + record, crc);
        // In the example above the record at 64 stores 20 for its times and 32 for its keys.
        StoreU32LE(block + record + 4, uint32_t(times - record));
        StoreU32LE(block + record + 8, uint32_t(keys - record));
        StoreU16LE(block + record + 12, uint16_t(count));
        StoreU16LE(block + record + 14, track->GetFormat());
        StoreU32LE(block + kTrackSetHeaderSize + 16 * n + 4 * j, uint32_t(record));
        for (size_t k = 0; k < count; ++k) {
            const float t = track->mKeyTimes[k];
            StoreF32(block + times + 4 * k, t);
            // Takes the maximum over all keys, since they may have been added out of time order;
            // negative times leave it at 0.
            duration = std::fmax(duration, t);
            const TQPair& key = track->mKeys[k];
            const float v[8] = {key.t.x, key.t.y, key.t.z, key.t.w, key.q.x, key.q.y, key.q.z, key.q.w};
            for (int c = 0; c < 8; ++c)
                StoreF32(block + keys + 32 * k + 4 * size_t(c), v[c]);
        }
        times += 4 * count;
        keys += 32 * count;
        ++j;
    }
    std::memcpy(block + nameAt, kDynamicTrackSetName, nameBytes);

    StoreU32LE(block + 0, kTrackSetMagic);
    StoreU32LE(block + 8, nameCrc);
    StoreU32LE(block + 16, uint32_t(nameAt));
    StoreU32LE(block + 20, uint32_t(n));
    StoreF32(block + 24, duration);
    StoreU32LE(block + 36, kTableHeaderSize);
    StoreU32LE(block + 44, kTableHeaderSize);
    StoreU32LE(block + 48, 0);
    // These bases count from byte 64, which is 36 + S, while the name offset at byte 16 counts
    // from the block start.
    StoreU32LE(block + 52, uint32_t(timesAt - kTrackSetHeaderSize));
    StoreU32LE(block + 56, uint32_t(keysAt - kTrackSetHeaderSize));
    StoreU32LE(block + 60, uint32_t(nameAt - kTrackSetHeaderSize));
    if (outSize)
        *outSize = uint32_t(size);
    return block;
}

void TrackSetDataBuilder::Clear()
{
    mTracks.clear();
}

} // namespace Morvek::Animation
