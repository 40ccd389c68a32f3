/*
 * Runs an entity's health, damage, simple moves and trigger-volume membership, and reports what
 * happens through messages, hooks and script events. QueueDamage completes a record's hit data and
 * leaves it with the game manager; TakeDamage lowers the meter and goes on to NotifyHit and
 * NotifyDeath. Handlers of these reports may end the component, so the damage and volume paths
 * work from local copies once one has run. What gives Think its work is changed through setters
 * that also tell the manager. The volume record is borrowed from the manager and goes back when
 * the entity leaves its volumes.
 */
#include "engine/base/GameComp.h"

#include "animation/gamelayer/GameBlockEvents.h"
#include "engine/base/EngineAccess.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "simulation/cloth/ClothComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Morvek {

namespace {

GameCompHooks gHooks;

constexpr uint32_t kHealthAttribCrc = 0x8FE04536;  // "Health"
constexpr float kArrivalSlackSq = 0.5f;

void Send(const GameMessage& message, RenID target, RenID sender)
{
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(message, target, sender);
}

// The volume and the entity tell each other, then the visual scripts (the
// volume's owner as the event's data, the entity its sender) and the
// cinematics hear the event. Handlers may end the entity's component, so
// nothing here reads it.
template <class Message>
void SendVolumeEvent(const char* eventName, RenID volume, RenID entity)
{
    // Each Message type has its own static, computed from the first name it is called with. A type
    // must therefore stay paired with one name, as enter is with "inside" and exit with "outside".
    static const uint32_t eventCrc = NameCrc(eventName);
    const Message message;
    Send(message, volume, entity);
    Send(message, entity, volume);
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->RouteEvent(eventCrc, entity, volume);
    if (gHooks.volumeTrigger)
        gHooks.volumeTrigger(eventCrc, volume, entity);
}

// Whether comp is still the game component of owner: a handler may have
// ended it, and a component made since may sit in its storage. Without a
// manager nothing can end it.
bool IsOwnedBy(const GameComp* comp, RenID owner)
{
    return !gpGameManager || gpGameManager->FindGameComp(owner) == comp;
}

} // namespace

GameCompHooks& GetGameCompHooks() { return gHooks; }
void ResetGameCompHooks() { gHooks = GameCompHooks{}; }

