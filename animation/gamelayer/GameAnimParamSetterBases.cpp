/*
 * Produces block parameters along two paths: ComputeStaticParams allocates a new parameter object
 * for a block about to start, and Update overwrites the values held by a playing node's
 * controller. Both ask a subclass hook for the angle, speed, direction or target, for an owner
 * taken from the node or the context, and both write only when the block's parameters are of a
 * type the setter handles. The reach setter also needs a root transform, taken from the playback
 * tree in Update and from the owner's chore manager at the start. Its attributes fill the
 * definition block that both paths read.
 */
#include "animation/gamelayer/GameAnimParamSetterBases.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Controller.h"
#include "animation/core/ModifierNodes.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"
#include "animation/gamelayer/GameAnimWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace Morvek {

namespace GameAnimTypes {
// These are constant-initialised, so their addresses and parent links are valid before any
// run-time initialiser runs. The concrete setters in GameAnimParamSetters.cpp name them as
// parents.
constinit const Animation::AnimTypeInfo GameAnimParamSetter_AngleBase{"GameAnimParamSetter_AngleBase",
                                                                      &Animation::AnimTypes::ParamSetter};
constinit const Animation::AnimTypeInfo GameAnimParamSetter_SpeedDirectionBase{"GameAnimParamSetter_SpeedDirectionBase",
                                                                               &Animation::AnimTypes::ParamSetter};
constinit const Animation::AnimTypeInfo GameAnimParamSetter_ReachBase{"GameAnimParamSetter_ReachBase",
                                                                      &Animation::AnimTypes::ParamSetter};
constinit const Animation::AnimTypeInfo GameAnimParamSetter_AimBase{"GameAnimParamSetter_AimBase",
                                                                    &Animation::AnimTypes::ParamSetter};
} // namespace GameAnimTypes

using namespace Animation::VecOps;
namespace Anim = Animation;

// --- shared -----------------------------------------------------------------------------------

RenID GameAnimParamSetter::OwnerOf(Anim::BlockNode const& node)
{
    // The type test must come before the cast, since a plain BlockNode has no owner to read. Owner
    // 0 stands for "no owner".
    return node.Is(GameAnimTypes::GameAnimBlockNode) ? static_cast<GameAnimBlockNode const&>(node).GetOwner() : 0;
}

RenID GameAnimParamSetter::OwnerOf(Anim::StaticUpdateContext const& context)
{
    return context.IsOfType(AnimTypes::GameAnimStaticUpdateContext)
               ? static_cast<GameAnimStaticUpdateContext const&>(context).mOwner
               : 0;
}

// Looks for an overlay above the node, then for the child of that overlay the node sits under. A
// node under child 0 belongs to the base and uses the tree's root. A node under child 1, say, is
// layered on top, so its bone is read from the pose of child 0, which the layer is added to.
TQPair GameAnimParamSetter::RootTransform(Anim::BlockNode const& node, Anim::PlaybackUpdateContext& context,
                                          uint32_t boneCrc, bool rotationFromNodePose)
{
    // Whenever a pose or bone is missing the tree's root transform (the
    // owner's world transform) stands in: the caller never works on an unset one.
    const TQPair treeRoot = context.mPosePool ? context.mPosePool->GetRootTransform() : TQPair();
    // Static, so that the array behind the list lives as long as the list itself and its address
    // can be handed over on each call.
    static const std::initializer_list<Anim::AnimTypeInfo const*> passThrough{&Anim::AnimTypes::ModifierNode,
                                                                              &Anim::AnimTypes::TransitionNode};
    Anim::PlaybackNode* found = node.FindAncestor({&Anim::AnimTypes::OverlayNode}, &passThrough);
    if (!found)
        return treeRoot;
    // Climbs to the direct child of the overlay, because SlotOf is asked about children. The loop
    // ends because found is an ancestor of node.
    Anim::PlaybackNode const* below = &node;
    while (below->GetParent() != found)
        below = below->GetParent();
    if (found->SlotOf(below) == 0)
        return treeRoot;   // inside the base the overlay is layered on
    auto const& overlay = static_cast<Anim::OverlayNode const&>(*found);
    Anim::Pose const* base = context.mPosePool ? context.mPosePool->FindPose(overlay.GetChild(0)) : nullptr;
    // The node's own pose is needed even when rotationFromNodePose is false: its bone count
    // decides between the two cases below.
    Anim::Pose const* own = node.GetPose();
    if (!base || !own)
        return treeRoot;
    TQPair out;
    // Here the transform is put together from parts: the position of the named bone in the base
    // pose, and a rotation that starts from the base's bone 0. If either lookup by crc fails, the
    // tree's root is returned and not a half-filled transform.
    if (overlay.HasWorldTopBoneBelow(own->GetBoneCount())) {
        Vec4 position;
        Quat relative;
        if (!base->GetBonePositionByCrc(boneCrc, position) ||
            (rotationFromNodePose && !own->GetBoneRotationRelativeByCrc(boneCrc, 0, relative)))
            return treeRoot;
        Quat bone0;
        base->GetBoneRotation(0, bone0);
        out.t = Vec4(position.x, position.y, position.z);
        // With rotationFromNodePose the node's own pose supplies the bone's rotation relative to
        // bone 0, and the base supplies bone 0. The result follows the layer's posture while still
        // turning with the base. The order of the product matters.
        out.q = rotationFromNodePose ? Mul(bone0, relative) : bone0;
        return out;
    }
    return base->GetBoneModelSpaceByCrc(boneCrc, out) ? out : treeRoot;
}

