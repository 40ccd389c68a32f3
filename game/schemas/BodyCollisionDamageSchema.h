#pragma once
// The body-collision damage schema's records: how hard a character's body
// parts are hurt when something strikes them. Each collision group lists
// bones and the multipliers of the low, medium and high impact speeds; the
// damage cap (below 0: none) limits the damage taken in quick succession
// and drains at its rate per second.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

namespace Morvek {

// "DT_COLLISION_GROUP"
struct CollisionGroupDef {
    float LowSpeedDamageMultiplier;
    float MediumSpeedDamageMultiplier;
    float HighSpeedDamageMultiplier;
    uint32_t mBoneCount;
    const char** Bones;
};

// "DT_BODY_COLLISION_DAMAGE"
struct DefBodyCollisionDamage {
    uint32_t mGroupCount;
    CollisionGroupDef* CollisionGroups;
    float damageCap;
    float damageCapDrainRate;
};

// Body-accurate hit reactions: each entry names the in-signal a hit on any
// of its bones raises.
// "DT_HIT_REACTION_BONE"
struct HitReactionBoneDef {
    const char* mBoneName;
};

// "DT_HIT_REACTION_BONES_AND_SIGNALS"
struct HitReactionBonesAndSignalsDef {
    int32_t mSignal;
    uint32_t mBoneCount;
    HitReactionBoneDef* mBoneList;
};

// "DT_BODY_ACCURATE_HIT_REACTIONS"
struct BodyAccurateHitReactionsDef {
    uint32_t mEntryCount;
    HitReactionBonesAndSignalsDef* mHitReactionBonesAndSignals;
};
Def::DefTypeHandle BodyAccurateHitReactionsDefType();

} // namespace Morvek
