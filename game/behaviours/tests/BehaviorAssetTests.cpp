// The behaviour asset registry read from its files: the asset list, a body
// type's definition and its macro behaviours, whole and damaged.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"
#include <ARTTestView.h>

#include "game/behaviours/BehaviorKit.h"
#include "game/behaviours/tests/BehaviorCatalogFixture.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/VurizizeCollision.h"

#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Feeds the behaviour registry small XML texts, well formed and damaged, and checks what it keeps
// from them. The fixture's Add puts a text under a file name, the loaders read it by that name,
// and the tests then look into the resulting asset records. The later tests use the demo's files
// instead, with a physics world and the kit running, to check that the definition, the rig and the
// pooled bodies agree. In those the world is initialised before the registry and the registry is
// shut down before the world goes away.
constexpr const char* kList = "Plenk/Assets/Vurizize/BehaviorAssets.xml";

// The second entry writes its element and one attribute in capitals to show that names match in
// any case. Its definition file is one that AddAll leaves out.
const char* kAssetList = R"(<BehaviorAssets>
  <Asset definition="Plenk/Assets/Vurizize/MaleAverage.xml" vurizizeAssetPC="Plenk/Assets/Vurizize/male.rig"
         vurizizeAssetX360="male.x360" vurizizeAssetPS3="male.ps3"/>
  <ASSET definition="Plenk/Assets/Vurizize/Missing.xml" VURIZIZEASSETPC="Plenk/Assets/Vurizize/missing.rig"/>
</BehaviorAssets>)";

// The two roots spell their flag differently, and both must count. No volume has the bone tail[0],
// so the second distance override has nothing to refer to.
const char* kDefinition = R"(<Asset name="MaleAverage" numVolumes="3" vurizizeAssetID="22">
  <Volume name="hips" bone="hips[0]" hierarchyRoot="TRUE"/>
  <Volume name="spine" bone="Spine[0]"/>
  <Volume name="head" bone="head[0]" hierarchyRoot="true"/>
  <DeformationDistanceOverride bone1="hips[0]" bone2="head[0]" distance="0.75"/>
  <DeformationDistanceOverride bone1="hips[0]" bone2="tail[0]" distance="0.5"/>
  <MacroBehaviors name="Plenk/Assets/Vurizize/Male_Macros"/>
</Asset>)";

// Each parameter of the first behaviour is one row of the table in the values test. The order of
// attributes matters: "early" gives its value ahead of its type on purpose. "relax" appears in
// both macro behaviours so that the numbering of kit behaviours meets a repeated name.
const char* kMacros = R"(<MacroBehaviors>
  <MacroBehavior name="PlayDead_Plenk" initialBufferedVelocityMultiplier="0.5" continuousBufferedData="true"
                 drivesPosition="false">
    <VurizizeBehavior Name="relax" StartStop="false">
      <Parameter name="early" value="7" type="int"/>
      <Parameter name="damping" type="float" value="0.5 to 2" override="Float_3"/>
      <Parameter name="coin" type="bool" value="true to false"/>
      <Parameter name="stiff" type="BOOL" value="TRUE" override="bool_23"/>
      <Parameter name="part" type="char" value="spine" override="bodypart_2"/>
      <Parameter name="where" type="float" value="1" override="BodyPart_2"/>
      <Parameter name="odd" type="int" value="4" override="Something_1"/>
      <Parameter name="far" type="int" value="1 to 5" override="Float_24"/>
      <Parameter name="text" type="char" override="Char_1"/>
      <Parameter name="same" type="float" value="1.0 to 1.0"/>
    </VurizizeBehavior>
    <VurizizeBehavior Name="hold pose">
      <Parameter name="strength" type="float" value="3"/>
    </VurizizeBehavior>
  </MacroBehavior>
  <MacroBehavior name="BlendToAnimation_Shared">
    <VurizizeBehavior Name="(Range) Blend_To_Animation"/>
    <VurizizeBehavior Name="relax"/>
  </MacroBehavior>
</MacroBehaviors>)";

