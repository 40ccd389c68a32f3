// What the level-object code scripts ask of the game's other systems:
// effects and lightning, cues, breakables, the camera, blasts and damage,
// attachments, the AI's end, destruction pieces and named script messages.
// The default answers with the systems the game has and does nothing (or
// answers the neutral value its comment gives) for those still to come;
// tests install a recorder in its place.
#pragma once

#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct GameDamage;

class LevelObjectServices {
public:
    virtual ~LevelObjectServices();

    float Random();   // a draw in [0, 1); every draw steps the shared seed

    // Visual effects, by asset key.
    virtual bool EffectExists(uint32_t effect);                                 // a visual-effect asset of that key
    virtual void PrepareEffect(uint32_t effect) { (void)effect; }
    virtual void StartLightningBetween(RenID from, RenID to, uint32_t effect, float duration, float fade, bool arc,
                                       const char* tag);
    virtual void StopLightningBetween(RenID from, RenID to);
    virtual void StartLightningOnProp(RenID ren, int flag);
    virtual void StartEffectOnRen(RenID ren, uint32_t effect);
    virtual void TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position);
    virtual void KillEffectsOnRen(RenID ren);
    virtual RenID SpawnEffectRen(uint32_t effect);                              // 0 when none is made
    virtual void StopEffectOnRen(RenID ren, uint32_t effect);
    virtual void TriggerDisintegrate(RenID ren, uint32_t effect);
    // The main effect of an effect entity's visual-effect component; false or nothing without one.
    virtual bool HasEffectComp(RenID ren);
    virtual bool IsHookRunning(RenID ren);
    virtual void StartHook(RenID ren);
    virtual void StopHook(RenID ren);
    virtual void SetHookScale(RenID ren, const VintraMath::Vec4& scale);

    // Cues, by asset key.
    virtual void LookupCue(uint32_t cue);
    virtual void PlayCueAtPosition(uint32_t cue, const VintraMath::Vec4& position, float volume);

    // Breakables; nothing (false) for an entity without a breakable component.
    virtual bool HasBreakable(RenID ren);
    virtual void RestoreBreakable(RenID ren);
    virtual void BreakBreakable(RenID ren);
    virtual void SetNotifyInsteadOfBreak(RenID ren, bool on);

    // The camera.
    virtual bool CameraShakeExists(uint32_t shake);                             // preloads it when it does
    virtual void TriggerShake(uint32_t shake, const VintraMath::Vec4& position);  // the active game camera
    virtual bool HasPlayerComp(RenID ren);

    // Blasts and damage.
    virtual void ExplodeRenVictim(const VintraMath::Vec4& centre, RenID source, float force, float radius,
                                  uint32_t taggerType, int flag, uint32_t kind);
    virtual void DoRadialDamage(const VintraMath::Vec4& centre, float radius, RenID attacker, float amount,
                                int damageType, int flag);
    virtual void ApplyVurorToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, int flag);
    virtual bool HasGameComp(RenID ren);
    virtual void TakeDamage(RenID ren, GameDamage& damage, bool notify);
    virtual RenID MostRecentAttackerOf(RenID ren, RenID player);                // 0 for none
    virtual RenID RecentAttackerOf(RenID ren);                                  // 0 for none

    // The AI.
    virtual bool IsAI(RenID ren);
    virtual void KillAI(RenID ai, RenID killer);
    virtual void RecycleAI(RenID ai);

    // Attachments; 0, false or nothing without an attachment component.
    virtual bool HasAttachments(RenID ren);
    virtual RenID FindAttachedRenByName(RenID ren, uint32_t nameCrc);
    virtual bool AttachRenToNamedPoint(RenID ren, uint32_t pointCrc, RenID child);
    virtual bool AttachRen(RenID ren, RenID child);
    virtual bool DetachRen(RenID ren, RenID child);
    virtual int AttachPointCount(RenID ren);
    virtual RenID AttachedRenAt(RenID ren, int index);

    // Destruction pieces.
    virtual bool HasDMMAffector(RenID ren);
    virtual void SetLinearVelocity(RenID ren, const VintraMath::Vec4& velocity);

    // Deferred rays of the collision system.
    using QueryHandle = CollisionSystem::QueryHandle;
    virtual QueryHandle QueueRayCast(const MorvekPhysics::CastInput& input, const char* name);
    virtual bool IsQueryValid(const QueryHandle& handle);
    virtual bool IsQueryDone(const QueryHandle& handle);
    virtual bool FetchQueryResult(const QueryHandle& handle, int kind, CollisionSystem::DeferredResult& out);
    virtual void CancelQuery(const QueryHandle& handle);

    // Scripts.
    virtual RenID FindRenByName(const char* name);                              // 0 for none or an empty name
    virtual void SendScriptMessage(const char* name, RenID owner, RenID target, float time);
};

LevelObjectServices& GetLevelObjectServices();
void SetLevelObjectServices(LevelObjectServices* services);   // null: the game's own

} // namespace Morvek
