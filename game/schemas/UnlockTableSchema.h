#pragma once
// The unlock table ("DT_UNLOCKTABLE", a ".unlocktable.xml" asset the
// campaign names): everything the player can buy, earn or enter as a code,
// each package a named bundle with costs, a rank within its group, category
// flags, the packages it needs and the actions it runs.

#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstdint>

namespace Morvek {

// The "Category_Flags" bits.
enum UnlockCategoryFlags : uint32_t {
    kUnlockCategoryNone = 0,
    kUnlockCategoryBuy = 0x1,
    kUnlockCategoryTalent = 0x2,
    kUnlockCategoryPower = 0x4,
    kUnlockCategoryCombo = 0x8,
    kUnlockCategoryPassword = 0x10,
    kUnlockCategoryLevelReplay = 0x20,
    kUnlockCategoryConceptArt = 0x40,
    kUnlockCategoryColorGem = 0x80,
    kUnlockCategoryPowerGem = 0x100,
    kUnlockCategoryCostume = 0x400,
    kUnlockCategoryEncounterCard = 0x800,
    kUnlockCategoryDataBankEntry = 0x1000,
    kUnlockCategoryComboSphere = 0x2000,
    kUnlockCategoryTalentSphere = 0x4000,
    kUnlockCategoryVurorSphere = 0x8000,
    kUnlockCategoryVurorPoint = 0x10000,
    kUnlockCategoryCinematic = 0x20000,
    kUnlockCategoryCampaignMission = 0x40000,
};

struct UnlockPrerequisitesDef {    // "DT_UNLOCKPREREQUISITES"
    uint32_t strPrerequisiteHashName;   // a package that must be active
};

struct UnlockActionDef {           // "DT_UNLOCKACTION"
    int32_t eActionType;           // "Action_Type", 0 to 28
    char* strActionUsage;
};

struct UnlockPackageDef {          // "DT_UNLOCKPACKAGE"
    uint32_t strHashName;          // the package's identity everywhere
    uint32_t strGroupHashName;
    int32_t nRank;                 // within the group; -1 none
    char* strLocalizedTitle;
    char* strLocalizedDesc;
    char* strLocalizedExtendedInfo;
    int32_t nActivationCount;      // how often the menus offer it
    uint32_t flagCategory;         // UnlockCategoryFlags
    uint32_t flagRewardCategory;
    int32_t nVurorSphereCost;
    int32_t nComboSphereCost;
    int32_t nTalentSphereCost;
    char* strPassword;             // the cheat code of a password package
    uint8_t bDirtyPassword;        // entering it marks the game as cheated
    uint32_t mPrerequisiteCount;
    UnlockPrerequisitesDef* tUnlockPrerequisites;
    uint32_t mActionCount;
    UnlockActionDef* tUnlockActions;
};

struct UnlockTableDef {            // "DT_UNLOCKTABLE"
    uint32_t mPackageCount;
    UnlockPackageDef* tUnlockPackage;
};

void RegisterActionCategorySchema();   // "ASSET_TYPE_UNLOCKTABLE", "Action_Type", "Category_Flags" and the four types

} // namespace Morvek
