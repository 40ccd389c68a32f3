// Jiggle bones: secondary motion of bones on springs. The manager owns one
// component for each entity whose actor links a "DT_MESHJIGGLE" definition;
// the component holds the simulation state of that entity's jiggle bones.
#pragma once

#include "simulation/jiggle/MeshJiggleSim.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

struct AssetCatalogItem;
namespace jov {
class TaskBuilder;
}

namespace Morvek {

class MeshJiggleComp {
public:
    explicit MeshJiggleComp(RenID owner) : mOwner(owner) {}
    virtual ~MeshJiggleComp() = default;  // Unload runs first
    MeshJiggleComp(const MeshJiggleComp&) = delete;
    MeshJiggleComp& operator=(const MeshJiggleComp&) = delete;

    // 16-byte aligned, from the calling thread's current heap.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Makes the task builder, then reads and binds the definition.
    void Load();
    // Frees the task builder and, once loaded, the record arrays; gives back
    // the definition asset the creator locked.
    void Unload();
    // One jiggle frame update of the owner's bones; every caller passes null.
    void Update(jov::TaskBuilder* builder) { mSim.Update(builder); }

    RenID mOwner;
    MeshJiggleSim mSim;
    uint8_t mLoaded = 0;
    Def::DefTypeHandle mDefType = 0;          // "DT_MESHJIGGLE", stored by the creator
    const void* mDefData = nullptr;           // the definition block, stored by the creator; not owned
    AssetCatalogItem* mDefItem = nullptr;     // the lock that keeps mDefData in memory, or null
    jov::TaskBuilder* mTaskBuilder = nullptr; // 128 command words, from Load to Unload
};

template <>
struct SortedCompOwner<MeshJiggleComp> {
    static RenID Get(const MeshJiggleComp* comp) { return comp->mOwner; }
};

class MeshJiggleManager {
public:
    MeshJiggleManager();
    virtual ~MeshJiggleManager();

    // The react step: every component's debug display, in list order.
    virtual void ReactAll();

    // The owner's component, made and put in the list when it has none.
    MeshJiggleComp* CreateComp(RenID owner);
    // Loads the owner's component; null when it has none.
    MeshJiggleComp* LoadComp(RenID owner);
    MeshJiggleComp* FindComp(RenID owner) { return mComps.find(owner); }
    virtual void DestroyComp(RenID owner);  // unloads and deletes the owner's component, if it has one
    virtual void DestroyAllComps();         // every component (world unload)

    const SortedCompPtrList<MeshJiggleComp>& Comps() const { return mComps; }

    // Switches the engine copies in from its start-up options.
    uint8_t mEnabled = 1;
    uint8_t mDebugDisplay = 0;

private:
    SortedCompPtrList<MeshJiggleComp> mComps;
};

extern MeshJiggleManager* gpMeshJiggleManager; // the process-wide manager; null until the engine creates it

struct AnimationCompServices;
// The animation component's jiggle slots on the process-wide manager: whether
// an entity has a jiggle component, its frame update and its prime.
void BindMeshJiggleServices(AnimationCompServices& services);

} // namespace Morvek
