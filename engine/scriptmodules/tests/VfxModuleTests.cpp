// The effect functions of "vfx" through the script host over the real
// visual-effect manager, effect manager, trail list, screen-effect manager
// and wind, with a recording game camera for the shakes; the function order
// of the module; and the module fed bad arguments.
#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "fx/effects/EffectSystems.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxLight.h"
#include "fx/effects/VfxManager.h"
#include "fx/lightning/LightningSystem.h"

#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"
#include "JovTech/System/ScriptEngine/modules/EnvironmentScriptModules.h"

#include <algorithm>
#include <cstring>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace VfxModuleTesting {

// Overrides one accessor and answers with whatever pointer the fixture put into it. Nothing here
// owns the manager.
class ScreenEngine : public EngineAccess {
public:
    ScreenEffectMgr* ScreenEffects() const override { return screen; }
    ScreenEffectMgr* screen = nullptr;
};

// Gives a test a fresh screen-effect manager behind the engine access and a script host that knows
// a single effect file, 'Effects/spark.vfx'. That file's content is just the word "effect", so a
// request for it gets as far as the effect manager but builds nothing.
class VfxModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();   // its world made gpVfxManager
        screen = new ScreenEffectMgr;
        // The pointer is filled in before the engine access is installed, so no script call can
        // meet the null it starts with.
        engine.screen = screen;
        InstallEngineAccess(&engine);
        // The manager is reached through a global accessor, so effects left in it are dropped
        // before the test counts anything.
        GetVisualEffectMgr()->DestroyAllEffects();
        StartHostWithFiles({{"Effects/spark.vfx", "effect"}});
        ASSERT_TRUE(Run("_Vector.__index = VectorField"));
    }
    void TearDown() override
    {
        // Trails, lights and effects go first, while the engine access and the world made by the
        // base fixture are still there.
        TrailEffectManager::DestroyAll();
        VfxLight::DestroyAll();   // as the world's unload does: the lights outlive their manager
        GetVisualEffectMgr()->DestroyAllEffects();
        // The access is withdrawn before the screen manager is deleted; the other way round it
        // would hand out a dangling pointer for a moment.
        InstallEngineAccess(nullptr);
        delete screen;
        Fixture::TearDown();
    }
    // The list of requests may already hold entries when a test begins, so the tests compare two
    // readings of this count instead of expecting a fixed number.
    static size_t Requests() { return GetVisualEffectMgr()->started.size(); }
    // Assets are keyed by the catalog's own hash of the name. Plain names such as the trail marker
    // 'tip' go through NameCrc instead, and the two must not be swapped in a lookup.
    static uint32_t Key(const char* name) { return AssetCatalog::AssetNameCrc(name, false); }

    // Installed by address, so it has to live until TearDown has installed nullptr.
    ScreenEngine engine;
    ScreenEffectMgr* screen = nullptr;
};

