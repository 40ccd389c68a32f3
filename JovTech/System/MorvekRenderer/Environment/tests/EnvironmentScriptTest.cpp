// The environment parameters through the script host: the functions of
// "trans" and their "vfx" aliases for all 79 parameters, live values against
// the layer-0 base values that the sector blend records, the fall-backs when
// a parameter has no base value or its record is missing, and the ramps and
// held values that scripts start.
#include "JovTech/System/MorvekRenderer/Environment/EnvironmentParameters.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorEnvironment.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Morvek {
namespace {

using MorvekLua::EnvironmentBase;
using MorvekLua::EnvironmentParameter;
using VintraMath::Vec4;

constexpr int kFloat = fx::Transitioner::kFloat;
constexpr int kVector = fx::Transitioner::kVector;

// The parameters as scripts know them, in registration order, with the
// sector setting each blended one is made from (null: the sectors give it
// no base value).
struct Expected {
    // Appended to the function prefixes to build the Lua names, such as trans.GetFogNear.
    const char* name;
    int kind;
    // Points at the first component. For kVector the tests write four floats from there, so it
    // must be the x of a four-float setting.
    float* (*sectorField)(SectorDef&);
};

// The position of a row matters: tests compare it with EnvironmentParameters() index by index and
// derive their values from it, so FogColor in row 15 gets 115. Moving a row without moving its
// registration breaks the first test.
const Expected kExpected[] = {
    {"DepthOfFieldFarBlurPlane", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldFarBlurWidth; }},
    {"DepthOfFieldFarBlurDistance", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldFarBlurDistance; }},
    {"DepthOfFieldFarBlurAmount", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldFarBlurAmount; }},
    {"DepthOfFieldNearBlurPlane", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldNearBlurWidth; }},
    {"DepthOfFieldNearBlurDistance", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldNearBlurDistance; }},
    {"DepthOfFieldNearBlurAmount", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldNearBlurAmount; }},
    {"DepthOfFieldBlurPasses", kFloat, [](SectorDef& d) { return &d.mDepthOfFieldBlurPasses; }},
    {"MotionBlurEnabled", kFloat, nullptr},
    {"MotionBlurAmount", kFloat, [](SectorDef& d) { return &d.mMotionBlurAmountOfCurrentFrame; }},
    {"MotionBlurDeformDirection", kVector, nullptr},
    {"MotionBlurDeformScale", kVector, nullptr},
    {"MotionBlurCenterPoint", kVector, nullptr},
    {"MotionBlurStartFade", kFloat, nullptr},
    {"MotionBlurEndFade", kFloat, nullptr},
    {"MotionBlurGreyScaleAmt", kFloat, nullptr},
    {"FogColor", kVector, [](SectorDef& d) { return &d.mFogColor.x; }},
    {"FogNear", kFloat, [](SectorDef& d) { return &d.mFogNear; }},
    {"FogFar", kFloat, [](SectorDef& d) { return &d.mFogFar; }},
    {"FogClipOffset", kFloat, [](SectorDef& d) { return &d.mFarClipOffset; }},
    {"FogDensity", kFloat, [](SectorDef& d) { return &d.mFogDensity; }},
    {"FogType", kFloat, nullptr},   // an integer setting: checked on its own
    {"HdrExposure", kFloat, [](SectorDef& d) { return &d.mHdrExposure; }},
    {"HdrAutoExposureClampMin", kFloat, [](SectorDef& d) { return &d.mHdrAutoExposureClampMin; }},
    {"HdrAutoExposureClampMax", kFloat, [](SectorDef& d) { return &d.mHdrAutoExposureClampMax; }},
    {"HdrAutoExposureLag", kFloat, [](SectorDef& d) { return &d.mHdrAutoExposureLag; }},
    {"HdrAutoExposureRangeMin", kFloat, [](SectorDef& d) { return &d.mHdrAutoExposureRangeMin; }},
    {"HdrAutoExposureRangeMax", kFloat, [](SectorDef& d) { return &d.mHdrAutoExposureRangeMax; }},
    {"HdrBloomAmount", kFloat, [](SectorDef& d) { return &d.mHdrBloomAmount; }},
    {"HdrBloomThreshold", kFloat, [](SectorDef& d) { return &d.mHdrBloomThreshold; }},
    {"HdrBloomDistance", kFloat, [](SectorDef& d) { return &d.mHdrBloomDistance; }},
    {"FarClip", kFloat, [](SectorDef& d) { return &d.mFarClip; }},
    {"NearClip", kFloat, [](SectorDef& d) { return &d.mNearClip; }},
    {"ClearColor", kVector, [](SectorDef& d) { return &d.mClearColor.x; }},
    {"AdjustLevelsInMinRGB", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsInMinRGB.x; }},
    {"AdjustLevelsInMaxRGB", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsInMaxRGB.x; }},
    {"AdjustLevelsInMin", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsInMin; }},
    {"AdjustLevelsInMax", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsInMax; }},
    {"AdjustLevelsInAmount", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsInAmount; }},
    {"AdjustColorBalanceRGB", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustColorBalanceRGB.x; }},
    {"AdjustColorBalanceCMY", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustColorBalanceCMY.x; }},
    {"AdjustColorBalanceBias", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustColorBalanceBias; }},
    {"AdjustColorBalancePreserveLuminosity", kFloat,
     [](SectorDef& d) { return &d.mAdjustLayers.mAdjustColorBalancePreserveLuminosity; }},
    {"AdjustColorBalanceAmount", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustColorBalanceAmount; }},
    {"AdjustDesaturationColor", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustDesaturationColor.x; }},
    {"AdjustDesaturationAmount", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustDesaturationAmount; }},
    {"AdjustLevelsOutMinRGB", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsOutMinRGB.x; }},
    {"AdjustLevelsOutMaxRGB", kVector, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsOutMaxRGB.x; }},
    {"AdjustLevelsOutMin", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsOutMin; }},
    {"AdjustLevelsOutMax", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsOutMax; }},
    {"AdjustLevelsOutAmount", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLevelsOutAmount; }},
    {"AdjustLayersAmount", kFloat, [](SectorDef& d) { return &d.mAdjustLayers.mAdjustLayersAmount; }},
    {"WaveYScale", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveYScale; }},
    {"WaveLength1", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveLength1; }},
    {"WaveDir1", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveDir1; }},
    {"WaveSpeed1", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveSpeed1; }},
    {"WaveStrength1", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveStrength1; }},
    {"WaveTilt1", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveTilt1; }},
    {"WaveLength2", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveLength2; }},
    {"WaveDir2", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveDir2; }},
    {"WaveSpeed2", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveSpeed2; }},
    {"WaveStrength2", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveStrength2; }},
    {"WaveTilt2", kFloat, [](SectorDef& d) { return &d.mDistortion.mWaveTilt2; }},
    {"GustLikelyHood", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustLikelyHood; }},
    {"GustStrengthVariety", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustStrengthVariety; }},
    {"GustDurationVariety", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustDurationVariety; }},
    {"GustSpeedVariety", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustSpeedVariety; }},
    {"GustDuration", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustDuration; }},
    {"GustStrength", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustStrength; }},
    {"GustSpeed", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustSpeed; }},
    {"GustTilt", kFloat, [](SectorDef& d) { return &d.mDistortion.mGustTilt; }},
    {"PlayerRadius", kFloat, [](SectorDef& d) { return &d.mDistortion.mPlayerRadius; }},
    {"PlayerStrength", kFloat, [](SectorDef& d) { return &d.mDistortion.mPlayerStrength; }},
    {"PlayerHeightOffset", kFloat, [](SectorDef& d) { return &d.mDistortion.mPlayerHeightOffset; }},
    {"PushRadius", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushRadius; }},
    {"PushStrength", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushStrength; }},
    {"PushVertFlatness", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushVertFlatness; }},
    {"PushVertStrength", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushVertStrength; }},
    {"PushSpringBackSpeed", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushSpringBackSpeed; }},
    {"PushSpringFriction", kFloat, [](SectorDef& d) { return &d.mDistortion.mPushSpringFriction; }},
};

