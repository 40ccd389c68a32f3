// Lightning parameter files: which lines fill which fields over the
// defaults, the warnings of bad lines (three a process), texture paths,
// nested names, sparks of an effect, and data that must not be trusted.
#include "fx/lightning/SparkDef.h"
#include "fx/lightning/XMLDef.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Morvek::fx::Lightning::GetLightningWarnings;
using Morvek::fx::Lightning::SparkDef;
using Morvek::fx::Lightning::XMLDef;

// Tests how lightning parameter files become spark definitions. Each test puts made-up XML text
// into the asset catalog under the CRC of its path, loads it through SparkDef or XMLDef, then
// compares fields with values from the file or with the defaults. Warnings pass through the
// process-wide warning state into one static list, so the fixture resets both before a test and
// the warning state again after it. The catalog must be started before a file is added, and the
// files must be removed before it shuts down. The last test needs no catalog, because it calls the
// static name, seek and type helpers directly.
std::vector<std::string>& Warnings()
{
    static std::vector<std::string> texts;
    return texts;
}

// The sink receives nothing but the text, so the messages are collected in the static list rather
// than in the fixture.
void RecordWarning(const char* text) { Warnings().emplace_back(text); }

// Builds one complete line in the order name, type, value. The order matters because the reader
// seeks forward along the line. The closing newline keeps several calls, joined with +, on
// separate lines.
std::string Param(const char* name, const char* type, const char* value)
{
    return std::string("  <parameter name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>\n";
}

class LightningDefTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        // Count, skip flag and sink outlive a test. Without this reset, warnings counted by one
        // test would use up the limit of three for the next.
        GetLightningWarnings() = {};
        GetLightningWarnings().sink = RecordWarning;
        Warnings().clear();
    }
    void TearDown() override
    {
        // Must come before Shutdown, since RemoveFile looks the item up in the catalog. A path
        // added twice is listed twice, so RemoveFile also has to cope with a key that is already
        // gone.
        for (const uint32_t key : files)
            RemoveFile(key);
        GetLightningWarnings() = {};
        AssetCatalog::Shutdown();
        CatalogTest::TearDown();
    }
    // A parameter file in the catalog under the path's key (the text as
    // given, with no terminating zero after it).
    void AddFile(const std::string& path, const std::string& text)
    {
        const uint32_t key = NameCrc(path.c_str());
        // Lets a test add the same path again with new text, as the reload test does with
        // storm.s2: the old bytes are released before the new ones are registered.
        RemoveFile(key);
        // The extra byte keeps the request above zero for an empty text. It is never written, and
        // the size given to the catalog leaves it out.
        auto* bytes = static_cast<char*>(jov_alloc(16, text.size() + 1, 14, "test", __FILE__, __LINE__));
        std::memcpy(bytes, text.data(), text.size());
        // A failed ASSERT returns from this helper only, so the calling test carries on. The key
        // is then not recorded for TearDown.
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, ASSET_TYPE_XML, 0, bytes, uint32_t(text.size())), nullptr);
        files.push_back(key);
    }
    static void RemoveFile(uint32_t key)
    {
        if (AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_XML, false)) {
            // The bytes came from jov_alloc in AddFile, so they are freed here, and the pointer is
            // cleared before the item is removed so that the item never holds a freed address.
            jov_free(item->mData);
            item->mData = nullptr;
        }
        AssetCatalog::RemoveItem(key, ASSET_TYPE_XML);
    }
    // A spark read from a file with these lines.
    SparkDef* Spark(const std::string& lines, const char* name = "bolt.s1")
    {
        AddFile(std::string("fx/") + name + ".xml", "<?xml version=\"1.0\"?>\n<spark>\n" + lines + "</spark>\n");
        return SparkDef::LoadNew(name, "fx");
    }
    std::vector<uint32_t> files;
};

