/*
 * Runs sparking, exploding and grip-loosened level objects as small state machines that Think
 * advances by frame time, plus a look-at object that only makes sure its entity has a message
 * component. Message handlers are static and find their script through the receiver. The exploding
 * object's handlers set flags, state and timer for Think to work through, while the grip-loosened
 * one can also detach straight from its break or death handler. All exploding objects share one
 * limiter that spaces their explosions out. Timers are loaded with seconds, count down and act
 * once they fall below zero.
 */
#include "game/codescripts/LevelObjectScripts.h"

#include "game/codescripts/CodeScriptSupport.h"
#include "game/codescripts/LevelObjectServices.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripComp.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessages.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

// These keys are passed to the base class and used again by FindScriptOn, whose cast is unchecked,
// so no two script classes may share one.
const char ElectrifiedObject::kTypeName[] = "ElectrifiedObject";
const char ExplodableObject::kTypeName[] = "ExplodableObject";
const char VurorObject::kTypeName[] = "VurorObject";
// The key differs from the class name; lookups have to go through the constant.
const char LookAtObject::kTypeName[] = "pLookAtObject";

namespace {

constexpr float kIndexBias = 0.000001f;      // keeps u × n below n
constexpr float kAfterEffectSeconds = 3.0f;  // an exploded or detached object's wait before it is finished
constexpr float kNoFuseSeconds = 0.01f;
constexpr int kDamageTypeExplosive = 26;

uint32_t Name(CodeScriptClass c, int index) { return CodeScriptName(c, index); }

// A draw picking one of count slots.
int PickIndex(int count)
{
    // The cast truncates towards zero. With a count of 5, a draw of 0.5 gives 2.499999 and slot 2;
    // a draw of exactly 1 gives 4.999999 and slot 4, not 5; a draw of 0 gives a tiny negative
    // number that still becomes slot 0.
    return int(GetLevelObjectServices().Random() * float(count) - kIndexBias);
}

// The explosion limiter's next allowed game time. A game time behind it by
// more than one spacing means the clock started again (a new world): the
// limiter starts again with it instead of holding explosions back.
struct ExplosionLimiter {
    bool started = false;
    float nextAllowed = 0.0f;

    void Touch(float now)
    {
        // An explosion sets nextAllowed to exactly now plus the spacing, so on a clock that runs
        // forward the value never exceeds that sum and the strict comparison leaves it alone. If
        // the spacing were 0.5, a nextAllowed of 500 at game time 2 would be reset to 2, and an
        // explosion could follow at once.
        if (!started || nextAllowed > now + kExplosionSpacing) {
            started = true;
            nextAllowed = now;
        }
    }
};
// Shared by every explodable object and untouched by their Reset, since one object starting again
// must not lift the wait for the others.
ExplosionLimiter gLimiter;

} // namespace

float ExplosionLimiterNextAllowed() { return gLimiter.nextAllowed; }

// --- electrified object ----------------------------------------------------

ElectrifiedObject::ElectrifiedObject(Ren* owner) : CodeScript(owner, kTypeName) { Reset(); }

// Both limits start at zero, so the first Think after Init already starts a spark.
void ElectrifiedObject::Reset()
{
    sparking = false;
    state = 0;
    elapsed = 0.0f;
    nextStart = 0.0f;
    nextStop = 0.0f;
}

void ElectrifiedObject::Init()
{
    using C = CodeScriptClass;
    LevelObjectServices& services = GetLevelObjectServices();
    ownerRen = mOwner->renID;
    minSparkDuration = AttribFloat(mOwner, Name(C::ElectrifiedObject, kElecMinSparkDuration));
    minSparkPause = AttribFloat(mOwner, Name(C::ElectrifiedObject, kElecMinSparkPause));
    sparkEffect = AttribAsset(mOwner, Name(C::ElectrifiedObject, kElecSparkVFX));
    PrepareEffectIfPresent(sparkEffect);
    if (services.HasAttachments(ownerRen)) {
        static const char* const kEndPointNames[kEndPointCount] = {"lightningMarker0", "lightningMarker1",
                                                                   "lightningMarker2", "lightningMarker3", "shockVol"};
        // The slot order matches the name list, and endPointIndex refers to these slots for as
        // long as a spark lasts.
        for (int i = 0; i < kEndPointCount; ++i)
            endPoints[i] = services.FindAttachedRenByName(ownerRen, NameCrc(kEndPointNames[i]));
    }
}

void ElectrifiedObject::StartSpark()
{
    LevelObjectServices& services = GetLevelObjectServices();
    // The index is kept in the object because Think needs the same end point to stop the lightning
    // it started.
    endPointIndex = PickIndex(kEndPointCount);
    services.StartLightningBetween(ownerRen, endPoints[endPointIndex], sparkEffect, 10.0f, 0.0f, true, "UNKNOWN");
    sparking = true;
    // The draw is added to the minimum so that sparks vary in length: started at 10 with a minimum
    // of 0.5 and a draw of 0.3, the spark ends at 10.8.
    nextStop = elapsed + minSparkDuration + services.Random();
}

