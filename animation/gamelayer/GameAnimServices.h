#pragma once
// What the game's animation layer asks of the rest of the game: the visual
// scripts, the owner's game, cloth and AI components, and the character and
// player that block selection reads. Each slot may be empty (the service is
// absent); the game fills them when it starts, tests with recorders.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

struct McGuffinNodeDef;

namespace Morvek {

class GameAnimWorld;

// One function of the visual-script function table: its name and one
// letter per parameter (A/a asset, B/b bool, E/e R/r S/s string, F/f float,
// I/i U/u int).
struct McGuffinFunctionEntry {
    const char* name;
    const char* signature;
};

struct GameAnimServices {
    // Visual scripts. The function table, searched without case.
    McGuffinFunctionEntry const* functionTable = nullptr;
    int functionCount = 0;
    void (*preloadLiteralAsset)(uint32_t assetKey) = nullptr;
    // Runs a node's function at once with the entity as subject; empty: there is no visual-script system.
    void (*runNodeNow)(McGuffinNodeDef const* node, RenID entity) = nullptr;

    // Whether the entity is still alive; empty: the entity table answers.
    bool (*isLiveEntity)(RenID entity) = nullptr;
    // The owner's game and cloth components; null when it has none.
    void* (*findGameComp)(RenID owner) = nullptr;
    void* (*findClothComp)(RenID owner) = nullptr;

    bool (*hasAIComp)(RenID owner) = nullptr;
    // The owner's AI component: its current ability and ability data; false when it has none.
    bool (*getAIAbility)(RenID owner, AbilityAssetKey& ability, AbilityData& data) = nullptr;
    // The rate attribute (name CRC 0x0FA708BC) of the definition of the AI's
    // current ability; 0 without an AI component, an ability or the attribute.
    float (*activeAbilityRate)(RenID owner) = nullptr;
    // The AI component's event handler; does nothing for an owner without one.
    void (*sendAIEvent)(RenID owner, uint32_t eventCrc, int32_t data) = nullptr;
    // A cue of an AI's chore that the game component does not act on
    // itself: the AI's behaviour and brain hear it; false when neither takes it.
    bool (*aiAnimCue)(RenID owner, uint32_t cueCrc, uint32_t nodeId) = nullptr;
    // The ability the optional attribute tags (a, b, c) of the ability's definition name; empty when none.
    AbilityAssetKey (*resolveOptionalAbility)(AbilityAssetKey const& ability, uint32_t a, uint32_t b,
                                              uint32_t c) = nullptr;

    // The character's descriptor id list: its storage, count and capacity;
    // false without a character component or without storage.
    bool (*characterIdList)(RenID owner, uint32_t** storage, int32_t** count, int32_t* capacity) = nullptr;
    bool (*hasCharacter)(RenID entity) = nullptr;
    uint32_t (*quadrantDescriptor)(RenID owner) = nullptr;   // 0 for none
    RenID (*engagedOpponent)(RenID owner) = nullptr;         // 0 for none
    uint32_t (*characterDescriptor)(RenID entity) = nullptr; // 0 for none
    // The player character: whether the entity is it, and its "Combat" or "Nav" descriptor.
    bool (*isPlayer)(RenID entity) = nullptr;
    uint32_t (*styleDescriptor)(RenID player) = nullptr;

    // What the parameter setters and the game's modifier nodes read of the
    // game's components (GameAnimWorld.h); null: every component is absent.
    GameAnimWorld* world = nullptr;
    // The engine's frame step in seconds; null: 0.
    const float* frameTime = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

GameAnimServices& GetGameAnimServices();

// The entity is alive: the service when there is one, else the entity table.
bool GameAnimIsLiveEntity(RenID entity);
float GameAnimFrameTime();   // the engine's frame step, 0 without one

} // namespace Morvek
