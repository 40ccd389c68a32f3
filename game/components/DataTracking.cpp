/*
 * Reads and writes the campaign statistics in place inside one flat byte block, so the offsets
 * below are the stored format itself. A statistic or objective call maps its level key, finds or
 * takes a level record, then searches a table in that record from the front. Setting a level's
 * value also moves the matching global total by the change, so totals are never summed afresh.
 * Writes of kinds 9 and 11 go on to the point-goal bonus check, which stores its result as an
 * objective in the same block. The goal and the awarded flag live in the object and act as a cache
 * beside the block.
 */
#include "game/components/DataTracking.h"

#include "game/components/CurrentCampaign.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>

namespace Morvek {

DataTracking* gpDataTracking = nullptr;

namespace {

// Two separately declared sizes must agree, because Reset clears this many bytes of memory that is
// handed in from outside.
static_assert(DataTracking::kBlockSize == kDataTrackingBlockSize);

// Count, value and generic entries all have this size and begin with their key, which lets one
// search function serve the three kinds of table.
constexpr size_t kEntrySize = 12;
constexpr int kCountEntries = 75;
constexpr int kValueEntries = 25;
constexpr int kGenericEntries = 32;

constexpr size_t kGlobalCounts = 0;
constexpr size_t kGlobalValues = 900;
constexpr size_t kTotalKind9 = 1200;
constexpr size_t kTotalKind11 = 1204;
constexpr size_t kTotalKind7 = 1208;
constexpr size_t kLevels = 1212;
constexpr size_t kLevelSize = 1696;
constexpr size_t kGlobalGeneric = 26652;

// Offsets inside a level record.
constexpr size_t kLevelKind9 = 4;
constexpr size_t kLevelKind11 = 8;
constexpr size_t kLevelKind7 = 12;
constexpr size_t kLevelCounts = 16;
constexpr size_t kLevelValues = 916;
constexpr size_t kLevelObjectives = 1216;
constexpr size_t kLevelGeneric = 1312;

// The tables must meet without gaps: 1212 + 15 * 1696 = 26652, then 26652 + 32 * 12 = 27036, and
// within a level 1312 + 32 * 12 = 1696. Changing any size or count moves everything behind it.
static_assert(kLevels + DataTracking::kMaxLevels * kLevelSize == kGlobalGeneric);
static_assert(kGlobalGeneric + kGenericEntries * kEntrySize == DataTracking::kBlockSize);
static_assert(kLevelGeneric + kGenericEntries * kEntrySize == kLevelSize);

// Entry fields: the key, then a second word, then two 16-bit halves.
constexpr size_t kCountA = 8;
// Kinds 1 and 3 share one entry and differ just in the half they use, so writing either kind also
// replaces the extra word of both.
constexpr size_t kCountB = 10;

uint16_t LoadU16LE(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32LE(p)); }
void StoreI32(uint8_t* p, int32_t v) { StoreU32LE(p, uint32_t(v)); }

// The entry of the key, else the first free one; entries are used from the
// front, so a free entry ends the search. Null when the table is full of
// other keys. A key of 0 finds the first free entry.
uint8_t* FindOrFree(uint8_t* table, int count, uint32_t key)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = table + size_t(i) * kEntrySize;
        const uint32_t at = LoadU32LE(entry);
        if (at == key || at == 0)
            return entry;
    }
    return nullptr;
}

// The entry holding the key; null when absent.
uint8_t* FindKey(uint8_t* table, int count, uint32_t key)
{
    // The search may hand back a free entry, hence the second comparison. A key of 0 passes it on
    // a free entry, which is why the generic counters refuse 0 before they call this.
    uint8_t* entry = FindOrFree(table, count, key);
    return entry && LoadU32LE(entry) == key ? entry : nullptr;
}

uint32_t ReadHalf(uint8_t* table, int count, uint32_t key, size_t half)
{
    const uint8_t* entry = FindKey(table, count, key);
    return entry ? LoadU16LE(entry + half) : 0;
}

bool IsKeyedKind(uint32_t kind) { return kind == 1 || kind == 3 || kind == 5; }

} // namespace

DataTracking::DataTracking() = default;
DataTracking::~DataTracking() = default;

uint32_t DataTracking::MapTutorialLevelKey(uint32_t levelKey)
{
    const CampaignState* campaign = GameManager::GetCampaignState();
    // Mapping twice gives the same key as mapping once, so a caller may pass on a mapped key to a
    // method that maps again, as SetLevelStat does through the bonus check.
    for (int i = 0; i < kMaxCampaignEntries; ++i)
        if (campaign->GetEntryKind(i) == kLevelStateTrainingRoom && NameCrc(campaign->GetEntryName(i)) == levelKey)
            return NameCrc("TutorialLevel");
    return levelKey;
}