// A false result has two meanings here, refused at once or asked of the manager and not built. The
// request count tells them apart: 0 for the first, 1 for the second.
TEST_F(VfxModuleTest, TriggerFiresOnlyAKnownEffectOnALiveRenOrAtAPoint)
{
    const RenID crate = MakePlain("crate");
    const RenID gone = MakePlain("gone");
    // The script global made by MakePlain still holds the handle after this, which gives the table
    // a stale Ren to pass.
    RenDestroy(gone);
    struct Case {
        const char* call;
        const char* result;
        size_t requests;   // effect-manager requests it made
    };
    // The row with spark and a vector has to stay the last one that makes a request, because the
    // check after the loop reads the newest entry of the list.
    const Case cases[] = {
        {"vfx.Trigger('Effects/nothing', Vector(1, 2, 3))", "false", 0},
        {"vfx.Trigger('Effects/nothing', crate)", "false", 0},
        {"vfx.Trigger('', crate)", "false", 0},
        {"vfx.Trigger('Effects/spark.vfx', gone)", "false", 0},
        {"vfx.Trigger('Effects/spark.vfx', nil)", "false", 0},     // no place to fire at
        {"vfx.Trigger('Effects/spark.vfx', {})", "false", 0},
        {"vfx.Trigger('Effects/spark.vfx', 'nobody')", "false", 0},
        {"vfx.Trigger('Effects/spark.vfx', crate)", "true", 0},     // the hook is wanted; its update starts it
        {"vfx.Trigger('Effects/spark.vfx', Vector(1, 2, 3))", "false", 1},   // asked; no effect builds in this test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const size_t before = Requests();
        EXPECT_EQ(Eval(c.call), c.result);
        EXPECT_EQ(Requests() - before, c.requests);
    }
    // back() on an empty list is undefined, so the test stops here if no row made a request.
    ASSERT_FALSE(GetVisualEffectMgr()->started.empty());
    // Row 3 of the matrix is the translation, so index 1 is the y of Vector(1, 2, 3).
    EXPECT_EQ(GetVisualEffectMgr()->started.back()->world.m[3][1], 2.0f);
    ASSERT_NE(FindVfxComp(crate), nullptr);
    EXPECT_TRUE(FindVfxComp(crate)->IsHookWanted(Key("Effects/spark.vfx")));
    EXPECT_EQ(FindVfxComp(gone), nullptr);
    // An empty name is answered with false, but nil in its place raises a script error.
    EXPECT_NE(ErrorOf("vfx.Trigger(nil, crate)").find("bad argument #1"), std::string::npos);
}

// Follows one component through its life: calls that must not make it, the named call that does,
// then the wanted state of a named hook and of the main hook.
TEST_F(VfxModuleTest, StartStopAndTerminateActOnTheRensComponent)
{
    const RenID crate = MakePlain("crate");
    const RenID bare = MakePlain("bare");
    ASSERT_TRUE(Run("vfx.Start(bare) vfx.Stop(bare) vfx.Stop(bare, 'Effects/spark.vfx') vfx.Terminate(bare) vfx.StopAll(bare)"));
    EXPECT_EQ(FindVfxComp(bare), nullptr) << "no name and no component: nothing";

    ASSERT_TRUE(Run("vfx.Start(crate, 'Effects/spark.vfx')"));
    // The pointer is kept over the script calls that follow, so it also relies on none of them
    // replacing the component.
    VfxComp* comp = FindVfxComp(crate);
    ASSERT_NE(comp, nullptr) << "a name makes the component";
    EXPECT_TRUE(comp->IsHookWanted(Key("Effects/spark.vfx")));
    ASSERT_TRUE(Run("vfx.Stop(crate, 'Effects/spark.vfx')"));
    EXPECT_FALSE(comp->IsHookWanted(Key("Effects/spark.vfx")));
    // The main effect is set before Start is called without a name, since that call has nothing
    // else to go by. The scale has a 0 in y to reach the lower limit.
    ASSERT_TRUE(Run("vfx.SetAsset(crate, 'Effects/spark.vfx') vfx.SetScale(crate, Vector(2, 0, 3))"));
    EXPECT_EQ(comp->mainEffect, Key("Effects/spark.vfx"));
    ASSERT_TRUE(Run("vfx.Start(crate)"));
    // Key 0 addresses the main effect's hook, while a named effect is addressed by its asset key.
    EXPECT_TRUE(comp->IsHookWanted(0)) << "without a name: the main effect";
    ASSERT_TRUE(Run("vfx.Terminate(crate)"));
    EXPECT_FALSE(comp->IsHookWanted(0));
    EXPECT_EQ(comp->GetHookScale(0).y, 0.0001f) << "scales below 0.0001 are raised";
    EXPECT_EQ(comp->GetHookScale(0).z, 3.0f);
    EXPECT_NE(ErrorOf("vfx.SetScale(bare, 5)").find("invalid vector"), std::string::npos)
        << "the vector is read without a component too";

    // The result says whether a Ren was given, not whether anything was ended: nil gives false,
    // and the destroyed Ren below gives true.
    EXPECT_EQ(Eval("vfx.TerminateAll(nil)"), "false");
    EXPECT_EQ(Eval("vfx.TerminateAll(crate)"), "true");
    RenDestroy(bare);
    EXPECT_EQ(Eval("vfx.TerminateAll(bare)"), "true") << "a stale handle is not 0";

    EXPECT_EQ(Eval("vfx.Create('')"), "nil");
    ASSERT_TRUE(Run("made = vfx.Create('Effects/spark.vfx')"));
    // The comma expression first pushes the global and then yields -1, the stack index of what it
    // pushed. The pop on the next line balances the stack.
    const RenID made = MorvekLua::ToRenID(L(), (lua_getglobal(L(), "made"), -1));
    lua_pop(L(), 1);
    ASSERT_NE(FindVfxComp(made), nullptr);
    EXPECT_EQ(FindVfxComp(made)->mainEffect, Key("Effects/spark.vfx"));
}

