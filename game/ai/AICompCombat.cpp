// An AI's weapons and its part in a melee: the weapon set it carries, shows
// and fires from, the turret it sits at or is, the invulnerability its
// behaviours ask for, and whether it blocks or counters a blow.
#include "game/ai/AIComp.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AILookups.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/VurorBlockingSchema.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMeter.h"
#include "engine/base/GameComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

// Searches the carried entries rather than the slots, so a stowed melee weapon still counts.
// usesMelee is a different question: it tells the kind of the weapon that EquipWeapon put in a
// slot last.
bool AIComp::WeaponSet::HasMeleeWeapon() const
{
    return std::any_of(entries, entries + entryCount, [](const Entry& e) { return !e.ranged; });
}

bool AIComp::WeaponSet::HasRangedWeapon() const
{
    return std::any_of(entries, entries + entryCount, [](const Entry& e) { return e.ranged; });
}

// The one range check that the slot getters share. It yields null for a slot number out of range,
// for an empty slot (-1) and for a map value past entryCount. The pointer leads into entries, so
// it belongs to this weapon set.
const AIComp::WeaponSet::Entry* AIComp::WeaponSet::SlotEntry(int slot) const
{
    if (slot < 0 || slot >= kSlots || slotMap[slot] < 0 || slotMap[slot] >= entryCount)
        return nullptr;
    return &entries[slotMap[slot]];
}

// A melee weapon in the slot gives 0 just as an empty slot does; GetMeleeWeapon is the mirror
// case. Callers can ask both for the same slot and at most one answers.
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

// Goes through the entries in the order they were added and ignores the slots, so the name may
// belong to a weapon that is stowed. 0 means none is ranged.
uint32_t AIComp::WeaponSet::GetFirstRangedWeaponName() const
{
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].ranged)
            return entries[i].name;
    return 0;
}

// Moves forward to the next filled slot and skips empty ones. Past the last filled slot it falls
// back to slot 0 without testing that slot, so the getters may then answer 0 if slot 0 is empty.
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

// Empties the slots and takes the weapons out of the world, but keeps the entries and their weapon
// ids. The weapons can therefore be equipped again later without a new spawn; DestroyWeapons is
// what ends them.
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

// Stores a finished entry as it is, without spawning or equipping anything. Names must stay unique
// because SelectWeapons and FindWeapon stop at the first match.
bool AIComp::WeaponSet::AddEntry(const Entry& entry)
{
    if (entryCount >= kMaxEntries ||
        std::any_of(entries, entries + entryCount, [&](const Entry& e) { return e.name == entry.name; }))
        return false;
    entries[entryCount++] = entry;
    return true;
}

namespace {

// Null and empty text both give 0, which the code below reads as "not set" for bones and locators.
uint32_t CrcOrZero(const char* text) { return text && *text ? NameCrc(text) : 0; }

// The default weapon and the start weapons of a list, hashed; how many.
int StartWeaponNames(const ActorWeaponListDef& list, uint32_t* out, int capacity)
{
    // The count never passes capacity; names beyond it are dropped. The default weapon goes first,
    // and it may appear again from the start weapons, which does no harm to a plain search of the
    // list.
    int n = 0;
    if (list.mDefaultWeapon && *list.mDefaultWeapon && n < capacity)
        out[n++] = NameCrc(list.mDefaultWeapon);
    for (uint32_t i = 0; i < list.mDefaultWeaponsCount && list.mDefaultWeapons && n < capacity; ++i)
        if (const char* name = list.mDefaultWeapons[i].mWeaponName; name && *name)
            out[n++] = NameCrc(name);
    return n;
}

} // namespace

// Spawns each listed weapon once. Slots fill in the order of the actor's weapon list, not in the
// order of the start names, since those only decide which weapons are equipped.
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

