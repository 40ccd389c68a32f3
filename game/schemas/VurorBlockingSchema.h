#pragma once
// The vazid-blocking schema's records: how an AI answers the player's
// powers. The defaults entry applies to every power type and the list
// overrides it per type; -1 in a percentage (or a threshold below 0) of a
// list entry keeps the default (every entry starts with -1 in all three), an ability name written empty clears the
// ability and one left out keeps it.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstdint>

namespace Morvek {

struct VurorBlockingEntryDef {           // "DT_VUROR_BLOCKING_ENTRY"
    int32_t mAttackType;                 // eCounterType
    int32_t mSpamDetectionThreshold;
    float mBlockPercentage;              // 0 to 100
    float mCounterPercentage;
    const char* mBlockAbility;           // entry names in the blocking ability group
    const char* mCounterAbility;
    const char* mSpamResponseAbility;    // entry name in mSpamResponseAbilityGroup
    uint32_t mSpamResponseAbilityGroup;
};

struct VurorBlockingParamsDef {          // "DT_VUROR_BLOCKING_PARAMS"
    uint32_t mVurorBlockingAbilityGroup;
    VurorBlockingEntryDef mVurorBlockingDefaults;
    uint32_t mVurorBlockingListCount;
    VurorBlockingEntryDef* mVurorBlockingList;
    float mSpamDetectionWindow;          // seconds
};

extern const Def::SymbolMap kCounterTypeSymbols[];   // "eCounterType"

void RegisterVurorBlockingSchema();      // before the AI attributes, which name its record
Def::DefTypeHandle VurorBlockingParamsDefType();
Def::DefTypeHandle VurorBlockingEntryDefType();

} // namespace Morvek
