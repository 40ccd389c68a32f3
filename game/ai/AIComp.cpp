#include "game/ai/AIComp.h"
#include "game/player/PlayerAimHelpers.h"

#include "game/ai/AIBossBrain.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIListener.h"
#include "game/ai/AILookups.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/VurorBlockingSchema.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/SteeringCursor.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMeter.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "simulation/destruction/DMMShield.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

const uint32_t kAIFailToFindPathEvent = NameCrc("FailToFindPath");   // 0xA3E9CF36
const uint32_t kAIMaxStepUpAttrib = NameCrc("characterNavigation_maxStepUpHeight");
const uint32_t kAIMaxStepDownAttrib = NameCrc("characterNavigation_maxStepDownHeight");

using VintraMath::Vec4;

namespace {

EventComp* EventsOfAI(RenID ren) { return EventsOf(ren); }

// The enter and exit messages of a trigger volume: the counter moves only
// for a volume of group 0x20, and any volume's message counts as handled.
bool CountTriggerVolume(RenID volume, RenID receiver, int step)
{
    const VolumeComp* comp = gpVolumeManager ? gpVolumeManager->Find(volume) : nullptr;
    if (!comp)
        return false;
    if ((comp->GetGroupMask() & kAITriggerVolumeGroup) != 0)
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(receiver) : nullptr)
            ai->triggerVolumes += step;
    return true;
}
bool OnAIEnterVolume(const GameMessage&, RenID sender, RenID receiver) { return CountTriggerVolume(sender, receiver, 1); }
bool OnAIExitVolume(const GameMessage&, RenID sender, RenID receiver) { return CountTriggerVolume(sender, receiver, -1); }

bool OutSignal(RenID ren, int signal)
{
    const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
    return moveSet && signal >= 0 && signal < kMoveSetOutSignalCount && TestSignal(moveSet->Layer(0).outSignals, signal);
}

void RaiseInSignal(RenID ren, int signal, bool on = true)
{
    // Ids that come from data may lie outside the in-signal table: they are ignored.
    if (signal < 0 || signal >= kMoveSetInSignalCount)
        return;
    if (EventComp* events = EventsOfAI(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

float HealthOf(RenID ren, bool* known = nullptr)
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    if (known)
        *known = game != nullptr;
    return game ? game->GetHealth() : 1.0f;
}

// In the engine's active sectors: with fewer than two sectors every place is.
bool InActiveSector(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && record->location && record->location->sectors.InActiveSectors();
}

const Vec4* PlayerPosition()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    return player ? RenGetPosition(player) : nullptr;
}

} // namespace

bool AIComp::WeaponSet::HasMeleeWeapon() const
{
    return std::any_of(entries, entries + entryCount, [](const Entry& e) { return !e.ranged; });
}

bool AIComp::WeaponSet::HasRangedWeapon() const
{
    return std::any_of(entries, entries + entryCount, [](const Entry& e) { return e.ranged; });
}

const AIComp::WeaponSet::Entry* AIComp::WeaponSet::SlotEntry(int slot) const
{
    if (slot < 0 || slot >= kSlots || slotMap[slot] < 0 || slotMap[slot] >= entryCount)
        return nullptr;
    return &entries[slotMap[slot]];
}

RenID AIComp::WeaponSet::GetRangedWeapon(int slot) const
{
    const Entry* e = SlotEntry(slot);
    return e && e->ranged ? e->weapon : 0;
}

RenID AIComp::WeaponSet::GetCurrentWeaponRen() const
{
    const Entry* e = SlotEntry(currentSlot);
    return e ? e->weapon : 0;
}

RenID AIComp::WeaponSet::GetMeleeWeapon(int slot) const
{
    const Entry* e = SlotEntry(slot);
    return e && !e->ranged ? e->weapon : 0;
}

uint32_t AIComp::WeaponSet::GetFirstRangedWeaponName() const
{
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].ranged)
            return entries[i].name;
    return 0;
}

void AIComp::WeaponSet::NextSlot()
{
    for (int s = currentSlot + 1; s < kSlots; ++s) {
        if (slotMap[s] != -1) {
            currentSlot = s;
            return;
        }
    }
    currentSlot = 0;
}

void AIComp::WeaponSet::Reset()
{
    std::fill(std::begin(slotMap), std::end(slotMap), -1);
    usesRanged = usesMelee = false;
    fireCurrentSlotOnly = false;
    currentSlot = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (Ren* weapon = RenGetRecord(entries[i].weapon)) {
            RenRemoveFromWorld(weapon);
            RenSetVisible(weapon->renID, false, true);
        }
    }
}

bool AIComp::WeaponSet::AddEntry(const Entry& entry)
{
    if (entryCount >= kMaxEntries ||
        std::any_of(entries, entries + entryCount, [&](const Entry& e) { return e.name == entry.name; }))
        return false;
    entries[entryCount++] = entry;
    return true;
}

namespace {

uint32_t CrcOrZero(const char* text) { return text && *text ? NameCrc(text) : 0; }

// The default weapon and the start weapons of a list, hashed; how many.
int StartWeaponNames(const ActorWeaponListDef& list, uint32_t* out, int capacity)
{
    int n = 0;
    if (list.mDefaultWeapon && *list.mDefaultWeapon && n < capacity)
        out[n++] = NameCrc(list.mDefaultWeapon);
    for (uint32_t i = 0; i < list.mDefaultWeaponsCount && list.mDefaultWeapons && n < capacity; ++i)
        if (const char* name = list.mDefaultWeapons[i].mWeaponName; name && *name)
            out[n++] = NameCrc(name);
    return n;
}

} // namespace

void AIComp::WeaponSet::LoadWeapons(const ActorWeaponListDef* list)
{
    if (!list || !list->mActorWeaponList)
        return;
    uint32_t start[1 + kMaxEntries * 4];
    const int starts = StartWeaponNames(*list, start, int(std::size(start)));
    for (uint32_t i = 0; i < list->mActorWeaponListCount; ++i) {
        const ActorWeaponDef& def = list->mActorWeaponList[i];
        const uint32_t name = CrcOrZero(def.mWeaponName);
        AddWeapon(def, std::find(start, start + starts, name) != start + starts);
    }
}

bool AIComp::WeaponSet::AddWeapon(const ActorWeaponDef& def, bool equip)
{
    Entry entry;
    entry.name = CrcOrZero(def.mWeaponName);
    if (entryCount >= kMaxEntries ||
        std::any_of(entries, entries + entryCount, [&](const Entry& e) { return e.name == entry.name; }))
        return false;
    const uint32_t ownerName = RenGetNameCrc(owner);
    entry.ranged = def.mIsRangedWeapon != 0;
    entry.startVisible = def.mStartVisible != 0;
    entry.asset = def.mWeaponActorFile;
    entry.firePoint = CrcOrZero(def.mFirePointOrmandelLocator);
    entry.muzzleLocator = CrcOrZero(def.mWeaponMuzzleLocatorNode);
    entry.equipBone = CrcOrZero(def.mWeaponEquipBone);
    entry.unequipBone = CrcOrZero(def.mWeaponUnequipBone);
    entry.noWeaponMuzzleBone = CrcOrZero(def.mNoWeaponMuzzleBone);
    if (entry.ranged) {
        entry.weapon = gpRangedWeaponManager ? gpRangedWeaponManager->SpawnRangedWeapon(entry.asset, ownerName) : 0;
        if (RangedWeaponComp* gun = entry.weapon ? gpRangedWeaponManager->GetRangedWeaponComp(entry.weapon) : nullptr) {
            gun->SetOwnerRen(owner);
            gun->SetMuzzle(entry.firePoint != 0 ? entry.firePoint : entry.muzzleLocator, true, entry.noWeaponMuzzleBone);
        }
    } else {
        entry.weapon = gpMeleeWeaponManager ? gpMeleeWeaponManager->SpawnMeleeWeapon(entry.asset, ownerName,
                                                                                   def.mIsEmberbrand != 0)
                                            : 0;
        if (MeleeWeaponComp* blade = entry.weapon ? gpMeleeWeaponManager->GetMeleeWeaponComp(entry.weapon) : nullptr)
            blade->SetOwnerRen(owner);
    }
    if (entry.weapon == 0)
        return false;
    entries[entryCount++] = entry;
    const int index = entryCount - 1;
    if (equip && EquipWeapon(index))
        return true;
    if (Ren* weapon = RenGetRecord(entry.weapon); weapon && weapon->physics)
        weapon->physics->ModifyCollisionFlags(false, kAIWeaponCollisionFlags);
    StowWeapon(index, true);
    return true;
}

