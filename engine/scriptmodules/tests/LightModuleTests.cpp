// "light" through the script host: point lights made by script with their
// serials and effect defaults, a spot light with an effects record as a
// definition makes it, the switch that marks nothing when unchanged, the
// colour against intensity, the three-bit effect fields, and the second
// names of the table.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "engine/base/EngineAccess.h"
#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/RenFind.h"

#include "JovTech/System/MorvekRenderer/Scene/Light.h"

#include <cstring>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

// The engine's light maker: an entity of the description's name with a
// location and a light component.
class LightMaker : public EngineAccess {
public:
    bool Exists() const override { return true; }
    LightComp* CreateLight(const LightDesc& desc, bool) override
    {
        // The owner may be null, so an empty path stands in for it. When no Ren comes back, the
        // maker returns null before it adds any component.
        Ren* ren = RenCreateInPath(desc.name, desc.owner ? desc.owner : "");
        if (ren == nullptr)
            return nullptr;
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        // The mode picks the component's kind here, and ApplyDesc then fills it from the same
        // description, so the two agree.
        LightComp* comp = gpLightManager->GetOrCreateComp(ren->renID, uint32_t(desc.mode));
        comp->ApplyDesc(desc);
        return comp;
    }
};

// Scripts and C++ look at the same lights: a test runs a script by Run or Eval, then compares the
// result with the component found through Comp. The names given to SpotFromDefinition and
// MakePlain are the globals the scripts use.
class LightModuleTest : public Fixture {
protected:
    // The world fixture makes the light manager.
    void SetUp() override
    {
        // The maker goes in before the world is set up and comes out after the world is torn down.
        // It is a member of the fixture, so a pointer left installed would dangle once the test
        // object is destroyed.
        InstallEngineAccess(&maker);
        Fixture::SetUp();
        // V prints all four parts of a vector with %g, so whole numbers lose their decimals and
        // each expected string ends with w.
        Run("function V(v) return string.format('%g %g %g %g', v.x, v.y, v.z, v.w) end");
    }
    void TearDown() override
    {
        Fixture::TearDown();
        InstallEngineAccess(nullptr);
    }
    // A spot light as a world's definition makes it, with a flicker effect.
    RenID SpotFromDefinition(const char* name)
    {
        const RenID id = MakePlain(name);
        LightComp* comp = gpLightManager->GetOrCreateComp(id, kLightSpot);
        // Words not set below stay zero. The floats are copied in by memcpy because the block is
        // made of 32-bit words: the colour fills words 4 to 7, the intensity word 8 and the two
        // tile factors words 36 and 37.
        uint32_t block[kLightEffectBlockWords] = {};
        block[0] = kLightEffectFlicker;
        const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
        std::memcpy(&block[4], colour, sizeof colour);
        const float intensity = 3.0f, tile = 1.0f;
        std::memcpy(&block[8], &intensity, 4);
        std::memcpy(&block[36], &tile, 4);
        std::memcpy(&block[37], &tile, 4);
        LightDesc desc;
        desc.Init();
        desc.mode = kLightSpot;
        // The block lives on this function's stack, so nothing may keep this pointer once the
        // function has returned.
        desc.effectBlock = block;
        comp->ApplyDesc(desc);
        return id;
    }
    static LightComp* Comp(RenID ren) { return gpLightManager->FindComp(ren); }

    LightMaker maker;
};

TEST_F(LightModuleTest, ScriptPointLightsArePointLightsWithConsecutiveSerialsAndEffectDefaults)
{
    // The last test uses the same 119 for its number of calls, so a function added to the table
    // changes both places.
    ASSERT_EQ(LightScriptFunctions().size(), 119u);
    ASSERT_TRUE(Run("a = light.AddPointLight('lampA', Vector(1, 2, 3), Vector(1, 0.5, 0.25), 12, 3, Vector(0, 0, 0), true, false)"
                    " b = light.AddPointLight('lampB', Vector(0, 0, 0), Vector(1, 1, 1), 5, 1, Vector(0, 0, 0), false, true)"));
    EXPECT_EQ(Eval("light.GetType(a)"), "1");
    LightComp* a = nullptr;
    LightComp* b = nullptr;
    // The components come without names, so the range tells them apart: 12 is lampA, and anything
    // else is taken for lampB. The conditional picks which of the two pointers is assigned.
    for (LightComp* comp : gpLightManager->Comps().vector())
        (comp->light->range == 12.0f ? a : b) = comp;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->serial, a->serial + 1);
    // A light made by script has no effects record, so the effect getters below answer with
    // defaults.
    EXPECT_EQ(a->light->effects, nullptr);
    EXPECT_EQ(Eval("light.GetOuterRadius(a) .. ' ' .. light.GetInnerRadius(a)"), "12 3");
    EXPECT_EQ(Eval("light.GetEnabled(a)"), "true");
    EXPECT_EQ(Eval("light.GetApproximated(b) and not light.GetApproximated(a)"), "true");
    // No effects record: the defaults of the table, and setters that change nothing.
    EXPECT_EQ(Eval("light.GetEffectIntensity(a) .. ' ' .. light.GetEffectProjTextureTileX(a) .. ' ' .. light.GetProjTexTileY(a)"),
              "1 1 1");
    // The default effect colour is the light's own colour as passed to AddPointLight, with w 0.
    EXPECT_EQ(Eval("V(light.GetEffectColor(a))"), "1 0.5 0.25 0");
    // The setter raises no error without a record, but the speed still reads 0 afterwards.
    ASSERT_TRUE(Run("light.SetEffectFlickerSpeed(a, 7)"));
    EXPECT_EQ(Eval("light.GetEffectFlickerSpeed(a)"), "0");
    EXPECT_EQ(Eval("light.GetProjTexName(a)"), "");
}

