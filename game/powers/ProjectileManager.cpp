/*
 * Keeps the projectile components in one fixed block of slots and reuses them through pools for
 * bolts, grenades and lightning. PostLoadWorld creates the pooled Rens, the groups and the hidden
 * model actors; Launch then takes an idle component of the right kind, and Deactivate ends its
 * flight without freeing it. ThinkAll and MoveAll walk the live components in Ren order and allow
 * for some being destroyed on the way. A component is referred to from the sorted list, a pool
 * table and perhaps a group, so those references have to go before its slot is used again.
 */
#include "game/powers/ProjectileManager.h"
#include "engine/entity/RenDraws.h"

#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/LocationManager.h"
#include "fx/effects/VfxManager.h"
#include "game/components/SocialManager.h"
#include "game/player/AutoBlocker.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace Morvek {

ProjectileManager* gpProjectileManager = nullptr;

namespace {

// Rounds the size up to a multiple of 16 so that each slot in the 16-byte aligned block is aligned
// too; a size of 100 would become 112.
constexpr size_t kProjectileSlotSize = (sizeof(ProjectileComp) + 15) & ~size_t(15);

// Only whether there are any matters, so a small buffer is enough. The caller must have checked
// that the attachment manager exists.
bool HasAttachedRens(RenID ren)
{
    RenID held[4];
    return gpAttachmentManager->AttachedRens(ren, held, 4) > 0;
}

} // namespace

// Groups.

bool ProjectileGroup::HasHitRen(RenID ren) const
{
    return std::find(mHitRens.begin(), mHitRens.end(), ren) != mHitRens.end();
}

// True only when the Ren was not in the list before, so a caller can tell a first entry from a
// repeat.
bool ProjectileGroup::AddUnique(std::list<RenID>& list, RenID ren)
{
    if (std::find(list.begin(), list.end(), ren) != list.end())
        return false;
    list.push_back(ren);
    return true;
}

// When the last member leaves, the hit list is cleared as well. GetFreeGroup looks only at the
// members, so the next user would otherwise inherit the old hits.
void ProjectileGroup::Remove(RenID member)
{
    mMembers.remove(member);
    if (mMembers.empty())
        mHitRens.clear();
}

// The manager.

ProjectileManager::ProjectileManager()
{
    // Raw memory only: a slot holds no object until GetOrCreateComp constructs one in it.
    mPoolStorage = jov_alloc(16, kProjectileSlotSize * kComponents, jov::AllocCategory(9), "ProjectilComp Pool",
                             __FILE__, __LINE__);
    mFreeSlots.reserve(kComponents);
    // Filled from the last slot down, because slots are taken from the back; the first one handed
    // out is slot 0.
    for (int i = kComponents - 1; i >= 0; --i)
        mFreeSlots.push_back(reinterpret_cast<ProjectileComp*>(static_cast<char*>(mPoolStorage) + i * kProjectileSlotSize));
}

ProjectileManager::~ProjectileManager()
{
    // The components live inside the pool block, so their destructors have to run before it is
    // freed.
    DestroyAllComps();
    jov_free(mPoolStorage);
}

ProjectileComp* ProjectileManager::FindComp(RenID ren) const
{
    // Ren 0 finds nothing. The cast is there because the list's find is not const; the list itself
    // is not changed.
    return ren ? const_cast<SortedCompPtrList<ProjectileComp>&>(mComps).find(ren) : nullptr;
}

// Runs the destructor by hand, as the object was built in place, and returns the slot. The caller
// must already have taken the component out of the list and the pool tables, since the next
// creation may reuse this address.
void ProjectileManager::FreeComp(ProjectileComp* comp)
{
    comp->~ProjectileComp();
    mFreeSlots.push_back(comp);
}