// The lightning library with one enabled spark definition, "arc", which
// also stands in for names it does not list.
class VfxLightningModuleTest : public VfxModuleTest {
protected:
    // The catalog items go in before the lightning system is initialised, so that it finds the
    // library list and the definition's two files.
    void SetUp() override
    {
        VfxModuleTest::SetUp();
        Add(fx::StringToLightningDefName(fx::Lightning::kLibraryList), ASSET_TYPE_LIGHTNINGVFX_DEFINITION, "arc\n");
        Add(NameCrc("arc.xml"), ASSET_TYPE_XML, "");
        Add(NameCrc("arc.s1.xml"), ASSET_TYPE_XML, "<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1\"/>\n");
        // The key lives outside the fixture, so a value from earlier in the process would still be
        // there. It is zeroed before the system starts.
        fx::Lightning::DefaultSparkEffectKey() = 0;
        LightningSystemInitialize();
        // The manager's clock is pointed at the fixture's own float, which stays at 0, so no
        // lifetime runs out while the test looks at a slot.
        gpVfxManager->gameTime = &now;
    }
    void TearDown() override
    {
        // Users go before their data: first the world's lightning, then the library, and the
        // catalog items last.
        gpVfxManager->WorldUnLoad();
        fx::Lightning::Shutdown();
        for (const auto& [key, type] : added) {
            if (AssetCatalogItem* item = AssetCatalog::FindItem(key, type)) {
                // Add allocated this block with jov_alloc, so it is given back here. The pointer
                // is cleared before the item is removed, so the removal cannot meet freed memory.
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        VfxModuleTest::TearDown();
    }
    // Puts a text into the catalog as a loaded asset. The block holds the closing zero as well,
    // but the catalog is told the size without it: "arc\n" takes 5 bytes and is listed as 4, and
    // an empty text still gets a block of 1 byte.
    void Add(uint32_t key, uint32_t type, const std::string& text)
    {
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size() + 1);
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, type, 0, bytes, uint32_t(text.size())), nullptr);
        added.emplace_back(key, type);
    }
    float now = 0.0f;
    // Key and type of each item that was added, for TearDown to find and remove it again.
    std::vector<std::pair<uint32_t, uint32_t>> added;
};

TEST_F(VfxLightningModuleTest, LightningRunsBetweenLiveRensWithItsDefaults)
{
    MakePlain("from", Vec4(0, 0, 0, 1));
    MakePlain("to", Vec4(5, 0, 0, 1));
    const RenID gone = MakePlain("gone");
    RenDestroy(gone);
    // A destroyed Ren at one end starts nothing and raises no error.
    ASSERT_TRUE(Run("vfx.TriggerLightning('Sparks/arc', from, gone)"));
    EXPECT_TRUE(gpVfxManager->LightningSlots().empty());
    ASSERT_TRUE(Run("vfx.TriggerLightning('Sparks/arc', from, to)"));
    // Checked with ASSERT because the next lines index slot 0.
    ASSERT_EQ(gpVfxManager->LightningSlots().size(), 1u);
    const VfxManager::LightningSlot& slot = gpVfxManager->LightningSlots()[0];
    EXPECT_TRUE(slot.active);
    EXPECT_FLOAT_EQ(slot.due - slot.setTime, 10.0f) << "three arguments: a lifetime of 10 s";
    // The name is not matched against the running lightning; the two ends pick the slot.
    ASSERT_TRUE(Run("vfx.StopLightning('any name', from, to)"));
    // Both outcomes count as stopped, a slot still active with its stop requested or one already
    // inactive. The slot stays in the list either way, so the size checked below is still 1.
    EXPECT_TRUE(gpVfxManager->LightningSlots()[0].stopRequested || !gpVfxManager->LightningSlots()[0].active);
    ASSERT_TRUE(Run("vfx.StartLightningOnCharcter(from, 'ignored', true) vfx.StopLightningOnCharcter(from)"));
    EXPECT_EQ(gpVfxManager->LightningSlots().size(), 1u) << "no lightning attribute: nothing starts";
    EXPECT_NE(ErrorOf("vfx.StopLightning(nil, from, to)").find("bad argument #1"), std::string::npos);
}

