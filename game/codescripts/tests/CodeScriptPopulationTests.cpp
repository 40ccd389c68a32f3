// World population gives the entities it makes the code scripts their
// markers' attribute groups ask for, through the script manager's hook that
// the game installs before a world loads.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/CodeScripts.h"
#include "game/codescripts/LevelObjectScripts.h"
#include "game/components/ScriptComp.h"
#include "game/components/ScriptManager.h"
#include "game/hooks/QuorvaneGame.h"

#include "engine/base/GameMessageMgr.h"

#include <gtest/gtest.h>

namespace {

namespace WW = WorldWriter;

// Loads worlds with a script manager and a message manager in place. SetUp registers the
// code-script attribute schema before a test loads any marker with a code-script group.
class CodeScriptPopulationTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Morvek::RegisterCodeScriptAttribSchema();
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::gpScriptManager = new Morvek::ScriptManager;
    }
    void TearDown() override
    {
        // The world goes first, while both managers still exist. They are then deleted in the
        // reverse order of their creation, and each global is set back to null so the next test
        // can't reach a deleted manager.
        WorldFixture::TearDown();
        delete Morvek::gpScriptManager;
        Morvek::gpScriptManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
    }
    // A null group leaves the marker without attributes, which is how a test asks for an entity
    // that no code script should claim.
    static WW::Marker Xform(const char* name, const char* group)
    {
        WW::Marker m;
        m.type = "DT_XFORM", m.name = name;
        if (group)
            m.attribs = {{group, "", ""}};
        return m;
    }
};

TEST_F(CodeScriptPopulationTest, MarkersGetTheCodeScriptsOfTheirGroupsFromTheGamesHook)
{
    GameHooks::QuorvaneGame game;
    game.PreLoadWorld();   // installs the code-script hook
    WW::MarkerSet set;
    set.markers = {Xform("barrel", "ATTRIB_GROUP_CODESCRIPT_EXPLODABLEOBJECT"),
                   Xform("watcher", "ATTRIB_GROUP_CODESCRIPT_LOOKATOBJECT"), Xform("plain", nullptr)};
    LoadMainSet(set);

    // A marker's entity is found under the main set's path followed by the marker's name, so
    // "barrel" becomes "r/main/barrel".
    const Morvek::Ren* barrel = Find("r/main/barrel");
    const Morvek::Ren* watcher = Find("r/main/watcher");
    const Morvek::Ren* plain = Find("r/main/plain");
    ASSERT_TRUE(barrel && watcher && plain);
    EXPECT_NE(Morvek::gpScriptManager->GetCodeScript(barrel->renID, Morvek::ExplodableObject::kTypeName), nullptr);
    // The barrel carries one group key, so the other class's lookup has to come back null.
    EXPECT_EQ(Morvek::gpScriptManager->GetCodeScript(barrel->renID, Morvek::LookAtObject::kTypeName), nullptr);
    EXPECT_NE(Morvek::gpScriptManager->GetCodeScript(watcher->renID, Morvek::LookAtObject::kTypeName), nullptr);
    // Without a group key the entity gets no script component at all, not merely an empty one.
    EXPECT_EQ(Morvek::gpScriptManager->FindScriptComp(plain->renID), nullptr);
}

TEST_F(CodeScriptPopulationTest, AnEntityWithTwoKeysGetsBothScriptsInTheGamesOrderAndAStaleHandleNone)
{
    GameHooks::QuorvaneGame game;
    game.PreLoadWorld();
    WW::MarkerSet set;
    // The keys go on in the reverse of the expected script order, look-at first and explodable
    // second, so a match below can't come from the marker's own order.
    WW::Marker both = Xform("both", "ATTRIB_GROUP_CODESCRIPT_LOOKATOBJECT");
    both.attribs.push_back({"ATTRIB_GROUP_CODESCRIPT_EXPLODABLEOBJECT", "", ""});
    set.markers = {both, Xform("gone", "ATTRIB_GROUP_CODESCRIPT_LOOKATOBJECT")};
    LoadMainSet(set);

    const Morvek::Ren* ren = Find("r/main/both");
    ASSERT_NE(ren, nullptr);
    const Morvek::ScriptComp* comp = Morvek::gpScriptManager->FindScriptComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    // Stops the test here unless there are two scripts, as the next checks index 0 and 1.
    ASSERT_EQ(comp->CodeScriptCount(), 2u);
    // The explodable object comes before the look-at object, whatever the marker's order.
    EXPECT_EQ(comp->CodeScriptAt(0)->TypeName(), Morvek::ExplodableObject::kTypeName);
    EXPECT_EQ(comp->CodeScriptAt(1)->TypeName(), Morvek::LookAtObject::kTypeName);

    const Morvek::Ren* gone = Find("r/main/gone");
    ASSERT_NE(gone, nullptr);
    const Morvek::RenID stale = gone->renID;
    // Taken while the entity is still alive, to compare with the count after the second attach.
    const size_t before = Morvek::gpScriptManager->FindScriptComp(stale)->CodeScriptCount();
    // From here on the handle names a destroyed entity, and attaching to it must do nothing.
    Morvek::RenDestroy(stale);
    Morvek::AttachCodeScripts(stale);
    const Morvek::ScriptComp* left = Morvek::gpScriptManager->FindScriptComp(stale);
    // Either outcome of the destroy is accepted: if the component went with the entity both sides
    // are 0, and if it stayed its count must be unchanged.
    EXPECT_EQ(left ? left->CodeScriptCount() : 0u, left ? before : 0u);   // nothing appended for a stale handle
}

} // namespace
