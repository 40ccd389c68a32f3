// Morvek::AIManager: every AI component of the world and the storage of
// their brains; the AI groups that share what they perceive, the perception
// events and who hears them, the AIs' think, move and react passes, radius
// queries over the AIs, and the ability manager's per-frame drive.
#pragma once

#include "engine/base/EngineTime.h"
#include "engine/entity/CompGrid.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/ai/AIComp.h"
#include "game/components/CharacterManager.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Morvek {

// What the target choice reads of an AI: its Ren and the spots near which
// its perception leaves candidates alone (each until its expiry, at most
// eight), at the game time now.
struct AITargetSeeker {
    RenID ren = 0;
    const AIIgnoredSpot* spots = nullptr;
    int spotCount = 0;
    float now = 0.0f;
};

class AIBrain;

constexpr int kAIPoolSize = 20;           // each pool; further elements come from the heap
constexpr int kAIGroupTableSize = 50;

// Perception events the manager passes on (name CRCs).
constexpr uint32_t kPerceptionSelfLosesHealth = 0xA60BFDB4;
constexpr uint32_t kPerceptionSelfSpotsEnemy = 0xB7F991A6;
constexpr uint32_t kPerceptionSelfDies = 0x76E20B2E;
constexpr uint32_t kPerceptionWitnessVurorPowerUsage = 0x8B48D6B6;
constexpr float kWitnessRadius = 25.0f;
constexpr int kWitnessMaxAIs = 32;
constexpr uint32_t kBrainEventInterrupt = 0x6695E7E8;
constexpr uint32_t kConsideredByBossCamAttrib = 0x47171271;   // an AI the boss cameras frame

class AIManager {
public:
    struct AIGroupEntry {
        RenID member = 0;
        uint32_t group = 0;
    };

    AIManager();            // makes the process-wide ability manager when there is none
    virtual ~AIManager();   // DestroyAll

    virtual void ThinkAll(float dt);   // nothing for a step of 0 or during a fade-in; ends with the abilities' update
    virtual void MoveAll(float dt);    // nothing for a step of 0
    virtual void ReactAll();

    // Switches the engine copies in at creation (the distance-suspend switch).
    bool option = false;

    // The entity's AI component (actor load; the actor key is not kept), then its Init.
    virtual void CreateAIComp(RenID ren, uint32_t actorKey) { (void)actorKey, GetOrCreateAIComp(ren); }
    virtual void InitAIComp(RenID ren);   // an AI that is no player gets its movement actions first
    virtual bool HasAIComp(RenID ren) const { return mComps.find(ren) != nullptr; }
    AIComp* GetOrCreateAIComp(RenID ren);   // null for a stale handle
    AIComp* GetAIComp(RenID ren) { return mComps.find(ren); }
    const AIComp* GetAIComp(RenID ren) const { return mComps.find(ren); }
    void DestroyAIComp(RenID ren);          // with its group-table entries
    void DestroyAll();                      // every component and group entry; the abilities cleared
    size_t AICompCount() const { return mComps.size(); }

    AIBrain* CreateBrain(RenID ren);        // from the brain pool
    void FreeBrain(AIBrain* brain);

    // Groups: an AI is in at most one; the table holds 50 entries.
    void SetAIGroup(int group, RenID ren);  // a full table leaves the AI its id but no entry
    void RemoveFromAIGroup(int group, RenID ren);
    void BroadcastToAIGroup(AIComp* ai, RenID source, const VintraMath::Vec4& position, uint32_t eventCrc);
    void BroadcastPerceptionEvent(RenID source, const VintraMath::Vec4& position, uint32_t eventCrc);  // the four events; others reach nobody
    int GroupEntryCount() const { return mGroupCount; }
    const AIGroupEntry& GroupEntry(int i) const { return mGroups[i]; }

