/*
 * Keeps the cover components by owner and picks the best one for an AI's query.
 * FindBestCoverCached answers repeated queries within one game time and otherwise calls
 * FindBestCover, which gathers covers by radius and ranks them through ScoreCover. Scores are
 * squared distances from the AI, lower being better. Sight tests are queued and may still be
 * running, so a search can report pending and needs asking again later.
 */
#include "game/locomotion/CoverPointManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/Vec3Ops.h"

#include <cfloat>
#include <memory>

namespace Morvek {

using VintraMath::Vec4;

CoverPointManager* gpCoverPointManager = nullptr;

namespace {

constexpr float kTargetTooNearSq = 36.0f;  // a cover must be at least 6 from the target
constexpr float kAITooNearSq = 20.0f;      // an AI this near its target takes no cover
// Never below a running best, so a refused cover cannot win a comparison.
constexpr float kUnusable = FLT_MAX;

} // namespace

CoverPointManager::CoverPointManager() = default;

CoverPointManager::~CoverPointManager()
{
    DestroyAllComps();
}

CoverPointComp* CoverPointManager::GetOrCreateCoverPointComp(RenID owner, bool hidden)
{
    // An existing component is returned as it is; the hidden argument counts only on creation.
    if (CoverPointComp* comp = comps.find(owner))
        return comp;
    if (!RenIsValid(owner))
        return nullptr;
    auto* comp = new CoverPointComp(owner, hidden);
    comps.insert(comp);
    return comp;
}

void CoverPointManager::DestroyCoverPointComp(RenID owner)
{
    CoverPointComp* comp = comps.find(owner);
    if (!comp)
        return;
    comps.erase(comp);
    // The query handles live in the component, so they are cancelled while it still exists.
    for (CoverSightSlot& slot : comp->sight)
        CollisionSystem::CancelQuery(&slot.query);
    delete comp;
}

void CoverPointManager::DestroyComp(RenID ren)
{
    DestroyCoverPointComp(ren);
}

void CoverPointManager::DestroyAllComps()
{
    // Each call erases one component, so the loop reads the size afresh and takes the last one.
    while (!comps.empty())
        DestroyCoverPointComp(comps[comps.size() - 1]->owner);
    ResetQueryCache();
}

void CoverPointManager::ThinkAll()
{
    for (size_t i = 0; i < comps.size(); ++i)
        comps[i]->Think();
}

void CoverPointManager::InitPostWorldLoad()
{
    // Validation casts rays and looks up navigation nodes, so both the collision and the nodes
    // must be in place by now.
    for (size_t i = 0; i < comps.size(); ++i)
        comps[i]->ValidateCover();
}

int CoverPointManager::FindCoverPointsInRadius(const Vec4& centre, float radius,
                                               CompsInRadius<CoverPointComp>& results, int maximum) const
{
    return GetAllInRadiusLocal(SortedCompBegin(comps), SortedCompEnd(comps), centre, radius, results, maximum);
}

void CoverPointManager::ResetQueryCache()
{
    for (CacheEntry& entry : cache) {
        entry.result = kNoRen;
        // A time of -1 matches no game time from zero up, so the entry counts as free.
        entry.time = -1.0f;
        entry.status = 0;
    }
}

bool CoverPointManager::Matches(const CoverPointComp& cover, const CoverQuery& query) const
{
    // Required and forbidden flags of 0 exclude nothing, but a query group of 0 matches only
    // covers without a group. Cover flags 0x05 pass with 0x04 required and 0x08 forbidden.
    const uint32_t own = cover.CoverFlags();
    return cover.IsEnabled() && !cover.IsHidden() && (own & query.requiredFlags) == query.requiredFlags &&
           (own & query.forbiddenFlags) == 0 && (query.group == kCoverAnyGroup || query.group == cover.group) &&
           !cover.IsReservedByOther(query.ai);
}

// Checks run from cheap to costly, with the sight test last. d2 is the squared distance from
// target to cover. A cover refused before the sight test leaves status at 1, which here means
// settled, not seen.
float CoverPointManager::ScoreCover(CoverPointComp* cover, float best, const CoverQuery& query, float d2, int* status)
{
    *status = 1;
    if (!cover || !Matches(*cover, query))
        return kUnusable;
    if (!(d2 > kTargetTooNearSq && d2 < query.maximumDistance * query.maximumDistance))
        return kUnusable;
    const LocationComp* location = RenGetMatrix(cover->owner);
    if (!location)
        return kUnusable;
    const Vec4& position = location->Position();
    const Vec4& forward = *reinterpret_cast<const Vec4*>(location->matrix.m[2]);
    // The cover's forward axis must point towards the target, so that its wall stands between
    // them.
    if (!(Dot3(Normalised(Sub3(query.targetPosition, position)), forward) > query.minimumFacing))
        return kUnusable;
    float score = DistanceSq3(query.aiPosition, position);
    // The AI must be nearer to the cover than the target is.
    if (!(score < d2))
        return kUnusable;
    const uint32_t own = cover->CoverFlags();
    // Added after the nearness test, so it affects ranking only. With the default penalty an
    // action cover 5 away scores 25 + 64 = 89 and loses to a plain one 9 away at 81.
    if ((own & COVER_POINT_ACTION) && (own & (COVER_POINT_STANDING | COVER_POINT_DUCK)))
        score += query.actionPenalty;
    // Only a cover that would beat the best so far goes on to the availability, reach and sight
    // tests.
    if (!(score < best) || !cover->IsAvailableFor(query.ai))
        return kUnusable;
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(query.ai) : nullptr) {
        if (!ai->perception.IsPositionReachable(query.ai, query.targetPosition, gEngineGameTime))
            return kUnusable;
    }
    *status = cover->EvaluateFor(query.ai, query.target, query.leftPeekOffset, query.rightPeekOffset, own,
                                 sightCallerFlag, false);
    // A pending cover does not win yet; its status lets the search report that the answer may
    // change.
    return *status == kCoverSightClear ? score : kUnusable;
}

