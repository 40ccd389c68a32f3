// The census of the enemies around the player that the AI reads to share out
// its attacks, and the controller's answers to its membership questions.
#include "game/player/PlayerDravn.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/QVCameraController.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/player/PlayerManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/NavManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// Attributes the actor data names.
constexpr uint32_t kTakesPartInTaunting = 0x788B6749;   // boolean
constexpr uint32_t kTauntRange = 0x877A0ED2;            // float
constexpr uint32_t kMayGetAutomaticPayoff = 0xF0D240EC;   // boolean, on a hit target
constexpr uint32_t kPayoffClearRadius = 0x0E91F686;       // float: no other living character within it
constexpr uint32_t kDefaultPayoffKind = 0xDFF8A090;       // integer
constexpr int kPayoffThrownVoiceEvent = 18;               // "PayoffThrown"
constexpr float kCensusRefresh = 0.25f;
constexpr float kCensusRadius = 40.0f;
constexpr int kCensusMaxAIs = 128;
constexpr int32_t kCensusNodeFilter = 0x3E1;

float CensusNorm(float x)
{
    const float y = std::fmod(x, 360.0f) + 360.0f;
    return y - 360.0f * std::trunc(y * 0.0027777778f);
}

struct CensusEntry {
    RenID ren;
    float distSq;
};

// The usual two-index partition: entries below the limit first; the count of them.
int PartitionBelow(CensusEntry* entries, int count, float limit)
{
    int left = 0, right = count - 1;
    while (true) {
        while (left <= right && entries[left].distSq < limit)
            ++left;
        while (left <= right && !(entries[right].distSq < limit))
            --right;
        if (left >= right)
            return left;
        std::swap(entries[left], entries[right]);
    }
}

template <uint32_t N>
bool RingHolds(const JOVFixedSizeVector<PlayerDravn::EnemyTargetingSelfData, N>& ring, RenID ren)
{
    return std::any_of(ring.begin(), ring.end(), [ren](const PlayerDravn::EnemyTargetingSelfData& e) { return e.ren == ren; });
}

} // namespace

// The gaps to the previous and next entries of a ring, in degrees.
template <uint32_t N>
bool GetDegFromOtherTaunters(const JOVFixedSizeVector<PlayerDravn::EnemyTargetingSelfData, N>& ring, RenID enemy,
                             float& before, float& after)
{
    const int n = int(ring.size());
    for (int i = 0; i < n; ++i) {
        if (ring[i].ren != enemy)
            continue;
        const float own = ring[i].angle;
        const float prev = ring[i == 0 ? n - 1 : i - 1].angle, next = ring[i == n - 1 ? 0 : i + 1].angle;
        before = CensusNorm(prev - own);
        after = CensusNorm(own - next);
        return true;
    }
    return false;
}

void PlayerDravn::MakeEnemyTargetingSelfData(EnemyTargetingSelfData& out, RenID enemy, const Vec4& p, const Vec4& f)
{
    out.ren = enemy;
    const Vec4* e = RenGetPosition(enemy);
    const float d[3] = {e ? e->x - p.x : 0.0f, e ? e->y - p.y : 0.0f, e ? e->z - p.z : 0.0f};
    out.angle = CensusNorm(VintraMath::Vec3SignedAngleXZ(d, &f.x) * 57.295776f);
}

void PlayerDravn::UpdateNearbyEnemies()
{
    const float now = gEngineGameTime;
    if (!mTauntRefreshTimer.IsDone(now))
        return;
    mTauntRefreshTimer.Start(kCensusRefresh, now);
    mClosestTaunter.clear();
    mNearTaunters.clear();
    mFarTaunters.clear();
    mPreferredShooters.clear();
    const Vec4* position = RenGetPosition(mOwner);
    if (!position || !mWorldMatrix || !gpAIManager)
        return;
    const Vec4 p = *position;
    const Vec4 f(mWorldMatrix->m[2][0], mWorldMatrix->m[2][1], mWorldMatrix->m[2][2], 0.0f);
    if (!gpNavManager || !gpNavManager->GetNavCompOfRen(nullptr, mOwner, 5.0f, kCensusNodeFilter, 0.5f, nullptr))
        return;
    static CompsInRadius<AIComp> around;
    const int n = gpAIManager->GetAIsInRadius(p, kCensusRadius, around, kCensusMaxAIs);
    CensusEntry melee[kCensusMaxAIs], shooters[kCensusMaxAIs];
    int meleeCount = 0, shooterCount = 0;
    for (int i = 0; i < n; ++i) {
        const AIComp* ai = around.comps[i];
        const RenID ren = ai->renID;
        const float d2 = around.distSq[i].x;
        const Ren* record = RenGetRecord(ren);
        if (!record || !(record->flags & kRenFlagInWorld))
            continue;
        if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr)
            if (!(game->GetHealth() > 0.0f))
                continue;
        if (ai->target != mOwner || ai->perception.IsTargetOutOfReach(ai->renID, mOwner, gEngineGameTime))
            continue;
        if (const EventComp* events = EventsOf(ren); events && (events->IsOutOfControl() || events->IsDoingHitReaction()))
            continue;
        if (!gpSocialManager || !gpSocialManager->IsEnemy(ren, mOwner))
            continue;
        const float range = RenAttribGetFloat(ren, kTauntRange);
        if (ai->weapons.HasMeleeWeapon() && RenAttribGetBoolean(ren, kTakesPartInTaunting) && range * range > d2)
            melee[meleeCount++] = {ren, d2};
        if (ai->perception.IsTargetVisible() && ai->weapons.HasRangedWeapon())
            shooters[shooterCount++] = {ren, d2};
    }
    std::stable_sort(melee, melee + meleeCount, [](const CensusEntry& a, const CensusEntry& b) { return a.distSq < b.distSq; });
    if (meleeCount > 0) {
        EnemyTargetingSelfData entry;
        MakeEnemyTargetingSelfData(entry, melee[0].ren, p, f);
        mClosestTaunter.push_back(entry);
        // Every refresh, also when the same enemy stays the closest.
        if (AIComp* ai = gpAIManager->GetAIComp(melee[0].ren); ai && ai->brain)
            ai->brain->HandleEvent(NameCrc("SelectedAsMeleeAttacker"), nullptr);
    }
    for (int i = 1; i < meleeCount && i <= 8; ++i) {
        EnemyTargetingSelfData entry;
        MakeEnemyTargetingSelfData(entry, melee[i].ren, p, f);
        if (i <= 3)
            mNearTaunters.push_back(entry);
        else
            mFarTaunters.push_back(entry);
    }
    const auto byAngle = [](const EnemyTargetingSelfData& a, const EnemyTargetingSelfData& b) { return a.angle < b.angle; };
    std::sort(mNearTaunters.begin(), mNearTaunters.end(), byAngle);
    std::sort(mFarTaunters.begin(), mFarTaunters.end(), byAngle);
    // Bands of 12, 24 and 48 units, nearest first.
    const int closer = PartitionBelow(shooters, shooterCount, 576.0f);
    PartitionBelow(shooters, closer, 144.0f);
    PartitionBelow(shooters + closer, shooterCount - closer, 2304.0f);
    for (int i = 0; i < shooterCount && i < 8; ++i)
        mPreferredShooters.push_back(shooters[i].ren);
}