bool GameAnimParamSetter::StaticRootTransform(RenID owner, uint32_t boneCrc, TQPair& out)
{
    // No playing node is involved, so the bone comes from the owner's current controller state. On
    // failure out is left untouched, and callers must not use it.
    ChoreManager* chores = AnimationManager::GetChoreManager(owner);
    if (!chores || !chores->GetSkeleton())
        return false;
    const int bone = chores->GetSkeleton()->FindBoneIndex(boneCrc);
    if (bone < 0)
        return false;
    VintraMath::Mat44 boneMatrix;
    chores->GetController().GetBoneModelSpaceMatrix(bone, boneMatrix);
    VintraMath::Mat44 world;   // identity for an owner without location
    GetGameAnimWorld().GetWorldMatrix(owner, world);
    VintraMath::Mat44 product;
    // The bone matrix is the left operand and the world matrix the right one, which takes the bone
    // from model space to world space. Swapping them would give another transform.
    VintraMath::Mat44Mul(product, boneMatrix, world);
    out.FromMatrix(product);
    return true;
}

float GameAnimWrapAngle(float angle)
{
    constexpr float kTurn = 6.2831855f;
    constexpr float kInvTurn = 0.15915494f;
    // Adding the remainder to the angle before truncating rounds to the nearest turn instead of
    // toward zero. For 10, fmod gives 3.717, the sum 13.717 is 2.18 turns, truncated to 2, and 10
    // - 12.566 = -2.566. For 7 the sum is 7.717, or 1.23 turns, and the result is 0.717. Negative
    // angles mirror this, as fmod and trunc both keep the sign.
    return angle - kTurn * std::trunc((std::fmod(angle, kTurn) + angle) * kInvTurn);
}

bool SetterAttributeIsTrue(const char* value) { return value && strcasecmp(value, "true") == 0; }

void ReadSetterVector(const char* value, float out[3])
{
    // Numbers must be separated by white space, which strtod skips. "1 2" reads as 1, 2, 0, while
    // "1, 2, 3" reads as 1, 0, 0 because strtod cannot start at a comma. A null text gives three
    // zeros.
    const char* at = value;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const double number = at ? std::strtod(at, &end) : 0.0;
        if (!at || end == at) {
            out[i] = 0.0f;   // the text ran out
            // A null position makes the remaining components 0 too, so a number after unreadable
            // text is not picked up for a later axis.
            at = nullptr;
            continue;
        }
        out[i] = float(number);
        at = end;
    }
}

void ReadSetterRotation(const char* value, DefRAnimVec4& out)
{
    // ReadSetterVector fills three of the four elements; the last one stays 0.
    float angles[4] = {};
    ReadSetterVector(value, angles);
    float q[4];
    VintraMath::EulerToQuat_UA(q, angles, VintraMath::kEulerXYZ);
    out = DefRAnimVec4{q[0], q[1], q[2], q[3]};
}