// Components run in ascending Ren order; one that goes during the walk (its
// ability destroyed a Ren) neither repeats nor skips the others.
void ProjectileManager::ThinkAll(float dt)
{
    // A step of zero time runs nothing at all.
    if (dt == 0.0f)
        return;
    for (size_t i = 0; i < mComps.size();) {
        ProjectileComp* comp = mComps[i];
        // Read before Think, which may destroy this component and leave the pointer unusable.
        const RenID ren = comp->mRenID;
        const RenDrawsScope ownDraws(comp->mOwner);   // an AI's shot draws from the AI's stream
        comp->Think();
        // The next place is found by Ren and not by adding 1. If the list is 3, 7, 9 and the step
        // for 7 destroys 3, then 9 moves to index 1, which this returns; index 2 would have
        // skipped it.
        i = mComps.indexAfter(ren);
    }
}

void ProjectileManager::MoveAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (size_t i = 0; i < mComps.size();) {
        ProjectileComp* comp = mComps[i];
        // As in ThinkAll, the Ren is kept aside because the component may be gone after its step.
        const RenID ren = comp->mRenID;
        const RenDrawsScope ownDraws(comp->mOwner);
        comp->Move();
        i = mComps.indexAfter(ren);
    }
}

void ProjectileManager::DestroyComp(RenID ren)
{
    ProjectileComp* comp = FindComp(ren);
    if (comp == nullptr)
        return;
    // The list and the three tables let go before the slot is freed. A table entry left behind
    // would point at whatever component is built there next.
    mComps.erase(comp);
    for (ProjectileComp*& slot : mBolts)
        slot = slot == comp ? nullptr : slot;
    for (ProjectileComp*& slot : mGrenades)
        slot = slot == comp ? nullptr : slot;
    for (ProjectileComp*& slot : mLightning)
        slot = slot == comp ? nullptr : slot;
    FreeComp(comp);
}

// The pool tables and groups are emptied with the components, so that a
// launch between this and the next world load finds nothing instead of a
// freed component.
void ProjectileManager::DestroyAllComps()
{
    // The list is copied and emptied first, so a lookup made while the components are being
    // destroyed finds none of them.
    std::vector<ProjectileComp*> comps(mComps.begin(), mComps.end());
    mComps.clear();
    for (ProjectileComp* comp : comps)
        FreeComp(comp);
    std::fill(std::begin(mBolts), std::end(mBolts), nullptr);
    std::fill(std::begin(mGrenades), std::end(mGrenades), nullptr);
    std::fill(std::begin(mLightning), std::end(mLightning), nullptr);
    // Groups go after the components, which may still point at them. The null in the first one
    // also tells RegisterActorAsset that no world is loaded.
    for (ProjectileGroup*& group : mGroups) {
        delete group;
        group = nullptr;
    }
    for (ProjectileListAndKey& list : mActorLists) {
        for (RenID actor : list.actors)
            RenDestroy(actor);
        list.actors.clear();
    }
    mActorLists.clear();
    for (int i = 0; i < mRegisteredCount; ++i) {
        // Registrations made without an item, such as those from PrepareAbility, have nothing to
        // unload.
        if (mRegisteredItems[i])
            AssetCatalog::UnloadAsset(mRegisteredItems[i], false);
        mRegisteredItems[i] = nullptr;
    }
    mRegisteredCount = 0;
}

// Records a model whose actors should be pooled. Key 0, a full table and a key already present are
// ignored, so the first registration decides whether the model counts as a grenade.
void ProjectileManager::RegisterActorAsset(uint32_t key, bool grenade, AssetCatalogItem* item)
{
    if (key == 0 || mRegisteredCount >= kMaxRegistered)
        return;
    for (int i = 0; i < mRegisteredCount; ++i)
        if (mRegisteredKeys[i] == key)
            return;
    // The three arrays run in parallel, and the count is raised only after all of them are filled.
    mRegisteredKeys[mRegisteredCount] = key;
    mRegisteredGrenade[mRegisteredCount] = grenade ? 1u : 0u;
    mRegisteredItems[mRegisteredCount] = item;
    ++mRegisteredCount;
    // Abilities load when first used, mostly after the world has made its
    // pool actors: a model registered then gets its actors at once.
    if (mGroups[0] != nullptr)
        CreatePoolActors(key, grenade);
}