void AIComp::WeaponSet::SelectBrainWeapons(const ActorWeaponListDef* list)
{
    if (!list)
        return;
    uint32_t start[1 + kMaxEntries * 4];
    const int starts = StartWeaponNames(*list, start, int(std::size(start)));
    SelectWeapons(start, starts, false);
}

bool AIComp::WeaponSet::IsEntryInSlots(int entry) const
{
    return entry >= 0 && std::find(std::begin(slotMap), std::end(slotMap), entry) != std::end(slotMap);
}

RenID AIComp::WeaponSet::FindWeapon(uint32_t name) const
{
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].name == name)
            return entries[i].weapon;
    }
    return 0;
}

bool AIComp::WeaponSet::EquipWeapon(int entry)
{
    if (entry < 0 || entry >= kMaxEntries || entry >= entryCount || IsEntryInSlots(entry))
        return false;
    int* slot = std::find(std::begin(slotMap), std::end(slotMap), -1);
    if (slot == std::end(slotMap))
        return false;
    *slot = entry;
    const Entry& e = entries[entry];
    if (Ren* weapon = RenGetRecord(e.weapon)) {
        RenAddToWorld(weapon, weapon->location ? weapon->location->Position() : Vec4());
        if (weapon->physics)
            weapon->physics->ModifyCollisionFlags(false, kAIWeaponCollisionFlags);
        RenSetVisible(e.weapon, e.startVisible, true);
    }
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr) {
        if (e.unequipBone != 0)
            attachments->DetachRen(e.weapon);
        if (e.equipBone != 0)
            attachments->AttachRenToNamedPoint(e.equipBone, e.weapon);
    }
    usesRanged = e.ranged;
    usesMelee = !e.ranged;
    // A flying AI keeps its locomotion context.
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    if (!(ai && ai->flying)) {
        if (auto* locomotion = static_cast<ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(owner)))
            locomotion->ChangeLocomotionContext(NameCrc(e.ranged ? "CombatRanged" : "Combat"));
    }
    return true;
}

void AIComp::WeaponSet::StowWeapon(int entry, bool holster)
{
    if (entry < 0 || entry >= kMaxEntries || entry >= entryCount)
        return;
    const Entry& e = entries[entry];
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    if (attachments && e.equipBone != 0)
        attachments->DetachRen(e.weapon);
    // Holstered, it hangs on the character; otherwise it leaves the world.
    if (holster && attachments && e.unequipBone != 0 && attachments->AttachRenToNamedPoint(e.unequipBone, e.weapon))
        return;
    if (Ren* weapon = RenGetRecord(e.weapon))
        RenRemoveFromWorld(weapon);
}

bool AIComp::WeaponSet::SelectWeapons(const uint32_t* names, int count, bool fireOnlyCurrent)
{
    if (count < 1 || names == nullptr)
        return false;
    int wanted[kMaxEntries];
    const int n = std::min(count, int(kMaxEntries));
    for (int i = 0; i < n; ++i) {
        wanted[i] = -1;
        for (int e = 0; e < entryCount; ++e) {
            if (entries[e].name == names[i]) {
                wanted[i] = e;
                break;
            }
        }
    }
    bool used[kMaxEntries] = {};
    for (int& slot : slotMap) {
        if (slot < 0)
            continue;
        bool keep = false;
        for (int i = 0; i < n && !keep; ++i) {
            if (!used[i] && wanted[i] == slot) {
                used[i] = true;
                keep = true;
            }
        }
        if (!keep) {
            StowWeapon(slot, true);
            slot = -1;
        }
    }
    bool equipped = false;
    for (int i = 0; i < n; ++i)
        equipped = EquipWeapon(wanted[i]) || equipped;
    if (!equipped)
        return false;
    fireCurrentSlotOnly = fireOnlyCurrent;
    currentSlot = 0;
    return true;
}

void AIComp::WeaponSet::UpdateHideWeapon(bool force)
{
    const EventComp* events = EventsOf(owner);
    const bool hide = force || (events && events->WindowCount(kWindow_HideWeapon) > 0);
    const int entry = currentSlot >= 0 && currentSlot < kSlots ? slotMap[currentSlot] : -1;
    if (entry < 0 || entry >= entryCount || !entries[entry].startVisible)
        return;
    ShowWeaponRen(entries[entry].weapon, !hide);
}

void AIComp::WeaponSet::UpdateShowWeapon(bool force)
{
    const EventComp* events = EventsOf(owner);
    const bool show = force || (events && events->WindowCount(kWindow_ShowWeapon) > 0);
    const int entry = currentSlot >= 0 && currentSlot < kSlots ? slotMap[currentSlot] : -1;
    if (entry < 0 || entry >= entryCount || entries[entry].startVisible)
        return;
    ShowWeaponRen(entries[entry].weapon, show);
}

void AIComp::WeaponSet::DestroyWeapons()
{
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].weapon != 0 && RenIsValid(entries[i].weapon))
            RenDestroy(entries[i].weapon);
        entries[i].weapon = 0;
    }
}

void AIComp::WeaponSet::ClearMeleeHitLists()
{
    for (const int entry : slotMap) {
        if (entry < 0 || entry >= entryCount || entries[entry].ranged)
            continue;
        if (MeleeWeaponComp* melee = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(entries[entry].weapon) : nullptr)
            melee->ClearHitList();
    }
}

void AIComp::TearDown()
{
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StopAbilitiesOfRen(renID);
    if (spawner != 0 && !IsPooled())
        LeaveSpawner(*this, HealthOf(renID) <= 0.0f);
    spawner = 0;
    vurorBlocking.reset();
    weapons.DestroyWeapons();
    // Its riders walk again; as a rider it leaves its mount's slot.
    DismountRiders();
    if (AIComp* mount = gpAIManager ? gpAIManager->GetAIComp(riddenAI) : nullptr) {
        for (int slot = 0; slot < 2; ++slot)
            if (mount->riders[slot] == renID)
                mount->riders[slot] = 0;
    }
    riddenAI = 0;
}

void AIComp::WeaponSet::ShowWeaponRen(RenID weapon, bool show)
{
    Ren* record = RenGetRecord(weapon);
    if (!record)
        return;
    if (show) {
        RenAddToWorld(record, record->location ? record->location->Position() : Vec4());
        RenSetVisible(weapon, true, true);
    } else {
        RenSetVisible(weapon, false, true);
        RenRemoveFromWorld(record);
    }
}

AIIncomingResult TestIncomingMotion(const AIIncomingMotion& m, const Vec4& c, const Vec4& forward, const Vec4& boxMin,
                                    const Vec4& boxMax, float threshold, float frameTime, bool challenged,
                                    float neckHeight)
{
    AIIncomingResult result;
    if (m.explosive) {
        if (!m.atRest || !m.armed)
            return result;
    } else if (m.speed < threshold) {
        return result;
    }
    const Vec4& v = m.direction;
    const float away = (c.x - m.position.x) * v.x + (c.y - m.position.y) * v.y + (c.z - m.position.z) * v.z;
    if (away < 0.0f)
        return result;
    const bool inFront =
        (m.position.x - c.x) * forward.x + (m.position.y - c.y) * forward.y + (m.position.z - c.z) * forward.z > 0.0f;
    Vec4 q = m.position;
    const float reach = 2.0f * m.speed;
    Vec4 end(q.x + reach * v.x, q.y + reach * v.y, q.z + reach * v.z, 1.0f);
    if (!m.gripped)
        end.y -= 19.6f;
    const float r = m.explosive ? std::max(m.radius, 3.0f) : m.radius;
    bool fromAbove = false;
    if (inFront && neckHeight < q.y) {
        q.y -= 1.0f;
        fromAbove = true;
    }
    // Slab test of the segment against the grown box.
    const float lo[3] = {boxMin.x - r, boxMin.y - r, boxMin.z - r};
    const float hi[3] = {boxMax.x + r, boxMax.y + r, boxMax.z + r};
    const float from[3] = {q.x, q.y, q.z};
    const float d[3] = {end.x - q.x, end.y - q.y, end.z - q.z};
    float tEnter = 0.0f, tExit = 1.0f;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) {
            if (from[a] < lo[a] || from[a] > hi[a])
                return result;
            continue;
        }
        float t0 = (lo[a] - from[a]) / d[a], t1 = (hi[a] - from[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit)
            return result;
    }
    result.incoming = true;
    result.impact = Vec4(q.x + tEnter * d[0], q.y + tEnter * d[1] + (fromAbove ? 1.0f : 0.0f), q.z + tEnter * d[2], 1.0f);
    const float dx = q.x - result.impact.x, dy = q.y - result.impact.y, dz = q.z - result.impact.z;
    const float timeSq = m.speed > 0.0f ? (dx * dx + dy * dy + dz * dz) / (m.speed * m.speed) : 0.0f;
    const float twoFrames = 2.0f * frameTime;
    if (timeSq < twoFrames * twoFrames)
        result.signal = kIn_LosingBalance;
    else if ((inFront || m.explosive) && challenged)
        result.signal = kIn_Challenge;
    return result;
}