uint8_t* DataTracking::FindLevel(uint32_t levelKey) const
{
    // The search itself writes nothing. A record is taken at the moment its key is stored, so
    // looking up an unknown level leaves the block unchanged.
    uint8_t* level = FindOrTakeLevel(levelKey);
    return level && LoadU32LE(level) == levelKey ? level : nullptr;
}

uint8_t* DataTracking::FindOrTakeLevel(uint32_t levelKey) const
{
    // Without a block the loop does not run and the result is null, so callers that test the
    // record need no test of the block.
    for (int i = 0; mBlock && i < kMaxLevels; ++i) {
        uint8_t* at = mBlock + kLevels + size_t(i) * kLevelSize;
        const uint32_t key = LoadU32LE(at);
        if (key == levelKey || key == 0)
            return at;
    }
    return nullptr;
}

uint32_t DataTracking::GetLevelStat(uint32_t kind, uint32_t key, uint32_t levelKey) const
{
    if (!mBlock || kind > kMaxKind)
        return 0;
    // The even kinds are global and return before the level key is used, so its value does not
    // matter for them.
    switch (kind) {
    case 0: return ReadHalf(mBlock + kGlobalCounts, kCountEntries, key, kCountA);
    case 2: return ReadHalf(mBlock + kGlobalCounts, kCountEntries, key, kCountB);
    case 4: return ReadHalf(mBlock + kGlobalValues, kValueEntries, key, kCountA);
    case 6: return LoadU32LE(mBlock + kTotalKind7);
    case 8: return LoadU32LE(mBlock + kTotalKind9);
    case 10: return LoadU32LE(mBlock + kTotalKind11);
    default: break;
    }
    uint8_t* level = FindLevel(MapTutorialLevelKey(levelKey));
    if (!level)
        return 0;
    switch (kind) {
    case 1: return ReadHalf(level + kLevelCounts, kCountEntries, key, kCountA);
    case 3: return ReadHalf(level + kLevelCounts, kCountEntries, key, kCountB);
    case 5: return ReadHalf(level + kLevelValues, kValueEntries, key, kCountA);
    case 7: return LoadU16LE(level + kLevelKind7);
    case 9: return LoadU32LE(level + kLevelKind9);
    // Just kind 11 gets here: larger kinds were turned away at the top, and the even ones have
    // returned.
    default: return LoadU32LE(level + kLevelKind11);
    }
}

bool DataTracking::SetLevelStat(uint32_t kind, int32_t value, uint32_t key, uint32_t extra, uint32_t levelKey)
{
    // This test comes before the one for the block, so these kinds report success even when no
    // block is bound.
    if (kind > kMaxKind || kind == 4)
        return true;   // nothing to write
    if (!mBlock || kind == 0 || kind == 2 || kind == 6 || kind == 8 || kind == 10)
        return false;  // the global kinds are sums of their level kinds
    levelKey = MapTutorialLevelKey(levelKey);
    uint8_t* level = FindOrTakeLevel(levelKey);
    if (!level)
        return false;  // fifteen other levels hold every record

    if (IsKeyedKind(kind)) {
        const bool counts = kind != 5;
        const int entries = counts ? kCountEntries : kValueEntries;
        uint8_t* global = FindOrFree(mBlock + (counts ? kGlobalCounts : kGlobalValues), entries, key);
        uint8_t* local = FindOrFree(level + (counts ? kLevelCounts : kLevelValues), entries, key);
        // A key that fits one table but not the other is dropped whole, so
        // the global entry always holds the sum of the levels' entries.
        if (!global || !local)
            return false;
        const size_t half = kind == 3 ? kCountB : kCountA;
        StoreU32LE(global, key);
        StoreU32LE(global + 4, extra);
        // Storing the key claims a record that was free. It waits until both entries are found, so
        // a refused key does not use up a level record.
        StoreU32LE(level, levelKey);
        StoreU32LE(local, key);
        StoreU32LE(local + 4, extra);
        const uint16_t old = LoadU16LE(local + half);
        const uint16_t now = uint16_t(value);
        StoreU16LE(local + half, now);
        // With a global 10 and a level value going from 4 to 7, the global becomes 10 - 4 + 7 =
        // 13. The sum is cut to 16 bits, as the entries are.
        StoreU16LE(global + half, uint16_t(LoadU16LE(global + half) - old + now));
        return true;
    }

    const size_t total = kind == 7 ? kTotalKind7 : kind == 9 ? kTotalKind9 : kTotalKind11;
    if (kind == 7) {
        // The level keeps 16 bits; the total takes the whole value.
        const uint16_t old = LoadU16LE(level + kLevelKind7);
        StoreU16LE(level + kLevelKind7, uint16_t(value));
        StoreI32(mBlock + total, int32_t(uint32_t(LoadI32(mBlock + total)) - old + uint32_t(value)));
    } else {
        const size_t field = kind == 9 ? kLevelKind9 : kLevelKind11;
        const uint32_t old = LoadU32LE(level + field);
        StoreI32(level + field, value);
        // Lowering a level from 300 to 250 takes a total of 1000 to 950. The unsigned arithmetic
        // makes an overflow wrap instead of being undefined.
        StoreI32(mBlock + total, int32_t(LoadU32LE(mBlock + total) - old + uint32_t(value)));
    }
    // The key must be stored before the bonus check, which reads the new value back through
    // FindLevel and would not find an unclaimed record.
    StoreU32LE(level, levelKey);
    if (kind == 7)
        return true;
    // For kinds 9 and 11 the result is that of the bonus check: false can mean that the campaign
    // does not list the level, though the value has been stored.
    return CheckVurorPointBonus(levelKey);
}

