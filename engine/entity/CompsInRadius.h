#pragma once
// Morvek::CompsInRadius: a fixed block of at most 256 components found within
// a radius of a point, with their squared distances and the index of the
// closest. Only components whose entity is in the world are taken, and a
// component exactly on the sphere is outside. Nothing is allocated.

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <memory>
#include <type_traits>
#include <vector>

namespace Morvek {

constexpr int kCompsInRadiusMax = 256;

template <class T>
struct alignas(16) CompsInRadius {
    VintraMath::Vec4 distSq[kCompsInRadiusMax];  // all four lanes equal
    VintraMath::Vec4 closestDistSq;
    int closestIndex = -1;
    int count = 0;
    const T* comps[kCompsInRadiusMax];           // in the order added
    int maxResults = 0;
    VintraMath::Vec4 radiusSq;
    VintraMath::Vec4 centre;
    float radius = 0.0f;

    void Reset(float radius, const VintraMath::Vec4& centre, int maxResults);
    bool AddComp(const T* comp, const LocationComp* location);
    bool AddComp(const T* comp);  // the owner's location
    bool Admits(const T* comp) const;   // AddComp would take it, were there room
    bool AdmitsAt(const LocationComp* location) const;   // AddComp would take a component at that location
    // The same for the record's location, its flags read from the record
    // (a location's back-pointer is the record that holds it): a far
    // candidate costs its record and one line of its location.
    bool AdmitsAt(const Ren* record) const;
    // AddComp for a component whose owner's record is given, its location the
    // record's, with the same checks as AdmitsAt(record).
    bool AddCompAt(const T* comp, const Ren* record);
    bool AddCompUsingAdditionalRadius(const T* comp, float extra, const LocationComp* location);
    bool AddCompUsingAdditionalRadius(const T* comp, float extra);

private:
    bool Add(const T* comp, const LocationComp* location, const VintraMath::V4& limitSq);
    bool Place(const T* comp, const LocationComp* location, const VintraMath::V4& limitSq);   // in world, located
    static const LocationComp* OwnerLocation(const T* comp);
};

// A block lent by the calling thread for one search, too large for a task's
// stack and too costly to take from the heap on every search of a frame's
// hot path: the thread keeps the blocks given back, and a search made while
// another is in progress (a filter that searches again) takes one of its
// own.
template <class T>
class CompsInRadiusLoan {
public:
    CompsInRadiusLoan()
    {
        std::vector<std::unique_ptr<CompsInRadius<T>>>& spares = Spares();
        if (spares.empty()) {
            mBlock = std::make_unique<CompsInRadius<T>>();
        } else {
            mBlock = std::move(spares.back());
            spares.pop_back();
        }
    }
    ~CompsInRadiusLoan() { Spares().push_back(std::move(mBlock)); }
    CompsInRadiusLoan(const CompsInRadiusLoan&) = delete;
    CompsInRadiusLoan& operator=(const CompsInRadiusLoan&) = delete;
    CompsInRadius<T>& operator*() const { return *mBlock; }
    CompsInRadius<T>* operator->() const { return mBlock.get(); }

private:
    static std::vector<std::unique_ptr<CompsInRadius<T>>>& Spares()
    {
        thread_local std::vector<std::unique_ptr<CompsInRadius<T>>> spares;
        return spares;
    }
    std::unique_ptr<CompsInRadius<T>> mBlock;
};

// Fills result from a range of a sorted list, in list order, stopping at
// maxResults: when more lie inside, the first ones of the list are kept, not
// the nearest.
template <class T>
int GetAllInRadiusLocal(SortedCompPtrIterator<T> it, SortedCompPtrIterator<T> end, const VintraMath::Vec4& centre,
                        float radius, CompsInRadius<T>& result, int maxResults)
{
    result.Reset(radius, centre, maxResults);
    if (!(radius > 0.0f) || maxResults <= 0)
        return 0;
    while (!(it == end)) {
        if (result.count >= result.maxResults)
            break;
        const T* comp = *it;
        it.prefetched_increment_2lines();
        result.AddComp(comp);
    }
    return result.count;
}

template <class T>
void CompsInRadius<T>::Reset(float radius_, const VintraMath::Vec4& centre_, int maxResults_)
{
    radius = radius_;
    count = 0;
    closestIndex = -1;
    closestDistSq = VintraMath::Vec4(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    const float r2 = radius_ * radius_;
    radiusSq = VintraMath::Vec4(r2, r2, r2, r2);
    centre = centre_;
    maxResults = maxResults_ < kCompsInRadiusMax ? maxResults_ : kCompsInRadiusMax;
}

template <class T>
const LocationComp* CompsInRadius<T>::OwnerLocation(const T* comp)
{
    if constexpr (std::is_same_v<T, LocationComp>) {
        return comp;
    } else {
        const Ren* ren = RenGetRecord(SortedCompOwner<T>::Get(comp));
        return ren ? ren->location : nullptr;
    }
}

template <class T>
bool CompsInRadius<T>::Add(const T* comp, const LocationComp* location, const VintraMath::V4& limitSq)
{
    if (location == nullptr || location->ren == nullptr || (location->ren->flags & kRenFlagInWorld) == 0)
        return false;
    return Place(comp, location, limitSq);
}

template <class T>
bool CompsInRadius<T>::Place(const T* comp, const LocationComp* location, const VintraMath::V4& limitSq)
{
    using namespace VintraMath;
    // Callers stop at maxResults; the block itself is never overrun.
    if (count >= kCompsInRadiusMax)
        return false;
    const V4 d = V4Sub(V4Load(location->matrix.m[3]), V4Load(centre));
    const V4 d2 = V4Splat(V4Dot3(d, d));
    const float dist = d2[0];
    if (!(dist < limitSq[0]))
        return false;
    comps[count] = comp;
    V4Store(distSq[count], d2);
    if (dist < closestDistSq.x) {
        V4Store(closestDistSq, d2);
        closestIndex = count;
    }
    ++count;
    return true;
}

template <class T>
bool CompsInRadius<T>::Admits(const T* comp) const
{
    return AdmitsAt(OwnerLocation(comp));
}

template <class T>
bool CompsInRadius<T>::AdmitsAt(const LocationComp* location) const
{
    using namespace VintraMath;
    if (location == nullptr || location->ren == nullptr || (location->ren->flags & kRenFlagInWorld) == 0)
        return false;
    const V4 d = V4Sub(V4Load(location->matrix.m[3]), V4Load(centre));   // as Add measures it
    return V4Dot3(d, d) < radiusSq.x;
}

template <class T>
bool CompsInRadius<T>::AdmitsAt(const Ren* record) const
{
    using namespace VintraMath;
    const LocationComp* location = record ? record->location : nullptr;
    if (location == nullptr || (record->flags & kRenFlagInWorld) == 0)
        return false;
    const V4 d = V4Sub(V4Load(location->matrix.m[3]), V4Load(centre));
    return V4Dot3(d, d) < radiusSq.x;
}

template <class T>
bool CompsInRadius<T>::AddComp(const T* comp, const LocationComp* location)
{
    return Add(comp, location, V4Load(radiusSq));
}

template <class T>
bool CompsInRadius<T>::AddCompAt(const T* comp, const Ren* record)
{
    const LocationComp* location = record ? record->location : nullptr;
    if (location == nullptr || (record->flags & kRenFlagInWorld) == 0)
        return false;
    return Place(comp, location, VintraMath::V4Load(radiusSq));
}

template <class T>
bool CompsInRadius<T>::AddComp(const T* comp)
{
    return AddComp(comp, OwnerLocation(comp));
}

template <class T>
bool CompsInRadius<T>::AddCompUsingAdditionalRadius(const T* comp, float extra, const LocationComp* location)
{
    const float r = radius + extra;
    return Add(comp, location, VintraMath::V4Splat(r * r));
}

template <class T>
bool CompsInRadius<T>::AddCompUsingAdditionalRadius(const T* comp, float extra)
{
    return AddCompUsingAdditionalRadius(comp, extra, OwnerLocation(comp));
}

} // namespace Morvek