// Gives each test a renderer, a transition manager and a script host of its own, and points the
// process-wide globals at them for the time of the test. A test drives the parameters from Lua
// through Run, Read and Eval and then checks the live fields or the manager's lists.
class EnvironmentScript : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // These blocks are process-wide and the tests write to them freely, so copies are kept and
        // TearDown puts them back.
        savedGlobals = GetRenderGlobals();
        savedWind = fx::GetWindSettings();
        savedGfx = gpMorvekGfx;
        gpMorvekGfx = nullptr;   // no front object: environment transitions are on
        gpMorvekRenderer = renderer.get();
        fx::gpTransitionManager = manager.get();
        // The full-screen passes would bind these to the motion-blur material's constants.
        PostMaterials& post = renderer->GetFrameContext().post;
        // Only addresses are handed over; the test's own array then holds the values, which lets a
        // test set a constant and see what a script reads. The float parameters use just the x of
        // their entry.
        post.motionBlurDeformDirection = &material[0];
        post.motionBlurDeformScale = &material[1];
        post.motionBlurCenterPoint = &material[2];
        post.motionBlurStartFade = &material[3];
        post.motionBlurEndFade = &material[4];
        post.motionBlurGreyScaleAmount = &material[5];
        fx::InstallEnvironmentScriptParameters();
        StartHost({{"init", "_Vector = {}"}});
    }

    void TearDown() override
    {
        ScriptHostTest::TearDown();
        // The empty source replaces what InstallEnvironmentScriptParameters set up, so that later
        // tests do not find this test's parameters.
        MorvekLua::SetEnvironmentParameterSource({});
        ResetSectors();
        GetSectorSystem().enabled = 1;
        GetSectorSystem().visitStamp = 1;
        // The members are destroyed only after TearDown, so clearing the globals here keeps them
        // from pointing at a dead renderer or manager.
        gpMorvekRenderer = nullptr;
        fx::gpTransitionManager = nullptr;
        gpMorvekGfx = savedGfx;
        GetRenderGlobals() = savedGlobals;
        fx::GetWindSettings() = savedWind;
    }

    // The result of a script expression: nothing for nil, one float for a
    // number, the four floats of a "_Vector".
    std::vector<float> Read(const std::string& expression)
    {
        // The height is put back at the end on each path, whether the text failed to compile, the
        // call raised or a value came back, so reads do not pile up on the stack.
        const int top = lua_gettop(L());
        std::vector<float> result;
        const std::string text = "return " + expression;
        if (luaL_loadstring(L(), text.c_str()) != 0 || lua_pcall(L(), 0, 1, 0) != 0) {
            ADD_FAILURE() << expression << ": " << lua_tostring(L(), -1);
        } else if (lua_type(L(), -1) == LUA_TNUMBER) {
            result = {float(lua_tonumber(L(), -1))};
        } else if (MorvekLua::IsLuaVector(L(), -1)) {
            // The floats live in Lua's memory, so they are copied before the value is popped and
            // may be collected.
            const float* v = static_cast<const float*>(lua_touserdata(L(), -1));
            result.assign(v, v + 4);
        } else if (!lua_isnil(L(), -1)) {
            ADD_FAILURE() << expression << " gave a " << luaL_typename(L(), -1);
        }
        lua_settop(L(), top);
        return result;
    }

    // What a read function should give for a value of the kind: a number, or x, y, z and a w of 0.
    static std::vector<float> Script(int kind, const float* value)
    {
        // The live w is ignored: a colour stored as 1, 2, 3, 4 is expected to read as 1, 2, 3, 0.
        return kind == kVector ? std::vector<float>{value[0], value[1], value[2], 0.0f} : std::vector<float>{value[0]};
    }

    // The reference sector alone, so that the blend gives its own settings.
    static Sector& HomeSector()
    {
        // With no neighbours Interpolate has an empty array and returns the home value, so the
        // recorded bases equal this sector's settings and can be compared without a tolerance.
        Sector* home = AppendSector();
        home->Init(nullptr, "UNSECTORED", 0, kSectorNotAnArea);
        GetSectorSystem().referenceSector = home;
        return *home;
    }

    // The parameter's address for layer 0. An unknown name fails the test and gives null, which
    // the callers here only compare.
    static const float* Slot(const char* name)
    {
        for (const EnvironmentParameter& parameter : fx::EnvironmentParameters())
            if (std::string(parameter.name) == name)
                return parameter.slot(0);
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Layer 0's transition on the slot; null when none drives it.
    const fx::Transitioner* TransitionOn(const float* slot) const
    {
        // Compares addresses, since that is how the manager knows a target. The result points into
        // the manager's array and holds until the layer's ramps next change.
        for (int i = 0; i < manager->GetTransitionerCount(0); ++i)
            if (manager->GetTransitioner(0, i)->Target() == slot)
                return manager->GetTransitioner(0, i);
        return nullptr;
    }

    // One frame of layer 0.
    void Frame(float step) { manager->Update(step, VintraMath::V4(0, 0, 0, 1), 0); }

    // googletest builds a new fixture object for each test, so no base value or ramp carries over
    // from one test to the next.
    std::unique_ptr<MorvekRenderer> renderer = std::make_unique<MorvekRenderer>();
    std::unique_ptr<fx::TransitionManager> manager = std::make_unique<fx::TransitionManager>();
    Vec4 material[6];
    MorvekGfx* savedGfx = nullptr;
    RenderGlobals savedGlobals;
    fx::WindSettings savedWind;
};

