// Ability references built from an asset key, a group key and an entry
// name, or the attributes of another ability; and the angle limits of an
// ability's initiate check in radians. The operations keep no state, but
// GetDebugName writes one process-wide buffer.
#pragma once

#include "game/powers/AbilityKeyLock.h"

#include <cstdint>

struct Ability;
struct AbilityInitiateCheckDef;

namespace Morvek {

class AbilityRef {
public:
    // (key, -1) when the catalog holds an ability asset of the key, else the empty reference.
    static void Set(AbilityAssetKey& out, uint32_t key);
    // The first entry of the group whose name matches (name CRCs: case is
    // ignored); a null or empty name acts as Set.
    static void SetInGroup(AbilityAssetKey& out, uint32_t key, const char* name);
    static const char* GetDebugName(const AbilityAssetKey& ref);  // valid until the next call
    // The asset key wins over the group key and name.
    static AbilityAssetKey FromParts(uint32_t assetKey, uint32_t groupKey, const char* name);
    // From the ability's attributes: asset, group and entry-name tags, each 0 to skip.
    static AbilityAssetKey FromOptionalAttributes(const Ability* ability, uint32_t assetTag, uint32_t groupTag,
                                                  uint32_t nameTag);
};

AbilityAssetKey AbilityDefGetLinkedAbility(const Ability* ability, uint32_t assetTag, uint32_t groupTag, uint32_t nameTag);
AbilityAssetKey AbilityDefGetLinkedAbilityA(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityB(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityC(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityD(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityE(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityF(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityG(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityH(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityI(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityJ(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityK(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityL(const Ability* ability);
AbilityAssetKey AbilityDefGetLinkedAbilityByKind(const Ability* ability, int kind);  // kinds 1, 2, any other

// Initiate-check limits in radians (the check's angles are degrees).
float AbilityDefGetMinAngleRad(const AbilityInitiateCheckDef& check);
float AbilityDefGetMaxNegAngleRad(const AbilityInitiateCheckDef& check);
float AbilityDefGetRightOuterAngleRad(const AbilityInitiateCheckDef& check);
float AbilityDefGetLeftOuterAngleRad(const AbilityInitiateCheckDef& check);

} // namespace Morvek
