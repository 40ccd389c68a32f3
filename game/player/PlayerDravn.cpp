#include "game/player/PlayerDravn.h"

#include "engine/entity/RenPresence.h"

namespace Morvek {

PlayerDravn::PlayerDravn(RenID owner) : PlayerComp(owner, kPlayerKindDravn) { Reset(); }

void PlayerDravn::InitFromPersistance(PlayerDravnPersistance* record) { mPersistance = record; }

void PlayerDravn::SetStoredAimPos(const VintraMath::Vec4& position)
{
    const VintraMath::Vec4 origin = RenGetPositionOrOrigin(mOwner);
    mStoredAimPos[0] = position.x - origin.x;
    mStoredAimPos[1] = position.y - origin.y;
    mStoredAimPos[2] = position.z - origin.z;
    mStoredAimPosValid = true;
}

void PlayerDravn::GetStoredAimPos(float out[4]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mStoredAimPos[i];
}

PlayerDravn* GetPlayerDravn(PlayerComp* comp)
{
    return comp && comp->mPlayerKind == kPlayerKindDravn ? static_cast<PlayerDravn*>(comp) : nullptr;
}

} // namespace Morvek
