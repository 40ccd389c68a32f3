#pragma once
// The spawner schema's records: a spawn marker ("DT_SPAWN") is a marker
// that becomes a spawner (player, multiplayer, AI wave, teleport target) or
// a multiplayer encounter spawn; its AI settings are an embedded "AISpawner"
// block ("DT_AISPAWNER").

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek {

// "DT_AISPAWNER"
struct alignas(16) AISpawner {
    int32_t mnWaves;                   // further waves after the first
    float mfRadius;                    // random spawn offset
    float mfFrequency;                 // seconds between batches
    int32_t mnMaxActiveCount;          // alive at once
    int32_t mnMaxSpawnCount;           // per wave
    int32_t mnInstances;               // per batch
    char* mFactionName;
    char* mScript;                     // attached to each spawned AI
    char* mSpawnedActorName;
    char* mHiveName;
    char* mTether;                     // the entity the AI is tethered to (default: the spawner)
    uint8_t mbTetherInnerRadiusIsLeash;
    float mfTetherInnerRadius;
    float mfTetherOuterRadius;
    uint32_t mSpawnActorKey;           // "ASSET_TYPE_ACTOR"
    int32_t mDynLoadGroupsForward;
    int32_t mDynLoadGroupsBackward;
    int32_t mStartingMindState;        // 0 Normal, 1 Agitated, 2 Combat, 3 Sniper
    uint32_t mOnSpawnVisualFX;         // "ASSET_TYPE_VISUALFX"
    uint32_t mOnSpawnAbilityKeyGroup;  // "ASSET_TYPE_ABILITY_GROUP"
    char* mOnSpawnAbilityKeyGroupString;
    uint32_t mRXFormsCount;
    char** mRXForms;                   // transform markers used as spawn points
    uint8_t mbRecycleDead;
    uint8_t mbEnabled;
    uint8_t mbAttackPlayer;
    uint8_t mbHiveNameIsWaveName;
    uint8_t mbHiveNameIsFactionName;
    uint8_t mbSnapToGround;
    uint8_t mbManuallyTriggered;
    uint8_t mbUseRankProfileInActorAttribs;
    uint8_t mbDespawningReplenishes;
    uint8_t mbConsideredByBossCam;
    uint8_t mbManualPermanentCombat;
};

// "DT_SPAWN": the common marker fields, then the spawn's own.
struct alignas(16) SpawnDef {
    MarkerSpec marker;
    int32_t mType;                     // "SpawnType", default 3 (AI)
    AISpawner mAISpawnDef;
    MPEncounterSpawnDef mMPEncounterSpawnDef;
    VfxSpawnerDef mVfxSpawnDef;
};

// After the engine's schemas (it builds on the marker and spawn records they register).
void RegisterSpawnerSchema();

} // namespace Morvek