// --- angle and speed/direction bases ---------------------------------------------------------

void GameAnimParamSetter_AngleBase::Update(Anim::BlockNode& node, Anim::PlaybackUpdateContext&)
{
    if (!node.Is(GameAnimTypes::GameAnimBlockNode))
        return;
    Anim::BlockController& controller = node.GetController();
    Anim::Params const* current = controller.GetParams();
    if (!current || !current->IsOfType(Anim::AnimTypes::AngleParams))
        return;
    // Parameters of another type are left as they are: writing AngleParams over them would change
    // the kind of parameters the controller holds.
    Anim::AngleParams values;
    values.SetValue(0, ComputeAngle(OwnerOf(node)));
    controller.SetParams(values);
}

Anim::Params* GameAnimParamSetter_AngleBase::ComputeStaticParams(Anim::Block const& block,
                                                                 Anim::StaticUpdateContext& context)
{
    // The block has no controller yet, so the type is checked by the id in its definition. A null
    // result means this setter has no starting values to offer.
    if (!context.IsOfType(AnimTypes::GameAnimStaticUpdateContext) ||
        uint32_t(block.Def()->mParamType) != Anim::AnimTypes::AngleParams.Id())
        return nullptr;
    // Nothing here keeps the new object; it passes to the caller with the return value.
    auto* values = new Anim::AngleParams();
    values->SetValue(0, ComputeAngle(OwnerOf(context)));
    return values;
}

void GameAnimParamSetter_SpeedDirectionBase::Update(Anim::BlockNode& node, Anim::PlaybackUpdateContext&)
{
    if (!node.Is(GameAnimTypes::GameAnimBlockNode))
        return;
    Anim::BlockController& controller = node.GetController();
    Anim::Params const* current = controller.GetParams();
    if (!current || !current->IsOfType(Anim::AnimTypes::SpeedAngleParams))
        return;
    const RenID owner = OwnerOf(node);
    Anim::SpeedAngleParams values;
    // Value 0 is the speed and value 1 the direction. The direction hook runs first, here and in
    // ComputeStaticParams, so a subclass sees the same call order on both paths.
    values.SetValue(1, ComputeDirection(owner));
    values.SetValue(0, ComputeSpeed(owner));
    controller.SetParams(values);
}

Anim::Params* GameAnimParamSetter_SpeedDirectionBase::ComputeStaticParams(Anim::Block const& block,
                                                                          Anim::StaticUpdateContext& context)
{
    if (!context.IsOfType(AnimTypes::GameAnimStaticUpdateContext) ||
        uint32_t(block.Def()->mParamType) != Anim::AnimTypes::SpeedAngleParams.Id())
        return nullptr;
    const RenID owner = OwnerOf(context);
    auto* values = new Anim::SpeedAngleParams();
    values->SetValue(1, ComputeDirection(owner));
    values->SetValue(0, ComputeSpeed(owner));
    return values;
}

// --- reach base ------------------------------------------------------------------------------

GameAnimParamSetter_ReachBase::GameAnimParamSetter_ReachBase(int32_t whenActive, const char* typeName)
    : GameAnimParamSetter(whenActive, typeName)
{
    // The adopting constructor does not do this, so values in an adopted definition block are
    // kept.
    SetDefaults();
}

void GameAnimParamSetter_ReachBase::SetDefaults()
{
    DefRAnimParamSetterReachBase* d = ReachBlock();
    if (!d)
        return;
    // Root bone 0 means "not set" and makes Update do nothing. The centre starts as the identity:
    // no offset, and a quaternion with w = 1.
    d->mReachRootBone = 0;
    d->mCenterTransform.mPos = DefRAnimVec4{0.0f, 0.0f, 0.0f, 0.0f};
    d->mCenterTransform.mQuat = DefRAnimVec4{0.0f, 0.0f, 0.0f, 1.0f};
    d->mDoDebugDraw = 0;
}

