#pragma once
// Morvek::SortedCompPtrList: a manager's components, as pointers kept in
// ascending order of their owners' RenIDs (compared unsigned, so by
// generation first and slot second). Several components may share an owner.
//
// The owner of a component is read through SortedCompOwner<T>: by default the
// component's renID member; a component that keeps its owner elsewhere
// specialises it. The owners are also kept in an array beside the pointers,
// so a binary search (an insert's place, indexAfter) reads that small array
// instead of every component it passes; every change goes through the
// list's own operations to keep the two equal.
//
// A find does not search: the list keeps, for each entity slot (the handle's
// low 16 bits), where the first component of that slot's owner lies, kept in
// step by every insert and erase (each already moves the entries after its
// place). Only a slot that two owners share (a component outliving its
// entity while the slot was handed out again) is searched for.
//
// A list may also keep a small record of its own beside each component (the
// Payload): what a manager's per-frame walk reads of every component, so
// that the walk reads one dense array instead of each component's memory.
// The records follow their components through every change; their owners
// keep them in step through payloadOf.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Morvek {

// The cache line the walks ask for components by. The managers whose walks
// read a component's first line place their components on line boundaries,
// so that line is the one asked for.
constexpr size_t kCompCacheLine = 64;

template <class T>
struct SortedCompOwner {
    static RenID Get(const T* comp) { return comp->renID; }
};

// The payload of a list that keeps none.
struct SortedCompNoPayload {};

template <class T, class Payload = SortedCompNoPayload>
class SortedCompPtrList {
public:
    T* find(RenID id);                      // the component owned by id, or null
    const T* find(RenID id) const;
    void insert(T* comp);                   // before any component of the same owner; its record value-initialised
    void insertUnique(T* comp);             // nothing when one of the same owner is there
    void erase(T* comp);                    // nothing unless comp itself is at its owner's place
    void eraseAt(size_t i);                 // the component at position i
    void eraseOf(RenID owner, const T* comp);   // comp among owner's components, never read (it may be gone)
    std::vector<T*> takeAll();              // every component, in order; the list is left empty
    void free(jov::AllocCategory category); // empty, storage released
    // The first position whose owner comes after id. A walk that calls out
    // steps on with it from the owner it just served: components added or
    // removed meanwhile neither repeat an owner nor skip one still there.
    size_t indexAfter(RenID id) const;
    // The same for a walk that just served comp of owner at position i (both
    // read before the call, which may have ended comp): one step on, past
    // further components of the owner, while the list is as it was when the
    // walk read version(), else indexAfter(owner). A walk of the whole list
    // costs no search unless a call changed it.
    size_t nextAfter(size_t i, const T* comp, RenID owner, uint32_t version) const;
    uint32_t version() const { return mVersion; }   // changes with every insert, erase or clear
    // Asks for the first lines bytes of the component a few places ahead of
    // a walk at i (each cache line of them; at least the first), and the
    // line at extra when not 0, so that reaching it does not wait on memory.
    static constexpr size_t kPrefetchDistance = 16;   // components ahead of the walk
    void prefetchAhead(size_t i, size_t bytes = 1, size_t extra = 0) const
    {
        if (i + kPrefetchDistance >= mComps.size())
            return;
        const char* comp = reinterpret_cast<const char*>(mComps[i + kPrefetchDistance]);
        for (size_t offset = 0; offset < bytes; offset += kCompCacheLine)
            __builtin_prefetch(comp + offset);
        if (extra)
            __builtin_prefetch(comp + extra);
    }

    size_t size() const { return mComps.size(); }
    bool empty() const { return mComps.empty(); }
    T* operator[](size_t i) const { return mComps[i]; }
    void clear() { mComps.clear(), mOwners.clear(), mPayload.clear(), mFirstOfSlot.clear(), ++mVersion; }
    RenID ownerAt(size_t i) const { return mOwners[i]; }
    // The record beside the component at position i, and beside comp itself
    // (null when comp is not in the list).
    Payload& payloadAt(size_t i) { return mPayload[i]; }
    const Payload& payloadAt(size_t i) const { return mPayload[i]; }
    Payload* payloadOf(const T* comp);
    const std::vector<T*>& vector() const { return mComps; }
    typename std::vector<T*>::const_iterator begin() const { return mComps.begin(); }
    typename std::vector<T*>::const_iterator end() const { return mComps.end(); }

private:
    // mFirstOfSlot's entries: no owner of the slot is in the list, or more
    // than one is (found by a search); else the position of its first component.
    static constexpr uint32_t kSlotEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kSlotShared = 0xFFFFFFFEu;
    static uint32_t SlotOf(RenID id) { return id & 0xFFFF; }
    size_t LowerBound(RenID id) const;
    size_t FirstOf(RenID id) const;   // the position of id's first component, else size()
    void InsertAt(size_t i, T* comp, RenID owner, bool ownerThere);
    void RenumberFrom(size_t i);   // the slots of the owners whose first component lies at or after i
    uint32_t FindSlotFirst(uint32_t slot) const;   // kSlotEmpty, kSlotShared or the one owner's position, by a walk

