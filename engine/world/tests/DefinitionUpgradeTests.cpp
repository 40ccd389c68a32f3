// Definitions stored in older versions read through their upgrade readers,
// and the conversion of old marker lists.
#include "engine/world/DefinitionUpgrades.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Fixture for tests that read definition text through the real XML reader. SetUp registers the
// schemas and upgrade readers, Read turns a string into a typed definition, and TearDown deletes
// every record that Read obtained.
class DefinitionUpgradeTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so both calls must bear being repeated within one
    // process.
    void SetUp() override
    {
        WorldTest::RegisterSchemas();
        Morvek::InstallDefinitionUpgradeReaders();
    }
    void TearDown() override
    {
        for (Def::Definition* record : records)
            Def::DefinitionDelete(record);
    }
    // Returns the record's data viewed as T, or null when the reader leaves no record. The cast is
    // unchecked, so typeName has to name the definition type whose data is a T. The pointer
    // belongs to the fixture and is valid only until TearDown.
    template <class T>
    const T* Read(const char* typeName, const std::string& text)
    {
        Def::Definition* record = nullptr;
        Def::DefAssetNames names;
        Def::DefXMLReadFile(&record, Def::DefTypeFromName(typeName), "old.xml", &names, text.c_str(), text.size(), true);
        if (!record)
            return nullptr;
        // Only records that were really made are kept, so TearDown never meets a null here.
        records.push_back(record);
        return static_cast<const T*>(record->mData);
    }
    std::vector<Def::Definition*> records;
};

// Text with no ver attribute takes the old path, where mColor lands in mDiffuse; text marked ver 1
// already uses mDiffuse and must come through unchanged. The components are exact in binary, so
// plain equality is enough.
TEST_F(DefinitionUpgradeTest, AnOldLightsColourReadsAsItsDiffuse)
{
    const auto* old = Read<PointLightDef>("DT_POINTLIGHT", "<PointLightDef><mColor>0.5 0.25 1</mColor></PointLightDef>");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->mDiffuse.x, 0.5f);
    EXPECT_EQ(old->mDiffuse.y, 0.25f);
    const auto* current = Read<PointLightDef>("DT_POINTLIGHT", "<PointLightDef ver=\"1\"><mDiffuse>0 1 0</mDiffuse></PointLightDef>");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->mDiffuse.y, 1.0f);
}

// The old form keeps range and angle directly under Ability. After the read they sit in the nested
// mInitiateCheck, while strName stays where it was.
TEST_F(DefinitionUpgradeTest, AnOldAbilitysRangeMovesIntoItsInitiateCheck)
{
    const auto* ability = Read<Ability>("DT_ABILITY", "<Ability><strName>Slash</strName><fMaxRange>12</fMaxRange>"
                                                      "<fMaxAngle>30</fMaxAngle></Ability>");
    ASSERT_NE(ability, nullptr);
    EXPECT_STREQ(ability->strName, "Slash");
    EXPECT_EQ(ability->mInitiateCheck.fMaxRange, 12.0f);
    EXPECT_EQ(ability->mInitiateCheck.fMaxAngle, 30.0f);
}

// Here ver 1 is the old form, unlike the light above, where ver 1 is current. The old scale acts
// as a half size around the centre: scale 1 2 1 becomes 2 4 2, and y drops by the old half height,
// 0 - 2 = -2. x does not move.
TEST_F(DefinitionUpgradeTest, AnOldPortalStandsAtItsLowerEdgeWithItsFullSize)
{
    const auto* portal = Read<MarkerSpec>("DT_MARKER_SPEC", "<MarkerSpec ver=\"1\"><mPosition>0 0 0</mPosition>"
                                                            "<mOrientation>0 0 0</mOrientation><mScale>1 2 1</mScale>"
                                                            "<mMarkerType enum=\"Portal\">Portal</mMarkerType></MarkerSpec>");
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->mPosition.y, -2.0f);
    EXPECT_EQ(portal->mPosition.x, 0.0f);
    EXPECT_EQ(portal->mScale.x, 2.0f);
    EXPECT_EQ(portal->mScale.y, 4.0f);
    EXPECT_EQ(portal->mScale.z, 2.0f);
}

