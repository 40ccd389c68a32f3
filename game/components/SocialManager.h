// The social system: who is whose enemy, whom to target first and who
// attacked whom last. Every Ren that takes part has a SocialComp with its
// flags, faction, target priority and weights, extended targetable range and
// last attacker; the SocialManager keeps up to 16 factions with their
// relations and damage and inaccuracy factors, and a 32 x 32 grid over the
// world for cheap radius queries.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

// "eSocialFlags".
enum eSocialFlags : uint32_t {
    eSocialFlagsNone = 0,
    eSocialFlagsPlayer = 1,
    eSocialFlagsAlly = 2,
    eSocialFlagsEnemy = 4,
    eSocialFlagsNeutral = 8,
    eSocialFlagsCorpse = 16,
    eSocialFlagsObject = 32,
    eSocialFlagsMovable = 64,
    eSocialFlagsSelf = 128,
};

// "eTargetPriority", in value order.
enum eTargetPriority : uint32_t {
    eTargetPriorityNone, eTargetPriorityDead, eTargetPriorityFriend, eTargetPriorityPlayer, eTargetPriorityProp,
    eTargetPriorityEnemy, eTargetPriorityDMM, eTargetPriorityMultiplayer, eTargetPriorityPropHighPriority,
    eTargetPriorityPropMedPriority, eTargetPriorityPropLowPriority, eTargetPriorityPropNoPriority, eTargetPriorityBoss,
    eTargetPriorityTitan, eTargetPriorityVelkfighter, eTargetPriorityCriticalPathObject, eTargetPriorityAux0,
    eTargetPriorityAux1, eTargetPriorityAux2, eTargetPriorityCount
};

// Faction states.
constexpr int kRelationAllies = 1;
constexpr int kRelationNeutral = 2;
constexpr int kRelationEnemies = 4;

constexpr int kMaxFactions = 16;
constexpr int kSocialGridSize = 32;
constexpr uint32_t kSocialPoolSize = 850;
constexpr float kRecentAttackTime = 4.0f;        // seconds an attack counts as recent
constexpr float kMaxExtendedTargetableRange = 40.0f;
constexpr float kSocialWorldMargin = 50.0f;      // added around the sectors' box

class SocialComp {
public:
    explicit SocialComp(RenID ren = 0);
    virtual ~SocialComp() = default;
    virtual void Release() {}     // before the component goes back to the pool
    virtual void Init();          // flags, extended range, wielder and projectile from the Ren

    void SetLastAttacker(RenID attacker, uint32_t kind);   // the kind is kept when its low 16 bits are not 0
    RenID GetRecentAttacker() const;                       // 0 once the attack is 4 s old
    void SetTargetPriority(uint32_t value) { targetPriority = value; }
    void ApplyTargetPriorityWeights(uint32_t priority);
    void RefreshTargetPriorityWeights() { ApplyTargetPriorityWeights(targetPriority); }
    void SetFaction(uint32_t factionCrc);                  // the faction is added when new
    void SetExtendedTargetableRange(float range);          // 0 when not above the float epsilon; at most 40
    SocialComp* GetIdentity();                             // null for a linked component without its own identity
    SocialComp* GetEffectiveSocialComp();                  // the wielder's, the second owner's or the shooter's
    void PassOnRecentAttacker(const SocialComp& other);    // takes the other's later, different recent attacker

    // What a relation reads of both sides (the flags, the faction and the
    // links to the effective and identity components) leads the component,
    // in its first 48 bytes: one line of it, or two, not two or three.
    RenID renID;
    uint32_t socialFlags = eSocialFlagsNone;
    int32_t faction = -1;                 // -1: none
    bool projectile = false;              // a projectile Ren: it takes its shooter's standing
    bool excluded = false;                // listed apart: placed in the grid, skipped by its query
    uint16_t attackKind = 0;
    SocialComp* wielder = nullptr;        // a weapon's wielder
    SocialComp* secondOwner = nullptr;
    SocialComp* identity = nullptr;
    RenID lastAttacker = 0;
    float lastAttackTime = 0.0f;          // game time
    uint32_t targetPriority = eTargetPriorityNone;
    float targetPriorityWeight = 0.0f;    // 0 or less: untargetable
    float autoTargetWeightOffset = 0.0f;
    float targetRadius = 0.0f;            // the extended targetable range, 0 to 40
    RenID cachedShooter = 0;
    SocialComp* cachedShooterComp = nullptr;
    int32_t cellX = -1, cellZ = -1;       // -1: not in the grid
};

// What GetRelationInfo finds of how a sees b.
struct SocialRelationInfo {
    bool known = false;         // both have components (or b is a's AI's hostile target)
    bool hostile = false;       // enemies, or b is a's AI's hostile target
    bool allied = false;
    bool neutral = false;
    bool sameRen = false;
    int relation = kRelationAllies;
};

class SocialManager {
public:
    SocialManager();            // factions reset; moving Rens keep their grid cells
    virtual ~SocialManager();   // DestroyAll

    virtual void ThinkAll() {}
    virtual void MoveAll() {}
    virtual void ReactAll() {}
    virtual void InitPostWorldLoad();   // world bounds from the sectors, then the grid filled
    // A targetable marker: target priority (with its weights), extended targetable range and faction.
    virtual void SetupTargeting(RenID ren, int32_t enemyType, float extendedRange, uint32_t factionCrc, const char* faction);