// State 0 spends one Think on Init alone and state 2 runs the sparks; any other state does
// nothing. The sparking flag makes starts and stops alternate, and the pause is counted from the
// actual stop, not from the planned one.
void ElectrifiedObject::Think()
{
    if (state == 0) {
        Init();
        state = 2;
        return;
    }
    if (state != 2)
        return;
    elapsed += gEngineFrameTime;
    if (elapsed >= nextStart && !sparking)
        StartSpark();
    if (elapsed >= nextStop && sparking) {
        sparking = false;
        LevelObjectServices& services = GetLevelObjectServices();
        services.StopLightningBetween(ownerRen, endPoints[endPointIndex]);
        nextStart = elapsed + minSparkPause + services.Random();
    }
}

// --- explodable object -----------------------------------------------------

ExplodableObject::ExplodableObject(Ren* owner) : CodeScript(owner, kTypeName)
{
    using C = CodeScriptClass;
    LevelObjectServices& services = GetLevelObjectServices();
    for (int i = kExpEffect0; i <= kExpEffect4; ++i)
        PrepareEffectIfPresent(AttribAsset(mOwner, Name(C::ExplodableObject, i)));
    services.LookupCue(AttribAsset(mOwner, Name(C::ExplodableObject, kExpSoundFX)));
    services.LookupCue(AttribAsset(mOwner, Name(C::ExplodableObject, kExpDelaySoundFX)));
    const uint32_t shake = AttribAsset(mOwner, Name(C::ExplodableObject, kExpCameraShake));
    // A shake the catalog does not know becomes 0, which Explode takes as no shake.
    cameraShake = services.CameraShakeExists(shake) ? shake : 0;
    taggerType = NameCrc("Grenade");
    // A missing or empty attribute keeps the "Grenade" default set above.
    const char* tagger = AttribString(mOwner, Name(C::ExplodableObject, kExpTaggerType));
    if (tagger && *tagger)
        taggerType = NameCrc(tagger);
    Reset();
    if (MessageComp* messages = MessagesOf(mOwnerID)) {
        messages->RegisterHandler(NameCrc("MsgNotifyVurorLightning"), &ExplodableObject::OnVurorLightning);
        messages->RegisterHandler(MsgNotifyOnDeath::Type(), &ExplodableObject::OnDestroyed);
        messages->RegisterHandler(MsgNotifyBreak::Type(), &ExplodableObject::OnDestroyed);
    }
}

// Undoes what Explode did to the entity: the breakable is restored, and the object is made visible
// and put back into the world. The constructor calls it too. The breakable is handled through the
// ID; the record check comes before mOwner itself is used.
void ExplodableObject::Reset()
{
    state = kNew;
    timer = 0.0f;
    lit = false;
    fuseRequested = false;
    LevelObjectServices& services = GetLevelObjectServices();
    if (services.HasBreakable(mOwnerID))
        services.RestoreBreakable(mOwnerID);
    if (RenGetRecord(mOwnerID) != mOwner)
        return;
    RenSetVisible(mOwnerID, true, true);
    RenAddToWorld(mOwner, PositionOfRen(mOwner));
}

bool ExplodableObject::OnVurorLightning(const GameMessage&, RenID, RenID receiver)
{
    // The lit flag lets only the first lightning message since Reset ask for a fuse. The request
    // changes no state: Think reads it only in kDetonating, where it replaces the timer that
    // OnDestroyed set.
    if (ExplodableObject* script = FindScriptOn<ExplodableObject>(receiver))
        if (!script->lit) {
            script->lit = true;
            script->fuseRequested = true;
        }
    return true;
}

bool ExplodableObject::OnDestroyed(const GameMessage&, RenID, RenID receiver)
{
    // Accepted only while armed, so a death message followed by a break message starts one
    // detonation and does not set the timer back. Messages before the first Think find kNew and
    // are ignored.
    if (ExplodableObject* script = FindScriptOn<ExplodableObject>(receiver))
        if (script->state == kArmed) {
            script->timer = kNoFuseSeconds;
            script->state = kDetonating;
        }
    return true;
}

