#pragma once
// Morvek::ManagerInterface: a component manager as the engine drives it
// through the managers registry. Every operation but the two destructions
// does nothing by default; a manager overrides the steps it takes part in.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct World;
using DefWorld = World;  // the world definition block ("DT_WORLD")

namespace Morvek {

class ManagerInterface;

// The game's side of plug-in managers: a manager may register itself with it
// under a plug-in name when it is initialised.
class GamePlugInInterface {
public:
    virtual ~GamePlugInInterface() = default;
    virtual void RegisterPlugIn(uint32_t plugInName, ManagerInterface* manager) = 0;
};

class ManagerInterface {
public:
    // What world population knows of a marker when it offers it to the plug-in managers.
    struct MarkerContext {
        Def::DefTypeHandle markerType = Def::DT_INVALID;
        const void* markerBlock = nullptr;
        VintraMath::Vec4 localPosition;
        VintraMath::Quat localRotation;
        VintraMath::Vec4 localScale;
        VintraMath::Vec4 worldPosition;
        VintraMath::Quat worldRotation;
        VintraMath::Vec4 worldScale;
        const char* listPath = nullptr;
        const char* markerName = nullptr;
        bool hasParent = false;
        RenID pathEntity = kNoRen;  // the entity found under the list's path, 0 none
    };

    virtual ~ManagerInterface() = default;
    virtual void ThinkAll(float dt) { (void)dt; }
    virtual void DebugDrawAll() {}
    virtual void MoveAll(float dt) { (void)dt; }
    virtual void ReactAll(float dt) { (void)dt; }
    virtual void WorldLoad(unsigned worldId, const DefWorld* world) { (void)worldId, (void)world; }
    virtual void InitPostWorldLoad() {}
    virtual void WorldUnLoad() {}
    virtual void PostWorldUnLoad() {}
    virtual void AddDebugMenus() {}
    virtual void CreateActorComp(const Def::AttribMap& attribs, RenID ren) { (void)attribs, (void)ren; }
    virtual void CreateMarkerComp(const MarkerContext& context, RenID ren) { (void)context, (void)ren; }
    virtual void CreateDependentComps(RenID ren) { (void)ren; }
    virtual void InitCrossComp(RenID ren) { (void)ren; }
    virtual void InitPostCrossComp(RenID ren) { (void)ren; }
    virtual void DestroyComp(RenID ren) = 0;
    virtual void DestroyAllComps() = 0;
    virtual void HotLoad(ManagerInterface* previous) { (void)previous; }
    virtual void HotUnLoad(ManagerInterface* next) { (void)next; }
    virtual void Initialize(GamePlugInInterface* plugIn) { (void)plugIn; }
    virtual void UnInitialize() {}
    virtual void* GetInterface() { return nullptr; }
    virtual void* GetComponentInterface(RenID ren) { (void)ren; return nullptr; }
    virtual void* GetComponentInterface(RenID ren, unsigned which) { (void)ren, (void)which; return nullptr; }
};

} // namespace Morvek