TEST_F(LightModuleTest, TheSwitchMarksTheLightChangedOnlyWhenItChanges)
{
    const RenID spot = SpotFromDefinition("spot");
    Light* light = Comp(spot)->light;
    // Making the light may leave the mark set, so it is cleared by hand. Otherwise the first check
    // could not tell what SetEnabled did.
    light->flags &= ~kLightChanged;
    ASSERT_TRUE(Run("light.SetEnabled(spot, true)"));
    EXPECT_EQ(light->flags & kLightChanged, 0u) << "already on";
    // Enable and IsEnabled are second names for SetEnabled and GetEnabled, so this also covers the
    // aliases.
    ASSERT_TRUE(Run("light.Enable(spot, false)"));
    EXPECT_NE(light->flags & kLightChanged, 0u);
    EXPECT_EQ(Eval("light.IsEnabled(spot)"), "false");
    EXPECT_EQ(Eval("light.GetType(spot)"), "2");
}

TEST_F(LightModuleTest, TheColourFollowsTheIntensityAndAZeroIntensityKeepsTheDiffuse)
{
    SpotFromDefinition("spot");
    ASSERT_TRUE(Run("light.SetDiffuse(spot, Vector(0.5, 0.25, 1)) light.SetIntensity(spot, 1)"));
    ASSERT_TRUE(Run("light.SetIntensity(spot, 2)"));
    // The effective colour is the diffuse times the intensity: (0.5, 0.25, 1) × 2 gives (1, 0.5,
    // 2), while the diffuse stays as it was set.
    EXPECT_EQ(Eval("V(light.GetColor(spot))"), "1 0.5 2 0");
    EXPECT_EQ(Eval("V(light.GetDiffuse(spot))"), "0.5 0.25 1 0");
    // The effective colour asked for comes back at any intensity but 0.
    ASSERT_TRUE(Run("light.SetColor(spot, Vector(0.3, 0.6, 0.9))"));
    // SetColor divides by the intensity to find the diffuse: 0.6 / 2 = 0.3 for y. Three decimals
    // hide the float rounding.
    EXPECT_EQ(Eval("string.format('%.3f %.3f', light.GetColor(spot).x, light.GetDiffuse(spot).y)"), "0.300 0.300");
    // At intensity 0 there is nothing to divide by, so the diffuse keeps its last value, 0.3 / 2 =
    // 0.15 for x, and the effective colour is zero.
    ASSERT_TRUE(Run("light.SetIntensity(spot, 0) light.SetColor(spot, Vector(9, 9, 9))"));
    EXPECT_EQ(Eval("string.format('%.3f', light.GetDiffuse(spot).x)"), "0.150");
    EXPECT_EQ(Eval("V(light.GetColor(spot))"), "0 0 0 0");
}