AIComp::AIComp(RenID ren) : renID(ren)
{
    weapons.owner = ren;
    const float now = Now();
    for (RecentProjectile& p : recentProjectiles)
        p.timer.Start(0.0f, now);
    fallTimer.Start(0.0f, now);
    fallDelay = RenAttribGetFloat(ren, kAIFallDelayAttrib);
    takesCollisionDamage = RenAttribGetBoolean(ren, kAICollisionDamageAttrib);
    // A height not above 0 is none, as the physics character takes it.
    const float up = RenAttribGetFloat(ren, kAIMaxStepUpAttrib), down = RenAttribGetFloat(ren, kAIMaxStepDownAttrib);
    maxStepUp = up > 0.0f ? up : -1.0f;
    maxStepDown = down > 0.0f ? down : -1.0f;
    if (const int bossType = RenAttribGetInt(ren, kAIBossTypeAttrib);
        bossType == kAIBossTypeValue || bossType == kAIBossFightTypeValue) {
        brain = new AIBossBrain(ren, bossType == kAIBossTypeValue ? eBrainBossOverwrite : eBrainBoss);
        mBossBrain = true;
    } else if (gpAIManager) {
        brain = gpAIManager->CreateBrain(ren);
    }
    if (brain)
        brain->BindComponents(*this);
    turretInfo.owner = ren;
    Reset();
}

void AIComp::Reset()
{
    const float now = Now();
    allyAlerted = false;
    spawner = 0;
    groupId = 0;
    firstSpawn = true;
    tether = AITether();
    thrownFrom = Vec4();
    thrownTracking = false;
    behaviorOverrides.Clear();
    behaviorOverrideValue = 0.0f;
    invulnerableReasons = 0;
    deathAwardAllowed = true;
    fellToDeath = false;
    contactScanEnabled = true;
    incomingObject = 0;
    incomingEntity = nullptr;
    for (RecentProjectile& p : recentProjectiles) {
        p.ren = 0;
        p.timer.Start(0.0f, now);
    }
    SetIsFlying(false);
    support = SupportSnapshot();
    clothGrounded = false;
    aim.Reset(now);
    abilityData = AbilityData();
    ReleaseZeroGObject();
    collisionRecorded = false;
    recordedCollision = RecordedCollision();
    bodyHitHoldTime = kAIBodyHitHoldSeconds;
    bodyHitMinStrength = kAIBodyHitMinStrength;
    bodyHit = BodyHit();
    supported = wasMoving = false;
    unsupportedSteps = 0;
    stopGrace = -1.0f;
    spineFast = kAISpineFastSeconds;
    canGetUp = RenAttribGetBoolean(renID, kAICanGetUpAttrib);
    reactionTimes = ReactionTimes();
    reactionTimes.shared = RenAttribGetFloat(renID, kAIBehaviorTimeAttrib);
    longestGroundTime = RenAttribGetFloat(renID, kAILongestGroundTimeAttrib);
    groundTime = groundRecoveryValue = 0.0f;
    recoveryAllowed = true;
    airRecoveryRequested = false;
    gripNoticedAt = lastRecoveryRoll = -1.0f;
    dazeTimer.Start(0.0f, now);
    if (dazeEffect != 0 && gpVfxManager)
        gpVfxManager->AttachEffectsToBones(renID, dazeEffect, false);
    dazeEffect = 0;
    InterruptIfOperatingTurret();
    turretInfo.Reset();
    weapons.Reset();
    brainDisabled = 0;
    fallTimer.Start(0.0f, now);
    lastGrounded = Vec4();
    ragdollRestPosition = Vec4();
    ragdollRestCountdown = 3.4028235e38f;
    fireHold = false;
    partnerRen = 0;
    secondaryTimer.Start(0.0f, now);
    actionTimer.Start(0.0f, now);
    markedForRecycle = false;
    DismountRiders();
    riddenAI = 0;
    renToAvoid = 0;
    recentBlocks = 0;
    recentBlockTimer.Start(kAIRecentBlockSeconds, now);
    // Back to no behaviour. The instances are kept for the next life: a
    // behaviour may be the caller of this very reset.
    behaviors.StopBehavior(behaviors.currentType);
}

AIComp::~AIComp()
{
    // Its listener goes with it; one its physics component deleted already has let go.
    delete collisionListener;
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr)
        animation->RemoveBehaviorFeedback(&bodyFeedback);
    if (mBossBrain)
        delete brain;
}

void AIComp::Init()
{
    if (brain) {
        brain->BindComponents(*this);
        if (gpAIManager)
            SetBrainDisabled(gpAIManager->AreAllBrainsDisabled() ? kAIBrainOff | kAIMoveSetOff : 0);
    }
    // Its weapons, once.
    if (weapons.entryCount == 0)
        weapons.LoadWeapons(BrainWeaponsList());
    mayFly = RenAttribGetBoolean(renID, kAIMayFlyAttrib);
    mayJump = RenAttribGetBoolean(renID, kAIMayJumpAttrib);
    largeMover = RenAttribGetFloat(renID, kMoverRadiusAttrib) > kAILargeMoverRadius;
    turret = RenAttribGetBoolean(renID, kAITurretAttrib);
    usesMobilityModes = !RenAttribGetBoolean(renID, kAINoMobilityModesAttrib);
    thirdMovement = RenAttribGetBoolean(renID, kAIThirdMovementAttrib);
    // The AI's character set-up: it walks as a physical character where it stands.
    if (Ren* ren = RenGetRecord(renID); ren && ren->physics)
        ren->physics->CreateCharacter(ren->location ? ren->location->matrix : VintraMath::Mat44());
    // A start-up in-signal from data; one outside the table is ignored.
    if (const int signal = RenAttribGetInt(renID, kAIStartSignalAttrib); signal != 0)
        RaiseInSignal(renID, signal);
    SetUpShield();
    ApplyStartUpAttributes();
    if (!HasRiders())
        SpawnRiders();
    // Its contact listener: a second Init replaces the first.
    if (collisionListener) {
        AIQV07Listener* old = collisionListener;
        collisionListener = nullptr;
        delete old;
    }
    if (RenAttribGetBoolean(renID, kAIContactListenerAttrib)) {
        if (Ren* ren = RenGetRecord(renID); ren && ren->physics) {
            collisionListener = new AIQV07Listener(this);
            ren->physics->AddCollisionListener(collisionListener);
        }
    }
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr) {
        animation->RemoveBehaviorFeedback(&bodyFeedback);
        animation->AddBehaviorFeedback(&bodyFeedback);
    }
    if (MessageComp* messages = gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(renID) : nullptr) {
        messages->RegisterHandler(MsgNotifyEnterVolume::Type(), &OnAIEnterVolume);
        messages->RegisterHandler(MsgNotifyExitVolume::Type(), &OnAIExitVolume);
    }
    // Its vazid blocking starts over with its definition.
    vurorBlocking.reset();
    if (RenAttribGet(renID, kAIVurorBlockingAttrib, VurorBlockingParamsDefType()) != 0) {
        vurorBlocking = std::make_unique<AIVurorBlocking>(renID);
        vurorBlocking->Init();
    }
}

