#include "game/components/SocialManager.h"

#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/RangedWeaponManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/CampaignSchema.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "physics/CollisionListeners.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace Morvek {

SocialManager* gpSocialManager = nullptr;

namespace {

// Attributes of the social standing (their names come with the actor schemas).
const uint32_t kSocialFlagsTag = NameCrc("Social");
const uint32_t kExcludedTag = NameCrc("social_excluded");
const uint32_t kExtendedRangeTag = NameCrc("extended_targetable_range");
const uint32_t kFactionTag = NameCrc("faction");
const uint32_t kPlayerFactionCrc = NameCrc("Player");
constexpr float kDeadWeight = 0.05f;
constexpr float kTinyRange = 1.1920929e-7f;

bool NoStanding(const SocialComp* identity)
{
    return identity->socialFlags == eSocialFlagsNone ||
           (identity->socialFlags & (eSocialFlagsCorpse | eSocialFlagsObject)) != 0;
}

// A moved Ren's component follows it from cell to cell.
void FollowMove(Ren* ren, const VintraMath::Mat44& oldMatrix, LocationComp* location)
{
    if (!gpSocialManager || !location)
        return;
    const VintraMath::Vec4 from(oldMatrix.m[3][0], oldMatrix.m[3][1], oldMatrix.m[3][2], 1.0f);
    gpSocialManager->UpdateSocialCompCell(ren->renID, from, location->Position());
}

} // namespace

// SocialComp

SocialComp::SocialComp(RenID ren) : renID(ren)
{
    excluded = ren != 0 && RenAttribGetBoolean(ren, kExcludedTag);
}

void SocialComp::Init()
{
    socialFlags = uint32_t(RenAttribGetInt(renID, kSocialFlagsTag));
    SetExtendedTargetableRange(RenAttribGetFloat(renID, kExtendedRangeTag));
    if (gpSocialManager) {
        if (const RangedWeaponComp* ranged = gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(renID) : nullptr)
            if (SocialComp* owner = gpSocialManager->GetSocialComp(ranged->owner))
                wielder = owner;
        if (const MeleeWeaponComp* melee = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(renID) : nullptr)
            if (SocialComp* owner = gpSocialManager->GetSocialComp(melee->wielder))
                wielder = owner;
    }
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.projectileOwner && services.projectileOwner(renID) != 0)
        projectile = true;
}

void SocialComp::SetLastAttacker(RenID attacker, uint32_t kind)
{
    lastAttacker = attacker;
    lastAttackTime = Now();
    if ((kind & 0xFFFF) != 0)
        attackKind = uint16_t(kind);
}

RenID SocialComp::GetRecentAttacker() const
{
    return Now() - lastAttackTime < kRecentAttackTime ? lastAttacker : 0;
}

