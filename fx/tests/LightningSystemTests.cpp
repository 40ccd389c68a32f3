// The lightning system: library lists and the registry, effect definition
// files, running effects with their slots and bolts, the bolts' vertex
// lists, and the ribbons drawn from them (through a recorder of the draw
// batches).
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"
#include "fx/lightning/LightningSystem.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek::fx::Lightning;
using VintraMath::Mat44;
using VintraMath::V4;

// Everything sent to the renderer between one begin and the next. A vertex is 32 bytes held as
// eight floats, and its colour is a bit pattern lying in a float, so it must be read through
// ColourOf, not as a number.
struct Recorded {
    Morvek::fx::FxBatch batch;
    std::vector<std::array<float, 8>> vertices;   // x, y, z, colour bits, u, v, core ratio, fraction
};
// The recorder's lambdas capture nothing, so they reach their results through this static and the
// one in MatrixCalls. Both outlive a test, which is why SetUp empties them.
std::vector<Recorded>& Draws()
{
    static std::vector<Recorded> draws;
    return draws;
}
int& MatrixCalls()
{
    static int calls = 0;
    return calls;
}
// Copies the four bytes unchanged, where a cast would convert the float's value. Alpha is then the
// top byte (colour >> 24), and the low sixteen bits hold green and blue.
uint32_t ColourOf(const std::array<float, 8>& v)
{
    uint32_t c;
    std::memcpy(&c, &v[3], 4);
    return c;
}

