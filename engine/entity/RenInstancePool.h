// The entity table's pool of actor assets: an asset registered with a
// capacity ("max_visible_at_once") takes at most that many placements; a
// placement past it is refused and counted. World unload empties the pool.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Morvek {

class RenInstancePool {
public:
    struct Placement {
        VintraMath::Mat44 matrix;  // rotation basis and position
        std::string name;
        VintraMath::Vec4 scale;
        RenID ren = kNoRen;        // the entity made for it, once registered
    };
    struct Entry {
        uint32_t capacity = 0;
        float nearFactor = 0.1f, farFactor = 10.0f;
        std::vector<Placement> placements;
        int refusals = 0;
    };

    // Capacity 0 leaves the asset unpooled; a second registration keeps the first.
    void Register(uint32_t asset, uint32_t capacity, float nearFactor, float farFactor);
    bool IsPooled(uint32_t asset) const;
    // The placement's index, or -1 (a refusal, counted) when the pool is full.
    int AddPlacement(uint32_t asset, const VintraMath::Mat44& matrix, const char* name, const VintraMath::Vec4& scale);
    void RegisterEntity(uint32_t asset, int placement, RenID ren);
    const Entry* Find(uint32_t asset) const;
    void Clear();

private:
    std::map<uint32_t, Entry> mEntries;
};

RenInstancePool& GetRenInstancePool();

} // namespace Morvek