void AIComp::SetIsFlying(bool on)
{
    flying = on;
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->applyGravity = !on;
    // Its jets burn at their two attach points while it flies.
    const uint32_t jets = RenAttribGetAsset(renID, kAIJetEffectAttrib);
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(renID) : nullptr;
    if (jets != 0 && gpVfxManager && attachments) {
        for (const uint32_t attrib : kAIJetPointAttribs) {
            const char* name = RenAttribGetString(renID, attrib);
            const AttachPoint* at = name && *name ? attachments->FindAttachPoint(NameCrc(name)) : nullptr;
            const RenID point = at ? at->GetAttachedRen() : 0;
            if (point == 0 || !RenIsValid(point))
                continue;
            if (on)
                gpVfxManager->StartEffectOnRen(jets, point);
            else
                gpVfxManager->StopEffectOnRen(jets, point);
        }
    }
    RaiseInSignal(renID, kIn_Flying, on);
}

void AIComp::NotifyMobilityStuck(const VintraMath::Vec4& position)
{
    // A brain that handles the failure itself hears nothing more.
    if (brain && brain->HandleEvent(kAIFailToFindPathEvent, nullptr))
        return;
    perception.RememberUnreachable(renID, position, kAIUnreachableSeconds, Now());
    if (brain)
        brain->HandleEvent(kAIMoverStuckEvent, nullptr);
}

int AIComp::GetMobilityMode() const
{
    if (ActionAIJump* jump = GetAIJump(renID); jump && jump->IsJumping())
        return 3;
    if (!usesMobilityModes)
        return 0;
    // (A script brain's walking order comes with the script brain.)
    const MobilityComp* mobility = FindMobilityComp(renID);
    if (!mobility || mobility->GetRequest().kind != MobilityRequestKind::kPathToPosition)
        return 1;
    return (mobility->GetRequest().resultFlags & kSpareResult) != 0 ? 2 : 0;
}

bool AIComp::RequestMakeWay(RenID other)
{
    if (other == renID || behaviors.currentType == eBehaviorGetOutOfZizAra || turret || largeMover || riddenAI != 0 ||
        turretInUse != 0 || !brain)
        return false;
    const int type = GetBrainType();
    if (type == eBrainBoss || type == eBrainBossOverwrite)
        return false;
    renToAvoid = other;
    brain->StartBehavior(eBehaviorGetOutOfZizAra, kAIMakeWaySeconds, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    return true;
}

void AIComp::AITurretInfo::Reset()
{
    if (operatorRen != 0 && RenIsValid(operatorRen))
        Release();
    operatorRen = 0;
    operated = false;
    left = Arc();
    right = Arc();
    leftFound = rightFound = limitsValid = false;
    const Ren* record = RenGetRecord(owner);
    if (record && record->location) {
        const Vec4& at = record->location->Position();
        const float* ahead = record->location->matrix.Row(2);
        lastAimPos = Vec4(at.x + 3.0f * ahead[0], at.y + 3.0f * ahead[1] + 1.5f, at.z + 3.0f * ahead[2], 1.0f);
    }
}

bool AIComp::AITurretInfo::ClaimBy(RenID gunner)
{
    operatorRen = gunner;
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(gunner) : nullptr)
        ai->turretInUse = owner;
    return true;
}

void AIComp::AITurretInfo::Release()
{
    if (AIComp* gunner = gpAIManager ? gpAIManager->GetAIComp(operatorRen) : nullptr) {
        gunner->turretInUse = 0;
        operatorRen = 0;
    }
    if (AIComp* self = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr; self && self->brain)
        self->brain->InterruptBrain();
}

void AIComp::AITurretInfo::ClearArcs()
{
    left = Arc();
    right = Arc();
    leftFound = rightFound = false;
}

bool AIComp::AITurretInfo::IsTargetInArc(RenID target) const
{
    if (!limitsValid || target == 0 || !leftFound || !rightFound)
        return true;
    const Ren* self = RenGetRecord(owner);
    const Ren* other = RenGetRecord(target);
    if (!other || !other->location || !self || !self->location)
        return true;
    const Vec4& at = self->location->Position();
    const Vec4& to = other->location->Position();
    const float* f = self->location->matrix.Row(2);
    const float dx = to.x - at.x, dz = to.z - at.z;
    const float yaw = std::atan2(f[2] * dx - f[0] * dz, f[0] * dx + f[2] * dz);
    return yaw > right.angle && yaw < left.angle;
}

AbilityAssetKey AIComp::GetLinkedAbilityD() const
{
    if (currentAbility.IsEmpty())
        return AbilityAssetKey();
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(currentAbility, &def);
    return def ? AbilityDefGetLinkedAbilityD(def) : AbilityAssetKey();
}

void AIComp::SetTurretOperator(RenID turretRen, bool seated)
{
    AIComp* turretAI = gpAIManager ? gpAIManager->GetAIComp(turretRen) : nullptr;
    if (!turretAI)
        return;
    turretAI->turretInfo.operated = seated;
    Ren* self = RenGetRecord(renID);
    PhysicsComp* physics = self ? self->physics : nullptr;
    if (!seated) {
        if (turretUses > 0) {
            --turretUses;
            weapons.UpdateHideWeapon(false);
            if (physics)
                physics->RemoveIgnoredRen(turretRen, false);
        }
        return;
    }
    const AbilityAssetKey key = GetLinkedAbilityD();
    if (turretAI->brain) {
        if (!key.IsEmpty())
            turretAI->brain->ApplyAbility(key, false, kAITurretAbilityPriority, nullptr);
        else
            turretAI->brain->InterruptBrain();
    }
    if (turretUses == 0) {
        turretUses = 1;
        weapons.UpdateHideWeapon(true);
        if (physics)
            physics->AddIgnoredRen(turretRen, kMyEntities | kMyCharacters);
    }
    turretAI->turretInfo.ClearArcs();
}

bool AIComp::CanUseTurret(RenID turretRen) const
{
    if (turretRen == 0 || !RenIsValid(turretRen))
        return false;
    if (!RenAttribGetBoolean(turretRen, kAITurretAttrib) || RenAttribGetBoolean(turretRen, kAIUnmannedTurretAttrib))
        return false;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(turretRen) : nullptr;
    if (!game || game->health.value <= 0.0f)
        return false;
    if (OutSignal(turretRen, kOut_DynamicSimulation))
        return false;
    const AIComp* turretAI = gpAIManager ? gpAIManager->GetAIComp(turretRen) : nullptr;
    const RenID current = turretAI ? turretAI->turretInfo.operatorRen : 0;
    return current == 0 || current == renID;
}

void AIComp::InterruptIfOperatingTurret()
{
    if (turretInUse != 0 && RenIsValid(turretInUse) && brain)
        brain->InterruptBrain();
}

void AIComp::SetInvulnerable(uint32_t mask, bool on, uint32_t reason)
{
    invulnerableReasons = on ? invulnerableReasons | mask : invulnerableReasons & ~mask;
    lastInvulnerableReason = reason;
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr)
        game->health.flags = invulnerableReasons != 0 ? game->health.flags | kMeterLockDecrease
                                                      : game->health.flags & ~kMeterLockDecrease;
}

void AIComp::ClearInvulnerable()
{
    invulnerableReasons = 0;
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr)
        game->health.flags &= ~kMeterLockDecrease;
}

bool AIComp::AddZeroGHolder(RenID holder, RenID object)
{
    if (!gpAIManager)
        return false;
    for (AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == 0) {
            h = {holder, object};
            return true;
        }
    }
    return false;
}

void AIComp::RemoveZeroGHolder(RenID object)
{
    if (!gpAIManager || object == 0)
        return;
    for (AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == object) {
            h = {};
            return;
        }
    }
}

bool AIComp::IsZeroGHeldByOther(RenID holder, RenID object)
{
    if (!gpAIManager || holder == 0 || object == 0)
        return false;
    return std::any_of(std::begin(gpAIManager->heldObjects), std::end(gpAIManager->heldObjects),
                       [&](const AIManager::HeldObject& h) { return h.object == object && h.holder != holder; });
}

