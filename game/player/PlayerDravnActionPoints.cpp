// The player's own cover points: scattered on the navigation graph near the
// enemies round the player, kept while they face the player from between 3
// and 45 units, and offered to the AI's cover behaviour.
#include "game/player/PlayerDravn.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kAlwaysFlaggedCoverAttrib = 0x2FD9EA15;   // boolean of the enemy's actor data
constexpr float kEnemySearchRadius = 50.0f;
constexpr int kEnemySearchMaximum = 24;
// Both limits are squared so that they compare directly with ActionPointDistSq and dSq, with no
// square root.
constexpr float kPointNearSq = 9.0f;       // 3 units
constexpr float kPointFarSq = 2025.0f;     // 45 units
constexpr uint32_t kCandidateCastFilter = 0x11BF;
constexpr uint32_t kCandidateCastFlags = 0x8000;
constexpr float kCandidateCastRadius = 0.25f;

float ActionPointDistSq(const Vec4& a, const Vec4& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A kept point: live and in the world, on a node that is not disabled,
// between 3 and 45 units from the eye and facing it. dSq: its distance.
bool ActionPointStillGood(const PlayerDravn::AutomaticActionPoints::CreatedActionPoint& point, const Vec4& eye,
                          float& dSq)
{
    if (point.ren == kNoRen || !RenIsInWorld(point.ren))
        return false;
    // The handle is resolved afresh on each check, so a point whose node no longer resolves fails
    // here. Without a nav manager every point fails, and Update then destroys them all.
    const NavComp* node = gpNavManager ? gpNavManager->GetNavCompFromHandle(point.node) : nullptr;
    if (!node || (node->flags & kDisabled_Mask))
        return false;
    const LocationComp* location = RenGetMatrix(point.ren);
    if (!location)
        return false;
    const float(&m)[4][4] = location->matrix.m;
    const float dx = eye.x - m[3][0], dy = eye.y - m[3][1], dz = eye.z - m[3][2];
    dSq = dx * dx + dy * dy + dz * dz;
    // Both limits are exclusive, and the negated form also rejects a NaN distance.
    if (!(dSq > kPointNearSq && dSq < kPointFarSq))
        return false;
    // The offset to the eye is projected on the point's own axes, rows 0 to 2 of its matrix; row 3
    // is its position.
    const float side = dx * m[0][0] + dy * m[0][1] + dz * m[0][2];
    const float up = dx * m[1][0] + dy * m[1][1] + dz * m[1][2];
    const float forward = dx * m[2][0] + dy * m[2][1] + dz * m[2][2];
    // The eye must lie in front, within about 37 degrees sideways and 45 degrees up or down. With
    // forward 10, a side offset of 7 passes (9.1) and one of 8 fails (10.4).
    return forward > std::max(1.3f * std::fabs(side), std::fabs(up));
}

// Swaps the last entry into the gap, so the order of the list is not kept and index i then names
// an entry not yet looked at. The ren is destroyed first because the overwrite loses its ID.
void RemoveActionPointAt(std::vector<PlayerDravn::AutomaticActionPoints::CreatedActionPoint>& points, size_t i)
{
    RenDestroy(points[i].ren);
    points[i] = points.back();
    points.pop_back();
}

} // namespace