// Walks the registered table beside kExpected and checks names, kinds, aliases, documentation and
// result sizes row by row.
TEST_F(EnvironmentScript, EveryParameterHasItsReadFunctionsInBothModulesAsTheSameFunction)
{
    const std::span<const EnvironmentParameter> table = fx::EnvironmentParameters();
    // Must stop the test on a mismatch, as the loop indexes kExpected by the table's size.
    ASSERT_EQ(table.size(), std::size(kExpected));
    int floats = 0, sectorBased = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const Expected& expected = kExpected[i];
        const std::string name = expected.name;
        SCOPED_TRACE(name);
        EXPECT_EQ(table[i].name, name);
        EXPECT_EQ(table[i].kind, expected.kind);
        // The comparison adds 0 or 1; the totals are checked after the loop.
        floats += table[i].kind == kFloat;
        sectorBased += table[i].base == EnvironmentBase::kSector;
        const char* const type = expected.kind == kVector ? "(Vec4)" : "(float)";
        // rawequal bypasses metamethods, so this proves one shared function object rather than two
        // that behave alike. The vfx name of a push starts with Set.
        EXPECT_EQ(Eval("rawequal(trans.PushForever" + name + ", vfx.Set" + name + ")"), "true");
        EXPECT_EQ(Eval("rawequal(trans.TriggerRamp" + name + ", vfx.TriggerRamp" + name + ")"), "true");
        EXPECT_EQ(Eval("type(trans.TriggerRamp" + name + ")"), "function");
        for (const auto& [prefix, text] : {std::pair<std::string, std::string>{"Get", "returns current value"},
                                           {"GetSector", "returns sector blend value"}}) {
            const std::string function = prefix + name;
            const std::string documentation = "() = nil '" + text + " " + type + "'";
            EXPECT_EQ(Eval("type(trans." + function + ")"), "function") << function;
            EXPECT_EQ(Eval("rawequal(trans." + function + ", vfx." + function + ")"), "true") << function;
            EXPECT_EQ(Eval("trans['?']." + function), documentation);
            EXPECT_EQ(Eval("vfx['?']." + function),
                      "deprecated (use trans." + function + " instead)  :  " + documentation);
            // A vector comes back as four floats and a number as one; nil would give size 0 and
            // fail.
            EXPECT_EQ(Read("trans." + function + "()").size(), expected.kind == kVector ? 4u : 1u) << function;
        }
    }
    // The 79 parameters less the 12 vectors.
    EXPECT_EQ(floats, 67);
    // The 71 rows with a sector field, and FogType. The other seven are MotionBlurEnabled and the
    // six motion-blur material constants.
    EXPECT_EQ(sectorBased, 72);
    EXPECT_EQ(table[7].base, EnvironmentBase::kRenderer);   // MotionBlurEnabled
    // The many reads above must leave the Lua stack as they found it.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(EnvironmentScript, PushAndRampFunctionsAreDocumentedWithTheirParameter)
{
    // The vfx text is the trans text behind a prefix that names the replacement, so SetFogNear
    // points to PushForeverFogNear.
    EXPECT_EQ(Eval("vfx['?'].SetFogNear"),
              "deprecated (use trans.PushForeverFogNear instead)  :  ( value ) = nil 'sets the value, overriding sector "
              "blending, value continues to be set until a finite TriggerRampFogNear call is made'");
    EXPECT_EQ(Eval("trans['?'].PushForeverFogColor"),
              "( X,Y,Z,W ) = nil 'sets the value, overriding sector blending, value continues to be set until a finite "
              "TriggerRampFogColor call is made'");
    EXPECT_EQ(Eval("trans['?'].TriggerRampFogNear"),
              "( removeWhenDone, startTime, endTime, value1 [optional - , value2, value3, value4] ) = nil 'starts a "
              "ramp between the supplied Vecs evenly spaced over the time period, this ramp replaces any active ramp "
              "on the same parameter'");
    EXPECT_EQ(Eval("vfx['?'].TriggerRampClearColor"),
              "deprecated (use trans.TriggerRampClearColor instead)  :  ( removeWhenDone, startTime, endTime, Vec1 "
              "[optional - , Vec2, Vec3, Vec4] ) = nil 'starts a ramp between the supplied Vecs evenly spaced over the "
              "time period, this ramp replaces any active ramp on the same parameter'");
    // A push goes by one name in each module, PushForever in trans and Set in vfx, and neither
    // module has the other's.
    EXPECT_EQ(Eval("trans.SetFogNear"), "nil");
    EXPECT_EQ(Eval("vfx.PushForeverFogNear"), "nil");
}

