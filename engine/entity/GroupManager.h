#pragma once
// Morvek::GroupManager: the engine's own plug-in manager. World population
// gives each group marker a GroupComp; after the world is loaded every entity
// whose chain of group links reaches the group's entity becomes a member.

#include "engine/entity/ManagerInterface.h"
#include "engine/entity/SortedCompPtrList.h"

#include <vector>

namespace Morvek {

struct GroupComp {
    RenID owner = kNoRen;          // the group entity
    std::vector<RenID> members;    // entities placed under the group, collected after world load
};

template <>
struct SortedCompOwner<GroupComp> {
    static RenID Get(const GroupComp* comp) { return comp->owner; }
};

uint32_t GetGroupPlugInName();  // NameCrc("Group")

class GroupManager : public ManagerInterface {
public:
    static ManagerInterface** Create();  // the creator the engine registers

    ~GroupManager() override;
    GroupComp* GetOrCreateComp(RenID ren);
    GroupComp* FindComp(RenID ren) { return mComps.find(ren); }
    const SortedCompPtrList<GroupComp>& Comps() const { return mComps; }

    void InitPostWorldLoad() override;                   // collects the members of every group
    void DestroyComp(RenID ren) override;
    void DestroyAllComps() override;
    void Initialize(GamePlugInInterface* plugIn) override;  // registers with the game's plug-in interface, if any

private:
    SortedCompPtrList<GroupComp> mComps;
};

extern ManagerInterface* gpGroupManager;
GroupManager* GetGroupMgr();  // null until the registry creates it

} // namespace Morvek
