// Wiring a material's render states: which entries a pass gets, in which
// order, and which the material's flags already imply; the wiring queue.
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace matsys_test;
using Morvek::Material;
using Morvek::MaterialRegistry;

// A defining material whose state routine maps the given inputs to the
// material's properties of the same names.
std::string StateMaterial(const std::string& name, const std::string& properties, const std::vector<std::string>& inputs,
                          const std::string& constants = "")
{
    // The constants go in front of the mapped inputs, so a constant becomes the first attribute of
    // its state. The cull mode test depends on this order.
    std::string routine = "<routine name=\"SetRenderState\">" + constants;
    for (const std::string& input : inputs)
        routine += "<input name=\"" + input + "\" variable=\"Materials." + input + "\"/>";
    routine += "</routine>";
    return MaterialText(name, properties + "<techniques><technique platform=\"hlsl\"><pass>" + routine +
                                  "</pass></technique></techniques>");
}

// Reads the first pass of the material only and keeps the stored order, so a comparison checks
// order as well as content. The material must have a pass.
std::vector<std::string> StateNames(const Material* m)
{
    std::vector<std::string> names;
    for (const Morvek::DynamicRenderStateProperty& e : m->passes->renderStates)
        names.push_back(e.stateName);
    return names;
}

// Makes its own mGfx the global graphics object for the length of a test, so that a test can turn
// stateTrimming on or off before it wires.
class WiringTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        Morvek::gpMorvekGfx = &mGfx;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The pointer has to be cleared before the fixture
        // dies, or it would point at a destroyed mGfx.
        Morvek::gpMorvekGfx = nullptr;
        MaterialTest::TearDown();
    }
    // GoogleTest builds a new fixture for each test, so a switch changed by one test does not
    // carry over into the next.
    Morvek::MorvekGfx mGfx;
};

TEST_F(WiringTest, StatesTheMaterialFlagsImplyAreTrimmedWhileTheSwitchIsOn)
{
    // One material and the entries expected after wiring it. The first two rows differ only in the
    // switch: SrcBlend 5 is left out with trimming on and listed with it off. An AlphaTestValue of
    // 128 gives ALPHAREF next to AlphaTest true, but nothing on its own, and a value of 0 gives no
    // ALPHAREF even with the test enabled.
    struct Row {
        std::string properties;
        std::vector<std::string> inputs;
        bool trimming;
        // State names in wiring order. An empty list means that the pass must get no entry at all,
        // as for gFade, even with trimming off.
        std::vector<std::string> expected;
    } rows[] = {
        {Property("SrcBlend", "int", "5") + Property("ZWrite", "bool", "false"), {"SrcBlend", "ZWrite"}, true, {"ZWRITEENABLE"}},
        {Property("SrcBlend", "int", "5") + Property("ZWrite", "bool", "false"), {"SrcBlend", "ZWrite"}, false, {"SRCBLEND", "ZWRITEENABLE"}},
        {Property("AlphaTest", "bool", "true") + Property("AlphaTestValue", "int", "0"), {"AlphaTest", "AlphaTestValue"}, true, {"ALPHATESTENABLE"}},
        {Property("AlphaTest", "bool", "true") + Property("AlphaTestValue", "int", "128"), {"AlphaTest", "AlphaTestValue"}, true, {"ALPHATESTENABLE", "ALPHAREF"}},
        {Property("AlphaTestValue", "int", "128"), {"AlphaTestValue"}, true, {}},
        {Property("Alpha", "bool", "true") + Property("SrcBlend", "int", "5") + Property("DestBlend", "int", "2"), {"Alpha", "SrcBlend", "DestBlend"}, true, {"DESTBLEND"}},
        {Property("SrcBlend", "int", "0"), {"SrcBlend"}, false, {}},
        {Property("BlendOp", "int", "0") + Property("ZWrite", "bool", "true") + Property("Unknown", "int", "3"), {"BlendOp", "ZWrite", "Unknown"}, true, {}},
        {Property("gFade", "float", "1"), {"gFade"}, false, {}},
    };
    // Gives the rows the names States0 to States8. Routine sets are looked up by the CRC of the
    // material's name, so a shared name could bring in the set of an earlier row.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.properties + (row.trimming ? " trimmed" : " untrimmed"));
        // Has to be set before Wire, whose result depends on it.
        mGfx.stateTrimming = row.trimming;
        Material* m = Load(StateMaterial("States" + std::to_string(n++), row.properties, row.inputs));
        ASSERT_NE(m, nullptr);
        m->Wire();
        EXPECT_EQ(StateNames(m), row.expected);
        Free(m);
    }
}