// Builds one element with its line end, so calls can be joined with +. The value goes in unescaped
// and must hold no quote, & or <.
std::string SystemParam(const char* name, const char* type, const char* value)
{
    return std::string("<parameter name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>\n";
}

// A spark definition with the file defaults that matter here (no displacement).
void Configure(SparkDef& d)
{
    d.mEnabled = 1;
    d.mSpawnCount = 1;
    // The basis of the point counts the tests expect: a bolt of length 10 at density 3 asks for 30
    // segments while the effect's scale is 1.
    d.mMinSegmentsPerWorldUnit = 3.0f;
    d.mTargetType = 1;
    // Ranges here mostly have equal ends, so whatever share the random generator draws, the value
    // is known beforehand.
    d.mLifetime = {10, 10};
    d.mFadeTime = {1, 1};
    d.mOuterGlowThickness = {5, 5};
    d.mInnerCoreThickness = {5, 5};
    d.mThicknessTransitionTargetScale = 1.0f;
    d.mThicknessFadeExponent = 1.0f;
    d.mOuterGlowIntensity = {1, 1};
    d.mInnerCoreIntensity = {1, 1};
    d.mIntensityTransitionTargetScale = 1.0f;
    d.mIntensityTransitionMidAirScale = 1.0f;
    d.mAirJumpDistanceMax = 100.0f;
    d.mAirJumpDistMaxRelative = 1.0f;
    d.mAirJumpResistance = 5.0f;
    d.mAirJumpRatioSplitExponent = 1.0f;
    d.mBranchAngle = {20, 30};
    // Fixed at one half, so a branch length can be worked out by hand when a test sets the scale
    // and the transition constant.
    d.mBranchLength = {0.5f, 0.5f};
    d.mBranchPos = {0, 1};
    d.mBranchPosExponent = 1.0f;
}

// The scales of 1 let the spark definition's own numbers through unchanged, so a test can vary one
// side alone. The effect merely points at the first spark, which the caller must keep alive for as
// long as effects run.
void Configure(SparkEffectDef& e, SparkDef* first)
{
    e.mEnabled = 1;
    e.mLifetime = {10, 10};
    e.mFadeTime = {1, 1};
    e.mSegsPerWorldUnitScale = 1.0f;
    e.mBranchLengthScale = 1.0f;
    e.mOuterGlowThicknessScale = e.mInnerCoreThicknessScale = 1.0f;
    e.mOuterGlowIntensityScale = e.mInnerCoreIntensityScale = 1.0f;
    e.mDisplacementScale1 = e.mDisplacementScale2 = 1.0f;
    e.mDisplacementInterpolationTimeScale1 = 1.0f;
    e.firstSpark = first;
}

// Each test gets a fresh catalogue, a fixed camera, a fixed random seed and a recorder in place of
// the renderer's draw functions. A test adds its files, calls Start, links effects, steps them
// with UpdateAll and then looks at the pools, the frame tables or the recorded draws.
class LightningSystemTest : public CatalogTest {
protected:
    void SetUp() override
    {
        // The base fixture and the catalogue come first, because AddAsset files its texts in that
        // catalogue.
        CatalogTest::SetUp();
        StartCatalog();
        gfx.backBufferWidth = 200;
        gfx.backBufferHeight = 100;
        Morvek::gpMorvekGfx = &gfx;
        // The camera record is shared by the whole process, so it is kept here before LookAlongZ
        // overwrites it and put back in TearDown.
        saved = Morvek::GetCurrentCameraRecord();
        LookAlongZ(10000.0f);
        // The trace holds counts and "already reported" flags. Left over from another test, they
        // would suppress a report that this one expects to see formatted once.
        GetLightningTrace() = {};
        GetLightningWarnings() = {};
        // With no default key set, the first definition a list loads can become the default.
        DefaultSparkEffectKey() = 0;
        // Random shares are drawn from this generator, so a fixed start makes each test
        // independent of the ones run before it.
        SharedLCG().state = LCG::kStartState;
        LevelOfDetailEye() = V4(0, 0, 0, 0);
        Draws().clear();
        MatrixCalls() = 0;
        Morvek::fx::FxDraw recorder;
        // Opens a new record that the following vertices are added to. Vertices sent before any
        // begin would have no record to go to.
        recorder.begin = [](const Morvek::fx::FxBatch& b) -> uint32_t {
            Draws().push_back({b, {}});
            return 1;
        };
        recorder.vertexBytes = [](const void* bytes, uint32_t size, const float*) {
            // The size is checked before the copy of 32 bytes. A failed ASSERT leaves just this
            // lambda, so the vertex is dropped and the test goes on, marked as failed.
            ASSERT_EQ(size, 32u);
            std::array<float, 8> v;
            std::memcpy(v.data(), bytes, 32);
            Draws().back().vertices.push_back(v);
        };
        recorder.end = [](uint32_t) {};
        recorder.setMatrixIdentity = [] {};
        recorder.setMatrix = [](const Mat44&) { ++MatrixCalls(); };
        Morvek::fx::GetFxDraw() = recorder;
        Configure(root);
        Configure(branch);
        Configure(effect, &root);
    }
    void TearDown() override
    {
        // Ends the running effects while the definitions and positions they point to still exist.
        // Some tests have already shut the system down, so a second call has to be harmless.
        Shutdown();
        // Cuts the link to root before the fixture's members are destroyed, since root belongs to
        // the fixture and not to the effect definition.
        effect.firstSpark = nullptr;
        Morvek::fx::GetFxDraw() = Morvek::fx::RendererFxDraw();
        // The texts came from jov_alloc in AddAsset, so they are given back here. The pointer is
        // cleared before the item is removed, so that nothing later sees freed memory, and an item
        // that is already gone is passed over.
        for (const auto& [key, type] : files) {
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, type, false)) {
                jov_free(item->mData);
                item->mData = nullptr;
            }
            AssetCatalog::RemoveItem(key, type);
        }
        // Drops the sink a test may have installed along with the counts, so the next test starts
        // with neither.
        GetLightningWarnings() = {};
        Morvek::GetCurrentCameraRecord() = saved;
        Morvek::gpMorvekGfx = nullptr;
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }
    // An eye at the origin looking along +z, 90 degrees wide and high, near 0.1.
    void LookAlongZ(float far)
    {
        Morvek::CameraRecord& record = Morvek::GetCurrentCameraRecord();
        // Points are row vectors, so depth is (z·a + b) / z. At z = 0.1 the two terms cancel and
        // give 0, and at z = far the result is 1.
        const float a = far / (far - 0.1f), b = -0.1f * far / (far - 0.1f);
        record.viewProjection = Mat44(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, a, 1), V4(0, 0, b, 0));
        // The third row is −z: the record's own z axis points backwards, against the direction of
        // view.
        record.cameraToWorld = Mat44(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, -1, 0), V4(0, 0, 0, 1));
        record.eye = V4(0, 0, 0, 1);
    }
    void AddAsset(uint32_t key, uint32_t type, const std::string& text)
    {
        // The catalogue item refers to this block until TearDown frees it, so it cannot be the
        // caller's string.
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size());
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, type, 0, bytes, uint32_t(text.size())), nullptr);
        // Noted after the add has succeeded, because TearDown walks this list to free and remove
        // the files.
        files.emplace_back(key, type);
    }
    void AddList(const char* name, const std::string& text)
    {
        // The key is made by the same function that turns list names into keys, and it gives one
        // key with or without the .LightningDef ending.
        AddAsset(Morvek::fx::StringToLightningDefName(name), ASSET_TYPE_LIGHTNINGVFX_DEFINITION, text);
    }
    void AddXml(const std::string& path, const std::string& lines)
    {
        // The key covers the whole path, ending included, so callers pass "alpha.xml" while the
        // lists and look-ups say "alpha".
        AddAsset(NameCrc(path.c_str()), ASSET_TYPE_XML, "<?xml version=\"1.0\"?>\n<def>\n" + lines + "</def>\n");
    }
    void Start()
    {
        // An empty library list lets the system start without loading a definition. The flag
        // matters where a test starts the system several times, as the displacement test does,
        // since the list must be filed once. Tests with a library list of their own skip Start and
        // let a look-up build the system.
        if (!listAdded)
            AddList(kLibraryList, "");
        listAdded = true;
        LightningSystemInitialize();
    }
    // A running effect of the definition from a to b: source and one target,
    // both following positions the test keeps.
    SparkEffect* Link(const V4& a, const V4& b, SparkEffectDef* def = nullptr, float lifetime = 1000.0f)
    {
        // Each pair has its own heap block because the slots keep the addresses. The vector may
        // move its pointers as it grows, but the positions stay where they are.
        ends.push_back(std::make_unique<V4[]>(2));
        ends.back()[0] = a;
        ends.back()[1] = b;
        // A lifetime of 1000 outlasts the steps of any test here, so a linked effect ends when it
        // is stopped or shut down and not by age.
        SparkEffect* e = SparkEffectDef::Spawn(def ? def : &effect, "TEST", lifetime, 0.25f);
        if (!e)
            return nullptr;
        // Order matters: the first marker is slot 0, the source, and the second is slot 1, the
        // target that receives the bolt.
        SparkEffect::AddMarker(e)->Activate(&ends.back()[0], GetSparkGlobals()->frameCounter);
        SparkEffect::AddMarker(e)->Activate(&ends.back()[1], GetSparkGlobals()->frameCounter);
        return e;
    }
    // Counts direct children along their next links, not grandchildren. A null spark counts as
    // none, so a missing bolt does not crash the check.
    static int Children(const Spark* s)
    {
        int n = 0;
        for (const Spark* c = s ? s->firstChild : nullptr; c; c = c->next)
            ++n;
        return n;
    }
    Morvek::fx::Lightning::Camera MakeCamera() { return Morvek::fx::Lightning::Camera(); }

    Morvek::MorvekGfx gfx;
    Morvek::CameraRecord saved;
    // The two are not linked at first. A test that wants branches sets root.next to &branch, and
    // the branch count is then read from branch.
    SparkDef root, branch;
    SparkEffectDef effect;
    std::vector<std::unique_ptr<V4[]>> ends;
    std::vector<std::pair<uint32_t, uint32_t>> files;
    bool listAdded = false;
};

