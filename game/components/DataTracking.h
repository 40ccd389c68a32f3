// The per-level statistics of the player's campaign: kill counts keyed by
// enemy kind, keyed values, collectibles and vazid points per level with
// their running totals, the states of each level's secondary objectives,
// small lists of generic counters, and the pairs that unlock something on
// a first kill. One engine-wide object; its statistics live in a block of
// the active progression record (which points it there), so they are saved
// with the profile. The block's layout, little-endian:
//
//   0      global count table, 75 count entries
//   900    global value table, 25 value entries
//   1200   int32 total of kind 9 (read as kind 8)
//   1204   int32 total of kind 11 (read as kind 10)
//   1208   int32 total of kind 7 (read as kind 6)
//   1212   15 level records of 1,696 bytes
//   26652  global generic list, 32 generic entries
//
// A level record: level key, the int32 values of kinds 9 and 11, the
// uint16 value of kind 7, then its count table (16), value table (916),
// 8 objective entries (1216) and generic list (1312). Entries are 12 bytes:
// a count {key, extra, uint16 A, uint16 B}, a value {key, extra, uint16, -},
// a generic {key, int32 value, -}, an objective {kind, id, completed, -}.
// Key 0 marks a free entry; entries and records are used from the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Morvek {

enum GenericDataType : int32_t {
    kGenericDataLevel = 0,    // any other value: the global list
    kGenericDataGlobal = 1,
};

struct LevelObjectiveData {
    int32_t mKind = 0;         // 2: a secondary objective
    uint32_t mObjectiveId = 0; // 0: free
    bool mCompleted = false;
};

class DataTracking {
public:
    static constexpr size_t kBlockSize = 27036;
    static constexpr int kMaxLevels = 15;
    static constexpr int kMaxObjectives = 8;
    static constexpr uint32_t kMaxKind = 11;

    DataTracking();
    virtual ~DataTracking();

    // The block of the active progression record; null until one is bound.
    void SetBlock(uint8_t* block) { mBlock = block; }
    uint8_t* GetBlock() const { return mBlock; }
    void ClearBonusAwarded() { mBonusAwarded = false; }
    bool IsBonusAwarded() const { return mBonusAwarded; }
    int32_t GetVurorPointGoal() const { return mVurorPointGoal; }

    // Every tutorial level of the campaign shares the key of "TutorialLevel".
    static uint32_t MapTutorialLevelKey(uint32_t levelKey);

    uint32_t GetLevelStat(uint32_t kind, uint32_t key, uint32_t levelKey) const;  // 0 for what is not there
    bool SetLevelStat(uint32_t kind, int32_t value, uint32_t key, uint32_t extra, uint32_t levelKey);
    bool AddLevelStat(uint32_t kind, int32_t delta, uint32_t key, uint32_t extra, uint32_t levelKey);
    void SetLevelObjective(int32_t kind, uint32_t levelKey, uint32_t objectiveId, bool completed);
    std::vector<LevelObjectiveData> GetLevelObjectives(int32_t kind, uint32_t levelKey) const;  // slot order
    bool AddGenericDataKey(bool global, uint32_t key, uint32_t levelKey);   // false when present or full
    bool AddDeltaValToGenericData(GenericDataType type, uint32_t key, int32_t delta, uint32_t levelKey);  // no tutorial mapping
    int32_t GetGenericDataVal(GenericDataType type, uint32_t key, uint32_t levelKey) const;   // 0 when absent
    void AddInstantUnlock(uint32_t actorKey, uint32_t unlockKey);           // the first pair of an actor stays
    const std::vector<std::pair<uint32_t, uint32_t>>& GetInstantUnlocks() const { return mInstantUnlocks; }

    void Reset();   // empties the unlock pairs and zeroes the block

private:
    uint8_t* FindLevel(uint32_t levelKey) const;         // exact key; null when absent
    uint8_t* FindOrTakeLevel(uint32_t levelKey) const;   // the record of the key or the first free one; null when full
    void LoadVurorPointGoal(uint32_t levelKey, bool* found);
    bool CheckVurorPointBonus(uint32_t levelKey);        // false without the level's campaign entry

    uint8_t* mBlock = nullptr;
    int32_t mVurorPointGoal = 0;
    bool mBonusAwarded = false;
    std::vector<std::pair<uint32_t, uint32_t>> mInstantUnlocks;   // actor key, unlock key
};

extern DataTracking* gpDataTracking; // the process-wide manager; null until the engine creates it

} // namespace Morvek