// Acts only on abilities marked as using a grenade model. The model key is read from the linked
// ability, not from the one passed in, and a key of 0 is dropped by RegisterActorAsset.
void ProjectileManager::PrepareAbility(const Ability* definition)
{
    if (definition == nullptr || !Def::AttribMapGetBool(definition->mAbilityAttribs, ProjectileAttrib::kGrenadeModel))
        return;
    const AbilityAssetKey linked = AbilityDefGetLinkedAbilityA(definition);
    const Ability* linkedDef = nullptr;
    AutoLockAbilityKeyDef lock(linked, &linkedDef);
    if (linkedDef)
        RegisterActorAsset(uint32_t(Def::AttribMapGetInt(linkedDef->mAbilityAttribs, ProjectileAttrib::kModelActor)),
                           true, nullptr);
}

// Gives 0 for an unknown key, for an index outside the list, and for a place whose actor could not
// be spawned.
RenID ProjectileManager::FindPoolActor(uint32_t key, int index) const
{
    if (key == 0)
        return 0;
    for (const ProjectileListAndKey& list : mActorLists)
        if (list.key == key)
            return index >= 0 && size_t(index) < list.actors.size() ? list.actors[size_t(index)] : 0;
    return 0;
}

void ProjectileManager::CreatePoolActors(uint32_t key, bool grenade)
{
    const int n = grenade ? kGrenadeActors : kBoltPool;
    const char* prefix = grenade ? "GrenadePoolActor" : "PulsePoolActor";
    const char* asset = AssetCatalog::GetAssetName(key, ASSET_TYPE_ACTOR);
    const char* cut = asset;
    // Leaves cut just after the last slash of either kind: "models/bolts/pulse" gives "pulse", and
    // the first actor is named "PulsePoolActor_0_pulse". A missing name is treated as empty.
    for (const char* p = asset; p && *p; ++p)
        if (*p == '/' || *p == '\\')
            cut = p + 1;
    ProjectileListAndKey list;
    list.key = key;
    for (int i = 0; i < n; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "%s_%d_%s", prefix, i, cut ? cut : "");
        Ren* actor = Engine().SpawnActor(name, nullptr, key, VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f),
                                         VintraMath::Quat(0.0f, 0.0f, 0.0f, 1.0f), VintraMath::Vec4(1.0f, 1.0f, 1.0f, 0.0f));
        const RenID id = actor ? actor->renID : 0;
        // A failed spawn still takes its place with a 0, so that an index in the list matches the
        // number in the actor's name.
        list.actors.push_back(id);
        if (actor == nullptr)
            continue;
        // Pooled actors wait hidden and outside the world.
        RenSetVisible(id, false, true);
        RenRemoveFromWorld(actor);
        if (grenade && gpAttachmentManager)
            gpAttachmentManager->GetOrCreateComp(id);
    }
    mActorLists.push_back(std::move(list));
}

// The cargo-data blobs of a cargo build are written by the engine's tool
// mode, which this layer does not reach; the registrations stay readable.
void ProjectileManager::CreateAllPoolActors()
{
    // The flag was stored as 1 or 0 when the model was registered and decides both the number of
    // actors and their name prefix.
    for (int i = 0; i < mRegisteredCount; ++i)
        CreatePoolActors(mRegisteredKeys[i], mRegisteredGrenade[i] != 0);
    // A cargo-data build records the model keys the pools were made for.
    if (mRegisteredCount > 0 && Engine().CargoBuildMode()) {
        AssetCatalogState* state = AssetCatalog::State();
        // The count gets a blob of its own because it gives the length of the other two: 3 models
        // make two arrays of 12 bytes, in the same order.
        const uint32_t count = uint32_t(mRegisteredCount);
        CargoData::WriteBlob(state, "ProjectileManagerCountCargoDataID", sizeof count, &count, false);
        CargoData::WriteBlob(state, "ProjectileManagerAssetKeysCargoDataID", count * 4, mRegisteredKeys, false);
        CargoData::WriteBlob(state, "ProjectileManagerIsGrenadeCargoDataID", count * 4, mRegisteredGrenade, false);
    }
}