    // The social component of an actor: target priority (with its weights) and faction; then its Init.
    virtual void CreateSocialComp(RenID ren, int32_t enemyType, uint32_t factionCrc, const char* faction);
    virtual void InitSocialComp(RenID ren);
    virtual SocialComp* GetSocialComp(RenID ren);   // the included list, then the excluded one; null when none
    SocialComp* GetOrCreateSocialComp(RenID ren);   // null for a stale handle
    // The Ren's faction by name CRC (the faction is added when new); nothing without a component.
    virtual void SetFaction(RenID ren, uint32_t factionCrc, const char* faction);
    void DestroySocialComp(RenID ren);
    void DestroyAll();                              // every component back to the pool; factions reset
    size_t SocialCompCount() const { return mIncluded.size() + mExcluded.size(); }

    // Factions and relations.
    int GetFactionIndex(uint32_t factionCrc);       // added in the first free slot; -1 when all 16 are used
    int FindFactionIndex(uint32_t factionCrc) const;
    int GetRelation(RenID a, RenID b);              // a's effective standing towards b's identity
    bool IsEnemy(RenID a, RenID b);
    void GetRelationInfo(RenID a, RenID b, SocialRelationInfo& info);
    void SetFactionState(uint32_t factionA, uint32_t factionB, int state);   // both directions
    void SetFactionDamageMultiplier(uint32_t attacker, uint32_t defender, float factor);
    void SetFactionInaccuracyMultiplier(uint32_t attacker, uint32_t defender, float factor);
    float GetFactionDamageMultiplier(int attacker, int defender) const;      // 1 unless both are factions
    float GetFactionInaccuracyMultiplier(int attacker, int defender) const;  // -1: not set
    void SetAllAsEnemies();
    void ResetFactions();
    int DefaultFactionIndex() const { return mDefaultFaction; }

    // Radius queries; each resets out first and answers the count.
    int GetSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<SocialComp>& out, int maximum);
    int GetSocialCompsInGridRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<SocialComp>& out, int maximum);
    int GetExcludedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<SocialComp>& out, int maximum);
    int GetSocialCompsInRadiusByRelation(const VintraMath::Vec4& centre, RenID ren, float radius, int relation,
                                         CompsInRadius<SocialComp>& out, int maximum);
    // The grid query and the excluded list's, as targeting asks them (the sector is not used).
    virtual int GetGridSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                           CompsInRadius<SocialComp>& out, int maximum);
    virtual int GetListedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                             CompsInRadius<SocialComp>& out, int maximum);

    // The grid.
    void SetWorldBounds(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum);  // and refills the grid
    bool IsGridValid() const;
    void UpdateSocialCompCell(RenID ren, const VintraMath::Vec4& oldPosition, const VintraMath::Vec4& newPosition);
    const std::vector<SocialComp*>& Cell(int x, int z) const { return mGrid[x + kSocialGridSize * z]; }

private:
    struct Faction {
        bool used = false;
        uint32_t nameCrc = 0;
    };
    struct Relation {
        int32_t state = kRelationNeutral;
        float damage = 1.0f;
        float inaccuracy = -1.0f;
    };

    bool CellOf(const VintraMath::Vec4& position, int& x, int& z) const;   // false outside the grid
    void PlaceInGrid(SocialComp* comp);
    void RemoveFromCell(SocialComp* comp, int x, int z);
    void ClearGrid();
    int RelationOf(SocialComp* effective, SocialComp* identity) const;
    bool IsHostileTargetOfAI(RenID a, RenID b) const;

    SortedCompPtrList<SocialComp> mIncluded;
    SortedCompPtrList<SocialComp> mExcluded;
    VintraMath::Vec4 mWorldMin, mWorldMax;
    std::vector<SocialComp*> mGrid[kSocialGridSize * kSocialGridSize];
    int mDefaultFaction = -1;
    Faction mFactions[kMaxFactions];
    Relation mRelations[kMaxFactions][kMaxFactions];
    JOVMemPool<SocialComp> mPool;
};

extern SocialManager* gpSocialManager; // the process-wide manager; null until the engine creates it

// The Ren's recent attacker (under 4 s), or 0.
RenID SocialGetRecentAttackerOf(RenID ren);
// Of two components, the one whose recent attack came later (a counts first
// on a tie); null when neither has a recent attack.
SocialComp* SocialGetTheMostRecentlyAttacked(SocialComp* a, SocialComp* b);
// The most recent attacker recorded between the two Rens' components, 0 when none.
RenID SocialGetTheMostRecentAttackerOf(RenID victim, RenID attacker);
// Two entities whose bodies touch: the one attacked more recently hands its
// attacker on to the other (a character knocked into another passes the
// blame on). The physics contacts call it once the game's services are bound.
void SocialPassOnAttacker(RenID first, RenID second);

// Whether the target passes the social filter flags ("eSocialFlags") for
// the user: always for flags 0; else by their standing when both have one
// (self, allies, enemies, neutrals; a filter naming neither allies nor
// enemies takes any known standing), else by the target's object or corpse flag.
bool SocialPassesFilter(RenID user, RenID target, uint32_t flags);

// The game's damage, targeting and scripts ask the social system through
// the game's service slots and the game component's hooks.
void BindSocialServices();

} // namespace Morvek