TEST_F(EnvironmentScript, EveryParameterReadsALiveValueOfItsOwn)
{
    // A value per parameter, written in table order: two parameters sharing
    // a live value would read the later one's.
    const std::span<const EnvironmentParameter> table = fx::EnvironmentParameters();
    for (size_t i = 0; i < table.size(); ++i) {
        float* slot = table[i].slot(0);
        ASSERT_NE(slot, nullptr) << table[i].name;
        // Small whole numbers and quarters are exact in a float, so the reads below can be
        // compared for equality. The w is written as well, to show that reading a vector still
        // gives 0 there.
        for (int c = 0; c < (table[i].kind == kVector ? 4 : 1); ++c)
            slot[c] = float(i) + 0.25f * float(c);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const float value[4] = {float(i), float(i) + 0.25f, float(i) + 0.5f, float(i) + 0.75f};
        const std::string name = table[i].name;
        EXPECT_EQ(Read("trans.Get" + name + "()"), Script(table[i].kind, value)) << name;
        // No base value recorded yet: the sector value is the live value.
        EXPECT_EQ(Read("trans.GetSector" + name + "()"), Script(table[i].kind, value)) << name;
    }
    // Where the renderer keeps the values that are named after other things.
    EXPECT_EQ(Slot("FogClipOffset"), &GetRenderGlobals().farClipOffset);
    EXPECT_EQ(Slot("MotionBlurEnabled"), &renderer->GetFrameContext().settings.motionBlurEffective);
    EXPECT_EQ(Slot("ClearColor"), renderer->GetFrameContext().clearColour);
    EXPECT_EQ(Slot("GustLikelyHood"), &fx::GetWindSettings().gustLikelihood);
}

