// What the cloth asks of the game around it, bound at start-up by the engine
// or the game plug-in (the cloth cannot reach the game's headers). An empty
// hook answers "none".
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <span>

class MorvekPhysicsEntity_Base;

namespace Morvek {

struct ClothServices {
    // The active camera's eye in world space; false (out untouched) without a camera.
    bool (*cameraEye)(VintraMath::Vec4& out) = nullptr;
    // The owner is the player character: its grounded flag and support normal as its react pass left them.
    bool (*playerSupport)(uint32_t owner, uint8_t& grounded, VintraMath::Vec4& normal) = nullptr;
    // The owner is the player character and blocks.
    bool (*playerBlocking)(uint32_t owner) = nullptr;
    // The owner is the player character and its melee weapon is still the live entity of its
    // slot: the weapon's world matrix.
    bool (*playerWeaponMatrix)(uint32_t owner, VintraMath::Mat44& out) = nullptr;
    // The owner has an event component: its state-flag word and whether its weapon is suppressed.
    bool (*ownerEventState)(uint32_t owner, uint32_t& stateFlags, bool& weaponSuppressed) = nullptr;
    // The owner is an AI character: its grounded flag and support normal of the last support check.
    bool (*aiSupport)(uint32_t owner, uint8_t& grounded, VintraMath::Vec4& normal) = nullptr;
    // While a physical behaviour drives the owner's body: its part count, and for index >= 0 the
    // part's rigid body into *part (null while inactive); -1 when no behaviour drives it.
    int (*behaviorBodyPart)(uint32_t owner, int index, MorvekPhysicsEntity_Base** part) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();  // the members by name, for the start-up check
};

ClothServices& GetClothServices();

} // namespace Morvek
