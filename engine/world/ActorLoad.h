// Actor load: one actor entity from an actor definition ("DT_ACTOR"). The
// component flags come from the definition's type and attributes; each
// component is created by calling its manager directly, in a fixed order,
// then every component binds to its siblings, and the actor's own markers
// and relationships follow. World actor markers and every spawn come here.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct Actor;
using DefActor = Actor;
struct MarkerSpec;

namespace Morvek {

struct MarkerCall;

enum ActorType : int32_t {
    ACTOR_TYPE_NONE = 0,
    ACTOR_TYPE_PLAYER = 1,
    ACTOR_TYPE_STATIC = 2,
    ACTOR_TYPE_DYNAMIC = 3,
    ACTOR_TYPE_ANIMATE = 4,
    ACTOR_TYPE_AI = 5,
    ACTOR_TYPE_CAMERA = 6,
};

// Component flags.
enum ActorComp : uint32_t {
    ACTOR_COMP_PLAYER = 0x1,
    ACTOR_COMP_GAME = 0x2,
    ACTOR_COMP_AI = 0x4,
    ACTOR_COMP_PHYSICS = 0x8,
    ACTOR_COMP_DISPLAY = 0x10,
    ACTOR_COMP_BREAKABLE = 0x20,
    ACTOR_COMP_LOCATION = 0x40,
    ACTOR_COMP_ANIMATION = 0x80,
    ACTOR_COMP_PARTICLE = 0x100,
    ACTOR_COMP_SCRIPT = 0x200,
    ACTOR_COMP_SOCIAL = 0x1000,
    kActorCompMobility = 0x2000,
    kActorCompAttachment = 0x4000,
    kActorCompAttachee = 0x8000,
    kActorCompMessage = 0x10000,
    kActorCompCloth = 0x20000,
    kActorCompNavAvoid = 0x40000,
    kActorCompVoice = 0x80000,
    kActorCompReward = 0x100000,
    kActorCompMeshJiggle = 0x200000,
    kActorCompGrip = 0x400000,
    kActorCompFinishingMove = 0x2000000,
    kActorCompObjective = 0x4000000,
    kActorCompBoneBlur = 0x8000000,
};

// The entity, or null: no definition, a probe-only actor while baked
// lighting is off, or a full instance pool (the refusal is counted).
Ren* ActorLoad(uint32_t key, const char* name, const DefActor* def, uint32_t actorKey, const VintraMath::Vec4& position,
               const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const char* path, void* sector,
               const MarkerSpec* marker, const Def::AttribMap* markerAttribs);

uint32_t DeriveActorComponentFlags(const DefActor* def);
// The chain of base actors, deepest first: each one's flags ORed in and its
// attributes copied into the entity. An actor met twice ends the chain.
void ApplyBaseActor(Ren* ren, uint32_t baseKey, uint32_t& flags);

// The marker dispatch's actor markers ("DT_ACTOR_MARKER").
Ren* CreateActorMarker(uint32_t key, const char* markerName, uint32_t actorKey, const VintraMath::Vec4& position,
                       const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const char* path, void* sector,
                       const MarkerSpec* marker, const Def::AttribMap* markerAttribs);
Ren* CreateActorFromMarkerCall(const MarkerCall& call);

// The actor's own markers, under "path/name", and its relationships, queued.
void LoadActorMarkers(Ren* ren, const char* path, const char* name, uint32_t key, const VintraMath::Vec4& position,
                      const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const DefActor* def,
                      const Def::AttribMap* attribs);

} // namespace Morvek