// Spawns the weapon, records it, and then either equips or stows it. True means the entry was
// stored, even if equipping was asked for and no slot was free; the weapon is then stowed instead.
bool AIComp::WeaponSet::AddWeapon(const ActorWeaponDef& def, bool equip)
{
    Entry entry;
    entry.name = CrcOrZero(def.mWeaponName);
    // Tested before the spawn, so that a refused weapon leaves no object behind that no entry
    // owns.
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
            // The fire point wins when it is set and the muzzle locator is the fallback, as 0
            // marks a name that was not given.
            gun->SetMuzzle(entry.firePoint != 0 ? entry.firePoint : entry.muzzleLocator, true, entry.noWeaponMuzzleBone);
        }
    } else {
        entry.weapon = gpMeleeWeaponManager ? gpMeleeWeaponManager->SpawnMeleeWeapon(entry.asset, ownerName,
                                                                                   def.mIsEmberbrand != 0)
                                            : 0;
        if (MeleeWeaponComp* blade = entry.weapon ? gpMeleeWeaponManager->GetMeleeWeaponComp(entry.weapon) : nullptr)
            blade->SetOwnerRen(owner);
    }
    // A failed spawn or an absent manager ends here, so a stored entry starts out with a weapon id
    // other than 0.
    if (entry.weapon == 0)
        return false;
    // The entry has to be in the array before the next step, because EquipWeapon and StowWeapon
    // take an index and refuse one that is not below entryCount.
    entries[entryCount++] = entry;
    const int index = entryCount - 1;
    if (equip && EquipWeapon(index))
        return true;
    // EquipWeapon makes this same collision change itself; a weapon that goes straight to its
    // holster needs it here.
    if (Ren* weapon = RenGetRecord(entry.weapon); weapon && weapon->physics)
        weapon->physics->ModifyCollisionFlags(false, kAIWeaponCollisionFlags);
    StowWeapon(index, true);
    return true;
}

// Goes back to the default and start weapons of the list. SelectWeapons reads at most kMaxEntries
// of these names, and the false leaves firing open to more than the current slot.
void AIComp::WeaponSet::SelectBrainWeapons(const ActorWeaponListDef* list)
{
    if (!list)
        return;
    uint32_t start[1 + kMaxEntries * 4];
    const int starts = StartWeaponNames(*list, start, int(std::size(start)));
    SelectWeapons(start, starts, false);
}

// The test for a negative entry matters: -1 marks an empty slot, so a search for it would report
// an unknown weapon as equipped.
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

// Puts an entry in the first free slot and brings its weapon into the world and onto its equip
// bone. It returns false, with nothing changed, for a bad index, an entry already in a slot, or no
// free slot.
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
        // A weapon that does not start visible is equipped unseen; UpdateShowWeapon is what
        // reveals it later.
        RenSetVisible(e.weapon, e.startVisible, true);
    }
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr) {
        // The weapon may still hang from its unequip bone after StowWeapon, so it is let go there
        // before it is attached to the equip bone.
        if (e.unequipBone != 0)
            attachments->DetachRen(e.weapon);
        if (e.equipBone != 0)
            attachments->AttachRenToNamedPoint(e.equipBone, e.weapon);
    }
    // Both flags are overwritten, so with several weapons in slots they describe the one equipped
    // last. CanMeleeBlock reads usesMelee, and the locomotion context below follows the same
    // weapon.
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

// Takes the weapon off the equip bone and holsters or removes it. The slot map is left alone, so a
// caller that stows a slotted entry must clear the slot itself, as SelectWeapons does.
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

