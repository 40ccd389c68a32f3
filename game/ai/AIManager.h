// AI components: their think, move and react steps.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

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
};

extern AIManager* gpAIManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