RenID AIComp::GetZeroGHolder(RenID object)
{
    if (!gpAIManager || object == 0)
        return 0;
    for (const AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == object)
            return h.holder;
    }
    return 0;
}

bool AIComp::MarkDropped(RenID object)
{
    if (!gpAIManager)
        return false;
    const float now = Now();
    for (AIManager::DroppedObject& d : gpAIManager->droppedObjects) {
        if (d.object == 0 || d.time < 0.0f || now - d.time >= kAIDroppedSeconds) {
            d = {object, now};
            return true;
        }
    }
    return false;
}

bool AIComp::WasDroppedRecently(RenID object)
{
    if (!gpAIManager || object == 0)
        return false;
    const float now = Now();
    return std::any_of(std::begin(gpAIManager->droppedObjects), std::end(gpAIManager->droppedObjects),
                       [&](const AIManager::DroppedObject& d) {
                           return d.object == object && d.time >= 0.0f && now - d.time < kAIDroppedSeconds;
                       });
}

Vec4 ComputeAimLead(const Vec4& shooter, const Vec4& aim, const Vec4& velocity, float projectileSpeed)
{
    const Vec4 none(0.0f, 0.0f, 0.0f, 0.0f);
    if (!(projectileSpeed > 0.0f))
        return none;
    const float dx = aim.x - shooter.x, dy = aim.y - shooter.y, dz = aim.z - shooter.z;
    const float dd = dx * dx + dy * dy + dz * dz;
    const float vv = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    if (!(vv > 1.1920929e-7f) || !(dd > 0.0f))
        return none;
    // The reciprocal times u of the intercept: u^2 + 2(d.v)/|d|^2 u + (|v|^2 - s^2)/|d|^2 = 0.
    const float b = 2.0f * (dx * velocity.x + dy * velocity.y + dz * velocity.z) / dd;
    const float c = (vv - projectileSpeed * projectileSpeed) / dd;
    const float disc = b * b - 4.0f * c;
    if (!(disc > 0.0f))
        return none;
    const float root = std::sqrt(disc);
    const float u1 = (-b + root) * 0.5f, u2 = (-b - root) * 0.5f;
    float t = -1.0f;
    for (const float u : {u1, u2}) {
        if (u != 0.0f)
            t = std::max(t, 1.0f / u);
    }
    if (!(t > 0.0f))
        return none;
    return Vec4(velocity.x * t, velocity.y * t, velocity.z * t, 0.0f);
}

void AIComp::StartJumpTo(const VintraMath::Vec4& point, int force, int allowBackward)
{
    jumpTargets.push_back(point);
    // The jump takes the options and the spot; the mobility control wakes into the jump.
    if (ActionAIJump* jump = GetAIJump(renID))
        jump->RequestJump(force != 0, allowBackward != 0, point);
    if (ActionMobilityControl* control = GetActionMobilityControl(renID)) {
        control->RequestSleep(false);
        control->SetMobilityType(kAIJumpMobilityType);
    }
}

void AIComp::SetBrainDisabled(int flags)
{
    brainDisabled = flags;
    if ((flags & (kAIBrainOff | kAIMoveSetOff)) == 0)
        return;
    if (brain)
        brain->StartBehavior(eBehaviorNone, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
}

bool AIComp::MakeJumpTo(const VintraMath::Vec4& position)
{
    if (brain)
        brain->RestoreOriginalBrain();
    perception.UnlockTarget(Now());
    SetBrainDisabled(0);
    if (brain)
        brain->HandleEvent(kAIScriptJumpEvent, nullptr);
    StartJumpTo(position, 1, 1);
    return true;
}

void AIComp::VurorBreakGrip()
{
    if (OutSignal(renID, kOut_IsVurorGripped))
        airRecoveryRequested = true;
}

bool AIComp::AddRecentProjectile(RenID projectile)
{
    for (RecentProjectile& p : recentProjectiles) {
        if (p.ren == 0) {
            p.ren = projectile;
            p.timer.Start(kAIRecentProjectileSeconds, Now());
            return true;
        }
    }
    return false;
}

bool AIComp::IsRecentProjectile(RenID ren) const
{
    return ren != 0 && std::any_of(std::begin(recentProjectiles), std::end(recentProjectiles),
                                   [ren](const RecentProjectile& p) { return p.ren == ren; });
}

void AIComp::UpdateActivation()
{
    bool awake = GetSectorSystem().sectors.size() < 2 || InActiveSector(renID) ||
                 (RenIsValid(spawner) && InActiveSector(spawner));
    const Vec4* player = PlayerPosition();
    const Vec4* own = RenGetPosition(renID);
    if (!awake && player && own && DistanceSq3(*player, *own) < kAIFarFromPlayer * kAIFarFromPlayer)
        awake = true;
    if (awake) {
        RenSetSuspended(renID, false);
    } else if (HealthOf(renID) > 0.0f) {
        if (spawner != 0) {
            if (MobilityComp* mobility = FindMobilityComp(renID))
                mobility->RequestStop();
            if (brain) {
                brain->HandleEvent(kAIRecycledFarEvent, nullptr);
                brain->corpseTime = 0.0f;
            }
            perception.SetTarget(*this, 0);
            target = 0;
            behaviors.StopBehavior(behaviors.currentType);
            Recycle();
        } else {
            RenSetSuspended(renID, true);
        }
        return;
    } else {
        RecycleIfDead();
        return;
    }
    const Ren* record = RenGetRecord(renID);
    if (gpAIManager && gpAIManager->option && record && (record->flags & kRenFlagSuspended) == 0 && player && own &&
        DistanceSq3(*player, *own) > kAIFarFromPlayer * kAIFarFromPlayer)
        RenSetSuspended(renID, true);
}

bool AIComp::TickGroundTime()
{
    if (gpVurorGripManager && gpVurorGripManager->FindGripperOf(renID))
        groundTime = 0.0f;
    if (longestGroundTime > 0.0f && longestGroundTime < groundTime)
        return true;
    groundTime += gEngineFrameTime;
    return false;
}

namespace {

constexpr uint32_t kAIGettingUpScanAttrib = 0x1AEE102B;  // Boolean: no scan while the AI gets up
constexpr uint32_t kPhysicsFlagNotIncoming = 0x100000;   // a physics component never flying at anyone
constexpr int kAIContactCapacity = 100;
constexpr int kAIContactOwners = 20;

bool IsRagdoll(RenID ren)
{
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return anim && anim->HasPhysicalCharacter() && anim->choreManager && anim->choreManager->IsBehaviorDriving();
}

} // namespace

bool AIComp::TestIncomingObject(Ren& record, const Vec4& centre, MorvekPhysicsEntity_Base* entity)
{
    PhysicsComp* physics = record.physics;
    if (!physics && !record.destructible)
        return false;
    if (record.renID == renID || (record.flags & kRenFlagInWorld) == 0 || IsRecentProjectile(record.renID))
        return false;
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(record.renID) : nullptr;
    const bool ragdoll = IsRagdoll(record.renID);
    if (physics && physics->HasCharacter() && anim && anim->HasPhysicalCharacter() && !ragdoll)
        return false;   // a character standing on its feet
    if (physics && (physics->flags & kPhysicsFlagNotIncoming))
        return false;
    if ((gpMeleeWeaponManager && gpMeleeWeaponManager->GetMeleeWeaponComp(record.renID)) ||
        (gpRangedWeaponManager && gpRangedWeaponManager->GetRangedWeaponComp(record.renID)))
        return false;
    if (record.renID == heldObject)
        return false;
    if (const VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(renID) : nullptr;
        grip && grip->FindGrippedSlot(record.renID) >= 0)
        return false;

    AIIncomingMotion motion;
    motion.hasPhysics = physics != nullptr;
    if (ragdoll) {
        if (OutSignal(record.renID, kOut_GettingUp))
            return false;
        Vec4 sum;
        const int parts = anim->GetPhysicalPartCount();
        for (int i = 0; i < parts; ++i) {
            if (const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->GetPhysicalPart(i))) {
                const Vec4 v = part->GetLinearVelocity();
                sum = Vec4(sum.x + v.x, sum.y + v.y, sum.z + v.z, 0.0f);
            }
        }
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        motion.speed = parts > 0 ? length / float(parts) : 0.0f;
        if (motion.speed < 1.1920929e-7f)
            return false;
        motion.direction = Vec4(sum.x / length, sum.y / length, sum.z / length, 0.0f);
        const auto* spine = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->FindPhysicalPartByBone(NameCrc("Spine[0]")));
        motion.position = spine ? spine->GetCenterOfMassWorld() : (record.location ? record.location->Position() : centre);
    } else if (!physics) {
        const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity);
        if (!body)
            return false;
        const Vec4 v = body->GetLinearVelocity();
        const float vv = v.x * v.x + v.y * v.y + v.z * v.z;
        motion.speed = std::sqrt(vv);
        motion.direction = vv < 1.1920929e-7f ? Vec4() : Vec4(v.x / motion.speed, v.y / motion.speed, v.z / motion.speed, 0.0f);
        motion.position = body->GetCenterOfMassWorld();
    } else {
        physics->GetVelocityDirectionAndSpeed(motion.direction, motion.speed);
        motion.position = record.location ? record.location->Position() : centre;
    }
    motion.gripped = gpVurorGripManager && gpVurorGripManager->FindGripperOf(record.renID);
    if (physics) {
        motion.radius = physics->GetBoundingRadius();
        // A small object carrying the projectile it is the model of: an
        // explosive, a threat while it lies still. Our projectiles keep no
        // armed flag, so an attached one counts as armed.
        if (motion.radius < 0.5f && GetAttachedProjectile(record.renID)) {
            motion.explosive = true;
            motion.atRest = physics->IsSupported(nullptr, nullptr, nullptr, nullptr);
        }
    } else if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity)) {
        Vec4 lo, hi;
        if (body->GetWorldAabb(lo, hi))
            motion.radius = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                             (hi.z - lo.z) * (hi.z - lo.z));
    }

    const Ren* self = RenGetRecord(renID);
    Vec4 boxMin, boxMax;
    if (!self || !self->physics || !self->physics->GetAabb(boxMin, boxMax))
        boxMin = boxMax = centre;
    const float attrib = RenAttribGetFloat(renID, kAIIncomingSpeedAttrib);
    const float threshold = attrib > 0.0f ? attrib : physics ? kAIIncomingSpeed : kAIIncomingSpeedBreakable;
    const Vec4 forward = self && self->location ? Vec4(self->location->matrix.Row(2)[0], self->location->matrix.Row(2)[1], self->location->matrix.Row(2)[2], 0.0f) : Vec4(0, 0, 1, 0);
    // The neck's height, looked for only on the AI's own body.
    float neckHeight = 3.4028235e38f;
    if (const AnimationComp* own = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr;
        own && own->HasPhysicalCharacter() && own->choreManager && own->choreManager->IsBehaviorDriving()) {
        if (const auto* neck = dynamic_cast<const MorvekPhysicsEntity_Havok*>(own->FindPhysicalPartByBone(NameCrc("Neck[2]"))))
            neckHeight = neck->GetCenterOfMassWorld().y;
    }
    const AIIncomingResult result =
        TestIncomingMotion(motion, centre, forward, boxMin, boxMax, threshold, gEngineFrameTime,
                           RenAttribGetBoolean(renID, kAIChallengedAttrib), neckHeight);
    if (!result.incoming)
        return false;
    incomingObject = record.renID;
    incomingEntity = entity;
    incomingImpact = result.impact;
    if (result.signal >= 0)
        RaiseInSignal(renID, result.signal);
    return true;
}

