#pragma once
// A script-host test: a temporary data root whose global pack holds the
// test's scripts, the host started on it, its trace output and its
// script-error indicator captured, and everything undone afterwards.

#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <lauxlib.h>

#include <string>
#include <utility>
#include <vector>

inline std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureTrace(int, const char* text)
{
    TraceLines().emplace_back(text);
}

// The value of a Lua expression on the state, as Lua's tostring gives it;
// "<error>" when it fails. The stack is left as it was.
inline std::string EvalExpression(lua_State* L, const std::string& expression)
{
    const int top = lua_gettop(L);
    const std::string text = "return tostring(" + expression + ")";
    std::string value = "<error>";
    if (luaL_loadstring(L, text.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1))
        value = lua_tostring(L, -1);
    lua_settop(L, top);
    return value;
}

inline bool TraceHasLine(const std::string& part)
{
    for (const std::string& line : TraceLines())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

class ScriptHostTest : public CatalogTest {
public:
    using Script = std::pair<std::string, std::string>;  // name, source

protected:
    void TearDown() override
    {
        MorvekLua::Shutdown();
        MorvekLua::SetLogSink(nullptr);
        MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);
        MorvekLua::SetKeepScriptDebugInfo(false);
        TraceLines().clear();
        CatalogTest::TearDown();
    }

    // Packs the scripts as Shared/Scripts/<name>.lua into the global pack,
    // opens it and starts the host.
    void StartHost(const std::vector<Script>& scripts)
    {
        // A pack holds at least one asset.
        std::vector<LevelPackAsset> assets = {Asset("Shared/Scripts/testpack.lua", ASSET_TYPE_SCRIPT, "-- test pack")};
        for (const auto& [name, source] : scripts)
            assets.push_back(Asset("Shared/Scripts/" + name + ".lua", ASSET_TYPE_SCRIPT, source));
        WritePack("gp", assets);
        StartHostOnGlobalPack();
    }

    // The host with an "init" script that gives vectors and matrices their
    // metatables, as the game's own does, and the given further scripts.
    void StartHostWithVectors(std::vector<Script> scripts = {})
    {
        scripts.insert(scripts.begin(), Script {"init", "_Vector = _Vector or {}\n_Matrix = _Matrix or {}\n"});
        StartHost(scripts);
    }

    // Opens LevelPacks/gp_pc.lp of the data root and starts the host on it.
    void StartHostOnGlobalPack()
    {
        StartCatalog();
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
        TraceLines().clear();
        MorvekLua::SetLogSink(CaptureTrace);
        MorvekLua::SetScriptErrorIndicator(&mErrorFlag, &mErrorTime);
        MorvekLua::Init();
        ASSERT_NE(L(), nullptr);
        ASSERT_EQ(lua_gettop(L()), 0);
    }

    static lua_State* L() { return MorvekLua::GetState(); }

    // Runs the text and tells whether it ran without a script error.
    bool Run(const std::string& text)
    {
        const uint8_t before = mErrorFlag;
        mErrorFlag = 0;
        MorvekLua::RunScript(text.c_str(), "test");
        const bool ok = mErrorFlag == 0;
        mErrorFlag = mErrorFlag | before;
        return ok;
    }

    // The value of a Lua expression, as Lua's tostring gives it.
    std::string Eval(const std::string& expression) { return EvalExpression(L(), expression); }

    static bool TraceHas(const std::string& part) { return TraceHasLine(part); }

    uint8_t mErrorFlag = 0;
    float mErrorTime = 0.0f;
};
