#pragma once
// The game's parameter-setter bases: each writes one kind of a block's
// parameters from live game state and leaves the per-owner question to its
// subclasses. The angle base writes AngleParams, the speed/direction base
// SpeedAngleParams, the reach base a point as Pos3DParams or
// Pos3DSphericalParams (the aim base is in GameAnimParamSetterAimBase.h).
// A setter keeps its configuration in its definition block; when a block
// starts it computes the first values, and while it plays it overwrites the
// controller's values on the updates its when-active mode allows.

#include "animation/core/AnimHeap.h"
#include "animation/core/ParamSetter.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek {

namespace GameAnimTypes {
extern const Animation::AnimTypeInfo GameAnimParamSetter_AngleBase;
extern const Animation::AnimTypeInfo GameAnimParamSetter_SpeedDirectionBase;
extern const Animation::AnimTypeInfo GameAnimParamSetter_ReachBase;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AimBase;
} // namespace GameAnimTypes

// What every game setter shares: its heap, how it reads a chore-set
// element, and whose values it computes.
class GameAnimParamSetter : public Animation::ParamSetter {
public:
    MORVEK_ANIM_HEAP_ALLOCATED("GameAnimParamSetter")
    GameAnimParamSetter(int32_t whenActive, const char* typeName) : ParamSetter(whenActive, typeName) {}
    explicit GameAnimParamSetter(Def::DefAdopt const& adopt) : ParamSetter(adopt) {}

    // The element's attributes: (name, value) pairs ended by a null name or
    // value; names compare without case, later pairs override earlier ones.
    virtual void ReadAttributes(const char* const* attributes, Animation::Block const* block) = 0;

    // The owner of a game block node, or of a game static context; 0 otherwise.
    static RenID OwnerOf(Animation::BlockNode const& node);
    static RenID OwnerOf(Animation::StaticUpdateContext const& context);
    // The transform of the bone the setter hangs from, as the playing node
    // sees it: the tree's root transform outside an overlay's layer, else
    // the bone in the overlay's base pose (see the .cpp).
    static VintraMath::TQPair RootTransform(Animation::BlockNode const& node, Animation::PlaybackUpdateContext& context,
                                            uint32_t boneCrc, bool rotationFromNodePose);
    // The bone's model-space matrix times the owner's world matrix, for a
    // block about to start; false without chore manager or bone.
    static bool StaticRootTransform(RenID owner, uint32_t boneCrc, VintraMath::TQPair& out);
};

class GameAnimParamSetter_AngleBase : public GameAnimParamSetter {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimParamSetter_AngleBase)
    using GameAnimParamSetter::GameAnimParamSetter;

    void Update(Animation::BlockNode& node, Animation::PlaybackUpdateContext& context) override;
    Animation::Params* ComputeStaticParams(Animation::Block const& block, Animation::StaticUpdateContext& context) override;
    void ReadAttributes(const char* const*, Animation::Block const*) override {}
    virtual float ComputeAngle(RenID owner) = 0;   // radians
};

class GameAnimParamSetter_SpeedDirectionBase : public GameAnimParamSetter {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimParamSetter_SpeedDirectionBase)
    using GameAnimParamSetter::GameAnimParamSetter;

    void Update(Animation::BlockNode& node, Animation::PlaybackUpdateContext& context) override;
    Animation::Params* ComputeStaticParams(Animation::Block const& block, Animation::StaticUpdateContext& context) override;
    void ReadAttributes(const char* const*, Animation::Block const*) override {}
    virtual float ComputeDirection(RenID owner) = 0;   // radians
    virtual float ComputeSpeed(RenID owner) = 0;
};

class GameAnimParamSetter_ReachBase : public GameAnimParamSetter {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimParamSetter_ReachBase)
    GameAnimParamSetter_ReachBase(int32_t whenActive, const char* typeName);
    explicit GameAnimParamSetter_ReachBase(Def::DefAdopt const& adopt) : GameAnimParamSetter(adopt) {}
    DefRAnimParamSetterReachBase* ReachBlock() const { return static_cast<DefRAnimParamSetterReachBase*>(mDefBlock); }

    void Update(Animation::BlockNode& node, Animation::PlaybackUpdateContext& context) override;
    Animation::Params* ComputeStaticParams(Animation::Block const& block, Animation::StaticUpdateContext& context) override;
    // Defaults first, then "ReachRoot", "ReachCenterPos", "ReachCenterOrient", "DebugDraw".
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;
    // A world-space point, or false when the owner has none.
    virtual bool GetReachTarget(RenID owner, VintraMath::Vec4& target) = 0;

    void SetDefaults();

private:
    // The target in the space of the reach centre hung from the root.
    VintraMath::Vec4 TargetInCentreSpace(RenID owner, VintraMath::TQPair const& root);
};

// An angle brought into one turn around 0: x − 2π·trunc((fmod(x, 2π) + x) / 2π)
// in single precision, so that 3.2 gives −3.0831854 and π gives −π.
float GameAnimWrapAngle(float angle);

// Walks a chore-set attribute list up to its first null name or value.
template <class F>
void ForEachSetterAttribute(const char* const* attributes, F&& f)
{
    for (const char* const* a = attributes; a && a[0] && a[1]; a += 2)
        f(a[0], a[1]);
}

// Attribute values as the setters read them.
bool SetterAttributeIsTrue(const char* value);   // "true" in any case
// Up to three numbers one after another; the ones missing read as 0.
void ReadSetterVector(const char* value, float out[3]);
// Three Euler angles in radians (X, then Y, then Z) as a rotation.
void ReadSetterRotation(const char* value, DefRAnimVec4& out);

} // namespace Morvek
