/*
 * Drives the beam as a loop spread over several Think calls: FireLaser queues one deferred ray, a
 * later Think fetches the answer into beamResult, and FireLaser in that same Think acts on the hit
 * before it queues the next ray. The first Think runs Init, which finds the attachments, spawns
 * the effects and registers the message handlers. After that the state decides whether a Think
 * fires or calls BeamOff. The static message handlers find their arm through the receiver, change
 * its state and leave the beam itself to the next Think.
 */
#include "game/codescripts/LaserArmObject.h"

#include "game/codescripts/CodeScriptSupport.h"
#include "game/codescripts/LevelObjectServices.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripComp.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMessages.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"
#include "physics/RenCollisionListener.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <cmath>

namespace Morvek {

// The key the script is found by: the constructor hands it to the base class and FindScriptOn
// hands it to the script manager.
const char LaserArmObject::kTypeName[] = "LaserArmObject";

namespace {

constexpr int kDamageTypeKnockdown = 5;
constexpr float kSmallestDistance = 1.1920929e-7f;
constexpr uint32_t kBeamCastFlags = 1u << 2;
constexpr float kListenerMinimumSpeed = 1.0f;

uint32_t ArmName(int index) { return CodeScriptName(CodeScriptClass::LaserArmObject, index); }

// The hit's direction for its damage record: straight up for the player
// itself, else from the player towards the hit entity.
VintraMath::Vec4 DamageDirection(RenID player, RenID hit)
{
    const VintraMath::Vec4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const VintraMath::Vec4* from = RenGetPosition(player);
    const VintraMath::Vec4* to = RenGetPosition(hit);
    if (player == hit || !from || !to)
        return up;
    const VintraMath::Vec4 d(to->x - from->x, to->y - from->y, to->z - from->z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Two entities on the same spot give no direction, and dividing by a length near zero would
    // give infinities or NaN; the negated test sends a NaN length to up as well. From (0, 0, 0) to
    // (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8).
    if (!(length > kSmallestDistance))
        return up;
    return VintraMath::Vec4(d.x / length, d.y / length, d.z / length, 0.0f);
}

} // namespace

LaserArmObject::LaserArmObject(Ren* owner) : CodeScript(owner, kTypeName)
{
    beamResult = CollisionSystem::DeferredResult();
    Reset();
}

LaserArmObject::~LaserArmObject()
{
    // The owner pointer is followed only while its ID still leads to the same record, since the
    // entity may be gone before its script is.
    if (RenGetRecord(mOwnerID) == mOwner && mOwner->physics)
        mOwner->physics->SetScriptCollisionListener(nullptr);
}

void LaserArmObject::Reset()
{
    state = kNew;
    pulseTimer = 0.0f;
    gripper = kNoRen;
    disintegrationEffect = AssetCatalog::AssetNameCrc("Velk_disintegration.vfx", false);
    PrepareEffectIfPresent(disintegrationEffect);
    // A ray still in flight is cancelled before its handle is overwritten; afterwards nothing
    // would be left to fetch or cancel it with.
    if (IsQueryPending())
        GetLevelObjectServices().CancelQuery(pendingQuery);
    pendingQuery = CollisionSystem::QueryHandle();
}

void LaserArmObject::Init()
{
    LevelObjectServices& services = GetLevelObjectServices();
    ownerRen = mOwner->renID;
    for (const int name : {kLarmContactVFX, kLarmExplosionVFX, kLarmSparkVFX, kLarmBeamVFX})
        PrepareEffectIfPresent(AttribAsset(mOwner, ArmName(name)));
    const bool attachments = services.HasAttachments(ownerRen);
    if (attachments) {
        startPoint = services.FindAttachedRenByName(ownerRen, NameCrc("laser_start"));
        endPoint = services.FindAttachedRenByName(ownerRen, NameCrc("laser_end"));
    }
    // The contact effects are spawned once and stopped straight away; HandleHit later moves them
    // to the contact point and starts their hooks. A key of zero spawns none.
    if (const uint32_t contact = AttribAsset(mOwner, ArmName(kLarmContactVFX)))
        for (RenID& effect : contactEffects) {
            effect = services.SpawnEffectRen(contact);
            services.StopEffectOnRen(effect, contact);
        }
    if (const uint32_t beam = AttribAsset(mOwner, ArmName(kLarmBeamVFX))) {
        beamEffect = services.SpawnEffectRen(beam);
        if (attachments)
            services.AttachRenToNamedPoint(ownerRen, NameCrc("laser_start"), beamEffect);
    }
    pulseDuration = AttribFloat(mOwner, ArmName(kLarmBeamPulseDuration));
    beamDamage = AttribFloat(mOwner, ArmName(kLarmBeamDamage));
    beamForce = AttribFloat(mOwner, ArmName(kLarmBeamVuror));
    animatedActor = AttribBool(mOwner, ArmName(kLarmAnimatedActor));
    // The attributes are read before the handlers go in, because OnVurorGrip and OnHit both test
    // animatedActor.
    MessageComp* messages = MessagesOf(ownerRen);
    if (!messages)
        return;
    messages->RegisterHandler(MsgNotifyVurorGrip::Type(), &LaserArmObject::OnVurorGrip);
    for (const uint32_t hit : {NameCrc("MsgNotifyVurorLightning"), MsgNotifyCollision::Type(), NameCrc("MsgNotifyVurorPush")})
        messages->RegisterHandler(hit, &LaserArmObject::OnHit);
    // Contacts of the arm's bodies at speed reach OnHit as collision messages.
    if (PhysicsComp* physics = mOwner->physics) {
        auto* listener = new RenScriptCollisionListener;
        physics->SetScriptCollisionListener(listener);
        listener->minimumSpeed = kListenerMinimumSpeed;
        listener->onlyWith = 0;
        listener->SetBodyListenersEnabled(true);
    }
}

void LaserArmObject::Think()
{
    LevelObjectServices& services = GetLevelObjectServices();
    // Polls the ray. A handle that is no longer valid is dropped, so that FireLaser can queue
    // again; a finished one is fetched first and cancelled after, because the cancel gives the
    // query up.
    if (IsQueryPending()) {
        if (!services.IsQueryValid(pendingQuery)) {
            pendingQuery = CollisionSystem::QueryHandle();
        } else if (services.IsQueryDone(pendingQuery)) {
            services.FetchQueryResult(pendingQuery, CollisionSystem::kDeferredRay, beamResult);
            services.CancelQuery(pendingQuery);
            pendingQuery = CollisionSystem::QueryHandle();
        }
    }
    const int32_t current = RenAttribGetInt(mOwnerID, NameCrc("CurrentState"));
    // An arm that is gone or not visible neither handles a hit nor queues a ray.
    const auto fire = [this] {
        if (RenGetRecord(mOwnerID) == mOwner && (mOwner->flags & kRenFlagVisible) != 0)
            FireLaser();
    };
    switch (state) {
    case kNew:
        Init();
        state = kPulsing;
        break;
    case kSilenced:
        BeamOff();
        break;
    case kPulsing:
        // The beam starts off and flips each time the timer reaches pulseDuration. With a duration
        // of 0.5 and frames of 0.25, the second Think flips it and the timer starts again from
        // zero, dropping any excess. While CurrentState is not 1 the timer stands still and keeps
        // its value.
        if (current == 1) {
            pulseTimer += gEngineFrameTime;
            if (!(pulseTimer < pulseDuration)) {
                beamOn = !beamOn;
                // Set at every flip, so each on phase shows one explosion, at its first handled
                // hit.
                explosionPending = true;
                pulseTimer = 0.0f;
            }
            if (beamOn)
                fire();
            else
                BeamOff();
        } else {
            BeamOff();
        }
        break;
    // Neither CurrentState nor the pulse timer is consulted here; the beam stays on until a
    // message or Reset changes the state.
    case kFiring:
        fire();
        break;
    default:
        break;
    }
    // Every hit is handled once.
    if (beamResult.hit)
        ClearBeamResult();
}

// Think calls this even when the beam did not fire, so a hit that arrives while the beam is off is
// dropped and not applied when it comes back on.
void LaserArmObject::ClearBeamResult()
{
    beamResult.closest.Reset();
    beamResult.hitCount = 0;
    beamResult.hit = false;
    beamResult.done = false;
}

// Scales the beam effect to zero but leaves its hook alone, so the next handled hit brings it back
// by setting the scale. The contact effects have their hooks stopped instead. Think may call this
// every frame while the beam is off.
void LaserArmObject::BeamOff()
{
    LevelObjectServices& services = GetLevelObjectServices();
    if (services.HasEffectComp(beamEffect))
        services.SetHookScale(beamEffect, VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    for (const RenID contact : contactEffects)
        if (services.HasEffectComp(contact))
            services.StopHook(contact);
}

// Shows the hit first and acts on the entity second, so a hit on something without an entity still
// gets its effects.
void LaserArmObject::HandleHit()
{
    LevelObjectServices& services = GetLevelObjectServices();
    const VintraMath::Vec4 at = beamResult.closest.position;
    // Only every other hit moves the contact effects and restarts their hooks: the first, third
    // and fifth do, the second and fourth do not.
    if (contactToggle)
        for (const RenID contact : contactEffects) {
            if (Ren* record = RenGetRecord(contact))
                RenRecordSetPosition(record, at);
            if (services.HasEffectComp(contact) && !services.IsHookRunning(contact))
                services.StartHook(contact);
        }
    contactToggle = !contactToggle;
    if (services.HasEffectComp(beamEffect) && !services.IsHookRunning(beamEffect))
        services.StartHook(beamEffect);
    if (explosionPending) {
        services.TriggerAtPosition(AttribAsset(mOwner, ArmName(kLarmExplosionVFX)), at);
        explosionPending = false;
    }
    // The hit distance becomes the second scale component, so a hit 12 units away gives (1, 12, 1)
    // and the beam's scale follows the contact point.
    if (services.HasEffectComp(beamEffect))
        services.SetHookScale(beamEffect, VintraMath::Vec4(1.0f, beamResult.closest.distance, 1.0f, 0.0f));
    const VintraMath::Vec4* start = RenGetPosition(startPoint);
    const VintraMath::Vec4 origin = start ? *start : VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    const VintraMath::Vec4 direction(at.x - origin.x, at.y - origin.y, at.z - origin.z, 0.0f);
    const Ren* hitRecord = beamResult.closest.ren;
    // The ray was queued in an earlier Think and the entity may have gone since. It counts only if
    // its ID still leads to the same record.
    const RenID hit = hitRecord && RenGetRecord(hitRecord->renID) == hitRecord ? hitRecord->renID : kNoRen;
    if (hit == kNoRen)
        return;
    // An AI character takes this path alone and gets neither push nor damage. Recycling comes
    // last, after the effect and the kill have used the ID.
    if (services.IsAI(hit)) {
        services.TriggerDisintegrate(hit, disintegrationEffect);
        const RenID killer = gripper != kNoRen ? gripper : services.RecentAttackerOf(hit);
        services.KillAI(hit, killer);
        services.RecycleAI(hit);
        return;
    }
    services.ApplyVurorToRen(hit, direction, beamForce, 0);
    // The push above goes to any other entity hit; damage needs a game component to receive it.
    if (!services.HasGameComp(hit))
        return;
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    GameDamage damage;
    // The attacker falls back to the first player when none is found for the hit entity; the
    // source is that player either way.
    const RenID attacker = services.MostRecentAttackerOf(hit, player);
    damage.attacker = attacker != kNoRen ? attacker : player;
    damage.source = player;
    damage.amount = beamDamage;
    damage.SetDamageType(kDamageTypeKnockdown);
    VintraMath::Vec4 aim = *RenGetPosition(hit);
    if (const Ren* record = RenGetRecord(hit); record && record->location)
        RenGetAimPosition(record, aim, nullptr, nullptr);
    damage.SetHitInfoFromDirection(aim, DamageDirection(player, hit), hit);
    services.TakeDamage(hit, damage, true);
}

// Keeps at most one ray in flight, so how often hits are handled depends on how quickly queries
// are answered.
void LaserArmObject::FireLaser()
{
    if (IsQueryPending())
        return;
    if (beamResult.hit)
        HandleHit();
    const VintraMath::Vec4* from = RenGetPosition(startPoint);
    const VintraMath::Vec4* to = RenGetPosition(endPoint);
    if (!from || !to)
        return;   // without both points no beam is cast
    MorvekPhysics::CastInput input;
    input.range = kBeamRange;
    input.typeWord = MorvekCollisionFlags::kAllPhysical;
    input.collisionWord = MorvekCollisionFlags::kAllPhysical;
    input.flags = kBeamCastFlags;
    input.SetFromTo(&from->x, &to->x, "FireLaser");
    // Settled after SetFromTo, so whatever that call leaves in the type word or the lowest flag
    // bit does not reach the query.
    input.typeWord = MorvekCollisionFlags::kAllPhysical;
    input.flags &= ~1u;
    pendingQuery = GetLevelObjectServices().QueueRayCast(input, "FireLaser");
}

bool LaserArmObject::OnVurorGrip(const GameMessage& message, RenID sender, RenID receiver)
{
    LaserArmObject* arm = FindScriptOn<LaserArmObject>(receiver);
    // The name is checked before the cast below, which is unchecked and would misread any other
    // message.
    if (!arm || message.nameCrc != MsgNotifyVurorGrip::Type())
        return true;
    const uint32_t type = static_cast<const MsgNotifyVurorGrip&>(message).Get().type;
    // Any grip type silences an animated arm. Only Reset leads out of kSilenced for it, because
    // the branches below are for arms that are not animated.
    if (arm->animatedActor) {
        arm->state = kSilenced;
        GetLevelObjectServices().SendScriptMessage("ArmGripped", arm->ownerRen, arm->ownerRen, 0.0f);
        arm->beamOn = false;
    } else if (type == ArmName(kLarmLift) || type == ArmName(kLarmReplace)) {
        arm->state = kFiring;
        arm->beamOn = true;
        arm->gripper = sender;
    } else {
        // Any other grip type puts the arm back to pulsing. The gripper is kept, so HandleHit
        // still names it as the killer.
        arm->state = kPulsing;
    }
    return true;
}

// Serves lightning, push and collision messages alike, which is why it reads nothing from the
// message. Arms that are not animated ignore all three.
bool LaserArmObject::OnHit(const GameMessage&, RenID, RenID receiver)
{
    LaserArmObject* arm = FindScriptOn<LaserArmObject>(receiver);
    if (arm && arm->animatedActor) {
        arm->state = kSilenced;
        GetLevelObjectServices().SendScriptMessage("ArmHit", arm->ownerRen, arm->ownerRen, 0.0f);
    }
    return true;
}

void AttachLaserArmObject(RenID ren) { AttachCodeScriptOfClass<LaserArmObject>(ren, CodeScriptClass::LaserArmObject); }

} // namespace Morvek
