// What the game systems ask of the engine object. The engine object sits in
// the engine root, above every system it composes, so a system never names
// it: it calls Engine(), which the root answers once an engine object exists
// (its constructor installs the root's answer). Until then, and whenever no
// engine is current, every question gets the answer "no engine": null, 0 or
// false, and requests are dropped, as the callers' own checks did before.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekInput;
class MorvekPhysicsConstraint_Base;
class MorvekPhysicsEntity_Base;
class MorvekPhysicsWorld_Havok;
class ScreenEffectMgr;
class TrailEffect;

namespace Morvek {

class GameCamera;
class LightComp;
class QVCameraController;
struct LightDesc;

class EngineAccess {
public:
    virtual ~EngineAccess();

    virtual bool Exists() const;                           // an engine object is current
    virtual MorvekInput* Input() const;
    virtual MorvekPhysicsWorld_Havok* PhysicsWorld() const;
    virtual ScreenEffectMgr* ScreenEffects() const;
    virtual GameCamera* ActiveCamera() const;              // the camera of view 0
    virtual GameCamera* OwnGameCamera() const;             // the game camera the camera system made
    virtual QVCameraController* CameraController() const;
    virtual float AspectRatio() const;
    virtual void SetAspectRatio(float value);
    virtual float* AspectRatioValue() const;               // the variable itself, for debug menus; null without an engine
    virtual void SetTimeScaleTarget(float value);
    virtual int LoadCountdown() const;                     // frames until a pending load starts
    virtual void SetLoadCountdown(int frames);             // the player's passes skip while it is above 0
    // Kind 0 reloads the current level at the end of the frame (the engine's
    // level transitions).
    virtual void RequestLevelTransition(int kind, int argument);
    // The start-up switch: a checkpoint whose action is 0 restores the
    // player in place instead of reloading the level.
    virtual bool CheckpointRestartInPlace() const;
    // The start-up switch: the game writes a text log of each level's play.
    virtual bool ActivityLogEnabled() const;
    virtual bool Loading() const;                          // a world load runs
    virtual bool LoadingScreenUp() const;
    virtual bool PackBuildMode() const;
    virtual bool CargoBuildMode() const;
    virtual bool CatalogBuildMode() const;
    // An entity named and placed by the description, with a location and a
    // light component; null when the entity cannot be made.
    virtual LightComp* CreateLight(const LightDesc& desc, bool dynamic);
    virtual void SetCreateDefaultLights(bool create);      // whether the world load makes the default lights
    // Hands the engine a physics constraint of the level that no component
    // owns, kept until the level goes; false when there is nobody to keep it
    // (the caller still owns it then).
    virtual bool TrackConstraint(MorvekPhysicsConstraint_Base* constraint, const char* firstName, const char* secondName);
    // The same for a body made while the level runs (a script's free body).
    virtual bool TrackEntity(MorvekPhysicsEntity_Base* entity);
    // The kept constraint of the level with the two name CRCs; null for a first CRC of 0 or none.
    virtual MorvekPhysicsConstraint_Base* FindTrackedConstraint(uint32_t firstNameCrc, uint32_t secondNameCrc) const;
    virtual void QueueMovie(const char* name);             // dropped when the queue is full
    virtual void DropQueuedMovies();
    // Back to the front end: the campaign's front level is requested, the
    // input's pending state dropped and, when asked, the user interface's
    // start event fired.
    virtual void ReturnToFrontEnd(bool fireStartEvent);
    virtual void LoadLevel(const char* name, int argument, bool fullLoad);
    // Frames the engine counts before a pending level start settles; no
    // cinematic starts until they have run.
    virtual void SetPendingCountdown(int frames);
    virtual void WrapUpLevel(const char* levelName);       // the game's hook, at the end of a campaign group
    // The packs every world load opens besides the level's own (a campaign
    // pack while its campaign is selected).
    virtual void AddPersistentPack(const char* name);
    virtual void RemovePersistentPack(const char* name);
    // World population, for the entities a system makes while the world
    // runs. An actor spawned without a marker; null when the catalog has no
    // such actor or actor load refuses it.
    virtual Ren* SpawnActor(const char* name, const char* path, uint32_t actorKey, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, const VintraMath::Vec4& scale);
    // Spawned only to gather its assets, under a fresh name made from the
    // base name; the entity's handle, or 0.
    virtual RenID SpawnCachedActor(uint32_t actorKey, const char* baseName, const VintraMath::Vec4& position,
                                   const VintraMath::Quat& rotation);
    // The prefab's instance entity in the folder, also when its contents were
    // not made; null when it cannot be made.
    virtual Ren* InstantiatePrefab(const char* name, uint32_t prefabKey, const VintraMath::Vec4& position,
                                   const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const char* folder);
    virtual void CreateTrailsFromDef(TrailEffect* first, uint32_t trailListKey);   // nothing without a first trail or a loaded list
    // A new entity in the folder with its location at the position and
    // rotation (from the identity matrix when asked); null when the table is full.
    virtual Ren* CreateLocatedRen(const char* name, const char* path, bool identity, const VintraMath::Vec4& position,
                                  const VintraMath::Quat& rotation);
    // A controller rumble for the player whose entity this is; nothing for
    // an entity no local player drives.
    virtual void RumbleForPlayerOf(RenID ren, int motor, float strength, float duration);
    // A rumble of the controller (motor 0, 1 or 2 for both); nothing without a running world.
    virtual void SetControllerVibration(int controller, int motor, float strength, float duration);
    // The full-screen effects of a heavy hit: a hold of the game's time (of
    // the kind, for the seconds) and a slow motion of the factor.
    virtual void StartHitPause(int kind, float duration);
    virtual void StartSlowMotion(float factor, float duration);
};

EngineAccess& Engine();                  // the installed answer, or the "no engine" one
void InstallEngineAccess(EngineAccess* access);   // null puts back the "no engine" answer

} // namespace Morvek
