// Morvek::PlayerDravn: the player character's component, the one kind of
// player component this game makes. Until the character controller fills
// its steps it runs the base's, and keeps the aim position it was given.
#pragma once

#include "game/player/PlayerComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class PlayerDravnPersistance;

class PlayerDravn : public PlayerComp {
public:
    explicit PlayerDravn(RenID owner);

    // Binds the component to its profile's progression record (null: none);
    // the record it was given.
    void InitFromPersistance(PlayerDravnPersistance* record);
    PlayerDravnPersistance* Persistance() const { return mPersistance; }

    void SetStoredAimPos(const VintraMath::Vec4& position);   // kept as an offset from the owner
    void GetStoredAimPos(float out[4]) const;                 // the offset (x, y, z); the caller adds the owner's position

    float mStoredAimPos[3] = {};
    bool mStoredAimPosValid = false;

private:
    PlayerDravnPersistance* mPersistance = nullptr;
};

PlayerDravn* GetPlayerDravn(PlayerComp* comp);   // null unless the component is a PlayerDravn

} // namespace Morvek