// Each test writes what it needs.
class BehaviorAssetTest : public BehaviorCatalogFixture {
protected:
    void AddAll()
    {
        Add(kList, kAssetList);
        Add("Plenk/Assets/Vurizize/MaleAverage.xml", kDefinition);
        Add("Plenk/Assets/Vurizize/Male_Macros.xml", kMacros);
    }
    // Searches every kit behaviour of the macro and answers the first value with that name, or
    // null, so a parameter name should be used once per macro in the test data.
    static const BehaviorSklMgr::BehaviorInfo::Value* Param(const BehaviorSklMgr::MacroBehavior& m, const char* name)
    {
        for (const auto& info : m.behaviors)
            for (const auto& value : info.values)
                if (value.name == name)
                    return &value;
        return nullptr;
    }
};

TEST_F(BehaviorAssetTest, TheListNamesEveryAssetAndItsDefinitionFillsTheVolumes)
{
    AddAll();
    // The answer is true although one definition cannot be found: a missing definition does not
    // fail the list.
    ASSERT_TRUE(BehaviorData::LoadAssets(kList));
    ASSERT_EQ(BehaviorData::GetAssets().size(), 2u);  // the one without its definition is listed too
    const BehaviorData::AssetInfo& male = *BehaviorData::GetAssets()[0];
    EXPECT_EQ(male.name, "MaleAverage");
    EXPECT_EQ(male.nameCrc, NameCrc("MaleAverage"));
    EXPECT_EQ(male.vurizizeAssetID, 22);
    EXPECT_STREQ(male.vurizizeAssetPC, "Plenk/Assets/Vurizize/male.rig");
    EXPECT_STREQ(male.vurizizeAssetPS3, "male.ps3");
    ASSERT_EQ(male.numVolumes, 3);
    EXPECT_EQ(male.volumeNames[1], "spine");
    // The CRC comes from the bone attribute, "Spine[0]", and not from the volume's own name,
    // "spine".
    EXPECT_EQ(male.volumeBoneCrcs[1], NameCrc("Spine[0]"));
    // Two hierarchy roots both have depth 0; the rest is not computed yet.
    EXPECT_EQ(male.volumeLinks[0].depth, 0);
    EXPECT_EQ(male.volumeLinks[1].depth, -1);
    EXPECT_EQ(male.volumeLinks[2].depth, 0);
    // The first and last link slots are sampled here; -1 marks a slot as unused in both arrays.
    EXPECT_EQ(male.volumeLinks[1].linkTarget[0], -1);
    EXPECT_EQ(male.volumeLinks[1].restDistance[4], -1.0f);
    // The override naming a bone no volume follows is dropped.
    ASSERT_EQ(male.deformationOverrides.size(), 1u);
    // Bones are stored as volume indices, not CRCs: hips[0] is volume 0 and head[0] is volume 2.
    EXPECT_EQ(male.deformationOverrides[0].bone1, 0);
    EXPECT_EQ(male.deformationOverrides[0].bone2, 2);
    EXPECT_FLOAT_EQ(male.deformationOverrides[0].distance, 0.75f);
    // "MacroBehaviors" gained ".xml".
    ASSERT_EQ(male.macroBehaviorFiles.size(), 1u);
    EXPECT_EQ(male.macroBehaviorFiles[0], "Plenk/Assets/Vurizize/Male_Macros.xml");
    EXPECT_EQ(male.macroBehaviors.size(), 2u);

    const BehaviorData::AssetInfo& missing = *BehaviorData::GetAssets()[1];
    EXPECT_STREQ(missing.vurizizeAssetPC, "Plenk/Assets/Vurizize/missing.rig");
    // What the list itself said about the asset is kept, while everything the definition would
    // have filled stays at its default.
    EXPECT_EQ(missing.numVolumes, 0);
    // Both lookups must answer the registry's own record, so addresses are compared and not
    // contents.
    EXPECT_EQ(BehaviorData::FindAssetByID(22), &male);
    EXPECT_EQ(BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage")), &male);
    EXPECT_EQ(BehaviorData::FindAssetByNameCrc(NameCrc("Dwarf")), nullptr);
}

TEST_F(BehaviorAssetTest, AMacroBehaviorsNameGainsXmlUnlessItEndsInIt)
{
    // The last case has the right letters but no dot, so it is not taken as an extension and
    // becomes "xml.xml". An extension in capitals is accepted and left as written.
    struct Case {
        const char* name;
        const char* file;
    } const cases[] = {{"Plenk/M", "Plenk/M.xml"}, {"Plenk/M.XML", "Plenk/M.XML"}, {"Plenk/M.xml", "Plenk/M.xml"},
                       {"xml", "xml.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add("Plenk/Def.xml", std::string("<Asset name=\"A\" numVolumes=\"0\"><MacroBehaviors name=\"") + c.name + "\"/></Asset>");
        // A fresh record for each case keeps the file list at one entry. The test adds none of the
        // named macro files itself, yet the definition still loads and the name is recorded.
        BehaviorData::AssetInfo asset;
        EXPECT_TRUE(BehaviorData::LoadAssetDefinition(asset, "Plenk/Def.xml"));
        ASSERT_EQ(asset.macroBehaviorFiles.size(), 1u);
        EXPECT_EQ(asset.macroBehaviorFiles[0], c.file);
    }
}

