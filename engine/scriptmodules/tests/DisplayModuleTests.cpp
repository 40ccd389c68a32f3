// "display" through the script host over display components: per-instance
// properties on a model of two submeshes named alike and three levels, the
// rendered-only scale, the portal table, the bounding box, and the debug
// drawing that checks its arguments and draws nothing.
#include "JovTech/System/MorvekRenderer/tests/DisplayTestSupport.h"

#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"

#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <cstring>
#include <string>

namespace {

using namespace DisplayTest;

// Calls the display table from Lua and compares the answers with the render items, instance header
// and portals that the calls should have changed. SetUp loads one material with a gTint property
// from a small pack and then starts the script host, adding a few Lua helpers to make and read
// vectors. PanelRen builds the displayed entity the tests share and binds it to the Lua global
// "panel"; Tint then reads back what a property call left on one render item. Run, Eval and
// ErrorOf work on the same Lua state, so globals last from one call to the next within a test.
class DisplayModuleTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // The handlers must be installed before the pack is opened and the material loaded. The
        // registry is emptied so that this material gets the first handle, 1, which a test below
        // expects.
        InstallMaterialAssetHandlers();
        MaterialRegistry::Instance().Reset();
        const std::string body = "<techniques><technique platform=\"hlsl\"><pass>"
                                 "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
                                 "</pass></technique></techniques>";
        // The material's own gTint is 0.5, a value no test sets, so it cannot be mistaken for a
        // per-instance one.
        WritePack("display", {Asset("Shared/Materials/Panel.material", kMaterialAssetType,
                                    matsys_test::MaterialText("Panel", matsys_test::Property("gTint", "float", "0.5") + body))});
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "display"));
        panel = LoadMaterial("Shared/Materials/Panel.material");
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body, so the tests
        // can use panel without a check.
        ASSERT_NE(panel, nullptr);

        Morvek::InstallEngineScriptTables();
        // The host writes errors to these members, and Run reads them. They belong to the fixture,
        // so TearDown takes the pointers away again.
        MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
        MorvekLua::Init();
        ASSERT_TRUE(Run("_Vector = {} _Matrix = {}"));
        // Vector components by name: x, y, z and w.
        lua_register(L(), "VectorField", [](lua_State* L) {
            const float* v = MorvekLua::ToVector(L, 1);
            const char* key = luaL_checkstring(L, 2);
            // The letters 'x' to 'z' give 0 to 2; 'w' sorts before 'x' and needs its own case.
            // Other names yield no result, which Lua reads as nil.
            const int i = key[0] == 'w' ? 3 : key[0] - 'x';
            if (key[1] != 0 || i < 0 || i > 3)
                return 0;
            lua_pushnumber(L, v[i]);
            return 1;
        });
        // Set once the function is registered, since the script looks up the global VectorField at
        // this point.
        ASSERT_TRUE(Run("_Vector.__index = VectorField"));
        lua_register(L(), "Vector", [](lua_State* L) {
            MorvekLua::PushVector3Userdata(L, float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)),
                                           float(luaL_checknumber(L, 3)));
            return 1;
        });
        // Gives scripts a matrix to pass where a function accepts more than one kind of position,
        // as DrawSphere does below.
        lua_register(L(), "Identity", [](lua_State* L) {
            const VintraMath::Mat44 m;
            MorvekLua::PushMatrixUserdata(L, &m.m[0][0]);
            return 1;
        });
        // Reads a component by zero-based index, so X(v, 0) is the same as v.x. The index is not
        // checked; pass 0 to 3.
        lua_register(L(), "X", [](lua_State* L) {
            lua_pushnumber(L, MorvekLua::ToVector(L, 1)[int(luaL_checkinteger(L, 2))]);
            return 1;
        });
    }
    void TearDown() override
    {
        // The script host stops before the registry and the display objects go, as its functions
        // work on both.
        MorvekLua::Shutdown();
        MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);
        TraceLines().clear();
        MaterialRegistry::Instance().Reset();
        DisplayFixture::TearDown();
    }
    static lua_State* L() { return MorvekLua::GetState(); }
    bool Run(const std::string& text)
    {
        // A flag left from an earlier script would make this one look failed, so it is cleared
        // first.
        errorFlag = 0;
        MorvekLua::RunScript(text.c_str(), "test");
        const bool ok = errorFlag == 0;
        errorFlag = 0;
        return ok;
    }
    static std::string Eval(const std::string& e) { return EvalExpression(L(), e); }
    // Gives the error text of a call, or '' when it succeeds. The text travels through the global
    // err because locals end with the chunk. If the chunk does not run at all, the marker text
    // makes the caller's comparison fail.
    std::string ErrorOf(const std::string& call)
    {
        if (!Run("local ok, e = pcall(function() " + call + " end) err = ok and '' or tostring(e)"))
            return "<did not run>";
        return Eval("err");
    }
    static void Global(const char* name, RenID id)
    {
        MorvekLua::lua_pushrenid(L(), id);
        lua_setglobal(L(), name);
    }
    // A Ren "panel" whose model has the submeshes Panel#1, Panel#2 (both
    // named "Panel") and Frame on each of three levels, each drawn with the
    // material that has gTint.
    Ren* PanelRen()
    {
        // Submesh 2, Frame, keeps the names from its constructor. The first two share a name hash
        // and differ in the unique hash, which lets the tests tell the two kinds of lookup apart.
        for (TestModel* level : {&lod0, &lod1, &lod2})
            for (size_t i = 0; i < 2; ++i) {
                level->meshes[i].submeshNameCrc = NameCrc("Panel");
                level->meshes[i].uniqueSubmeshNameCrc = NameCrc(i == 0 ? "Panel#1" : "Panel#2");
            }
        // All three levels are registered before the display is made, because the instance is
        // built from them; the lodCount check below confirms that they were found.
        AddModel("Props/Panel.gto", lod0);
        AddModel("Props/Panel_LOD1.gto", lod1);
        AddModel("Props/Panel_LOD2.gto", lod2);
        Ren* ren = nullptr;
        DisplayComp* comp = MakeDisplay("none", "Props/Panel.gto", &ren);
        comp->BuildRenderItems();
        ModelInstanceHeader* h = comp->modelInstance->header;
        EXPECT_EQ(h->lodCount, 3);
        // Frame gets the material too. When a test finds no tint on Frame, the reason is therefore
        // its name and not a missing property.
        for (uint32_t i = 0; i < h->itemCount; ++i)
            h->itemHeaders[i]->renderItem->material = panel;
        Global("panel", ren->renID);
        return ren;
    }
    // The patch value of gTint on item i of a level; NaN when it has none.
    static float Tint(Ren* ren, uint32_t level, uint32_t i)
    {
        const ModelInstanceHeader* h = ren->display->modelInstance->header;
        // The items of all levels lie in one array, and lodStart gives the index of a level's
        // first item.
        const RenderItem* item = h->itemHeaders[h->lodStart[level] + i]->renderItem;
        for (const PropertyPatch* p = item->patches; p; p = p->next)
            if (p->nameCrc == NameCrc("gTint")) {
                float v;
                // The value is stored as raw bytes, so it is copied out rather than read through a
                // cast pointer.
                std::memcpy(&v, p->value, sizeof v);
                return v;
            }
        // NaN equals nothing, itself included, so a missing patch cannot pass a comparison with a
        // value. The material's default is not reported here.
        return std::nanf("");
    }

    // Each level has its own model object, since PanelRen writes name hashes into all three.
    TestModel lod0{{"Panel#1", "Panel#2", "Frame"}}, lod1{{"Panel#1", "Panel#2", "Frame"}}, lod2{{"Panel#1", "Panel#2", "Frame"}};
    AssetCatalogItem* panel = nullptr;
    uint8_t errorFlag = 0;
    float errorTime = 0.0f;
};

