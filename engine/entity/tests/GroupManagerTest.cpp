/*
 * Builds small chains of entities joined by groupLink and checks which of them a group's component
 * collects as members. The fixture creates a fresh manager over the entity table for each test.
 * The membership tests keep one order: create the entities, set their links, ask for the group's
 * component, then call InitPostWorldLoad, after which the member list is read. The last test
 * covers the lifetime of components instead.
 */
#include "engine/entity/GroupManager.h"
#include "engine/entity/tests/RenTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <vector>

using namespace Morvek;

namespace {

class GroupManagerTest : public RenTableFixture {
protected:
    void SetUp() override
    {
        RenTableFixture::SetUp();
        GroupManager::Create();
    }
    void TearDown() override
    {
        // The manager goes before the entity table, the reverse of SetUp, and the global is
        // cleared so that no dangling pointer outlives the test.
        delete gpGroupManager;
        gpGroupManager = nullptr;
        RenTableFixture::TearDown();
    }
    GroupManager& Mgr() { return *GetGroupMgr(); }
};

} // namespace

TEST_F(GroupManagerTest, MembersAreEntitiesWhoseLinkChainReachesTheGroupAtAnyDepth)
{
    Ren* group = RenCreate("group", NameCrc("level"));
    Ren* direct = RenCreate("direct", 0);
    Ren* nested = RenCreate("nested", 0);
    Ren* deeper = RenCreate("deeper", 0);
    Ren* outsider = RenCreate("outsider", 0);
    Ren* orphan = RenCreate("orphan", 0);
    Ren* gone = RenCreate("gone", 0);
    direct->groupLink = group->renID;
    nested->groupLink = direct->renID;
    deeper->groupLink = nested->renID;
    orphan->groupLink = gone->renID;
    gone->groupLink = group->renID;
    // Destroyed after the links are set: orphan's chain would have reached the group through gone,
    // but now it ends at a dead handle.
    RenDestroy(gone->renID);
    (void)outsider;

    GroupComp* comp = Mgr().GetOrCreateComp(group->renID);
    EXPECT_EQ(Mgr().GetOrCreateComp(group->renID), comp);
    Mgr().InitPostWorldLoad();
    EXPECT_EQ(comp->members, (std::vector<RenID>{direct->renID, nested->renID, deeper->renID}));
    EXPECT_NE(deeper->flags & kRenFlagGroupMember, 0u);
    EXPECT_EQ(orphan->flags & kRenFlagGroupMember, 0u);
    EXPECT_EQ(outsider->flags & kRenFlagGroupMember, 0u);
}

TEST_F(GroupManagerTest, LinkCycleEndsTheWalkWithoutMembership)
{
    Ren* group = RenCreate("group", NameCrc("level"));
    Ren* a = RenCreate("a", 0);
    Ren* b = RenCreate("b", 0);
    Ren* self = RenCreate("self", 0);
    a->groupLink = b->renID;
    b->groupLink = a->renID;
    // The shortest cycle, one entity linked to itself; a and b form a cycle of two.
    self->groupLink = self->renID;
    GroupComp* comp = Mgr().GetOrCreateComp(group->renID);
    Mgr().InitPostWorldLoad();
    EXPECT_TRUE(comp->members.empty());
}

TEST_F(GroupManagerTest, GroupWithoutAFolderCollectsNothing)
{
    // Zero in place of NameCrc("level") is enough to keep even a directly linked entity out.
    Ren* group = RenCreate("group", 0);
    RenCreate("member", 0)->groupLink = group->renID;
    GroupComp* comp = Mgr().GetOrCreateComp(group->renID);
    Mgr().InitPostWorldLoad();
    EXPECT_TRUE(comp->members.empty());
}

TEST_F(GroupManagerTest, DestructionFreesComponentsAndEmptyingTwiceIsHarmless)
{
    const RenID a = RenCreate("a", 0)->renID;
    const RenID b = RenCreate("b", 0)->renID;
    Mgr().GetOrCreateComp(a);
    Mgr().GetOrCreateComp(b);
    Mgr().DestroyComp(a);
    Mgr().DestroyComp(a);
    EXPECT_EQ(Mgr().FindComp(a), nullptr);
    EXPECT_NE(Mgr().FindComp(b), nullptr);
    Mgr().DestroyAllComps();
    Mgr().DestroyAllComps();
    EXPECT_TRUE(Mgr().Comps().empty());
}