bool AIComp::ContactScanSkipped() const
{
    if (riddenAI != 0 || !contactScanEnabled || largeMover || turret)
        return true;
    const bool gettingUp = OutSignal(renID, kOut_GettingUp);
    if (IsRagdoll(renID) && !gettingUp)
        return true;
    return gettingUp && RenAttribGetBoolean(renID, kAIGettingUpScanAttrib);
}

int AIComp::ScanContacts()
{
    incomingObject = 0;
    incomingEntity = nullptr;
    if (ContactScanSkipped())
        return 0;
    Ren* self = RenGetRecord(renID);
    PhysicsComp* physics = self ? self->physics : nullptr;
    // The character's surroundings volume is the component's contact query.
    if (!physics || !physics->phantom || !self->location)
        return 0;
    MorvekPhysicsEntity_Base* touching[kAIContactCapacity];
    int count = kAIContactCapacity;
    if (!physics->phantom->GetOverlaps(true, renID, touching, &count, nullptr, nullptr))
        return 0;
    const float height = physics->spineHeight > 0.0f ? physics->spineHeight : 1.0f;
    const Vec4 at = self->location->Position();
    const Vec4 centre(at.x, at.y + height, at.z, 1.0f);
    RenID handled[kAIContactOwners];
    int owners = 0;
    for (int i = 0; i < count && owners < kAIContactOwners; ++i) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(touching[i]);
        if (!body || !body->GetRigidBody() || !body->GetRigidBody()->isActive())
            continue;
        Ren* owner = RenIsValid(body->owner) ? RenGetRecord(body->owner) : nullptr;
        if (!owner || std::find(handled, handled + owners, owner->renID) != handled + owners)
            continue;
        handled[owners++] = owner->renID;
        TestIncomingObject(*owner, centre, body);
    }
    return owners;
}

void AIComp::UpdateContacts()
{
    const float now = Now();
    for (RecentProjectile& p : recentProjectiles) {
        if (p.ren != 0 && p.timer.IsDone(now))
            p.ren = 0;
    }
    if (brainDisabled & kAIBrainOff)
        return;
    ScanContacts();
    if (collisionRecorded) {
        ProcessRecordedCollision();
        collisionRecorded = false;
    }
}

void AIComp::UpdateFallCheck()
{
    const Vec4* position = RenGetPosition(renID);
    if (!position)
        return;
    if (OutSignal(renID, kOut_Airborne) || OutSignal(renID, kOut_OutOfControl) || OutSignal(renID, kOut_Dead)) {
        if (!fellToDeath && fallTimer.IsDone(Now()) &&
            std::fabs(position->y - lastGrounded.y) > RenAttribGetFloat(renID, kAIFallHeightAttrib)) {
            if (GameQuorvaneComp* game = GetGameQuorvaneComp(renID))
                game->FallToDeath(kNoRen);
            fellToDeath = true;
        }
        return;
    }
    fallTimer.Start(fallDelay, Now());
    lastGrounded = *position;
}

void AIComp::StartThrownDistance(uint32_t value)
{
    if (const Vec4* position = RenGetPosition(renID))
        thrownFrom = *position;
    thrownTracking = true;
    thrownValue = value;
}

void AIComp::ReportThrownDistance()
{
    if (!thrownTracking)
        return;
    const Vec4* position = RenGetPosition(renID);
    const double distance = position ? std::sqrt(double(DistanceSq3(*position, thrownFrom))) : 0.0;
    if (distance > 0.0) {
        const uint32_t whole = distance >= 4294967295.0 ? 4294967295u : uint32_t(distance);
        const QuorvaneServices& services = GetQuorvaneServices();
        // The awards' count carries the whole distance's bits.
        if (services.checkAwards)
            services.checkAwards(kAIThrownDistanceEvent, int(whole), -1);
    }
    thrownTracking = false;
    thrownFrom = Vec4();
}

void AIComp::UpdateVisibilityTracking()
{
    const Ren* record = RenGetRecord(renID);
    Vec4 aim;
    bool onScreen = false;
    if (record) {
        RenGetAimPosition(record, aim, nullptr, nullptr);
        onScreen = IsPointOnScreen(aim);
    }
    if (!onScreen) {
        script.onScreen = false;
        script.onScreenTime = 0.0f;
        return;
    }
    if (script.onScreen)
        script.onScreenTime += gEngineFrameTime;
    script.onScreen = true;
}