    // The AI components in the world within the radius of the centre, at
    // most `maximum`, into result (reset first); the count (0 for a radius
    // not above 0 or a maximum below 1).
    int GetAIsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<AIComp>& result, int maximum) const;
    // Calls fn(AIComp&) for every AI that may lie within radius of centre on
    // the ground plane (a superset: the caller tests the distance), in the
    // list's order, until fn answers false; fn(AIComp&, RenID) is also given
    // the AI's entity, without a read of the component.
    template <class Fn>
    void ForEachAINear(const VintraMath::Vec4& centre, float radius, Fn&& fn) const;
    // The same as the Rens of the components; the sector is not used.
    virtual int GetAIsInRadius(const VintraMath::Vec4& centre, float radius, void* sector, RenID* out, int maximum) const;

    void KillAll(bool includeBosses);       // pooled AIs are never touched
    int RecycleWave(uint32_t waveCrc);      // the list's size afterwards
    void SetAllBrainsDisabled(bool disable, bool sleepActions, bool collisionFlag, bool stopMoveSet);
    bool AreAllBrainsDisabled() const { return mBrainsDisabled; }
    void InterruptAllBrains();
    int CountActiveAIComps() const;

    // Tables every AI shares, which the AI behaviours fill: recently seen
    // entities, the loose objects AIs hold floating and the objects they
    // dropped (each with the game time of the drop; -1 for none). The world
    // going clears them all.
    static constexpr int kRecentEntries = 20;
    static constexpr int kHeldObjects = 25;
    static constexpr int kDroppedObjects = 30;
    struct HeldObject {
        RenID holder = 0;
        RenID object = 0;
    };
    struct DroppedObject {
        RenID object = 0;
        float time = -1.0f;
    };
    RenID recentEntries[kRecentEntries] = {};
    HeldObject heldObjects[kHeldObjects];
    DroppedObject droppedObjects[kDroppedObjects];
    void ClearSharedTables();
    AIComp* GetFirstAIComp(SortedCompPtrIterator<AIComp>& it) const;
    AIComp* GetNextAIComp(SortedCompPtrIterator<AIComp>& it) const;

    virtual void SetupAbilities(RenID) {}  // once the entity's abilities are known
    // True when the entity's AI is leashed to a live tether entity: that entity's position and the leash radius.
    virtual bool GetLeash(RenID ren, VintraMath::Vec4* tetherPosition, float* innerRadius) const;
    // The world is going: every brain runs again, nothing asleep or held.
    virtual void DisableAllBrains(const char* reason) { (void)reason, SetAllBrainsDisabled(false, false, false, false); }

    // The AIs within radius of centre (at most max) that ask the camera to
    // pull back: each one's pull-back value and its steering cursor.
    struct CameraPullBack {
        float value = 0.0f;
        VintraMath::Vec4 cursor;
    };
    virtual int GetCameraPullBacks(const VintraMath::Vec4& centre, float radius, CameraPullBack* out, int max) const
    {
        (void)centre, (void)radius, (void)out, (void)max;
        return 0;
    }
    // The AI's brain hears a named event (a name CRC, no data); nothing without an AI.
    virtual void HandleBrainEvent(RenID ai, uint32_t eventCrc);
    virtual void OnGripped(RenID ai, bool gripped);   // a grip took hold of the AI

    // The AI's target among the enemy characters that are shown or in the
    // world when it has no forced one: the filter scores each (only a score
    // above 0 admits it); the one with the smallest distance per score wins
    // unless one whose character value per distance beats every score. 0
    // for none. The current target is not read.
    template <class FOVFilter>
    static RenID GetBestTarget(const AITargetSeeker& ai, FOVFilter& filter, RenID current);
    // A target is shown or in the world (flag 0x2 or 0x8).
    static bool IsTargetCandidate(const Ren* record)
    {
        return record != nullptr && (record->flags & (kRenFlagVisible | kRenFlagInWorld)) != 0;
    }
    template <class FOVFilter>
    static RenID GetBestTarget(const AIComp& ai, FOVFilter& filter, RenID current)   // its entity and ignored spots
    {
        const AITargetSeeker seeker{ai.renID, ai.perception.IgnoredSpots(), ai.perception.IgnoredSpotCount(),
                                    gEngineGameTime};
        return GetBestTarget(seeker, filter, current);
    }