void SocialComp::ApplyTargetPriorityWeights(uint32_t priority)
{
    const PlenkPrefsDef* prefs = GetGamePrefs();
    // The weight and offset of each class, from the game's preferences.
    const auto take = [&](float weight, float offset) {
        targetPriorityWeight = weight;
        autoTargetWeightOffset = offset;
    };
    switch (priority) {
    case eTargetPriorityDead:
        // The dead are targetable (barely) only while there is no player.
        targetPriorityWeight = gpPlayerManager && gpPlayerManager->GetPlayerRen(0) ? 0.0f : kDeadWeight;
        return;
    case eTargetPriorityFriend: return take(prefs->mfTargetPriorityFriendWeight, prefs->mfAutoTargetPriorityFriendWeightOffset);
    case eTargetPriorityPlayer: return take(prefs->mfTargetPriorityPlayerWeight, prefs->mfAutoTargetPriorityPlayerWeightOffset);
    case eTargetPriorityProp:
    case eTargetPriorityPropMedPriority:
        return take(prefs->mfTargetPriorityPropMedWeight, prefs->mfAutoTargetPriorityPropMedWeightOffset);
    case eTargetPriorityEnemy: return take(prefs->mfTargetPriorityEnemyWeight, prefs->mfAutoTargetPriorityEnemyWeightOffset);
    case eTargetPriorityDMM: return take(prefs->mfTargetPriorityDMMWeight, prefs->mfAutoTargetPriorityDMMWeightOffset);
    case eTargetPriorityMultiplayer:
        return take(prefs->mfTargetPriorityMultiplayerWeight, prefs->mfAutoTargetPriorityMultiplayerWeightOffset);
    case eTargetPriorityPropHighPriority:
        return take(prefs->mfTargetPriorityPropHighWeight, prefs->mfAutoTargetPriorityPropHighWeightOffset);
    case eTargetPriorityPropLowPriority:
        return take(prefs->mfTargetPriorityPropLowWeight, prefs->mfAutoTargetPriorityPropLowWeightOffset);
    case eTargetPriorityBoss: return take(prefs->mfTargetPriorityBoss, prefs->mfAutoTargetPriorityBossWeightOffset);
    case eTargetPriorityTitan: return take(prefs->mfTargetPriorityTitanWeight, prefs->mfAutoTargetPriorityTitanWeightOffset);
    case eTargetPriorityVelkfighter:
        return take(prefs->mfTargetPriorityVelkfighterWeight, prefs->mfAutoTargetPriorityVelkfighterWeightOffset);
    case eTargetPriorityCriticalPathObject:
        return take(prefs->mfTargetPriorityCriticalPathObjectWeight, prefs->mfAutoTargetPriorityCriticalPathObjectWeightOffset);
    case eTargetPriorityAux0: return take(prefs->mfTargetPriorityAux0Weight, prefs->mfAutoTargetPriorityAux0WeightOffset);
    case eTargetPriorityAux1: return take(prefs->mfTargetPriorityAux1Weight, prefs->mfAutoTargetPriorityAux1WeightOffset);
    case eTargetPriorityAux2: return take(prefs->mfTargetPriorityAux2Weight, prefs->mfAutoTargetPriorityAux2WeightOffset);
    default:   // "None", "NoPriority" and anything else: untargetable, the offset kept
        targetPriorityWeight = 0.0f;
        return;
    }
}

void SocialComp::SetFaction(uint32_t factionCrc)
{
    if (gpSocialManager)
        faction = gpSocialManager->GetFactionIndex(factionCrc);
}

void SocialComp::SetExtendedTargetableRange(float range)
{
    targetRadius = !(range > kTinyRange) ? 0.0f : std::min(range, kMaxExtendedTargetableRange);
}

SocialComp* SocialComp::GetIdentity()
{
    if (identity)
        return identity;
    if (wielder || secondOwner || projectile)
        return nullptr;
    return this;
}

SocialComp* SocialComp::GetEffectiveSocialComp()
{
    if (wielder)
        return wielder;
    if (secondOwner)
        return secondOwner;
    if (projectile) {
        const QuorvaneServices& services = GetQuorvaneServices();
        const RenID shooter = services.projectileOwner ? services.projectileOwner(renID) : 0;
        if (shooter != cachedShooter || !cachedShooterComp) {
            cachedShooter = shooter;
            cachedShooterComp = gpSocialManager && shooter ? gpSocialManager->GetSocialComp(shooter) : nullptr;
        }
        return cachedShooterComp ? cachedShooterComp : this;
    }
    return this;
}

void SocialComp::PassOnRecentAttacker(const SocialComp& other)
{
    const RenID theirs = other.GetRecentAttacker();
    if (theirs == 0 || theirs == GetRecentAttacker() || !(other.lastAttackTime > lastAttackTime))
        return;
    lastAttacker = theirs;
    lastAttackTime = Now();
    attackKind = other.attackKind;
}

// SocialManager

SocialManager::SocialManager()
    : mWorldMin(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f), mWorldMax(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f),
      mPool(kSocialPoolSize, 16, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "SocialComp Pool", JOVPoolAllocator::kOneThread)
{
    ResetFactions();
    GetLocationHooks().moved[size_t(LocationMovedTarget::Social)] = FollowMove;
}

SocialManager::~SocialManager()
{
    DestroyAll();
    if (GetLocationHooks().moved[size_t(LocationMovedTarget::Social)] == FollowMove)
        GetLocationHooks().moved[size_t(LocationMovedTarget::Social)] = nullptr;
}