TEST_F(LightModuleTest, EffectFieldsHoldThreeBitsAndTheColourEffectRestarts)
{
    const RenID spot = SpotFromDefinition("spot");
    LightComp* comp = Comp(spot);
    ASSERT_NE(comp->light->effects, nullptr);
    EXPECT_EQ(Eval("light.GetEffectColorEffectType(spot)"), "1");
    EXPECT_EQ(Eval("light.GetEffectIntensity(spot)"), "3");
    // The flag is set by hand so that its clearing can be seen. The type goes from 1 to 9, and 9 &
    // 7 is 1 again, so the effect restarts even when the stored type comes out the same.
    comp->data.flags |= kLightCompEffectStarted;
    ASSERT_TRUE(Run("light.SetEffectColorEffectType(spot, 9)"));
    EXPECT_EQ(Eval("light.GetEffectColorEffectType(spot)"), "1");
    EXPECT_EQ(comp->data.flags & kLightCompEffectStarted, 0u);
    ASSERT_TRUE(Run("light.SetEffectMoveEffectType(spot, 2) light.SetEffectRotateEffectType(spot, 7) light.SetEffectColorEffectGlobalLight(spot, 4)"));
    // The four fields are read back together: 2, 7 and 4 as just written, then the colour type 1,
    // which the writes beside it must not disturb.
    EXPECT_EQ(Eval("light.GetEffectMoveEffectType(spot) .. light.GetEffectRotateEffectType(spot) .. light.GetEffectColorEffectGlobalLight(spot) .. light.GetEffectColorEffectType(spot)"),
              "2741");
    // Floats of the record round-trip, each in its own place.
    ASSERT_TRUE(Run("light.SetEffectMoveDistanceX(spot, 1) light.SetEffectMoveDistanceY(spot, 2) light.SetEffectMoveDistanceZ(spot, 3)"
                    " light.SetProjTexTileX(spot, 4) light.SetEffectStartRandom(spot, true)"));
    EXPECT_EQ(Eval("light.GetEffectMoveDistanceX(spot) .. light.GetEffectMoveDistanceY(spot) .. light.GetEffectMoveDistanceZ(spot) .. light.GetEffectProjTextureTileX(spot)"),
              "1234");
    EXPECT_EQ(Eval("light.GetEffectStartRandom(spot)"), "true");
    EXPECT_EQ(Eval("light.GetEffectIntensity(spot)"), "3");
}

TEST_F(LightModuleTest, RangesConesAndShadowsRoundTripAndTheAmbientFalloffReadsZero)
{
    SpotFromDefinition("spot");
    ASSERT_TRUE(Run("light.SetOuterRadius(spot, 25) light.SetInnerConeAngle(spot, 20) light.SetShadowSplitFar(spot, -4)"
                    " light.SetConeScale(spot, 0.5) light.SetCastShadows(spot, true)"));
    EXPECT_EQ(Eval("light.GetOuterRadius(spot)"), "25");
    EXPECT_EQ(Eval("light.GetInnerConeAngle(spot)"), "20");
    EXPECT_EQ(Eval("light.GetShadowSplit(spot)"), "-4");
    EXPECT_EQ(Eval("light.GetShadowScale(spot)"), "0.5");
    EXPECT_EQ(Eval("light.GetCastShadows(spot)"), "true");
    ASSERT_TRUE(Run("light.SetAmbientFalloff(spot, Vector(3, 4, 5))"));
    EXPECT_EQ(Eval("V(light.GetAmbientFalloff(spot))"), "0 0 0 0");
    // The falloff is not kept, yet its argument is still checked as a vector.
    EXPECT_NE(ErrorOf("light.SetAmbientFalloff(spot, 3)").find("invalid vector"), std::string::npos);
    // Without a light: nil, and setters that read nothing.
    MakePlain("plain");
    // A call that returns nothing also compares equal to nil, so select('#') is needed to show
    // that no value came back.
    EXPECT_EQ(Eval("light.GetOuterRadius(plain) == nil and select('#', light.GetOuterRadius(plain)) == 0"), "true");
    // The light is looked up before the arguments are read. The same bad arguments that raise
    // errors on the spot pass silently on a Ren without a light.
    EXPECT_EQ(ErrorOf("light.SetAmbientFalloff(plain, 3) light.SetProjTexName(plain)"), "");
    EXPECT_NE(ErrorOf("light.SetProjTexName(spot)").find("bad argument"), std::string::npos);
}

TEST_F(LightModuleTest, EveryFunctionRaisesAnArgumentErrorOrGivesItsFailureValue)
{
    SpotFromDefinition("spot");
    // The spot has an effects record and the lamp has none, so the sweep takes both paths through
    // the effect functions.
    ASSERT_TRUE(Run("lamp = light.AddPointLight('lamp', Vector(0, 0, 0), Vector(1, 1, 1), 5, 1, Vector(0, 0, 0), true, false)"));
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'light'", "spot, lamp")));
    EXPECT_EQ(Eval("bad"), "");
    // The sweep has 12 general argument sets and 5 for each live Ren, so two Rens give 22 × 119 =
    // 2618 calls, above the limit of 2380. With one Ren missing it would be 17 × 119 = 2023 and
    // fail.
    EXPECT_GT(std::stoi(Eval("checked")), 119 * 20);
}

} // namespace