private:
    // Calls fn on every component, by index, re-reading the size: a
    // component removed by the call on it does not make the walk overrun.
    template <class Fn>
    void ForEach(Fn&& fn);
    void FreeComp(AIComp* comp);

    SortedCompPtrList<AIComp> mComps;
    mutable CompGridIndex mGrid;   // the AIs by place, for the radius searches
    bool mBrainsDisabled = false;
    JOVMemPool<AIComp> mCompPool;
    JOVMemPool<AIBrain> mBrainPool;
    AIGroupEntry mGroups[kAIGroupTableSize];
    int mGroupCount = 0;
};

template <class FOVFilter>
RenID AIManager::GetBestTarget(const AITargetSeeker& ai, FOVFilter& filter, RenID)
{
    const VintraMath::Vec4* centre = RenGetPosition(ai.ren);
    if (centre == nullptr || gpCharacterManager == nullptr)
        return 0;
    // A filter that knows how far a candidate can pass lets the search stay near the AI.
    float reach = FLT_MAX;
    if constexpr (requires { filter.Reach(*centre); })
        reach = filter.Reach(*centre);
    const CompsInRadiusLoan<CharacterComp> found;
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(*centre, ai.ren, reach, 4, *found, 100);
    RenID nearest = 0, valued = 0;
    float nearestRatio = FLT_MAX, valuedValue = 0.0f, bestScore = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CharacterComp& character = *found->comps[i];
        const RenID target = character.owner;
        if (!IsTargetCandidate(RenGetRecord(target)))
            continue;
        const float score = filter(character);
        if (!(score > 0.0f))
            continue;
        // With a choice, candidates within 3.0 of a spot still ignored are left alone.
        if (n > 1) {
            const VintraMath::Vec4* position = RenGetPosition(target);
            bool near = false;
            for (int p = 0; position && p < ai.spotCount && p < 8 && !near; ++p) {
                const AIIgnoredSpot& spot = ai.spots[p];
                if (spot.expiry < ai.now)
                    continue;
                const float dx = position->x - spot.position.x, dy = position->y - spot.position.y,
                            dz = position->z - spot.position.z;
                near = dx * dx + dy * dy + dz * dz < 9.0f;
            }
            if (near)
                continue;
        }
        bestScore = std::max(bestScore, score);
        const float d = std::sqrt(found->distSq[i].x);
        if (d / score < nearestRatio) {
            nearest = target;
            nearestRatio = d / score;
        }
        // A candidate standing on the AI has no value per distance; it competes by distance alone.
        if (d > 0.0f && character.attributeValue / d > valuedValue) {
            valued = target;
            valuedValue = character.attributeValue / d;
        }
    }
    return valuedValue > bestScore ? valued : nearest;
}

template <class Fn>
void AIManager::ForEachAINear(const VintraMath::Vec4& centre, float radius, Fn&& fn) const
{
    // A fn that takes (AIComp&, RenID) is given the owner the list keeps.
    const auto step = [&fn](const AIComp* ai, RenID owner) {
        if constexpr (std::is_invocable_v<Fn&, AIComp&, RenID>)
            return fn(*const_cast<AIComp*>(ai), owner);
        else
            return (void)owner, fn(*const_cast<AIComp*>(ai));
    };
    if (mGrid.ForEachNear(mComps, centre, radius, step))
        return;
    for (size_t i = 0; i < mComps.size(); ++i)
        if (!step(mComps[i], mComps.ownerAt(i)))
            return;
}

extern AIManager* gpAIManager; // the process-wide manager; null until the engine creates it

// The game component's AI hooks (whether a Ren has an AI, its death) and the
// game's AI service slots (health lost, current target) reach the manager.
void BindAIServices();

} // namespace Morvek