bool DataTracking::AddLevelStat(uint32_t kind, int32_t delta, uint32_t key, uint32_t extra, uint32_t levelKey)
{
    // The sum is unsigned, so a negative delta works by wrapping: 5 with a delta of -2 gives 3. A
    // global kind can be read here but is then refused by SetLevelStat, except kind 4, which
    // reports success unwritten.
    const uint32_t now = GetLevelStat(kind, key, levelKey);
    return SetLevelStat(kind, int32_t(now + uint32_t(delta)), key, extra, levelKey);
}

void DataTracking::LoadVurorPointGoal(uint32_t levelKey, bool* found)
{
    *found = false;
    // Holds the campaign asset until the method returns, so the level array stays usable
    // throughout the loop. Without a match the goal keeps its earlier value, and found tells the
    // two cases apart.
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mSingleplayerLevels && i < def->mSingleplayerLevelsCount; ++i)
        if (NameCrc(def->mSingleplayerLevels[i].mName) == levelKey) {
            mVurorPointGoal = def->mSingleplayerLevels[i].mPointsGoal;
            *found = true;
            return;
        }
}

bool DataTracking::CheckVurorPointBonus(uint32_t levelKey)
{
    bool found = false;
    LoadVurorPointGoal(levelKey, &found);
    if (!found)
        return false;
    // Reaching the goal exactly is enough: with a goal of 500, 499 stops here and 500 goes on.
    // Both ways out return true, since the result says whether the level is listed, not whether
    // the bonus was given.
    if (GetLevelStat(9, 0, levelKey) < uint32_t(mVurorPointGoal) || mBonusAwarded)
        return true;
    const uint32_t objective = NameCrc("MENU_INGAME_WRAP_VURORPOINT_EARN");
    // The flag may have been cleared since the bonus was given, so the stored objective decides.
    // This keeps the points from being added a second time.
    for (const LevelObjectiveData& entry : GetLevelObjectives(2, levelKey))
        if (entry.mObjectiveId == objective) {
            mBonusAwarded = entry.mCompleted;
            break;
        }
    if (mBonusAwarded)
        return true;
    // This call clears the awarded flag, so the flag has to be set after it.
    SetLevelObjective(2, levelKey, objective, true);
    if (auto show = GetQuorvaneServices().secondaryObjectiveMessage) {
        show("HUD_LUMICUBE_VURORCOMBO_V2");
        show("MENU_INGAME_WRAP_VURORPOINT_EARN");
        show("HUD_BONUSOBJ_COMPLETED");
    }
    PlayerDravnPersistance* record = gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByProfile(0) : nullptr;
    if (record) {
        record->AddStatPoints(1, 2);
        mBonusAwarded = true;
    }
    return true;
}

