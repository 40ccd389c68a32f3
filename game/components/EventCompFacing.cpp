// The event component turns its owner: by an angle, toward a Ren, or
// toward whoever hit it last.
#include "game/components/EventComp.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/player/PlayerDravn.h"

#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

void EventComp::RotateOwner(float angle)
{
    ActionDirectLocomotionBase::RotateRenAboutUp(owner, angle);
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->StoreFacing();
}

// The attacker id stays 0 when the owner has no game component. Nothing turns unless that id has a
// record and the owner a location.
void EventComp::FaceLastAttacker(bool allowTurnAway)
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr;
    const RenID attacker = game ? game->LastDamage().attacker : 0;
    const Ren* attackerRecord = RenGetRecord(attacker);
    const LocationComp* location = RenGetMatrix(owner);
    if (!attackerRecord || !location)
        return;
    Vec4 aim;
    RenGetAimPosition(attackerRecord, aim, RenGetRecord(owner), nullptr);
    const Vec4 d(aim.x - location->matrix.m[3][0], aim.y - location->matrix.m[3][1], aim.z - location->matrix.m[3][2]);
    // An attacker closer than about 0.003 units gives no usable direction, so the facing is kept.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 0.00001f)
        return;
    const float* forward = location->matrix.m[2];
    float angle = VintraMath::SignedAngle2D(forward[0], forward[2], d.x, d.z);
    // With turning away allowed, an attacker behind is given the owner's back by the smaller turn:
    // one at 170 degrees asks for a turn of -10 instead of 170.
    if (std::fabs(angle) >= 1.5707964f && allowTurnAway)
        angle = VintraMath::SignedAngle2D(forward[0], forward[2], -d.x, -d.z);
    RotateOwner(angle);
}

bool EventComp::TurnTowardsRen(RenID target, RenID point, float maxAngle)
{
    const Ren* targetRecord = RenGetRecord(target);
    const LocationComp* location = RenGetMatrix(owner);
    if (!targetRecord || !location)
        return false;
    Vec4 aim;
    // A valid point replaces the target's aim position, but the target itself must still have a
    // record or the call has already failed.
    if (const Vec4* pointPosition = RenGetRecord(point) ? RenGetPosition(point) : nullptr) {
        aim = *pointPosition;
    } else {
        RenGetAimPosition(targetRecord, aim, RenGetRecord(owner), nullptr);
    }
    const float* forward = location->matrix.m[2];
    const float angle = VintraMath::SignedAngle2D(forward[0], forward[2], aim.x - location->matrix.m[3][0],
                                                  aim.z - location->matrix.m[3][2]);
    // The limit is exclusive, and the negated test also refuses a NaN angle. On refusal the owner
    // is left unturned, so the caller can rely on false meaning no change.
    if (!(std::fabs(angle) < maxAngle))
        return false;
    RotateOwner(angle);
    return true;
}

} // namespace Morvek
