// Morvek::CoverPointManager: owns every cover point component, validates
// them after the world loads, keeps them up each frame and chooses the cover
// an AI should take against a target.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/locomotion/CoverPointComp.h"

#include <cstdint>

namespace Morvek {

template <>
struct SortedCompOwner<CoverPointComp> {
    static RenID Get(const CoverPointComp* comp) { return comp->owner; }
};

class CoverPointManager {
public:
    static constexpr int kQueryCacheEntries = 4;
    static constexpr int kSearchMaximum = 256;

    CoverPointManager();
    virtual ~CoverPointManager();  // every component goes

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();     // validates every cover
    virtual void DestroyComp(RenID ren);  // the Ren's cover point goes with it
    virtual void DestroyAllComps();       // world unload

    CoverPointComp* GetOrCreateCoverPointComp(RenID owner, bool hidden);  // null for a stale Ren
    CoverPointComp* GetCoverPointComp(RenID owner) { return comps.find(owner); }
    void DestroyCoverPointComp(RenID owner);
    size_t Count() const { return comps.size(); }

    // Covers whose owner lies within the radius, in list order, at most `maximum`.
    int FindCoverPointsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<CoverPointComp>& results,
                                int maximum) const;

    // The cover point Ren chosen for the query, or 0. status: 1 chosen or settled, 2 sight tests pending, 0 none.
    RenID FindBestCover(const CoverQuery& query, RenID currentCover, int* status);
    // The same, answered from this frame's earlier result of an equal query.
    RenID FindBestCoverCached(const CoverQuery& query, RenID currentCover, int* status);
    void ResetQueryCache();

    bool debugSwitch = false;
    bool sightCallerFlag = false;  // stored with every sight test a search makes

private:
    struct CacheEntry {
        CoverQuery query{kNoRen, kNoRen};
        RenID result = kNoRen;
        float time = -1.0f;
        int status = 0;
    };
    // A score (lower is better; FLT_MAX unusable) and the cover's sight status.
    float ScoreCover(CoverPointComp* cover, float best, const CoverQuery& query, float targetDistanceSq, int* status);
    bool Matches(const CoverPointComp& cover, const CoverQuery& query) const;  // flags, group, reservation

    SortedCompPtrList<CoverPointComp> comps;
    CacheEntry cache[kQueryCacheEntries];
};

extern CoverPointManager* gpCoverPointManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
