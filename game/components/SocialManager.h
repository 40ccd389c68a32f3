// The social system: who attacked whom and how characters relate, stepped each frame.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

// What targeting reads of a Ren's social standing.
struct SocialComp {
    RenID renID = 0;
    float targetPriorityWeight = 1.0f;     // of its target-priority class; 0 or less: untargetable
    float autoTargetWeightOffset = 0.0f;   // the automatic targeting's weight of its class
    float targetRadius = 0.0f;             // reach beyond its position that still counts as near
};

class SocialManager {
public:
    SocialManager();
    virtual ~SocialManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void ReactAll();
    virtual void InitPostWorldLoad();
    // A targetable marker: enemy type (with its tuning), extended targetable range and faction.
    virtual void SetupTargeting(RenID ren, int32_t enemyType, float extendedRange, uint32_t factionCrc, const char* faction);

    // The social component of an actor: enemy type (with its tuning) and faction; then its binding.
    virtual void CreateSocialComp(RenID, int32_t enemyType, uint32_t factionCrc, const char* faction)
    {
        (void)enemyType, (void)factionCrc, (void)faction;
    }
    virtual void InitSocialComp(RenID) {}
    virtual SocialComp* GetSocialComp(RenID) { return nullptr; }   // null when the Ren has none
    virtual void SetFaction(RenID, uint32_t factionCrc, const char* faction) { (void)factionCrc, (void)faction; }

    // Social components near the centre (each reached by the radius grown by
    // its targetRadius), at most `maximum`, into out (reset first); the
    // count. The grid holds most; a few are listed outside it. The sector is
    // not used. None until the social system keeps components.
    virtual int GetGridSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                           CompsInRadius<SocialComp>& out, int maximum);
    virtual int GetListedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void* sector,
                                             CompsInRadius<SocialComp>& out, int maximum);
};

extern SocialManager* gpSocialManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
