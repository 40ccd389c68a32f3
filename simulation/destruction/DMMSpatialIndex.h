// The destructible-object spatial index: a sort-and-sweep over the world
// boxes of the destructible objects. Each component holds two endpoint nodes
// (its box minimum and maximum), kept in two linked lists sorted along x and
// along z; a re-sort once per think pass restores the order by insertion
// sort, picks the axis of larger spread and lays a table of markers over it
// for the queries to jump in by binary search. Objects long along that axis
// sit in a small array so that a query starting inside them finds them too.
// Morvek::DMMCollisionIterator walks the index for a box.
//
// Process-wide, main thread only, nothing allocated.
#pragma once

#include "JovTech/Core/LibJOV/math/BoundingBox.h"

#include <cstdint>

namespace Morvek {

class DMMComp;

// Node flag bits.
inline constexpr uint32_t kDMMSortMin = 0x1;
inline constexpr uint32_t kDMMSortMax = 0x2;
inline constexpr uint32_t kDMMSortProxyShaped = 0x4;
inline constexpr uint32_t kDMMSortOverlapBits = 0x18;       // a proxy's box meets an active breakable
inline constexpr uint32_t kDMMSortMoving = 0x10000000;      // the owner had moving tets at the last refresh
inline constexpr uint32_t kDMMSortUnrefreshed = 0x40000000; // from construction until the first refresh

inline constexpr int kDMMSortMarkerCount = 128;
inline constexpr int kDMMLargeObjectCount = 128;            // the last slot is written over, never read
inline constexpr float kDMMSortNarrowBox = 26.0f;           // narrower queries start this far early

struct DMMAxisSortNode {
    float key[2] = {0.0f, 0.0f};   // along x, along z
    DMMComp* owner = nullptr;
    uint32_t flags = 0;
    DMMAxisSortNode* prev[2] = {nullptr, nullptr};  // by axis
    DMMAxisSortNode* next[2] = {nullptr, nullptr};
    DMMAxisSortNode* walkPrev = nullptr;  // the nearest node of a non-proxy owner on the chosen axis
    DMMAxisSortNode* walkNext = nullptr;
};

struct DMMAxisSortMarker {
    DMMAxisSortNode* node = nullptr;
    float key = 0.0f;
};

// The index state, for tests and the benchmark to read.
struct DMMSpatialIndexState {
    DMMAxisSortNode* head[2] = {nullptr, nullptr};
    int axis = 0;                        // 0 x, 1 z
    DMMAxisSortMarker markers[kDMMSortMarkerCount];
    int markerCount = 0;
    DMMComp* large[kDMMLargeObjectCount] = {};
    int largeCount = 0;
};
const DMMSpatialIndexState& DMMSpatialIndex();

void DMMResortSpatialIndex();   // once per think pass and at the end of population
void DMMClearSpatialIndex();    // markers, counts and axis; the lists are left alone
void DMMInsertIntoSpatialIndex(DMMComp* comp);   // at the front of both lists; the caller sets the in-index flag

// The walk meets an object at both its endpoints (and a long one again in
// the large list); a query takes a fresh stamp and visits each object once.
uint32_t DMMNextQueryStamp();
bool DMMFirstVisit(DMMComp* comp, uint32_t stamp);   // false when the object was visited under this stamp

class DMMCollisionIterator {
public:
    explicit DMMCollisionIterator(const VintraMath::BoundingBox& box);
    DMMAxisSortNode* Next();   // null when the walk is over; an owner can come more than once

private:
    int mAxis = 0;
    DMMAxisSortNode* mCurrent = nullptr;
    DMMAxisSortNode* mStart = nullptr;
    DMMAxisSortNode* mEnd = nullptr;      // exclusive; null: the end of the list
    int mLargeIndex = 0;
    int mReturned = 0;
};

} // namespace Morvek