// Follows base and live values through three stages: recorded but not yet written, written with no
// ramp, and written while two ramps hold other values.
TEST_F(EnvironmentScript, GetSectorGivesTheSectorsValueWhileATransitionHoldsAnother)
{
    SectorDef& def = HomeSector().settings;
    // FogColor in row 15 gets 115 to 115.75 and FogNear in row 16 gets 116. Distinct values reveal
    // a setting that was blended into the wrong parameter.
    for (size_t i = 0; i < std::size(kExpected); ++i)
        if (kExpected[i].sectorField)
            for (int c = 0; c < (kExpected[i].kind == kVector ? 4 : 1); ++c)
                kExpected[i].sectorField(def)[c] = 100.0f + float(i) + 0.25f * float(c);
    def.mFogtype = decltype(def.mFogtype)(3);
    // Off here, so that the switch can later be told from the held value of 1.
    renderer->GetFrameContext().settings.motionBlurEnabled = 0.0f;

    // The blend puts its results into layer 0 as base values; the manager's Update further down
    // writes them to the live fields. Reading GetSector in between shows that it takes the base
    // value and not the live one.
    UpdateSectorEnvironment(0.0f);
    renderer->UpdateSkyFade(0.0f);   // the renderer records its motion-blur switch
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        if (!kExpected[i].sectorField)
            continue;
        const std::string name = kExpected[i].name;
        const float value[4] = {100.0f + float(i), 100.25f + float(i), 100.5f + float(i), 100.75f + float(i)};
        EXPECT_EQ(Read("trans.GetSector" + name + "()"), Script(kExpected[i].kind, value)) << name;
    }
    EXPECT_EQ(Read("trans.GetSectorFogType()"), std::vector<float>{3.0f});

    // The manager writes the base values: with no transition both reads agree.
    manager->Update(0.0f, VintraMath::V4(0, 0, 0, 1), 0);
    // Covers the rows without a sector field too: where there is no base value GetSector falls
    // back to the live one, so both reads agree there as well.
    for (const Expected& expected : kExpected) {
        const std::string name = expected.name;
        EXPECT_EQ(Read("trans.Get" + name + "()"), Read("trans.GetSector" + name + "()")) << name;
    }
    EXPECT_EQ(Read("trans.GetFogColor()"), (std::vector<float>{115, 115.25f, 115.5f, 0}));   // w is not the colour's

    // A held value: Get gives it at once, GetSector still the sector's.
    fx::Transitioner hold;
    // One Transitioner serves for both holds, since StartTransition stores a copy of it.
    hold.floatTarget = &GetRenderGlobals().fogNear;
    hold.curve.values[0] = VintraMath::V4(25, 0, 0, 0);
    manager->StartTransition(hold, 0);
    hold.floatTarget = &renderer->GetFrameContext().settings.motionBlurEffective;
    hold.curve.values[0] = VintraMath::V4(1, 0, 0, 0);
    manager->StartTransition(hold, 0);
    // The steps of a frame in their order: the bases are recorded afresh, then Update writes them
    // except where the two holds drive the target.
    UpdateSectorEnvironment(0.0f);
    renderer->UpdateSkyFade(0.0f);
    manager->Update(0.1f, VintraMath::V4(0, 0, 0, 1), 0);
    EXPECT_EQ(Read("trans.GetFogNear()"), std::vector<float>{25.0f});
    EXPECT_EQ(Read("vfx.GetFogNear()"), std::vector<float>{25.0f});
    // 100 plus row 16, although the live value is 25.
    EXPECT_EQ(Read("trans.GetSectorFogNear()"), std::vector<float>{116.0f});
    EXPECT_EQ(Read("trans.GetMotionBlurEnabled()"), std::vector<float>{1.0f});
    EXPECT_EQ(Read("trans.GetSectorMotionBlurEnabled()"), std::vector<float>{0.0f});   // the renderer's switch
}