// Makes the slots hold the named weapons: it stows what is not wanted, then equips what is
// missing. With entries 0 and 1 in the first two slots and names for 1 and 2, entry 0 is stowed, 1
// keeps its slot and 2 takes the freed first slot. So slot order need not follow name order.
bool AIComp::WeaponSet::SelectWeapons(const uint32_t* names, int count, bool fireOnlyCurrent)
{
    if (count < 1 || names == nullptr)
        return false;
    int wanted[kMaxEntries];
    const int n = std::min(count, int(kMaxEntries));
    for (int i = 0; i < n; ++i) {
        // An unknown name stays -1, which EquipWeapon refuses, so it is skipped and the other
        // names still work.
        wanted[i] = -1;
        for (int e = 0; e < entryCount; ++e) {
            if (entries[e].name == names[i]) {
                wanted[i] = e;
                break;
            }
        }
    }
    // Each requested name can keep only one slot; the mark stops it from being matched a second
    // time.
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
        // All unwanted weapons are stowed before anything is equipped, since EquipWeapon needs a
        // free slot.
        if (!keep) {
            StowWeapon(slot, true);
            slot = -1;
        }
    }
    bool equipped = false;
    // The call stands on the left of the "or" so that it runs for each name; the other way round,
    // the first success would skip the rest. Weapons kept above are refused here as already in a
    // slot.
    for (int i = 0; i < n; ++i)
        equipped = EquipWeapon(wanted[i]) || equipped;
    // The result tells whether a weapon was newly equipped. When the wanted ones were all in slots
    // already it is false, and the fire mode and current slot stay as they were.
    if (!equipped)
        return false;
    fireCurrentSlotOnly = fireOnlyCurrent;
    currentSlot = 0;
    return true;
}

// Handles only a current weapon that starts visible, while UpdateShowWeapon handles only one that
// does not, so the two do not fight over the same weapon. Without force and without an open hide
// window, the call shows the weapon again.
void AIComp::WeaponSet::UpdateHideWeapon(bool force)
{
    const EventComp* events = EventsOf(owner);
    const bool hide = force || (events && events->WindowCount(kWindow_HideWeapon) > 0);
    const int entry = currentSlot >= 0 && currentSlot < kSlots ? slotMap[currentSlot] : -1;
    if (entry < 0 || entry >= entryCount || !entries[entry].startVisible)
        return;
    ShowWeaponRen(entries[entry].weapon, !hide);
}

// The reverse of UpdateHideWeapon: the weapon stays hidden unless forced or a show window is open,
// and a call after the window has closed hides it again.
void AIComp::WeaponSet::UpdateShowWeapon(bool force)
{
    const EventComp* events = EventsOf(owner);
    const bool show = force || (events && events->WindowCount(kWindow_ShowWeapon) > 0);
    const int entry = currentSlot >= 0 && currentSlot < kSlots ? slotMap[currentSlot] : -1;
    if (entry < 0 || entry >= entryCount || entries[entry].startVisible)
        return;
    ShowWeaponRen(entries[entry].weapon, show);
}

// Zeroes the ids but keeps entries and slots, so the getters answer 0 for them afterwards and a
// second call destroys nothing.
void AIComp::WeaponSet::DestroyWeapons()
{
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].weapon != 0 && RenIsValid(entries[i].weapon))
            RenDestroy(entries[i].weapon);
        entries[i].weapon = 0;
    }
}

// Covers only melee weapons that sit in a slot; stowed ones keep their hit lists.
void AIComp::WeaponSet::ClearMeleeHitLists()
{
    for (const int entry : slotMap) {
        if (entry < 0 || entry >= entryCount || entries[entry].ranged)
            continue;
        if (MeleeWeaponComp* melee = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(entries[entry].weapon) : nullptr)
            melee->ClearHitList();
    }
}

// Showing enters the world first and then turns visible; hiding runs the two steps in reverse. An
// id with no record is ignored.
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

void AIComp::AITurretInfo::Reset()
{
    // Release needs operatorRen to find the gunner and clear its link to this turret, so it must
    // run before the fields are wiped.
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
        // The first aim point lies 3 units ahead and 1.5 up: a turret at the origin facing along z
        // aims at (0, 1.5, 3).
        lastAimPos = Vec4(at.x + 3.0f * ahead[0], at.y + 3.0f * ahead[1] + 1.5f, at.z + 3.0f * ahead[2], 1.0f);
    }
}