void PlayerDravn::GetDegFromOtherTaunters(RenID enemy, float& before, float& after) const
{
    before = after = 180.0f;
    if (!Morvek::GetDegFromOtherTaunters<3>(mNearTaunters, enemy, before, after))
        Morvek::GetDegFromOtherTaunters<5>(mFarTaunters, enemy, before, after);
}

bool PlayerDravn::IsNearTaunter(RenID enemy) const { return RingHolds(mNearTaunters, enemy); }
bool PlayerDravn::IsFarTaunter(RenID enemy) const { return RingHolds(mFarTaunters, enemy); }

bool PlayerDravn::IsSelectedMeleeAttacker(RenID enemy) const
{
    return !RenAttribGetBoolean(enemy, kTakesPartInTaunting) || RingHolds(mClosestTaunter, enemy);
}

bool PlayerDravn::IsPreferredShooter(RenID enemy) const
{
    return mPreferredShooters.size() <= 7 ||
           std::find(mPreferredShooters.begin(), mPreferredShooters.end(), enemy) != mPreferredShooters.end();
}

void PlayerDravn::NotifyOpenForMeleeCounter()
{
    const Vec4* position = RenGetPosition(mOwner);
    if (!position || !gpAIManager || !WindowOpen(kWindow_OpenForMeleeCounter))
        return;
    static CompsInRadius<AIComp> near;
    const int n = gpAIManager->GetAIsInRadius(*position, 10.0f, near, 20);
    RenID rens[20];
    int count = 0;
    for (int i = 0; i < n && count < 20; ++i)
        rens[count++] = near.comps[i]->renID;
    for (int i = 0; i < count; ++i) {
        AIComp* ai = gpAIManager->GetAIComp(rens[i]);
        if (ai && ai->brain && gpSocialManager && gpSocialManager->IsEnemy(rens[i], mOwner))
            ai->brain->HandleEvent(NameCrc("TargetOpenForMeleeCounter"), nullptr);
    }
}

void PlayerDravn::TryStartPayoffCamera(RenID hit, int32_t kind)
{
    QVCameraController* controller = Engine().CameraController();
    if (!gpPlayerManager || gpPlayerManager->GetPlayerRen(0) != mOwner || hit == 0 || !RenIsValid(hit) || !controller)
        return;
    if (!controller->GetEventCameraState().skipAutomaticPreconditions) {
        if (!RenAttribGetBoolean(hit, kMayGetAutomaticPayoff))
            return;
        const float radius = RenAttribGetFloat(hit, kPayoffClearRadius);
        const Vec4* own = RenGetPosition(mOwner);
        static CompsInRadius<CharacterComp> around;
        const int n = own && gpCharacterManager ? gpCharacterManager->GetCharactersInRadius(*own, 60.0f, around, 21) : 0;
        RenID rens[21];
        float distSq[21];
        int count = 0;
        for (int i = 0; i < n && count < 20; ++i) {
            if (around.comps[i]->owner == mOwner)
                continue;
            rens[count] = around.comps[i]->owner;
            distSq[count++] = around.distSq[i].x;
        }
        for (int i = 0; i < count; ++i) {
            const RenID other = rens[i];
            const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(other) : nullptr;
            if (!game || !(game->GetHealth() > 0.0f) || other == hit)
                continue;
            if (radius * radius > distSq[i])
                return;
            const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(other) : nullptr;
            if (ai && ai->target == mOwner && ai->perception.IsTargetVisible())
                return;
        }
    }
    PayoffCameraRequest request;
    request.target = hit;
    request.kind = kind != 0 ? kind : RenAttribGetInt(hit, kDefaultPayoffKind);
    request.player = this;
    controller->RegisterAutoPayoffRequest(request);
    if (gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(hit, kPayoffThrownVoiceEvent);
}

} // namespace Morvek
