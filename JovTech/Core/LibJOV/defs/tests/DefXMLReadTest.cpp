/*
 * Checks the reader that turns definition XML into typed blocks, from whole files down to single
 * values and base64 text. Most tests edit one known fixture text in a single place, read it, and
 * compare either the block or the exact message on standard error. A read gives a whole record
 * that the caller deletes, or null with nothing left to free; recoverable value errors give a
 * message and still a record. The later tests go through the asset loader, which also loads the
 * assets a definition names and can be told to stay quiet about files of another form.
 */
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/tests/DefFileFixture.h"

#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace filetest;

// The types are rebuilt for each test, so a test may change a record, for example by giving it a
// conversion routine, without affecting the next.
class DefXMLRead : public ::testing::Test {
protected:
    FileTypes types;

    // Reads text held in memory; the file name serves only the messages. The result is null for a
    // refused file and otherwise belongs to the caller, who passes it to DefinitionDelete. Asset
    // names go to a throwaway list unless the caller wants them.
    Definition* Read(const std::string& text, DefAssetNames* names = nullptr)
    {
        Definition* record = nullptr;
        DefAssetNames local;
        DefXMLReadFile(&record, types.SampleType(), "test.ftsample.xml", names ? names : &local, text.c_str(), text.size(), true);
        return record;
    }

    // Changes the first occurrence only, so edits to repeated text such as "ver=" hit the root
    // element.
    static std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        // Guards against a fixture that has changed: without the searched text a case would not
        // test what it claims. The message comes out before replace throws on the bad position.
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    }

    Sample* Block(Definition* record) { return static_cast<Sample*>(record->mData); }
};

TEST_F(DefXMLRead, FixtureLoadsIntoTheBlockBuiltByHand)
{
    DefAssetNames names;
    Definition* record = Read(kSampleXml, &names);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mType, types.SampleType());
    // The expected block is built without the reader, so a mistake in reading cannot cancel itself
    // out in the comparison.
    Sample* expected = BuildSampleByHand(types);
    std::string where;
    EXPECT_TRUE(BlocksEqual(record->mData, expected, types.SampleType(), &where)) << where;
    ASSERT_EQ(Block(record)->mItemCount, 2u);
    EXPECT_EQ(Block(record)->mItems[1].mType, DefHandle(&types.big));  // the derived type, by its element name
    EXPECT_STREQ(Block(record)->mNote, "shared default");
    // Reading gathers the paths of the assets the definition refers to; the loader tests below
    // rely on that to load them.
    EXPECT_EQ(names.Names().size(), 1u);
    EXPECT_EQ(names.Names().count("Shared/Textures/rock.dds"), 1u);
    // The hand-built block has no record around it, so it is freed as a block, while the read one
    // goes together with its record.
    DefinitionFreeBlock(expected, types.SampleType(), true);
    DefinitionDelete(record);
}

TEST_F(DefXMLRead, BlockVersionsAboveTheTypeFailAndBelowGoThroughTheConversionRoutine)
{
    // The type is at version 2. Version 3 is refused outright, and version 1 is passed to a
    // conversion routine, whose absence refuses it too.
    EXPECT_EQ(Read(Replace(kSampleXml, "ver=\"2\"", "ver=\"3\"")), nullptr);
    EXPECT_EQ(Read(Replace(kSampleXml, "ver=\"2\"", "ver=\"1\"")), nullptr);  // no conversion routine

    // Static because the routine is a plain function pointer: a lambda with captures would not
    // convert to one.
    static std::string seen;
    static int seenVersion;
    types.sample.mXMLConvert = [](void* block, DefTypeHandle, int version, const char* text, DefAssetNames*) {
        seen = text;
        seenVersion = version;
        // The file says 3. Finding 9 afterwards shows that the routine fills the block and the
        // reader does not read the fields over it.
        static_cast<Sample*>(block)->mSpeed = 9.0f;
        return true;
    };
    Definition* record = Read("<Sample ver=\"1\"><speed>3</speed><inner><b>1</b></inner></Sample>");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(seenVersion, 1);
    // The routine receives the whole element, its own tags and nested blocks included, so it can
    // parse the text by itself.
    EXPECT_EQ(seen, "<Sample ver=\"1\"><speed>3</speed><inner><b>1</b></inner></Sample>");
    EXPECT_EQ(Block(record)->mSpeed, 9.0f);
    DefinitionDelete(record);

    // A routine that returns false refuses the file, just as a missing one does.
    types.sample.mXMLConvert = [](void*, DefTypeHandle, int, const char*, DefAssetNames*) { return false; };
    EXPECT_EQ(Read("<Sample ver=\"1\"><speed>3</speed></Sample>"), nullptr);
}