GameComp::GameComp(RenID owner, int kind_) : renID(owner), kind(kind_), ren(RenGetRecord(owner))
{
    // Written straight to the field because no manager holds the component yet, so there is no
    // record to keep in step.
    health.flags = kMeterLockOnEmpty;
    if (gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(owner);
}

// The exit events go out after a derived class's destructor has run, so virtual calls their
// handlers make on this component reach the base versions.
GameComp::~GameComp()
{
    SetVolumeParticipation(false);
}

void GameComp::BindSiblingComps()
{
    ren = RenGetRecord(renID);
    // Points into the location component instead of copying, so QueueDamage reads the entity's
    // present axes. The pointer is good only while that component stays where it is.
    if (const LocationComp* location = RenGetMatrix(renID))
        worldMatrix = &location->matrix;
    // A prop's full health comes with its health group; a character's is its "Health".
    static const uint32_t propHealthGroup = NameCrc("ATTRIB_GROUP_ACTOR_PROP_HEALTH");
    const float initial = RenHasAttribGroup(renID, propHealthGroup) ? RenAttribGetFloat(renID, NameCrc("prop_fullHealth"))
                                                                    : RenAttribGetFloat(renID, kHealthAttribCrc);
    health.SetMax(initial);
    RefillHealth();
    boundFlag = 0;
    UpdateVolumeParticipation();
}

// The attribute decides just for entities that are neither player nor AI; those two take part even
// when it is false.
void GameComp::UpdateVolumeParticipation()
{
    bool enable = RenAttribGetBoolean(renID, NameCrc("trigger_volumes"));
    const bool player = gHooks.isPlayer && gHooks.isPlayer(renID);
    const bool ai = gHooks.hasAI && gHooks.hasAI(renID);
    if (player || ai)
        enable = true;
    SetVolumeParticipation(enable);
}

// Enabling starts from no membership: the slots are zeroed even on a record already held, and no
// exit events are sent for what they contained. Disabling does send them, through ExitAllVolumes.
void GameComp::SetVolumeParticipation(bool enable)
{
    if (!enable) {
        ExitAllVolumes();
        return;
    }
    if (!volumeHeader && gpGameManager)
        volumeHeader = gpGameManager->AcquireVolumeHeader();
    if (!volumeHeader)
        return;
    volumeHeader->mask = 0;
    if (const VintraMath::Vec4* position = RenGetPosition(renID))
        volumeHeader->position = *position;
    for (RenID& volume : volumeHeader->volumes)
        volume = 0;
    volumeHeader->owner = renID;
    // Players and AI characters have groups of their own; any other entity
    // counts as a prop only while no animation component is bound to it.
    const bool player = gHooks.isPlayer && gHooks.isPlayer(renID);
    const bool ai = gHooks.hasAI && gHooks.hasAI(renID);
    const bool animated = gHooks.hasAnimationComp && gHooks.hasAnimationComp(renID);
    // The order of the tests decides the group: an entity that is both player and AI gets 4096, AI
    // alone 8192, an animated one that is neither gets 0, and the rest get 0x4000.
    volumeHeader->mask = player ? kVolumeMaskPlayer : ai ? kVolumeMaskAI : animated ? 0 : kVolumeMaskUnanimated;
}

void GameComp::Think(float)
{
    if (health.flags & kMeterAutoRefill)
        health.Refill();
    if (!moving)
        return;
    const VintraMath::Vec4* position = RenGetPosition(renID);
    if (!position)
        return;
    auto distSq = [](const float* a, const float* b) {
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        return dx * dx + dy * dy + dz * dz;
    };
    const float current[3] = {position->x, position->y, position->z};
    // Arrival is measured by the distance covered from the start, not by nearness to the target,
    // so a fast mover that overshoots still arrives. For a move of 10 units the test passes once
    // the squared distance exceeds 100 - 0.5 = 99.5, at about 9.975 units. A move whose squared
    // length is below 0.5 arrives at the next Think. The negated comparison keeps a NaN position
    // from counting as arrival.
    if (!(distSq(current, moveStart) > distSq(moveTarget, moveStart) - kArrivalSlackSq))
        return;
    // Cleared before the message goes out, so a handler that starts the next move from the arrival
    // does not have it cancelled here.
    SetMoving(false);
    if (Ren* record = RenGetRecord(renID))
        RenRecordSetPosition(record, VintraMath::Vec4(moveTarget[0], moveTarget[1], moveTarget[2], 1.0f));
    if (gpGameMessageMgr && gpGameMessageMgr->FindMessageComp(renID))
        Send(MsgNotifyOnArrival(), renID, renID);
}

void GameComp::ThinkWorkChanged()
{
    if (manager)
        manager->ThinkWorkChanged(this);
}

void GameComp::SetPendingSound(bool pending)
{
    pendingSound = pending ? 1 : 0;
    ThinkWorkChanged();
}

void GameComp::SetMoving(bool on)
{
    moving = on ? 1 : 0;
    ThinkWorkChanged();
}

void GameComp::SetClassThinkWork(bool work)
{
    classThinkWork = work ? 1 : 0;
    ThinkWorkChanged();
}

void GameComp::SetHealthFlags(uint32_t flags)
{
    health.flags = flags;
    ThinkWorkChanged();
}

// Records the two end points and carries the entity nowhere itself: something else has to move it,
// and Think puts it exactly on the target at arrival. The target's w is dropped; Think writes 1.
void GameComp::StartMoveTo(const VintraMath::Vec4& target)
{
    SetMoving(true);
    if (const VintraMath::Vec4* position = RenGetPosition(renID)) {
        moveStart[0] = position->x;
        moveStart[1] = position->y;
        moveStart[2] = position->z;
    }
    moveTarget[0] = target.x;
    moveTarget[1] = target.y;
    moveTarget[2] = target.z;
}

bool GameComp::SetSuspendCount(bool suspend)
{
    // Calls must come in pairs, because the count is not clamped: a false without its true leaves
    // -1.
    suspendCount += suspend ? 1 : -1;
    return true;
}

float GameComp::AddHealth(const GameDamage& record)
{
    health.AddValue(record.amount);
    // This is the amount asked for, not the change in the meter.
    return record.amount;
}

// Take a meter at 100 that accepts the whole change. A hit of 30 leaves 70 and is reported only if
// the record carries kDamageNotifyHit. A hit of 100 empties it, and is reported whatever the flag
// says, followed by the death. A further hit finds the meter empty, is reported with amount 0 and
// returns 0, so the death is not sent a second time.
float GameComp::TakeDamage(const GameDamage& damage, bool)
{
    if (damage.amount == 0.0f)
        return 0.0f;
    // Handlers of the hit may end this component (and a spawn may take its
    // slot): everything read after one is a copy, and the death goes only
    // to a component still owned by the same entity.
    const GameDamage hit = damage;
    const RenID owner = renID;
    // Stored before the health test, so a hit on an empty meter is remembered too, with its full
    // amount.
    lastDamage = hit;
    if (!(health.GetValue() > 0.0f)) {
        GameDamage zero = hit;
        zero.amount = 0.0f;
        NotifyHit(zero);
        return 0.0f;
    }
    health.AddValue(-hit.amount);
    if (!(health.GetValue() > 0.0f)) {
        NotifyHit(hit);
        if (IsOwnedBy(this, owner))
            NotifyDeath(hit.attacker);
        // Reads nothing but the copy, so the player gets the credit even when a hit handler has
        // ended the component. The kind passed on is extraValue[2], one of the values
        // InitFromAbility fills.
        if (gHooks.creditKill && gHooks.isPlayer && gHooks.isPlayer(hit.attacker))
            gHooks.creditKill(hit.attacker, hit.extraValue[2]);
        return hit.amount;
    }
    if (hit.typeWord & kDamageNotifyHit)
        NotifyHit(hit);
    return hit.amount;
}

void GameComp::NotifyHit(const GameDamage& damage)
{
    // The argument may refer to data inside a component that the AI hook ends, so it is copied
    // before the hook runs and the message is built from the copy.
    const GameDamage hit = damage;
    const RenID owner = renID;
    if (gHooks.aiNotifyHit && gHooks.hasAI && gHooks.hasAI(owner))
        gHooks.aiNotifyHit(owner, hit);
    Send(MsgNotifyOnHit(hit), owner, hit.attacker);
}

void GameComp::NotifyDeath(RenID attacker)
{
    const RenID owner = renID;
    if (gHooks.aiNotifyDeath && gHooks.hasAI && gHooks.hasAI(owner))
        gHooks.aiNotifyDeath(owner, attacker);
    Send(MsgNotifyOnDeath(), owner, attacker);
    // A prop that breaks when it dies (the flag belongs to the prop-health attributes).
    if (gHooks.breakRen && RenAttribGetBoolean(owner, NameCrc("prop_breakOnDeath")))
        gHooks.breakRen(owner);
}

void GameComp::Revive()
{
    // The Ren's visual scripts end here; whoever brings it back (its spawner)
    // starts them afresh, so a Ren recycled again and again keeps one set.
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->StopScriptsOfRen(renID);
    // The locks come off before the refill so that they cannot stand in its way. kMeterLockOnEmpty
    // is not in the mask and is left as it was. The auto-refill bit counts as Think work, hence
    // the setter.
    SetHealthFlags(health.flags & ~(kMeterLockDecrease | kMeterLockIncrease | kMeterLockAll | kMeterAutoRefill));
    RefillHealth();
    if (gHooks.aiNotifyRevive && gHooks.hasAI && gHooks.hasAI(renID))
        gHooks.aiNotifyRevive(renID);
    if (gHooks.mobilityRevive)
        gHooks.mobilityRevive(renID);
    UpdateVolumeParticipation();
}

void GameComp::SetMaxHealth(float v)
{
    health.SetMax(v);
    // With a value of 100, a new maximum of 60 brings the value down to 60; with a value of 40 it
    // stays 40. Raising the maximum does not heal.
    if (v < health.GetValue())
        health.Refill();
}

float GameComp::RefillHealth()
{
    health.Refill();
    return health.GetValue();
}

void GameComp::Kill(RenID attacker)
{
    health.Empty();
    // The value is tested again because the meter's flags may have kept it from emptying. A death
    // sent from here comes with no hit message and no kill credit.
    if (!(health.GetValue() > 0.0f))
        NotifyDeath(attacker);   // reads nothing of this component after
}

void GameComp::OnMoved(const LocationComp* location)
{
    // The volume record keeps its own copy of the position, which goes stale unless moves are
    // reported here.
    if (volumeHeader && location)
        volumeHeader->position = location->Position();
}

// Sends the events and nothing more: the slots of the volume record are not written here.
void GameComp::EnterVolume(RenID volume) { SendVolumeEvent<MsgNotifyEnterVolume>("inside", volume, renID); }

void GameComp::ExitVolume(RenID volume) { SendVolumeEvent<MsgNotifyExitVolume>("outside", volume, renID); }

void GameComp::ExitAllVolumes()
{
    if (!volumeHeader)
        return;
    // The record goes back first so nothing re-enters it while the exits are sent.
    const RenID entity = renID;
    // Copied to the stack because the released record may be handed to another entity, even by an
    // exit handler in the loop below.
    RenID inside[kVolumeHeaderSlots];
    std::copy(std::begin(volumeHeader->volumes), std::end(volumeHeader->volumes), inside);
    GameCompVolumeHeader* header = volumeHeader;
    volumeHeader = nullptr;
    if (gpGameManager)
        gpGameManager->ReleaseVolumeHeader(header);
    // Zero marks a free slot, and free slots may lie between used ones, so the walk skips them and
    // goes on.
    for (const RenID volume : inside)
        if (volume)
            SendVolumeEvent<MsgNotifyExitVolume>("outside", volume, entity);
}

void GameComp::ProcessVolumes()
{
    if (gpVolumeManager)
        gpVolumeManager->ProcessRenVolumeEvents(renID, 0);
}

void GameComp::QueueDamage(const GameDamage& damage)
{
    GameDamage record = damage;
    if (!record.HasHitInfo()) {
        VintraMath::Vec4 victim(0.0f, 0.0f, 0.0f, 0.0f);
        if (const VintraMath::Vec4* p = RenGetPosition(renID))
            victim = *p;
        VintraMath::Vec4 direction(0.0f, 1.0f, 0.0f, 1.0f);
        const VintraMath::Vec4* from = RenGetPosition(record.attacker);
        float dx = 0, dy = 0, dz = 0;
        if (from) {
            dx = victim.x - from->x;
            dy = victim.y - from->y;
            dz = victim.z - from->z;
        }
        const float lengthSq = dx * dx + dy * dy + dz * dz;
        // Catches an attacker without a position, which leaves the difference at zero, and one
        // standing on the victim, where dividing by the length would be meaningless. The limit is
        // 2^-23 on the squared length, a distance of about 0.000345. The direction is then the
        // third row of the entity's matrix, or the default above when there is no matrix.
        if (lengthSq < 1.0f / 8388608.0f) {
            if (worldMatrix)
                direction = VintraMath::Vec4(worldMatrix->m[2][0], worldMatrix->m[2][1], worldMatrix->m[2][2], 0.0f);
        } else {
            const float length = std::sqrt(lengthSq);
            // Points from attacker to victim: an attacker at (0, 0, 0) and a victim at (3, 0, 4)
            // give (0.6, 0, 0.8).
            direction = VintraMath::Vec4(dx / length, dy / length, dz / length, 0.0f);
        }
        record.SetHitInfoFromDirection(victim, direction, renID);
    }
    if (gpGameManager)
        gpGameManager->AddPendingDamage(renID, record);
}

} // namespace Morvek