TEST_F(LightningDefTest, OneParameterLineSetsItsFieldAndEveryOtherFieldKeepsItsTableDefault)
{
    SparkDef* spark = Spark(Param("mBranchAngle", "FLOAT2_RANGE", "15 45"));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->mBranchAngle.minimum, 15.0f);
    EXPECT_EQ(spark->mBranchAngle.maximum, 45.0f);
    // The parameter tree used for reading is no longer attached once loading has finished.
    EXPECT_EQ(spark->schema, nullptr);

    // Defaults from every block of the schema, nested ones included.
    const auto& glow = spark->mOuterGlowRenderParams.mGlowParams;
    const auto& inner = spark->mInnerCoreRenderParams;
    const struct {
        const char* field;
        float value, expected;
    } defaults[] = {
        {"mEnabled", float(spark->mEnabled), 0},
        {"mSpawnCount", float(spark->mSpawnCount), 1},
        {"mMinSegmentsPerWorldUnit", spark->mMinSegmentsPerWorldUnit, 3},
        {"mTargetType", float(spark->mTargetType), 1},
        {"mLifetime.max", spark->mLifetime.maximum, 10},
        {"mFadeTime.min", spark->mFadeTime.minimum, 1},
        {"mInnerCoreThickness.max", spark->mInnerCoreThickness.maximum, 5},
        {"mThicknessTransitionMidAirScale", spark->mThicknessTransitionMidAirScale, 0},
        {"mIntensityTransitionMidAirScale", spark->mIntensityTransitionMidAirScale, 1},
        {"mInnerCoreOverdriveTime", spark->mInnerCoreOverdriveTime, 0},
        {"mAirJumpDistanceMax", spark->mAirJumpDistanceMax, 100},
        {"mAirJumpResistance", spark->mAirJumpResistance, 5},
        {"mBranchLength.min", spark->mBranchLength.minimum, 0.5f},
        {"mBranchPos.max", spark->mBranchPos.maximum, 1},
        {"mFlipY", float(spark->mFlipY), 1},
        {"mDisplacement1.mInterpolationPeriod", spark->mDisplacement1.mInterpolationPeriod, 1},
        {"mDisplacement2.mParams.mRange", spark->mDisplacement2.mParams.mRange, 1},
        {"outer mGlowExponent.w", glow.mGlowExponent[3], 1},
        {"inner mGradTintColorExponent", inner.mGradParams.mGradTintColorExponent, 4},
        {"inner mChannelBColorSource.y", inner.mChannelParams.mChannelBColorSource[1], 1},
        {"inner mChannelBColorSource.x", inner.mChannelParams.mChannelBColorSource[0], 0},
        {"inner mChannelDMask", inner.mChannelParams.mChannelDMask, 1},
    };
    // EXPECT_EQ compares floats exactly, which works here because the listed values are whole
    // numbers or 0.5. A default such as 0.1 would need a float literal or a tolerance.
    for (const auto& d : defaults)
        EXPECT_EQ(d.value, d.expected) << d.field;
    EXPECT_EQ(glow.mGlowTexture.path, "Shared/effects/textures/pcdx/Lightning/Glow/VFX_Lightning_Glow1A.dds");
    // A texture that comes from the default is marked as changed too, although this file names
    // none.
    EXPECT_EQ(glow.mGlowTexture.changed, 1);
    EXPECT_TRUE(Warnings().size() <= 1u);   // at most the missing material of the test catalog
    delete spark;
}

