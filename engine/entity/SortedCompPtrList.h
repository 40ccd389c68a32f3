#pragma once
// Morvek::SortedCompPtrList: a manager's components, as pointers kept in
// ascending order of their owners' RenIDs (compared unsigned, so by
// generation first and slot second), found by binary search. Several
// components may share an owner.
//
// The owner of a component is read through SortedCompOwner<T>: by default the
// component's renID member; a component that keeps its owner elsewhere
// specialises it.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Morvek {

template <class T>
struct SortedCompOwner {
    static RenID Get(const T* comp) { return comp->renID; }
};

template <class T>
class SortedCompPtrList {
public:
    T* find(RenID id);                      // the component owned by id, or null
    const T* find(RenID id) const;
    void insert(T* comp);                   // before any component of the same owner
    void insertUnique(T* comp);             // nothing when one of the same owner is there
    void erase(T* comp);                    // nothing unless comp itself is at its owner's place
    void free(jov::AllocCategory category); // empty, storage released
    // The first position whose owner comes after id. A walk that calls out
    // steps on with it from the owner it just served: components added or
    // removed meanwhile neither repeat an owner nor skip one still there.
    size_t indexAfter(RenID id) const;

    size_t size() const { return mComps.size(); }
    bool empty() const { return mComps.empty(); }
    T* operator[](size_t i) const { return mComps[i]; }
    void clear() { mComps.clear(); }
    std::vector<T*>& vector() { return mComps; }
    const std::vector<T*>& vector() const { return mComps; }
    typename std::vector<T*>::const_iterator begin() const { return mComps.begin(); }
    typename std::vector<T*>::const_iterator end() const { return mComps.end(); }

private:
    size_t LowerBound(RenID id) const;

    std::vector<T*> mComps;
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

template <class T>
SortedCompPtrIterator<T> SortedCompBegin(const SortedCompPtrList<T>& list) { return {&list.vector(), 0}; }
template <class T>
SortedCompPtrIterator<T> SortedCompEnd(const SortedCompPtrList<T>& list) { return {&list.vector(), list.size()}; }

template <class T>
size_t SortedCompPtrList<T>::LowerBound(RenID id) const
{
    const auto it = std::lower_bound(mComps.begin(), mComps.end(), id,
                                     [](const T* comp, RenID key) { return SortedCompOwner<T>::Get(comp) < key; });
    return size_t(it - mComps.begin());
}

template <class T>
T* SortedCompPtrList<T>::find(RenID id)
{
    const size_t i = LowerBound(id);
    return i < mComps.size() && SortedCompOwner<T>::Get(mComps[i]) == id ? mComps[i] : nullptr;
}

template <class T>
const T* SortedCompPtrList<T>::find(RenID id) const
{
    return const_cast<SortedCompPtrList<T>*>(this)->find(id);
}

template <class T>
size_t SortedCompPtrList<T>::indexAfter(RenID id) const
{
    const auto it = std::upper_bound(mComps.begin(), mComps.end(), id,
                                     [](RenID key, const T* comp) { return key < SortedCompOwner<T>::Get(comp); });
    return size_t(it - mComps.begin());
}

template <class T>
void SortedCompPtrList<T>::insert(T* comp)
{
    mComps.insert(mComps.begin() + std::ptrdiff_t(LowerBound(SortedCompOwner<T>::Get(comp))), comp);
}

template <class T>
void SortedCompPtrList<T>::insertUnique(T* comp)
{
    const RenID owner = SortedCompOwner<T>::Get(comp);
    const size_t i = LowerBound(owner);
    if (i < mComps.size() && SortedCompOwner<T>::Get(mComps[i]) == owner)
        return;
    mComps.insert(mComps.begin() + std::ptrdiff_t(i), comp);
}

template <class T>
void SortedCompPtrList<T>::erase(T* comp)
{
    const size_t i = LowerBound(SortedCompOwner<T>::Get(comp));
    if (i < mComps.size() && mComps[i] == comp)
        mComps.erase(mComps.begin() + std::ptrdiff_t(i));
}

template <class T>
void SortedCompPtrList<T>::free(jov::AllocCategory category)
{
    static JovProfileZone zone{};
    JovProfileScope scope(category, &zone);
    std::vector<T*>().swap(mComps);
}

} // namespace Morvek
