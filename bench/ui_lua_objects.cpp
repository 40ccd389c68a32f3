#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/kernel/tests/CountingHeap.h"
#include "ui_runtime/luabind/LuaContext.h"

#include <lauxlib.h>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

using namespace Kivra;

constexpr const char* kFrameScript = R"(
function frame()
    for i = 1, table.getn(nodes) do
        local n = nodes[i]
        local p = n.position
        p.x = p.x + 1
        p.y = -p.y
        n.opacity = 100 - n.opacity
        local c = n.textColor
        c.r = 255 - c.r
        c.a = c.g
    end
end
)";

// 500 texts (nodes with a colour) under a scene; the script holds their objects in
// "nodes" and runs "frame" once per frame. The first frames make each object's
// vector and colour; a steady frame reuses them.
void BM_ScriptNodeFrame(benchmark::State& state)
{
    KivraTest::CountingHeap heap;   // every block the runtime takes through the game's hooks
    {
        CKernel kernel;
        CSceneGraphContext sceneGraph(&kernel);
        CLuaContext lua(&kernel);
        CPresentation* p = kernel.CreatePresentation("bench");
        CElement* root = p->CreateElement("scene", nullptr);
        p->SetRootElement(root->GetElementID());
        kernel.SetPresentationActive(p, true);
        kernel.PushPresentation(p);
        lua_State* L = lua.GetCurrentLuaState();
        lua_newtable(L);
        for (int i = 0; i < 500; ++i) {
            CElement* text = p->CreateElement("text", nullptr);
            p->SetParent(text->GetElementID(), root->GetElementID());
            text->SetVectorAttribute(Slot::Node::position, SVector3Value{float(i), 1, 0, 0});
            text->SetFloatAttribute(Attr::Transparent::opacity, 100);
            text->SetColorAttribute(Slot::Text::textcolor, SColorValue{10, 20, 30, 255});
            lua.PushElementObject(text->GetElementID());
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "nodes");
        if (!lua.RunScript("bench frame", kFrameScript)) {
            state.SkipWithError(lua.GetResultText());
            return;
        }
        const auto runFrame = [L, &state]() {
            lua_getglobal(L, "frame");
            if (lua_pcall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
                return false;
            }
            return true;
        };
        for (int warm = 0; warm < 3; ++warm)
            if (!runFrame())
                return;
        lua_gc(L, LUA_GCCOLLECT, 0);
        CMemoryPoolManager& pools = CMemoryPoolManager::GetGlobalManager();
        const int32_t poolBefore = pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1);
        const int luaBefore = lua_gc(L, LUA_GCCOUNT, 0);
        const long heapBefore = heap.allocations;
        for (auto _ : state)
            if (!runFrame())
                break;
        const double frames = double(state.iterations());
        const int32_t poolAfter = pools.GetPoolTotals().Get(SMemoryStatistics::kAllocations, 1);
        state.counters["pool_allocs_per_frame"] = double(poolAfter - poolBefore) / frames;
        state.counters["heap_allocs_per_frame"] = double(heap.allocations - heapBefore) / frames;
        state.counters["lua_kb_growth"] = double(lua_gc(L, LUA_GCCOUNT, 0) - luaBefore);
    }
}
BENCHMARK(BM_ScriptNodeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