// Prunes the kept points, then settles the candidate in flight, then may queue a new one. A
// candidate thus needs at least two calls to become a point: one queues its cast, a later one
// reads the result.
void PlayerDravn::AutomaticActionPoints::Update(RenID player)
{
    if (!RenIsInWorld(player))
        return;
    const Vec4 p = RenGetPositionOrOrigin(player);
    const Vec4 eye(p.x, p.y + 1.0f, p.z, 1.0f);

    // The walk: a removed entry's place takes the last one, which is looked
    // at next.
    size_t farthest = mPoints.size();
    float farthestSq = -1.0f;
    for (size_t i = 0; i < mPoints.size();) {
        float dSq = 0.0f;
        if (!ActionPointStillGood(mPoints[i], eye, dSq)) {
            RemoveActionPointAt(mPoints, i);
            continue;
        }
        // Removals happen only at i or beyond, so an index stored here stays right for the rest of
        // the walk.
        if (dSq > farthestSq) {
            farthestSq = dSq;
            farthest = i;
        }
        ++i;
    }
    // A full list gives up its farthest point even though that point is still good, which makes
    // room for a fresh one. The index test fails only when the walk kept nothing.
    if (mPoints.size() >= kMaxPoints && farthest < mPoints.size())
        RemoveActionPointAt(mPoints, farthest);

    // The candidate whose cast was queued earlier: a clear line makes the point.
    if (CollisionSystem::IsQueryValid(&mPendingCast)) {
        CollisionSystem::DeferredResult result;
        // At most one candidate is in flight: one whose cast has not run yet
        // keeps its query, and no other is chosen meanwhile.
        if (!CollisionSystem::FetchQueryResult(&mPendingCast, CollisionSystem::kDeferredSphere, &result))
            return;
        // The handle is cleared whether the line was clear or blocked, since a valid one would
        // keep later calls from choosing another candidate.
        mPendingCast = CollisionSystem::QueryHandle();
        if (!result.hit) {
            if (Ren* ren = RenCreate(nullptr, 0)) {
                const RenID id = ren->renID;
                if (gpLocationManager)
                    gpLocationManager->GetOrCreateLocationComp(id);
                RenRecordSetPosition(ren, mCandidatePos);
                // Degrees measured from +z towards +x, so that the new point faces the eye as it
                // is now, not as it was when the cast was queued. An eye 10 units along +x gives
                // 90.
                const float heading = std::atan2(eye.x - mCandidatePos.x, eye.z - mCandidatePos.z) * 57.295776f;
                RenRecordSetHeading(ren, Vec4(0, 1, 0, 0), heading);
                uint32_t type = COVER_POINT_FLY;
                bool flagged = true;
                if (!mCandidateFlying && !mCandidateFixedType) {
                    const float r = VintraMath::RandomFloat() + 1.0f;
                    // Splits the draw in two: 0.3 gives int(0.599999) = 0 and a standing point,
                    // 0.8 gives int(1.599999) = 1 and a ducking one.
                    if (int((r - 1.0f) * 2.0f - 1e-6f) == 0) {
                        type = COVER_POINT_STANDING | COVER_POINT_ACTION;
                    } else {
                        type = COVER_POINT_DUCK | COVER_POINT_ACTION;
                        flagged = false;
                    }
                } else if (!mCandidateFlying) {
                    type = COVER_POINT_STANDING | COVER_POINT_ACTION;
                }
                if (CoverPointComp* cover = gpCoverPointManager ? gpCoverPointManager->GetOrCreateCoverPointComp(id, flagged)
                                                                : nullptr) {
                    // Replaces just the bits under kCoverFlagBits; the component's other flags
                    // survive.
                    cover->flags = (cover->flags & ~kCoverFlagBits) | type;
                    cover->ValidateCover();
                }
                // The point is recorded even when no cover component was obtained, so the walk
                // above still governs its ren and destroys it in the end.
                mPoints.push_back({id, mCandidateNode});
            }
        }
    }
    if (mPoints.size() >= kMaxPoints)
        return;

    // A new candidate near one enemy drawn from those round the eye.
    if (!gpAIManager)
        return;
    static CompsInRadius<AIComp> around;
    const int count = gpAIManager->GetAIsInRadius(eye, kEnemySearchRadius, around, kEnemySearchMaximum);
    if (count <= 0)
        return;
    const float pick = VintraMath::RandomFloat() + 1.0f;
    // With 4 enemies, a draw of 0.6 gives int(2.399999) = 2. The clamp keeps the index valid at
    // the ends of the range.
    const int index = std::clamp(int((pick - 1.0f) * float(count) - 1e-6f), 0, count - 1);
    const AIComp* enemy = around.comps[index];
    Vec4 q = RenGetPositionOrOrigin(enemy->renID);
    // The candidate fields may be overwritten here because no cast is in flight at this point; the
    // branch that reads them runs only for a valid query.
    mCandidateFlying = false;
    mCandidateFixedType = false;
    float searchRadius = 5.0f, spread = 15.0f;
    int32_t nodeFilter = 1011;
    if (enemy->IsFlying()) {
        mCandidateFlying = true;
        q.y += VintraMath::RandomFloatSigned() * 6.0f + 2.0f;   // a lift between -4 and 8
        searchRadius = 15.0f;
        nodeFilter = 1009;
        spread = 35.0f;
    }
    // This fixes the type to standing for a ground candidate. A flying one becomes COVER_POINT_FLY
    // whatever this says.
    if (RenAttribGetBoolean(enemy->renID, kAlwaysFlaggedCoverAttrib))
        mCandidateFixedType = true;
    q.x += VintraMath::RandomFloatSigned() * spread;
    q.z += VintraMath::RandomFloatSigned() * spread;

    if (!gpNavManager)
        return;
    Vec4 c;
    const NavComp* node = gpNavManager->FindClosestNavComp(&c, q, searchRadius, nodeFilter, 0.5f, nullptr, true);
    if (!node)
        return;
    // A ground candidate is set on the bottom of its node: a centre at 2.0 with half height 1.5
    // gives 0.5. A flying one keeps the height the search returned.
    if (!mCandidateFlying)
        c.y = node->position.y - node->halfHeight;
    for (const CreatedActionPoint& point : mPoints) {
        const Vec4* at = RenGetPosition(point.ren);
        if (at && ActionPointDistSq(*at, c) < kPointNearSq)
            return;
    }
    // A point this near would fail ActionPointStillGood. The far limit is not tested here, so a
    // point made beyond it goes at the next walk.
    if (ActionPointDistSq(c, eye) <= kPointNearSq)
        return;
    mCandidatePos = Vec4(c.x, c.y, c.z, 1.0f);
    mCandidateNode = gpNavManager->GetHandleFromNavComp(node);
    if (!CollisionSystem::GetWorld())
        return;
    MorvekPhysics::CastInput input;
    // The cast ends 1 unit above the point, the same lift the eye has over the player's position.
    const float from[4] = {eye.x, eye.y, eye.z, 1.0f}, to[4] = {c.x, c.y + 1.0f, c.z, 1.0f};
    input.SetupInput(from, to, nullptr, kCandidateCastFilter, kCandidateCastFlags, false, "Update");
    mPendingCast = CollisionSystem::QueueSphereCast(input, kCandidateCastRadius, "Update");
}

