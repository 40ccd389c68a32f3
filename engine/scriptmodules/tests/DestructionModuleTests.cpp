// "dmm", "dmmAnim" and "dmmaffector" through the script host over the
// destruction manager of one-cube breakables: material properties by index,
// the menu buttons, the destructible list and breakage, the affector pushes,
// and the destruction animations' play, pause and resume.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "engine/scriptmodules/EngineScriptTables.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMMaterialMap.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"

#include "DMMMaterial.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <string>

namespace {

using Morvek::RenID;

// Drives the three script tables by running Lua text and then checking either the C++ objects
// behind them or the values the script hands back. SetUp points the global manager pointers at the
// fixture's own managers and starts the script host; TearDown undoes both before the base fixture
// goes. Tests create entities in C++, bind their ids to Lua globals with Global, and call the
// module by those names. Run reports whether a script raised an error, Eval returns an expression
// as text, and ErrorOf returns the message of a failing call. They all share one Lua state, so a
// global set by one call can be read by the next.
class DestructionModuleTest : public DMMTest::DMMCastFixture {
protected:
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        // The materials have to be in place before StartUp, since Stone() and the cubes look
        // "stone" up in the manager's material map afterwards.
        AddXml(Morvek::kDMMMaterialsFile, "<DMM_MATERIALS><stone/><glass/></DMM_MATERIALS>");
        Manager().StartUp();
        Morvek::gpDMMAffectorManager = &affectors;
        Morvek::gpDMMAnimManager = &anims;
        Morvek::InstallEngineScriptTables();
        // RunScript's result is not used here, so this flag is how Run learns of a script error.
        // The host keeps pointers into the fixture, which is why TearDown passes nulls.
        MorvekLua::SetScriptErrorIndicator(&errorFlag, &errorTime);
        MorvekLua::Init();
        // VectorField is attached to _Vector below, so the table must exist first.
        ASSERT_TRUE(Run("_Vector = {} _Matrix = {}"));
        // Vector components by name: x, y, z and w.
        lua_register(L(), "VectorField", [](lua_State* L) {
            const float* v = MorvekLua::ToVector(L, 1);
            const char* key = luaL_checkstring(L, 2);
            // 'x', 'y' and 'z' are consecutive characters and give 0, 1 and 2, but 'w' comes
            // before 'x' and would give -1, so it is mapped to 3 by hand.
            const int i = key[0] == 'w' ? 3 : key[0] - 'x';
            // A longer name such as "xy" is turned away by its second character. Returning no
            // results makes the field read as nil in Lua.
            if (key[1] != 0 || i < 0 || i > 3)
                return 0;
            lua_pushnumber(L, v[i]);
            return 1;
        });
        // With a function as __index, v.x in a script calls VectorField(v, 'x').
        ASSERT_TRUE(Run("_Vector.__index = VectorField"));
        // The lambda captures nothing, so it converts to a plain lua_CFunction; its parameter L
        // hides the fixture's L().
        lua_register(L(), "Vector", [](lua_State* L) {
            MorvekLua::PushVector3Userdata(L, float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)),
                                           float(luaL_checknumber(L, 3)));
            return 1;
        });
    }
    void TearDown() override
    {
        // The Lua state goes first, while the managers its functions reach are still there.
        MorvekLua::Shutdown();
        MorvekLua::SetScriptErrorIndicator(nullptr, nullptr);
        TraceLines().clear();
        // The animation components go before the model's animation data that they were created
        // for. The pointer is nulled after the delete so that the base TearDown does not meet a
        // dangling one.
        anims.DestroyAllComps();
        delete mModel.dmmAnim;
        mModel.dmmAnim = nullptr;
        affectors.DestroyAllComps();
        Morvek::gpDMMAffectorManager = nullptr;
        Morvek::gpDMMAnimManager = nullptr;
        DMMCastFixture::TearDown();
    }
    static lua_State* L() { return MorvekLua::GetState(); }
    bool Run(const std::string& text)
    {
        // Cleared before the run so that an earlier error is not counted, and again after it so
        // that none is left for the next caller.
        errorFlag = 0;
        MorvekLua::RunScript(text.c_str(), "test");
        const bool ok = errorFlag == 0;
        errorFlag = 0;
        return ok;
    }
    static std::string Eval(const std::string& e) { return EvalExpression(L(), e); }
    // The pcall catches the error, so the host's flag stays clear and the text ends up in the
    // global err: '' for a call that succeeded. "<did not run>" means that the chunk itself
    // failed, for instance on a syntax error in the call; it matches neither '' nor the expected
    // message parts.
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
    // An entity with a location but no destruction component, used for the "has none" answers and
    // as the place of an affector. The Ren holds a raw pointer, so mLocations keeps the location
    // alive. Row 3 of the matrix is the translation; at.w is not used.
    RenID Plain(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1))
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = at.x, location->matrix.m[3][1] = at.y, location->matrix.m[3][2] = at.z;
        ren->location = location.get();
        mLocations.push_back(std::move(location));
        Global(name, ren->renID);
        return ren->renID;
    }
    Pixelux::Material* Stone() { return Manager().mMaterialMap->Find("stone"); }
    // The cube model gets a baked destruction of keys at 0, 30 and 60 and no
    // tets of its own; an entity showing it gets an animation.
    RenID Animated(const char* name)
    {
        if (!mModel.dmmAnim) {
            // Static, because the model's animation keeps a pointer to the keys rather than a
            // copy.
            static int keys[3] = {0, 30, 60};
            // Made once and shared: a second animated entity shows the same model. TearDown
            // deletes it.
            mModel.dmmAnim = new Morvek::ModelDMMAnim{0, 60, keys, nullptr, 0, 3, 0};
        }
        const RenID ren = Breakable(name, 0.0f, nullptr);
        Global(name, ren);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_NE(anims.GetOrCreateComp(ren), nullptr);
        return ren;
    }

    // Both managers are fixture members, so each test starts with new ones; the engine's global
    // pointers refer to them from SetUp to TearDown.
    Morvek::DMMAffectorManager affectors;
    Morvek::DMMAnimManager anims;
    uint8_t errorFlag = 0;
    float errorTime = 0.0f;
};