TEST_F(LightningDefTest, BadLinesWarnAndKeepTheFieldWhileUnknownNamesAreSilent)
{
    struct Case {
        std::string line;
        const char* warning;   // the start of the one warning, or null for none
        int32_t flipY;
        float branchMin, branchMax;
    };
    // In the first case value stands before type: once the type is found, the forward seek has
    // already passed the value, so the value is reported missing. A line whose name never closes
    // gives no name at all and stays silent, while an unclosed value does warn. In the "7" case
    // only the minimum is replaced, giving 7 and 30, and of two lines for the same field the later
    // one wins.
    const Case cases[] = {
        {"<parameter name=\"mFlipY\" value=\"0\" type=\"BOOL\"/>\n",
         "ReadXMLFile(): at line #3 of \"fx/bolt.s1.xml\", parameter \"mFlipY\" could not parse value", 1, 20, 30},
        {"<parameter name=\"mFlipY\" value=\"0\"/>\n", "ReadXMLFile(): at line #3 of \"fx/bolt.s1.xml\", parameter \"mFlipY\" could not parse type",
         1, 20, 30},
        {Param("mBranchAngle", "FLOAT2", "1 2"),
         "ReadXMLFile(): at line #3 of \"fx/bolt.s1.xml\", parameter \"mBranchAngle\" is type \"FLOAT2\" but should be \"FLOAT2_RANGE\"",
         1, 20, 30},
        {Param("/BRANCHING", "FLOAT", "1"), nullptr, 1, 20, 30},   // groups never appear in names
        {Param("mRange", "FLOAT", "7"), nullptr, 1, 20, 30},
        {Param("mFlipY", "BOOL", "0"), nullptr, 0, 20, 30},
        {Param("mBranchAngle", "FLOAT2_RANGE", "7"), nullptr, 1, 7, 30},   // fewer numbers: the rest kept
        {Param("mBranchAngle", "FLOAT2_RANGE", "x"), nullptr, 1, 20, 30},
        {"<parameter name=\"mFlipY\" type=\"BOOL\" value=\"0\n", "ReadXMLFile(): at line #3", 1, 20, 30},
        {"<parameter name=\"mFlipY", nullptr, 1, 20, 30},
        {Param("mBranchAngle", "FLOAT2_RANGE", "1 2") + Param("mBranchAngle", "FLOAT2_RANGE", "3 4"), nullptr, 1, 3, 4},
    };
    for (const Case& c : cases) {
        // The limit runs across all cases, so without this the later ones would lose their
        // expected warning.
        GetLightningWarnings().count = 0;
        Warnings().clear();
        SparkDef* spark = Spark(c.line);
        ASSERT_NE(spark, nullptr) << c.line;
        EXPECT_EQ(spark->mFlipY, c.flipY) << c.line;
        EXPECT_EQ(spark->mBranchAngle.minimum, c.branchMin) << c.line;
        EXPECT_EQ(spark->mBranchAngle.maximum, c.branchMax) << c.line;
        int parseWarnings = 0;
        for (const std::string& w : Warnings()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. It leaves out other warnings, such as those of material lookups.
            if (w.rfind("ReadXMLFile()", 0) == 0) {
                ++parseWarnings;
                // Has to stop the test here, because the next line would pass a null pointer to
                // rfind.
                ASSERT_NE(c.warning, nullptr) << w;
                EXPECT_EQ(w.rfind(c.warning, 0), 0u) << w;
            }
        }
        EXPECT_EQ(parseWarnings, c.warning ? 1 : 0) << c.line;
        delete spark;
    }
}

TEST_F(LightningDefTest, OnlyTheFirstThreeWarningsOfTheProcessAreProduced)
{
    GetLightningWarnings().sink = nullptr;   // the material lookups below warn too; count parse lines only
    // All five lines name a known field with the wrong type, INT instead of BOOL, so each one is a
    // warning.
    SparkDef* spark = Spark(Param("mFlipY", "INT", "0") + Param("mFlipY", "INT", "0") + Param("mFlipY", "INT", "0") +
                            Param("mFlipY", "INT", "0") + Param("mFlipY", "INT", "0"));
    ASSERT_NE(spark, nullptr);
    delete spark;
    EXPECT_TRUE(GetLightningWarnings().skip);
    // At least five, not exactly five, because material lookups may add to the count.
    EXPECT_GE(GetLightningWarnings().count, 5);

    GetLightningWarnings() = {};
    GetLightningWarnings().sink = RecordWarning;
    // Reads the bolt.s1 file that the call above left in the catalog, this time through a tree
    // with a single node. No spark is built, so no material lookup adds warnings and the count can
    // be checked exactly: five counted, three delivered to the sink.
    XMLDef* def = new XMLDef("spark", "bolt.s1", "fx");
    int32_t flip = 1;
    def->AddNode("mFlipY", XMLDef::kBool, &flip)->intDefault = 1;
    def = def->Done();
    EXPECT_EQ(Warnings().size(), 3u);
    EXPECT_EQ(GetLightningWarnings().count, 5);
    EXPECT_TRUE(GetLightningWarnings().skip);
    EXPECT_EQ(flip, 1);
}

