/*
 * Keeps a small list of Rens packed at the front of a fixed array, so the first mCount entries are
 * the ones in use and removals may change their order. Timers run on game time, but expiry alone
 * removes nothing: an entry whose time has run out is still counted and gathered until
 * PurgeExpired is called.
 */
#include "game/camera/CameraInfluences.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"

namespace Morvek {

void CameraInfluenceList::Reset()
{
    for (Entry& entry : mEntries)
        entry.expiry.Start(0.0f, gEngineGameTime);
    mCount = 0;
}

void CameraInfluenceList::Add(RenID ren, bool timed, float time)
{
    // Looking for a listed Ren comes before the capacity test, so a full list can still refresh
    // its entries.
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].ren == ren) {
            mEntries[i].timed = timed;
            mEntries[i].expiry.Start(time, gEngineGameTime);
            return;
        }
    }
    if (ren == kNoRen || !RenIsValid(ren) || mCount >= kCapacity)
        return;
    Entry& entry = mEntries[mCount++];
    entry.ren = ren;
    entry.expiry.Start(time, gEngineGameTime);
    entry.timed = timed;
}

void CameraInfluenceList::RemoveAt(int i)
{
    mEntries[i] = mEntries[mCount - 1];
    --mCount;
}

void CameraInfluenceList::Remove(RenID ren)
{
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].ren == ren) {
            RemoveAt(i);
            return;
        }
    }
}

void CameraInfluenceList::PurgeExpired()
{
    for (int i = 0; i < mCount;) {
        if (mEntries[i].timed && mEntries[i].expiry.IsDone(gEngineGameTime))
            RemoveAt(i);   // the moved entry is looked at next
        else
            ++i;
    }
}

int CameraInfluenceList::GatherPositions(VintraMath::Vec4* out, int capacity) const
{
    int written = 0;
    for (int i = 0; i < mCount && written < capacity; ++i) {
        const Ren* record = RenGetRecord(mEntries[i].ren);
        // A Ren without a record is skipped but stays listed, so the result can be shorter than
        // Count().
        if (record == nullptr)
            continue;
        VintraMath::Vec4 p;
        RenGetAimPosition(record, p, nullptr, nullptr);
        p.w = 1.0f;
        out[written++] = p;
    }
    return written;
}

} // namespace Morvek
