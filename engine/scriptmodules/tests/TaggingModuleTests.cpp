// "tagging" through the script host: edges added in a Ren's frame with their
// types, the nearest edges of a point under flags and reach, disabled edges
// left out, and the handle of a query switching its own edge.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"
#include "simulation/destruction/EdgeSystemManager.h"

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

class TaggingModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        gpEdgeSystemManager = new EdgeSystemManager;
        Fixture::SetUp();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        delete gpEdgeSystemManager;
        gpEdgeSystemManager = nullptr;
    }
    static EdgeSystemComp* Edges(RenID ren) { return gpEdgeSystemManager->GetEdgeSystemComp(ren); }
    // Nine edges on two Rens: wall (at x = 0) holds edges 1 to 5 of types
    // 1, 2, 4, 6 and 7 at z = 1 to 5; ledge (at x = 100) holds four of type 1
    // at z = 6 to 9, placed back to x = 0 in its own frame.
    void NineEdges()
    {
        MakePlain("wall", Vec4(0, 0, 0, 1));
        MakePlain("ledge", Vec4(100, 0, 0, 1));
        ASSERT_TRUE(Run("assert(tagging.SetEdgesLocal(wall, {"
                        " {Vector(-1, 0, 1), Vector(1, 0, 1)}, {Vector(-1, 0, 2), Vector(1, 0, 2), 2},"
                        " {Vector(-1, 0, 3), Vector(1, 0, 3), 4}, {Vector(-1, 0, 4), Vector(1, 0, 4), 6},"
                        " {Vector(-1, 0, 5), Vector(1, 0, 5), 7}}))"
                        " assert(tagging.SetEdgesLocal(ledge, {"
                        " {Vector(-101, 0, 6), Vector(-99, 0, 6)}, {Vector(-101, 0, 7), Vector(-99, 0, 7)},"
                        " {Vector(-101, 0, 8), Vector(-99, 0, 8)}, {Vector(-101, 0, 9), Vector(-99, 0, 9)}}))"));
    }
};

TEST_F(TaggingModuleTest, EdgesComeInTheRensFrameWithTheirTypes)
{
    ASSERT_EQ(TaggingScriptFunctions().size(), 9u);
    const RenID wall = MakePlain("wall", Vec4(10, 0, 0, 1));
    EXPECT_EQ(Eval("tagging.SetEdgesLocal(wall, {{Vector(0, 0, 0), Vector(1, 0, 0)}, {Vector(0, 1, 0), Vector(1, 1, 0), 4}})"), "true");
    EdgeSystemComp* comp = Edges(wall);
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetEdgeCount(), 2);
    EXPECT_EQ(comp->GetEdge(0)->GetFlags(), 1u);
    EXPECT_EQ(comp->GetEdge(1)->GetFlags(), 4u);
    EXPECT_FLOAT_EQ(comp->GetEdge(0)->GetStartPoint().x, 10.0f);
    EXPECT_EQ(Eval("tagging.SetEdgesLocal(wall, {})"), "true");
    EXPECT_EQ(comp->GetEdgeCount(), 2);
    EXPECT_EQ(Eval("tagging.SetEdgesLocal(nil, {})"), "false");
    EXPECT_NE(ErrorOf("tagging.SetEdgesLocal(wall, {{1, 2}})").find("invalid vector"), std::string::npos);
}

TEST_F(TaggingModuleTest, TheClosestEdgesAreTheEightNearestThatAreOnAndCarryTheFlags)
{
    NineEdges();
    ASSERT_TRUE(Run("e = tagging.GetClosestEdges(Vector(0, 0, 0), 50)"));
    EXPECT_EQ(Eval("#e"), "8");
    EXPECT_EQ(Eval("e[1].flags .. ' ' .. e[1].pos.z .. ' ' .. e[1].pos.w .. ' ' .. e[8].pos.z"), "1 1 1 8");
    EXPECT_EQ(Eval("e[6].ren_id == ledge and e[1].ren_id == wall"), "true");
    // Flags 6: only the edges holding both 2 and 4.
    ASSERT_TRUE(Run("f = tagging.GetClosestEdges(Vector(0, 0, 0), 50, 6)"));
    EXPECT_EQ(Eval("#f .. ' ' .. f[1].flags .. ' ' .. f[2].flags"), "2 6 7");
    // A disabled Ren drops out; enabling it again keeps the types.
    ASSERT_TRUE(Run("tagging.DisableAllEdgesInRen(wall)"));
    EXPECT_EQ(Eval("#tagging.GetClosestEdges(Vector(0, 0, 0), 50)"), "4");
    ASSERT_TRUE(Run("tagging.EnableAllEdgesInRen(wall)"));
    EXPECT_EQ(Eval("tagging.GetClosestEdges(Vector(0, 0, 0), 50, 6)[2].flags"), "7");
    EXPECT_EQ(Eval("select('#', tagging.GetClosestEdges(Vector(0, 0, 0), 0.5))"), "0");
}

TEST_F(TaggingModuleTest, TheClosestEdgeToAPointReachesTenUnits)
{
    NineEdges();
    ASSERT_TRUE(Run("c = tagging.ClosestEdgeToPoint(Vector(0, 0, 13), 0)"));
    EXPECT_EQ(Eval("c.success and c.pos.z"), "9");
    EXPECT_EQ(Eval("tagging.ClosestEdgeToPoint(Vector(0, 0, 40)).success"), "false");
    EXPECT_EQ(Eval("tagging.ClosestEdgeToPoint(Vector(0, 0, 40)).pos"), "nil");
    EXPECT_EQ(Eval("tagging.ClosestEdgeToPoint(Vector(0, 0, 0), 4).begin3D.z"), "3");
}

TEST_F(TaggingModuleTest, AQueriesHandleSwitchesItsOwnEdge)
{
    NineEdges();
    ASSERT_TRUE(Run("c = tagging.ClosestEdgeToPoint(Vector(0, 0, 2.2))"));
    EXPECT_EQ(Eval("c.pos.z"), "2");
    EXPECT_EQ(Eval("tagging.DisableEdge(c)"), "true");
    EXPECT_EQ(Eval("tagging.ClosestEdgeToPoint(Vector(0, 0, 2.2)).pos.z"), "3");
    EXPECT_EQ(Eval("tagging.EnableEdge(c)"), "true");
    EXPECT_EQ(Eval("tagging.ClosestEdgeToPoint(Vector(0, 0, 2.2)).pos.z"), "2");
    // A handle beyond the Ren's edges, a number, another Ren, a dead one: refused.
    lua_pushlightuserdata(L(), reinterpret_cast<void*>(uintptr_t(5)));
    lua_setglobal(L(), "beyond");
    for (const char* bad : {"{ren_id = wall, handle = beyond}", "{ren_id = wall, handle = 1}", "{ren_id = nil, handle = c.handle}",
                            "{ren_id = ledge}", "{}", "nil", "5"})
        EXPECT_EQ(Eval(std::string("tagging.EnableEdge(") + bad + ")"), "false") << bad;
    EXPECT_EQ(Eval("tagging.DisableEdge({ren_id = ledge, handle = c.handle})"), "true");
    ASSERT_TRUE(Run("tagging.ToggleEdgeDebugging(wall) tagging.ToggleEdgeDebugging(nil)"));
}

TEST_F(TaggingModuleTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsFailureValue)
{
    NineEdges();
    ASSERT_TRUE(Run("near = tagging.ClosestEdgeToPoint(Vector(0, 0, 1))"));
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'tagging'", "wall, ledge, near")));
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GT(std::stoi(Eval("checked")), 9 * 20);
}

} // namespace
