// 1,000 closest-hit ray casts per iteration against a world of 200 boxes:
// from a script through physics.RayCast (the cast record, the ignore list,
// the result table), and the same casts made directly through the
// collision system, the floor the script path is measured against.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <benchmark/benchmark.h>

#include <lauxlib.h>

#include <memory>
#include <vector>

namespace {

constexpr int kBodies = 200;   // a 20 × 10 grid of boxes, 2 apart
constexpr int kCasts = 1000;

// A ray straight down onto body (i mod 200), a little off its centre.
void CastEnds(int i, float from[4], float to[4])
{
    const int body = i % kBodies;
    const float x = float(body % 20) * 2.0f + 0.1f * float(i % 3), z = float(body / 20) * 2.0f;
    from[0] = x, from[1] = 10.0f, from[2] = z, from[3] = 1.0f;
    to[0] = x, to[1] = -10.0f, to[2] = z, to[3] = 1.0f;
}

// The kit, one world of 200 fixed boxes with the game's filter, and the
// script host with the engine's tables; made once.
struct World {
    World()
    {
        manager = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        manager->Init(stack.data(), stack.size(), false, nullptr, nullptr);
        world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        auto* filter = new RenCollisionFilter;
        filter->Initialize();
        world->AddCollisionFilter(filter);
        for (int i = 0; i < kBodies; ++i) {
            hkpRigidBodyCinfo info;
            auto* shape = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
            info.m_shape = shape;
            info.m_position = hkVector4(float(i % 20) * 2.0f, 0.0f, float(i / 20) * 2.0f);
            info.m_motionType = hkpMotion::MOTION_FIXED;
            auto* entity = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
            shape->removeReference();
            entity->SetTypeFlags(1);
            world->AddEntity(entity);
        }
        CollisionSystem::SetWorld(world);
        Morvek::InstallEngineScriptTables();
        MorvekLua::Init();
        MorvekLua::RunScript("_Vector = _Vector or {} _Matrix = _Matrix or {}", "bench");   // what the catalog's first script does
        // The casts' ends as script vectors, made once.
        lua_State* L = MorvekLua::GetState();
        lua_newtable(L);
        lua_newtable(L);
        for (int i = 0; i < kCasts; ++i) {
            float from[4], to[4];
            CastEnds(i, from, to);
            MorvekLua::PushVectorUserdata(L, from);
            lua_rawseti(L, -3, i + 1);
            MorvekLua::PushVectorUserdata(L, to);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "ends");
        lua_setglobal(L, "starts");
        MorvekLua::RunScript("function castAll() local hits = 0 for i = 1, #starts do "
                             "if physics.RayCast(starts[i], ends[i], nil, 5119).success then hits = hits + 1 end end "
                             "return hits end",
                             "bench");
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> manager;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_ScriptRayCasts(benchmark::State& state)
{
    TheWorld();
    lua_State* L = MorvekLua::GetState();
    int hits = 0;
    for (auto _ : state) {
        lua_getglobal(L, "castAll");
        lua_pcall(L, 0, 1, 0);
        hits = int(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    if (hits != kCasts)
        state.SkipWithError("a script cast missed its box");
    state.counters["lua_kb"] = lua_gc(L, LUA_GCCOUNT, 0);
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_ScriptRayCasts)->Unit(benchmark::kMillisecond);

void BM_DirectRayCasts(benchmark::State& state)
{
    TheWorld();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int i = 0; i < kCasts; ++i) {
            MorvekPhysics::CastInput input;
            float from[4], to[4];
            CastEnds(i, from, to);
            input.SetupInput(from, to, nullptr, 4543, 5119, false, "bench");
            CollisionSystem::CollisionResult result;
            hits += CollisionSystem::RayCastClosest(input, result) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    if (hits != kCasts)
        state.SkipWithError("a direct cast missed its box");
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_DirectRayCasts)->Unit(benchmark::kMillisecond);

} // namespace