SocialComp* SocialManager::GetOrCreateSocialComp(RenID ren)
{
    Ren* record = RenGetRecord(ren);
    if (!record)
        return nullptr;
    if (SocialComp* comp = GetSocialComp(ren))
        return comp;
    void* slot = mPool.JOVPoolAllocator::Alloc();
    if (!slot)
        return nullptr;
    SocialComp* comp = ::new (slot) SocialComp(ren);
    record->flags2 |= kRenHasSocial;
    (comp->excluded ? mExcluded : mIncluded).insert(comp);
    if (IsGridValid())
        PlaceInGrid(comp);
    return comp;
}

void SocialManager::CreateSocialComp(RenID ren, int32_t enemyType, uint32_t factionCrc, const char*)
{
    SocialComp* comp = GetOrCreateSocialComp(ren);
    if (!comp)
        return;
    comp->SetTargetPriority(uint32_t(enemyType));
    comp->RefreshTargetPriorityWeights();
    if (factionCrc != 0)
        comp->SetFaction(factionCrc);
}

void SocialManager::SetupTargeting(RenID ren, int32_t enemyType, float extendedRange, uint32_t factionCrc, const char*)
{
    SocialComp* comp = GetOrCreateSocialComp(ren);
    if (!comp)
        return;
    comp->SetTargetPriority(uint32_t(enemyType));
    comp->RefreshTargetPriorityWeights();
    comp->SetExtendedTargetableRange(extendedRange);
    if (factionCrc != 0)
        comp->SetFaction(factionCrc);
}

void SocialManager::SetFaction(RenID ren, uint32_t factionCrc, const char*)
{
    if (SocialComp* comp = GetSocialComp(ren))
        comp->SetFaction(factionCrc);
}

void SocialManager::InitSocialComp(RenID ren)
{
    if (SocialComp* comp = GetSocialComp(ren))
        comp->Init();
}

SocialComp* SocialManager::GetSocialComp(RenID ren)
{
    if (SocialComp* comp = mIncluded.find(ren))
        return comp;
    return mExcluded.find(ren);
}

void SocialManager::DestroySocialComp(RenID ren)
{
    SocialComp* comp = GetSocialComp(ren);
    if (!comp)
        return;
    (comp->excluded ? mExcluded : mIncluded).erase(comp);
    if (comp->cellX >= 0)
        RemoveFromCell(comp, comp->cellX, comp->cellZ);
    // Others may link to it: they lose the link rather than keep a freed one.
    for (auto* list : {&mIncluded, &mExcluded}) {
        for (SocialComp* other : *list) {
            if (other->wielder == comp)
                other->wielder = nullptr;
            if (other->secondOwner == comp)
                other->secondOwner = nullptr;
            if (other->identity == comp)
                other->identity = nullptr;
            if (other->cachedShooterComp == comp)
                other->cachedShooterComp = nullptr, other->cachedShooter = 0;
        }
    }
    if (Ren* record = RenGetRecord(ren))
        record->flags2 &= ~kRenHasSocial;
    comp->Release();
    mPool.Free(comp);
}

void SocialManager::DestroyAll()
{
    for (auto* list : {&mIncluded, &mExcluded}) {
        for (SocialComp* comp : *list) {
            comp->Release();
            mPool.Free(comp);
        }
        list->clear();
    }
    ClearGrid();
    ResetFactions();
}

// Factions

void SocialManager::ResetFactions()
{
    for (Faction& f : mFactions)
        f = Faction{};
    for (int a = 0; a < kMaxFactions; ++a)
        for (int b = 0; b < kMaxFactions; ++b)
            mRelations[a][b] = Relation{a == b ? kRelationAllies : kRelationNeutral, 1.0f, -1.0f};
    const int player = GetFactionIndex(kPlayerFactionCrc);
    for (int i = 0; i < kMaxFactions; ++i)
        mRelations[player][i].state = mRelations[i][player].state = kRelationEnemies;
    mRelations[player][player].state = kRelationAllies;
    mDefaultFaction = -1;
    const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(kFactionTag);
    const char* fallback = tagInfo ? reinterpret_cast<const char*>(tagInfo->mDefaultValue) : nullptr;
    if (fallback && *fallback) {
        mDefaultFaction = GetFactionIndex(NameCrc(fallback));
        if (mDefaultFaction >= 0 && mDefaultFaction != player)
            mRelations[player][mDefaultFaction].state = mRelations[mDefaultFaction][player].state = kRelationNeutral;
    }
}