void AIComp::Think()
{
    if (IsPooled())
        return;
    ++thinks;
    UpdateActivation();
    const Ren* record = RenGetRecord(renID);
    if (!record || (record->flags & kRenFlagInWorld) == 0 || (record->flags & kRenFlagSuspended) != 0)
        return;
    if (target != 0 && !RenIsValid(target)) {
        perception.UnlockTarget(Now());
        perception.SetTarget(*this, 0);
    }
    if (recentBlockTimer.IsDone(Now()))
        recentBlocks = 0;
    bodyHit.hold -= gEngineFrameTime;
    if (bodyHit.hold < 0.0f) {
        bodyHit.part = 0;
        bodyHit.strength = bodyHitMinStrength;
    }
    if (script.onScreenCheck)
        UpdateVisibilityTracking();
    UpdateContacts();
    UpdateFallCheck();
    if (HealthOf(renID) <= 0.0f) {
        if (brain && (brain->corpseHandlingEnabled || brain->thinkTimer.IsDone(Now())))
            brain->DeadThink();
    } else if (!(brainDisabled & kAIBrainOff)) {
        // A body on the ground gets up whatever brain it has.
        UpdateGetUp();
        if (GetBrainType() != eBrainNone) {
            perception.Refresh(renID, Now());
            // The view of the current mind state, when the brain has a definition.
            if (const MindStateListDef* states = brain ? brain->GetMindStates() : nullptr;
                states && brain->mindState >= 0 && brain->mindState < 4) {
                const AIFOVParamsDef& view = states->states[brain->mindState].fovParams;
                perception.fov = {view.arcHeight, view.arcWidth, view.maxHeight, view.maxWidth, view.maxDist,
                                  view.autoNoticeDist};
            }
            perception.Update(*this, Now(), gEngineFrameTime);
            perception.UpdateLookAt(renID, target, Now(), gEngineFrameTime);
            RefreshAbilityAnswers();
            if (vurorBlocking)
                vurorBlocking->Update();
            if (brain && brain->IsReadyToThink())
                brain->Think();
            behaviors.UpdateBehavior();
            UpdateAirRecovery();
            RefreshAim(false);
            if (turret)
                turretInfo.UpdateValidAngles();
        }
    }
    UpdateDaze();
    if (!OutSignal(renID, kOut_RecordThrown))
        ReportThrownDistance();
    // The AI's move set runs once per think unless its move set is off.
    if (!(brainDisabled & kAIMoveSetOff) && gpMoveSetManager) {
        if (MoveSetComp* moveSet = gpMoveSetManager->GetMoveSetStateMachine(renID)) {
            moveSet->Think(gEngineFrameTime);
            moveSet->ApplySignalMasks(true);
        }
    }
}

// A rider's abilities measure their ranges from its mount, and a mount's
// rider abilities need a rider on it.
void AIComp::RefreshAbilityAnswers()
{
    abilityAnswers.hasRider = HasRiders();
    abilityAnswers.bodyRen = riddenAI != 0 && RenIsValid(riddenAI) ? riddenAI : 0;
}

void AIComp::NotifyBehaviorStarted() { behaviorStartTime = Now(); }

void AIComp::Move()
{
    ++moves;
    if (brainDisabled & kAIBrainOff)
        return;
    Ren* record = RenGetRecord(renID);
    PhysicsComp* physics = record ? record->physics : nullptr;
    if (!physics || !physics->HasCharacter())
        return;
    // While the move set disables a step height the character has none;
    // otherwise it has the one its actor names.
    const float down = OutSignal(renID, kOut_DisableStepDownHeight) ? -1.0f : maxStepDown;
    if (physics->GetMaxStepDownHeight() != down)
        physics->SetMaxStepDownHeight(down);
    const float up = OutSignal(renID, kOut_DisableStepUpHeight) ? -1.0f : maxStepUp;
    if (physics->GetMaxStepUpHeight() != up)
        physics->SetMaxStepUpHeight(up);
    if (shield)
        shield->DragObjects(RenGetPositionOrOrigin(renID));
}



void AIComp::SpawnRelease(bool killed)
{
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StopAbilitiesOfRen(renID);
    if (groupId != 0 && gpAIManager)
        gpAIManager->RemoveFromAIGroup(int(groupId), renID);
    groupId = 0;
    if (spawner != 0 && !IsPooled())
        LeaveSpawner(*this, killed);
}

void AIComp::Recycle()
{
    ++recycles;
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyAIRecycled(), renID, renID);
    if (HealthOf(renID) > 0.0f)
        SpawnRelease(false);
    else if (groupId != 0 && gpAIManager)
        gpAIManager->RemoveFromAIGroup(int(groupId), renID);
    Reset();
    active = false;
    if (brain)
        brain->Reset();
    target = 0;
    perception.Reset(Now());
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
    SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    Ren* record = RenGetRecord(renID);
    if (!record)
        return;
    RenSetAlphaFade(renID, 1.0f, true);
    if (record->physics) {
        record->physics->SetCollisionFlags(0x1, false);
        record->physics->ClearIgnoredRens();
    }
    if (gpVfxManager)
        gpVfxManager->KillEffectsOnRen(renID);
    RenRemoveFromWorld(record);
    RenSetVisible(renID, false, true);
    RenSetSuspended(renID, true);
    EndStartUpEffects();
}

const ActorWeaponListDef* AIComp::BrainWeaponsList() const
{
    // The weapons list of its AI abilities, else its own.
    static const uint32_t kAIWeaponsListAttrib = NameCrc("weapons_list");
    const AIAbilities* abilities = brain ? brain->GetAbilitiesDef() : nullptr;
    if (abilities && abilities->weapons_list.mActorWeaponListCount > 0)
        return &abilities->weapons_list;
    return reinterpret_cast<const ActorWeaponListDef*>(RenAttribGet(renID, kAIWeaponsListAttrib, 0));
}

void AIComp::Revive()
{
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr)
        animation->StopPhysicalCharacter(true, false);
    if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr)
        character->DisableShield();
    if (MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(renID) : nullptr)
        for (int layer : {MoveSetComp::kMainLayer, MoveSetComp::kCoverLayer, MoveSetComp::kOverlayLayer})
            moveSet->Layer(layer).Reset(true);
    if (EventComp* events = EventsOf(renID))
        events->ResetEvents();
    perception.Reset(Now());
    if (brain)
        brain->InterruptBrain();
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(renID) : nullptr)
        social->RefreshTargetPriorityWeights();
    SetBrainDisabled(0);
    RenSetSuspended(renID, false);
    weapons.SelectBrainWeapons(BrainWeaponsList());
}

void AIComp::RecycleIfDead()
{
    ReportThrownDistance();
    bool known = false;
    if (HealthOf(renID, &known) <= 0.0f && known)
        Recycle();
}

void AIComp::OnDeath()
{
    if (deathAwardAllowed && RenAttribGetBoolean(renID, kAIDeathAwardAttrib)) {
        const QuorvaneServices& services = GetQuorvaneServices();
        if (services.checkAwards)
            services.checkAwards(kAIDeathAwardEvent, 1, -1);
    }
    // Its group hears of the death before it leaves the group.
    if (gpAIManager) {
        const Vec4* at = RenGetPosition(renID);
        gpAIManager->BroadcastPerceptionEvent(renID, at ? *at : Vec4(), kPerceptionSelfDies);
    }
    SpawnRelease(true);
    spawner = 0;
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
    if (brain) {
        brain->HandleEvent(kAIDiedEvent, nullptr);
        brain->corpseTime = 0.0f;
    }
    perception.SetTarget(*this, 0);
    target = 0;
    behaviors.StopBehavior(behaviors.currentType);
    DismountRiders();   // riders live only while their mount does
}

void AIComp::RequestAbility(const AbilityAssetKey& ability, int priority)
{
    requestedAbility = ability;
    requestedPriority = priority;
    // The brain starts it now, at the asked priority.
    if (brain)
        brain->ApplyAbility(ability, false, priority, nullptr);
}

bool AIComp::CanMeleeBlock() const
{
    if (brainDisabled & (kAIBrainOff | kAIMoveSetOff))
        return false;
    const bool armed = RenAttribGetAsset(renID, kAIBlockAssetAttrib) != 0 ||
                       RenAttribGetAsset(renID, kAICounterAssetAttrib) != 0 || weapons.usesMelee;
    const EventComp* events = EventsOf(renID);
    if (!armed || !events || !events->IsHitReactionAllowed(1))
        return false;
    return OutSignal(renID, kOut_CanMeleeBlock) ||
           (OutSignal(renID, kOut_CanMeleeBlockDuringCombo) && RenAttribGetBoolean(renID, kAIBlocksDuringComboAttrib));
}