    std::vector<T*> mComps;
    std::vector<RenID> mOwners;   // mComps' owners, in the same order
    std::vector<Payload> mPayload;   // their records, in the same order; empty without a payload
    // Indexed by slot; slots past its end have no owner in the list. It only
    // grows while the list has components, and empties with the list.
    std::vector<uint32_t> mFirstOfSlot;
    uint32_t mVersion = 0;

    static constexpr bool kHasPayload = !std::is_same_v<Payload, SortedCompNoPayload>;
};

// A position in a sorted list.
template <class T>
struct SortedCompPtrIterator {
    const std::vector<T*>* list = nullptr;
    size_t index = 0;

    T* operator*() const { return (*list)[index]; }
    bool operator==(const SortedCompPtrIterator& other) const { return list == other.list && index == other.index; }
    void prefetched_increment_2lines()  // one step on, never past the end
    {
        if (index != list->size())
            ++index;
    }
};

template <class T, class Payload>
SortedCompPtrIterator<T> SortedCompBegin(const SortedCompPtrList<T, Payload>& list) { return {&list.vector(), 0}; }
template <class T, class Payload>
SortedCompPtrIterator<T> SortedCompEnd(const SortedCompPtrList<T, Payload>& list)
{
    return {&list.vector(), list.size()};
}

template <class T, class Payload>
size_t SortedCompPtrList<T, Payload>::LowerBound(RenID id) const
{
    return size_t(std::lower_bound(mOwners.begin(), mOwners.end(), id) - mOwners.begin());
}

template <class T, class Payload>
size_t SortedCompPtrList<T, Payload>::FirstOf(RenID id) const
{
    const uint32_t slot = SlotOf(id);
    if (slot >= mFirstOfSlot.size())
        return mComps.size();
    const uint32_t first = mFirstOfSlot[slot];
    if (first == kSlotShared) {
        const size_t i = LowerBound(id);
        return i < mComps.size() && mOwners[i] == id ? i : mComps.size();
    }
    return first != kSlotEmpty && mOwners[first] == id ? first : mComps.size();
}

template <class T, class Payload>
T* SortedCompPtrList<T, Payload>::find(RenID id)
{
    const size_t i = FirstOf(id);
    return i < mComps.size() ? mComps[i] : nullptr;
}

template <class T, class Payload>
const T* SortedCompPtrList<T, Payload>::find(RenID id) const
{
    return const_cast<SortedCompPtrList*>(this)->find(id);
}

template <class T, class Payload>
size_t SortedCompPtrList<T, Payload>::indexAfter(RenID id) const
{
    return size_t(std::upper_bound(mOwners.begin(), mOwners.end(), id) - mOwners.begin());
}