// Each of these is refused, and what was read before the fault is freed
// (the sanitizer build checks for leaks).
TEST_F(DefXMLRead, MalformedFilesAreRefused)
{
    // Each text is the fixture with a local edit, and the check is for refusal alone, not for its
    // reason. The table of damaged files further down pins the wording of messages.
    const std::pair<const char*, std::string> cases[] = {
        {"unknown root attribute", Replace(kSampleXml, "ver=\"2\"", "ver=\"2\" colour=\"red\"")},
        {"attribute other than ver on a nested block", Replace(kSampleXml, "<inner>", "<inner ver=\"0\" x=\"1\">")},
        {"text inside a block", Replace(kSampleXml, "<speed>", "loose text<speed>")},
        {"E then a named item", Replace(kSampleXml, "<E ver=\"0\">", "<Part>")},
        {"first item of another type", Replace(kSampleXml, "<fixed><Float>", "<fixed><Int>")},
        {"fixed array of the wrong size", Replace(kSampleXml, "<Float>3</Float>", "")},
        {"flags with an unknown name", Replace(kSampleXml, "Red|Blue", "Red|Purple")},
        {"root of another type", Replace(Replace(kSampleXml, "<Sample ", "<Part "), "</Sample>", "</Part>")},
        {"tag value without a name", Replace(kSampleXml, "name=\"FTHealth\" num=\"1\"", "num=\"1\"")},
        {"unclosed element", Replace(kSampleXml, "</inner>", "")},
        {"base64 array of texts", Replace(kSampleXml, "<parts count=\"2\">", "<parts base64count=\"1\">AAAAAAAAAAA=")},
        {"negative base64 count", Replace(kSampleXml, "base64count=\"3\"", "base64count=\"-3\"")},
        // A second copy of a field would orphan what the first one allocated.
        {"text field given twice", Replace(kSampleXml, "<label>", "<label>first</label><label>")},
        {"array given twice", Replace(kSampleXml, "<parts count=\"2\">", "<parts><E><name>x</name></E></parts><parts count=\"2\">")},
        {"field given twice in an array item", Replace(kSampleXml, "<name>1</name>", "<name>1</name><name>2</name>")},
        {"project text too long", Replace(kSampleXml, "project=\"demo\"", "project=\"" + std::string(200, 'p') + "\"")},
    };
    for (const auto& [what, text] : cases)
        EXPECT_EQ(Read(text), nullptr) << what;
}

// Lengths rise in steps of 7 from the empty text, so the cuts fall at shifting places inside tags,
// names and values. They stop short of the final closing tag, so the root is unclosed in every
// one.
TEST_F(DefXMLRead, EveryTruncationOfTheFixtureIsRefused)
{
    const std::string full = kSampleXml;
    const size_t end = full.rfind("</Sample>");
    for (size_t n = 0; n < end; n += 7)
        EXPECT_EQ(Read(full.substr(0, n)), nullptr) << n;
}