TEST_F(DisplayModuleTest, PropertiesGoToTheSubmeshesOfOneLevelByNameOrUniqueName)
{
    ASSERT_EQ(Morvek::DisplayScriptFunctions().size(), 66u);
    Ren* ren = PanelRen();
    // A negative level counts as level 0, so -3 reaches the first level.
    ASSERT_TRUE(Run("display.SetMaterialPropertyFloat(panel, 'Panel', 'gTint', 0.75, -3)"));
    EXPECT_EQ(Tint(ren, 0, 0), 0.75f);
    EXPECT_EQ(Tint(ren, 0, 1), 0.75f);
    EXPECT_TRUE(std::isnan(Tint(ren, 0, 2))) << "Frame is another name";
    EXPECT_TRUE(std::isnan(Tint(ren, 1, 0))) << "other levels are left alone";
    // The level is cut off, not rounded: 1.9 means level 1. The exact call takes the unique name,
    // so Panel#1 beside it stays untouched.
    ASSERT_TRUE(Run("display.SetMaterialPropertyExactSubmeshFloat(panel, 'Panel#2', 'gTint', 0.25, 1.9)"));
    EXPECT_TRUE(std::isnan(Tint(ren, 1, 0)));
    EXPECT_EQ(Tint(ren, 1, 1), 0.25f);
    // A level the model does not have, NaN and a name no submesh has: nothing.
    ASSERT_TRUE(Run("display.SetMaterialPropertyFloat(panel, 'Panel', 'gTint', 0.1, 3)"
                    " display.SetMaterialPropertyFloat(panel, 'Panel', 'gTint', 0.1, 0/0)"
                    " display.SetMaterialPropertyFloat(panel, 'Nothing', 'gTint', 0.1, 2)"));
    EXPECT_TRUE(std::isnan(Tint(ren, 2, 0)));
    // Still 0.75, so neither level 3 nor NaN was turned into level 0, where 0.1 would have been
    // written.
    EXPECT_EQ(Tint(ren, 0, 0), 0.75f);
    // A vector's place takes a vector, also for a dead Ren.
    EXPECT_NE(ErrorOf("display.SetMaterialPropertyVector(nil, 'Panel', 'gTint', 3, 0)").find("invalid vector"),
              std::string::npos);
    EXPECT_NE(ErrorOf("display.SetMaterialPropertyFloat(panel, nil, 'gTint', 3, 0)").find("bad argument"),
              std::string::npos);
    // Material handles are small numbers; 0 is "not found".
    EXPECT_EQ(Eval("display.GetMaterialLocal('Shared/Materials/Panel.material')"), "1");
    // The same path gives the same handle through the global call as through the local one.
    EXPECT_EQ(Eval("display.LoadMaterialGlobal('Shared/Materials/Panel.material')"), "1");
    EXPECT_EQ(Eval("display.GetMaterialGlobal('Shared/Materials/Nothing.material')"), "0");
}