bool AIComp::IsBlockingHit(const GameDamage& hit)
{
    // Only a melee hit that may be countered can be blocked.
    if ((hit.typeWord & kDamageMelee) == 0) {
        recentBlocks = 0;
        return false;
    }
    if (OutSignal(renID, kOut_IsTurtling))
        return true;
    if (CanMeleeBlock()) {
        const Ren* self = RenGetRecord(renID);
        const Vec4* own = RenGetPosition(renID);
        const Vec4* from = RenGetPosition(hit.attacker);
        if (self && self->location && own && from) {
            const float* f = self->location->matrix.Row(2);
            const float dx = from->x - own->x, dy = from->y - own->y, dz = from->z - own->z;
            const float lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            const float ld = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float cosine = lf > 0.0f && ld > 0.0f ? (f[0] * dx + f[1] * dy + f[2] * dz) / (lf * ld) : 1.0f;
            const float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * (180.0f / 3.14159265f);
            const float arc = RenAttribGetFloat(renID, kAIBlockArcAttrib);
            const bool inside = degrees - arc * 0.5f <= 1.1920929e-7f;
            const float chance = RenAttribGetFloat(renID, inside ? kAIBlockInsideChanceAttrib : kAIBlockOutsideChanceAttrib);
            if (chance > RandomDraw()) {
                ++recentBlocks;
                recentBlockTimer.Start(kAIRecentBlockSeconds, Now());
                return true;
            }
        }
    }
    recentBlocks = 0;
    return false;
}

bool AIComp::IsVurorBlocking() const
{
    if (vurorBlocking && vurorBlocking->state == AIVurorBlocking::kCounterArmed)
        return true;
    return OutSignal(renID, kOut_Blocking);
}

bool AIComp::RollMeleeBlock(const GameDamage& hit)
{
    GameDamage copy(hit);
    if (hit.typeWord & kDamageMelee)
        return RandomDraw() < RenAttribGetFloat(renID, kAIMeleeCounterChanceAttrib);
    if (vurorBlocking)
        return vurorBlocking->state == AIVurorBlocking::kCounterArmed ||
               vurorBlocking->RollCounterChance(DamageCounterType(copy));
    return !currentAbility.IsEmpty() && AIAbilityView(currentAbility).Bool(kAbilityBlocksVurorAttrib);
}

bool AIComp::IsBlockableAttackDetected() const { return AIVurorBlocking::DetectPlayerAttack(renID) != COUNTER_NONE; }

void AIComp::SetVurorBlockingEnabled(bool on)
{
    if (vurorBlocking)
        vurorBlocking->SetEnabled(on);
}

void AIComp::OnAttackedBy(RenID attacker)
{
    if (!meleeBlockReactions || brainDisabled != 0 || !CanMeleeBlock())
        return;
    if (!(RandomDraw() < RenAttribGetFloat(renID, kAICounterChanceAttrib)))
        return;
    const Vec4* own = RenGetPosition(renID);
    const Vec4* other = RenGetPosition(attacker);
    const float reach = RenAttribGetFloat(renID, kAICounterReachAttrib);
    if (!own || !other || DistanceSq3(*own, *other) > reach * reach)
        return;
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, RenAttribGetAsset(renID, kAICounterAssetAttrib),
                           RenAttribGetString(renID, kAICounterEntryAttrib));
    if (ability.IsEmpty())
        return;
    perception.SetTarget(*this, attacker);
    if (brain)
        brain->HandleEvent(kAICounterEvent, nullptr);
    RequestAbility(ability, kAICounterPriority);
    RaiseInSignal(renID, kIn_CounterAbilitySet);
}

void AIComp::AlertFriendsNearby(RenID ai, RenID alertTarget)
{
    AIComp* first = gpAIManager ? gpAIManager->GetAIComp(ai) : nullptr;
    if (!first)
        return;
    first->perception.Alert(*first, alertTarget);
    const Vec4* centre = RenGetPosition(ai);
    if (!centre || !gpSocialManager)
        return;
    // The distance first: the relation is the costlier test.
    const float reachSq = kAIFriendAlertRadius * kAIFriendAlertRadius;
    gpAIManager->ForEachAINear(*centre, kAIFriendAlertRadius, [&](AIComp& other, RenID owner) {
        if (&other == first)
            return true;
        const Vec4* at = RenGetPosition(owner);
        if (!at)
            return true;
        const float dx = at->x - centre->x, dz = at->z - centre->z;
        if (dx * dx + dz * dz < reachSq && gpSocialManager->GetRelation(owner, ai) == 1)
            other.perception.Alert(other, alertTarget);
        return true;
    });
}

void AIComp::AlertAlliesAround(RenID lifted)
{
    if (!gpAIManager || !gpAIManager->GetAIComp(lifted))
        return;
    const Vec4* centre = RenGetPosition(lifted);
    if (!centre)
        return;
    RenID found[kAIAllyAlertMax];
    const int n = gpAIManager->GetAIsInRadius(*centre, kAIAllyAlertRadius, nullptr, found, kAIAllyAlertMax);
    for (int i = 0; i < n; ++i) {
        if (found[i] == lifted)
            continue;
        if (AIComp* ai = gpAIManager->GetAIComp(found[i]))
            ai->AlertAlly(lifted);
    }
}

void AIComp::AlertAlly(RenID lifted)
{
    const uint32_t asset = RenAttribGetAsset(renID, kAIAllyAlertAbilityAttrib);
    if (asset == 0 || allyAlerted)
        return;
    allyAlerted = true;
    AbilityAssetKey ability;
    AbilityRef::Set(ability, asset);
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    const Vec4* own = RenGetPosition(renID);
    const Vec4* other = RenGetPosition(lifted);
    if (!def || !own || !other)
        return;
    const float range = def->mInitiateCheck.fMaxRange;
    if (DistanceSq3(*own, *other) > range * range)
        return;
    if (brain)
        brain->HandleEvent(kAIAllyLiftedEvent, nullptr);
    perception.SetTarget(*this, lifted);
    RequestAbility(ability, kAIOwnPickPriority);
}

int AIComp::GetBrainType() const { return brain ? brain->GetBrainType() : eBrainNone; }

bool AIComp::IsPooled() const
{
    const Ren* ren = RenGetRecord(renID);
    return ren && (ren->flags & kRenFlagPooled) != 0;
}

bool AIComp::OnAnimationEvent(uint32_t cueCrc, uint32_t chore)
{
    if (AIBehaviorBase* current = behaviors.Current(); current && current->OnEventCue(cueCrc, chore))
        return true;
    int32_t data = int32_t(chore);
    return brain && brain->HandleEvent(cueCrc, &data);
}

void AIComp::SetCurrentAbility(const AbilityAssetKey& key)
{
    currentAbility = key;
    abilityData.Initialize();
    if (!key.IsEmpty()) {
        uint32_t reasons = 0xFFFFFFFFu;
        CanExecuteAbility(renID, target, key, &reasons, perception.IsTargetVisible(), nullptr, nullptr);
        abilityCheckReasons = reasons == 0xFFFFFFFFu ? kAbilityMissing : reasons;
    }
    // The needed Ren (the target itself unless the ability wants an object)
    // is the second target, the one the aim and the gun's shots go for.
    abilityData.target = target;
    AbilityHasNeededRenID(renID, target, key, &abilityData.secondaryTarget);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(key, &def);
    if (def && def->mInitiateCheck.funcTarget == ABILITYTARGETFUNC_NEED_AOE_OBJECTS && gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(renID, kVoiceEventAttackDestructible);
}

bool AIComp::ExecuteCurrentAbility()
{
    AbilityAssetKey key = currentAbility;
    if (key.IsEmpty() && gpMoveSetManager)
        if (const MoveSetComp* moveSet = gpMoveSetManager->GetMoveSetStateMachine(renID))
            key = moveSet->Layer(MoveSetComp::kMainLayer).GetCurrentAbility();
    if (key.IsEmpty())
        return false;
    return ExecuteAbility(renID, key, &abilityData);
}

} // namespace Morvek