// A trail is identified by three values together: the Ren, the marker's hash and the asset's key.
TEST_F(VfxModuleTest, TrailsAreFoundByRenMarkerAndAsset)
{
    const RenID crate = MakePlain("crate");
    ASSERT_TRUE(Run("vfx.CreateTrail(crate, 'tip', 'Trails/blade') vfx.CreateTrail(crate, 'tip', 'Trails/blade')"));
    TrailEffectManager& trails = TrailEffectManager::Instance();
    ASSERT_EQ(trails.Heads().size(), 1u) << "the triple's trail is made once";
    TrailEffect* trail = trails.Find(crate, NameCrc("tip"), Key("Trails/blade"));
    ASSERT_NE(trail, nullptr);
    ASSERT_TRUE(Run("vfx.TrailActivate(crate, 'tip', 'Trails/blade', true)"));
    EXPECT_TRUE(trail->flags & TrailEffect::kActive);
    ASSERT_TRUE(Run("vfx.TrailActivate(crate, 'tip', 'Trails/blade', false)"));
    EXPECT_FALSE(trail->flags & TrailEffect::kActive);
    // 0.5 s at 30 frames a second and 4 samples a frame is 0.5 * 30 * 4 = 60 segments. The -1
    // before it does not change the count.
    ASSERT_TRUE(Run("vfx.TrailSetDuration(crate, 'tip', 'Trails/blade', -1, 0.5)"));
    EXPECT_EQ(trail->segmentCount, 60) << "four samples a frame at 30 frames a second";
    // 100 s would ask for 100 * 30 * 4 = 12000 segments, so the count stops at the maximum.
    ASSERT_TRUE(Run("vfx.TrailSetDuration(crate, 'tip', 'Trails/blade', 0, 100)"));
    EXPECT_EQ(trail->segmentCount, TrailEffect::kMaxSegments);
    ASSERT_TRUE(Run("vfx.TrailSetDuration(crate, 'tip', 'Trails/blade', 0, 0)"));
    EXPECT_EQ(trail->segmentCount, TrailEffect::kMaxSegments) << "no duration keeps the length";
    // Neither call makes a trail for an asset that has none, and the destroy leaves the existing
    // trail alone.
    ASSERT_TRUE(Run("vfx.TrailActivate(crate, 'tip', 'Trails/other', true) vfx.TrailDestroy(crate, 'tip', 'Trails/other')"));
    EXPECT_EQ(trails.Heads().size(), 1u);
    // The pointer in trail is not to be used after this call.
    ASSERT_TRUE(Run("vfx.TrailDestroy(crate, 'tip', 'Trails/blade')"));
    EXPECT_TRUE(trails.Heads().empty());
    // 0/0 is not a number and is refused. The trail is already gone, so the arguments are checked
    // whether or not there is a trail to change.
    EXPECT_NE(ErrorOf("vfx.TrailSetDuration(crate, 'tip', 'Trails/blade', 0/0, 1)").find("bad argument #4"),
              std::string::npos);
}