RenID CoverPointManager::FindBestCover(const CoverQuery& query, RenID currentCover, int* statusOut)
{
    int ignored = 0;
    int& status = statusOut ? *statusOut : ignored;
    status = 1;
    auto found = std::make_unique<CompsInRadius<CoverPointComp>>();
    if (!RenIsAlive(query.target) || (query.requiredFlags & COVER_POINT_AMBUSH)) {
        // The nearest matching cover around the AI, with no sight or availability test.
        if (!RenIsAlive(query.ai)) {
            status = 0;
            return kNoRen;
        }
        const int n = FindCoverPointsInRadius(query.aiPosition, query.maximumDistance, *found, kSearchMaximum);
        const CoverPointComp* nearest = nullptr;
        float nearestSq = FLT_MAX;
        for (int i = 0; i < n; ++i) {
            if (Matches(*found->comps[i], query) && found->distSq[i].x < nearestSq) {
                nearestSq = found->distSq[i].x;
                nearest = found->comps[i];
            }
        }
        status = nearest ? 1 : 0;
        return nearest ? nearest->owner : kNoRen;
    }
    if (!gpAIManager || !gpAIManager->GetAIComp(query.ai))
        return kNoRen;
    // The limit is squared, so this is a distance of about 4.47.
    if (DistanceSq3(query.aiPosition, query.targetPosition) < kAITooNearSq) {
        status = 0;
        return kNoRen;
    }
    // The starting best doubles as the score limit: at a maximum distance of 100 a score must be
    // below 10000.
    float best = query.maximumDistance * query.maximumDistance;
    RenID result = kNoRen;
    bool pending = false;
    auto targetDistanceSq = [&query](const CoverPointComp& cover) {
        const Vec4* at = RenGetPosition(cover.owner);
        // A cover without a position gets 0, which ScoreCover refuses as too near the target.
        return at ? DistanceSq3(query.targetPosition, *at) : 0.0f;
    };
    // The current cover is tried first and kept if it still scores, even when a nearer one exists,
    // so the AI does not hop between covers.
    if (CoverPointComp* current = currentCover != kNoRen ? comps.find(currentCover) : nullptr) {
        int s = 0;
        const float score = ScoreCover(current, best, query, targetDistanceSq(*current), &s);
        if (score < best) {
            best = score;
            result = current->owner;
            if (s == 1)
                return result;
        }
        pending = pending || s == kCoverSightPending;
    }
    const Vec4 middle((query.aiPosition.x + query.targetPosition.x) * 0.5f,
                      (query.aiPosition.y + query.targetPosition.y) * 0.5f,
                      (query.aiPosition.z + query.targetPosition.z) * 0.5f, 1.0f);
    // Searches around the midpoint with half the maximum distance, which favours covers between
    // the two.
    const int n = FindCoverPointsInRadius(middle, query.maximumDistance * 0.5f, *found, kSearchMaximum);
    for (int i = 0; i < n; ++i) {
        // The results hold const pointers, but scoring updates the cover's sight slots.
        CoverPointComp* cover = const_cast<CoverPointComp*>(found->comps[i]);
        int s = 0;
        const float score = ScoreCover(cover, best, query, targetDistanceSq(*cover), &s);
        if (score < best) {
            best = score;
            result = cover->owner;
        }
        pending = pending || s == kCoverSightPending;
    }
    // Pending can come with a valid result: a clear cover was found while a better-scoring one
    // still waits for its ray.
    status = pending ? kCoverSightPending : 1;
    return result;
}

RenID CoverPointManager::FindBestCoverCached(const CoverQuery& query, RenID currentCover, int* status)
{
    const float now = gEngineGameTime;
    for (const CacheEntry& entry : cache) {
        if (entry.time == now && entry.query.SameAs(query)) {
            if (status)
                *status = entry.status;
            return entry.result;
        }
    }
    int found = 0;
    const RenID result = FindBestCover(query, currentCover, &found);
    if (status)
        *status = found;
    // Overwrites an entry from another time. If every entry is from now, the result is returned
    // without being stored.
    for (CacheEntry& entry : cache) {
        if (entry.time != now) {
            entry.query = query;
            entry.result = result;
            entry.status = found;
            entry.time = now;
            break;
        }
    }
    return result;
}

} // namespace Morvek