// Puts in out the nearest point to the AI with clear sight, or kNoRen. Returns true when a point
// still awaiting its sight result is nearer than that one, so out can hold a usable point even
// then. Clear at squared distance 100 and pending at 64 gives true; pending at 144 gives false.
bool PlayerDravn::FindActionPointForAI(const AIComp& ai, float maxDistance, RenID& out) const
{
    out = kNoRen;
    Vec4 s = RenGetPositionOrOrigin(mOwner);
    const bool flying = ai.IsFlying();
    if (flying)
        s.y += 5.0f;
    const float maxSq = maxDistance * maxDistance;
    const Vec4 a = RenGetPositionOrOrigin(ai.renID);
    RenID best = kNoRen;
    float bestSq = FLT_MAX, otherSq = FLT_MAX;
    const CoverQuery offsets(ai.renID, mOwner);
    for (const AutomaticActionPoints::CreatedActionPoint& point : mActionPoints.mPoints) {
        CoverPointComp* cover = gpCoverPointManager ? gpCoverPointManager->GetCoverPointComp(point.ren) : nullptr;
        if (!cover)
            continue;
        // A point reserved by this same AI stays eligible.
        if (cover->reservedBy != kNoRen && cover->reservedBy != ai.renID)
            continue;
        if (!cover->IsAvailableFor(ai.renID))
            continue;
        // Flying AIs take only points whose cover flags are exactly COVER_POINT_FLY, and the
        // others take only the rest.
        if ((cover->CoverFlags() == COVER_POINT_FLY) != flying)
            continue;
        const Vec4 c = RenGetPositionOrOrigin(point.ren);
        // Range is measured from the player, raised 5 units for a flying AI, while the choice
        // below goes by distance from the AI.
        if (!(maxSq > ActionPointDistSq(s, c)))
            continue;
        const float d = ActionPointDistSq(a, c);
        // Points no nearer than the best so far are not rated. Skipping a pending one here cannot
        // change the return value, as it would not be nearer than the best.
        if (!(bestSq > d))
            continue;
        const int rating = cover->EvaluateFor(ai.renID, mOwner, offsets.leftPeekOffset, offsets.rightPeekOffset,
                                              cover->CoverFlags(), false, false);
        if (rating == kCoverSightClear) {
            best = point.ren;
            bestSq = d;
        } else if (rating == kCoverSightPending) {
            otherSq = std::min(otherSq, d);
        }
    }
    out = best;
    // With no candidates at all both values are still FLT_MAX, so the result is false.
    return bestSq > otherSq;
}

} // namespace Morvek