TEST_F(DestructionModuleTest, MaterialPropertiesGoToTheirKitParametersByIndex)
{
    // The three sizes add up to 53, the number the sweep at the end of the file multiplies. A
    // function added to a table needs both places changed.
    ASSERT_EQ(Morvek::DmmScriptFunctions().size(), 32u);
    ASSERT_EQ(Morvek::DmmAnimScriptFunctions().size(), 9u);
    ASSERT_EQ(Morvek::DmmAffectorScriptFunctions().size(), 12u);
    EXPECT_EQ(Eval("dmm.property.Error .. ' ' .. dmm.property.MinIter .. ' ' .. dmm.property.ToughnessCreep"), "10 13 24");
    // MinIter is an integer parameter and the value is rounded, not cut off: 4.6 is stored as 5.
    ASSERT_TRUE(Run("dmm.SetMaterialValue('stone', dmm.property.Error, 0.25) dmm.SetMaterialValue('stone', dmm.property.MinIter, 4.6)"));
    EXPECT_FLOAT_EQ(Stone()->Get(Pixelux::kError), 0.25f);
    EXPECT_EQ(Stone()->Get(Pixelux::kMinIterations), 5);
    EXPECT_EQ(Eval("dmm.GetMaterialValue('stone', 10)"), "0.25");
    EXPECT_EQ(Eval("dmm.GetMaterialValue('stone', 13)"), "5");
    // Outside the properties, or NaN: the no-property value, and nothing written.
    for (const char* index : {"25", "-1", "0/0", "1e30"}) {
        EXPECT_EQ(Eval(std::string("dmm.GetMaterialValue('stone', ") + index + ") == -100000000"), "true") << index;
        EXPECT_EQ(ErrorOf(std::string("dmm.SetMaterialValue('stone', ") + index + ", 3)"), "") << index;
    }
    // An unknown material answers 0, unlike an unknown property, which answers -100000000.
    EXPECT_EQ(Eval("dmm.GetMaterialValue('nothing', 3)"), "0");
    EXPECT_NE(ErrorOf("dmm.GetMaterialValue('stone')").find("bad argument"), std::string::npos);
}

TEST_F(DestructionModuleTest, MenuButtonsGoByTheirFirstLetterOnTheMaterialPage)
{
    // Three materials give the indices 0 to 2, so the third Down below has nowhere to go: 0, 1, 2,
    // 2.
    Manager().mMenuMaterialCount = 3;
    ASSERT_TRUE(Run("dmm.MenuButton('Down')"));
    EXPECT_EQ(Manager().mMenuMaterial, 0) << "page 0 takes no buttons";
    ASSERT_TRUE(Run("dmm.ToggleMenu() dmm.ToggleMenu()"));
    ASSERT_EQ(Manager().mMenuMode, 2);
    ASSERT_TRUE(Run("dmm.MenuButton('Down') dmm.MenuButton('Down') dmm.MenuButton('Down')"));
    EXPECT_EQ(Manager().mMenuMaterial, 2);
    // None of these moves anything: the letter's case matters, so 'down' is not 'Down', and Left
    // on level 0 has no level to go back to.
    ASSERT_TRUE(Run("dmm.MenuButton('') dmm.MenuButton('down') dmm.MenuButton('Left') dmm.MenuButton('X')"));
    EXPECT_EQ(Manager().mMenuMaterial, 2);
    EXPECT_EQ(Manager().mMenuLevel, 0);
    // Right enters level 1, where Up changes the property and no longer the material. It lands on
    // 24, the last property index.
    ASSERT_TRUE(Run("dmm.MenuButton('Right') dmm.MenuButton('Up')"));
    EXPECT_EQ(Manager().mMenuLevel, 1);
    EXPECT_EQ(Manager().mMenuProperty, 24);
    // Two toggles led from mode 0 to mode 2; six more make eight in all and end on 0 again, so the
    // modes go round in a cycle.
    ASSERT_TRUE(Run("for i = 1, 6 do dmm.ToggleMenu() end"));
    EXPECT_EQ(Manager().mMenuMode, 0);
}

