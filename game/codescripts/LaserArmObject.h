// A laser arm: a level object that fires a beam from its "laser_start"
// attachment to its "laser_end" attachment. The beam is a deferred ray,
// queued again after every answer; what it hits is pushed and damaged, or,
// for an AI character, disintegrated, killed and recycled. The beam pulses
// while the arm's "CurrentState" is 1, fires without pause while a lift grip
// holds the arm, and an arm marked animated falls silent once gripped or hit.
#pragma once

#include "game/components/CodeScript.h"

#include "engine/base/GameMessage.h"
#include "physics/CollisionSystem.h"

#include <cstdint>

namespace Morvek {

class LaserArmObject : public CodeScript {
public:
    static const char kTypeName[];
    enum State : int { kNew, kSilenced, kPulsing, kFiring };
    static constexpr float kBeamRange = 100.0f;

    explicit LaserArmObject(Ren* owner);
    ~LaserArmObject() override;   // removes the arm's collision listener
    void Reset() override;
    void Think() override;
    void Init();
    void FireLaser();
    void BeamOff();

    static bool OnVurorGrip(const GameMessage& message, RenID sender, RenID receiver);
    static bool OnHit(const GameMessage& message, RenID sender, RenID receiver);

    bool IsQueryPending() const { return pendingQuery.slot != -1 || pendingQuery.generation != -1; }

    int state = kNew;
    float pulseTimer = 0.0f;
    bool beamOn = false;
    bool explosionPending = true;   // an explosion effect is due at the next hit
    bool animatedActor = false;
    bool contactToggle = true;
    RenID startPoint = kNoRen, endPoint = kNoRen;
    RenID beamEffect = kNoRen;
    RenID contactEffects[2] = {kNoRen, kNoRen};
    float pulseDuration = 0.0f, beamDamage = 0.0f, beamForce = 0.0f;
    uint32_t disintegrationEffect = 0;
    RenID ownerRen = kNoRen;
    RenID gripper = kNoRen;   // the sender of the last "Lift" or "Replace" grip
    CollisionSystem::QueryHandle pendingQuery;
    CollisionSystem::DeferredResult beamResult;

private:
    void HandleHit();
    void ClearBeamResult();
};

void AttachLaserArmObject(RenID ren);

} // namespace Morvek
