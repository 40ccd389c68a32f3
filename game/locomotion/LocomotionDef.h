#pragma once
// A character's locomotion definition as the locomotion actions use it: the
// definition stays locked in the catalog while an action holds it, contexts
// are selected by their name CRC, and a selected context's values are
// resolved against the definition's defaults into the units the actions
// work in (radians, radians per second).

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/LocomotionSchema.h"

#include <cstdint>
#include <memory>

namespace Morvek {

// Holds a locomotion definition locked for as long as it is held.
class LocomotionDefHolder {
public:
    bool Acquire(uint32_t key);                           // true when a definition (or the failure asset) is held; false for key 0
    void Release();
    const DefLocomotion* Get() const { return mDef; }     // null while none is held

private:
    std::unique_ptr<AutoLockDefAsset> mLock;
    const DefLocomotion* mDef = nullptr;
};

// The first context of the list with that name CRC, or null.
const LocomotionContext* FindLocomotionContext(const DefLocomotion* def, uint32_t nameCrc);

// The chore and block fields of one animation pair of a context.
struct LocomotionContextAnimFields {
    const char* LocomotionContext::*chore;
    const char* LocomotionContext::*block;
};

// A chore or block field's name CRC; empty text gives 0, "not configured".
inline uint32_t LocomotionAnimCrc(const char* text) { return NameCrc(text); }

// A context's values resolved against the definition's defaults.
struct LocomotionContextValues {
    float speedFactorOld = 0;
    float speedFactorNew = 0;
    float minSpeed = 0;
    float maxSpeed = 0;
    float blendSpeed = 0;
    float slowTurnMaxSpeed = 0;           // radians per second
    float leanLerpSpeed = 0;
    float slowTurnRange = 0;              // radians
    float idleTurnSpeedTolerance = 0;
    float idleTurnAngleTolerance = 0;     // radians
    float sharpTurn90MinAngleTolerance = 0;   // degrees
    float sharpTurn90MaxAngleTolerance = 0;   // degrees
    float sharpTurn180AngleTolerance = 0; // radians
    float idleSpeedThreshold = 0;
    float idleTurnSpeed = 0;              // radians per second
    float strafeSlowTurnMaxSpeed = 0;     // radians per second; 1000 when unlimited
    float strafeSlowTurnRange = 0;        // radians; limiting is on above 0
    float strafeMinSpeed = 0;
    float strafeMaxSpeed = 0;
};

LocomotionContextValues ResolveLocomotionContext(const DefLocomotion& def, const LocomotionContext& context);

} // namespace Morvek
