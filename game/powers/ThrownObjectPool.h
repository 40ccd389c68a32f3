// Morvek::ThrownObjectPool: the objects of one kind (rocks and the like)
// that characters pick up and throw, a new Ren for every pick-up. A pool
// bounds how many of its kind exist at once, and a sweep before each
// pick-up clears away old ones that no player can see. One pool per object
// asset lives in a registry that exists for the whole run.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>

namespace Morvek {

class ThrownObjectPool {
public:
    static constexpr int kMaxObjects = 15;
    static constexpr float kOldAge = 5.0f;   // seconds after which an unseen object may go

    struct Entry {
        RenID object = 0;
        float spawnTime = 0.0f;   // the game clock when it was added
    };

    // Room for one more: at capacity the oldest object (the first stored
    // among equal times) is destroyed and dropped.
    void MakeRoom();
    // Drops every object older than 5 s that no player's camera sees,
    // destroying those that still exist.
    void RemoveOldAndInvisible();
    // After MakeRoom: the object, spawned now; false when the pool is full.
    bool Add(RenID object);
    // The capacity raised to the value, never above 15 and never lowered.
    void RaiseCapacity(int value);

    Entry entries[kMaxObjects];
    int32_t count = 0;
    int32_t capacity = 1;

private:
    void Drop(int index);   // the last entry moves into its place
};

// The pools by the name CRC of their object asset; indexing a missing key
// makes an empty pool of capacity 1.
std::map<uint32_t, ThrownObjectPool>& ThrownObjectPools();
// Every pool's old, unseen objects removed; pools left empty are erased.
void SweepThrownObjectPools();

// Whether any player's camera sees the sphere; the game camera's view by
// default (a vertical field of view of 60 degrees, 4:3, 0.1 to 1000).
// Tests put their own answer in place; null restores the default.
using ThrownObjectVisibility = bool (*)(const VintraMath::Vec4& centre, float radius);
void SetThrownObjectVisibility(ThrownObjectVisibility test);
bool ThrownObjectIsSeen(const VintraMath::Vec4& centre, float radius);

} // namespace Morvek
