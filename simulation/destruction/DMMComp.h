// Morvek::DMMComp: an entity's destructible object, as the game sees it: its
// flag word, the held mode a grip puts it in, how long it stays simulated and
// the grip's forces passed on to it. The destruction simulation derives its
// objects from it; the entity record holds the object in its destructible slot.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct CollisionDamageParams;

// Flag word bits the game reads.
constexpr uint32_t kDMMReactsToGrip = 0x20;         // takes the grip's forces and needs active time while held
constexpr uint32_t kDMMHeld = 0x8000;               // in the held mode
constexpr uint32_t kDMMHeldWhenGripped = 0x100000;  // enters and leaves the held mode with a grip

class DMMComp {
public:
    explicit DMMComp(RenID owner) : owner(owner) {}
    virtual ~DMMComp() = default;
    DMMComp(const DMMComp&) = delete;
    DMMComp& operator=(const DMMComp&) = delete;

    virtual void EnterHeld() { flags |= kDMMHeld; }    // sets the held flag and tells the simulation
    virtual void LeaveHeld() { flags &= ~kDMMHeld; }   // clears it and tells the simulation
    virtual void ResetObject() {}                      // back in its rest state
    virtual void SetActiveTime(float seconds) { activeTime = seconds; }   // simulated for that long from now
    virtual void ApplyAntiGravity(const VintraMath::Vec4& gravity) { (void)gravity; }
    virtual void ApplyGripVuror(const VintraMath::Vec4& force) { (void)force; }
    virtual void Register(bool active) { (void)active; }   // with the destruction manager

    bool IsHeld() const { return (flags & kDMMHeld) != 0; }
    bool HasFlags(uint32_t mask) const { return (flags & mask) != 0; }

    RenID owner;
    uint32_t flags = 0;
    float activeTime = 0.0f;
    // How hard the object's impacts hurt; null for the defaults of its kind.
    // The destruction system owns the record.
    const CollisionDamageParams* collisionDamage = nullptr;
};

// The entity's destructible object; null for a stale handle or an entity without one.
DMMComp* GetDMMComp(RenID ren);
// Puts the object in the entity's destructible slot (null empties it); false for a stale handle.
bool SetDMMComp(RenID ren, DMMComp* object);

} // namespace Morvek
