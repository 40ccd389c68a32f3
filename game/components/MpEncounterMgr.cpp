#include "game/components/MpEncounterMgr.h"

namespace Morvek {

MpEncounterMgr* gpMpEncounterMgr = nullptr;

void MpEncounterMgr::AddSpawn(const VintraMath::Mat44& matrix, int32_t type, int32_t groupId, bool enabled)
{
    if (type < 0 || type >= kEncounterTypes)
        return;
    mSpawns[type].push_back(Spawn{matrix, groupId, enabled});
}

} // namespace Morvek
