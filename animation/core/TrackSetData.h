#pragma once
// An animation clip: one block of bytes holding a header, one 16-byte track
// record per animated bone, the key-time arrays and the key data. The same
// bytes are the stored format and the in-memory clip; a load only relocates
// the record offsets once. TrackSetData is a view of such a block; every
// reader of clip data samples through it or through the track functions below.
//
// Every multi-byte field is little-endian. Header fields (byte offsets):
//   0 magic 0x616E696D   8 tag   16 name offset   20 track count   24 duration
//   36 table header size S   44 base (S once loaded)   48 records offset
//   52 key-time base   56 key-data base   60 name offset in the table
// (48 to 60 count from 36 + S). Words 28 and 32 of the stored layout are not
// used here: the allocation size and owner of a block live in the
// ClipBlockRecord in the 16 bytes in front of it.
//
// Track record: bone CRC, key-time offset, key-data offset (stored: from
// their bases; once relocated: from the record itself), key count (int16),
// format word (uint16).

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Morvek::Animation {

constexpr uint32_t kTrackSetMagic = 0x616E696D;  // "anim", stored 6D 69 6E 61
constexpr size_t kTrackSetHeaderSize = 64;
constexpr size_t kTrackRecordSize = 16;
constexpr uint32_t kTableHeaderSize = 28;        // S of every block this system builds
constexpr float kFrameDuration = 0.033333335f;   // 1/30 s

// Format word of a track.
enum TrackFormatBits : uint16_t {
    kFormatTimeMask = 0xC000,
    kFormatTimeU8 = 0xC000,
    kFormatTimeU16 = 0x8000,
    kFormatTimeFloat = 0x4000,        // 0x0000 reads the same
    kFormatTranslationWidthMask = 0x3000,
    kFormatRotationWidthMask = 0x0C00,
    kFormatPackedClass = 0x3C00,      // all four width bits: both channels bit-packed
    kFormatHasRotation = 0x0200,
    kFormatHasTranslation = 0x0100,
    kFormatRotationPresence = 0x0080, // bits 6, 5, 4: x, y, z stored
    kFormatTranslationPresence = 0x0008,  // bits 2, 1, 0: x, y, z stored
};
constexpr uint16_t kFormatWidth16 = 1;   // value of a width field: 16-bit components
constexpr uint16_t kFormatWidthFloat = 2;

// The fast paths (low ten bits of the format word).
constexpr uint16_t kFormatRotation16 = 544;      // rotation only, four 16-bit components
constexpr uint16_t kFormatRawBoth = 785;         // translation and rotation, raw floats
constexpr uint16_t kFormatRawRotation = 528;     // rotation only, raw floats

// Lives in the 16 bytes in front of every loaded or built block: what the
// stored layout's words 28 and 32 held in a 32-bit program.
struct ClipBlockRecord {
    void* owner;              // the allocation to free (jov_free)
    uint32_t allocationSize;  // its size, rounded up to a multiple of 128
    uint32_t flags;           // kClipBlockRelocated
};
static_assert(sizeof(ClipBlockRecord) == 16);
constexpr uint32_t kClipBlockRelocated = 1;
constexpr uint32_t kClipBlockPackedLayouts = 2;  // header bytes 28 to 35 point to the block's PackedTrackLayouts
constexpr uint32_t kClipBlockRisingKeys = 4;     // every track keyed in frames has each key on a later frame

ClipBlockRecord ReadClipBlockRecord(const void* block);
void WriteClipBlockRecord(void* block, ClipBlockRecord const& record);

class TrackSetData {
public:
    explicit TrackSetData(const void* block) : mBlock(static_cast<const uint8_t*>(block)) {}

    const uint8_t* Bytes() const { return mBlock; }
    float GetDuration() const;                       // seconds
    int GetTrackCount() const;
    uint32_t GetTag() const;
    const char* GetName() const;                     // the block's name string
    const uint8_t* GetTrackRecord(int index) const;  // no range check
    uint32_t GetTrackBoneCrc(int index) const;
    uint16_t GetTrackFormat(int index) const;
    int GetTrackKeyCount(int index) const;
    const uint8_t* GetTrackKeyTimes(int index) const;
    const uint8_t* GetTrackKeyData(int index) const;

    int FindTrackIndex(uint32_t boneCrc) const;      // first record with the CRC, −1 when none
    int FindTrackIndex(const char* boneName) const;
    // False, out untouched, for an index outside the records. Without a
    // default, channels the track lacks come from the identity.
    bool SampleTrack(int index, float time, VintraMath::TQPair const* def, VintraMath::TQPair& out) const;
    bool SampleTrackByName(const char* boneName, float time, VintraMath::TQPair const* def,
                           VintraMath::TQPair& out) const;
    float ComputeDuration() const;                   // the latest last key of any track, 0 without tracks

    // Checks a stored (not yet relocated) block of `size` bytes: header,
    // every record, key-time and key-data range, key counts of at least 2,
    // known format words, packed widths up to 16 and rising key times
    // (distinct frames). False with the reason in `why`.
    static bool Validate(const uint8_t* block, size_t size, std::string* why);
    // Rewrites the offsets of a validated stored block to count from their
    // records, sets the base and name offset and stores the duration. Runs
    // once: a block whose record says it is relocated is left alone (false).
    static bool Relocate(uint8_t* block);

private:
    const uint8_t* mBlock;
};

// --- tracks ------------------------------------------------------------------

// Seconds to the unsigned 16.16 frame time: clamped at 0, saturating.
uint32_t TimeToFrameTime(float seconds);
// The last key at or before the frame; −1 before the first key.
int FindKeyIndex(int frame, uint16_t format, const uint8_t* keyTimes, int keyCount);
// One key; channels the track lacks come from the default.
void DecodeKey(VintraMath::TQPair& out, uint16_t format, const uint8_t* keyData, int keyIndex,
               VintraMath::TQPair const& def);
void SampleTrackKeys(VintraMath::TQPair& out, uint16_t format, const uint8_t* keyTimes, const uint8_t* keyData,
                     int keyCount, uint32_t frameTime, VintraMath::TQPair const& def);
// A bit-packed track's fields as the sampler reads them, worked out once
// when its clip loads: a key staged as 16-bit components with every field of
// no bits in place (the others 0), then each field of 1 to 16 bits: its bias
// (base minus half its range, modulo 2^16), its lane (0 to 2 translation,
// 4 to 6 rotation), its bit offset in a key and 64 less its width. A track
// of another format or with a field over 16 bits has none (usable 0).
struct alignas(16) PackedTrackLayout {
    int16_t constants[8] = {};
    uint16_t bias[6] = {};
    uint8_t lane[6] = {};
    uint8_t offset[6] = {};
    uint8_t shift[6] = {};
    uint8_t count = 0;         // fields of one bit or more
    uint8_t keyBits = 0;
    uint8_t headerBytes = 0;   // before key 0
    uint8_t usable = 0;
    uint16_t directKeys = 0;   // pairs from a key below this read straight from the track
    uint8_t risingTimes = 0;   // every key on a later frame than the one before
};
// Gives a relocated block one PackedTrackLayout a track, in an allocation
// of their own that FreeAnimBlock frees (the record's kClipBlockPackedLayouts
// says so), when it has a packed track they cover; else leaves it alone.
void AttachPackedLayouts(uint8_t* block);
void FreePackedLayouts(uint8_t* block);
// The block's layouts, one a track, or null.
const PackedTrackLayout* PackedLayoutsOf(const uint8_t* block);
// Marks a relocated block kClipBlockRisingKeys when each of its tracks keyed
// in frames has every key on a later frame than the one before.
void NoteRisingKeyFrames(uint8_t* block);
// One track's keys as SampleTrackKeys takes them; the packed layout, when
// given, is the track's (the sample is the same without it).
struct TrackKeys {
    uint16_t format = 0;
    const uint8_t* keyTimes = nullptr;
    const uint8_t* keyData = nullptr;
    int keyCount = 0;
    const VintraMath::TQPair* def = nullptr;
    const PackedTrackLayout* layout = nullptr;
    bool risingTimes = false;  // its keys' frames rise (its layout may say so too)
};
// SampleTrackKeys reading a packed track through its layout (null: without).
void SampleTrackKeysWithLayout(VintraMath::TQPair& out, TrackKeys const& track, uint32_t frameTime);
// SampleTrackKeys of four tracks at one frame time, out[k] from tracks[k],
// each bit for bit what SampleTrackKeys gives; the blends of the four keys'
// pairs run side by side. keyHint (when given) carries the last key index
// found from one call to the next: tracks whose keys' frames rise try it
// before searching (the sample is the same without).
void SampleFourTracks(TrackKeys const tracks[4], uint32_t frameTime, VintraMath::TQPair* const out[4],
                      int* keyHint = nullptr);
// Whether SampleFourTracks samples four tracks of the format side by side
// (else it samples them one by one).
bool SamplesFourTracksAtOnce(uint16_t format);
// A (relocated) track record's fields, as GetTrackFormat, GetTrackKeyCount,
// GetTrackKeyTimes and GetTrackKeyData read them.
inline uint16_t TrackRecordFormat(const uint8_t* record) { return uint16_t(record[14] | record[15] << 8); }
inline int TrackRecordKeyCount(const uint8_t* record) { return int16_t(uint16_t(record[12] | record[13] << 8)); }
inline const uint8_t* TrackRecordField(const uint8_t* record, int at)
{
    const uint32_t offset = uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
                            uint32_t(record[at + 3]) << 24;
    return record + int32_t(offset);
}
inline const uint8_t* TrackRecordKeyTimes(const uint8_t* record) { return TrackRecordField(record, 4); }
inline const uint8_t* TrackRecordKeyData(const uint8_t* record) { return TrackRecordField(record, 8); }
void SampleTrackKeysAtTime(VintraMath::TQPair& out, uint16_t format, const uint8_t* keyTimes,
                           const uint8_t* keyData, int keyCount, float time, VintraMath::TQPair const& def);
// Last key time of a (relocated) track record in seconds; 0 below one key.
float GetTrackLastKeyTime(const uint8_t* record);
// Key time k of a track in seconds.
float GetKeyTime(uint16_t format, const uint8_t* keyTimes, int key);

// What a format word stores, as the loader and the sampler read it.
struct TrackKeyLayout {
    bool valid = false;
    int timeBytes = 4;         // bytes per key time
    int headerBytes = 0;       // bytes before key 0 (scale, packed bases and widths)
    int translationBits = 0;   // per key
    int rotationBits = 0;
};
// Reads the packed widths from the key data's header (which the caller has
// made sure holds headerBytes bytes, see HeaderBytesOfFormat).
TrackKeyLayout DescribeTrackKeys(uint16_t format, const uint8_t* keyData);
int HeaderBytesOfFormat(uint16_t format);  // −1 for a format outside the encodings
bool IsKnownTrackFormat(uint16_t format);

} // namespace Morvek::Animation