// Each row runs its call from the same idle state and compares all four parts of the manager, so a
// transition that disturbs another one fails too.
TEST_F(VfxModuleTest, EachScreenTransitionIsItsManagerOperation)
{
    struct Case {
        const char* call;
        // The state expected after the call. 0 means idle in each column, which for the fade
        // relies on kNoFade being 0.
        int cover, fade, iris, wipe;
    };
    const Case cases[] = {
        {"vfx.FadeIn(1, Vector(0, 0, 0))", 0, ScreenEffectMgr::kFadingIn, 0, 0},
        {"vfx.FadeOut(1, Vector(0, 0, 0))", 0, ScreenEffectMgr::kFadingOut, 0, 0},
        {"vfx.IrisIn(1, Vector(0, 0, 0))", 0, 0, ScreenEffectMgr::kIrisClosing, 0},
        {"vfx.IrisOut(1, Vector(0, 0, 0))", 0, 0, ScreenEffectMgr::kIrisOpening, 0},
        {"vfx.WipeRight(1, Vector(0, 0, 0))", 0, 0, 0, ScreenEffectMgr::kWipeRight},
        {"vfx.WipeLeft(1, Vector(0, 0, 0))", 0, 0, 0, ScreenEffectMgr::kWipeLeft},
        {"vfx.UnwipeRight(1, Vector(0, 0, 0))", 0, 0, 0, ScreenEffectMgr::kUnwipeRight},
        {"vfx.UnwipeLeft(1, Vector(0, 0, 0))", 0, 0, 0, ScreenEffectMgr::kUnwipeLeft},
        {"vfx.Cover(Vector(1, 0, 0))", 1, 0, 0, 0},
        {"vfx.Cover(Vector(1, 0, 0)) vfx.FadeIn(2, Vector(0, 0, 0))", 0, ScreenEffectMgr::kFadingIn, 0, 0},
        {"vfx.IrisIn(2, Vector(0, 0, 0)) vfx.UnCover()", 0, 0, ScreenEffectMgr::kIrisClosing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // UnCover leaves a running iris as it is, as the last row shows, so a fade of no length is
        // run as well to displace what the row before left. That fade sets a fade state of its
        // own, which the next line puts back by hand.
        ASSERT_TRUE(Run("vfx.UnCover() vfx.FadeOut(0, Vector(0, 0, 0))"));   // a clean start
        screen->fadeState = ScreenEffectMgr::kNoFade;
        ASSERT_TRUE(Run(c.call));
        // Only zero or non-zero is compared, so the value the manager stores for a cover does not
        // matter.
        EXPECT_EQ(screen->cover != 0, c.cover != 0);
        EXPECT_EQ(screen->fadeState, c.fade);
        EXPECT_EQ(screen->irisMode, c.iris);
        EXPECT_EQ(screen->wipeKind, c.wipe);
    }
    ASSERT_TRUE(Run("vfx.FadeOut('soon', Vector(0, 0, 1), 'Textures/veil')"));
    EXPECT_EQ(screen->fadeDuration, 0.0f) << "a string time fades over 0 s";
    EXPECT_EQ(screen->fadeColour.z, 1.0f);
    EXPECT_NE(ErrorOf("vfx.FadeOut(1, 5)").find("Trying to get an invalid vector from lua."), std::string::npos);
    EXPECT_NE(ErrorOf("vfx.Cover()").find("invalid vector"), std::string::npos);

    InstallEngineAccess(nullptr);
    EXPECT_TRUE(Run("vfx.FadeIn(1, Vector(0, 0, 0)) vfx.UnCover()")) << "no screen-effect manager: nothing";
}

TEST_F(VfxModuleTest, GustFogPlaneAndTheConsoleFunctions)
{
    ASSERT_TRUE(Run("vfx.Gust()"));
    // Held by reference, so the values of the second gust are read through it as well.
    const fx::WindSettings& wind = fx::GetWindSettings();
    EXPECT_FLOAT_EQ(wind.runningGustStrength, 0.1f);
    EXPECT_FLOAT_EQ(wind.runningGustSpeed, 15.0f);
    EXPECT_FLOAT_EQ(wind.runningGustTilt, -1.1f);
    EXPECT_FLOAT_EQ(wind.runningGustDuration, 3.0f);
    // Each argument falls back by itself: 1 and 2 are taken, while the string and the nil get the
    // defaults 15 and 3.
    ASSERT_TRUE(Run("vfx.Gust(1, 'x', 2, nil)"));
    EXPECT_FLOAT_EQ(wind.runningGustStrength, 1.0f);
    EXPECT_FLOAT_EQ(wind.runningGustSpeed, 15.0f);
    EXPECT_FLOAT_EQ(wind.runningGustTilt, 2.0f);
    EXPECT_FLOAT_EQ(wind.runningGustDuration, 3.0f);

    EXPECT_EQ(Eval("vfx.s('')"), "false");
    EXPECT_EQ(Eval("vfx.k('')"), "false");
    // Any non-empty name gives true, even if no effect of that name exists.
    EXPECT_EQ(Eval("vfx.s('anything')"), "true");
    EXPECT_EQ(Eval("vfx.k('anything')"), "true");
    const size_t before = Requests();
    // The false alone would not show that a request was made, so the count is checked next to it.
    EXPECT_EQ(Eval("vfx.t('Effects/spark.vfx')"), "false") << "no effect builds in this test";
    ASSERT_EQ(Requests(), before + 1);
    EXPECT_EQ(GetVisualEffectMgr()->started.back()->world.m[3][0], 0.0f) << "at the origin";
    // The two numbers are x and y, so the 5 turns up at index 1 of the translation row.
    EXPECT_EQ(Eval("vfx.t('Effects/spark.vfx', 4, 5)"), "false");
    ASSERT_EQ(Requests(), before + 2);
    EXPECT_EQ(GetVisualEffectMgr()->started.back()->world.m[3][1], 5.0f);
    EXPECT_EQ(Eval("vfx.t('')"), "false");

    EXPECT_NE(ErrorOf("vfx.SetFogPlane(5)").find("bad argument #2"), std::string::npos);
    EXPECT_TRUE(Run("vfx.SetFogPlane(5, 40)"));
}

TEST_F(VfxModuleTest, ShakesNeedALiveEffectHandleAndLightsReadEveryNumber)
{
    EXPECT_EQ(Eval("vfx.StartCameraShake(Vector(0, 0, 0), 'Shakes/small')"), "0");
    EXPECT_EQ(Eval("vfx.StartCameraShake(0, 'Shakes/small')"), "0") << "no running effect";
    EXPECT_EQ(Eval("vfx.StartCameraShake(-5, 'Shakes/small')"), "0");
    // A number too large for a handle is an error, while 0 and -5 are valid numbers that merely
    // name no effect.
    EXPECT_NE(ErrorOf("vfx.StartCameraShake(1e30, 'Shakes/small')").find("bad argument #1"), std::string::npos);
    EXPECT_NE(ErrorOf("vfx.StopCameraShake('x')").find("bad argument #1"), std::string::npos);
    EXPECT_TRUE(Run("vfx.TriggerCameraShake(3, 'Shakes/small') vfx.StopCameraShake(4)"));

    MakePlain("lamp", Vec4(1, 2, 3, 1));
    // The light takes a Ren and seven more arguments. The variant from an effect takes no Ren, so
    // its numbers sit one place earlier.
    EXPECT_TRUE(Run("vfx.TriggerVfxLight(lamp, 1, 0, 2, 0.5, Vector(1, 1, 1), 1, 4)"));
    EXPECT_TRUE(Run("vfx.TriggerVfxLight(nil, 1, 0, 2, 0.5, Vector(1, 1, 1), 1, 4)"));
    EXPECT_TRUE(Run("vfx.TriggerVfxLightFromFx(1, 0, 2, 0.5, Vector(1, 1, 1), 1, 4)"));
    // With the last number left out the error names place 8, so no default stands in for it.
    EXPECT_NE(ErrorOf("vfx.TriggerVfxLight(lamp, 1, 0, 2, 0.5, Vector(1, 1, 1), 1)").find("bad argument #8"),
              std::string::npos);
    EXPECT_NE(ErrorOf("vfx.TriggerVfxLightFromFx(1, 0, 2, 0.5, 7, 1, 4)").find("invalid vector"), std::string::npos);
}

// The module's own functions come after every parameter family, in their
// order; "SetFogPlane" sits between the ClearColor and AdjustLevelsInMinRGB families.
TEST_F(VfxModuleTest, TheModulesOwnFunctionsAreRegisteredInTheirOrder)
{
    const std::vector<std::string>& order = MorvekLua::VfxRegistrationOrder();
    const std::vector<std::string> own = {
        "Trigger", "SetAsset", "Start", "Stop", "Terminate", "TerminateAll", "Create", "StopAll", "TriggerLightning",
        "StopLightning", "StartLightningOnCharcter", "StopLightningOnCharcter", "CreateTrail", "TrailDestroy",
        "TrailActivate", "TrailSetDuration", "StartCameraShake", "StopCameraShake", "TriggerCameraShake",
        "TriggerVfxLight", "TriggerVfxLightFromFx", "TriggerDisintegrateVFX", "SetScale", "t", "k", "s", "Cover",
        "UnCover", "FadeIn", "FadeOut", "IrisIn", "IrisOut", "UnwipeLeft", "UnwipeRight", "WipeLeft", "WipeRight",
        "Gust"};
    // Keeps the subtraction from end() inside the list. The extra 1 leaves room for "SetFogPlane",
    // which is registered ahead of these.
    ASSERT_GE(order.size(), own.size() + 1);
    // Only the tail is compared, so parameter families may grow without touching this test, but a
    // function added after "Gust" breaks it.
    EXPECT_EQ(std::vector<std::string>(order.end() - long(own.size()), order.end()), own);
    EXPECT_EQ(Eval("vfx['?'].StartCameraShake"), "( fx, shake-asset, returns a handle )");
    EXPECT_EQ(Eval("vfx['?'].StopLightningOnCharcter"), "( ren ) = nil ''");
}

TEST_F(VfxModuleTest, BadArgumentsGiveAnErrorOrNothing)
{
    MakePlain("crate");
    // Only the module's own functions: the parameter families are swept with the environment's tests.
    ASSERT_TRUE(Run("own = {} for _, n in ipairs({'Trigger', 'SetAsset', 'Start', 'Stop', 'Terminate', 'TerminateAll', "
                    "'Create', 'StopAll', 'TriggerLightning', 'StopLightning', 'StartLightningOnCharcter', "
                    "'StopLightningOnCharcter', 'CreateTrail', 'TrailDestroy', 'TrailActivate', 'TrailSetDuration', "
                    "'StartCameraShake', 'StopCameraShake', 'TriggerCameraShake', 'TriggerVfxLight', "
                    "'TriggerVfxLightFromFx', 'TriggerDisintegrateVFX', 'SetScale', 't', 'k', 's', 'Cover', 'UnCover', "
                    "'FadeIn', 'FadeOut', 'IrisIn', 'IrisOut', 'UnwipeLeft', 'UnwipeRight', 'WipeLeft', 'WipeRight', "
                    "'Gust', 'SetFogPlane'}) do own[n] = vfx[n] end own['?'] = {} "
                    "for n in pairs(own) do if n ~= '?' then own['?'][n] = '' end end vfxOwn = own"));
    // The sweep is given the name of a global table, so the chosen functions were copied into
    // vfxOwn together with a '?' table that has an entry for each of them.
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'vfxOwn'", "crate")));
    // The script collects what went wrong as text in "bad", so an empty string means that no call
    // misbehaved.
    EXPECT_EQ(Eval("bad"), "");
    // The table above lists 38 functions, so more than 38 * 15 = 570 calls must have been checked.
    // This catches a sweep that skipped the table and had nothing to report.
    EXPECT_GT(std::stoi(Eval("checked")), 38 * 15);
}

} // namespace VfxModuleTesting