ProjectileComp* ProjectileManager::GetOrCreateComp(RenID ren)
{
    // A Ren has at most one component; asking again resets the existing one and returns it.
    if (ProjectileComp* comp = FindComp(ren)) {
        comp->Reset();
        return comp;
    }
    // Both conditions are checked before a slot is taken, so a refusal leaves the free list as it
    // was.
    if (mFreeSlots.empty() || RenGetRecord(ren) == nullptr)
        return nullptr;
    ProjectileComp* slot = mFreeSlots.back();
    mFreeSlots.pop_back();
    // Builds the component in the pool memory, which is why FreeComp calls the destructor and does
    // not use delete.
    ProjectileComp* comp = new (slot) ProjectileComp(ren);
    mComps.insert(comp);
    return comp;
}

// Makes one named Ren, gives it the components of whichever managers exist, and then its
// projectile component. The format must hold exactly one integer, which the index fills. Null
// means that the Ren or its component could not be made.
ProjectileComp* ProjectileManager::CreatePooledProjectile(const char* format, int index, bool secondary)
{
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    Ren* ren = RenCreate(name, 0);
    if (ren == nullptr)
        return nullptr;
    const RenID id = ren->renID;
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(id);
    if (gpAttachmentManager)
        gpAttachmentManager->GetOrCreateComp(id);
    if (gpVfxManager)
        gpVfxManager->GetOrCreateComp(id);
    if (gpSocialManager)
        gpSocialManager->GetOrCreateSocialComp(id);
    ProjectileComp* comp = GetOrCreateComp(id);
    if (comp == nullptr)
        return nullptr;
    comp->CreateContactPointVfxRen();
    comp->Reset();
    comp->SetPoolIndex(index);
    comp->SetSecondaryPool(secondary);
    return comp;
}

// Fills the tables for a new world. A place that could not be made stays null, and the pool
// searches pass over it.
void ProjectileManager::PostLoadWorld()
{
    for (int i = 0; i < kBoltPool; ++i)
        mBolts[i] = CreatePooledProjectile("Projectile_%d", i, false);
    for (int i = 0; i < kGrenadePool; ++i)
        mGrenades[i] = CreatePooledProjectile("Grenade_%d", i, true);
    for (int i = 0; i < kLightningPool; ++i) {
        mLightning[i] = CreatePooledProjectile("Lightning_%d", i, true);
        // Only this pool's components are given a lightning record here; code that draws arcs
        // tests for the record before using it.
        if (mLightning[i])
            mLightning[i]->SetLightningInfo(new ProjectileComp::LightningEffectInfo);
    }
    for (ProjectileGroup*& group : mGroups) {
        // Deleting null does nothing, so this works both after DestroyAllComps and over groups
        // that are still there.
        delete group;
        group = new ProjectileGroup;
    }
    CreateAllPoolActors();
}

// Returns the first idle component, already reset. One that is active or busy is passed over, and
// so is one that still has Rens attached, because they would be carried along on the next launch.
ProjectileComp* ProjectileManager::FindFreeInPool(ProjectileComp* const* table, int length)
{
    for (int i = 0; i < length; ++i) {
        ProjectileComp* comp = table[i];
        if (comp == nullptr || (comp->mFlags & kProjectileActive) || comp->IsBusy())
            continue;
        if (gpAttachmentManager)
            if (gpAttachmentManager->FindComp(comp->mRenID) && HasAttachedRens(comp->mRenID))
                continue;
        comp->Reset();
        return comp;
    }
    return nullptr;
}

