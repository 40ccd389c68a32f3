#pragma once
// Morvek::GameAnimParamSetter_AimBase: drives the yaw and pitch of an
// AimParams block so that an aiming block turns toward a target point. The
// aim is a ray leaving an aim centre hung from a root bone; the setter
// solves for the yaw and pitch that bring the ray onto the target, limits
// how fast they change per second and keeps them within one turn.
// Subclasses say only where the target is.

#include "animation/gamelayer/GameAnimParamSetterBases.h"

namespace Morvek {

class GameAnimParamSetter_AimBase : public GameAnimParamSetter {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimParamSetter_AimBase)
    GameAnimParamSetter_AimBase(int32_t whenActive, const char* typeName);
    explicit GameAnimParamSetter_AimBase(Def::DefAdopt const& adopt) : GameAnimParamSetter(adopt) {}
    DefRAnimParamSetterAimBase* AimBlock() const { return static_cast<DefRAnimParamSetterAimBase*>(mDefBlock); }

    void Update(Animation::BlockNode& node, Animation::PlaybackUpdateContext& context) override;
    Animation::Params* ComputeStaticParams(Animation::Block const& block, Animation::StaticUpdateContext& context) override;
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;
    virtual void UpdateTargetPos(RenID) {}   // a subclass refreshes its source of target information
    // A world-space point, or false when the owner has none.
    virtual bool GetTargetPos(RenID owner, VintraMath::Vec4& target) = 0;

    void SetDefaults();
    // Yaw (value 0) and pitch (value 1) that bring the aim ray onto the
    // target; the ray's parameter at the solution. A target closer to the
    // centre than the ray passes leaves the values as they are.
    float ComputeAimAngles(VintraMath::TQPair const& root, VintraMath::Vec4 const& target, Animation::Params& out) const;
    // The solution for an aim centre moved back by mRadialAimPosRadius;
    // the target's distance from the centre.
    float ComputeRadialAimAngles(VintraMath::TQPair const& root, VintraMath::Vec4 const& target,
                                 Animation::Params& out) const;
    // The target, or one unit along the aim centre's +Z.
    VintraMath::Vec4 GetTarget(RenID owner, VintraMath::TQPair const& root);

    // prev moved toward wanted the short way round by at most maxStep (before the final wrap).
    static float StepToward(float prev, float wanted, float maxStep);
};

} // namespace Morvek