namespace Morvek {

bool GameComp::OnAudioEvent(const GameAudioEvent& event)
{
    // A cue no bank holds leaves nothing to play (the audio side says so once).
    const char* cue = event.EventBlock()->mCueName;
    const auto check = GetGameCompHooks().audioCue;
    pendingSoundCue = !cue || !cue[0] ? 0u : check ? check(cue) : NameCrc(cue);
    if (const VintraMath::Vec4* position = RenGetPosition(renID))
        pendingSoundPosition = *position;
    pendingSoundVolume = 1.0f;
    // Raised last, when cue, position and volume are in place, and raised for a cue of 0 as well.
    // There is one slot, so a second event before the sound is taken replaces the first.
    SetPendingSound(true);
    return false;
}

bool GameComp::OnRumbleEvent(const GameRumbleEvent& event)
{
    const DefRAnimGameRumbleEvent* d = event.EventBlock();
    // Data marks a rumble some other system plays.
    if (d->mData == 0)
        Engine().RumbleForPlayerOf(renID, d->mMotor, d->mPeakIntensity, d->mTimePeaked);
    return true;
}

bool GameComp::OnAttachEvent(const GameAttachEvent&) { return true; }

namespace {

// Turns a member handler into the plain function the event callers hold. The cast from void is
// unchecked, so comp must be what FindGameCompForEvents returns. An event of another class gives
// false without a call.
template <class Event, bool (GameComp::*Handler)(const Event&)>
bool CallHandler(void* comp, GameBlockEvent const& event, uint32_t)
{
    const Event* typed = Event::Cast(&event);
    return typed ? (static_cast<GameComp*>(comp)->*Handler)(*typed) : false;
}

// The cloth's event adapters check the event's class themselves.
template <bool (ClothComp::*Handler)(const GameBlockEvent&)>
bool CallClothHandler(void* comp, GameBlockEvent const& event, uint32_t)
{
    return (static_cast<ClothComp*>(comp)->*Handler)(event);
}

} // namespace

GameBlockEventHandlers GetGameCompBlockEventHandlers()
{
    GameBlockEventHandlers handlers;
    handlers.audio = CallHandler<GameAudioEvent, &GameComp::OnAudioEvent>;
    handlers.rumble = CallHandler<GameRumbleEvent, &GameComp::OnRumbleEvent>;
    handlers.attach = CallHandler<GameAttachEvent, &GameComp::OnAttachEvent>;
    // These four expect a ClothComp as comp where the three above expect a GameComp. The void
    // pointer cannot tell them apart, so the caller has to pass the right one.
    handlers.clothAccelMultiplier = CallClothHandler<&ClothComp::OnAccelMultiplierEvent>;
    handlers.clothSelfCollision = CallClothHandler<&ClothComp::OnSelfCollisionEvent>;
    handlers.clothBodyRepulsion = CallClothHandler<&ClothComp::OnBodyRepulsionEvent>;
    handlers.clothBindingTweakValue = CallClothHandler<&ClothComp::OnBindingTweakValueEvent>;
    return handlers;
}

void* FindGameCompForEvents(RenID owner) { return gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr; }

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::GameCompHooks::Slots()
{
    // Kept by hand: a hook added to the struct needs a line here, or the start-up check does not
    // know of it. The array is static, so the returned span stays valid.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, hasAI),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, isPlayer),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, hasAnimationComp),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, characterClass),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, aiNotifyHit),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, aiNotifyDeath),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, aiNotifyRevive),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, mobilityRevive),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, creditKill),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, volumeTrigger),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, recentAttackerOf),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, breakRen),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, worldLoaded),
        JOV_SERVICE_SLOT(Morvek::GameCompHooks, audioCue),
    };
    return kSlots;
}