// Mutated files, each in a block of exactly its length with no terminator
// after it: refused with a line naming the file, or read into a block that
// folds and frees (both walk every text, array and nested block).
TEST_F(DefXMLRead, MutatedFilesAreReadWhollyOrRefusedNamingTheFile)
{
    // Both counts are checked at the end; if the copies all went one way, half of the checks would
    // never have run.
    int read = 0, refused = 0;
    // The copies go to the reader directly, since the Read helper would pass a string with a
    // terminator and hide a read past the end.
    Mutate::Mutator(std::string_view(kSampleXml)).ForEach(3000, [&](const Mutate::Copy& copy) {
        Definition* record = nullptr;
        DefAssetNames names;
        // A capture has to be ended before the next one starts, so it is opened and closed again
        // for each copy.
        testing::internal::CaptureStderr();
        const bool ok = DefXMLReadFile(&record, types.SampleType(), "test.ftsample.xml", &names, reinterpret_cast<const char*>(copy.data()),
            copy.size(), true);
        const std::string message = testing::internal::GetCapturedStderr();
        if (!ok || !record) {
            ++refused;
            EXPECT_EQ(record, nullptr) << copy.what();
            EXPECT_NE(message.find("test.ftsample.xml"), std::string::npos) << copy.what() << ": " << message;
            return;
        }
        ++read;
        std::vector<uint8_t> blob;
        // The result is ignored on purpose: a changed value may not fold, but the walk over the
        // block must survive.
        DefFoldDefinition(record, types.AssetType(), blob);
        DefinitionDelete(record);
    });
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// Each damaged file gives one line on standard error naming the file, the
// line and the field, and the result it gave before: a refused file no
// record, a word where a number belongs the value the number rules give.
TEST_F(DefXMLRead, DamagedFilesSayWhatIsWrongOnceAndKeepTheirResult)
{
    const std::string file = "definition file \"test.ftsample.xml\"";
    const std::string full = kSampleXml;
    // The message is compared with the whole output, so an extra or repeated line also fails.
    // Wrong values are reported and read by fixed rules: "2.5x" gives 2.5, "fast" gives 0, and
    // "true" in a bool gives false because bools are read as numbers. In a vector only the bad
    // part becomes 0. Fields inside others are named by a path such as "inner.b", and the limit
    // for texts is 8190 characters, with 8191 refused.
    struct Case {
        const char* what;
        std::string text;
        std::string message;                 // the whole of standard error
        bool (*check)(const Sample*);        // null: the file is refused
    } const cases[] = {
        {"cut short in a nested block", full.substr(0, full.find("<inner>")) + "<inner><b>1",
         file + " refused at line 22, field \"inner.b\": the text ends before the definition is complete\n", nullptr},
        {"cut short inside a tag", full.substr(0, full.find("</Sample>") + 4),
         file + " refused at line 25: the text ends before the definition is complete\n", nullptr},
        {"empty", "", file + " refused at line 1: the text is empty\n", nullptr},
        {"no element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n",
         file + " refused at line 3: the text holds no element <Sample>\n", nullptr},
        {"text one past the limit", Replace(full, "Hello &amp; bye", std::string(8191, 't')),
         file + " refused at line 12, field \"label\": text longer than 8190 characters\n", nullptr},
        {"text at the limit", Replace(full, "Hello &amp; bye", std::string(8190, 't')), "",
         [](const Sample* s) { return std::strlen(s->mLabel) == 8190; }},
        {"over-long text in an array item", Replace(full, "<name>a</name>", "<name>" + std::string(9000, 'n') + "</name>"),
         file + " refused at line 17, field \"parts.name\": text longer than 8190 characters\n", nullptr},
        {"a word in a float field", Replace(full, "<speed>2.5</speed>", "<speed>fast</speed>"),
         file + " at line 6, field \"speed\": \"fast\" is not a number; read as 0\n", [](const Sample* s) { return s->mSpeed == 0.0f; }},
        {"a number with a tail", Replace(full, "<speed>2.5</speed>", "<speed>2.5x</speed>"),
         file + " at line 6, field \"speed\": \"2.5x\" is not a number; read as 2.5\n", [](const Sample* s) { return s->mSpeed == 2.5f; }},
        {"an unknown bool word", Replace(full, "<on>1</on>", "<on>true</on>"),
         file + " at line 7, field \"on\": \"true\" is not a number; read as false\n", [](const Sample* s) { return s->mOn == 0; }},
        {"a word in a short field", Replace(full, "<short>-7</short>", "<short>-seven</short>"),
         file + " at line 8, field \"short\": \"-seven\" is not an integer; read as 0\n", [](const Sample* s) { return s->mShort == 0; }},
        {"a word in a vector", Replace(full, "<dir>1, 2,3</dir>", "<dir>1, up, 3</dir>"),
         file + " at line 13, field \"dir\": \"up\" is not a number; read as 0\n",
         [](const Sample* s) { return s->mDir[0] == 1.0f && s->mDir[1] == 0.0f && s->mDir[2] == 3.0f; }},
        {"a word in an array item", Replace(full, "<value>0x10</value>", "<value>sixteen</value>"),
         file + " at line 17, field \"parts.value\": \"sixteen\" is not an integer; read as 0\n",
         [](const Sample* s) { return s->mParts[0].mValue == 0; }},
        {"an over-long enumeration name", Replace(full, "<mode>Fast</mode>", "<mode enum=\"" + std::string(300, 'e') + "\">1</mode>"),
         file + " refused at line 4, field \"mode\": an \"enum\" name longer than 254 characters\n", nullptr},
        {"a flag name that is not the field's", Replace(full, "Red|Blue", "Red|Purple"),
         file + " refused at line 5, field \"bits\": \"Red|Purple\" names a flag the field does not have\n", nullptr},
        {"a number with a tail, then a fault", Replace(Replace(full, "<on>1</on>", "<on>1st</on>"), "<Float>3</Float>", ""),
         file + " at line 7, field \"on\": \"1st\" is not a number; read as true\n" + file +
             " refused at line 18, field \"fixed\": 2 items in a fixed array of 3\n",
         nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Definition* record = Read(c.text);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.message) << c.what;
        if (!c.check) {
            EXPECT_EQ(record, nullptr) << c.what;
            // The last error keeps a single line. In the final case a warning comes before the
            // refusal, so only the part from the last mention of the file is expected.
            EXPECT_EQ(std::string(DefXMLLastError()), c.message.substr(c.message.rfind(file))) << c.what;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.what;
        EXPECT_TRUE(c.check(Block(record))) << c.what;
        DefinitionDelete(record);
    }
}

TEST_F(DefXMLRead, FieldNamesMatchCaseSensitivelyAndUnknownOnesAreSkipped)
{
    // Three values tell the outcomes apart: 4 would mean that case was ignored, 6 that the reader
    // went into an unknown element, and 5 is the field itself.
    Definition* record = Read("<Sample ver=\"2\"><Speed>4</Speed><speed>5</speed><other><speed>6</speed></other></Sample>");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Block(record)->mSpeed, 5.0f);
    DefinitionDelete(record);
}

// A tag registered by its CRC alone has no name of its own: an element
// whose name has that CRC, in any spelling the CRC folds together, gives its
// value (a number or a structure), beside tags known by name; an element
// whose CRC names no tag is passed over.
TEST_F(DefXMLRead, AttribMapElementsReachTagsKnownOnlyByTheirCrc)
{
    // Static because registration keeps the pointers, as the lookup below returns the address of
    // this very entry. The entry with a zero CRC ends the list.
    static AttribTagSpec crcOnly[] = {
        {NameCrc("FTSecretCount"), nullptr, DT_INT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("FTSecretPos"), nullptr, DT_VEC3, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup hidden{NameCrc("FTHidden"), "FTHidden", "Hidden", 0, {0, 0, 0, 0}, crcOnly, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&hidden);
    ASSERT_EQ(FindAttribTagSpec(NameCrc("FTSecretCount")), &crcOnly[0]);

    // The same tags are written in all lower and all upper case, and both spellings give the
    // registered CRC. The unknown element stands between them, so skipping it must not lose the
    // one after it.
    Definition* record = Read(Replace(kSampleXml, "<attribs><FTGroup>",
                                      "<attribs><FTHidden><ftsecretcount>7</ftsecretcount><Nobody>1</Nobody>"
                                      "<FTSECRETPOS>4,5,6</FTSECRETPOS></FTHidden><FTGroup>"));
    ASSERT_NE(record, nullptr);
    AttribMap& map = Block(record)->mAttribs;
    EXPECT_EQ(AttribMapGetInt(map, NameCrc("FTSecretCount")), 7);
    const auto* pos = static_cast<const float*>(AttribMapGetDef(map, DT_VEC3, NameCrc("FTSecretPos")));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos[0], 4.0f);
    EXPECT_EQ(pos[2], 6.0f);
    EXPECT_STREQ(AttribMapGetString(map, NameCrc("FTName")), "bob");  // the named group still reads after it
    EXPECT_EQ(map.mCount, 5);  // two hidden tags, the named group's key, name and position; nothing for Nobody
    DefinitionDelete(record);

    // The element is closed under the name the file opened it with.
    EXPECT_EQ(Read(Replace(kSampleXml, "<attribs><FTGroup>",
                           "<attribs><FTHidden><ftsecretcount>7</FTSecretCount></FTHidden><FTGroup>")),
              nullptr);
}

TEST_F(DefXMLRead, VariableArraysReadEitherFormWhateverTheFlag)
{
    for (const uint32_t flags : {0u, uint32_t(DEF_FIELD_BASE64)}) {
        // The index has to be that of the "counts" field, so adding a field before it in the
        // fixture means changing the number here. The flag must make no difference to what can be
        // read.
        types.sampleFields[11].mFieldFlags = flags;
        Definition* plain = Read("<Sample ver=\"2\"><counts><Int>4</Int><Int>0x10</Int></counts></Sample>");
        // The base64 form carries the raw bytes of two ints, with the count given in the
        // attribute. Both forms must give 4 and 16, the plain one writing the second as 0x10.
        Definition* base64 = Read("<Sample ver=\"2\"><counts base64count=\"2\">BAAAABAAAAA=</counts></Sample>");
        ASSERT_NE(plain, nullptr) << flags;
        ASSERT_NE(base64, nullptr) << flags;
        for (Definition* r : {plain, base64}) {
            ASSERT_EQ(Block(r)->mCountsCount, 2u);
            EXPECT_EQ(Block(r)->mCounts[0], 4);
            EXPECT_EQ(Block(r)->mCounts[1], 16);
            DefinitionDelete(r);
        }
    }
}

TEST_F(DefXMLRead, EnumerationAndFlagNames)
{
    // A known name in "enum" wins over the number in the element, so Fast with 3 gives 1, and a
    // number without a name, such as 12, is kept as it is. An unknown mode is tolerated here,
    // while an unknown flag name refuses the whole file, as the table above shows.
    struct Case {
        const char* xml;
        int32_t mode;
        int32_t bits;
    } const cases[] = {
        {"<mode>Nope</mode>", 0, 0},                      // unknown symbol keeps the default
        {"<mode enum=\"Nope\">3</mode>", 3, 0},           // unknown name in "enum": the number
        {"<mode enum=\"Fast\">3</mode>", 1, 0},
        {"<mode>12</mode>", 12, 0},
        {"<mode/>", 0, 0},
        {"<bits>0</bits>", 0, 0},
        {"<bits>6</bits>", 0, 6},
        {"<bits>Green</bits>", 0, 2},
    };
    for (const Case& c : cases) {
        Definition* r = Read(std::string("<Sample ver=\"2\">") + c.xml + "</Sample>");
        ASSERT_NE(r, nullptr) << c.xml;
        EXPECT_EQ(Block(r)->mMode, c.mode) << c.xml;
        EXPECT_EQ(Block(r)->mBits, c.bits) << c.xml;
        DefinitionDelete(r);
    }
}

TEST_F(DefXMLRead, ConvertTextPicksTheDerivedTypeOfTheRootElement)
{
    EXPECT_EQ(ConvertXmlTextToDefinition("", DefHandle(&types.part)), nullptr);
    EXPECT_EQ(ConvertXmlTextToDefinition(nullptr, DefHandle(&types.part)), nullptr);
    // The caller asks for a Part, but the root element names a type derived from it, so the record
    // carries the derived type. Code that uses the result must go by mType and not by the type it
    // asked for.
    Definition* r = ConvertXmlTextToDefinition("<BigPart><name>x</name><extra>2</extra></BigPart>", DefHandle(&types.part));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mType, DefHandle(&types.big));
    EXPECT_EQ(static_cast<BigPart*>(r->mData)->mExtra, 2.0f);
    DefinitionDelete(r);
    // A root that is neither the requested type nor derived from it gives null.
    EXPECT_EQ(ConvertXmlTextToDefinition("<Other/>", DefHandle(&types.part)), nullptr);
}

TEST_F(DefXMLRead, TextEntriesFillTheCallersBuffer)
{
    Part part{};
    // The element name comes from the caller and need not be the type's. Version 9 does not refuse
    // the text here, unlike a version above the type's on the root of a file.
    EXPECT_TRUE(DefXMLReadDefinitionText(&part, DefHandle(&types.part), "Embedded", "<Embedded ver=\"9\"><value>4</value></Embedded>", nullptr));
    EXPECT_EQ(part.mValue, 4);
    // The buffer started with a null name and the text has none, so the empty string is the
    // default filled in by the read.
    EXPECT_STREQ(part.mName, "");
    // A failed read must leave the caller's buffer alone: 77 survives, and no default has replaced
    // it.
    Part untouched{nullptr, 77};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DefXMLReadDefinitionText(&untouched, DefHandle(&types.part), "Embedded", "<Embedded>\ntext</Embedded>", nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "definition text <Embedded> refused at line 2: unexpected text\n");
    EXPECT_EQ(untouched.mValue, 77);
    Part typed{};
    // Attributes on the element are passed over here, where a definition file would be refused for
    // an unknown one.
    EXPECT_TRUE(DefXMLReadTypedValue(&typed, DefHandle(&types.part), "<Part a=\"1\" b=\"2\"><name>n</name></Part>", nullptr));
    EXPECT_STREQ(typed.mName, "n");
    // The value is missing from the text, so the field holds its default of -1 and not the 0 it
    // had before.
    EXPECT_EQ(typed.mValue, -1);
    // Only what the fields own is freed, such as the name's text; the block itself is a local
    // variable.
    DefinitionReleaseFields(&typed, DefHandle(&types.part), true);
}

TEST_F(DefXMLRead, Base64SkipsForeignCharactersAndStopsWhenTheOutputIsFull)
{
    unsigned char out[8] = {};
    // Padding in the middle is skipped like the line break and the "!". Six digits remain, 36
    // bits, which make four whole bytes.
    EXPECT_EQ(DefBase64Decode("AQ\r\nID=!BA", 10, out, sizeof out), 4u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 4);
    unsigned char two[2] = {};
    // The output limit cuts the result at two bytes without an error, so a caller has to compare
    // the returned count with what it expected.
    EXPECT_EQ(DefBase64Decode("AQIDBA==", 8, two, sizeof two), 2u);
    // The given length counts, not the end of the string: three digits are 18 bits, so two bytes
    // come out and the last two bits are dropped.
    EXPECT_EQ(DefBase64Decode("AQIDBA==", 3, out, sizeof out), 2u);
}

TEST_F(DefXMLRead, FilesAreReadFromDiskAndMissingOnesFail)
{
    const std::string path = ::testing::TempDir() + "/deffiles_sample.ftsample.xml";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(path) << kSampleXml;
    Definition* record = nullptr;
    // A null text makes the reader open the path itself.
    ASSERT_TRUE(DefXMLReadFile(&record, types.SampleType(), path.c_str(), nullptr, nullptr, 0, true));
    EXPECT_EQ(Block(record)->mShort, -7);
    DefinitionDelete(record);
    EXPECT_FALSE(DefXMLReadFile(&record, types.SampleType(), (path + ".missing").c_str(), nullptr, nullptr, 0, true));
    // The pointer still held the deleted record before the call, so a failed read has to set it to
    // null and not merely leave it.
    EXPECT_EQ(record, nullptr);
    // A name of 300 characters must fail in both modes of the last argument.
    for (const bool raw : {true, false})
        EXPECT_FALSE(DefXMLReadFile(&record, types.SampleType(), std::string(300, 'a').c_str(), nullptr, nullptr, 0, raw));
}

class DefLoadAssetTest : public CatalogTest {};

// Stands in for a texture loader: it counts its calls and returns a small block of memory without
// looking at the item.
void* MemoryLoad(AssetCatalogItem*, uint32_t)
{
    ++LoadCalls();
    return jov_alloc(16, 16, 14, "test asset", __FILE__, __LINE__);
}

TEST_F(DefLoadAssetTest, LoadsTheAssetsTheDefinitionNamesOnce)
{
    FileTypes types;
    StartCatalog();
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Texture, MemoryLoad);
    // Registers the one path the fixture names, without data, so that loading the definition has
    // something to find and fill.
    AssetCatalogItem* texture = AssetCatalog::AddItem(AssetCatalog::AssetNameCrc("Shared/Textures/rock.dds", false), ASSET_TYPE_TEXTURE, 0,
                                                      "Shared/Textures/rock.dds", nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    std::string text = kSampleXml;
    Definition* first = DefLoadAsset("a.ftsample.xml", types.AssetType(), text.data(), text.size(), false);
    ASSERT_NE(first, nullptr);
    // The texture was loaded as part of loading the definition, with no separate request.
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_NE(texture->mData, nullptr);
    Definition* second = DefLoadAsset("a.ftsample.xml", types.AssetType(), text.data(), text.size(), false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LoadCalls(), 1);  // already loaded: not looked up again
    // Deleting the definitions does not release the texture's data, so the test frees it and
    // clears the item's pointer to it.
    DefinitionDelete(first);
    DefinitionDelete(second);
    AssetCatalog::FreeAssetData(texture->mData);
    texture->mData = nullptr;
    EXPECT_EQ(DefLoadAsset("a.ftsample.xml", 0x1234, text.data(), text.size(), false), nullptr);  // no definition type
}

// A loader that reads files of another form itself tries the definition
// reader quietly: only a file that is no definition of its type is refused
// without a word, damage inside one is reported as always.
TEST_F(DefLoadAssetTest, ATryReadIsQuietOnlyAboutFilesThatAreNoDefinition)
{
    // Four refusals are tried with and without the guard: two files that are no definition of the
    // type, where the guard silences the message, and two that are damaged definitions, where it
    // must not.
    FileTypes types;
    StartCatalog();
    std::vector<uint8_t> folded;
    {
        Definition* source = ConvertXmlTextToDefinition(kSampleXml, types.SampleType());
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(DefFoldDefinition(source, types.AssetType(), folded));
        DefinitionDelete(source);
    }
    // One past the last valid offset, written over the start of an otherwise good image, so the
    // file is still recognized as folded and fails as damaged.
    const uint32_t offsetPastTheEnd = uint32_t(folded.size());
    std::memcpy(folded.data(), &offsetPastTheEnd, 4);  // the block offset
    const std::string other = "<CHORESET><CHOREDATA Name=\"Idle\"/></CHORESET>";
    // The cut falls inside the opening tag of a field. By then the root has shown the file to be a
    // definition of this type, so the guard does not silence the message.
    const std::string cut = std::string(kSampleXml).substr(0, std::string(kSampleXml).find("<short>") + 3);
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t assetType;
        bool quiet;        // nothing said under the guard
        std::string said;  // after the file's name
    } const cases[] = {
        {"another root element", other, types.AssetType(), true, " refused at line 1: the root element is <CHORESET>, not <Sample>\n"},
        {"no definition type", other, 0x1234, true, " refused: asset type 0x00001234 has no definition type\n"},
        {"a definition cut short", cut, types.AssetType(), false,
         " refused at line 8: the text ends before the definition is complete\n"},
        {"a damaged folded image", std::string(folded.begin(), folded.end()), types.AssetType(), false,
         " refused: its folded image is damaged\n"},
    };
    for (const Case& c : cases) {
        for (const bool guarded : {true, false}) {
            // The two rounds use different file names because a refusal repeated straight after
            // itself is not printed again; with one name the second round could be silent for that
            // reason.
            const std::string name = guarded ? "quiet.ftsample.xml" : "loud.ftsample.xml";
            const std::string line = "definition file \"" + name + "\"" + c.said;
            // The loaded data, 16-aligned as the asset loader gives it.
            void* data = jov_alloc(16, c.bytes.size(), 14, "test asset", __FILE__, __LINE__);
            std::memcpy(data, c.bytes.data(), c.bytes.size());
            testing::internal::CaptureStderr();
            Definition* record;
            if (guarded) {
                // The guard works for as long as it is in scope, so the read has to happen inside
                // these braces and the record is declared outside them.
                const DefXMLTryRead quiet;
                record = DefLoadAsset(name.c_str(), c.assetType, data, c.bytes.size(), false);
            } else {
                record = DefLoadAsset(name.c_str(), c.assetType, data, c.bytes.size(), false);
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), guarded && c.quiet ? "" : line) << c.what << (guarded ? ", guarded" : "");
            EXPECT_EQ(record, nullptr) << c.what;
            // The message is kept even when it is not printed, so a loader that tried quietly can
            // still report it later.
            EXPECT_EQ(std::string(DefXMLLastError()), line) << c.what;
            // A refused load leaves the data with the caller, who still has to free it.
            jov_free(data);
        }
    }
}

// The catalog reads a refused asset again after it rescans its packs: the
// same refusal straight after itself is said once, and again after a read
// between.
TEST_F(DefXMLRead, ARefusalRepeatedStraightAwayIsSaidOnce)
{
    const std::string cut = std::string(kSampleXml).substr(0, 300);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read(cut), nullptr);
    EXPECT_EQ(Read(cut), nullptr);
    Definition* good = Read(kSampleXml);
    EXPECT_NE(good, nullptr);
    EXPECT_EQ(Read(cut), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "definition file \"test.ftsample.xml\" refused at line 12: the text ends before the definition is complete\n";
    // Three refusals give two lines: the second is an immediate repeat and stays silent, and the
    // good read between makes the third count as new.
    EXPECT_EQ(said, line + line) << said;
    DefinitionDelete(good);
}

} // namespace
