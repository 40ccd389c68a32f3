// The game's script modules under test: the script host started on a test
// catalog with the game's functions registered, a world of characters with
// move sets, game, character and AI components, and scripts run through the
// host. Entities reach scripts as globals holding their handles.
#pragma once

#include "game/components/tests/GameManagersRig.h"
#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/scriptmodules/GameScriptModules.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/GameManager.h"
#include "engine/scriptmodules/EngineScriptTables.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GameScriptTest {

using Morvek::RenID;

inline std::vector<std::string>& Trace() { return TraceLines(); }

class Fixture : public MoveSetTest::Fixture {
protected:
    void SetUp() override
    {
        MoveSetTest::Fixture::SetUp();
        rig.Start();
        Morvek::gpAIManager = new Morvek::AIManager;
    }
    void TearDown() override
    {
        MorvekLua::Shutdown();
        MorvekLua::SetLogSink(nullptr);
        MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);
        Trace().clear();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        rig.Stop();
        MoveSetTest::Fixture::TearDown();
    }

    // Opens the move sets (a one-state "main" by default), starts the host
    // and lets the game register its functions as its plug-in does.
    void StartHost(const std::vector<std::pair<std::string, MoveSetWrite::MoveSet>>& sets = {
                       {"main", MoveSetWrite::MoveSet("Idle", {MoveSetWrite::MacroState("Idle")})}})
    {
        Open(sets);
        StartOpenedHost();
    }
    // The same with more files (path, text) in the pack beside the one-state
    // move set; scripts go under "Shared/Scripts/<name>.lua".
    void StartHostWithFiles(std::vector<std::pair<std::string, std::string>> files)
    {
        files.emplace_back(MoveSetWrite::Path("main"),
                           MoveSetWrite::Write(MoveSetWrite::MoveSet("Idle", {MoveSetWrite::MacroState("Idle")})));
        OpenRoom(files);
        StartOpenedHost();
    }
    void StartOpenedHost()
    {
        if (L())   // a fixture that starts its own host again: the first one goes
            MorvekLua::Shutdown();
        MorvekLua::SetLogSink(CaptureTrace);
        MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
        Morvek::InstallEngineScriptTables();
        MorvekLua::Init();
        ASSERT_NE(L(), nullptr);
        Morvek::RegisterGameScriptModules();
        // The script side of vectors: their metatables and a maker.
        ASSERT_TRUE(Run("_Vector = {}; _Matrix = {}"));
        lua_register(L(), "Vector", [](lua_State* L) {
            MorvekLua::PushVector3Userdata(L, float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)),
                                           float(luaL_checknumber(L, 3)));
            return 1;
        });
        Trace().clear();
        errorFlag = 0;
    }

    static lua_State* L() { return MorvekLua::GetState(); }

    // An entity at the position with a game component of the game's kind
    // (health 100 of 100), a character component and, when asked, a move set.
    RenID MakeCharacter(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1),
                        bool moveSet = true)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        const RenID id = ren->renID;
        Morvek::gpLocationManager->GetOrCreateLocationComp(id);
        Morvek::RenRecordSetPosition(ren, at);
        if (moveSet)
            Character(id, "main");
        Morvek::GameComp* game = Morvek::gpGameManager->GetOrCreateGameComp(id);
        Morvek::gpCharacterManager->CreateCharacterComp(id);
        Morvek::gpGameManager->InitCrossComp(id);
        Morvek::gpCharacterManager->InitCharacterComp(id);
        game->health.SetMax(100.0f);
        game->health.SetValue(100.0f);
        Global(name, id);
        return id;
    }
    RenID MakeAI(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1))
    {
        const RenID id = MakeCharacter(name, at);
        Morvek::gpAIManager->GetOrCreateAIComp(id);
        return id;
    }
    // An entity with a location and nothing else.
    RenID MakePlain(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1))
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        Morvek::RenRecordSetPosition(ren, at);
        Global(name, ren->renID);
        return ren->renID;
    }

    // The script global of that name holds the handle.
    static void Global(const char* name, RenID id)
    {
        MorvekLua::lua_pushrenid(L(), id);
        lua_setglobal(L(), name);
    }

    // Runs the text; true when it compiled and ran without a script error
    // (the host only traces a text that does not compile).
    bool Run(const std::string& text)
    {
        if (luaL_loadbuffer(L(), text.c_str(), text.size(), "test") != 0) {
            ADD_FAILURE() << "the test's script does not compile: " << lua_tostring(L(), -1);
            lua_pop(L(), 1);
            return false;
        }
        lua_pop(L(), 1);
        errorFlag = 0;
        MorvekLua::RunScript(text.c_str(), "test");
        const bool ok = errorFlag == 0;
        errorFlag = 0;
        return ok;
    }
    static std::string Eval(const std::string& expression) { return EvalExpression(L(), expression); }
    static bool TraceHas(const std::string& part) { return TraceHasLine(part); }

    GameTest::GameManagersRig rig;
    uint8_t errorFlag = 0;
    float errorTime = 0.0f;
};

} // namespace GameScriptTest