// --- library lists and the registry --------------------------------------------

TEST_F(LightningSystemTest, ListsIncludeEachOtherOnceAndTheFirstDefinitionIsTheDefault)
{
    // The include stands before alpha, so beta is loaded while this list is still being read. The
    // second alpha, the include without a name and the list that is included repeatedly must all
    // pass without loading anything again.
    AddList(kLibraryList, "// the shared bolts\n"
                          "include more\n"
                          "include Plenk/effects/library/lightning\n"
                          "alpha the rest of the line is ignored\n"
                          "alpha\n"
                          "//x\n"
                          "include\n"
                          "ab\n");
    AddList("more", "include Plenk/effects/library/lightning\nbeta\n");
    AddXml("alpha.xml", "");
    AddXml("beta.xml", "");

    // A look-up outside any world builds the whole system.
    ASSERT_EQ(GetSparkGlobals(), nullptr);
    // No Start beforehand: this look-up itself has to create the globals, build the noise table
    // and read the lists.
    SparkEffectDef* alpha = GetSparkEffectDef(SparkEffectDefKey("alpha"), false);
    ASSERT_NE(GetSparkGlobals(), nullptr);
    EXPECT_EQ(Noise<V4>::Table().size(), size_t(Noise<V4>::kTableSize));
    ASSERT_NE(alpha, nullptr);
    SparkEffectDef* beta = GetSparkEffectDef(SparkEffectDefKey("beta"), false);
    ASSERT_NE(beta, nullptr);
    // The included list came first, so its definition is the default.
    EXPECT_EQ(GetDefaultSparkEffectDef(), beta);

    const struct {
        const char* name;
        bool fallBack;
        SparkEffectDef* expected;
    } lookups[] = {
        {"//x", false, nullptr},   // a name, filed as failed
        {"//x", true, nullptr},    // found (null): no fall-back
        {"ab", true, beta},        // shorter than three characters: never read
        {"gamma", false, nullptr},
        {"gamma", true, beta},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(GetSparkEffectDef(SparkEffectDefKey(l.name), l.fallBack), l.expected) << l.name;

    // Reading the lists again loads nothing twice.
    LightningSystemInitialize();
    // The same pointer as before shows that the definition was kept, not freed and loaded again,
    // so effects that hold it stay valid.
    EXPECT_EQ(GetSparkEffectDef(SparkEffectDefKey("alpha"), false), alpha);
    EXPECT_EQ(Morvek::fx::StringToLightningDefName("more.LightningDef"), Morvek::fx::StringToLightningDefName("more"));
}

// A damaged list: control and high bytes, a zero, a line of 100,000
// characters (read in pieces of the line buffer, each a name that fails)
// and a last name without a line end, which still loads.
TEST_F(LightningSystemTest, ADamagedListIsReadWithinItsLineBufferAndItsLastUnendedNameLoads)
{
    // Swallows the warnings that the bad names cause, which would otherwise clutter the test's
    // output.
    GetLightningWarnings().sink = [](const char*) {};
    std::string text = "alpha\n";
    text += std::string("\x01\x7f\xff\xfe junk\n");
    // The zero is added as a character, because a literal with a zero inside would end there and
    // lose the rest of the line.
    text += std::string("bin") + '\0' + "ary\n";
    text += std::string(100000, 'z') + "\n";
    text += "beta";   // no line end
    AddList(kLibraryList, text);
    AddXml("alpha.xml", "");
    AddXml("beta.xml", "");
    EXPECT_NE(GetSparkEffectDef(SparkEffectDefKey("alpha"), false), nullptr);
    EXPECT_NE(GetSparkEffectDef(SparkEffectDefKey("beta"), false), nullptr);
    EXPECT_EQ(GetDefaultSparkEffectDef(), GetSparkEffectDef(SparkEffectDefKey("alpha"), false));
    EXPECT_EQ(GetSparkEffectDef(SparkEffectDefKey(std::string(2047, 'z').c_str()), false), nullptr);
}

// Loads definitions directly, without the registry, so each one belongs to the test. The plain
// files show the defaults, and the edited one shows which lines are taken and which leave the
// default standing.
TEST_F(LightningSystemTest, EffectFilesFillTheirTableOverItsDefaults)
{
    GetLightningWarnings().sink = [](const char*) {};
    AddXml("plain.xml", "");
    AddXml("plain.s1.xml", "");
    // Four lines are good: mLifetime, mSegsPerWorldUnitScale, mFlickerFade and the first mEnabled.
    // The others carry a type that does not fit the field, an unknown type, or neither type nor
    // value.
    AddXml("edited.xml", SystemParam("mLifetime", "FLOAT2_RANGE", "3") + SystemParam("mSegsPerWorldUnitScale", "FLOAT", "50") +
                             SystemParam("mFadeTime", "FLOAT2", "4 5") + SystemParam("mFlickerFade", "BOOL", "1") +
                             SystemParam("mEnabled", "BOOL", "1") + SystemParam("mBranchLengthScale", "INT", "2") +
                             "<parameter name=\"mVurorLinear\"/>\n" + SystemParam("mOuterGlowIntensityScale", "NUMBER", "2") +
                             SystemParam("mEnabled", "INTEGER", "0"));
    Start();
    std::unique_ptr<SparkEffectDef> plain(SparkEffectDef::LoadNew("plain", nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mEnabled, 1);
    EXPECT_FLOAT_EQ(plain->mLifetime.minimum, 10.0f);
    EXPECT_FLOAT_EQ(plain->mFadeTime.maximum, 1.0f);
    EXPECT_EQ(plain->mFlickerFade, 0);
    EXPECT_EQ(plain->mVurorLinear, 1);
    EXPECT_FLOAT_EQ(plain->mSegsPerWorldUnitScale, 1.0f);
    EXPECT_FLOAT_EQ(plain->mDisplacementInterpolationTimeScale1, 1.0f);
    EXPECT_FLOAT_EQ(plain->mDisplacementInterpolationTimeScale2, 0.0f);
    // The spark comes from plain.s1.xml. The edited effect has no such file, so it loads with an
    // empty list of sparks.
    ASSERT_EQ(plain->sparks.size(), 1u);
    EXPECT_EQ(plain->firstSpark, plain->sparks[0]);
    EXPECT_EQ(plain->firstSpark->mEnabled, 0);   // a spark without lines is disabled
    EXPECT_NE(SparkEffectDef::Spawn(plain.get(), "T", 1, 1), nullptr);

    // Resetting also removes the sink, so it is installed again on the next line.
    GetLightningWarnings() = {};   // the spark's missing material counts too
    GetLightningWarnings().sink = [](const char*) {};
    std::unique_ptr<SparkEffectDef> edited(SparkEffectDef::LoadNew("edited", nullptr));
    ASSERT_NE(edited, nullptr);
    EXPECT_FLOAT_EQ(edited->mLifetime.minimum, 3.0f);     // fewer numbers: the leading ones
    EXPECT_FLOAT_EQ(edited->mLifetime.maximum, 10.0f);
    EXPECT_FLOAT_EQ(edited->mSegsPerWorldUnitScale, 50.0f);   // beyond its range, kept
    EXPECT_FLOAT_EQ(edited->mFadeTime.minimum, 1.0f);     // FLOAT2 for a range: the default stays
    EXPECT_EQ(edited->mFlickerFade, 1);
    EXPECT_FLOAT_EQ(edited->mBranchLengthScale, 1.0f);
    EXPECT_TRUE(edited->sparks.empty());
    // Five bad lines, three warnings formatted.
    EXPECT_EQ(GetLightningWarnings().count, 5);
    // Set once the limit of formatted warnings is reached. Later ones are still counted, which is
    // how the count gets to 5.
    EXPECT_TRUE(GetLightningWarnings().skip);
    EXPECT_EQ(SparkEffectDef::LoadNew("missing", nullptr), nullptr);
}

// --- effects, slots and bolts ------------------------------------------------------

TEST_F(LightningSystemTest, ThePoolsRefuseTheSixtyFifthEffectAndTheTwentyFifthSlot)
{
    Start();
    std::vector<SparkEffect*> effects;
    for (int i = 0; i < SparkGlobals::kEffects; ++i)
        effects.push_back(SparkEffectDef::Spawn(&effect, "T", 1, 1));
    for (SparkEffect* e : effects)
        ASSERT_NE(e, nullptr);
    // Entries are handed out from the front of the pool, while the live list takes each new effect
    // at its head, so the last one spawned is found first.
    EXPECT_EQ(effects[0]->poolIndex, 0);
    EXPECT_EQ(GetSparkGlobals()->liveEffects, effects.back());
    // Two refusals, but one formatted report: the flag set by the first keeps a full pool from
    // filling the log.
    EXPECT_EQ(SparkEffectDef::Spawn(&effect, "T", 1, 1), nullptr);
    EXPECT_EQ(SparkEffectDef::Spawn(&effect, "T", 1, 1), nullptr);
    EXPECT_EQ(GetLightningTrace().formatted, 1);
    EXPECT_TRUE(GetLightningTrace().effectSpawnReported);

    // The limit of 24 includes the source, so an effect can have at most 23 targets.
    for (int i = 0; i < SparkEffect::kMaxTargets; ++i)
        ASSERT_NE(SparkEffect::AddMarker(effects[0]), nullptr);
    EXPECT_EQ(SparkEffect::AddMarker(effects[0]), nullptr);
    EXPECT_EQ(SparkEffect::AddMarker(nullptr), nullptr);

    SparkEffectDef disabled;
    EXPECT_EQ(SparkEffectDef::Spawn(&disabled, "T", 1, 1), nullptr);
    EXPECT_EQ(SparkEffectDef::Spawn(nullptr, "T", 1, 1), nullptr);
}

// Follows effects from spawn to release. The freed pool entries are read on purpose, to show that
// they were cleared before being used again.
TEST_F(LightningSystemTest, AnEffectLivesWhileItsSourceSlotIsActiveAndFadesOverItsLastSeconds)
{
    Start();
    SparkGlobals& g = *GetSparkGlobals();
    // No slot, or a slot never activated: gone at the first update, and a
    // reused effect reads nothing of its last use.
    SparkEffect* bare = SparkEffectDef::Spawn(&effect, "T", 5, 1);
    SparkEffect* idle = SparkEffectDef::Spawn(&effect, "T", 5, 1);
    // Adding a marker is not enough. Until Activate gives it a position the slot is inactive, and
    // an effect whose source is inactive ends.
    SparkEffect::AddMarker(idle);
    UpdateAll(0.1f);
    EXPECT_EQ(g.liveEffectCount, 0);
    EXPECT_EQ(bare->definition, nullptr);
    SparkEffect* linked = Link(V4(-1, 0, 10, 1), V4(1, 0, 10, 1));
    SparkEffect::Stop(linked);
    UpdateAll(0.1f);
    SparkEffect* reused = SparkEffectDef::Spawn(&effect, "T", 5, 1);
    // The freed entry is handed out again, so its slots must have been reset. A source slot still
    // active from the last use would keep this effect alive.
    EXPECT_EQ(reused, linked);
    EXPECT_EQ(reused->targets[0].active, 0);
    UpdateAll(0.1f);
    EXPECT_EQ(g.liveEffectCount, 0);

    // Lifetime 2, fade 1, seen every quarter second.
    const V4 at(0, 0, 10, 1);
    SparkEffect* e = SparkEffectDef::Spawn(&effect, "T", 2, 1);
    SparkEffect::AddMarker(e)->Activate(&at, g.frameCounter);
    // The first update shows age 0 and the n-th shows (n − 1) × 0.25. The fifth is at age 1, where
    // the fade of 1 second begins. The sixth, at 1.25, gives (2 − 1.25) / 1 = 0.75.
    const float fades[] = {1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0};
    for (float expected : fades) {
        UpdateAll(0.25f);
        ASSERT_EQ(g.liveEffectCount, 1);
        EXPECT_FLOAT_EQ(e->fadeValue, expected) << e->age;
    }
    // The ninth update showed age 2 with a fade of 0 and the effect still live. The tenth passes
    // the lifetime and releases it.
    UpdateAll(0.25f);
    EXPECT_EQ(g.liveEffectCount, 0);

    // A fade longer than the life starts at the spawn.
    SparkEffect* cut = SparkEffectDef::Spawn(&effect, "T", 2, 5);
    SparkEffect::AddMarker(cut)->Activate(&at, g.frameCounter);
    UpdateAll(1.0f);
    UpdateAll(1.0f);
    EXPECT_FLOAT_EQ(cut->fadeValue, 0.5f);

    // Without a lifetime the definition's range decides, from a random share.
    SparkEffect* drawn = SparkEffectDef::Spawn(&effect, "T", 0, 0);
    // A lifetime of 0 means none was given. The parameter then holds a share from 0 up to but not
    // including 1, to be placed within the definition's range, and not a number of seconds.
    EXPECT_EQ(drawn->explicitLifetime, 0);
    EXPECT_GE(drawn->lifetimeParam, 0.0f);
    EXPECT_LT(drawn->lifetimeParam, 1.0f);
}

// Separates stopping one target from stopping the whole effect. A stop marks the slot or effect,
// and the next update releases its bolts.
TEST_F(LightningSystemTest, StoppingASlotOrTheEffectEndsItAtTheNextUpdate)
{
    Start();
    SparkEffect* e = Link(V4(-1, 0, 10, 1), V4(1, 0, 10, 1));
    UpdateAll(0.1f);
    ASSERT_NE(e->targets[1].bolt, nullptr);
    const float sourceAge = e->targets[0].age;
    // Slot 0 is refused: its age stays as it was and the effect is still live after the next
    // update. An effect as a whole is ended through Stop.
    SparkEffect::StopMarker(e, 0);
    SparkEffect::StopMarker(e, 2);   // beyond the slots in use
    EXPECT_FLOAT_EQ(e->targets[0].age, sourceAge);
    SparkEffect::StopMarker(e, 1);
    UpdateAll(0.1f);
    EXPECT_EQ(e->targets[1].active, 0);
    EXPECT_EQ(e->targets[1].bolt, nullptr);
    EXPECT_EQ(e->firstBolt, nullptr);
    // The source is still active, so the effect lives on without a bolt.
    EXPECT_EQ(GetSparkGlobals()->liveEffectCount, 1);
    SparkEffect::Stop(e);
    SparkEffect::Stop(nullptr);
    UpdateAll(0.1f);
    EXPECT_EQ(GetSparkGlobals()->liveEffectCount, 0);
    EXPECT_EQ(GetSparkGlobals()->liveSparkCount, 0);
}

// The expected counts are the spawn count less the variance, and not below zero: 3 − 1 = 2, 3 − 5
// gives 0, and 1 − 0 = 1.
TEST_F(LightningSystemTest, BranchCountsComeFromTheNextDefinitionsSpawnCountLessItsVariance)
{
    Start();
    root.next = &branch;
    const struct {
        int count, variance, branches;
    } cases[] = {{3, 1, 2}, {3, 5, 0}, {1, 0, 1}};
    for (const auto& c : cases) {
        branch.mSpawnCount = c.count;
        branch.mSpawnCountVariance = c.variance;
        SparkEffect* e = Link(V4(-2, 0, 10, 1), V4(2, 0, 10, 1));
        // Several frames are checked because the branches must hold their number, neither piling
        // up nor running out from one update to the next.
        for (int frame = 0; frame < 3; ++frame) {
            UpdateAll(0.02f);
            ASSERT_NE(e->firstBolt, nullptr);
            EXPECT_EQ(Children(e->firstBolt), c.branches) << c.count << "±" << c.variance << " frame " << frame;
        }
        for (const Spark* b = e->firstBolt->firstChild; b; b = b->next) {
            // A branch ends in free air, so it belongs to no target slot.
            EXPECT_EQ(b->targetSlot, -1);
            EXPECT_GT(b->length, 0.0f);
        }
        // Releases this case's bolts before the next case changes the branch definition they use.
        SparkEffect::Stop(e);
        UpdateAll(0.02f);
    }
}

// Fills two separate limits: first the pool of bolts, then the number of batches in a frame.
TEST_F(LightningSystemTest, TheSparkPoolAndTheDrawingHoldTheirLimits)
{
    Start();
    // 192 bolts fill the pool and the frame's table; the next spawn fails, once reported.
    std::vector<SparkEffect*> effects;
    for (int i = 0; i < 64; ++i) {
        SparkEffect* e = SparkEffectDef::Spawn(&effect, "T", 1000, 1);
        // Static because the slots keep these addresses beyond the loop body, up to the last
        // update that reads them.
        static V4 anchors[64][5];
        // Five slots make one source and four targets, so the 64 effects ask for 256 bolts, of
        // which 192 fit.
        for (int k = 0; k < 5; ++k) {
            anchors[i][k] = V4(float(k) - 1.5f, float(i) * 0.05f, 20, 1);
            SparkEffect::AddMarker(e)->Activate(&anchors[i][k], 0);
        }
        effects.push_back(e);
    }
    UpdateAll(0.02f);
    EXPECT_EQ(GetSparkGlobals()->liveSparkCount, 192);
    EXPECT_EQ(FrameSparks().size(), 192u);
    EXPECT_TRUE(GetLightningTrace().sparkSpawnReported);
    EXPECT_EQ(GetLightningTrace().formatted, 1);
    for (SparkEffect* e : effects)
        SparkEffect::Stop(e);
    UpdateAll(0.02f);
    ASSERT_EQ(GetSparkGlobals()->liveSparkCount, 0);

    // 25 definitions in one frame: 24 batches; the 25th's bolt lives undrawn.
    std::vector<std::unique_ptr<SparkDef>> defs;
    std::vector<std::unique_ptr<SparkEffectDef>> effectDefs;
    for (int i = 0; i < 25; ++i) {
        defs.push_back(std::make_unique<SparkDef>());
        Configure(*defs.back());
        effectDefs.push_back(std::make_unique<SparkEffectDef>());
        Configure(*effectDefs.back(), defs.back().get());
        Link(V4(-1, float(i) * 0.1f, 10, 1), V4(1, float(i) * 0.1f, 10, 1), effectDefs.back().get());
    }
    UpdateAll(0.02f);
    EXPECT_EQ(FrameSparks().size(), 25u);
    ASSERT_EQ(FrameBatches().size(), 24u);
    int drawn = 0;
    for (const SparkBatch& b : FrameBatches()) {
        EXPECT_EQ(b.sparks, 1);
        // A bolt takes four vertices for each of its points and twelve more: 4 × 4 + 12 = 28 for
        // the smallest bolt of 4 points.
        EXPECT_EQ(b.vertices, 4 * FrameSparks()[size_t(b.first)]->vertexCount + 12);
        drawn += b.sparks;
    }
    EXPECT_EQ(drawn, 24);
    // The definitions belong to the local vectors, so the links between them are cut before either
    // vector is destroyed.
    for (auto& d : effectDefs)
        d->firstSpark = nullptr;
    // Done here and not left to TearDown, because the effects still running point to definitions
    // that end with this scope.
    Shutdown();
}

// --- bolt geometry ---------------------------------------------------------------

TEST_F(LightningSystemTest, DetailFollowsLengthDensityAndDistance)
{
    Start();
    root.next = &branch;
    // The branch definition stays linked but asks for no branches, so the first part looks at the
    // main bolt alone.
    branch.mSpawnCount = 0;
    // Length 10, density 3, seen from 1: trunc(ceil(30) + 1) = 31, down to 28.
    LevelOfDetailEye() = V4(0, 1, 10, 0);
    SparkEffect* ten = Link(V4(-5, 0, 10, 1), V4(5, 0, 10, 1));
    UpdateAll(0.02f);
    ASSERT_NE(ten->firstBolt, nullptr);
    // Point counts are rounded down to a multiple of four, which takes 31 to 28.
    EXPECT_EQ(ten->firstBolt->vertexCount, 28);
    EXPECT_FLOAT_EQ(ten->firstBolt->length, 10.0f);
    SparkEffect::Stop(ten);
    UpdateAll(0.02f);

    // From 1,000 units a 0.01 branch has too few segments and dies; a bolt
    // of that length ending at a slot keeps 4 points.
    branch.mSpawnCount = 1;
    branch.mBranchLengthTransitionConst = 1;
    effect.mBranchLengthScale = 2.0f;   // 0.5 × 0.01 × 2
    LevelOfDetailEye() = V4(0, 0, 0, 0);
    SparkEffect* far = Link(V4(0, 0, 1000, 1), V4(0.01f, 0, 1000, 1));
    UpdateAll(0.02f);
    ASSERT_NE(far->firstBolt, nullptr);
    EXPECT_EQ(far->firstBolt->vertexCount, 4);
    EXPECT_EQ(Children(far->firstBolt), 0);
    SparkEffect::Stop(far);
    UpdateAll(0.02f);

    // Start on the end: a point bolt, seen only strictly inside the view.
    LevelOfDetailEye() = V4(0, 0, -1000, 0);
    // Both bolts have length 0 and differ in where they lie. The view is 90 degrees wide, so at z
    // = 10 it reaches x = ±10: x = 0 is inside, while x = 10 lies exactly on the edge and gets no
    // bolt.
    SparkEffect* inside = Link(V4(0, 0, 10, 1), V4(0, 0, 10, 1));
    SparkEffect* edge = Link(V4(10, 0, 10, 1), V4(10, 0, 10, 1));
    UpdateAll(0.02f);
    ASSERT_NE(inside->firstBolt, nullptr);
    const Spark& point = *inside->firstBolt;
    EXPECT_EQ(point.length, 0.0f);
    // A bolt without length has no direction to build axes from, so it takes the unit axes and not
    // the result of a division by zero.
    EXPECT_FLOAT_EQ(point.orientation.X[0], 1.0f);
    EXPECT_FLOAT_EQ(point.orientation.Z[2], 1.0f);
    ASSERT_EQ(point.vertexCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(point.vertices[i].position[2], 10.0f);
    EXPECT_EQ(Children(&point), 0);   // its free branch of length 0 gets nothing
    EXPECT_EQ(edge->firstBolt, nullptr);
}

// Runs one effect three times from the same start. Two runs must agree exactly, and the third,
// without displacement, must lie on the straight segment.
TEST_F(LightningSystemTest, DisplacementStaysAboveTheLineOrOnItAndRepeatsForTheSameSeed)
{
    root.mDisplacement1.mInterpolationType = 3;
    root.mDisplacement1.mParams.mRange = 0.2f;
    root.mDisplacement2.mInterpolationType = 1;
    root.mDisplacement2.mParams.mRange = 0.1f;
    root.mFlipY = 1;
    const V4 a(-4, -1, 12, 1), b(4, 1, 14, 1);
    LevelOfDetailEye() = V4(0, 0, 12, 0);

    // Rebuilds the system from the same seed, so each run draws the same random numbers. Positions
    // are copied out, because the returned bolt lives in the pool and is valid just until the next
    // run shuts the system down.
    const auto run = [&](std::vector<float>* points) {
        Shutdown();
        SharedLCG().state = LCG::kStartState;
        Start();
        SparkEffect* e = Link(a, b);
        for (int frame = 0; frame < 4; ++frame)
            UpdateAll(0.05f);
        const Spark& s = *e->firstBolt;
        for (int i = 0; i < s.vertexCount; ++i)
            for (int k = 0; k < 4; ++k)
                points->push_back(s.vertices[i].position[k]);
        return &s;
    };
    std::vector<float> first, second;
    const Spark* s = run(&first);
    ASSERT_GE(s->vertexCount, 8);
    float largest = 0.0f;
    for (int i = 0; i < s->vertexCount; ++i) {
        const float t = float(i) / float(s->vertexCount - 1);
        // The height above the straight line at the same fraction of the way. That line rises from
        // −1 to 1, so halfway it is at −1 + 2 × 0.5 = 0. The small tolerance covers rounding.
        const float above = s->vertices[i].position[1] - (-1.0f + 2.0f * t);
        EXPECT_GE(above, -1e-4f) << i;
        largest = std::max(largest, above);
    }
    // Without this a bolt that was not displaced at all would also pass the check above.
    EXPECT_GT(largest, 0.01f);
    run(&second);
    EXPECT_EQ(first, second);

    // Both displacement scales 0: on the segment.
    effect.mDisplacementScale1 = effect.mDisplacementScale2 = 0.0f;
    std::vector<float> flat;
    // The pointer from the first run went stale when the system was rebuilt, so it is taken again
    // here.
    s = run(&flat);
    for (int i = 0; i < s->vertexCount; ++i) {
        const float t = float(i) / float(s->vertexCount - 1);
        EXPECT_NEAR(s->vertices[i].position[0], -4.0f + 8.0f * t, 1e-4f);
        EXPECT_NEAR(s->vertices[i].position[1], -1.0f + 2.0f * t, 1e-4f);
        EXPECT_NEAR(s->vertices[i].position[2], 12.0f + 2.0f * t, 1e-4f);
    }
    // The fourth component of a point is its distance along the bolt, so at the last point it
    // equals the length.
    EXPECT_NEAR(s->vertices[s->vertexCount - 1].position[3], s->length, 1e-3f);
}

// The density is 10 × 10 = 100 per unit, so a bolt of length 10 asks for about 1000 points and is
// cut to 512. Sixteen such bolts use up the frame's 8192 vertices, and the seventeenth is left
// without a bolt.
TEST_F(LightningSystemTest, BoltsBeyondTheFramesVerticesGetNone)
{
    root.mMinSegmentsPerWorldUnit = 10.0f;
    effect.mSegsPerWorldUnitScale = 10.0f;
    Start();
    LevelOfDetailEye() = V4(0, 0, 12, 0);
    std::vector<SparkEffect*> effects;
    for (int i = 0; i < 17; ++i)
        effects.push_back(Link(V4(-5, float(i) * 0.1f, 12, 1), V4(5, float(i) * 0.1f, 12, 1)));
    UpdateAll(0.02f);
    // Counting leaves open which effect misses out, since that depends on the order in which the
    // update visits them.
    int full = 0, none = 0;
    for (SparkEffect* e : effects) {
        if (e->firstBolt && e->firstBolt->vertexCount == 512)
            ++full;
        else if (!e->firstBolt)
            ++none;
    }
    EXPECT_EQ(full, 16);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(GetSparkGlobals()->verticesUsed, 8192);
    // A second frame runs short as well, yet the report is still formatted just once.
    UpdateAll(0.02f);
    EXPECT_TRUE(GetLightningTrace().verticesReported);
    EXPECT_EQ(GetLightningTrace().formatted, 1);
}

TEST_F(LightningSystemTest, TheNoiseTableIsTheSameEveryRun)
{
    BuildNoiseTable();
    // A copy, because the next build writes the table again.
    const std::vector<V4> once(Noise<V4>::Table().begin(), Noise<V4>::Table().end());
    // Moves the shared generator on between the builds. The tables must still match, so their
    // content may not depend on how many numbers were drawn before.
    SharedLCG().Next();
    BuildNoiseTable();
    ASSERT_EQ(once.size(), size_t(Noise<V4>::kTableSize));
    for (size_t i = 0; i < once.size(); ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(once[i][k], Noise<V4>::Table()[i][k]) << i;
    // Row 0 of length 4 (from entry 64): its ends zero, its middle displaced.
    EXPECT_EQ(once[64][0], 0.0f);
    EXPECT_EQ(once[66][0], 0.0f);
    EXPECT_NE(once[65][0], 0.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(once[size_t(i)][1], 0.0f);
    // The shared generator's first outputs from the start seed.
    LCG lcg;
    // Fixes the sequence itself. A change to the generator would alter every random share drawn
    // from it, even if two runs still agreed with each other.
    for (int32_t expected : {667008782, 2106080098, 716561578, 1772313056, 2017480637})
        EXPECT_EQ(lcg.Next(), expected);
    // The table was built here without starting the system, so it is also freed here.
    FreeNoiseTable();
}

// --- drawing -------------------------------------------------------------------------

TEST_F(LightningSystemTest, NothingLiveDrawsNothingAndSparksOfOneDefinitionShareOneStrip)
{
    Start();
    // With nothing live the call returns before it touches the matrix or its own counter, so an
    // idle system costs the renderer nothing.
    SubmitAll(MakeCamera(), 0, 0, 1.0f);
    EXPECT_EQ(MatrixCalls(), 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(GetSparkGlobals()->submitCounter, 0);

    // Three bolts of 4 points each.
    AssetCatalogItem fakeMaterial{};
    root.materialItem = &fakeMaterial;
    for (int i = 0; i < 3; ++i)
        Link(V4(-0.5f, float(i) * 0.2f, 10, 1), V4(0.5f, float(i) * 0.2f, 10, 1));
    LevelOfDetailEye() = V4(0, 0, -1000, 0);
    UpdateAll(0.02f);
    for (Spark* s : FrameSparks())
        ASSERT_EQ(s->vertexCount, 4);
    SubmitAll(MakeCamera(), 0, 0, 1.0f);
    EXPECT_EQ(MatrixCalls(), 1);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_STREQ(Draws()[0].batch.name, "vfx-lightning");
    EXPECT_EQ(Draws()[0].batch.primitive, 5u);
    EXPECT_EQ(Draws()[0].batch.format, 0x200Cu);
    EXPECT_EQ(Draws()[0].batch.flags, 512u);
    // Three bolts of 4 × 4 + 12 = 28 vertices make 84. In one strip each vertex after the second
    // adds a triangle, hence 82.
    EXPECT_EQ(Draws()[0].batch.vertices, 84u);
    EXPECT_EQ(Draws()[0].batch.primitives, 82u);
    EXPECT_EQ(Draws()[0].vertices.size(), 84u);
    const auto& v = Draws()[0].vertices;
    // The caps and the turn of each 28: u −1 at the start, 1 at the end.
    EXPECT_EQ(std::memcmp(v[0].data(), v[1].data(), 32), 0);
    EXPECT_EQ(std::memcmp(v[27].data(), v[26].data(), 32), 0);
    EXPECT_FLOAT_EQ(v[0][4], -1.0f);
    EXPECT_FLOAT_EQ(v[13][4], 1.0f);
    EXPECT_FLOAT_EQ(v[27][5], 1.0f);
    EXPECT_EQ(ColourOf(v[4]) & 0xFFFFu, 0u);   // green and blue 0

    // Without a material the bolts live but are not drawn.
    Draws().clear();
    root.materialItem = nullptr;
    UpdateAll(0.02f);
    SubmitAll(MakeCamera(), 0, 0, 1.0f);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(FrameSparks().size(), 3u);
}

// Widths are measured in the recorded vertices, which are already in pixels. The eye for detail is
// put far away, so the bolts keep few points.
TEST_F(LightningSystemTest, RibbonsKeepTheirPixelWidthAtTenUnitsAndNeverGoThinnerThanAPixel)
{
    Start();
    AssetCatalogItem fakeMaterial{};
    root.materialItem = &fakeMaterial;
    const Morvek::fx::Lightning::Camera camera = MakeCamera();
    // Does what the drawing is expected to do to a point: multiply it as a row vector by the
    // screen matrix, then divide by the fourth component.
    const auto project = [&](float x, float y, float z, float* px, float* py) {
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = x * camera.screen.m[0][c] + y * camera.screen.m[1][c] + z * camera.screen.m[2][c] +
                   camera.screen.m[3][c];
        *px = h[0] / h[3];
        *py = h[1] / h[3];
    };
    const struct {
        float thickness, startZ, halfWidth;
        uint32_t alpha;
        float coreRatio;
    } cases[] = {
        {5.0f, 10.07f, 5.0f, 255, 1.0f},   // 10 units past the near plane: the glow's own width
        {0.5f, 10.07f, 1.0f, 127, 2.5f},   // thinner than a pixel: one pixel, at half the intensity
    };
    for (const auto& c : cases) {
        root.mOuterGlowThickness = {c.thickness, c.thickness};
        SparkEffect* e = Link(V4(-1, 0, c.startZ, 1), V4(1, 0, c.startZ, 1));
        LevelOfDetailEye() = V4(0, 0, -1000, 0);
        Draws().clear();
        UpdateAll(0.02f);
        SubmitAll(camera, 0, 0, 1.0f);
        ASSERT_EQ(Draws().size(), 1u);
        const auto& v = Draws()[0].vertices;
        // Vertex 4 is the first point, vertex 3 the first point less its offset.
        const float dx = v[4][0] - v[3][0], dy = v[4][1] - v[3][1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.halfWidth, 1e-3f) << c.thickness;
        EXPECT_EQ(ColourOf(v[4]) >> 24, c.alpha) << c.thickness;
        EXPECT_NEAR(v[4][6], c.coreRatio, 1e-5f) << c.thickness;
        // Clears the bolt away before the next case, whose checks expect the first vertices drawn
        // to be its own.
        SparkEffect::Stop(e);
        UpdateAll(0.02f);
    }

    // A point behind the near plane is drawn where it meets the plane.
    SparkEffect* e = Link(V4(1, 0, -5, 1), V4(1, 0, 10, 1));
    Draws().clear();
    UpdateAll(0.02f);
    SubmitAll(camera, 0, 0, 1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    float px = 0, py = 0;
    project(1, 0, 0.07f, &px, &py);
    // The tolerance is wider than for the widths. So close to the eye x / z is about 14, far off
    // the screen, and small rounding errors grow with it.
    EXPECT_NEAR(Draws()[0].vertices[4][0], px, 1e-2f);
    EXPECT_NEAR(Draws()[0].vertices[4][1], py, 1e-2f);
    SparkEffect::Stop(e);
}

} // namespace