void ExplodableObject::Think()
{
    using C = CodeScriptClass;
    LevelObjectServices& services = GetLevelObjectServices();
    gLimiter.Touch(gEngineGameTime);
    switch (state) {
    case kNew:
        // A break is reported to the script instead of breaking the object.
        services.SetNotifyInsteadOfBreak(mOwnerID, true);
        // Reset leads back through kNew, so the notify setting that Explode switched off is
        // switched on again before the object is armed.
        state = kArmed;
        break;
    case kDetonating:
        // Consumed once. A positive delay becomes the new timer, with its sound, effect and
        // lightning; a delay of zero or less falls back to the short wait.
        if (fuseRequested) {
            fuseRequested = false;
            timer = AttribFloat(mOwner, Name(C::ExplodableObject, kExpDelay));
            if (timer > 0.0f) {
                services.PlayCueAtPosition(AttribAsset(mOwner, Name(C::ExplodableObject, kExpDelaySoundFX)),
                                           PositionOfRen(mOwner), 1.0f);
                services.StartEffectOnRen(mOwnerID, AttribAsset(mOwner, Name(C::ExplodableObject, kExpDelayVFX)));
                services.StartLightningOnProp(mOwnerID, 0);
            } else {
                timer = kNoFuseSeconds;
            }
        }
        // From 0.01 with frames of 0.004 the timer passes 0.006 and 0.002 and drops below zero on
        // the third Think.
        timer -= gEngineFrameTime;
        // An object held back by the limiter stays in this state with its timer below zero and
        // tries again at each Think. The first one let through claims the next slot, so the others
        // that are due wait at least one more spacing.
        if (timer < 0.0f && !(gEngineGameTime < gLimiter.nextAllowed)) {
            gLimiter.nextAllowed = gEngineGameTime + kExplosionSpacing;
            Explode();
        }
        break;
    case kExploded:
        timer -= gEngineFrameTime;
        if (timer < 0.0f)
            state = kFinished;
        break;
    default:   // armed: a fuse request waits; finished
        break;
    }
}

void ExplodableObject::Explode()
{
    using C = CodeScriptClass;
    LevelObjectServices& services = GetLevelObjectServices();
    state = kExploded;
    if (services.HasBreakable(mOwnerID)) {
        // Switched off first; while it is on, a break is only reported and BreakBreakable would
        // not break the object.
        services.SetNotifyInsteadOfBreak(mOwnerID, false);
        services.BreakBreakable(mOwnerID);
    }
    // Taken before the object leaves the world, so that effects, sound, shake, blast and damage
    // all share the point where it stood.
    const VintraMath::Vec4 at = PositionOfRen(mOwner);
    uint32_t effects[5];
    int count = 0;
    // Packs the filled slots together so that the draw never lands on an empty one. With only the
    // first and fourth slots set the count is 2, and a draw of 0.7 gives index 1, the fourth
    // slot's effect.
    for (int i = kExpEffect0; i <= kExpEffect4; ++i)
        if (const uint32_t effect = AttribAsset(mOwner, Name(C::ExplodableObject, i)))
            effects[count++] = effect;
    if (count > 0)
        services.TriggerAtPosition(effects[PickIndex(count)], at);
    services.PlayCueAtPosition(AttribAsset(mOwner, Name(C::ExplodableObject, kExpSoundFX)), at, 1.0f);
    if (cameraShake != 0 && gpPlayerManager)
        for (int player = 0; player < 4; ++player) {
            const RenID ren = gpPlayerManager->GetPlayerRen(player);
            if (ren && services.HasPlayerComp(ren))
                services.TriggerShake(cameraShake, at);
        }
    RenSetVisible(mOwnerID, false, true);
    if (RenGetRecord(mOwnerID) == mOwner)
        RenRemoveFromWorld(mOwner);
    services.KillEffectsOnRen(mOwnerID);
    // One radius serves both the blast push and the radial damage.
    const float radius = AttribFloat(mOwner, Name(C::ExplodableObject, kExpBlastRadius));
    services.ExplodeRenVictim(at, mOwnerID, AttribFloat(mOwner, Name(C::ExplodableObject, kExpBlastForce)), radius,
                              taggerType, 0, NameCrc("Grenade"));
    services.DoRadialDamage(at, radius, mOwnerID, AttribFloat(mOwner, Name(C::ExplodableObject, kExpDamage)),
                            kDamageTypeExplosive, 0);
    timer = kAfterEffectSeconds;
}

// --- grip-loosened object ----------------------------------------------------

VurorObject::VurorObject(Ren* owner) : CodeScript(owner, kTypeName)
{
    using C = CodeScriptClass;
    PrepareEffectIfPresent(AttribAsset(mOwner, Name(C::VurorObject, kFobDetachVFX)));
    Reset();
    GetLevelObjectServices().LookupCue(AttribAsset(mOwner, Name(C::VurorObject, kFobDetachSound)));
    MessageComp* messages = MessagesOf(mOwnerID);
    // Without a message component no grip, break or death could ever loosen the object, so it is
    // not fixed in place either.
    if (!messages)
        return;
    messages->RegisterHandler(MsgNotifyBreak::Type(), &VurorObject::OnDestroyed);
    messages->RegisterHandler(MsgNotifyOnDeath::Type(), &VurorObject::OnDestroyed);
    messages->RegisterHandler(MsgNotifyVurorGrip::Type(), &VurorObject::OnVurorGrip);
    // Held in place until a grip lifts it loose.
    if (PhysicsComp* physics = mOwner->physics) {
        physics->MakeAllFixed();
        // The keyframed bit is added to the flags the bodies already have, so their other type
        // flags stay.
        physics->SetBodyTypeFlags(physics->GetCombinedTypeFlags() | MorvekCollisionFlags::kKeyframed);
    }
}