int SocialManager::FindFactionIndex(uint32_t factionCrc) const
{
    for (int i = 0; i < kMaxFactions; ++i)
        if (mFactions[i].used && mFactions[i].nameCrc == factionCrc)
            return i;
    return -1;
}

int SocialManager::GetFactionIndex(uint32_t factionCrc)
{
    const int found = FindFactionIndex(factionCrc);
    if (found >= 0)
        return found;
    for (int i = 0; i < kMaxFactions; ++i) {
        if (!mFactions[i].used) {
            mFactions[i] = {true, factionCrc};
            return i;
        }
    }
    return -1;
}

void SocialManager::SetFactionState(uint32_t factionA, uint32_t factionB, int state)
{
    const int a = FindFactionIndex(factionA), b = FindFactionIndex(factionB);
    if (a < 0 || b < 0)
        return;
    mRelations[a][b].state = mRelations[b][a].state = state;
}

void SocialManager::SetFactionDamageMultiplier(uint32_t attacker, uint32_t defender, float factor)
{
    const int a = FindFactionIndex(attacker), d = FindFactionIndex(defender);
    if (a >= 0 && d >= 0)
        mRelations[a][d].damage = factor;
}

void SocialManager::SetFactionInaccuracyMultiplier(uint32_t attacker, uint32_t defender, float factor)
{
    const int a = FindFactionIndex(attacker), d = FindFactionIndex(defender);
    if (a >= 0 && d >= 0)
        mRelations[a][d].inaccuracy = factor;
}

float SocialManager::GetFactionDamageMultiplier(int attacker, int defender) const
{
    if (attacker < 0 || defender < 0 || attacker >= kMaxFactions || defender >= kMaxFactions)
        return 1.0f;
    return mRelations[attacker][defender].damage;
}

float SocialManager::GetFactionInaccuracyMultiplier(int attacker, int defender) const
{
    if (attacker < 0 || defender < 0 || attacker >= kMaxFactions || defender >= kMaxFactions)
        return -1.0f;
    return mRelations[attacker][defender].inaccuracy;
}

void SocialManager::SetAllAsEnemies()
{
    for (int a = 0; a < kMaxFactions; ++a)
        for (int b = 0; b < kMaxFactions; ++b)
            mRelations[a][b].state = a == b ? kRelationAllies : kRelationEnemies;
}

// Relations

int SocialManager::RelationOf(SocialComp* effective, SocialComp* identity) const
{
    if (!effective || !identity || NoStanding(identity))
        return kRelationNeutral;
    const int row = effective->faction < 0 ? 0 : effective->faction;
    const int column = identity->faction < 0 ? 0 : identity->faction;
    return mRelations[row][column].state;
}

int SocialManager::GetRelation(RenID a, RenID b)
{
    SocialComp* ca = GetSocialComp(a);
    SocialComp* cb = GetSocialComp(b);
    return RelationOf(ca ? ca->GetEffectiveSocialComp() : nullptr, cb ? cb->GetIdentity() : nullptr);
}

bool SocialManager::IsHostileTargetOfAI(RenID a, RenID b) const
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(a) : nullptr;
    if (!ai || ai->target != b || b == 0 || !ai->targetHostile)
        return false;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(b) : nullptr;
    return !game || game->GetHealth() > 0.0f;
}

bool SocialManager::IsEnemy(RenID a, RenID b)
{
    return IsHostileTargetOfAI(a, b) || GetRelation(a, b) == kRelationEnemies;
}

void SocialManager::GetRelationInfo(RenID a, RenID b, SocialRelationInfo& info)
{
    info = SocialRelationInfo{};
    SocialComp* ca = GetSocialComp(a);
    SocialComp* cb = GetSocialComp(b);
    const bool hostileTarget = IsHostileTargetOfAI(a, b);
    if (ca && cb) {
        info.known = true;
        info.relation = RelationOf(ca->GetEffectiveSocialComp(), cb->GetIdentity());
        info.hostile = info.relation == kRelationEnemies || hostileTarget;
        info.allied = info.relation == kRelationAllies;
        info.neutral = info.relation == kRelationNeutral;
        info.sameRen = ca->renID == cb->renID;
    } else if (hostileTarget) {
        info.known = true;
        info.relation = kRelationEnemies;
        info.hostile = true;
    }
}

