// The child side of attachments: every entity that is or was attached has a
// small record naming its current parent, kept in a pool and found by owner.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"

#include <cstdint>

namespace Morvek {

struct AttachPoint;

struct AttacheeComp {
    static constexpr uint32_t kSurvivesParent = 0x1;  // not destroyed with its parent

    RenID renID = kNoRen;  // the child
    uint32_t flags = 0;
    RenID parent = kNoRen; // 0 when not attached

    void SetParent(RenID ren) { parent = ren; }
    void ClearParent() { parent = kNoRen; }
    bool HasParent() const { return parent != kNoRen; }
    void DestroyOwnerUnlessKept() const;
    AttachPoint* GetAttachPoint() const;  // the parent's point that holds this Ren; null when none
};

class AttacheeManager {
public:
    static constexpr uint32_t kPoolSize = 850;  // further records come from the heap

    AttacheeManager();
    virtual ~AttacheeManager();
    AttacheeManager(const AttacheeManager&) = delete;
    AttacheeManager& operator=(const AttacheeManager&) = delete;

    AttacheeComp* GetOrCreateComp(RenID ren);  // null for 0
    AttacheeComp* FindComp(RenID ren) const;
    virtual void DestroyComp(RenID ren);       // drops the entity's record, if it has one
    virtual void DestroyAllComps();            // world unload
    virtual void CreateComp(RenID ren) { GetOrCreateComp(ren); }  // the attachee component of an actor

    size_t Count() const { return mComps.size(); }
    const JOVMemPool<AttacheeComp>& Pool() const { return mPool; }

private:
    SortedCompPtrList<AttacheeComp> mComps;
    JOVMemPool<AttacheeComp> mPool;
};

extern AttacheeManager* gpAttacheeManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