// Frees a place in the full bolt pool by ending the pulse that has flown longest. Other kinds
// share the pool but are never taken, so the result is null when no pulse is there.
ProjectileComp* ProjectileManager::StealOldest()
{
    ProjectileComp* oldest = nullptr;
    float elapsed = -1.0f;
    for (ProjectileComp* comp : mBolts) {
        if (comp == nullptr || comp->mType != PROJECTILE_TYPE_PULSE)
            continue;
        // Age is lifetime minus time left: with lifetimes of 5, a bolt with 2 left is 3 old and
        // beats one with 4 left, which is 1 old. Starting from -1 lets a bolt launched just now,
        // with age 0, be chosen too.
        const float e = comp->mLifetime - comp->mTimeLeft;
        if (e > elapsed) {
            elapsed = e;
            oldest = comp;
        }
    }
    if (oldest) {
        // The flight is ended before the reset clears the component for its next use.
        oldest->Deactivate();
        oldest->Reset();
    }
    return oldest;
}

// Chooses the pool for a kind and returns a reset component or null. Only pulses may take over one
// already in flight; the other kinds fail when their pool is full.
ProjectileComp* ProjectileManager::AcquireByKind(int type)
{
    if (type < 0 || type >= PROJECTILE_TYPE_COUNT)
        return nullptr;
    switch (type) {
    case PROJECTILE_TYPE_PULSE:
        if (ProjectileComp* comp = FindFreeInPool(mBolts, kBoltPool))
            return comp;
        // Set whenever the pool had no idle bolt, even if the steal below succeeds.
        mWarnedBoltPoolFull = true;
        return StealOldest();
    case PROJECTILE_TYPE_GRENADE:
        return FindFreeInPool(mGrenades, kGrenadePool);
    case PROJECTILE_TYPE_LIGHTNING_ARC:
    case PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC:
        return FindFreeInPool(mLightning, kLightningPool);
    default:
        return FindFreeInPool(mBolts, kBoltPool);
    }
}

// The result is the launched projectile's Ren, or 0 when its pool had nothing to give.
RenID ProjectileManager::Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& direction, float speed,
                                float secondValue, RenID attacker, RenID target, const AbilityAssetKey& ability,
                                RenID weapon)
{
    ProjectileComp* comp = AcquireByKind(kind);
    if (comp == nullptr) {
        mWarnedLaunchFailed = true;
        return 0;
    }
    return comp->Launch(kind, start, direction, speed, secondValue, attacker, target, ability, weapon);
}

// Ends the flight but keeps the component, which can be launched again. False means only that this
// Ren has no projectile component.
bool ProjectileManager::Deactivate(RenID projectile)
{
    ProjectileComp* comp = FindComp(projectile);
    if (comp == nullptr)
        return false;
    comp->Deactivate();
    return true;
}

int ProjectileManager::GetProjectilesInRadius(const VintraMath::Vec4& centre, float radius,
                                              CompsInRadius<ProjectileComp>& result, int maximum)
{
    result.Reset(radius, centre, maximum);
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones. The result was reset beforehand and so is empty in that case.
    if (!(radius > 0.0f) || maximum < 1)
        return 0;
    for (const ProjectileComp* comp : mComps) {
        if (result.count >= result.maxResults)
            break;
        const Ren* ren = RenGetRecord(comp->mRenID);
        // Pooled components stay in the list while idle, so the flag is needed to leave them out.
        // The Ren must also be in the world and have a location to measure from.
        if ((comp->mFlags & kProjectileActive) && ren && (ren->flags & kRenFlagInWorld) && ren->location)
            result.AddComp(comp, ren->location);
    }
    return result.count;
}