// The routine holds three inputs in the order constant ZWrite, CullMode, mapped ZWrite. Two
// entries come out, because the second ZWrite finds its state already taken.
TEST_F(WiringTest, EntriesPointAtTheAttributeAndTheFirstAttributeOfAStateWins)
{
    Material* m = Load(StateMaterial("Cull", Property("CullMode", "int", "3") + Property("ZWrite", "bool", "false"),
                                     {"CullMode", "ZWrite"}, "<input name=\"ZWrite\" type=\"bool\" constant=\"true\"/>"));
    ASSERT_NE(m, nullptr);
    // With trimming on, a ZWrite of true would be dropped as implied and the order of the two
    // entries could not be checked.
    mGfx.stateTrimming = false;
    m->Wire();
    // An ASSERT, because the lines below index entries 0 and 1 and need both to exist.
    ASSERT_EQ(StateNames(m), (std::vector<std::string>{"ZWRITEENABLE", "CULLMODE"}));
    EXPECT_TRUE(*m->passes->renderStates[0].boolValue); // the routine's constant, not the property
    // 22 is the number stored with the CULLMODE entry, and the key by which GetRenderStateValue
    // finds it.
    EXPECT_EQ(m->passes->renderStates[1].state, 22u);
    EXPECT_EQ(m->passes->GetRenderStateValue(22), 3);
    *m->GetProperty("CullMode")->Value<int>() = 1;
    EXPECT_EQ(m->passes->GetRenderStateValue(22), 1); // a later value reaches the entry
    // A state without an entry in the pass is answered with -1.
    EXPECT_EQ(m->passes->GetRenderStateValue(195), -1);

    // A cull mode outside 1..3 is rewritten to 2 in the attribute, which is then implied.
    *m->GetProperty("CullMode")->Value<int>() = 7;
    mGfx.stateTrimming = true;
    // Wiring again replaces the old entries instead of adding to them. Both go: CullMode 7 becomes
    // 2 and is implied, and the constant ZWrite of true is implied too.
    m->Wire();
    EXPECT_EQ(*m->GetProperty("CullMode")->Value<int>(), 2);
    EXPECT_EQ(StateNames(m), (std::vector<std::string>{}));
    Free(m);
}

// Wires the same material twice with opposite property values, since a flag that could only be set
// would pass the first half alone.
TEST_F(WiringTest, BlendAndTestStatesSetAndClearTheMaterialFlags)
{
    Material* m = Load(StateMaterial("Flags", Property("AlphaTest", "bool", "true") + Property("Alpha", "bool", "true"),
                                     {"AlphaTest", "Alpha"}));
    ASSERT_NE(m, nullptr);
    m->Wire();
    EXPECT_TRUE(m->flags & Morvek::kMaterialAlphaTest);
    EXPECT_TRUE(m->flags & Morvek::kMaterialAlpha);
    *m->GetProperty("AlphaTest")->Value<bool>() = false;
    *m->GetProperty("Alpha")->Value<bool>() = false;
    m->Wire();
    // The mask joins both bits, so this holds only when both flags are clear.
    EXPECT_FALSE(m->flags & (Morvek::kMaterialAlphaTest | Morvek::kMaterialAlpha));
    Free(m);
}

TEST_F(WiringTest, TheQueueWiresEachMaterialOnceAndHoldsAtMost1024)
{
    MaterialRegistry& registry = MaterialRegistry::Instance();
    Material* m = Load(StateMaterial("Queued", Property("ZWrite", "bool", "false"), {"ZWrite"}));
    ASSERT_NE(m, nullptr);
    m->QueueWire();
    // A second request for a waiting material must not take a second place, so the count below
    // stays 1.
    m->QueueWire();
    EXPECT_EQ(registry.QueuedCount(), 1u);
    registry.WirePendingMaterials();
    EXPECT_EQ(registry.QueuedCount(), 0u);
    EXPECT_EQ(StateNames(m), (std::vector<std::string>{"ZWRITEENABLE"}));

    // Default-constructed materials that only fill places. The vector gets its full size at once,
    // so the queued addresses stay valid, and the queue is drained before the vector goes out of
    // scope.
    std::vector<Material> fillers(MaterialRegistry::kWireQueueSize);
    for (Material& f : fillers) {
        f.registry = &registry;
        f.QueueWire();
    }
    EXPECT_EQ(registry.QueuedCount(), MaterialRegistry::kWireQueueSize);
    // m left the queue when it was wired above, so this refusal comes from the full queue and not
    // from m already waiting.
    EXPECT_FALSE(registry.Queue(m));
    registry.WirePendingMaterials(); // materials without a pass wire to nothing
    EXPECT_TRUE(registry.Queue(m));
    // Takes m out of the queue again before it is freed.
    registry.ClearWiringQueue();
    EXPECT_EQ(registry.QueuedCount(), 0u);
    Free(m);
}

TEST_F(WiringTest, ReloadedShadersMarkTheirMaterialsForRewiring)
{
    Material* m = Load(StateMaterial("Marked", "", {}));
    ASSERT_NE(m, nullptr);
    AssetCatalogItem* item = Register("Marked", m);
    // The shader item and the draw routine are locals. They are tied to the pass by hand, so no
    // shader has to be loaded.
    AssetCatalogItem shader;
    Morvek::DrawRoutine routine;
    routine.shaderItem = &shader;
    m->passes->drawRoutine = &routine;
    // Starts as true so that the check below proves that marking cleared it.
    m->passes->bound = true;
    MaterialRegistry::Instance().MarkShaderReloaded(&shader);
    EXPECT_TRUE(m->flags & Morvek::kMaterialRewire);
    EXPECT_FALSE(m->passes->bound);
    MaterialRegistry::Instance().RequeueFlaggedMaterials();
    EXPECT_EQ(MaterialRegistry::Instance().QueuedCount(), 1u);
    MaterialRegistry::Instance().ClearWiringQueue();
    // The routine lives on this test's stack, so the pass must let go of it before the test
    // returns.
    m->passes->drawRoutine = nullptr;
    (void)item;
}