// Covers a base value that was not recorded, one that a full layer dropped, and a material
// constant before and after its first ramp.
TEST_F(EnvironmentScript, GetSectorFallsBackToTheLiveValueWithoutABaseValue)
{
    FrameSettings& settings = renderer->GetFrameContext().settings;
    settings.motionBlurAmount = 0.375f;
    EXPECT_EQ(Read("trans.GetSectorMotionBlurAmount()"), std::vector<float>{0.375f});

    // Layer 0 full of other values.
    static float others[fx::TransitionManager::kMaxEntries];
    // Distinct addresses fill the layer, so the next new one is refused. The base values are
    // cleared again before an Update runs, so these floats are not written.
    for (float& other : others)
        manager->SetBaseValue(&other, 9.0f, 0);
    ASSERT_EQ(manager->GetBaseCount(0), fx::TransitionManager::kMaxEntries);
    manager->SetBaseValue(&settings.motionBlurAmount, 9.0f, 0);   // dropped
    // Still 0.375: a base value that had been stored would read as 9.
    EXPECT_EQ(Read("trans.GetSectorMotionBlurAmount()"), std::vector<float>{0.375f});
    EXPECT_EQ(Read("trans.GetSectorFogColor()"), Script(kVector, GetRenderGlobals().fogColour));
    manager->ClearBaseValues(0);

    // A material constant has a base value only from the first transition on
    // it, which records the value it had; it outlasts the transition.
    material[3] = Vec4(0.5f, 0, 0, 0);
    // The test uses 0.5 before the ramp, 0.75 in it and 0.875 after it, so each read tells which
    // of the three it got.
    EXPECT_EQ(Read("trans.GetSectorMotionBlurStartFade()"), std::vector<float>{0.5f});
    fx::Transitioner ramp;
    ramp.floatTarget = &material[3].x;
    ramp.curve.values[0] = VintraMath::V4(0.75f, 0, 0, 0);
    ramp.removeWhenDone = true;
    manager->StartTransition(ramp, 0);
    // This one step writes the ramp and carries it past its end, so it is removed within the same
    // Update. The base value would be written by the next Update, which the test does not run.
    manager->Update(1.0f, VintraMath::V4(0, 0, 0, 1), 0);
    ASSERT_EQ(manager->GetTransitionerCount(0), 0);
    material[3].x = 0.875f;
    EXPECT_EQ(Read("trans.GetMotionBlurStartFade()"), std::vector<float>{0.875f});
    EXPECT_EQ(Read("trans.GetSectorMotionBlurStartFade()"), std::vector<float>{0.5f});
}

TEST_F(EnvironmentScript, ReadFunctionsIgnoreTheirArguments)
{
    GetRenderGlobals().fogFar = 42.0f;
    EXPECT_EQ(Read("trans.GetFogFar(1, 'far', {}, nil, true)"), std::vector<float>{42.0f});
    EXPECT_EQ(Read("trans.GetSectorFogFar(_Vector)"), std::vector<float>{42.0f});
    // One result exactly, so the extra arguments are not handed back.
    EXPECT_EQ(Eval("select('#', trans.GetFogFar(7, 8))"), "1");
}

// The pieces are taken away one after another, so the later checks run with the earlier ones still
// gone.
TEST_F(EnvironmentScript, AParameterWhoseRecordIsMissingReadsAsNil)
{
    renderer->GetFrameContext().post.motionBlurDeformScale = nullptr;   // passes not set up
    // Read gives an empty vector for nil; a script error would fail the test instead.
    EXPECT_TRUE(Read("trans.GetMotionBlurDeformScale()").empty());
    EXPECT_TRUE(Read("trans.GetSectorMotionBlurDeformScale()").empty());
    gpMorvekRenderer = nullptr;
    EXPECT_TRUE(Read("trans.GetHdrExposure()").empty());
    EXPECT_TRUE(Read("trans.GetSectorDepthOfFieldFarBlurPlane()").empty());
    GetRenderGlobals().fogNear = 12.0f;   // the fog and the wind do not need the renderer
    EXPECT_EQ(Read("trans.GetFogNear()"), std::vector<float>{12.0f});
    // Without a manager there are no base values to look up, so GetSector gives the live value.
    fx::gpTransitionManager = nullptr;
    EXPECT_EQ(Read("trans.GetSectorFogNear()"), std::vector<float>{12.0f});
}

// Evaluates the stored curve directly and runs no frame, so what is tested is where the values sit
// in time.
TEST_F(EnvironmentScript, RampValuesSitAtTheStartTheEndAndBetween)
{
    // Two values sit at the ends, three at the ends and the middle, four at the start, one
    // quarter, three quarters and the end. For 1, 5, 7, 9 over 0 to 4 that gives 5, 6, 7 at times
    // 1, 2, 3, where even thirds would give 4, 6, 7.5. A delay is part of the curve's time: with a
    // start of 2 and an end of 6 the first quarter is at 3.
    struct Case {
        const char* call;
        float at[3];         // times along the ramp
        float expected[3];   // its values there
    } const cases[] = {
        {"trans.TriggerRampFogDensity(1, 0, 2, 0.5)", {0, 1, 2}, {0.5f, 0.5f, 0.5f}},
        {"trans.TriggerRampFogDensity(0, 0, 2, 0.1, 0.5)", {0, 1, 2}, {0.1f, 0.3f, 0.5f}},
        {"trans.TriggerRampFogDensity(0, 0, 4, 1, 5, 9)", {1, 2, 4}, {3, 5, 9}},
        {"trans.TriggerRampFogDensity(0, 0, 4, 1, 5, 7, 9)", {1, 2, 3}, {5, 6, 7}},   // quarters, not thirds
        {"vfx.TriggerRampFogDensity(0, 2, 6, 1, 5, 7, 9, 100)", {3, 4, 5}, {5, 6, 7}},   // an eighth is ignored
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        // Looked up again for each case, because each call stores a new ramp.
        const fx::Transitioner* ramp = TransitionOn(&GetRenderGlobals().fogDensity);
        ASSERT_NE(ramp, nullptr) << c.call;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ramp->curve.eval(c.at[i])[0], c.expected[i], 1e-5f) << c.call << " at " << c.at[i];
    }
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);   // each ramp replaced the one before
}