namespace {
// Finds the component only if it is launched as one of the two lightning kinds and has a lightning
// record, so the two calls below do nothing for other projectiles.
ProjectileComp* LightningComp(const ProjectileManager& manager, RenID projectile)
{
    ProjectileComp* comp = manager.FindComp(projectile);
    return comp && comp->mLightning &&
                   (comp->mType == PROJECTILE_TYPE_LIGHTNING_ARC || comp->mType == PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC)
               ? comp
               : nullptr;
}
} // namespace

bool ProjectileManager::AddLeapTarget(RenID projectile, RenID ren)
{
    ProjectileComp* comp = LightningComp(*this, projectile);
    // False covers both a projectile that is not lightning and a hit that did not go through.
    return comp && ProjectileComp::LightningEffectInfo::AddTargetsFromRen(comp, ren);
}

void ProjectileManager::AddLightningEndPoint(RenID projectile, const VintraMath::Vec4& point)
{
    if (ProjectileComp* comp = LightningComp(*this, projectile))
        ProjectileComp::LightningEffectInfo::AddPointTarget(comp->mLightning, point);
}

RenID ProjectileManager::GetShooter(RenID projectile) const
{
    const ProjectileComp* comp = FindComp(projectile);
    return comp ? comp->mOwner : 0;
}

uint32_t ProjectileManager::GetFlags(RenID projectile) const
{
    const ProjectileComp* comp = FindComp(projectile);
    return comp ? comp->mFlags : 0u;
}

void ProjectileManager::AddIgnoredRen(RenID projectile, RenID ren)
{
    if (ProjectileComp* comp = FindComp(projectile))
        comp->AddIgnoredRen(ren);
}

// A group counts as free while it has no members, and nothing is reserved here. Until a member is
// added, the next call returns the same group.
ProjectileGroup* ProjectileManager::GetFreeGroup()
{
    for (ProjectileGroup* group : mGroups)
        if (group && group->mMembers.empty())
            return group;
    return nullptr;
}

// Links both ways: the group lists the Ren and the component points at the group. A Ren already
// listed is not added again, so one removal is enough to take it out.
void ProjectileManager::AddToGroup(ProjectileGroup* group, RenID ren)
{
    ProjectileComp* comp = FindComp(ren);
    if (group == nullptr || comp == nullptr ||
        std::find(group->mMembers.begin(), group->mMembers.end(), ren) != group->mMembers.end())
        return;
    group->mMembers.push_back(ren);
    comp->mGroup = group;
}

void ProjectileManager::RemoveFromGroup(ProjectileComp* comp)
{
    if (comp == nullptr || comp->mGroup == nullptr)
        return;
    // The member is removed while the pointer to its group is still there; if it was the last one,
    // the group's hit list is cleared too.
    comp->mGroup->Remove(comp->mRenID);
    comp->mGroup = nullptr;
}

// A Ren without a projectile component gives null here, which RemoveFromGroup accepts.
void ProjectileManager::RemoveFromAnyGroups(RenID ren) { RemoveFromGroup(FindComp(ren)); }

void BindProjectileServices()
{
    // The player's automatic blocker sees the projectiles in flight around it.
    GetAutoBlockerServices().gatherBolts = [](const VintraMath::Vec4& centre, float radius, AutoBlockerBolt* out, int max) {
        if (gpProjectileManager == nullptr || out == nullptr || max <= 0)
            return 0;
        static CompsInRadius<ProjectileComp> found;   // main thread only; too large for the stack
        // The request is capped at what the result buffer can hold. Since it is also at most max,
        // the loop below stays within the caller's array.
        const int n = gpProjectileManager->GetProjectilesInRadius(centre, radius, found, std::min(max, kCompsInRadiusMax));
        for (int i = 0; i < n; ++i)
            out[i] = found.comps[i]->AsBlockerBolt();
        return n;
    };
}

} // namespace Morvek
