#include "game/player/PlayerClothServices.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/player/PlayerDravn.h"
#include "simulation/cloth/ClothServices.h"

#include "engine/entity/LocationComp.h"

namespace Morvek {

void BindPlayerClothServices()
{
    ClothServices& services = GetClothServices();
    // The floor slab and force-out read the player's support state and block as its react pass left them.
    services.playerSupport = [](uint32_t owner, uint8_t& grounded, VintraMath::Vec4& normal) {
        const PlayerDravn* player = GetPlayerDravn(owner);
        if (!player)
            return false;
        grounded = player->IsSupported() ? 1 : 0;
        normal = player->mSupportNormal;
        return true;
    };
    services.playerBlocking = [](uint32_t owner) {
        const PlayerDravn* player = GetPlayerDravn(owner);
        return player && player->IsBlocking();
    };
    // The cape keeps off the player's melee weapon: its matrix only while the stored handle is
    // still the live entity of its slot (a reused slot holds another entity).
    services.playerWeaponMatrix = [](uint32_t owner, VintraMath::Mat44& out) {
        const PlayerDravn* player = GetPlayerDravn(owner);
        const LocationComp* weapon = player ? RenGetMatrix(player->mWeaponRen) : nullptr;
        if (!weapon)
            return false;
        out = weapon->matrix;
        return true;
    };
    // The cape's turn response and weapon push read the owner's event component.
    services.ownerEventState = [](uint32_t owner, uint32_t& stateFlags, bool& weaponSuppressed) {
        const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
        if (!events)
            return false;
        stateFlags = events->mobilityFlags;
        weaponSuppressed = events->WindowCount(kWindow_GlaiveNotAllowed) > 0;
        return true;
    };
}

} // namespace Morvek