// Compares exactly, so any rounding on the way through the upgrade shows. Six significant digits
// would turn 100000.375 into 100000 and fail.
TEST_F(DefinitionUpgradeTest, AnOldPortalKeepsEveryDigitOfItsPlace)
{
    struct Case {
        const char* position;
        const char* scale;
        float expectedPosition[3];
        float expectedScale[3];
    };
    // First row: y is 30.25 - 10 = 20.25 and the scale doubles to 1 20 6. The second mixes a tiny
    // negative, an exponent form and large values: y is 100000.5 - 0.125 = 100000.375.
    const Case cases[] = {
        {"1234.5 30.25 -310.75", "0.5 10 3", {1234.5f, 20.25f, -310.75f}, {1.0f, 20.0f, 6.0f}},
        {"-0.000123 100000.5 7", "1e-3 0.125 123456.7", {-0.000123f, 100000.375f, 7.0f},
         {2e-3f, 0.25f, 2 * 123456.7f}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<MarkerSpec ver=\"1\"><mPosition>") + c.position +
                                 "</mPosition><mOrientation>0 0 0</mOrientation><mScale>" + c.scale +
                                 "</mScale><mMarkerType enum=\"Portal\">Portal</mMarkerType></MarkerSpec>";
        const auto* portal = Read<MarkerSpec>("DT_MARKER_SPEC", text.c_str());
        ASSERT_NE(portal, nullptr) << c.position;
        EXPECT_EQ(portal->mPosition.x, c.expectedPosition[0]) << c.position;
        EXPECT_EQ(portal->mPosition.y, c.expectedPosition[1]) << c.position;
        EXPECT_EQ(portal->mPosition.z, c.expectedPosition[2]) << c.position;
        EXPECT_EQ(portal->mScale.x, c.expectedScale[0]) << c.position;
        EXPECT_EQ(portal->mScale.y, c.expectedScale[1]) << c.position;
        EXPECT_EQ(portal->mScale.z, c.expectedScale[2]) << c.position;
    }
}

// An old marker set: one "E" item per marker, its kind in its type's text and
// its fields inside the kind's element of the marker attribute group.
std::string OldSet(const std::string& items)
{
    return "<MarkerSet><mpMarkers count=\"1\">" + items + "</mpMarkers></MarkerSet>";
}

// Writes the kind both as the enum attribute and as the element's text. Both arguments go in
// unescaped, and the tag count stays 1 however many E elements tags holds.
std::string OldItem(const char* type, const std::string& tags)
{
    return std::string("<E ver=\"2\"><mMarkerName>m</mMarkerName><mMarkerType enum=\"") + type + "\">" + type +
           "</mMarkerType><mMarkerAttribs><mTagValues count=\"1\">" + tags + "</mTagValues></mMarkerAttribs></E>";
}

// Works on text alone, without reading the result back. A known kind becomes its own element with
// its fields carried over, and an unrecognised kind still converts, falling back to a MarkerSpec.
TEST_F(DefinitionUpgradeTest, OldMarkersBecomeTheirKindsDefinitions)
{
    std::string volume = OldSet(OldItem("Volume", "<E><tag name=\"volume\"><mType>Box</mType></tag></E>"));
    ASSERT_TRUE(Morvek::ConvertMarkerSetText(volume, "MarkerSet"));
    EXPECT_NE(volume.find("<VolumeDef ver=\"1\">"), std::string::npos) << volume;
    EXPECT_NE(volume.find("<mType>Box</mType>"), std::string::npos) << volume;
    EXPECT_EQ(volume.find("ATTRIB_GROUP_MARKER"), std::string::npos) << volume;

    std::string spline = OldSet(OldItem("Spline", "<E><tag name=\"spline\"><mpEventPoints3/></tag></E>"));
    ASSERT_TRUE(Morvek::ConvertMarkerSetText(spline, "MarkerSet"));
    // The tag is left unclosed in the search so that an empty element or one with attributes also
    // matches.
    EXPECT_NE(spline.find("<mSplineEventPoints"), std::string::npos) << spline;

    std::string unknown = OldSet(OldItem("Something Else", "<E><tag name=\"x\"><a>1</a></tag></E>"));
    ASSERT_TRUE(Morvek::ConvertMarkerSetText(unknown, "MarkerSet"));
    EXPECT_NE(unknown.find("<MarkerSpec>"), std::string::npos) << unknown;
}

// A refused conversion must leave the caller's string as it was, and the reader given the same set
// must produce no record. Markup that is never closed is refused too.
TEST_F(DefinitionUpgradeTest, AnItemWithTwoTagValuesFailsAndItsSetIsNotRead)
{
    const std::string twoTags = OldItem("Volume", "<E><tag name=\"volume\"/></E><E><tag name=\"other\"/></E>");
    std::string text = OldSet(twoTags);
    const std::string before = text;
    EXPECT_FALSE(Morvek::ConvertMarkerSetText(text, "MarkerSet"));
    EXPECT_EQ(text, before);
    EXPECT_EQ(Read<MarkerSet>("DT_MARKER_SET", OldSet(twoTags)), nullptr);
    std::string broken = "<MarkerSet><mpMarkers>";
    EXPECT_FALSE(Morvek::ConvertMarkerSetText(broken, "MarkerSet"));
}