// Follows a ramp through the manager's frames, once with removal at the end and once without.
TEST_F(EnvironmentScript, ARampRemovedWhenDoneGivesTheParameterBackToItsBase)
{
    RenderGlobals& fog = GetRenderGlobals();
    manager->SetBaseValue(&fog.fogDensity, 0.02f, 0);   // as the sector blend records it
    ASSERT_TRUE(Run("trans.TriggerRampFogDensity(1, 0, 2, 0.5)"));
    EXPECT_FLOAT_EQ(fog.fogDensity, 0.5f);   // at once
    // Each frame writes before it advances: these three write times 0, 1 and 2, and the third then
    // steps past the end of 2 and drops the ramp.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(1.0f);
        EXPECT_FLOAT_EQ(fog.fogDensity, 0.5f) << "frame " << frame;
    }
    // The first frame without a ramp, so the base value is written.
    Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogDensity, 0.02f);
    EXPECT_EQ(TransitionOn(&fog.fogDensity), nullptr);

    // removeWhenDone other than 1: the last value holds.
    ASSERT_TRUE(Run("trans.TriggerRampFogDensity(2, 0, 1, 0.25)"));
    // The second frame already passes the end of 1; after that the time is clamped to the end and
    // 0.25 is written again in each frame.
    for (int frame = 0; frame < 4; ++frame)
        Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogDensity, 0.25f);
    // The kept ramp still drives the target, which is what holds back the base of 0.02.
    EXPECT_NE(TransitionOn(&fog.fogDensity), nullptr);
}

// Before its start a ramp writes nothing, yet it already counts as driving its target.
TEST_F(EnvironmentScript, ADelayedRampLeavesTheValueAloneUntilItsStart)
{
    RenderGlobals& fog = GetRenderGlobals();
    fog.fogFar = 50.0f;
    // The layer had no base value for this target, so the call also records 50 as one. That 55
    // survives below shows that this base is held back too.
    ASSERT_TRUE(Run("trans.TriggerRampFogFar(0, 2, 3, 80)"));
    EXPECT_FLOAT_EQ(fog.fogFar, 50.0f);
    fog.fogFar = 55.0f;   // another writer between frames
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogFar, 55.0f);   // neither the ramp nor the base value written
    // The time reached 2 at the end of the second frame, so this frame is the first to write.
    Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogFar, 80.0f);
}