TEST_F(WiringTest, WorldUnloadFreesTheRoutinesWhosePackIsGoneButKeepsGlobalOnes)
{
    int packData = 0;
    // The packs are registered without the .fx ending that the materials put in ShaderFile. The
    // check on shaderItem below shows that loading still finds them.
    for (const char* pack : {"Shared/Shaders/Gone", "Shared/Shaders/Kept"})
        AssetCatalog::GetOrAddItem(NameCrc(pack), ASSET_TYPE_SHADERVARIATIONFILE_D, 0, &packData, 4);
    auto defining = [](const char* name, const char* shader) {
        return MaterialText(name, std::string("<techniques><technique platform=\"hlsl\"><pass><routine name=\"SetRenderState\"/>"
                                              "<routine name=\"Draw\"><input name=\"ShaderFile\" type=\"string\" constant=\"") +
                                      shader + "\"/></routine></pass></technique></techniques>");
    };
    Material* gone = Load(defining("UsesGone", "Shared/Shaders/Gone.fx"));
    Material* global = Load(defining("UsesGoneGlobal", "Shared/Shaders/Gone.fx"));
    Material* kept = Load(defining("UsesKept", "Shared/Shaders/Kept.fx"));
    ASSERT_NE(gone->passes->drawRoutine->shaderItem, nullptr);
    // Uses the same pack as UsesGone, so the global flag alone accounts for the different outcome.
    global->passes->drawRoutine->global = true;
    MaterialRegistry& registry = MaterialRegistry::Instance();
    ASSERT_EQ(AssetCatalog::RemoveItem(NameCrc("Shared/Shaders/Gone"), ASSET_TYPE_SHADERVARIATIONFILE_D), 0);
    // Puts an entry in the queue, so that the empty queue checked below is an effect of
    // FreeRoutines.
    gone->QueueWire();
    // Counted right before the call. Of the three sets just one may go, hence draws - 1.
    const uint32_t draws = Morvek::RoutinePools::Instance().drawRoutines;
    registry.FreeRoutines();
    EXPECT_EQ(Morvek::RoutinePools::Instance().drawRoutines, draws - 1);
    EXPECT_EQ(registry.FindRoutineSet(NameCrc("UsesGone")), nullptr);
    EXPECT_NE(registry.FindRoutineSet(NameCrc("UsesGoneGlobal")), nullptr);
    EXPECT_NE(registry.FindRoutineSet(NameCrc("UsesKept")), nullptr);
    EXPECT_EQ(registry.QueuedCount(), 0u);
    // FreeRoutines has already given these routines back, so the material must not still point at
    // them when it is freed.
    gone->passes->drawRoutine = nullptr; // freed with its set
    gone->passes->stateRoutine = nullptr;
    for (Material* m : {gone, global, kept})
        Free(m);
}

// Once the catalog has let its materials go, every routine set goes back to
// the pools, the global materials' too, and nothing of them is left to find.
TEST_F(WiringTest, FreeingEveryRoutineReturnsTheGlobalOnesTooAndForgetsTheSets)
{
    auto defining = [](const char* name) {
        return MaterialText(name, "<techniques><technique platform=\"hlsl\"><pass><routine name=\"SetRenderState\"/>"
                                  "<routine name=\"Draw\"><input name=\"ShaderFile\" type=\"string\" constant=\"Shared/Shaders/Any.fx\"/>"
                                  "</routine></pass></technique></techniques>");
    };
    Morvek::RoutinePools& pools = Morvek::RoutinePools::Instance();
    // Taken before the loads, so routines already in use do not matter. Each material adds one
    // draw and one state routine, which makes both counts rise by 2.
    const uint32_t draws = pools.drawRoutines, states = pools.stateRoutines;
    Material* local = Load(defining("LocalSet"));
    Material* global = Load(defining("GlobalSet"));
    ASSERT_TRUE(local && global);
    // FreeRoutines keeps a set marked like this, while FreeAllRoutines has to return it as well.
    global->passes->drawRoutine->global = true;
    ASSERT_EQ(pools.drawRoutines, draws + 2);
    ASSERT_EQ(pools.stateRoutines, states + 2);
    for (Material* m : {local, global})
        Free(m);
    MaterialRegistry& registry = MaterialRegistry::Instance();
    registry.FreeAllRoutines();
    EXPECT_EQ(pools.drawRoutines, draws);
    EXPECT_EQ(pools.stateRoutines, states);
    EXPECT_EQ(registry.FindRoutineSet(NameCrc("LocalSet")), nullptr);
    EXPECT_EQ(registry.FindRoutineSet(NameCrc("GlobalSet")), nullptr);
}

} // namespace
