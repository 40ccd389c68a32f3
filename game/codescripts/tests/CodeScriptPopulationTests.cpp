// World population gives the entities it makes the code scripts their
// markers' attribute groups ask for, through the script manager's hook that
// the game installs before a world loads.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/LevelObjectScripts.h"
#include "game/components/ScriptManager.h"
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/GameMessageMgr.h"

#include <gtest/gtest.h>

namespace {

namespace WW = WorldWriter;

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
        WorldFixture::TearDown();
        delete Morvek::gpScriptManager;
        Morvek::gpScriptManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
    }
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

    const Morvek::Ren* barrel = Find("r/main/barrel");
    const Morvek::Ren* watcher = Find("r/main/watcher");
    const Morvek::Ren* plain = Find("r/main/plain");
    ASSERT_TRUE(barrel && watcher && plain);
    EXPECT_NE(Morvek::gpScriptManager->GetCodeScript(barrel->renID, Morvek::ExplodableObject::kTypeName), nullptr);
    EXPECT_EQ(Morvek::gpScriptManager->GetCodeScript(barrel->renID, Morvek::LookAtObject::kTypeName), nullptr);
    EXPECT_NE(Morvek::gpScriptManager->GetCodeScript(watcher->renID, Morvek::LookAtObject::kTypeName), nullptr);
    EXPECT_EQ(Morvek::gpScriptManager->FindScriptComp(plain->renID), nullptr);
}

} // namespace