template <class T, class Payload>
size_t SortedCompPtrList<T, Payload>::nextAfter(size_t i, const T* comp, RenID owner, uint32_t version) const
{
    if (version != mVersion || i >= mComps.size() || mComps[i] != comp)
        return indexAfter(owner);
    size_t next = i + 1;
    while (next < mOwners.size() && mOwners[next] == owner)
        ++next;
    return next;
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::RenumberFrom(size_t i)
{
    const size_t count = mOwners.size();
    if (i >= count)
        return;
    uint32_t* const firstOfSlot = mFirstOfSlot.data();
    RenID previous = i > 0 ? mOwners[i - 1] : ~mOwners[i];
    for (; i < count; ++i) {
        const RenID owner = mOwners[i];
        if (owner == previous)
            continue;
        previous = owner;
        uint32_t& first = firstOfSlot[SlotOf(owner)];
        if (first != kSlotShared)
            first = uint32_t(i);
    }
}

template <class T, class Payload>
uint32_t SortedCompPtrList<T, Payload>::FindSlotFirst(uint32_t slot) const
{
    uint32_t found = kSlotEmpty;
    for (size_t i = 0; i < mOwners.size(); ++i) {
        if (SlotOf(mOwners[i]) != slot || (found != kSlotEmpty && mOwners[i] == mOwners[found]))
            continue;
        if (found != kSlotEmpty)
            return kSlotShared;
        found = uint32_t(i);
    }
    return found;
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::InsertAt(size_t i, T* comp, RenID owner, bool ownerThere)
{
    ++mVersion;
    mComps.insert(mComps.begin() + std::ptrdiff_t(i), comp);
    mOwners.insert(mOwners.begin() + std::ptrdiff_t(i), owner);
    if constexpr (kHasPayload)
        mPayload.insert(mPayload.begin() + std::ptrdiff_t(i), Payload{});
    const uint32_t slot = SlotOf(owner);
    if (slot >= mFirstOfSlot.size())
        mFirstOfSlot.resize(size_t(slot) + 1, kSlotEmpty);
    // A new owner on a slot another owner holds makes it shared.
    if (!ownerThere && mFirstOfSlot[slot] != kSlotEmpty)
        mFirstOfSlot[slot] = kSlotShared;
    RenumberFrom(i);
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::insert(T* comp)
{
    const RenID owner = SortedCompOwner<T>::Get(comp);
    const size_t i = LowerBound(owner);
    InsertAt(i, comp, owner, i < mComps.size() && mOwners[i] == owner);
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::insertUnique(T* comp)
{
    const RenID owner = SortedCompOwner<T>::Get(comp);
    const size_t i = LowerBound(owner);
    if (i < mComps.size() && mOwners[i] == owner)
        return;
    InsertAt(i, comp, owner, false);
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::erase(T* comp)
{
    const size_t i = FirstOf(SortedCompOwner<T>::Get(comp));
    if (i < mComps.size() && mComps[i] == comp)
        eraseAt(i);
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::eraseOf(RenID owner, const T* comp)
{
    for (size_t i = FirstOf(owner); i < mComps.size() && mOwners[i] == owner; ++i)
        if (mComps[i] == comp) {
            eraseAt(i);
            return;
        }
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::eraseAt(size_t i)
{
    ++mVersion;
    const RenID owner = mOwners[i];
    mComps.erase(mComps.begin() + std::ptrdiff_t(i));
    mOwners.erase(mOwners.begin() + std::ptrdiff_t(i));
    if constexpr (kHasPayload)
        mPayload.erase(mPayload.begin() + std::ptrdiff_t(i));
    RenumberFrom(i);
    const bool ownerLeft = (i < mOwners.size() && mOwners[i] == owner) || (i > 0 && mOwners[i - 1] == owner);
    if (ownerLeft)
        return;
    // The owner's last component went: its slot is free, or another owner's.
    uint32_t& first = mFirstOfSlot[SlotOf(owner)];
    first = first == kSlotShared ? FindSlotFirst(SlotOf(owner)) : kSlotEmpty;
}

template <class T, class Payload>
Payload* SortedCompPtrList<T, Payload>::payloadOf(const T* comp)
{
    if constexpr (kHasPayload) {
        const RenID owner = SortedCompOwner<T>::Get(comp);
        for (size_t i = FirstOf(owner); i < mComps.size() && mOwners[i] == owner; ++i)
            if (mComps[i] == comp)
                return &mPayload[i];
    }
    return nullptr;
}

template <class T, class Payload>
std::vector<T*> SortedCompPtrList<T, Payload>::takeAll()
{
    ++mVersion;
    mOwners.clear();
    mPayload.clear();
    mFirstOfSlot.clear();
    std::vector<T*> all;
    all.swap(mComps);
    return all;
}

template <class T, class Payload>
void SortedCompPtrList<T, Payload>::free(jov::AllocCategory category)
{
    static JovProfileZone zone{};
    JovProfileScope scope(category, &zone);
    ++mVersion;
    std::vector<T*>().swap(mComps);
    std::vector<RenID>().swap(mOwners);
    std::vector<Payload>().swap(mPayload);
    std::vector<uint32_t>().swap(mFirstOfSlot);
}

} // namespace Morvek