// Radius queries

int SocialManager::GetSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<SocialComp>& out,
                                          int maximum)
{
    return GetAllInRadiusLocal(SortedCompBegin(mIncluded), SortedCompEnd(mIncluded), centre, radius, out, maximum);
}

int SocialManager::GetExcludedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius,
                                                  CompsInRadius<SocialComp>& out, int maximum)
{
    out.Reset(radius, centre, maximum);
    if (!(radius > 0.0f) || maximum < 1)
        return 0;
    for (size_t i = 0; i < mExcluded.size() && out.count < out.maxResults; ++i) {
        const SocialComp* comp = mExcluded[i];
        if (comp->targetRadius > 0.0f)
            out.AddCompUsingAdditionalRadius(comp, comp->targetRadius);
        else
            out.AddComp(comp);
    }
    return out.count;
}

int SocialManager::GetSocialCompsInGridRadius(const VintraMath::Vec4& centre, float radius,
                                              CompsInRadius<SocialComp>& out, int maximum)
{
    out.Reset(radius, centre, maximum);
    if (!(radius > 0.0f) || maximum < 1 || !IsGridValid())
        return 0;
    // The box reaches far enough for the largest extended range.
    const float reach = std::max(radius, kMaxExtendedTargetableRange);
    const float sx = float(kSocialGridSize) / (mWorldMax.x - mWorldMin.x);
    const float sz = float(kSocialGridSize) / (mWorldMax.z - mWorldMin.z);
    const auto cell = [](float offset, float scale) {
        const float c = std::floor(offset * scale);
        return c < 0.0f ? -1 : c > float(kSocialGridSize) ? kSocialGridSize : int(c);
    };
    const int x0 = std::clamp(cell(centre.x - reach - mWorldMin.x, sx), 0, kSocialGridSize);
    const int z0 = std::clamp(cell(centre.z - reach - mWorldMin.z, sz), 0, kSocialGridSize);
    const int x1 = std::clamp(std::max(cell(centre.x + reach - mWorldMin.x, sx) + 1, x0), 0, kSocialGridSize);
    const int z1 = std::clamp(std::max(cell(centre.z + reach - mWorldMin.z, sz) + 1, z0), 0, kSocialGridSize);
    for (int z = z0; z < z1; ++z) {
        for (int x = x0; x < x1; ++x) {
            for (const SocialComp* comp : mGrid[x + kSocialGridSize * z]) {
                if (out.count >= out.maxResults)
                    return out.count;
                if (comp->excluded)
                    continue;
                if (comp->targetRadius > 0.0f)
                    out.AddCompUsingAdditionalRadius(comp, comp->targetRadius);
                else
                    out.AddComp(comp);
            }
        }
    }
    return out.count;
}

int SocialManager::GetSocialCompsInRadiusByRelation(const VintraMath::Vec4& centre, RenID ren, float radius,
                                                    int relation, CompsInRadius<SocialComp>& out, int maximum)
{
    out.Reset(radius, centre, maximum);
    if (!(radius > 0.0f) || maximum < 1)
        return 0;
    SocialComp* from = GetSocialComp(ren);
    SocialComp* effective = from ? from->GetEffectiveSocialComp() : nullptr;
    for (size_t i = 0; i < mIncluded.size() && out.count < out.maxResults; ++i) {
        SocialComp* comp = mIncluded[i];
        if (comp->renID == ren)
            continue;
        const Ren* record = RenGetRecord(comp->renID);
        SocialComp* identity = comp->GetIdentity();
        if (!record || (record->flags & kRenFlagInWorld) == 0 || !identity)
            continue;
        if (RelationOf(effective, identity) == relation)
            out.AddComp(comp);
    }
    return out.count;
}

int SocialManager::GetGridSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                              CompsInRadius<SocialComp>& out, int maximum)
{
    return GetSocialCompsInGridRadius(centre, radius, out, maximum);
}