void VurorObject::Reset()
{
    state = kNew;
    timer = 0.0f;
    LevelObjectServices& services = GetLevelObjectServices();
    if (services.HasBreakable(mOwnerID))
        services.RestoreBreakable(mOwnerID);
}

// The first Think only moves the object to kWaiting, the one state in which grips, breaks and
// deaths are accepted. A lift then runs the grab timer down to Detach, and a detached object waits
// once more before it is finished.
void VurorObject::Think()
{
    switch (state) {
    case kNew:
        state = kWaiting;
        break;
    case kLifted:
        timer -= gEngineFrameTime;
        if (timer < 0.0f)
            Detach();
        break;
    case kDetached:
        timer -= gEngineFrameTime;
        if (timer < 0.0f)
            state = kFinished;
        break;
    default:
        break;
    }
}

bool VurorObject::OnVurorGrip(const GameMessage& message, RenID, RenID receiver)
{
    VurorObject* script = FindScriptOn<VurorObject>(receiver);
    if (!script || message.nameCrc != MsgNotifyVurorGrip::Type())
        return true;
    const auto& grip = static_cast<const MsgNotifyVurorGrip&>(message).Get();
    // Only a lift in kWaiting starts the countdown, so repeated lift messages do not start it
    // over.
    if (script->state == kWaiting && grip.type == Name(CodeScriptClass::VurorObject, kFobLift)) {
        script->state = kLifted;
        script->timer = AttribFloat(script->mOwner, Name(CodeScriptClass::VurorObject, kFobGrabTimeThreshold));
    }
    return true;
}

bool VurorObject::OnDestroyed(const GameMessage&, RenID, RenID receiver)
{
    if (VurorObject* script = FindScriptOn<VurorObject>(receiver))
        if (script->state == kWaiting)
            script->Detach();
    return true;
}

void VurorObject::Detach()
{
    using C = CodeScriptClass;
    LevelObjectServices& services = GetLevelObjectServices();
    // Set before anything else: a break message raised by BreakBreakable below then no longer
    // finds kWaiting, and OnDestroyed cannot detach the object a second time.
    state = kDetached;
    // The bodies are freed before the optional break, and only while the owner's record is still
    // the one this script was made for.
    if (PhysicsComp* physics = RenGetRecord(mOwnerID) == mOwner ? mOwner->physics : nullptr)
        physics->MakeAllDynamic();
    if (AttribBool(mOwner, Name(C::VurorObject, kFobBreakOnDetach)) && services.HasBreakable(mOwnerID))
        services.BreakBreakable(mOwnerID);
    const VintraMath::Vec4 at = PositionOfRen(mOwner);
    services.TriggerAtPosition(AttribAsset(mOwner, Name(C::VurorObject, kFobDetachVFX)), at);
    services.PlayCueAtPosition(AttribAsset(mOwner, Name(C::VurorObject, kFobDetachSound)), at, 1.0f);
    timer = kAfterEffectSeconds;
}

// --- look-at object --------------------------------------------------------

LookAtObject::LookAtObject(Ren* owner) : CodeScript(owner, kTypeName) { Reset(); }

// Makes sure the entity has a message component but registers no handler on it. Without a message
// manager only the state and timer are set.
void LookAtObject::Reset()
{
    if (gpGameMessageMgr && !gpGameMessageMgr->FindMessageComp(mOwnerID))
        gpGameMessageMgr->GetOrCreateMessageComp(mOwnerID);
    state = 0;
    timer = 0.0f;
}

// --- attaching -------------------------------------------------------------

void AttachVurorObject(RenID ren) { AttachCodeScriptOfClass<VurorObject>(ren, CodeScriptClass::VurorObject); }
void AttachExplodableObject(RenID ren)
{
    AttachCodeScriptOfClass<ExplodableObject>(ren, CodeScriptClass::ExplodableObject);
}
void AttachLookAtObject(RenID ren) { AttachCodeScriptOfClass<LookAtObject>(ren, CodeScriptClass::LookAtObject); }
// The class constant picks the group key while the template argument picks the script that is
// built, so the two must name the same class.
void AttachElectrifiedObject(RenID ren)
{
    AttachCodeScriptOfClass<ElectrifiedObject>(ren, CodeScriptClass::ElectrifiedObject);
}

} // namespace Morvek