TEST_F(LightningDefTest, TexturePathsTakeForwardSlashesAndNestedNamesReachTheirBlock)
{
    // The bare mRange line matches no node, since both range fields are known only by their full
    // dotted names. The first displacement therefore ends at 2.5 rather than 9, and the second
    // keeps its default of 1.
    SparkDef* spark = Spark(Param("mInnerCoreRenderParams.mGradParams.mGradTexture", "TEXTURE", "Shared\\fx\\grad 2.dds") +
                            Param("mDisplacement1.mParams.mRange", "FLOAT", "2.5") + Param("mRange", "FLOAT", "9") +
                            Param("mDisplacement2.mInterpolationType", "INT", "3") +
                            Param("mOuterGlowRenderParams.mChannelParams.mChannelAColorSource", "FLOAT4", "0.5 -1 2 0.25"));
    ASSERT_NE(spark, nullptr);
    const auto& grad = spark->mInnerCoreRenderParams.mGradParams.mGradTexture;
    EXPECT_EQ(grad.path, "Shared/fx/grad 2.dds");
    EXPECT_EQ(grad.changed, 1);
    // The inner and outer blocks have the same member layout, so this shows that the prefix kept
    // the inner texture from spilling into the outer one.
    EXPECT_EQ(spark->mOuterGlowRenderParams.mGradParams.mGradTexture.path,
              "Shared/effects/textures/pcdx/Lightning/Gradient/VFX_Lightning_GradientTestA.dds");
    EXPECT_EQ(spark->mDisplacement1.mParams.mRange, 2.5f);
    EXPECT_EQ(spark->mDisplacement2.mParams.mRange, 1.0f);
    EXPECT_EQ(spark->mDisplacement2.mInterpolationType, 3);
    const auto& a = spark->mOuterGlowRenderParams.mChannelParams.mChannelAColorSource;
    EXPECT_EQ(a[0], 0.5f);
    EXPECT_EQ(a[1], -1.0f);
    EXPECT_EQ(a[2], 2.0f);
    EXPECT_EQ(a[3], 0.25f);
    delete spark;
}

TEST_F(LightningDefTest, TheSchemaNamesNodesByTheirGroupsAndLayers)
{
    XMLDef* def = new XMLDef("spark", "bolt.s1", "fx");
    SparkDef spark;
    spark.BuildXMLDef(*def);
    // The name ending in a dot belongs to a separator, whose own name is empty: joining "a" and ""
    // gives "a.". Nodes inside the outer glow block carry layer 0 and those inside the inner core
    // block layer 1, while the block's own node and everything outside stay at -1.
    const struct {
        const char* fullName;
        int32_t type;
        int32_t layer;
    } nodes[] = {
        {"mEnabled", XMLDef::kBool, -1},
        {"mOuterGlowOverdrive", XMLDef::kFloat, -1},
        {"mOuterGlowRenderParams", XMLDef::kRenderGroup, -1},
        {"mOuterGlowRenderParams.mGlowParams.mGlowTexture", XMLDef::kTexture, 0},
        {"mOuterGlowRenderParams.mGlowParams.", XMLDef::kSeparator, 0},
        {"mInnerCoreRenderParams.mChannelParams.mChannelDMask", XMLDef::kFloat, 1},
        {"mDisplacement2.mParams", XMLDef::kRootGroup, -1},
        {"mDisplacement2.mParams.mRange", XMLDef::kFloat, -1},
        {"mEnergySpeed", XMLDef::kFloat, -1},
    };
    for (const auto& n : nodes) {
        XMLDef::Node* node = def->FindNode(n.fullName);
        ASSERT_NE(node, nullptr) << n.fullName;
        EXPECT_EQ(node->type, n.type) << n.fullName;
        EXPECT_EQ(node->layerIndex, n.layer) << n.fullName;
    }
    EXPECT_EQ(def->FindNode("mEnergySpeed")->material, true);
    EXPECT_EQ(def->FindNode("mAirJumpResistance")->floatRange.minimum, 1.0f);
    EXPECT_EQ(def->FindNode("mSpawnCount")->intRange.maximum, 200);
    // A name starting with a slash adds nothing to the full name, so the root cannot be found by
    // it, though it is the first entry in the list.
    EXPECT_EQ(def->FindNode("/ROOT"), nullptr);
    ASSERT_EQ(def->nodes.size(), 5u);   // /ROOT and the four overdrive values
    EXPECT_EQ(def->nodes[0]->name, "/ROOT");
    delete def;
}

TEST_F(LightningDefTest, AnEffectsSparksStopAtTheFirstMissingFile)
{
    AddFile("fx/storm.s2.xml", Param("mSpawnCount", "INT", "4"));
    // Only s2 exists at this point. The search begins at s1 and gives up there, so the later file
    // is not reached.
    EXPECT_EQ(SparkDef::LoadSparksOf("storm", "fx"), nullptr);

    AddFile("fx/storm.s1.xml", Param("mSpawnCount", "INT", "3"));
    SparkDef* first = SparkDef::LoadSparksOf("storm", "fx");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->mSpawnCount, 3);
    EXPECT_EQ(first->next->mSpawnCount, 4);
    EXPECT_EQ(first->next->next, nullptr);

    // A reload reads the files again and keeps the chain.
    SparkDef* second = first->next;
    // Replaces the catalog bytes only; the loaded spark changes when ReloadSparksOf runs. That
    // call fills the existing objects, so pointers held to them, such as second, stay valid.
    AddFile("fx/storm.s2.xml", Param("mSpawnCount", "INT", "9"));
    SparkDef::ReloadSparksOf(first, "storm", "fx");
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->mSpawnCount, 9);
    // The two sparks are deleted one by one, and first->next is not read after this.
    delete second;
    delete first;

    EXPECT_EQ(SparkDef::LoadNew("nowhere", "fx"), nullptr);
    EXPECT_EQ(SparkDef::LoadNew("nowhere", nullptr), nullptr);
}

