// The "cloth" module over a recording cloth: what each setter stores (its
// range, the flag threshold, the gravity scale), what the getters read back,
// the wireframe rounding, the ramps and wind handed on, and the failures.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/ClothScriptModule.h"

#include <cmath>
#include <map>
#include <string>

namespace {

using Morvek::RenID;

constexpr RenID kCaped = 7;   // one cloth, index 0
constexpr int32_t kPieces = 1;

struct FakeCloth {
    std::map<std::string, float> stored;
    int32_t wireframe = 0;
    uint32_t rampCrc = 1;
    float rampValue = 0, rampFrames = 0, tweakValue = 0, tweakSeconds = 0;
    float wind[3] = {0, 0, 0};
    RenID marked = 0;
};
FakeCloth* gCloth = nullptr;

bool HasPiece(RenID ren, int32_t entity) { return ren == kCaped && entity >= 0 && entity < kPieces; }

RenID ResolveCaped(const char* name, uint32_t) { return std::string(name) == "caped" ? kCaped : 0; }

class ClothModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        gCloth = &cloth;
        MorvekLua::ClothScriptSource source;
        source.getTuning = [](RenID ren, int32_t entity, const char* member, float& out) {
            if (!HasPiece(ren, entity))
                return false;
            out = gCloth->stored[member];
            return true;
        };
        source.setTuning = [](RenID ren, int32_t entity, const char* member, float value) {
            if (HasPiece(ren, entity))
                gCloth->stored[member] = value;
            return HasPiece(ren, entity);
        };
        source.markPerfStats = [](RenID ren, int32_t entity) {
            if (HasPiece(ren, entity))
                gCloth->marked = ren;
            return HasPiece(ren, entity);
        };
        source.clearPerfStats = [] { gCloth->marked = 0; };
        source.bindingTweakOverFrames = [](RenID ren, uint32_t crc, float value, float frames) {
            if (ren == kCaped)
                gCloth->rampCrc = crc, gCloth->rampValue = value, gCloth->rampFrames = frames;
        };
        source.getWireframeMode = [](RenID ren, int32_t entity, int32_t& mode) {
            mode = gCloth->wireframe;
            return HasPiece(ren, entity);
        };
        source.setWireframeMode = [](RenID ren, int32_t entity, int32_t mode) {
            if (HasPiece(ren, entity))
                gCloth->wireframe = mode;
            return HasPiece(ren, entity);
        };
        source.startSkinningTweak = [](RenID ren, int32_t entity, float value, float seconds) {
            if (HasPiece(ren, entity))
                gCloth->tweakValue = value, gCloth->tweakSeconds = seconds;
            return HasPiece(ren, entity);
        };
        source.setWind = [](RenID ren, float x, float y, float z) {
            if (ren == kCaped)
                gCloth->wind[0] = x, gCloth->wind[1] = y, gCloth->wind[2] = z;
        };
        MorvekLua::SetClothScriptSource(source);
        MorvekLua::SetRenNameResolver(ResolveCaped);
        StartHost({});
    }
    void TearDown() override
    {
        MorvekLua::SetClothScriptSource({});
        MorvekLua::SetRenNameResolver(nullptr);
        gCloth = nullptr;
        ScriptHostTest::TearDown();
    }
    FakeCloth cloth;
};

