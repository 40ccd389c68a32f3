// What the destruction manager and its components ask of the engine and the
// game around them, bound at start-up by the engine (the destruction code
// sits below the engine's base, the game and the effects' owner). An empty
// hook answers "none": no time passes, no frame counts, every sector is
// visible, no message is sent, nothing breaks and no effect starts.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <span>

namespace Morvek {

struct DMMServices {
    float (*frameTime)() = nullptr;           // this frame's game step in seconds
    uint32_t (*frameCounter)() = nullptr;     // the engine's frame counter
    uint64_t (*visibleSectors)() = nullptr;   // this frame's visible-sector mask; null: every sector
    // A collision message to target from sender (delay 0); false when the target has no message component.
    bool (*sendCollision)(RenID target, RenID sender, const VintraMath::Vec4& point, float speed) = nullptr;
    // The entity's breakable component offered an impact of that speed; false without one.
    bool (*tryBreak)(RenID ren, float speed) = nullptr;
    // Starts a visual effect at the matrix; the effect, or null when none started.
    void* (*triggerEffect)(uint32_t effect, const VintraMath::Mat44& world) = nullptr;
    void (*prepareEffect)(uint32_t effect) = nullptr;      // loaded ahead of its first start
    bool (*effectRunning)(const void* effect) = nullptr;   // the effect's running flag
    bool (*cameraEye)(VintraMath::Vec4& out) = nullptr;    // the game camera's eye; false without one
    // Game messages to a destructible object's entity, sent at once; false
    // when the target has no message component (nothing is sent then).
    bool (*sendVurorPush)(RenID target, RenID sender, uint32_t typeCrc) = nullptr;   // a push struck it
    bool (*sendFracture)(RenID target, int32_t pieces) = nullptr;                    // the kit added nodes
    bool (*sendHitFracture)(RenID target, const VintraMath::Vec4& point) = nullptr;  // a hit fractured tets
    RenID (*heldGripRen)() = nullptr;                  // what the first player's grip holds now; 0 nothing
    void (*setUpGripHandle)(RenID handle) = nullptr;   // a piece handle's social part: neutral, enemy type 8
    // The pieces of the entity's breakable, at most capacity; their count (0 without a breakable).
    int (*pieceRens)(RenID ren, RenID* out, int capacity) = nullptr;
    void (*releaseGrips)(RenID ren) = nullptr;         // every grip lets go of the entity
    RenID (*playerRen)() = nullptr;                    // the first player's entity; 0 for none
    // The walking character's motion this frame (its motion delta's total
    // translation, units a second); false for an entity without a character.
    bool (*characterMotion)(RenID ren, VintraMath::Vec4& out) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();  // the members by name, for the start-up check
};

DMMServices& GetDMMServices();

inline float DMMFrameTime()
{
    const auto hook = GetDMMServices().frameTime;
    return hook ? hook() : 0.0f;
}

} // namespace Morvek
