/*
 * Stores the frame's destruction reports behind one shared Reports instance: fracture entries in
 * bounded lists sorted by priority, and contact blocks held as copies or views. Reset empties the
 * lists and drops the views, while owned copies survive unless their release is asked for.
 */
#include "simulation/destruction/DMMReporting.h"

#include <algorithm>

namespace Morvek::DMMReporting {

PriorityFilteredEntry::PriorityFilteredEntry(const float position[3], int32_t tag, float value) : mTag(tag), mValue(value)
{
    std::memcpy(mPosition, position, 3 * sizeof(float));
}

PriorityFilteredReport::PriorityFilteredReport(uint32_t capacity) : mCapacity(capacity) { mEntries.reserve(capacity); }

bool PriorityFilteredReport::Add(const PriorityFilteredEntry& entry)
{
    // Without this check a zero-capacity list would count as full and reach front() on an empty
    // vector.
    if (mCapacity == 0)
        return false;
    if (mEntries.size() >= mCapacity) {
        // The list is ascending, so the front is the lowest: when 64 entries of 1024 fill it,
        // another 1024 is refused.
        if (entry.mPriority <= GetLowestPriority())
            return false;
        delete mEntries.front();
        mEntries.front() = new PriorityFilteredEntry(entry);
    } else {
        mEntries.push_back(new PriorityFilteredEntry(entry));
    }
    std::stable_sort(mEntries.begin(), mEntries.end(), PriorityFilteredEntryPtr_Less);
    return true;
}

const PriorityFilteredEntry* PriorityFilteredReport::operator[](size_t index) const
{
    // The pointer stays owned by the list; a later Add or Clear may delete the entry.
    return index < mEntries.size() ? mEntries[index] : nullptr;
}

int32_t PriorityFilteredReport::GetLowestPriority() const { return mEntries.empty() ? -1 : mEntries.front()->mPriority; }

void PriorityFilteredReport::Clear()
{
    for (PriorityFilteredEntry* entry : mEntries)
        delete entry;
    mEntries.clear();
}

Reports& Reports::Instance()
{
    static Reports reports;
    return reports;
}

void Reports::ReportFull_Contacts(const DMMFullReport<Pixelux::CONTACT>& report)
{
    // This must come first, as the next line overwrites the copy it saves.
    mPreviousFullContacts.DeepCopy(mFullContacts);
    mFullContacts.DeepCopy(report);
}

void Reports::ReportContactSummaries(Pixelux::ContactSummary* summaries, uint32_t count)
{
    mContactSummaries.Release();
    mContactSummaries.mData = summaries;
    mContactSummaries.mCount = count;
}

void Reports::Reset(bool freeOwned)
{
    mFractures.Clear();
    mSecondReport.Clear();
    for (auto* block : {&mFullContacts, &mPreviousFullContacts})
        if (!block->mOwned || freeOwned)
            block->Release();
    if (!mContactSummaries.mOwned || freeOwned)
        mContactSummaries.Release();
}

} // namespace Morvek::DMMReporting