int SocialManager::GetListedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                                CompsInRadius<SocialComp>& out, int maximum)
{
    return GetExcludedSocialCompsInRadius(centre, radius, out, maximum);
}

// The grid

bool SocialManager::IsGridValid() const
{
    return mWorldMin.x < mWorldMax.x && mWorldMin.y < mWorldMax.y && mWorldMin.z < mWorldMax.z;
}

bool SocialManager::CellOf(const VintraMath::Vec4& p, int& x, int& z) const
{
    const float fx = (p.x - mWorldMin.x) * float(kSocialGridSize) / (mWorldMax.x - mWorldMin.x);
    const float fz = (p.z - mWorldMin.z) * float(kSocialGridSize) / (mWorldMax.z - mWorldMin.z);
    if (!(fx >= 0.0f && fx < float(kSocialGridSize) && fz >= 0.0f && fz < float(kSocialGridSize)))
        return false;
    x = int(fx);
    z = int(fz);
    return true;
}

void SocialManager::RemoveFromCell(SocialComp* comp, int x, int z)
{
    std::vector<SocialComp*>& cell = mGrid[x + kSocialGridSize * z];
    for (size_t i = cell.size(); i-- > 0;) {
        if (cell[i] == comp) {
            cell[i] = cell.back();
            cell.pop_back();
            return;
        }
    }
}

void SocialManager::PlaceInGrid(SocialComp* comp)
{
    const VintraMath::Vec4* position = RenGetPosition(comp->renID);
    int x = -1, z = -1;
    if (position && CellOf(*position, x, z)) {
        mGrid[x + kSocialGridSize * z].push_back(comp);
        comp->cellX = x, comp->cellZ = z;
    } else {
        comp->cellX = comp->cellZ = -1;
    }
}

void SocialManager::ClearGrid()
{
    for (std::vector<SocialComp*>& cell : mGrid)
        cell.clear();
    for (auto* list : {&mIncluded, &mExcluded})
        for (SocialComp* comp : *list)
            comp->cellX = comp->cellZ = -1;
}

void SocialManager::SetWorldBounds(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum)
{
    ClearGrid();
    mWorldMin = minimum;
    mWorldMax = maximum;
    if (!IsGridValid())
        return;
    for (auto* list : {&mIncluded, &mExcluded})
        for (SocialComp* comp : *list)
            PlaceInGrid(comp);
}

void SocialManager::UpdateSocialCompCell(RenID ren, const VintraMath::Vec4& oldPosition,
                                         const VintraMath::Vec4& newPosition)
{
    if (!IsGridValid())
        return;
    SocialComp* comp = GetSocialComp(ren);
    if (!comp)
        return;
    int ox = -1, oz = -1, nx = -1, nz = -1;
    const bool oldInside = CellOf(oldPosition, ox, oz);
    const bool newInside = CellOf(newPosition, nx, nz);
    if (oldInside == newInside && ox == nx && oz == nz && comp->cellX == nx && comp->cellZ == nz)
        return;
    // The component may not be where the old position says (placed before a
    // teleport): then it leaves the cell it was recorded in.
    if (comp->cellX >= 0)
        RemoveFromCell(comp, comp->cellX, comp->cellZ);
    if (newInside)
        mGrid[nx + kSocialGridSize * nz].push_back(comp);
    comp->cellX = newInside ? nx : -1;
    comp->cellZ = newInside ? nz : -1;
}

void SocialManager::InitPostWorldLoad()
{
    // A sector's box is the box of the entities inside it.
    VintraMath::Vec4 lo(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    for (const Sector& sector : GetSectorSystem().sectors) {
        for (RenID member : sector.members) {
            if (const VintraMath::Vec4* p = RenGetPosition(member)) {
                lo = VintraMath::Vec4(std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z), 1.0f);
                hi = VintraMath::Vec4(std::max(hi.x, p->x), std::max(hi.y, p->y), std::max(hi.z, p->z), 1.0f);
            }
        }
    }
    if (lo.x <= hi.x) {
        const float m = kSocialWorldMargin;
        lo = VintraMath::Vec4(lo.x - m, lo.y - m, lo.z - m, 1.0f);
        hi = VintraMath::Vec4(hi.x + m, hi.y + m, hi.z + m, 1.0f);
    }
    SetWorldBounds(lo, hi);
}

