// The "physics" and "volume" modules under test: the game's script host with
// the engine's tables, a Bullet-backed world the collision system casts
// through, named crates on a fixed floor, and a volume manager.
#pragma once

#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "engine/scriptmodules/EngineScriptTables.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "engine/entity/LocationComp.h"

namespace PhysicsScriptTest {

using Morvek::RenID;
using VintraMath::Mat44;
using VintraMath::Vec4;

class Fixture : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        GameScriptTest::Fixture::SetUp();
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* entity) {
            return entity ? Morvek::RenGetRecord(entity->owner) : nullptr;
        };
        hooks.renOfHandle = [](uint32_t ren) { return Morvek::RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(rig.world);
        auto* filter = new RenCollisionFilter;   // the kit manager destroys it with the world
        filter->Initialize();
        ASSERT_TRUE(rig.world->AddCollisionFilter(filter));
        StartHost();
        // The script side of vectors and matrices: fields x, y, z, w and elements 1 to 16.
        lua_register(L(), "VectorField", [](lua_State* L) {
            float* v = MorvekLua::ToVector(L, 1);
            const char* key = luaL_checkstring(L, 2);
            const int i = key[0] == 'w' ? 3 : key[0] - 'x';
            if (key[1] != 0 || i < 0 || i > 3)
                return 0;
            if (lua_gettop(L) >= 3) {
                v[i] = float(luaL_checknumber(L, 3));
                return 0;
            }
            lua_pushnumber(L, v[i]);
            return 1;
        });
        lua_register(L(), "MatrixElement", [](lua_State* L) {
            const float* m = MorvekLua::ToMatrix(L, 1);
            const int i = int(luaL_checkinteger(L, 2));
            luaL_argcheck(L, i >= 1 && i <= 16, 2, "element 1 to 16");
            lua_pushnumber(L, m[i - 1]);
            return 1;
        });
        ASSERT_TRUE(Run("_Vector.__index = VectorField _Vector.__newindex = VectorField _Matrix.__index = MatrixElement"));
    }
    void TearDown() override
    {
        Run("volume.RestoreAllHiddenDynamicObjects()");
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        GameScriptTest::Fixture::TearDown();
    }

    // A Ren at the position with one box body of the half size and motion type.
    RenID Crate(const char* name, const Vec4& at, float mass = 1.0f,
                hkpMotion::MotionType type = hkpMotion::MOTION_DYNAMIC, float half = 0.5f)
    {
        const RenID id = MakePlain(name, at);
        Morvek::PhysicsComp* comp = Morvek::gpPhysicsManager->GetOrCreatePhysicsComp(id);
        MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(type, at.y, half, at.x);
        EXPECT_TRUE(rig.world->AddEntity(body));
        body->owner = id;
        if (type == hkpMotion::MOTION_DYNAMIC && mass != 1.0f)
            body->SetMass(mass);
        if (type == hkpMotion::MOTION_FIXED)
            body->SetTypeFlags(1);   // static
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        return id;
    }
    // A fixed floor whose top is at height 0.
    RenID Floor() { return Crate("floor", Vec4(0, -20, 0, 1), 1.0f, hkpMotion::MOTION_FIXED, 20.0f); }

    static Morvek::PhysicsComp* Comp(RenID ren) { return Morvek::gpPhysicsManager->FindPhysicsComp(ren); }
    static Vec4 Velocity(RenID ren) { return Comp(ren)->GetVelocity(); }
    static double Number(const std::string& expression) { return std::stod(Eval(expression)); }
    void Step(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            rig.world->Step(1.0f / 60.0f, true);
    }
    // The script's error text, or "" when it ran.
    std::string ErrorOf(const std::string& call)
    {
        if (!Run("local ok, e = pcall(function() " + call + " end) err = ok and '' or tostring(e)"))
            return "<did not run>";
        return Eval("err");
    }
};

} // namespace PhysicsScriptTest
