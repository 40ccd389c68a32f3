#pragma once
// What the animation's parameter setters and modifier nodes read of the
// running game, answered by the game's own components: the AI's target,
// where it aims and looks,
// the bodies' velocity and the Ren a grip holds. What has no owner yet
// keeps the answer "absent" of the base class.

#include "animation/gamelayer/GameAnimWorld.h"

namespace GameHooks {

class QuorvaneAnimWorld : public Morvek::GameAnimWorld {
public:
    bool GetVelocity(Morvek::RenID entity, VintraMath::Vec4& out) override;   // false without a physics component
    Morvek::RenID GetAICurrentTarget(Morvek::RenID entity) override;          // 0 without an AI component
    bool GetAIAimTarget(Morvek::RenID entity, VintraMath::Vec4& out) override;  // its committed aim point
    void RefreshAIAim(Morvek::RenID entity) override;                          // the aim record, forced
    bool GetAILookAtPos(Morvek::RenID entity, VintraMath::Vec4& out) override;  // its perception's smoothed point
    Morvek::RenID GetGripHeldRen(Morvek::RenID entity) override;              // the grip's current slot; 0 none
};

// The process's world, installed by the animation start-up.
QuorvaneAnimWorld& GetQuorvaneAnimWorld();

} // namespace GameHooks
