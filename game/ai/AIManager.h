// AI components: their think, move and react steps.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "game/components/CharacterManager.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Morvek {

// What the target choice reads of an AI: its Ren and the positions its
// perception keeps (at most eight, each beginning with a world position).
struct AITargetSeeker {
    RenID ren = 0;
    const VintraMath::Vec4* positions = nullptr;
    int positionCount = 0;
};

class AIManager {
public:
    AIManager();
    virtual ~AIManager();

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void ReactAll();

    // Switches the engine copies in at creation.
    bool option = false;

    // The entity's AI component (actor load), which keeps the actor's asset key; then its binding.
    virtual void CreateAIComp(RenID, uint32_t actorKey) { (void)actorKey; }
    virtual void InitAIComp(RenID ren);   // an AI that is no player gets its movement actions first
    virtual bool HasAIComp(RenID) const { return false; }
    // The Rens of AI components in the world within the radius of the
    // centre, at most `maximum`, into out; the count (0 for a radius not
    // above 0 or a maximum below 1). The sector is not used.
    virtual int GetAIsInRadius(const VintraMath::Vec4& centre, float radius, void* sector, RenID* out, int maximum) const
    {
        (void)centre, (void)radius, (void)sector, (void)out, (void)maximum;
        return 0;
    }
    virtual void SetupAbilities(RenID) {}  // once the entity's abilities are known
    // True when the entity's AI is leashed to a live tether entity: that entity's position and the leash radius.
    virtual bool GetLeash(RenID, VintraMath::Vec4* tetherPosition, float* innerRadius) const
    {
        (void)tetherPosition, (void)innerRadius;
        return false;
    }
    virtual void DisableAllBrains(const char* reason) { (void)reason; }  // the world is going: no brain thinks on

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
    virtual void HandleBrainEvent(RenID ai, uint32_t eventCrc) { (void)ai, (void)eventCrc; }
    virtual void OnGripped(RenID ai, bool gripped) { (void)ai, (void)gripped; }   // a grip took hold of the AI

    // The AI's target among the enemy characters in the world when it has
    // no forced one: the filter scores each (only a score above 0 admits
    // it); the one with the smallest distance per score wins unless one
    // whose character value per distance beats every score. 0 for none.
    // The current target is not read.
    template <class FOVFilter>
    static RenID GetBestTarget(const AITargetSeeker& ai, FOVFilter& filter, RenID current);
};

template <class FOVFilter>
RenID AIManager::GetBestTarget(const AITargetSeeker& ai, FOVFilter& filter, RenID)
{
    const VintraMath::Vec4* centre = RenGetPosition(ai.ren);
    if (centre == nullptr || gpCharacterManager == nullptr)
        return 0;
    auto found = std::make_unique<CompsInRadius<CharacterComp>>();
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(*centre, ai.ren, FLT_MAX, 4, *found, 100);
    RenID nearest = 0, valued = 0;
    float nearestRatio = FLT_MAX, valuedValue = 0.0f, bestScore = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CharacterComp& character = *found->comps[i];
        const RenID target = character.owner;
        // A target must be in the world and shown.
        const Ren* record = RenGetRecord(target);
        if (record == nullptr || (record->flags & (kRenFlagVisible | kRenFlagInWorld)) != (kRenFlagVisible | kRenFlagInWorld))
            continue;
        const float score = filter(character);
        if (!(score > 0.0f))
            continue;
        // With a choice, places the AI keeps in mind (within 3.0) are left alone.
        if (n > 1) {
            const VintraMath::Vec4* position = RenGetPosition(target);
            bool near = false;
            for (int p = 0; position && p < ai.positionCount && p < 8 && !near; ++p) {
                const float dx = position->x - ai.positions[p].x, dy = position->y - ai.positions[p].y,
                            dz = position->z - ai.positions[p].z;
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

extern AIManager* gpAIManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
