#pragma once
// The multiplayer schema's records: the options of a match (energy of the
// encounter cards, the players' actors), the game modes with their options
// and required assets, the encounter cards and the deck they are dealt from.

#include <cstdint>

namespace Morvek {

struct MpOptionsDef {
    int32_t mMpEncounterMaxEnergyPoints;
    int32_t mMpEncounterEnergyProgressForPoint;
    int32_t mMpEncounterStartEnergyPoints;
    float mMpEncounterEnergyGivenDamageTaken;
    float mMpEncounterEnergyGivenDamageGiven;
    float mMpEncounterEnergyGivenTick;
    float mMpEncounterEnergyTickDelay;   // seconds
    uint8_t mMpEncounterDeckDrawNewCards;
    char* mMpCharacterPlayerOne;
    char* mMpCharacterPlayerTwo;
    char* mMpCharacterPlayerThree;
    char* mMpCharacterPlayerFour;
};

struct MpGameOptionChoice {
    char* strVisName;
};

struct MpGameOption {
    char* strOptionName;
    uint32_t strOptionValuesCount;
    MpGameOptionChoice* strOptionValues;
};

struct MpGameAssets {
    uint32_t mAssetId;   // asset key
};

struct MpGameModeDef {
    char* strName;
    char* strScriptName;
    int32_t maxPlayers;
    uint32_t gameOptionsCount;
    MpGameOption* gameOptions;
    uint32_t requiredAssetsCount;
    MpGameAssets* requiredAssets;
};

struct MpEncounterDef {
    char* strName;
    char* strScriptName;
    int32_t energyCost;
    char* strDescription;
    uint32_t textureHudElement;   // asset key
};

struct MpEncounterInstanceDef {
    uint32_t mMpEncounter;   // asset key of an encounter
};

struct MpEncounterDeckDef {
    uint32_t mMpEncountersCount;
    MpEncounterInstanceDef* mMpEncounters;
};

// Encounter spawn point types (the spawn markers' "MPEncounterSpawnType").
enum MpEncounterSpawnType : int32_t {
    MP_ENCOUNTER_SPAWN_MEDIUM,
    MP_ENCOUNTER_SPAWN_AREA,
    MP_ENCOUNTER_SPAWN_LARGE,
    MP_ENCOUNTER_SPAWN_UNKNOWN,
    MP_ENCOUNTER_SPAWN_MAX,
};

} // namespace Morvek
