/*
 * Keeps the group components in a list ordered by owner and fills their member lists by walking
 * the entity table once for each group. Create makes the instance behind gpGroupManager, and
 * Initialize hands it to the game's plug-in interface. Components must be made before
 * InitPostWorldLoad runs, as it fills only groups already in the list.
 */
#include "engine/entity/GroupManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

ManagerInterface* gpGroupManager = nullptr;

GroupManager* GetGroupMgr() { return static_cast<GroupManager*>(gpGroupManager); }

uint32_t GetGroupPlugInName()
{
    static const uint32_t name = NameCrc("Group");
    return name;
}

ManagerInterface** GroupManager::Create()
{
    gpGroupManager = new GroupManager();
    return &gpGroupManager;
}

GroupManager::~GroupManager()
{
    DestroyAllComps();
    mComps.free(0);
}

GroupComp* GroupManager::GetOrCreateComp(RenID ren)
{
    if (GroupComp* comp = mComps.find(ren))
        return comp;
    auto* comp = new GroupComp();
    // The owner is set before the insert because the sorted list finds a component's place by it,
    // through SortedCompOwner.
    comp->owner = ren;
    mComps.insert(comp);
    return comp;
}

void GroupManager::DestroyComp(RenID ren)
{
    if (GroupComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void GroupManager::DestroyAllComps()
{
    for (GroupComp* comp : mComps)
        delete comp;
    mComps.clear();
}

void GroupManager::Initialize(GamePlugInInterface* plugIn)
{
    if (plugIn != nullptr)
        plugIn->RegisterPlugIn(GetGroupPlugInName(), this);
}

void GroupManager::InitPostWorldLoad()
{
    RenTable& table = GetRenTable();
    for (GroupComp* group : mComps) {
        const Ren* owner = RenGetRecord(group->owner);
        if (owner == nullptr || owner->pathKey == 0)
            continue;
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            if (!RenSlotIsLive(table, slot))
                continue;
            Ren& ren = table.records[slot];
            // A chain of links can be no longer than the number of live
            // entities; a longer walk has met a cycle and stops.
            uint32_t steps = table.liveCount;
            bool member = false;
            // Links are followed upwards from the entity: if A links to B and B to group G, both
            // become members of G. A link to an entity with no record ends the walk and leaves the
            // entity out.
            for (RenID link = ren.groupLink; link != kNoRen && steps > 0; --steps) {
                if (link == group->owner) {
                    member = true;
                    break;
                }
                const Ren* next = RenGetRecord(link);
                if (next == nullptr)
                    break;
                link = next->groupLink;
            }
            if (member) {
                group->members.push_back(ren.renID);
                RenRecordSetGroupMember(&ren, true);
            }
        }
    }
}

} // namespace Morvek
