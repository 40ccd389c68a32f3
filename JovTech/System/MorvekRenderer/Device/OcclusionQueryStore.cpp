/*
 * Runs a pool of occlusion queries that tells a drawing object whether its previous query counted
 * few enough pixels to be hidden. BeginFrame reads back what the last frame issued and swaps the
 * two sets; during the frame an object passes its own OcclusionSlotRecord through UpdateSlot,
 * Result, BeginQuery and EndQuery. The bits in mStates belong to a slot across both sets, while
 * issued and result belong to one set's record. Ownership lasts only through use: after a missed
 * frame the object's record forgets the slot, and BeginFrame frees it here.
 */
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "platform/shell/GameInternal.h"

#include <cstdlib>
#include <cstring>

namespace Morvek {

namespace {

constexpr int kNotRead = -1;
double (*gConfigReader)(const char*, double, bool) = Tessary::Win::GetConfigNumber;
// The same key is cached twice with different fallbacks: with nothing configured the store takes
// 100 slots while the switch is off, and a setting of 1 turns the switch on but still gives 100
// slots.
int gConfiguredSlots = kNotRead;  // "OcclusionCulling" as the store reads it
int gSwitchSetting = kNotRead;    // "OcclusionCulling" as the renderer's switch reads it

// A state of 0x0D masks to 0x0C and shifts down to a count of 3.
uint8_t UseCount(uint8_t state) { return (state & OcclusionQueryStore::kUseCountMask) >> OcclusionQueryStore::kUseCountShift; }

} // namespace

bool OcclusionQueryStore::OcclusionSwitchOn()
{
    if (gSwitchSetting == kNotRead)
        gSwitchSetting = Tessary::Win::ConfigNumberToInt(gConfigReader("OcclusionCulling", 0.0, false), 0);
    return gSwitchSetting != 0;
}

// A live store keeps its size, because Init reads the slot count only while mRecords is null;
// Release has to come first for a new count to apply.
void OcclusionQueryStore::ResetConfiguration(double (*reader)(const char*, double, bool))
{
    gConfigReader = reader ? reader : Tessary::Win::GetConfigNumber;
    gConfiguredSlots = kNotRead;
    gSwitchSetting = kNotRead;
}

bool OcclusionQueryStore::Init()
{
    if (!mRecords) {
        if (gConfiguredSlots == kNotRead)
            gConfiguredSlots = Tessary::Win::ConfigNumberToInt(gConfigReader("OcclusionCulling", kDefaultSlots, false), kDefaultSlots);
        int slots = gConfiguredSlots;
        if (slots <= 1)
            slots = kDefaultSlots;
        if (slots > kMaxSlots)
            slots = kMaxSlots;
        mConfiguredSlots = uint16_t(slots);
        mRecords = new QueryRecord[size_t(kSets) * slots]();
        mStates = new uint8_t[slots]();
        mIssuedList = new uint16_t[slots]();
        mIssuedLastFrame = new uint8_t[slots]();
        mIssuedCount = 0;
        int created = 0;
        Device* device = Device::Instance();
        // Creation stops at the first failure and both sets shrink to what was made: 151 queries
        // out of 200 give 75 slots per set, with the second set starting at record 75. Init then
        // returns false, but the smaller store works.
        while (created < kSets * slots && device->CreateOcclusionQuery(&mRecords[created].query))
            ++created;
        mSlotsPerSet = uint16_t(created / kSets);
        mCursor = 0;
    }
    mSetIndex = 0;
    mCurrent = mIssue = mRecords;
    return mSlotsPerSet == mConfiguredSlots;
}

bool OcclusionQueryStore::Release()
{
    if (mRecords) {
        // The walk covers the whole allocation rather than mSlotsPerSet, since an odd last query,
        // such as the 151st of 200, lies beyond both sets.
        for (int i = 0; i < kSets * mConfiguredSlots; ++i)
            if (mRecords[i].query)
                Device::ReleaseQuery(&mRecords[i].query);
        delete[] mRecords;
        delete[] mStates;
        delete[] mIssuedList;
        delete[] mIssuedLastFrame;
        mRecords = mCurrent = mIssue = nullptr;
        mStates = nullptr;
        mIssuedList = nullptr;
        mIssuedLastFrame = nullptr;
        mSlotsPerSet = mConfiguredSlots = 0;
        mIssuedCount = 0;
        mSetIndex = mCursor = 0;
    }
    std::free(mSpare);
    mSpare = nullptr;
    mSpareSize = 0;
    return true;
}

void OcclusionQueryStore::BeginFrame()
{
    // The counter advances even without queries, as UpdateSlot measures consecutive use by it.
    ++mFrameCounter;
    if (!mRecords || mSlotsPerSet == 0)
        return;

    // This has to be filled before mIssuedCount is cleared below; it separates slots used last
    // frame from abandoned ones.
    std::memset(mIssuedLastFrame, 0, mSlotsPerSet);
    for (int i = 0; i < mIssuedCount; ++i)
        mIssuedLastFrame[mIssuedList[i]] = 1;

    // Slots still waiting on a query: collect what has arrived; a slot whose
    // queries have all delivered is free again.
    for (int s = 0; s < mSlotsPerSet; ++s) {
        if (!(mStates[s] & kInUse))
            continue;
        if (mCurrent[s].issued) {
            int delivered = 0;
            for (int set = 0; set < kSets; ++set) {
                QueryRecord& record = Set(set)[s];
                if (record.issued && Device::GetQueryResult(&record.query) >= 0)
                    record.issued = 0;
                if (!record.issued) {
                    record.result = 0;
                    ++delivered;
                }
            }
            if (delivered == kSets)
                mStates[s] = 0;
        } else if (!mIssuedLastFrame[s] && !Set(0)[s].issued && !Set(1)[s].issued) {
            // Nobody began a query on it last frame: its owner gave it up.
            mStates[s] = 0;
        }
    }

    mSetIndex = uint16_t((mSetIndex + 1) % kSets);
    // The set filled last frame becomes the one to read, and the set already read takes the new
    // queries.
    mIssue = mCurrent;
    mCurrent = Set(mSetIndex);

    // Last frame's queries: 4 pixels or fewer is hidden, counted once the
    // slot has been answered before; a result not ready counts as hidden.
    for (int i = 0; i < mIssuedCount; ++i) {
        const uint16_t s = mIssuedList[i];
        QueryRecord& record = mCurrent[s];
        const int32_t pixels = Device::GetQueryResult(&record.query);
        record.issued = 0;
        if (pixels <= 4) {
            // The first low count only marks the slot answered: 3 pixels in two successive queries
            // give result 0, then 1. Above 4 pixels the result stays at the 0 that BeginQuery
            // wrote.
            if (mStates[s] & kAnswered) {
                record.result = 1;
            } else {
                record.result = 0;
                mStates[s] |= kAnswered;
            }
        }
    }
    mIssuedCount = 0;
}

void OcclusionQueryStore::UpdateSlot(OcclusionSlotRecord& record)
{
    // The cast keeps the comparison right when the counter wraps: at 0 the previous frame is
    // 65535, whereas the plain int -1 would never match.
    if (record.lastUseFrame == uint16_t(mFrameCounter - 1)) {
        if (mRecords && ValidInUse(record.slot) && !mCurrent[record.slot].issued) {
            QueryRecord& current = mCurrent[record.slot];
            if (current.result != 0 && OcclusionSwitchOn()) {
                current.result = 0;
                mStates[record.slot] |= kAnswered;
            }
            // After seven begins a slot counts as answered even if it was visible each time, so
            // its next low count is hidden at once.
            if (UseCount(mStates[record.slot]) >= 7)
                mStates[record.slot] |= kAnswered;
        }
        record.lastUseFrame = mFrameCounter;
    } else if (record.lastUseFrame != mFrameCounter) {
        record.slot = kNoSlot;
        record.lastUseFrame = mFrameCounter;
    }
}

uint8_t OcclusionQueryStore::Result(const OcclusionSlotRecord& record) const
{
    // One range test covers both markers for no slot, mSlotsPerSet and 0xFFFF.
    if (!mRecords || record.slot >= mSlotsPerSet)
        return 0;
    return mCurrent[record.slot].result;
}

void OcclusionQueryStore::BeginQuery(OcclusionSlotRecord& record)
{
    uint16_t s = record.slot;
    // Set to none first, so that each early return below leaves a record EndQuery ignores.
    record.slot = mSlotsPerSet;
    if (!mRecords || mSlotsPerSet == 0)
        return;
    if (!ValidInUse(s)) {
        bool found = false;
        // The search resumes where the last one stopped and looks at each slot at most once, so a
        // full store ends it.
        for (int looked = 0; looked < mSlotsPerSet; ++looked) {
            const uint16_t candidate = mCursor;
            mCursor = uint16_t((mCursor + 1) % mSlotsPerSet);
            if (!(mStates[candidate] & kInUse)) {
                mStates[candidate] &= uint8_t(~(kUseCountMask | kAnswered));
                s = candidate;
                found = true;
                break;
            }
        }
        if (!found)
            return;
    }
    QueryRecord& issue = mIssue[s];
    // A slot already issued into this set is not listed again; mIssuedList has just one entry per
    // configured slot.
    if (issue.issued)
        return;
    mIssuedList[mIssuedCount++] = s;
    Device::BeginQuery(&issue.query);
    issue.issued = 1;
    issue.result = 0;
    uint8_t count = UseCount(mStates[s]);
    if (count < 7)
        ++count;
    // Only the count bits are replaced, so kAnswered survives: a fresh slot goes from 0x00 to
    // 0x05, then 0x09.
    mStates[s] = uint8_t((mStates[s] & ~kUseCountMask) | kInUse | (count << kUseCountShift));
    record.slot = s;
}

void OcclusionQueryStore::EndQuery(OcclusionSlotRecord& record)
{
    if (mRecords && ValidInUse(record.slot) && mIssue[record.slot].issued)
        Device::EndQuery(&mIssue[record.slot].query);
}

} // namespace Morvek