TEST_F(BehaviorAssetTest, MacroBehaviourValuesRangesAndOverrides)
{
    AddAll();
    ASSERT_TRUE(BehaviorData::LoadAssets(kList));
    const BehaviorData::AssetInfo& male = *BehaviorData::GetAssets()[0];
    const auto& dead = *male.macroBehaviors.at(NameCrc("PlayDead_Plenk"));
    EXPECT_EQ(dead.name, "PlayDead_Plenk");
    EXPECT_FLOAT_EQ(dead.initialBufferedVelocityMultiplier, 0.5f);
    EXPECT_TRUE(dead.continuousBufferedData);
    EXPECT_FALSE(dead.drivesPosition);
    // The file has no drivesRotation attribute, so this checks the default, while drivesPosition
    // above was switched off explicitly.
    EXPECT_TRUE(dead.drivesRotation);
    ASSERT_EQ(dead.behaviors.size(), 2u);
    EXPECT_EQ(dead.behaviors[0].name, "relax");
    EXPECT_FALSE(dead.behaviors[0].startStop);
    EXPECT_TRUE(dead.behaviors[1].startStop);

    using V = BehaviorSklMgr::BehaviorInfo::Value;
    // Expected results for one parameter. "Float_3" gives kind 1 and index 3; kind 0 with index -1
    // means no override. Both range ends stay 0 for a plain value, and equal ends, as in "same",
    // mean nothing is drawn at random.
    struct Case {
        const char* name;
        int32_t type, kind, index;
        float rangeMin, rangeMax;
    } const cases[] = {
        {"early", V::kInt, 0, -1, 0, 0},          // a value before its type is not read
        {"damping", V::kFloat, 1, 3, 0.5f, 2.0f},
        {"coin", V::kBool, 0, -1, 0.0f, 1.0f},    // a bool with " to " is a random bool
        {"stiff", V::kBool, 3, 23, 0, 0},
        {"part", V::kChar, 8, 2, 0, 0},            // prefixes in any case
        {"where", V::kFloat, 8, 2, 0, 0},
        {"odd", V::kInt, 0, -1, 0, 0},             // an unknown prefix: no override
        {"far", V::kInt, 0, -1, 1.0f, 5.0f},       // an entry outside its bank: no override
        {"text", V::kChar, 4, 1, 0, 0},
        {"same", V::kFloat, 0, -1, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const V* v = Param(dead, c.name);
        // Stops the test on a missing parameter, since the checks below read through the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->overrideKind, c.kind);
        EXPECT_EQ(v->overrideIndex, c.index);
        EXPECT_FLOAT_EQ(v->rangeMin, c.rangeMin);
        EXPECT_FLOAT_EQ(v->rangeMax, c.rangeMax);
    }
    // The text was "7", but the type was still unknown when it was met, so the number stays at its
    // default.
    EXPECT_EQ(Param(dead, "early")->intValue, 0);
    // A ranged value also keeps its lower end as the plain value: "0.5 to 2" leaves 0.5 here, and
    // "1 to 5" leaves 1 in the integer below.
    EXPECT_FLOAT_EQ(Param(dead, "damping")->floatValue, 0.5f);
    EXPECT_TRUE(Param(dead, "stiff")->boolValue);
    EXPECT_EQ(Param(dead, "part")->text, "spine");
    EXPECT_EQ(Param(dead, "text")->text, "");  // a char without its text sends ""
    EXPECT_EQ(Param(dead, "far")->intValue, 1);

    // Kit behaviour indices in first-seen order.
    EXPECT_EQ(male.behaviorIndices.at(NameCrc("relax")), 1);
    EXPECT_EQ(male.behaviorIndices.at(NameCrc("hold pose")), 2);
    EXPECT_EQ(male.behaviorIndices.at(NameCrc("(Range) Blend_To_Animation")), 3);
}

TEST_F(BehaviorAssetTest, LoadingAFileAgainReplacesItsMacroBehavioursAndKeepsTheFirstIndices)
{
    AddAll();
    ASSERT_TRUE(BehaviorData::LoadAssets(kList));
    BehaviorData::AssetInfo& male = *BehaviorData::GetAssets()[0];
    // The new text takes the old file's name but leaves out PlayDead_Plenk and puts a new kit
    // behaviour, "brace", ahead of "relax".
    Add("Plenk/Assets/Vurizize/Male_Macros.xml", R"(<MacroBehaviors>
  <MacroBehavior name="BlendToAnimation_Shared"><VurizizeBehavior Name="brace"/><VurizizeBehavior Name="relax"/></MacroBehavior>
</MacroBehaviors>)");
    EXPECT_TRUE(BehaviorData::LoadMacroBehaviors(male, "plenk/assets/vurizize/MALE_MACROS.xml", false));
    EXPECT_EQ(male.macroBehaviorFiles.size(), 1u);  // one name, in any case
    // Loading merges by name: the blend macro is replaced, and PlayDead_Plenk stays although the
    // new text no longer has it.
    ASSERT_EQ(male.macroBehaviors.size(), 2u);
    const auto& blend = *male.macroBehaviors.at(NameCrc("BlendToAnimation_Shared"));
    ASSERT_EQ(blend.behaviors.size(), 2u);
    EXPECT_EQ(blend.behaviors[0].name, "brace");
    EXPECT_EQ(blend.index, 1);
    EXPECT_EQ(male.behaviorIndices.at(NameCrc("relax")), 1);
    // Three names were numbered by the first load, so "brace" becomes 4 even though it now stands
    // before "relax". Numbers already given out do not move.
    EXPECT_EQ(male.behaviorIndices.at(NameCrc("brace")), 4);

    // An unknown body type is refused, while a known one reads its recorded files again and still
    // holds both macro behaviours.
    EXPECT_FALSE(BehaviorData::ReloadMacroBehaviors(NameCrc("NoSuchBody"), nullptr));
    EXPECT_TRUE(BehaviorData::ReloadMacroBehaviors(NameCrc("MaleAverage"), nullptr));
    EXPECT_EQ(male.macroBehaviors.size(), 2u);
}

TEST_F(BehaviorAssetTest, AParseErrorNamesTheLineAndTheFileAndKeepsWhatWasRead)
{
    Add(kList, std::string("<BehaviorAssets>\n<Asset vurizizeAssetPC=\"a.rig\"/>\n<Asset vurizizeAssetPC=\"b.rig\">\n</Oops>"));
    EXPECT_FALSE(BehaviorData::LoadAssets(kList));
    // The second asset's element was never closed properly, so it is not listed; the first was
    // complete before the error and stays.
    ASSERT_EQ(BehaviorData::GetAssets().size(), 1u);
    EXPECT_STREQ(BehaviorData::GetAssets()[0]->vurizizeAssetPC, "a.rig");
    const std::string error = BehaviorData::GetLastLoadError();
    // Only the end of the message is matched, because the words before it describe the parse error
    // itself and are not fixed here.
    EXPECT_NE(error.find(" at line 4 of Plenk/Assets/Vurizize/BehaviorAssets.xml"), std::string::npos) << error;
    EXPECT_FALSE(BehaviorData::LoadAssets("Plenk/NoSuchList.xml"));
}

// Damaged files: long values, more volumes than declared, entries outside
// their banks, orphan elements, cut-off documents. They load what they can
// and never write past what they hold.
TEST_F(BehaviorAssetTest, DamagedFilesLoadWhatTheyCan)
{
    // Far longer than the 256-byte file name fields, so each place that takes it has to cut it or
    // hold it whole.
    const std::string huge(5000, 'x');
    std::string volumes;
    // Forty volumes against the three the definition declares.
    for (int i = 0; i < 40; ++i)
        volumes += "<Volume name=\"" + huge + "\" bone=\"" + huge + "\" hierarchyRoot=\"true\"/>";
    Add(kList, "<BehaviorAssets><Asset definition=\"" + huge + "\" vurizizeAssetPC=\"" + huge +
                   "\"/><Asset definition=\"Plenk/D.xml\"/></BehaviorAssets>");
    Add("Plenk/D.xml", "<Asset name=\"" + huge + "\" numVolumes=\"3\">" + volumes +
                           "<DeformationDistanceOverride bone1=\"" + huge + "\" bone2=\"" + huge + "\"/>"
                           "<MacroBehaviors name=\"Plenk/M\"/><MacroBehaviors name=\"" + huge + "\"/></Asset>");
    const std::string longValue(2000, '7');
    // The first two elements stand outside any macro behaviour and must be ignored. "Float_99"
    // lies past the 24 entries of its bank and "Char_7" past the two names. The text ends inside
    // the macro "cut", before any of its closing tags.
    Add("Plenk/M.xml", "<MacroBehaviors><Parameter name=\"orphan\" type=\"int\" value=\"1\"/>"
                       "<VurizizeBehavior Name=\"orphan\"/>"
                       "<MacroBehavior name=\"m\"><VurizizeBehavior Name=\"" + huge + "\">"
                       "<Parameter name=\"a\" type=\"float\" value=\"" + longValue + "\" override=\"Float_99\"/>"
                       "<Parameter name=\"b\" type=\"char\" value=\"" + huge + "\" override=\"Char_7\"/>"
                       "<Parameter name=\"c\" type=\"int\" value=\"" + longValue + " to " + longValue + "\"/>"
                       "</VurizizeBehavior></MacroBehavior><MacroBehavior name=\"cut\"><VurizizeBehavior Name=\"x\">");
    // A macro file that breaks off does not make the list fail.
    EXPECT_TRUE(BehaviorData::LoadAssets(kList));
    ASSERT_EQ(BehaviorData::GetAssets().size(), 2u);
    // The field holds 256 bytes, so 255 characters are left beside the terminator.
    EXPECT_EQ(std::strlen(BehaviorData::GetAssets()[0]->vurizizeAssetPC), 255u);
    const BehaviorData::AssetInfo& damaged = *BehaviorData::GetAssets()[1];
    EXPECT_EQ(damaged.numVolumes, 3);
    // The declared count wins: the other 37 volumes are dropped, and the third one kept still has
    // its root flag applied.
    EXPECT_EQ(damaged.volumeNames.size(), 3u);
    EXPECT_EQ(damaged.volumeLinks[2].depth, 0);
    ASSERT_EQ(damaged.macroBehaviors.size(), 1u);  // the cut-off one is not kept
    const auto& m = *damaged.macroBehaviors.begin()->second;
    // One behaviour and three values show that neither orphan was attached to the macro that
    // follows them.
    ASSERT_EQ(m.behaviors.size(), 1u);
    ASSERT_EQ(m.behaviors[0].values.size(), 3u);
    EXPECT_EQ(m.behaviors[0].values[0].overrideKind, 0);  // "Float_99": no override
    EXPECT_EQ(m.behaviors[0].values[1].overrideKind, 0);  // "Char_7": no override
    // An upper limit is enough here, since the test is about the 5000 characters being cut and not
    // about the exact length.
    EXPECT_LE(m.behaviors[0].values[1].text.size(), 255u);
}

// The demo's behaviour files: the body type the game asks for, one volume
// per part of the rig the build writes from the character model, and every
// macro behaviour the game starts by name.
TEST_F(BehaviorAssetTest, TheDemosBodyTypeFollowsItsRigAndHoldsTheGamesMacroBehaviours)
{
    // The rig is opened straight from disk further down, so its path needs the demo directory in
    // front of it.
    const std::string dir = std::string(QO_DEMO_DIR) + "/";
    ASSERT_NO_FATAL_FAILURE(AddDemo());
    MorvekPhysicsWorld_Havok world;
    ASSERT_TRUE(world.InitDefault());
    EXPECT_TRUE(BehaviorData::Initialize(&world));  // reads the list
    const BehaviorData::AssetInfo* male = BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage"));
    ASSERT_NE(male, nullptr);
    // The damaged files above show that LoadAssets can answer true after a macro file broke off,
    // so the error text is checked as well.
    EXPECT_EQ(BehaviorData::GetLastLoadError(), std::string());
    for (const char* macro : {"PlayDead_Plenk", "ApplyVuror_Plenk", "BlendToAnimation_Shared", "SuperBlendToAnimation_Shared",
                              "Knockdown_Front_A", "Knockdown_Front_B", "Knockdown_Back_A", "Knockdown_Back_B",
                              "Knockdown_Front_Head", "Death_Front_Stomach", "Death_Back_A", "Death_Back_B", "Death_Back_C",
                              "Death_Front_Head", "Death_Front_A", "Death_Front_B", "Death_Front_C"})
        EXPECT_EQ(male->macroBehaviors.count(NameCrc(macro)), 1u) << macro;

    // The rig the asset names builds an agent with a part for every volume.
    std::ifstream rigFile(dir + male->vurizizeAssetPC, std::ios::binary);
    ASSERT_TRUE(rigFile) << male->vurizizeAssetPC;
    // Read as raw bytes and passed on with its length, because a binary rig may contain zero
    // bytes.
    const std::string rig((std::istreambuf_iterator<char>(rigFile)), {});
    ART::Context& kit = *BehaviorKit::GetContext();
    ASSERT_TRUE(kit.loadAsset(rig.data(), rig.size()));
    // Loading has to be finished before an agent is asked for.
    ASSERT_TRUE(kit.finishLoading());
    // The ID comes from the definition, so this also checks that the definition and the rig agree
    // on it.
    ART::Agent* agent = kit.createAgent(male->vurizizeAssetID);
    ASSERT_NE(agent, nullptr);
    // Together with the loop this makes the match one to one: equal counts, and a part found for
    // each volume by its name.
    ASSERT_EQ(male->numVolumes, ART::TestView::partCount(kit, agent));
    for (int v = 0; v < male->numVolumes; ++v) {
        EXPECT_NE(kit.getPartBody(kit.agentIdentifier(agent), male->volumeNames[size_t(v)].c_str()), nullptr)
            << male->volumeNames[size_t(v)];
        // In the demo's definition a volume and its bone share one name, unlike the small
        // definition above, where "spine" follows "Spine[0]".
        EXPECT_EQ(male->volumeBoneCrcs[size_t(v)], NameCrc(male->volumeNames[size_t(v)].c_str()));
    }
    // Every kit behaviour the macro behaviours send is one the rig knows.
    ART::HavokPlugin* plugin = BehaviorKit::GetPlugin();
    for (const auto& [crc, macro] : male->macroBehaviors)
        for (const auto& info : macro->behaviors) {
            ART::MessageParams none;
            // Sent without parameters, since only the behaviour's name is under test.
            EXPECT_TRUE(kit.sendMessage(plugin, agent, info.name.c_str(), none)) << macro->name << ": " << info.name;
        }
    BehaviorData::Shutdown(&world);
}

// Pools of the demo's body type: agents made ahead of time, their parts
// wrapped in entities of their own words, each with a contact listener.
TEST_F(BehaviorAssetTest, PoolsMakeAgentsWhosePartsAreEntitiesWithListeners)
{
    ASSERT_NO_FATAL_FAILURE(AddDemo());
    MorvekPhysicsWorld_Havok world;
    ASSERT_TRUE(world.InitDefault());
    ASSERT_TRUE(BehaviorData::Initialize(&world));
    BehaviorData::AssetInfo* male = BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage"));
    ASSERT_NE(male, nullptr);
    ART::Context& kit = *BehaviorKit::GetContext();

    BehaviorData::AssetPoolSizes sizes;
    // Empties the size list first, so MaleAverage is the only type with a pool size.
    sizes.Clear();
    sizes.SetPoolSize(NameCrc("MaleAverage"), 2);
    BehaviorData::ApplyPoolSizes(sizes);
    ASSERT_EQ(male->poolCount, 2);
    ASSERT_EQ(male->bodies.size(), 2u);
    EXPECT_NE(male->bodies[0]->agentID, male->bodies[1]->agentID);
    for (const auto& body : male->bodies) {
        // An ID of -1 would mean that the kit made no agent and the body could never be handed
        // out.
        ASSERT_GE(body->agentID, 0);
        EXPECT_FALSE(body->inUse);
        // Nobody owns a body that waits in the pool, so its feedback has no owner and its
        // listeners, checked below, have no manager.
        EXPECT_EQ(body->feedback.owner, nullptr);
        ASSERT_EQ(body->partCount, male->numVolumes);
        for (int k = 0; k < body->partCount; ++k) {
            SCOPED_TRACE(male->volumeNames[size_t(k)]);
            auto* entity = static_cast<MorvekPhysicsEntity_Havok*>(body->parts[size_t(k)]);
            ASSERT_NE(entity, nullptr);
            // The entity must wrap the very body the kit simulates; a copy would not follow the
            // agent.
            EXPECT_EQ(entity->GetRigidBody(), kit.getPartBody(body->agentID, male->volumeNames[size_t(k)].c_str()));
            EXPECT_EQ(entity->GetTypeFlags(), 0x10010u);
            // Masks out one bit and requires it to be set, leaving the rest of the word open.
            EXPECT_EQ(entity->GetCollisionFlags() & 0x80000u, 0x80000u);
            ASSERT_EQ(entity->GetListenerEntries().size(), 1u);
            // The one listener registered on the entity is the one the body keeps for the same
            // part, so index k means the same volume in parts, listeners and volume data.
            EXPECT_EQ(entity->GetListenerEntries()[0], body->listeners[size_t(k)]);
            EXPECT_EQ(body->listeners[size_t(k)]->boneCrc, male->volumeBoneCrcs[size_t(k)]);
            EXPECT_EQ(body->listeners[size_t(k)]->manager, nullptr);
        }
    }
    // The entity's word is not the kit's tag: in the world the parts carry
    // their agent's tag whatever bit the word holds.
    ART::Agent* agent = kit.agentFromIdentifier(male->bodies[1]->agentID);
    ASSERT_TRUE(kit.insertAgent(agent));
    const hkpRigidBody* part = kit.getPartBody(male->bodies[1]->agentID, male->volumeNames[0].c_str());
    // The tag sits in bits 16 to 23 of the filter word and is the agent's ID plus one: agent 1
    // reads as 2.
    EXPECT_EQ((part->getCollisionFilterInfo() >> 16) & 0xFFu, uint32_t(male->bodies[1]->agentID + 1));
    // Taken out of the world again before the pool, and the agent with it, is destroyed below.
    ASSERT_TRUE(kit.removeAgent(agent));

    // A pool in use waits; a list that leaves the type out then destroys it.
    sizes.Clear();
    // Stands in for a body handed out: the count alone is raised, and that is enough to make
    // ApplyPoolSizes leave the pool at 2.
    male->bodiesInUse = 1;
    BehaviorData::ApplyPoolSizes(sizes);
    EXPECT_EQ(male->poolCount, 2);
    male->bodiesInUse = 0;
    BehaviorData::ApplyPoolSizes(sizes);
    EXPECT_EQ(male->poolCount, 0);
    EXPECT_TRUE(male->bodies.empty());
    // Destroying the pool removes its agents from the kit too, so the identifier no longer finds
    // one.
    EXPECT_EQ(kit.agentFromIdentifier(0), nullptr);
    BehaviorData::Shutdown(&world);
}

} // namespace
