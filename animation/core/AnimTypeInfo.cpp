/*
 * Builds the type-id lists behind the animation classes' IsOfType checks and defines the constant
 * descriptors they come from. A request for a descriptor's list first asks its base for one, so it
 * climbs to the family's root and then copies and extends a list at each level on the way back.
 * The finished list stays in its descriptor, where later requests find it ready.
 */
#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek::Animation {

// The second bound keeps the scan inside mIds even if mCount were larger than the array.
bool TypeIdList::Contains(uint32_t id) const
{
    for (int32_t i = 0; i < mCount && i < kMaxTypeIds; ++i)
        if (mIds[i] == id)
            return true;
    return false;
}

TypeIdList MakeTypeIdList(const TypeIdList* base, uint32_t id)
{
    // Extending a copy leaves the base's list untouched for the other classes that derive from it.
    TypeIdList list = base ? *base : TypeIdList{};
    if (list.mCount < kMaxTypeIds)
        list.mIds[list.mCount++] = id;
    return list;
}

uint32_t AnimTypeInfo::Id() const { return NameCrc(mName); }

const TypeIdList& AnimTypeInfo::List() const
{
    // The base's List() runs inside this call but goes through the base's own once_flag, so the
    // nesting cannot block on itself. mOnce and mList are mutable because the descriptors are
    // const objects.
    std::call_once(mOnce, [this] { mList = MakeTypeIdList(mBase ? &mBase->List() : nullptr, Id()); });
    return mList;
}

namespace AnimTypes {

// Each class names its base; a base is defined before the classes that name it.
constinit const AnimTypeInfo PlaybackNode{"PlaybackNode", nullptr};
// constinit has the compiler reject an entry that would need code to run at start-up; the address
// of an earlier descriptor is a constant, so naming a base is fine.
constinit const AnimTypeInfo DummyNode{"DummyNode", &PlaybackNode};
constinit const AnimTypeInfo AnimSourceNode{"AnimSourceNode", &PlaybackNode};
// Its list becomes the ids of PlaybackNode, AnimSourceNode and BlockNode, in that order, with
// mCount 3.
constinit const AnimTypeInfo BlockNode{"BlockNode", &AnimSourceNode};
constinit const AnimTypeInfo ProceduralAnimNode{"ProceduralAnimNode", &AnimSourceNode};
constinit const AnimTypeInfo ModifierNode{"ModifierNode", &PlaybackNode};
constinit const AnimTypeInfo FadeNode{"FadeNode", &ModifierNode};
constinit const AnimTypeInfo IKNode{"IKNode", &ModifierNode};
constinit const AnimTypeInfo OverrideTransformNode{"OverrideTransformNode", &ModifierNode};
constinit const AnimTypeInfo TrackTargetNode{"TrackTargetNode", &ModifierNode};
constinit const AnimTypeInfo TransitionNode{"TransitionNode", &PlaybackNode};
constinit const AnimTypeInfo TransitionBlendNode{"TransitionBlendNode", &TransitionNode};
constinit const AnimTypeInfo TransitionSpliceNode{"TransitionSpliceNode", &TransitionNode};
constinit const AnimTypeInfo OverlayNode{"OverlayNode", &PlaybackNode};

constinit const AnimTypeInfo Params{"Params", nullptr};
constinit const AnimTypeInfo SmoothLocomoteParams{"SmoothLocomoteParams", &Params};
constinit const AnimTypeInfo StrafeParams{"StrafeParams", &Params};
constinit const AnimTypeInfo SpeedParams{"SpeedParams", &Params};
constinit const AnimTypeInfo AngleParams{"AngleParams", &Params};
constinit const AnimTypeInfo SpeedAngleParams{"SpeedAngleParams", &Params};
constinit const AnimTypeInfo AimParams{"AimParams", &Params};
constinit const AnimTypeInfo LungeParams{"LungeParams", &Params};
constinit const AnimTypeInfo TurnAngleParams{"TurnAngleParams", &Params};
constinit const AnimTypeInfo SpeedTurnAngleParams{"SpeedTurnAngleParams", &Params};
constinit const AnimTypeInfo Pos3DParams{"Pos3DParams", &Params};
constinit const AnimTypeInfo Pos3DSphericalParams{"Pos3DSphericalParams", &Params};
// Derives from AngleParams rather than straight from Params, so a test for AngleParams accepts it
// as well.
constinit const AnimTypeInfo AngleHitReactionParams{"AngleHitReactionParams", &AngleParams};
constinit const AnimTypeInfo LungeHitReactionParams{"LungeHitReactionParams", &LungeParams};

constinit const AnimTypeInfo BlockEvent{"BlockEvent", nullptr};
constinit const AnimTypeInfo BlockEventFadeIn{"BlockEventFadeIn", &BlockEvent};
constinit const AnimTypeInfo BlockEventFadeOut{"BlockEventFadeOut", &BlockEvent};
constinit const AnimTypeInfo BlockEventWithAttrs{"BlockEventWithAttrs", &BlockEvent};

constinit const AnimTypeInfo BlockModifier{"BlockModifier", nullptr};
constinit const AnimTypeInfo BlockModifierIK{"BlockModifierIK", &BlockModifier};
constinit const AnimTypeInfo BlockModifierOverrideTransform{"BlockModifierOverrideTransform", &BlockModifier};
constinit const AnimTypeInfo BlockModifierTrackTarget{"BlockModifierTrackTarget", &BlockModifier};

constinit const AnimTypeInfo Constraint{"Constraint", nullptr};
constinit const AnimTypeInfo PlantConstraint{"PlantConstraint", &Constraint};
constinit const AnimTypeInfo GroundPlantConstraint{"GroundPlantConstraint", &PlantConstraint};

constinit const AnimTypeInfo ParamSetter{"ParamSetter", nullptr};
constinit const AnimTypeInfo StaticUpdateContext{"StaticUpdateContext", nullptr};

} // namespace AnimTypes

} // namespace Morvek::Animation
