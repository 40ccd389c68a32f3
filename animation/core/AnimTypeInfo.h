#pragma once
// The animation classes' own run-time type information. A class's type id is
// the name CRC of its class name; its type-id list holds the ids of its base
// chain, root first, ending with its own. A class is of type T when T's id is
// in its list. Each class is described by one AnimTypeInfo, constant data
// naming the class and its base; the list is built from the base's list the
// first time anyone asks, so nothing depends on the order in which static
// initialisers run.

#include <cstdint>
#include <mutex>

namespace Morvek::Animation {

constexpr int kMaxTypeIds = 32;

struct TypeIdList {
    int32_t mCount = 0;
    uint32_t mIds[kMaxTypeIds] = {};

    bool Contains(uint32_t id) const;   // the class is of the type with that id
};

class AnimTypeInfo {
public:
    constexpr AnimTypeInfo(const char* name, const AnimTypeInfo* base) : mName(name), mBase(base) {}
    AnimTypeInfo(const AnimTypeInfo&) = delete;
    AnimTypeInfo& operator=(const AnimTypeInfo&) = delete;

    const char* Name() const { return mName; }
    const AnimTypeInfo* Base() const { return mBase; }
    uint32_t Id() const;                 // NameCrc of the class name
    const TypeIdList& List() const;      // built once, on first use; thread-safe

private:
    const char* mName;
    const AnimTypeInfo* mBase;
    mutable std::once_flag mOnce;
    mutable TypeIdList mList;
};

// Appends id to a copy of base (null: an empty list); a full list stays as it is.
TypeIdList MakeTypeIdList(const TypeIdList* base, uint32_t id);

// The animation core's classes with their own type information, by family.
namespace AnimTypes {

extern const AnimTypeInfo PlaybackNode;
extern const AnimTypeInfo DummyNode;
extern const AnimTypeInfo AnimSourceNode;
extern const AnimTypeInfo BlockNode;
extern const AnimTypeInfo ProceduralAnimNode;
extern const AnimTypeInfo ModifierNode;
extern const AnimTypeInfo FadeNode;
extern const AnimTypeInfo IKNode;
extern const AnimTypeInfo OverrideTransformNode;
extern const AnimTypeInfo TrackTargetNode;
extern const AnimTypeInfo TransitionNode;
extern const AnimTypeInfo TransitionBlendNode;
extern const AnimTypeInfo TransitionSpliceNode;
extern const AnimTypeInfo OverlayNode;

extern const AnimTypeInfo Params;
extern const AnimTypeInfo SmoothLocomoteParams;
extern const AnimTypeInfo StrafeParams;
extern const AnimTypeInfo SpeedParams;
extern const AnimTypeInfo AngleParams;
extern const AnimTypeInfo SpeedAngleParams;
extern const AnimTypeInfo AimParams;
extern const AnimTypeInfo LungeParams;
extern const AnimTypeInfo TurnAngleParams;
extern const AnimTypeInfo SpeedTurnAngleParams;
extern const AnimTypeInfo Pos3DParams;
extern const AnimTypeInfo Pos3DSphericalParams;
extern const AnimTypeInfo AngleHitReactionParams;
extern const AnimTypeInfo LungeHitReactionParams;

extern const AnimTypeInfo BlockEvent;
extern const AnimTypeInfo BlockEventFadeIn;
extern const AnimTypeInfo BlockEventFadeOut;
extern const AnimTypeInfo BlockEventWithAttrs;

extern const AnimTypeInfo BlockModifier;
extern const AnimTypeInfo BlockModifierIK;
extern const AnimTypeInfo BlockModifierOverrideTransform;
extern const AnimTypeInfo BlockModifierTrackTarget;

extern const AnimTypeInfo Constraint;
extern const AnimTypeInfo PlantConstraint;
extern const AnimTypeInfo GroundPlantConstraint;

extern const AnimTypeInfo ParamSetter;
extern const AnimTypeInfo StaticUpdateContext;

} // namespace AnimTypes

// The interface of a class that answers the three type queries.
class TypedObject {
public:
    virtual ~TypedObject() = default;
    virtual const TypeIdList& GetTypeIdList() const = 0;
    virtual uint32_t GetTypeId() const = 0;
    virtual const char* GetTypeName() const = 0;
    bool IsOfType(const AnimTypeInfo& type) const { return GetTypeIdList().Contains(type.Id()); }
};

} // namespace Morvek::Animation

// Inside a class declaration: the three type queries answered from INFO.
#define MORVEK_ANIM_TYPE_INFO(INFO)                                                                \
    const ::Morvek::Animation::TypeIdList& GetTypeIdList() const override { return (INFO).List(); } \
    uint32_t GetTypeId() const override { return (INFO).Id(); }                                     \
    const char* GetTypeName() const override { return (INFO).Name(); }