// Free functions

RenID SocialGetRecentAttackerOf(RenID ren)
{
    const SocialComp* comp = gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr;
    return comp ? comp->GetRecentAttacker() : 0;
}

SocialComp* SocialGetTheMostRecentlyAttacked(SocialComp* a, SocialComp* b)
{
    const bool aCounts = a && a->GetRecentAttacker() != 0;
    const bool bCounts = b && b->GetRecentAttacker() != 0;
    if (aCounts && (!bCounts || a->lastAttackTime > b->lastAttackTime))
        return a;
    return bCounts ? b : nullptr;
}

void SocialPassOnAttacker(RenID first, RenID second)
{
    SocialComp* a = gpSocialManager ? gpSocialManager->GetSocialComp(first) : nullptr;
    SocialComp* b = gpSocialManager ? gpSocialManager->GetSocialComp(second) : nullptr;
    if (!a || !b)
        return;
    const SocialComp* recent = SocialGetTheMostRecentlyAttacked(a, b);
    if (recent == a)
        b->PassOnRecentAttacker(*a);
    else if (recent == b)
        a->PassOnRecentAttacker(*b);
}

RenID SocialGetTheMostRecentAttackerOf(RenID victim, RenID attacker)
{
    if (!gpSocialManager)
        return 0;
    const SocialComp* comp = SocialGetTheMostRecentlyAttacked(gpSocialManager->GetSocialComp(victim),
                                                              gpSocialManager->GetSocialComp(attacker));
    return comp ? comp->GetRecentAttacker() : 0;
}

} // namespace Morvek

namespace Morvek {

bool SocialPassesFilter(RenID user, RenID target, uint32_t flags)
{
    if (flags == 0)
        return true;
    if (gpSocialManager == nullptr)
        return false;
    SocialRelationInfo info;
    gpSocialManager->GetRelationInfo(user, target, info);
    if (info.known) {
        if ((flags & eSocialFlagsSelf) && info.sameRen)
            return true;
        // A filter that names neither allies nor enemies takes every Ren of known standing.
        if (!(flags & (eSocialFlagsAlly | eSocialFlagsEnemy)))
            return true;
        if ((flags & eSocialFlagsAlly) && info.allied && !info.sameRen)
            return true;
        if ((flags & eSocialFlagsEnemy) && info.hostile)
            return true;
        if ((flags & eSocialFlagsNeutral) && info.neutral)
            return true;
    }
    const SocialComp* comp = gpSocialManager->GetSocialComp(target);
    if (comp == nullptr)
        return false;
    if ((flags & eSocialFlagsObject) && (comp->socialFlags & eSocialFlagsObject))
        return true;
    return (flags & eSocialFlagsCorpse) && (comp->socialFlags & eSocialFlagsCorpse);
}

void BindSocialServices()
{
    QuorvaneServices& services = GetQuorvaneServices();
    services.faction = [](RenID ren) {
        const SocialComp* comp = gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr;
        return comp ? int(comp->faction) : -1;
    };
    services.factionDamageFactor = [](int attacker, int victim) {
        return gpSocialManager ? gpSocialManager->GetFactionDamageMultiplier(attacker, victim) : 1.0f;
    };
    services.relation = [](RenID from, RenID to) {
        return gpSocialManager ? gpSocialManager->GetRelation(from, to) : kRelationNeutral;
    };
    services.lastAttacker = SocialGetRecentAttackerOf;
    services.setLastAttacker = [](RenID victim, RenID attacker, int kind) {
        if (SocialComp* comp = gpSocialManager ? gpSocialManager->GetSocialComp(victim) : nullptr)
            comp->SetLastAttacker(attacker, uint32_t(kind));
    };
    services.passesSocialFilter = [](RenID user, RenID target, int flags) {
        return SocialPassesFilter(user, target, uint32_t(flags));
    };
    GetGameCompHooks().recentAttackerOf = SocialGetRecentAttackerOf;
    AttackerCollisionListener::SetHandoff(SocialPassOnAttacker);
}

} // namespace Morvek
