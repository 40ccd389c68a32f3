// Multiplayer encounters: the spawn points of each encounter type. The
// manager exists only while a multiplayer game is set up.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class MpEncounterMgr {
public:
    static constexpr int kEncounterTypes = 4;
    struct Spawn {
        VintraMath::Mat44 matrix;
        int32_t groupId = 0;
        bool enabled = true;
    };

    virtual ~MpEncounterMgr() = default;
    // Appended to its type's list; types outside 0 to 3 are ignored.
    virtual void AddSpawn(const VintraMath::Mat44& matrix, int32_t type, int32_t groupId, bool enabled);
    const std::vector<Spawn>& Spawns(int type) const { return mSpawns[type]; }

private:
    std::vector<Spawn> mSpawns[kEncounterTypes];
};

extern MpEncounterMgr* gpMpEncounterMgr; // null outside a multiplayer game

} // namespace Morvek
