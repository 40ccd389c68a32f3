// Projectiles in flight: the 140 pooled projectile Rens of a level (100
// bolts, 20 grenades, 20 lightning arcs) with their components, the hidden
// model actors some of them show, and 50 groups of projectiles fired as one
// volley. Everything that fires something calls Launch.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/powers/ProjectileComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <list>
#include <vector>

struct Ability;
struct AssetCatalogItem;

namespace Morvek {

template <>
struct SortedCompOwner<ProjectileComp> {
    static RenID Get(const ProjectileComp* comp) { return comp->mRenID; }
};

// Projectiles fired together: each Ren is hit once by all of them.
struct ProjectileGroup {
    std::list<RenID> mHitRens;
    std::list<RenID> mMembers;

    bool HasHitRen(RenID ren) const;
    static bool AddUnique(std::list<RenID>& list, RenID ren);   // whether it was appended
    void Remove(RenID member);                                  // the last one out forgets the hits
};

class ProjectileManager {
public:
    static constexpr int kBoltPool = 100;
    static constexpr int kGrenadePool = 20;
    static constexpr int kLightningPool = 20;
    static constexpr int kComponents = kBoltPool + kGrenadePool + kLightningPool;
    static constexpr int kMaxRegistered = 20;
    static constexpr int kGroups = 50;
    static constexpr int kGrenadeActors = 20;

    // An actor asset and the hidden actors made from it (index = pool index).
    struct ProjectileListAndKey {
        uint32_t key = 0;
        std::vector<RenID> actors;
    };

    ProjectileManager();
    virtual ~ProjectileManager();
    ProjectileManager(const ProjectileManager&) = delete;
    ProjectileManager& operator=(const ProjectileManager&) = delete;

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component, group and pool actor (world unload)
    // A loaded ability definition: a grenade model it names is registered.
    virtual void PrepareAbility(const Ability* definition);
    virtual void PostLoadWorld();         // the 140 projectiles, the groups and the pool actors
    virtual bool Deactivate(RenID projectile);   // ends the projectile's flight; false for a Ren that is none

    // Launches a projectile of the kind from its pool along the direction
    // (speed in units per second, the second value its lifetime in
    // seconds); the projectile Ren, 0 when nothing was launched.
    virtual RenID Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& direction, float speed,
                         float secondValue, RenID attacker, RenID target, const AbilityAssetKey& ability, RenID weapon);

    // The active projectiles in the world within the radius, in list order, at most maximum.
    virtual int GetProjectilesInRadius(const VintraMath::Vec4& centre, float radius,
                                       CompsInRadius<ProjectileComp>& result, int maximum);
    virtual bool IsProjectile(RenID ren) const { return FindComp(ren) != nullptr; }
    virtual RenID GetShooter(RenID projectile) const;          // 0 for a Ren that is none
    virtual uint32_t GetFlags(RenID projectile) const;
    virtual void AddIgnoredRen(RenID projectile, RenID ren);   // while fewer than eight are ignored
    // The lightning leap's Ren (hit, with its extra bone targets) and the
    // free bolts' end points, on a lightning projectile; false or nothing
    // for any other Ren.
    virtual bool AddLeapTarget(RenID projectile, RenID ren);
    virtual void AddLightningEndPoint(RenID projectile, const VintraMath::Vec4& point);

    ProjectileComp* FindComp(RenID ren) const;
    RenID FindPoolActor(uint32_t key, int index) const;
    ProjectileGroup* GetFreeGroup();
    void AddToGroup(ProjectileGroup* group, RenID ren);
    void RemoveFromGroup(ProjectileComp* comp);
    void RemoveFromAnyGroups(RenID ren);
    // A model actor asset (at most 20 keys, each once); one registered while
    // a world is loaded gets its hidden actors at once.
    void RegisterActorAsset(uint32_t key, bool grenade, AssetCatalogItem* item);

    // What the tests and the benchmark read.
    int RegisteredCount() const { return mRegisteredCount; }
    uint32_t RegisteredKey(int i) const { return mRegisteredKeys[i]; }
    ProjectileComp* BoltSlot(int i) const { return mBolts[i]; }
    ProjectileComp* GrenadeSlot(int i) const { return mGrenades[i]; }
    ProjectileComp* LightningSlot(int i) const { return mLightning[i]; }
    size_t ComponentCount() const { return mComps.size(); }
    bool BoltPoolFullWarned() const { return mWarnedBoltPoolFull; }
    bool LaunchFailedWarned() const { return mWarnedLaunchFailed; }
    const std::vector<ProjectileListAndKey>& ActorLists() const { return mActorLists; }

private:
    ProjectileComp* FindFreeInPool(ProjectileComp* const* table, int length);
    ProjectileComp* StealOldest();
    ProjectileComp* AcquireByKind(int type);
    ProjectileComp* GetOrCreateComp(RenID ren);
    ProjectileComp* CreatePooledProjectile(const char* format, int index, bool secondary);
    void CreatePoolActors(uint32_t key, bool grenade);
    void CreateAllPoolActors();
    void FreeComp(ProjectileComp* comp);

    SortedCompPtrList<ProjectileComp> mComps;
    int mRegisteredCount = 0;
    uint32_t mRegisteredKeys[kMaxRegistered] = {};
    uint32_t mRegisteredGrenade[kMaxRegistered] = {};
    AssetCatalogItem* mRegisteredItems[kMaxRegistered] = {};
    ProjectileComp* mBolts[kBoltPool] = {};
    ProjectileComp* mGrenades[kGrenadePool] = {};
    ProjectileComp* mLightning[kLightningPool] = {};
    std::vector<ProjectileComp*> mFreeSlots;   // the component pool's unused elements
    void* mPoolStorage = nullptr;
    std::vector<ProjectileListAndKey> mActorLists;
    ProjectileGroup* mGroups[kGroups] = {};
    bool mWarnedBoltPoolFull = false;
    bool mWarnedLaunchFailed = false;
};

// A projectile flag: its launcher, as the projectile itself, does not block
// the line of sight of the area it affects.
constexpr uint32_t kProjectileIgnoresLauncherForSight = 0x40;

// Binds what the player's blocker asks of the projectiles.
void BindProjectileServices();

extern ProjectileManager* gpProjectileManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