TEST_F(DisplayModuleTest, TheRenderedScaleIsSetNotMultipliedAndKeepsTheTranslation)
{
    Ren* ren = PanelRen();
    ModelInstanceHeader* h = ren->display->modelInstance->header;
    // A translation that is not zero shows whether scaling touches row 3 of the matrix.
    h->world.m[3][0] = 5.0f;
    h->boundsCentre = VintraMath::Vec4(0, 1, 0, 1);
    h->boundsHalfExtent = VintraMath::Vec4(2, 3, 4, 0);
    EXPECT_EQ(Eval("display.SetScale(panel, Vector(2, 2, 2))"), "1");
    // The repeated call is the point: multiplying would give 4 on the diagonal, while setting
    // leaves 2.
    EXPECT_EQ(Eval("display.SetScale(panel, Vector(2, 2, 2))"), "1");
    EXPECT_FLOAT_EQ(h->world.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(h->world.m[2][2], 2.0f);
    EXPECT_FLOAT_EQ(h->world.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(h->scale.w, 1.0f);
    EXPECT_NE(h->flags & kScaled, 0);
    // A zero component, a number in place of the vector and a nil entity all answer 0 without an
    // error, and the scale of 2 stays in force for the box below.
    EXPECT_EQ(Eval("display.SetScale(panel, Vector(0, 1, 1))"), "0");
    EXPECT_EQ(Eval("display.SetScale(panel, 2)"), "0");
    EXPECT_EQ(Eval("display.SetScale(nil, Vector(1, 1, 1))"), "0");
    // The box: centre (0, 1, 0) and half size (2, 3, 4), scaled by 2 and moved by 5.
    ASSERT_TRUE(Run("lo, hi = display.GetAABB(panel)"));
    // In x the box is 5 - 2 * 2 = 1 to 5 + 2 * 2 = 9. The low y is 2 * 1 - 2 * 3 = -4, because the
    // centre is scaled as well, and the high z is 2 * 4 = 8.
    EXPECT_EQ(Eval("X(lo, 0) .. ' ' .. X(lo, 1) .. ' ' .. X(hi, 0) .. ' ' .. X(hi, 2)"), "1 -4 9 8");
    // Without an entity there are two nil results, not zero results, so "lo, hi =" still matches;
    // tostring shows the first of them.
    EXPECT_EQ(Eval("select('#', display.GetAABB(nil)) .. tostring(display.GetAABB(nil))"), "2nil");
    EXPECT_EQ(Eval("display.IsVisible(panel)"), "true");
    ASSERT_TRUE(Run("display.Hide(panel)"));
    EXPECT_EQ(Eval("display.IsVisible(panel)"), "false");
}

TEST_F(DisplayModuleTest, PortalsSwitchInPairsAndAreFoundByNameAndSide)
{
    EXPECT_EQ(Eval("display.GetNearestPortal(Vector(0, 0, 0))"), "-1");
    const VintraMath::Vec4 normal(0, 0, 1, 0), d0(1, 1, 0, 0), d1(-1, 1, 0, 0);
    // Each pair takes two neighbouring indices and the call returns the lower one: door is 0 and
    // 1, gate is 2 and 3.
    ASSERT_EQ(CreatePortalPair("door", "", "a", "b", VintraMath::Vec4(0, 0, 10, 1), normal, d0, d1, 1, 50, -1, -1, 1, 1, false), 0);
    ASSERT_EQ(CreatePortalPair("gate", "", "b", "c", VintraMath::Vec4(0, 0, 2, 1), normal, d0, d1, 1, 60, -1, -1, 1, 1, false), 2);
    // Gate lies at z = 2 and door at z = 10, so from the origin the answer is gate, given by the
    // first index of its pair.
    EXPECT_EQ(Eval("display.GetNearestPortal(Vector(0, 0, 0))"), "2");
    // The side picks the half of the pair: front is the higher index, back the lower.
    EXPECT_EQ(Eval("display.GetPortalIndexByName('gate', display.PortalFront()) .. ' ' .. display.GetPortalIndexByName('gate', display.PortalBack())"), "3 2");
    EXPECT_EQ(Eval("display.GetPortalIndexByName('none', 0)"), "-1");
    // Switching one half is checked on the other: portal 3 is closed and the bits are read from
    // portal 2, then portal 2 is opened and portal 3 is read.
    ASSERT_TRUE(Run("display.PortalEnable(3, false)"));
    EXPECT_EQ(GetSectorSystem().portals[2].flags & kPortalClosingBits, kPortalClosingBits);
    ASSERT_TRUE(Run("display.PortalEnable(2, true)"));
    EXPECT_EQ(GetSectorSystem().portals[3].flags & kPortalClosingBits, 0u);
    // The distance comes first and the portal second. With four portals, -1 and 4 are both out of
    // range and read as 0.
    ASSERT_TRUE(Run("display.PortalSetFarDistance(80, 1)"));
    EXPECT_EQ(Eval("display.PortalGetFarDistance(1) .. ' ' .. display.PortalGetFarDistance(-1) .. ' ' .. display.PortalGetFarDistance(4)"),
              "80 0 0");
    // An index out of range or NaN is ignored without an error, whereas leaving the arguments out
    // raises one.
    ASSERT_TRUE(Run("display.PortalEnable(4, false) display.PortalEnable(0/0, false)"));
    EXPECT_NE(ErrorOf("display.PortalEnable()").find("bad argument"), std::string::npos);
}

TEST_F(DisplayModuleTest, DebugDrawingChecksItsArgumentsAndDrawsNothing)
{
    PanelRen();
    // True does not mean that something was drawn: the box call answers true for nil as well,
    // while the circle call answers false.
    EXPECT_EQ(Eval("display.DrawBoundingBox(panel)"), "true");
    EXPECT_EQ(Eval("display.DrawBoundingBox(nil)"), "true");
    EXPECT_EQ(Eval("display.DrawCircle(nil, 2, Vector(1, 0, 0))"), "false");
    EXPECT_EQ(Eval("display.DrawCircle(panel, 2, Vector(1, 0, 0))"), "true");
    // The position may be a matrix or a vector. In the next call the radius is a string that is no
    // number, and that gives false, not an error.
    EXPECT_EQ(Eval("display.DrawSphere(Identity(), 2, Vector(1, 0, 0))"), "true");
    EXPECT_EQ(Eval("display.DrawSphere(Vector(0, 0, 0), 'x', Vector(1, 0, 0))"), "false");
    // This one returns no values at all, which select('#') tells apart from a single nil.
    EXPECT_EQ(Eval("select('#', display.DrawCylinder(1, 2, 3))"), "0");
    EXPECT_EQ(Eval("display.DrawText2D('hi', 1, 2)"), "true");
    // The functions differ in how they refuse bad input: these two raise errors where the circle
    // and the sphere answer false. Scripts can depend on either, so keep them apart.
    EXPECT_NE(ErrorOf("display.DrawText2DTimed('hi', 1, 2)").find("bad argument"), std::string::npos);
    EXPECT_NE(ErrorOf("display.DrawLine(Vector(0, 0, 0), 4)").find("invalid vector"), std::string::npos);
    // The '?' table holds text by function name. Joining nil to a string raises an error in Lua,
    // so this also shows that both entries exist.
    EXPECT_EQ(Eval("display['?'].Show .. '|' .. display['?'].LoadMaterialLocal .. '|'"), "Not documented||");
}

TEST_F(DisplayModuleTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsFailureValue)
{
    PanelRen();
    const VintraMath::Vec4 normal(0, 0, 1, 0), d0(1, 1, 0, 0), d1(-1, 1, 0, 0);
    // One pair gives the sweep portals 0 and 1 to work on, so portal calls with small indices get
    // past the range check.
    CreatePortalPair("door", "", "a", "b", VintraMath::Vec4(0, 0, 10, 1), normal, d0, d1, 1, 50, -1, -1, 1, 1, false);
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'display'", "panel")));
    EXPECT_EQ(Eval("bad"), "");
    // At least 15 checks per function on average, over 66 * 15 = 990 in all, so that an empty bad
    // cannot come from a sweep that hardly ran.
    EXPECT_GT(std::stoi(Eval("checked")), 66 * 15);
}

} // namespace
