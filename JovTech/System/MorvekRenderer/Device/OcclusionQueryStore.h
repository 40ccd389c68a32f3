#pragma once
// Morvek::OcclusionQueryStore: a pool of occlusion queries through which a
// draw learns, one frame late, whether it covered more than a few pixels.
// The queries come in two sets that alternate frame by frame: a frame's
// queries are issued into one set and read back at the start of the next
// frame, when that set becomes the current one. Each slot keeps a result
// byte in the current set: 1 once an answered slot counted 4 pixels or
// fewer (hidden), 0 otherwise. Main thread only.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Morvek {

// What a drawing object keeps of its slot between frames.
struct OcclusionSlotRecord {
    uint16_t slot = 0xFFFF;      // the slots-per-set value or 0xFFFF: none
    uint16_t lastUseFrame = 0;   // the store's frame counter at its last use
};

class OcclusionQueryStore {
public:
    static constexpr int kSets = 2;
    static constexpr int kDefaultSlots = 100;
    static constexpr int kMaxSlots = 1000;
    static constexpr uint16_t kNoSlot = 0xFFFF;

    // Slot state bits.
    static constexpr uint8_t kInUse = 0x01;
    static constexpr uint8_t kAnswered = 0x02;
    static constexpr uint8_t kUseCountMask = 0x1C; // begin marks since taken, saturating at 7
    static constexpr int kUseCountShift = 2;

    struct QueryRecord {
        IDirect3DQuery9* query = nullptr;
        uint8_t issued = 0;  // a begin mark went out and no result was taken yet
        uint8_t result = 0;
    };

    // Creates the queries on the renderer's device when none exist yet:
    // "OcclusionCulling" slots per set (read once per process; 1 or less
    // means 100, more than 1000 means 1000). True when every query was made.
    bool Init();
    bool Release();
    void BeginFrame();  // reads back the last frame's queries and swaps the sets
    void EndFrame() {}

    // Keeps the caller's slot across consecutive frames and gives it up
    // after a frame without use; then read Result.
    void UpdateSlot(OcclusionSlotRecord& record);
    uint8_t Result(const OcclusionSlotRecord& record) const; // 0 without a valid slot
    void BeginQuery(OcclusionSlotRecord& record);             // none when the store is full
    void EndQuery(OcclusionSlotRecord& record);

    uint16_t SlotsPerSet() const { return mSlotsPerSet; }
    uint16_t FrameCounter() const { return mFrameCounter; }
    uint8_t SlotState(int slot) const { return mStates[slot]; }
    const QueryRecord& CurrentRecord(int slot) const { return mCurrent[slot]; }
    const QueryRecord& IssueRecord(int slot) const { return mIssue[slot]; }

    // The renderer's occlusion switch: "OcclusionCulling" read once with
    // default 0, on when not 0. While off, a hidden result is never cleared.
    static bool OcclusionSwitchOn();
    // Forgets the values read from the configuration; the next reads go
    // through `reader` (null: the platform's configuration store).
    static void ResetConfiguration(double (*reader)(const char* key, double fallback, bool create) = nullptr);

private:
    bool ValidInUse(uint16_t slot) const { return slot < mSlotsPerSet && (mStates[slot] & kInUse); }
    QueryRecord* Set(int index) const { return mRecords + index * mSlotsPerSet; }

    uint16_t mSlotsPerSet = 0;
    uint16_t mConfiguredSlots = 0;
    void* mSpare = nullptr;
    uint32_t mSpareSize = 0;
    QueryRecord* mRecords = nullptr;   // kSets x slots, each set laid out at the slots-per-set stride
    QueryRecord* mCurrent = nullptr;
    QueryRecord* mIssue = nullptr;
    uint8_t* mStates = nullptr;
    uint16_t mSetIndex = 0;
    uint16_t mCursor = 0;
    uint16_t mFrameCounter = 0;
    uint16_t* mIssuedList = nullptr;   // slots issued during the current frame
    uint16_t mIssuedCount = 0;
    uint8_t* mIssuedLastFrame = nullptr;
};

} // namespace Morvek