TEST_F(EnvironmentScript, APushHoldsItsValueUntilARampReplacesIt)
{
    RenderGlobals& fog = GetRenderGlobals();
    manager->SetBaseValue(&fog.fogNear, 10.0f, 0);
    ASSERT_TRUE(Run("vfx.SetFogNear(25)"));
    EXPECT_EQ(Read("trans.GetFogNear()"), std::vector<float>{25.0f});
    EXPECT_EQ(Read("trans.GetSectorFogNear()"), std::vector<float>{10.0f});
    // Fifty units of time in all, to show that time does not end a push.
    for (int frame = 0; frame < 5; ++frame)
        Frame(10.0f);
    EXPECT_FLOAT_EQ(fog.fogNear, 25.0f);

    ASSERT_TRUE(Run("trans.TriggerRampFogNear(1, 0, 1, 30)"));
    EXPECT_FLOAT_EQ(fog.fogNear, 30.0f);
    // A layer has one ramp per target: the new ramp took the push's place instead of joining it.
    EXPECT_EQ(manager->GetTransitionerCount(0), 1);
    // Two frames write times 0 and 1, after which the ramp is gone, and the third brings back the
    // base of 10.
    for (int frame = 0; frame < 3; ++frame)
        Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogNear, 10.0f);

    // A vector push writes all four components of the "_Vector" it is given.
    float* clear = renderer->GetFrameContext().clearColour;
    clear[0] = 0.25f, clear[1] = 0.5f, clear[2] = 0.75f, clear[3] = 1.0f;
    // The colour read back has a w of 0, not the stored 1, so the fog colour ends in 0. Passing it
    // straight on also shows that a getter's result is a valid argument for a push.
    ASSERT_TRUE(Run("trans.PushForeverFogColor(trans.GetClearColor())"));
    EXPECT_EQ(std::vector<float>(fog.fogColour, fog.fogColour + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
}

// "vfx.SetFogPlane" comes between the ClearColor and AdjustLevelsInMinRGB
// families and holds both planes as their pushes do.
TEST_F(EnvironmentScript, TheFogPlaneSitsAfterTheClearColorFamilyAndHoldsBothPlanes)
{
    // The place is checked through the neighbours in registration order; the asserts guard the
    // iterator steps to either side.
    const std::vector<std::string>& order = MorvekLua::VfxRegistrationOrder();
    const auto at = std::find(order.begin(), order.end(), "SetFogPlane");
    ASSERT_NE(at, order.end());
    ASSERT_NE(at, order.begin());
    ASSERT_NE(at + 1, order.end());
    EXPECT_EQ(*(at - 1), "TriggerRampClearColor");
    EXPECT_EQ(*(at + 1), "SetAdjustLevelsInMinRGB");
    // std::find stops at the first match, so a second registration would only show up in a count.
    EXPECT_EQ(std::count(order.begin(), order.end(), "SetFogPlane"), 1);

    RenderGlobals& fog = GetRenderGlobals();
    manager->SetBaseValue(&fog.fogNear, 10.0f, 0);
    manager->SetBaseValue(&fog.fogFar, 50.0f, 0);
    // Near comes first, far second. Both live values change with the call, before a frame has run.
    ASSERT_TRUE(Run("vfx.SetFogPlane(5, 40)"));
    EXPECT_EQ(Read("trans.GetFogNear()"), std::vector<float>{5.0f});
    EXPECT_EQ(Read("trans.GetFogFar()"), std::vector<float>{40.0f});
    for (int frame = 0; frame < 5; ++frame)
        Frame(10.0f);
    EXPECT_FLOAT_EQ(fog.fogNear, 5.0f);
    EXPECT_FLOAT_EQ(fog.fogFar, 40.0f);
    // Only the far plane is ramped, so the hold on the near plane must come through untouched.
    ASSERT_TRUE(Run("trans.TriggerRampFogFar(1, 0, 1, 60)"));
    for (int frame = 0; frame < 3; ++frame)
        Frame(1.0f);
    EXPECT_FLOAT_EQ(fog.fogFar, 50.0f) << "a finite ramp ends the hold";
    EXPECT_FLOAT_EQ(fog.fogNear, 5.0f);
}

// A bad call has to raise before it reaches the manager, so the ramp count must still be 0 after
// each one.
TEST_F(EnvironmentScript, BadRampAndPushArgumentsRaiseAndStartNothing)
{
    const char* const calls[] = {
        "trans.TriggerRampFogDensity(true, 0, 2, 0.5)",         // removeWhenDone must be a number
        "trans.TriggerRampFogDensity(1, 0, 2)",                 // no value
        "trans.TriggerRampFogDensity(1, 0, 2, 0.1, nil, 0.3)",  // an explicit nil is a value that is not a number
        "trans.TriggerRampFogColor(1, 0, 2, 0.5)",              // a number for a vector
        "trans.PushForeverFogColor(1, 2, 3, 4)",
        "trans.PushForeverFogDensity('thick')",
    };
    for (const char* call : calls) {
        EXPECT_FALSE(Run(call)) << call;
        EXPECT_EQ(manager->GetTransitionerCount(0), 0) << call;
    }
    // Looked for once after all the calls, so it tells that a vector check failed but not in which
    // call.
    EXPECT_TRUE(TraceHas("Trying to get an invalid vector from lua."));
}

// The layer number picks both the manager's layer and the depth-of-field element of the same
// index.
TEST_F(EnvironmentScript, DepthOfFieldRampsDriveTheElementOfTheirLayer)
{
    FrameSettings& settings = renderer->GetFrameContext().settings;
    // The script call names no layer and lands in layer 0, so element 1 stays at 0.
    ASSERT_TRUE(Run("trans.PushForeverDepthOfFieldFarBlurAmount(3)"));
    EXPECT_FLOAT_EQ(settings.depthOfField[0].farBlurAmount, 3.0f);
    EXPECT_FLOAT_EQ(settings.depthOfField[1].farBlurAmount, 0.0f);

    fx::LinearTimeCurve4<VintraMath::V4> curve;
    curve.values[0] = VintraMath::V4(4, 0, 0, 0);
    // Row 2 of the registration order, DepthOfFieldFarBlurAmount.
    const MorvekLua::EnvironmentParameter& amount = fx::EnvironmentParameters()[2];
    // Called from C++, where the layer is an argument: 2 reaches depthOfField[2] and leaves the
    // script's value of 3 in element 0.
    fx::TriggerRamp(amount, curve, fx::Transitioner::kByTime, 2, false);
    EXPECT_FLOAT_EQ(settings.depthOfField[2].farBlurAmount, 4.0f);
    EXPECT_FLOAT_EQ(settings.depthOfField[0].farBlurAmount, 3.0f);
    // Shows that the ramp was filed under layer 2 itself and not only aimed at that layer's
    // element.
    EXPECT_EQ(manager->GetTransitionerCount(2), 1);
}

} // namespace
} // namespace Morvek