// Writes both ends of the link, operatorRen here and turretInUse on the gunner, which Release
// later undoes. It makes no test of its own; CanUseTurret holds the conditions for taking a
// turret.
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
    // The turret's own brain is interrupted too, because SetTurretOperator may have given it an
    // ability to run for the gunner.
    if (AIComp* self = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr; self && self->brain)
        self->brain->InterruptBrain();
}

void AIComp::AITurretInfo::ClearArcs()
{
    left = Arc();
    right = Arc();
    leftFound = rightFound = false;
}

// Tests the horizontal bearing to the target against the two limits. Whatever cannot be judged,
// such as limits not yet found or a missing position, counts as inside.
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
    // The angle is signed, in radians, from the turret's forward axis. Facing along z, a target at
    // dx = 1, dz = 1 gives atan2(1, 1), about 0.785, so positive x lies towards the left limit.
    const float yaw = std::atan2(f[2] * dx - f[0] * dz, f[0] * dx + f[2] * dz);
    return yaw > right.angle && yaw < left.angle;
}

AbilityAssetKey AIComp::GetLinkedAbilityD() const
{
    if (currentAbility.IsEmpty())
        return AbilityAssetKey();
    const Ability* def = nullptr;
    // The definition is read only while this lock is in scope, so the key has to be fetched before
    // the function returns.
    AutoLockAbilityKeyDef lock(currentAbility, &def);
    return def ? AbilityDefGetLinkedAbilityD(def) : AbilityAssetKey();
}

// Seats this AI at a turret or takes it off. Weapon hiding and the collision exemption are tied to
// turretUses, so repeated calls with the same value do not apply or undo them twice.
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
    // The turret runs the ability linked to what the gunner is doing now; with no linked ability
    // its brain is interrupted instead, so it does not carry on with earlier work.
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
    // The arc limits are dropped on each seating, and until both are found again IsTargetInArc
    // lets every target through.
    turretAI->turretInfo.ClearArcs();
}

// The turret must be valid, marked as a turret that needs a gunner, alive, and not under dynamic
// simulation.
bool AIComp::CanUseTurret(RenID turretRen) const
{
    if (turretRen == 0 || !RenIsValid(turretRen))
        return false;
    if (!RenAttribGetBoolean(turretRen, kAITurretAttrib) || RenAttribGetBoolean(turretRen, kAIUnmannedTurretAttrib))
        return false;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(turretRen) : nullptr;
    if (!game || game->health.value <= 0.0f)
        return false;
    if (IsOutSignalRaised(turretRen, kOut_DynamicSimulation))
        return false;
    const AIComp* turretAI = gpAIManager ? gpAIManager->GetAIComp(turretRen) : nullptr;
    const RenID current = turretAI ? turretAI->turretInfo.operatorRen : 0;
    // Its present operator passes as well, so an AI can repeat this check while it holds the
    // turret.
    return current == 0 || current == renID;
}

void AIComp::InterruptIfOperatingTurret()
{
    if (turretInUse != 0 && RenIsValid(turretInUse) && brain)
        brain->InterruptBrain();
}

// Each bit in the reasons is one ground for invulnerability, and health stays locked while any
// remains. With bits 1 and 2 set, switching off 1 leaves 2, so the lock holds until 2 goes too.
void AIComp::SetInvulnerable(uint32_t mask, bool on, uint32_t reason)
{
    invulnerableReasons = on ? invulnerableReasons | mask : invulnerableReasons & ~mask;
    lastInvulnerableReason = reason;
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr)
        game->health.flags = invulnerableReasons != 0 ? game->health.flags | kMeterLockDecrease
                                                      : game->health.flags & ~kMeterLockDecrease;
}

// Drops all reasons at once, whoever set them; lastInvulnerableReason keeps its value.
void AIComp::ClearInvulnerable()
{
    invulnerableReasons = 0;
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr)
        game->health.flags &= ~kMeterLockDecrease;
}