TEST_F(DestructionModuleTest, TheDestructibleListAndItsBreakage)
{
    EXPECT_EQ(Eval("#dmm.GetAllRens()"), "0");
    Morvek::DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Global("cube", cube->mRenID);
    Plain("plain");
    // The plain entity is not listed, and the entry compares equal to the id bound by Global.
    EXPECT_EQ(Eval("#dmm.GetAllRens() .. ' ' .. tostring(dmm.GetAllRens()[1] == cube)"), "1 true");
    EXPECT_EQ(Eval("dmm.GetBreakagePercent(plain) .. ' ' .. dmm.GetBreakagePercent(cube)"), "0 0");
    EXPECT_EQ(Eval("dmm.GetMaterialName(cube)"), "stone");
    // The unknown name comes second on purpose: the cube must still be glass afterwards.
    ASSERT_TRUE(Run("dmm.ApplyMaterial(cube, 'glass') dmm.ApplyMaterial(cube, 'nothing')"));
    EXPECT_EQ(Eval("dmm.GetMaterialName(cube) .. '|' .. dmm.GetMaterialName(plain) .. '|'"), "glass||");
    // Without a destruction component the scale is a zero vector, not nil; indexing nil would
    // raise an error.
    EXPECT_EQ(Eval("dmm.GetScale(cube).x .. ' ' .. dmm.GetScale(plain).x"), "1 0");
    ASSERT_TRUE(Run("dmm.SetCollisionGroup(cube, 4)"));
    EXPECT_EQ(Eval("dmm.GetCollisionGroup(cube) .. ' ' .. dmm.GetCollisionGroup(plain)"), "4 0");
    // This entity has its component header but no kit object, so the group set on it is not
    // remembered and reads as 0.
    const RenID waiting = Breakable("waiting", 5.0f);
    ASSERT_TRUE(Manager().SetUpCompHeader(waiting, nullptr));
    Global("waiting", waiting);
    ASSERT_TRUE(Run("dmm.SetCollisionGroup(waiting, 4)"));
    EXPECT_EQ(Eval("dmm.GetCollisionGroup(waiting)"), "0") << "no kit object yet";
    EXPECT_EQ(Eval("dmm.IsAwake(plain)"), "false");
    ASSERT_TRUE(Run("dmm.Disable(cube)"));
    EXPECT_TRUE(cube->HasFlags(Morvek::kDMMDisabled));
    // Disabling is a flag on the component, while freezing is a bit in the state of the kit
    // object, so the two are checked in different places.
    ASSERT_TRUE(Run("dmm.Enable(cube) dmm.Freeze(cube)"));
    EXPECT_FALSE(cube->HasFlags(Morvek::kDMMDisabled));
    EXPECT_NE(cube->mObject->GetObjectState() & Morvek::kDMMObjectFrozen, 0u);
}

