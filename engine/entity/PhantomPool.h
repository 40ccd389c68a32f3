#pragma once
// Phantom pools: an actor type placed many times, of which only a few can be
// seen at once, gets at most a fixed number of real entities. Every placement
// is kept as a phantom (a world matrix and its sector), and once per frame an
// entity standing at a placement in a sector that is not visible moves to an
// empty placement in a visible sector.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <vector>

namespace Morvek {

struct alignas(16) RenPhantom {
    VintraMath::Mat44 matrix;     // the placement
    RenID renID = kNoRen;         // the entity standing here, 0 none
    uint32_t poolKey = 0;
    uint32_t nameCrc = 0;         // of the placement's name
    void* sector = nullptr;       // the sector holding the placement, found on first need
};

constexpr size_t kPhantomPoolNameSize = 256;

struct PhantomPoolItem {
    char name[kPhantomPoolNameSize] = {};
    int maxCount = 0;                    // most real entities the pool may own
    std::vector<RenPhantom*> phantoms;   // in the order added
    std::vector<RenID> rens;             // in the order made; not updated when one is destroyed
    float minScale = 0.1f;
    float maxScale = 10.0f;

    PhantomPoolItem() = default;
    PhantomPoolItem(const PhantomPoolItem& other) = default;
    PhantomPoolItem& operator=(const PhantomPoolItem& other) = default;
    ~PhantomPoolItem() = default;  // the phantoms are freed by PhantomPoolClear
};

bool PhantomPoolRegister(uint32_t key, const char* name, int maxCount);  // whether the pool exists afterwards
void PhantomPoolSet(uint32_t key, const char* name, int maxCount, float minScale, float maxScale);
RenPhantom* PhantomPoolAddPhantom(const float* matrix, const char* name, uint32_t key, RenID renID,
                                  const float* scale);  // null when no pool or the scale is outside its range
void PhantomPoolAddRen(RenID renID, uint32_t key);
int PhantomPoolRenCount(uint32_t key);
int PhantomPoolMaxCount(uint32_t key);
void PhantomPoolUpdate();   // the per-frame exchange
void PhantomPoolClear();    // world unload: every phantom and entity list; the pools stay
const PhantomPoolItem* PhantomPoolFind(uint32_t key);
void PhantomPoolReset();    // forgets every pool (process exit, tests)

} // namespace Morvek
