#pragma once
// Morvek::ManagersRegistry: the plug-in managers the engine drives only
// through Morvek::ManagerInterface. Each engine step is forwarded to every
// registered manager in registration order. The registry keeps the address
// of each manager's global singleton pointer and reads it anew at every call.

#include "engine/entity/ManagerInterface.h"

#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <functional>

namespace Morvek {

using ManagerCreator = ManagerInterface** (*)();  // creates the manager into its global pointer, returns that pointer's address

class ManagersRegistry {
public:
    ManagersRegistry() = default;
    ~ManagersRegistry() = default;
    ManagersRegistry(const ManagersRegistry&) = delete;
    ManagersRegistry& operator=(const ManagersRegistry&) = delete;

    void Register(ManagerCreator creator);
    // plugIn is the game's plug-in interface (GameSpecificHooks::GetGamePlugIn,
    // asked before this call); loadGameManagers is the game's LoadManagers,
    // called after the engine's own plug-in managers are registered.
    void Initialize(GamePlugInInterface* plugIn, const std::function<void()>& loadGameManagers);
    // unloadGameManagers is the game's UnLoadManagers, called first.
    void Shutdown(const std::function<void()>& unloadGameManagers);

    void ThinkAll(float dt);
    void MoveAll(float dt);
    void ReactAll(float dt);
    void WorldLoad(unsigned worldId, const DefWorld* world);  // stores worldId first
    void InitPostWorldLoad();
    void WorldUnLoad();
    void PostWorldUnLoad();
    void CreateActorComp(const Def::AttribMap& attribs, RenID ren);
    void CreateMarkerComp(const ManagerInterface::MarkerContext& context, RenID ren);
    void CreateDependentComps(RenID ren);
    void InitCrossComp(RenID ren);
    void InitPostCrossComp(RenID ren);
    void DestroyComp(RenID ren);
    void DestroyAllComps();

    unsigned WorldId() const { return mWorldId; }
    GamePlugInInterface* PlugIn() const { return mPlugIn; }
    size_t Count() const { return mManagers.size(); }

private:
    template <class Fn>
    void ForEach(Fn fn);

    jov::vectorAligned<ManagerInterface**> mManagers;
    unsigned mWorldId = 0;
    GamePlugInInterface* mPlugIn = nullptr;
};

extern ManagersRegistry* gpManagersRegistry;  // created and deleted by the engine

void MorvekRegisterEnginePlugIns(ManagersRegistry& registry);  // the engine's own: the group manager

} // namespace Morvek
