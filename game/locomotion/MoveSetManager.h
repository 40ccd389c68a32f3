// Move sets of characters: one MoveSetComp per character Ren that names a
// move-set asset, created by actor load and initialised once all of the
// actor's components exist.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>

namespace Morvek {

class MoveSetComp;

template <>
struct SortedCompOwner<MoveSetComp> {
    static RenID Get(const MoveSetComp* comp);
};

class MoveSetManager {
public:
    MoveSetManager();
    virtual ~MoveSetManager();

    // A move-set state machine with its resources in slots 0 (move set), 1 (cover) and 2 (overlay).
    virtual void CreateStateMachine(RenID, const uint32_t resources[3]);
    virtual void InitPostCrossComp(RenID ren) { InitMoveSetStateMachine(ren); }
    virtual void ClearMoveSets();   // the loaded move sets, between levels (a reload keeps them)

    MoveSetComp* GetMoveSetStateMachine(RenID ren) const { return const_cast<MoveSetComp*>(mComps.find(ren)); }   // null when the Ren has none
    MoveSetComp* CreateMoveSetStateMachine(RenID ren);      // the existing comp, else a new one
    void InitMoveSetStateMachine(RenID ren);
    void DestroyMoveSetStateMachine(RenID ren);
    void DestroyAll();
    size_t Count() const { return mComps.size(); }

private:
    SortedCompPtrList<MoveSetComp> mComps;   // one a Ren, found by its slot
};

extern MoveSetManager* gpMoveSetManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
