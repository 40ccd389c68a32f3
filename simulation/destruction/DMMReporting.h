// Morvek::DMMReporting: what the destruction kit reported this frame. The
// manager points the store at the step's contact summaries, hands it the
// step's full contact report to copy (the previous frame's copy is kept
// beside it), and empties the per-frame parts at the end of its post-step.
// The fracture handling files one report a new node in a bounded list that
// keeps the entries of highest priority.
#pragma once

#include "DMMContact.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Morvek::DMMReporting {

// A block of kit records: either a view of kit memory or an own copy.
template <class Record>
struct DMMFullReport {
    static_assert(std::is_trivially_copyable_v<Record>, "records are copied byte for byte");

    Record* mData = nullptr;
    uint32_t mCount = 0;
    bool mOwned = false;   // mData is this report's own copy

    DMMFullReport() = default;
    DMMFullReport(Record* data, uint32_t count) : mData(data), mCount(count) {}   // a view
    ~DMMFullReport() { Release(); }
    DMMFullReport(const DMMFullReport&) = delete;
    DMMFullReport& operator=(const DMMFullReport&) = delete;

    void DeepCopy(const DMMFullReport& source);   // an empty source (0, null) leaves this empty
    void Release();                               // frees an own copy; empty afterwards
    void Forget() { mData = nullptr, mCount = 0, mOwned = false; }   // drops a view
};

// One fracture report. Only the position's first three words are copied.
struct PriorityFilteredEntry {
    PriorityFilteredEntry(const float position[3], int32_t tag, float value);

    float mPosition[4] = {};
    int32_t mTag = 0;      // the reporter's integer: the object's audio material for fractures
    float mValue = 0.0f;   // the reporter's number: a random number in [0, 1) for fractures
    int32_t mPriority = kDefaultPriority;

    static constexpr int32_t kDefaultPriority = 1024;
};

inline bool PriorityFilteredEntryPtr_Less(const PriorityFilteredEntry* a, const PriorityFilteredEntry* b)
{
    return a->mPriority < b->mPriority;
}

// At most mCapacity entries, sorted by ascending priority: a full list takes
// a new entry only in place of one of its lowest, and only when the new one
// ranks higher. With equal priorities the first reports of a frame stay.
class PriorityFilteredReport {
public:
    explicit PriorityFilteredReport(uint32_t capacity = kDefaultCapacity);
    ~PriorityFilteredReport() { Clear(); }
    PriorityFilteredReport(const PriorityFilteredReport&) = delete;
    PriorityFilteredReport& operator=(const PriorityFilteredReport&) = delete;

    bool Add(const PriorityFilteredEntry& entry);   // false when full and the entry ranks no higher than the lowest
    const PriorityFilteredEntry* operator[](size_t index) const;   // null past the end
    int32_t GetLowestPriority() const;              // -1 for an empty list
    void Clear();
    size_t Count() const { return mEntries.size(); }

    static constexpr uint32_t kDefaultCapacity = 64;

private:
    std::vector<PriorityFilteredEntry*> mEntries;   // owned
    uint32_t mCapacity;
};

class Reports {
public:
    static Reports& Instance();
    ~Reports() { Reset(true); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    // The kit's full report of this frame (a view): the copy held so far
    // becomes the previous frame's, and this one is copied.
    void ReportFull_Contacts(const DMMFullReport<Pixelux::CONTACT>& report);
    // A view of the step's contact summaries (an own block held before goes).
    void ReportContactSummaries(Pixelux::ContactSummary* summaries, uint32_t count);
    // Empties both fracture lists and drops views; own copies go only when asked.
    void Reset(bool freeOwned);

    PriorityFilteredReport mFractures;
    PriorityFilteredReport mSecondReport;   // of the same kind; nothing here fills it
    DMMFullReport<Pixelux::ContactSummary> mContactSummaries;
    DMMFullReport<Pixelux::CONTACT> mFullContacts;
    DMMFullReport<Pixelux::CONTACT> mPreviousFullContacts;

private:
    Reports() = default;
};

template <class Record>
void DMMFullReport<Record>::Release()
{
    if (mOwned)
        std::free(mData);
    Forget();
}

template <class Record>
void DMMFullReport<Record>::DeepCopy(const DMMFullReport& source)
{
    if (&source == this)
        return;
    Release();
    if (source.mCount == 0 || source.mData == nullptr)
        return;
    auto* copy = static_cast<Record*>(std::malloc(size_t(source.mCount) * sizeof(Record)));
    if (copy == nullptr)
        return;
    std::memcpy(copy, source.mData, size_t(source.mCount) * sizeof(Record));
    mData = copy;
    mCount = source.mCount;
    mOwned = true;
}

} // namespace Morvek::DMMReporting
