/*
 * Forwards engine steps to the plug-in managers and owns their lifetime from registration to
 * deletion. Registration stores the address of a manager's global pointer, and the broadcasts go
 * through ForEach, which reads the manager through that address. The order of registration is
 * therefore the order of every step: the engine's own managers first, then those the game's loader
 * adds. Initialize must come before the other steps and Shutdown ends the managers.
 */
#include "engine/entity/ManagersRegistry.h"

#include "engine/entity/GroupManager.h"

namespace Morvek {

ManagersRegistry* gpManagersRegistry = nullptr;

void MorvekRegisterEnginePlugIns(ManagersRegistry& registry) { registry.Register(&GroupManager::Create); }

void ManagersRegistry::Register(ManagerCreator creator)
{
    // A null creator, or one that returns no address, leaves the list unchanged, so ForEach can
    // dereference each stored address.
    if (creator == nullptr)
        return;
    if (ManagerInterface** slot = creator())
        mManagers.push_back(slot);
}

// The plug-in interface is stored before the broadcast hands it out. A manager registered from
// inside another's Initialize is appended and still reached by the same loop, so it gets its own
// Initialize too.
void ManagersRegistry::Initialize(GamePlugInInterface* plugIn, const std::function<void()>& loadGameManagers)
{
    mPlugIn = plugIn;
    MorvekRegisterEnginePlugIns(*this);
    if (loadGameManagers)
        loadGameManagers();
    ForEach([this](ManagerInterface* m) { m->Initialize(mPlugIn); });
}

void ManagersRegistry::Shutdown(const std::function<void()>& unloadGameManagers)
{
    if (unloadGameManagers)
        unloadGameManagers();
    for (ManagerInterface** slot : mManagers) {
        if (*slot == nullptr)
            continue;
        (*slot)->UnInitialize();
        // The global pointer is nulled after the delete, so later readers of it find no manager
        // instead of a dangling one.
        delete *slot;
        *slot = nullptr;
    }
    mManagers.clear();
}

// By index: a manager may register another while a broadcast runs, and the
// newcomer takes part at once. A manager whose pointer is null is skipped.
template <class Fn>
void ManagersRegistry::ForEach(Fn fn)
{
    for (size_t i = 0; i < mManagers.size(); ++i) {
        if (ManagerInterface* m = *mManagers[i])
            fn(m);
    }
}

void ManagersRegistry::ThinkAll(float dt) { ForEach([dt](ManagerInterface* m) { m->ThinkAll(dt); }); }
void ManagersRegistry::MoveAll(float dt) { ForEach([dt](ManagerInterface* m) { m->MoveAll(dt); }); }
void ManagersRegistry::ReactAll(float dt) { ForEach([dt](ManagerInterface* m) { m->ReactAll(dt); }); }

void ManagersRegistry::WorldLoad(unsigned worldId, const DefWorld* world)
{
    // Stored ahead of the broadcast, so a manager that asks WorldId() while loading gets the new
    // world.
    mWorldId = worldId;
    ForEach([worldId, world](ManagerInterface* m) { m->WorldLoad(worldId, world); });
}

void ManagersRegistry::InitPostWorldLoad() { ForEach([](ManagerInterface* m) { m->InitPostWorldLoad(); }); }
void ManagersRegistry::WorldUnLoad() { ForEach([](ManagerInterface* m) { m->WorldUnLoad(); }); }
void ManagersRegistry::PostWorldUnLoad() { ForEach([](ManagerInterface* m) { m->PostWorldUnLoad(); }); }

void ManagersRegistry::CreateActorComp(const Def::AttribMap& attribs, RenID ren)
{
    ForEach([&attribs, ren](ManagerInterface* m) { m->CreateActorComp(attribs, ren); });
}

void ManagersRegistry::CreateMarkerComp(const ManagerInterface::MarkerContext& context, RenID ren)
{
    ForEach([&context, ren](ManagerInterface* m) { m->CreateMarkerComp(context, ren); });
}

void ManagersRegistry::CreateDependentComps(RenID ren) { ForEach([ren](ManagerInterface* m) { m->CreateDependentComps(ren); }); }
void ManagersRegistry::InitCrossComp(RenID ren) { ForEach([ren](ManagerInterface* m) { m->InitCrossComp(ren); }); }
void ManagersRegistry::InitPostCrossComp(RenID ren) { ForEach([ren](ManagerInterface* m) { m->InitPostCrossComp(ren); }); }
void ManagersRegistry::DestroyComp(RenID ren) { ForEach([ren](ManagerInterface* m) { m->DestroyComp(ren); }); }
void ManagersRegistry::DestroyAllComps() { ForEach([](ManagerInterface* m) { m->DestroyAllComps(); }); }

} // namespace Morvek