TEST_F(DestructionModuleTest, AffectorsAnswerTrueOnlyWithAnAffector)
{
    Morvek::DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Global("cube", cube->mRenID);
    const RenID pusher = Plain("pusher", VintraMath::Vec4(0, 1.5f, 0, 1));
    Plain("plain");
    // An entity becomes an affector by getting this component; "plain" never does and gives the
    // failure answers below.
    affectors.GetOrCreateComp(pusher)->radius = 2.0f;
    // Run sees errors but not results, so assert turns a false answer into an error.
    ASSERT_TRUE(Run("assert(dmmaffector.SetTarget(pusher, cube))"));
    EXPECT_EQ(Eval("dmmaffector.GetTarget(pusher) == cube"), "true");
    EXPECT_EQ(Eval("dmmaffector.ApplyVuror(pusher, Vector(0, 1, 0), 5)"), "true");
    EXPECT_EQ(Eval("dmmaffector.ApplyRepulsor(pusher, Vector(0, 1, 0), 5, 1)"), "true");
    EXPECT_EQ(Eval("dmmaffector.ApplyVuror(plain, Vector(0, 1, 0), 5)"), "false");
    EXPECT_EQ(Eval("dmmaffector.ApplyRepulsor(plain, 3, 5, 1)"), "false") << "the vector is not read without an affector";
    EXPECT_EQ(Eval("dmmaffector.GetTarget(plain)"), "nil");
    EXPECT_EQ(Eval("dmmaffector.SetRadius(pusher, 3)"), "true");
    EXPECT_FLOAT_EQ(affectors.GetDMMAffectorComp(pusher)->radius, 3.0f);
    ASSERT_TRUE(Run("dmmaffector.Lock(pusher)"));
    EXPECT_TRUE(affectors.GetDMMAffectorComp(pusher)->nodesLocked);
    ASSERT_TRUE(Run("dmmaffector.Unlock(pusher)"));
    EXPECT_FALSE(affectors.GetDMMAffectorComp(pusher)->nodesLocked);
    // The counterpart of the ApplyRepulsor call on plain: with an affector present the vector is
    // read, and a number in its place raises an error.
    EXPECT_NE(ErrorOf("dmmaffector.ApplyVuror(pusher, 1, 5)").find("invalid vector"), std::string::npos);
}

TEST_F(DestructionModuleTest, AnimationsPauseResumeAndRunBackwards)
{
    const RenID wreck = Animated("wreck");
    Morvek::DMMAnimComp* anim = anims.FindComp(wreck);
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(Run("dmmAnim.Play(wreck)"));
    // The animation runs at 30 frames a second: 0.5 s is frame 15, and the last key, 60, lies at 2
    // s.
    anims.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(anim->time, 0.5f);
    EXPECT_EQ(anim->frame, 15);
    ASSERT_TRUE(Run("dmmAnim.Pause(wreck)"));
    EXPECT_FALSE(anim->playing);
    anims.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(anim->time, 0.5f) << "paused";
    ASSERT_TRUE(Run("dmmAnim.Resume(wreck)"));
    EXPECT_TRUE(anim->playing);
    anims.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(anim->time, 1.0f) << "the speed from before the pause";
    // Resume's second argument replaces the kept speed: 0.25 s at speed 2 adds 0.5 to the time of
    // 1.0.
    ASSERT_TRUE(Run("dmmAnim.Resume(wreck, 2)"));
    anims.UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(anim->time, 1.5f) << "twice the speed";
    // Backwards from the last frame.
    ASSERT_TRUE(Run("dmmAnim.Play(wreck, -1)"));
    EXPECT_FLOAT_EQ(anim->time, 2.0f);
    anims.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(anim->time, 1.5f);
    EXPECT_EQ(anim->frame, 45);
    // Reset takes a frame, and 30 / 30 gives a time of 1 s. Play(nil) is in the same script to
    // show that a missing entity raises no error.
    ASSERT_TRUE(Run("dmmAnim.Reset(wreck, 30) dmmAnim.PauseAll() dmmAnim.Play(nil) dmmAnim.Debug()"));
    EXPECT_FLOAT_EQ(anim->time, 1.0f);
    EXPECT_TRUE(anims.debugDraw);
    ASSERT_TRUE(Run("dmmAnim.PlayAll(1, 40)"));
    // Two seconds are 60 frames, more than enough to pass the stop frame, so the frame is held at
    // 40. The stop is checked after one further update.
    anims.UpdateAll(2.0f);
    EXPECT_EQ(anim->frame, 40);
    anims.UpdateAll(0.1f);
    EXPECT_FALSE(anim->playing) << "stopped on its stop frame";
    EXPECT_EQ(anim->frame, 40);
}

TEST_F(DestructionModuleTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsFailureValue)
{
    Morvek::DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    Global("cube", cube->mRenID);
    const RenID pusher = Plain("pusher", VintraMath::Vec4(0, 1.5f, 0, 1));
    // With a target set and an animated entity beside it, the sweep has a working argument for
    // each of the three tables.
    affectors.GetOrCreateComp(pusher)->SetTarget(cube->mRenID);
    Animated("wreck");
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'dmm', 'dmmAnim', 'dmmaffector'", "cube, pusher, wreck")));
    // The script collects its complaints in bad. The count below keeps an empty bad from passing
    // when little or nothing was called: more than 53 * 20 = 1060 checks must have run.
    EXPECT_EQ(Eval("bad"), "");
    EXPECT_GT(std::stoi(Eval("checked")), 53 * 20);
}

} // namespace