bool AIComp::CanMeleeBlock() const
{
    if (brainDisabled & (kAIBrainOff | kAIMoveSetOff))
        return false;
    // Either a block or counter asset, or a melee weapon equipped last, is enough to count as
    // armed.
    const bool armed = RenAttribGetAsset(renID, kAIBlockAssetAttrib) != 0 ||
                       RenAttribGetAsset(renID, kAICounterAssetAttrib) != 0 || weapons.usesMelee;
    const EventComp* events = EventsOf(renID);
    if (!armed || !events || !events->IsHitReactionAllowed(1))
        return false;
    // Blocking during a combo needs both the signal and the AI's own attribute; the plain signal
    // needs no attribute.
    return IsOutSignalRaised(renID, kOut_CanMeleeBlock) ||
           (IsOutSignalRaised(renID, kOut_CanMeleeBlockDuringCombo) && RenAttribGetBoolean(renID, kAIBlocksDuringComboAttrib));
}

// Decides by a roll whether this hit is blocked and keeps the run of blocks. recentBlocks grows
// with each block rolled here and returns to 0 on a hit that is not blocked.
bool AIComp::IsBlockingHit(const GameDamage& hit)
{
    // Only a melee hit that may be countered can be blocked.
    if ((hit.typeWord & kDamageMelee) == 0) {
        recentBlocks = 0;
        return false;
    }
    // Turtling blocks without a roll and leaves recentBlocks and its timer untouched.
    if (IsOutSignalRaised(renID, kOut_IsTurtling))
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
            // With no usable direction, as when both stand on the same point, the attacker counts
            // as straight ahead; this also avoids a division by zero.
            const float cosine = lf > 0.0f && ld > 0.0f ? (f[0] * dx + f[1] * dy + f[2] * dz) / (lf * ld) : 1.0f;
            const float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * (180.0f / 3.14159265f);
            const float arc = RenAttribGetFloat(renID, kAIBlockArcAttrib);
            // The attribute is the full arc in degrees, so half of it lies to each side: with 90,
            // an attacker at 40 degrees is inside and one at 50 is outside. The tiny margin lets
            // the exact edge count as inside.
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
    return IsOutSignalRaised(renID, kOut_Blocking);
}

// A melee hit is settled by the counter chance alone. For other hits an armed counter succeeds
// without a roll, and an AI without a vurorBlocking object depends on its current ability's
// attribute.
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

// Answers an attack with a counter ability if the AI may block, wins the roll, is in reach and has
// such an ability. An early return leaves target and brain untouched.
void AIComp::OnAttackedBy(RenID attacker)
{
    const VintraMath::RandomStreamScope ownDraws(&draws);   // told in the attacker's work
    if (!meleeBlockReactions || brainDisabled != 0 || !CanMeleeBlock())
        return;
    if (!(RandomDraw() < RenAttribGetFloat(renID, kAICounterChanceAttrib)))
        return;
    const Vec4* own = RenGetPosition(renID);
    const Vec4* other = RenGetPosition(attacker);
    const float reach = RenAttribGetFloat(renID, kAICounterReachAttrib);
    // Compares squares to spare the root: a reach of 3 admits a squared distance up to 9.
    if (!own || !other || DistanceSq3(*own, *other) > reach * reach)
        return;
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, RenAttribGetAsset(renID, kAICounterAssetAttrib),
                           RenAttribGetString(renID, kAICounterEntryAttrib));
    if (ability.IsEmpty())
        return;
    // The attacker becomes the target before the brain event and the ability request, so both find
    // it already set.
    perception.SetTarget(*this, attacker);
    if (brain)
        brain->HandleEvent(kAICounterEvent, nullptr);
    RequestAbility(ability, kAICounterPriority);
    // The move set sees the counter for the frame it is set in: a held
    // signal would stay raised after the counter and send every later guard
    // into it again.
    if (EventComp* events = EventsOf(renID))
        events->SetEvent(kIn_CounterAbilitySet, true, EventComp::kOneFrame);
}

} // namespace Morvek
