#pragma once
// The game's animation parameter setters: runtime objects made from their
// definition blocks by the definition system's create callbacks. Each class
// allocates itself, 16-aligned, from the calling thread's current heap.
// So far the setters are their wrapper alone; the Plenk setters' layouts
// hold the back pointer to the object in word 0 and grow with the schema,
// the AI setters' come from the generated schema.

#include "animation/core/AnimHeap.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstddef>

struct DefRAnimPlenkAimGrip { void* mObject; };
struct DefRAnimPlenkAimPlayer { void* mObject; };
struct DefRAnimPlenkAimTarget { void* mObject; };
struct DefRAnimPlenkAnglePlayer { void* mObject; };
struct DefRAnimPlenkVurorLock { void* mObject; };
struct DefRAnimPlenkHitReact { void* mObject; };
struct DefRAnimPlenkTeleport { void* mObject; };
struct DefRAnimPlenkReachPlayer { void* mObject; };
struct DefRAnimPlenkSpeedDirectionPlayer { void* mObject; };
struct DefRAnimPlenkSpeedDirectionScripted { void* mObject; };

namespace Morvek {

template <class D, class T>
class GameAnimParamSetter : public Def::DefinitionWrapper<D, T> {
public:
    using Def::DefinitionWrapper<D, T>::DefinitionWrapper;
    MORVEK_ANIM_HEAP_ALLOCATED("GameAnimParamSetter")
};

#define MORVEK_PARAM_SETTER(Name, D)                                           \
    class Name : public GameAnimParamSetter<D, Name> {                         \
    public:                                                                    \
        using GameAnimParamSetter<D, Name>::GameAnimParamSetter;               \
    }

MORVEK_PARAM_SETTER(GameAnimParamSetter_AimPlenkGrip, DefRAnimPlenkAimGrip);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AimPlenkPlayer, DefRAnimPlenkAimPlayer);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AimPlenkTarget, DefRAnimPlenkAimTarget);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AnglePlenkPlayer, DefRAnimPlenkAnglePlayer);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AnglePlenkVurorLock, DefRAnimPlenkVurorLock);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AnglePlenkHitReact, DefRAnimPlenkHitReact);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AnglePlenkTeleport, DefRAnimPlenkTeleport);
MORVEK_PARAM_SETTER(GameAnimParamSetter_ReachPlenkPlayer, DefRAnimPlenkReachPlayer);
MORVEK_PARAM_SETTER(GameAnimParamSetter_SpeedDirectionPlenkPlayer, DefRAnimPlenkSpeedDirectionPlayer);
MORVEK_PARAM_SETTER(GameAnimParamSetter_SpeedDirectionPlenkScripted, DefRAnimPlenkSpeedDirectionScripted);
MORVEK_PARAM_SETTER(GameAnimParamSetter_AimAI, DefRAnimParamSetterAimAI);
MORVEK_PARAM_SETTER(GameAnimParamSetter_LookAtAI, DefRAnimParamSetterLookAtAI);

#undef MORVEK_PARAM_SETTER

// Installs the plain callbacks of the Plenk parameter setters on their "DT_"
// types; types not registered yet are passed over. The AI setters' come with
// the game's animation callbacks (GameAnimDefCallbacks.h).
void RegisterGameAnimParamSetterCallbacks();

} // namespace Morvek
