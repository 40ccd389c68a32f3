// What the cloth asks of the game around it, bound at start-up by the engine
// or the game plug-in (the cloth cannot reach the game's headers). An empty
// hook answers "none".
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <span>

namespace Morvek {

struct ClothServices {
    // The active camera's eye in world space; false (out untouched) without a camera.
    bool (*cameraEye)(VintraMath::Vec4& out) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();  // the members by name, for the start-up check
};

ClothServices& GetClothServices();

} // namespace Morvek