void GameAnimParamSetter_ReachBase::ReadAttributes(const char* const* attributes, Anim::Block const*)
{
    // Resetting first keeps values from an earlier read from surviving when an attribute is absent
    // this time.
    SetDefaults();
    DefRAnimParamSetterReachBase* d = ReachBlock();
    if (!d)
        return;
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (strcasecmp(name, "ReachRoot") == 0) {
            // The bone is stored as the crc of its name in a signed field; readers cast it back to
            // uint32_t before looking it up.
            d->mReachRootBone = int32_t(NameCrc(value));
        } else if (strcasecmp(name, "ReachCenterPos") == 0) {
            float v[3];
            ReadSetterVector(value, v);
            d->mCenterTransform.mPos.x = v[0];
            d->mCenterTransform.mPos.y = v[1];
            d->mCenterTransform.mPos.z = v[2];
        } else if (strcasecmp(name, "ReachCenterOrient") == 0) {
            ReadSetterRotation(value, d->mCenterTransform.mQuat);
        } else if (strcasecmp(name, "DebugDraw") == 0) {
            d->mDoDebugDraw = SetterAttributeIsTrue(value);
        }
    });
}

// Both callers check ReachBlock() before calling, because it is dereferenced here without a test.
Vec4 GameAnimParamSetter_ReachBase::TargetInCentreSpace(RenID owner, TQPair const& root)
{
    const TQPair centre = Compose(root, FromDef(ReachBlock()->mCenterTransform));
    Vec4 target;
    if (!GetReachTarget(owner, target)) {
        // Without a target the point lies one unit along the centre's +Z, so after the inverse
        // below the result is about (0, 0, 1) whatever the root is.
        const Vec4 ahead(0.0f, 0.0f, 1.0f);
        centre.MultiplyVec(ahead, target);
    }
    Vec4 p;
    // Takes the world point into the centre's axes. With an unrotated centre at (0, 1, 0), a
    // target at (2, 1, 3) becomes (2, 0, 3).
    centre.MultiplyVecByInverse(target, p);
    p.w = 0.0f;
    return p;
}

void GameAnimParamSetter_ReachBase::Update(Anim::BlockNode& node, Anim::PlaybackUpdateContext& context)
{
    DefRAnimParamSetterReachBase const* d = ReachBlock();
    if (!d || d->mReachRootBone == 0)
        return;
    const TQPair root = RootTransform(node, context, uint32_t(d->mReachRootBone), true);
    // This runs before the controller's parameters are examined, so GetReachTarget is called even
    // when nothing is written afterwards.
    const Vec4 p = TargetInCentreSpace(OwnerOf(node), root);
    Anim::BlockController& controller = node.GetController();
    Anim::Params const* current = controller.GetParams();
    if (!current)
        return;
    if (current->IsOfType(Anim::AnimTypes::Pos3DParams)) {
        Anim::Pos3DParams values;
        values.SetValue(0, p.x);
        values.SetValue(1, p.y);
        values.SetValue(2, p.z);
        controller.SetParams(values);
    } else if (current->IsOfType(Anim::AnimTypes::Pos3DSphericalParams)) {
        Anim::Pos3DSphericalParams values;
        values.SetFromPosition(p);   // a target at the centre gives all 0
        controller.SetParams(values);
    }
}

Anim::Params* GameAnimParamSetter_ReachBase::ComputeStaticParams(Anim::Block const& block,
                                                                 Anim::StaticUpdateContext& context)
{
    DefRAnimParamSetterReachBase const* d = ReachBlock();
    if (!d || !context.IsOfType(AnimTypes::GameAnimStaticUpdateContext))
        return nullptr;
    const RenID owner = OwnerOf(context);
    TQPair root;
    // The bone lookup decides here: a crc the skeleton does not know gives no starting values.
    if (!StaticRootTransform(owner, uint32_t(d->mReachRootBone), root))
        return nullptr;
    const Vec4 p = TargetInCentreSpace(owner, root);
    const uint32_t kind = uint32_t(block.Def()->mParamType);
    if (kind == Anim::AnimTypes::Pos3DParams.Id()) {
        auto* values = new Anim::Pos3DParams();
        values->SetValue(0, p.x);
        values->SetValue(1, p.y);
        values->SetValue(2, p.z);
        return values;
    }
    if (kind == Anim::AnimTypes::Pos3DSphericalParams.Id()) {
        auto* values = new Anim::Pos3DSphericalParams();
        values->SetFromPosition(p);
        return values;
    }
    // Reached for a block whose parameters are neither kind of 3D position.
    return nullptr;
}

} // namespace Morvek