void DataTracking::SetLevelObjective(int32_t kind, uint32_t levelKey, uint32_t objectiveId, bool completed)
{
    levelKey = MapTutorialLevelKey(levelKey);
    uint8_t* level = FindOrTakeLevel(levelKey);
    if (!level)
        return;
    for (int i = 0; i < kMaxObjectives; ++i) {
        uint8_t* entry = level + kLevelObjectives + size_t(i) * kEntrySize;
        // An objective entry begins with its kind and has its id in the second word, so FindOrFree
        // cannot search this table. Both must match: the same id under another kind gets an entry
        // of its own. When all eight are taken by others, the objective is not stored.
        const uint32_t id = LoadU32LE(entry + 4);
        if (id == 0 || (id == objectiveId && LoadI32(entry) == kind)) {
            StoreI32(entry, kind);
            StoreU32LE(entry + 4, objectiveId);
            entry[8] = completed ? 1 : 0;
            break;
        }
    }
    StoreU32LE(level, levelKey);
    bool found = false;
    LoadVurorPointGoal(levelKey, &found);
    // Makes the next bonus check read the stored objectives again, whichever objective was changed
    // here.
    mBonusAwarded = false;
}

std::vector<LevelObjectiveData> DataTracking::GetLevelObjectives(int32_t kind, uint32_t levelKey) const
{
    std::vector<LevelObjectiveData> out;
    const uint8_t* level = FindLevel(MapTutorialLevelKey(levelKey));
    for (int i = 0; level && i < kMaxObjectives; ++i) {
        const uint8_t* entry = level + kLevelObjectives + size_t(i) * kEntrySize;
        LevelObjectiveData data;
        data.mKind = LoadI32(entry);
        data.mObjectiveId = LoadU32LE(entry + 4);
        data.mCompleted = entry[8] != 0;
        if (data.mObjectiveId != 0 && data.mKind == kind)
            out.push_back(data);
    }
    return out;
}

bool DataTracking::AddGenericDataKey(bool global, uint32_t key, uint32_t levelKey)
{
    uint8_t* list = nullptr;
    if (global)
        list = mBlock ? mBlock + kGlobalGeneric : nullptr;
    else if (uint8_t* level = FindLevel(MapTutorialLevelKey(levelKey)))
        list = level + kLevelGeneric;
    // A level list exists only once a statistic or an objective has claimed the level's record;
    // before that the key is refused.
    uint8_t* entry = list ? FindOrFree(list, kGenericEntries, key) : nullptr;
    if (!entry || LoadU32LE(entry) == key)
        return false;   // full, or the key is there already
    // The value word is left as it is, so a new counter starts from what the free entry holds,
    // which is zero after Reset.
    StoreU32LE(entry, key);
    return true;
}

bool DataTracking::AddDeltaValToGenericData(GenericDataType type, uint32_t key, int32_t delta, uint32_t levelKey)
{
    // The key has to be registered with AddGenericDataKey first; an unknown key is refused, not
    // added. That method maps tutorial levels and this one does not, so for such a level pass the
    // result of MapTutorialLevelKey.
    uint8_t* list = nullptr;
    if (type != kGenericDataLevel)
        list = mBlock ? mBlock + kGlobalGeneric : nullptr;
    else if (uint8_t* level = FindLevel(levelKey))
        list = level + kLevelGeneric;
    // Key 0 marks a free entry, which holds no counter.
    uint8_t* entry = list && key != 0 ? FindKey(list, kGenericEntries, key) : nullptr;
    if (!entry)
        return false;
    StoreI32(entry + 4, int32_t(LoadU32LE(entry + 4) + uint32_t(delta)));
    return true;
}

int32_t DataTracking::GetGenericDataVal(GenericDataType type, uint32_t key, uint32_t levelKey) const
{
    uint8_t* list = nullptr;
    if (type != kGenericDataLevel)
        list = mBlock ? mBlock + kGlobalGeneric : nullptr;
    else if (uint8_t* level = FindLevel(levelKey))
        list = level + kLevelGeneric;
    const uint8_t* entry = list && key != 0 ? FindKey(list, kGenericEntries, key) : nullptr;
    // A result of 0 can mean a counter at zero as well as a missing key, level or block.
    return entry ? LoadI32(entry + 4) : 0;
}

void DataTracking::AddInstantUnlock(uint32_t actorKey, uint32_t unlockKey)
{
    const bool known = std::any_of(mInstantUnlocks.begin(), mInstantUnlocks.end(),
                                   [actorKey](const auto& pair) { return pair.first == actorKey; });
    if (!known)
        mInstantUnlocks.emplace_back(actorKey, unlockKey);
}

void DataTracking::Reset()
{
    // The block stays bound, and the goal and the awarded flag are not touched; ClearBonusAwarded
    // is the separate call for the flag. Zeroing is enough to empty the tables because key 0 means
    // free.
    mInstantUnlocks.clear();
    if (mBlock)
        std::fill(mBlock, mBlock + kBlockSize, uint8_t(0));
}

} // namespace Morvek