TEST_F(LightningDefTest, LongNamesAndUntrustedBytesAreReadWithinTheirBounds)
{
    // A spark name of 600 characters: its material name and its warnings
    // are formatted without a fixed buffer to overrun.
    const std::string longName(600, 'n');
    SparkDef* spark = Spark(Param(longName.c_str(), "FLOAT", "1") + "<parameter name=\"" + longName + "\" value=\"1\"/>\n",
                            longName.c_str());
    ASSERT_NE(spark, nullptr);
    ASSERT_FALSE(Warnings().empty());
    // A message repeating the 600-character name in full could not pass this limit, so the text
    // has to be cut.
    for (const std::string& w : Warnings())
        EXPECT_LT(w.size(), 512u);
    delete spark;

    // Lines longer than the reader's buffer, bytes without a line end, a
    // zero inside the text, quotes that never close.
    std::string bytes = std::string(5000, 'x') + Param("mSpawnCount", "INT", "7");
    bytes += std::string("<parameter name=\"mFlipY\" type=\"BOOL\" value=\"0") + '\0' + "\"/>\n";
    bytes += "<parameter name=\"mTargetType\" type=\"INT\" value=\"2\"/>";   // the last line has no line end
    // The leading newline ends the mTargetType line, which makes this unclosed line the last of
    // the file. Its value is dropped and mEnabled keeps its default of 0. With mTargetType read as
    // 2 instead of the default 1, the test also shows that reading goes on after the embedded
    // zero.
    bytes += "\n<parameter name=\"mEnabled\" type=\"BOOL\" value=\"1";
    AddFile("fx/raw.s1.xml", bytes);
    spark = SparkDef::LoadNew("raw.s1", "fx");
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->mSpawnCount, 7);
    EXPECT_EQ(spark->mTargetType, 2);
    EXPECT_EQ(spark->mEnabled, 0);
    delete spark;
}

TEST(LightningXMLDefTest, NamesJoinAndSeeksCutTheLineInPlace)
{
    const struct {
        const char* parent;
        const char* name;
        const char* full;
    } names[] = {
        {"", "mRange", "mRange"}, {"a.b", "c", "a.b.c"}, {"a", "/GROUP", "a"}, {"", "/ROOT", ""}, {"a", "", "a."},
    };
    for (const auto& n : names)
        EXPECT_EQ(XMLDef::appendName(n.parent, n.name), n.full) << n.parent << " + " << n.name;

    // A writable array, because strseek overwrites the closing quote with a zero and returns a
    // pointer into the line. It then moves the cursor past that quote, so after "T" the cursor
    // rests on the terminating zero. A failed seek leaves the cursor where it was.
    char line[] = "x parameter name=\"n\" type=\"T\"";
    char* cursor = line;
    EXPECT_STREQ(XMLDef::strseek(cursor, "parameter name=\"", '"'), "n");
    char* afterName = cursor;
    EXPECT_EQ(XMLDef::strseek(cursor, "value=\"", '"'), nullptr);
    EXPECT_EQ(cursor, afterName);
    EXPECT_STREQ(XMLDef::strseek(cursor, "type=\"", '"'), "T");
    EXPECT_EQ(*cursor, '\0');
    char open[] = "type=\"never closed";
    cursor = open;
    EXPECT_EQ(XMLDef::strseek(cursor, "type=\"", '"'), nullptr);
    EXPECT_EQ(cursor, open);

    EXPECT_EQ(XMLDef::TypeFromString("FLOAT2_RANGE"), XMLDef::kFloat2Range);
    // Type names are case-sensitive, and an unknown one gives 0 rather than a valid type.
    EXPECT_EQ(XMLDef::TypeFromString("float"), 0);
    EXPECT_STREQ(XMLDef::TypeString(XMLDef::kGroup), "???");
    EXPECT_STREQ(XMLDef::TypeString(XMLDef::kTexture), "TEXTURE");
}

} // namespace
