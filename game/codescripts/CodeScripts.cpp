/*
 * Offers the entity to seven attach functions in turn, none depending on another's result, so one
 * entity can end up with several scripts.
 */
#include "game/codescripts/CodeScripts.h"

#include "game/codescripts/LaserArmObject.h"
#include "game/codescripts/LevelObjectScripts.h"
#include "game/codescripts/QuorrlCilia.h"

namespace Morvek {

void AttachCodeScripts(RenID ren)
{
    AttachVurorObject(ren);
    AttachExplodableObject(ren);
    AttachLaserArmObject(ren);
    AttachLookAtObject(ren);
    AttachElectrifiedObject(ren);
    AttachQuorrlCilia(ren);
    AttachQuorrlCiliaManager(ren);
}

} // namespace Morvek
