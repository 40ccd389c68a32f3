// What every ability's start and update routines share to find, filter and
// hurt their victims: per-rank attribute tags, the social filter, the test
// whether an ability finds what it needs, the area shape and the victims it
// gathers, the base damage with its falloff and power-type scaling, the
// block test and the delivery of a hit with its side effects (hit pause,
// rumble, camera shake, slow motion, vazid reaction).
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

struct Ability;

namespace Morvek {

struct GameDamage;

// One Ren an area ability affects. The second word is the caller's.
struct AbilityEffectTarget {
    RenID ren = 0;
    uint32_t userWord = 0;
    float distance = 0.0f;
};

constexpr int kAbilityEffectTargetsMax = 100;

// Reasons of AbilityCanAffect (the mask convention of CanExecuteAbility).
constexpr uint32_t kAffectNeedsLineOfSight = 0x8;
constexpr uint32_t kAffectNoAbility = 0x20;
constexpr uint32_t kAffectOutsideShape = 0x40;
constexpr uint32_t kAffectRefused = 0x80;

// eAbilityTargetFunc: what an ability needs before it can be used.
enum eAbilityTargetFunc : int32_t {
    ABILITYTARGETFUNC_NONE = 0,
    ABILITYTARGETFUNC_CAN_REINFORCE = 1,
    ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS = 2,
    ABILITYTARGETFUNC_NEED_AOE_OBJECTS = 3,
    ABILITYTARGETFUNC_HAS_ROOM_FOR_MOVE = 4,
    ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET = 5,
    ABILITYTARGETFUNC_NO_FRIENDLIES_NEAR_TARGET = 6,
    ABILITYTARGETFUNC_NEED_FRIENDLIES_NEAR_BY = 7,
    ABILITYTARGETFUNC_NEED_ZEROG_OBJECTS = 8,
    ABILITYTARGETFUNC_NEED_TARGET_ON_NAV_GRAPH = 9,
    ABILITYTARGETFUNC_NEED_RESISTANCE_SHIELD_TIMER = 10,
    ABILITYTARGETFUNC_NEED_STUNNED_TARGET = 11,
    ABILITYTARGETFUNC_TARGET_CURRENTLY_SUPPORTED = 12,
};

// eVurorPowerType values the damage scaling knows.
constexpr int32_t EVURORPOWERTYPE_GLAIVE_THROW = 2;
constexpr int32_t EVURORPOWERTYPE_PUSH = 3;
constexpr int32_t EVURORPOWERTYPE_LIGHTNING = 4;
constexpr int32_t EVURORPOWERTYPE_REPULSE = 6;
constexpr int32_t EVURORPOWERTYPE_MAELSTROM = 9;

// Ability attributes of the area, damage and hit (by name CRC).
constexpr uint32_t kAbilityAreaRadiusAttrib = 0x0D8944C2;      // float; also the far distance of the falloff
constexpr uint32_t kAbilityAreaModeAttrib = 0xE93F0F28;        // raw int, 0 to 5
constexpr uint32_t kAbilityAreaHalfAngleAttrib = 0x210DE4CD;   // float, radians
constexpr uint32_t kAbilityMustStandAttrib = 0x6A0DBC11;       // bool
constexpr uint32_t kAbilityLineOfSightHeightAttrib = 0xB50F10CA;
constexpr uint32_t kAbilityBaseDamageAttrib = 0x0DEBCA98;
constexpr uint32_t kAbilityFalloffNearAttrib = 0x9FF4CA8A;
constexpr uint32_t kAbilityFalloffFarFactorAttrib = 0xC9B3A728;
constexpr uint32_t kAbilityPowerTypeAttrib = 0x85695ACA;       // int eVurorPowerType
constexpr uint32_t kAbilityDamageValueAttrib = 0xCC8AC48C;     // float into the damage record
constexpr uint32_t kAbilityDamageWordAttrib = 0x31CED7A7;      // raw; its low 16 bits into the damage record
constexpr uint32_t kAbilityReactionStrengthAttrib = 0xF99FA2B1;
constexpr uint32_t kAbilityShieldShockAttrib = 0xF96D5791;     // bool
constexpr uint32_t kSlowMotionFactorAttrib = 0x62570A26;       // Ren float, on the attacker
constexpr uint32_t kShieldShockDamageAttrib = 0x2D812553;      // Ren float, on the victim

// The ability attribute named prefix + rank ("%s%d"), as an int; 0 for an empty prefix.
int AbilityGetRankTag(const Ability* definition, const char* prefix, int rank);
bool AbilityPassesSocialFilter(RenID user, RenID target, uint32_t socialFlags);
// The out value is the Ren the ability needs: the target, or the object the test found.
bool AbilityHasNeededRenID(RenID user, RenID target, AbilityAssetKey ability, RenID* out);
bool AbilityTargetAllowed(RenID user, RenID target, AbilityAssetKey ability, int32_t socialFlags);
bool AbilityInEffectShape(RenID user, RenID target, const Ability* definition);
bool AbilityCanAffect(RenID user, RenID target, AbilityAssetKey ability, uint32_t* reasons, bool lineOfSightConfirmed);
// Writes at most min(capacity, 100) entries and returns how many.
int AbilityGetEffectTargets(RenID user, RenID target, AbilityEffectTarget* out, int capacity, AbilityAssetKey ability);
// One pulse of an ability around the data's position: each Ren within its
// area radius that the ability may affect, the source left out, takes the
// ability from the owner with the data (and itself as the target); how many did.
int AbilityAreaPulse(RenID owner, RenID source, AbilityAssetKey ability, const AbilityData& data);
float ComputeAbilityDamage(RenID attacker, RenID victim, float distance, AbilityAssetKey ability);
bool AbilityTryBlock(RenID target, AbilityAssetKey ability, GameDamage& damage);
// The damage dealt; 0 without a game component of the victim (the side effects run anyway).
float SetupAbilityDamage(RenID victim, AbilityAssetKey ability, GameDamage* damage);

// Throws a Ren: the pending reaction of a physical character, or an
// impulse of strength × value A on a rigid body.
void ApplyVurorReaction(RenID ren, const VintraMath::Vec4* direction, float strength, float valueA, float valueB,
                        float factor, uint32_t boneCrc);

} // namespace Morvek