TEST_F(ClothModule, SettersStoreWithinTheirRangeAndGettersReadBack)
{
    struct Case {
        const char* field;
        float value, stored, read;
    } const cases[] = {
        {"mClothDensity", 2.0f, 0.5f, 0.5f},
        {"mClothDensity", -1.0f, 0.0f, 0.0f},
        {"mNeutralCompSpringCo", 0.0f, 0.01f, 0.01f},
        {"mNeutralExpLengthScale", 1.0f, 1.01f, 1.01f},
        {"mBindingSkinningTweakValue", -3.0f, -1.0f, -1.0f},
        {"mDampCo", 0.0f / 0.0f, 0.0f, 0.0f},   // a NaN takes the lower bound
        {"mExpansionSpringCoMax", 1e9f, 100000.0f, 100000.0f},
        {"mGravityMult", 2.0f, -19.62f, 2.0f},
        {"mUsesSelfCollision", 0.5f, 0.0f, 0.0f},
        {"mUsesSelfCollision", 0.51f, 1.0f, 1.0f},
        {"mBodyAccurateRepulsion", 7.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const std::string value = std::isnan(c.value) ? "0/0" : std::to_string(c.value);
        ASSERT_TRUE(Run(std::string("cloth.Set_") + c.field + "(7, 0, " + value + ")")) << c.field;
        EXPECT_NEAR(cloth.stored[c.field], c.stored, 1e-4f) << c.field << " " << c.value;
        EXPECT_NEAR(std::stof(Eval(std::string("cloth.Get_") + c.field + "(7, 0)")), c.read, 1e-4f) << c.field;
    }
}

TEST_F(ClothModule, WithoutThatClothGettersGiveNilAndSettersNothingWhileStrictArgumentsRaise)
{
    EXPECT_EQ(Eval("cloth.Get_mExpansionSpringCoMin(7, 1)"), "nil") << "an index equal to the piece count";
    EXPECT_EQ(Eval("cloth.Get_WireframeMode(8, 0)"), "nil");
    ASSERT_TRUE(Run("cloth.Set_mDampCo(7, 1, 3)"));
    EXPECT_EQ(cloth.stored.count("mDampCo"), 0u);
    ASSERT_TRUE(Run("cloth.TurnOnPerfStats(8, 0)"));
    EXPECT_EQ(cloth.marked, 0u);
    EXPECT_FALSE(Run("cloth.Set_mDampCo(7, 0)")) << "a missing value";
    EXPECT_FALSE(Run("cloth.Get_mDampCo(7, 'x')")) << "a mistyped index";
    for (const char* call : {"cloth.Get_mDampCo(7, 0/0)", "cloth.Get_mDampCo(7, 2^31)", "cloth.Get_mDampCo(7, -2^31 - 256)",
                             "cloth.TurnOnPerfStats(7, 1/0)"})
        EXPECT_FALSE(Run(call)) << call << ": an index no 32-bit integer holds";
    EXPECT_FALSE(Run("cloth.SetClothBodyBindingTweakValue(7, {}, 1, 2)")) << "a table for the name";
}

TEST_F(ClothModule, WireframeModesRoundToTheNearestAndOutOfRangeIsIgnored)
{
    struct Case {
        float value;
        int32_t stored;
    } const cases[] = {{3.4f, 3}, {3.6f, 3}, {1.5f, 2}, {-0.4f, 0}, {-0.6f, 0}, {9.0f, 0}};
    for (const Case& c : cases) {
        cloth.wireframe = c.value < 0.0f || c.value > 3.5f ? cloth.wireframe : 0;
        ASSERT_TRUE(Run("cloth.Set_WireframeMode(7, 0, " + std::to_string(c.value) + ")"));
        EXPECT_EQ(cloth.wireframe, c.stored) << c.value;
    }
    EXPECT_EQ(Eval("cloth.Get_WireframeMode(7, 0)"), "0");
}

TEST_F(ClothModule, RampsMarksAndWindReachTheirCloth)
{
    ASSERT_TRUE(Run("cloth.SetClothBodyBindingTweakValue('caped', 'cape', 0.75, 30)"));
    EXPECT_EQ(cloth.rampCrc, NameCrc("cape"));
    EXPECT_EQ(cloth.rampValue, 0.75f);
    EXPECT_EQ(cloth.rampFrames, 30.0f) << "in frames";
    ASSERT_TRUE(Run("cloth.SetClothBodyBindingTweakValue(7, '', 1, 0)"));
    EXPECT_EQ(cloth.rampCrc, 0u) << "no name: every cloth";
    ASSERT_TRUE(Run("cloth.StartSkinningTweak('caped', 0, 0.5, 30)"));
    EXPECT_EQ(cloth.tweakSeconds, 30.0f) << "in seconds";
    ASSERT_TRUE(Run("cloth.StartSkinningTweak('nobody', 0, 0.9, 1)"));
    EXPECT_EQ(cloth.tweakValue, 0.5f);
    ASSERT_TRUE(Run("cloth.PerfStats('caped', 0, 1)"));
    EXPECT_EQ(cloth.marked, kCaped);
    ASSERT_TRUE(Run("cloth.PerfStats('nobody', 0, 0)"));
    EXPECT_EQ(cloth.marked, 0u) << "off clears the mark whatever the name";
    ASSERT_TRUE(Run("cloth.SetWind('caped', 4, 0, -1)"));
    EXPECT_EQ(cloth.wind[0], 4.0f);
    EXPECT_EQ(cloth.wind[2], -1.0f);
}

} // namespace