// Text and its terminating zero, the zero the last byte before a page nobody
// may read: the XML library is not instrumented, so only the page shows a
// read past the end.
class TextBeforeAGuardPage {
public:
    explicit TextBeforeAGuardPage(std::string_view text)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Enough whole pages for the text and its zero, plus one for the guard. With 4096-byte
        // pages, 10 characters take 2 pages and 4096 characters take 3, because the zero spills
        // into a second page.
        mLength = ((text.size() + page) / page + 1) * page;
        void* mapped = mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mapped, MAP_FAILED);
        mBase = static_cast<char*>(mapped);
        char* guard = mBase + mLength - page;
        EXPECT_EQ(mprotect(guard, page, PROT_NONE), 0);
        // Counts back from the guard, so the text usually starts in mid-page: 10 characters start
        // 11 bytes before it, and the zero fills the last readable byte.
        char* start = guard - text.size() - 1;
        std::memcpy(start, text.data(), text.size());
        start[text.size()] = '\0';
        mText = std::string_view(start, text.size());
    }
    ~TextBeforeAGuardPage() { munmap(mBase, mLength); }
    // A copy would unmap the same pages a second time and leave the other object's view dangling.
    TextBeforeAGuardPage(const TextBeforeAGuardPage&) = delete;
    TextBeforeAGuardPage& operator=(const TextBeforeAGuardPage&) = delete;
    std::string_view Text() const { return mText; }

private:
    char* mBase = nullptr;
    size_t mLength = 0;
    // Points into the mapping and leaves out the terminating zero; it must not outlive this
    // object.
    std::string_view mText;
};

// Text that ends inside a multi-byte character once a declaration or a
// byte-order mark has the parser reading UTF-8.
TEST(MarkerSetConversion, TextEndingInsideACharacterIsReadWithinItsBytes)
{
    const std::string rows[] = {
        "<?xml><r>\xD9",
        "<?xml version=\"1.0\"?><MarkerSet>\xF0\x9F",
        "\xEF\xBB\xBF<MarkerSet><mpMarkers>\xE2",
        "<?xml?><MarkerSet/><r>\xC3",
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(testing::PrintToString(text));
        const TextBeforeAGuardPage placed(text);
        // A marker value: on failure the output string must not be written at all.
        std::string converted = "untouched";
        EXPECT_FALSE(Morvek::ConvertMarkerSetText(placed.Text(), "MarkerSet", converted));
        EXPECT_EQ(converted, "untouched");
        std::string inPlace = text;
        EXPECT_FALSE(Morvek::ConvertMarkerSetText(inPlace, "MarkerSet"));
        EXPECT_EQ(inPlace, text);
    }
}

// The successful path also runs against the guard page, and both overloads must give identical
// text.
TEST(MarkerSetConversion, AViewAndTheTextInPlaceConvertAlike)
{
    const std::string old = OldSet(OldItem("Volume", "<E><tag name=\"volume\"><mType>Box</mType></tag></E>"));
    const TextBeforeAGuardPage placed(old);
    std::string converted;
    ASSERT_TRUE(Morvek::ConvertMarkerSetText(placed.Text(), "MarkerSet", converted));
    std::string inPlace = old;
    ASSERT_TRUE(Morvek::ConvertMarkerSetText(inPlace, "MarkerSet"));
    EXPECT_EQ(converted, inPlace);
    EXPECT_NE(converted.find("<VolumeDef ver=\"1\">"), std::string::npos) << converted;
}

// The edits build on one string, so their order matters. Removing an absent element changes
// nothing, the ensured element goes directly after the given tag, and the copy takes y with both
// its tags while the original stays in place.
TEST(DefinitionTextEdits, ElementsAreRemovedEnsuredAndCopiedByTheirFirstTags)
{
    std::string t = "<A><x>1</x><y>2</y></A>";
    Morvek::RemoveElement(t, "x");
    EXPECT_EQ(t, "<A><y>2</y></A>");
    Morvek::RemoveElement(t, "z");
    EXPECT_EQ(t, "<A><y>2</y></A>");
    Morvek::EnsureElementAfter(t, "<A>", "<g>", "</g>");
    EXPECT_EQ(t, "<A>\n<g>\n\t</g><y>2</y></A>");
    Morvek::CopyElementAfter(t, "<g>", "<y>", "</y>");
    EXPECT_EQ(t, "<A>\n<g><y>2</y>\n\t</g><y>2</y></A>");
}

} // namespace
