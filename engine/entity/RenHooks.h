#pragma once
// What the entity table asks of the managers of other subsystems. The engine
// creates those managers; as it does, it binds each one's part here. The
// orders of the two step tables are fixed by the enums: destroying an entity
// asks every manager, in this order, to drop the entity's component, and
// destroying every entity asks each to empty itself.
//
// A step or hook left null is skipped (its manager does not exist). The
// managers of this library (locations, lights, groups, the registry) are
// bound by default; ResetRenHooks restores that state.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace VintraMath {
class RandomStream;
}

namespace Morvek {

// One entity's components, dropped in this order by RenDestroy.
enum class RenDestroyStep : uint8_t {
    AIManager,
    AttachmentManager,
    AttacheeManager,
    AnimationManager,
    AudioManager,
    SplineManager,
    SplineAnimManager,
    SpawnerManager,
    VfxManager,
    BreakableManager,
    DisplayManager,
    LocationManager,
    GameManager,
    PhysicsManager,
    ScriptManager,
    PlayerManager,
    SocialManager,
    LightManager,
    ClothManager,
    MeshJiggleManager,
    GameHooksDestroyComp,   // the game's plug-in object: GameSpecificHooks::DestroyComp
    CharacterManager,
    RangedWeaponManager,
    MeleeWeaponManager,
    ProjectileManager,
    VurorGripManager,
    CheckpointManager,
    MobilityManager,
    VolumeManager,
    DMMAffectorManager,
    GameMessageMgr,
    CoverPointManager,
    EventManager,
    DMMManager,
    VoiceManager,
    MoveSetManager,
    EdgeSystemManager,
    RewardManager,
    ObjectiveManager,
    FinishingMoveManager,
    ManagersRegistry,       // DestroyComp on every registered plug-in manager
    Count
};

// Every manager emptied, in this order, by RenDestroyAll.
enum class RenDestroyAllStep : uint8_t {
    AIManager,
    MobilityManager,
    SplineManager,
    SplineAnimManager,
    SpawnerManager,
    VfxManager,             // its world unload
    ClothManager,
    MeshJiggleManager,
    AttachmentManager,
    AttacheeManager,
    EventManager,
    PlayerManager,
    AnimationManager,
    MoveSetManager,
    BreakableManager,
    DisplayManager,
    LocationManager,
    GameManager,
    ScriptManager,
    LightManager,
    AudioManager,
    CharacterManager,
    RangedWeaponManager,
    MeleeWeaponManager,
    ProjectileManager,
    VurorGripManager,
    CheckpointManager,
    NonKivraUIReset,        // reset of the directly drawn HUD parts
    EdgeSystemManager,
    DMMManager,
    VolumeManager,
    DMMAffectorManager,
    GameMessageMgr,
    CoverPointManager,
    SocialManager,
    VoiceManager,
    SiteManager,
    GroupManager,
    RewardManager,
    ManagersRegistry,       // every registered plug-in manager (the group manager a second time)
    PhysicsManager,         // keeps its shared physics records when retainPhysicsData
    Count
};

using RenCompDestroyFn = void (*)(RenID);
using RenDestroyAllFn = void (*)(bool retainPhysicsData);

// Calls into components of other subsystems made by the entity operations.
struct RenSubsystemHooks {
    void (*gameDestroyAllRens)() = nullptr;                               // GameSpecificHooks::DestroyAllRens, after the managers
    void (*detachAllAttached)(Ren* ren) = nullptr;                        // before an entity's components go
    void (*setAttachedVisible)(Ren* ren, bool visible) = nullptr;
    void (*setAttachedAlpha)(Ren* ren, float alpha) = nullptr;
    void (*setDisplayAlpha)(Ren* ren, float alpha) = nullptr;             // the display object's alpha
    void (*addPhysicsToWorld)(Ren* ren, const VintraMath::Vec4& position) = nullptr;
    void (*readdAttachments)(Ren* ren) = nullptr;
    void (*addDestructible)(Ren* ren) = nullptr;
    void (*stopAnimation)(Ren* ren) = nullptr;                            // StopPhysicalCharacter(true, false)
    void (*removePhysicsFromWorld)(Ren* ren) = nullptr;
    void (*removeDestructible)(Ren* ren) = nullptr;
    void (*releaseAttachments)(Ren* ren) = nullptr;                       // audio, effects, then the release
    void (*attachRen)(Ren* parent, Ren* child) = nullptr;                 // at the child's current relative transform
    void (*setLightEnabled)(Ren* ren, bool enabled) = nullptr;            // the entity's light follows its visibility
    void (*getWorldExtents)(VintraMath::Vec4& extents) = nullptr;         // the physics world's box; none: unbounded
    RenID (*physicsEntityRen)(const void* entity) = nullptr;              // the handle a physics entity carries
    const void* (*collisionHitObject)(const void* result, int which) = nullptr;  // a collision result's hit object 0 or 1
    // The random stream of the entity's own draws (an AI's), null for none:
    // RenDrawsScope (RenDraws.h) opens it around the entity's work.
    VintraMath::RandomStream* (*ownDraws)(RenID ren) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

void SetRenDestroyStep(RenDestroyStep step, RenCompDestroyFn fn);
RenCompDestroyFn GetRenDestroyStep(RenDestroyStep step);
void SetRenDestroyAllStep(RenDestroyAllStep step, RenDestroyAllFn fn);
RenDestroyAllFn GetRenDestroyAllStep(RenDestroyAllStep step);
RenSubsystemHooks& GetRenHooks();
void ResetRenHooks();  // every step and hook back to the library's defaults

} // namespace Morvek
