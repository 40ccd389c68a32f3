// Cinematic EDLs: attribute binding, the reader of ".edl.xml" and
// ".block.xml" assets, the registry's queries and the trigger hook.

#include "engine/base/GameComp.h"
#include "engine/world/CinematicCaching.h"
#include "engine/world/CinematicTrigger.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/MarkerCreators.h"
#include "engine/entity/RenFind.h"
#include "engine/world/EdlInfo.h"
#include "engine/world/EdlLoader.h"
#include "engine/world/EdlRegistry.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "engine/root/AssetHandlers.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "fx/effects/EffectSystems.h"
#include "game/player/PlayerManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Morvek::EdlInfo;
using Morvek::EdlLoader;
using Morvek::EdlRegistry;
using namespace Morvek;

namespace {

// Passes alternating names and values to BindXmlAttributes. That call gets a bare pointer and no
// count, so the null pushed at the end is what marks the end of the list. An odd number of strings
// would put the terminator where a value belongs.
void Bind(Morvek::EdlAttributeList& record, std::initializer_list<const char*> pairs)
{
    std::vector<const char*> list(pairs);
    list.push_back(nullptr);
    Morvek::EdlAttributeList::BindXmlAttributes(list.data(), &record);
}

// One record takes every kind of value at once, so a pair that is misread shows up in the fields
// after it. The later records check that attributes which are not given leave their defaults
// standing.
TEST(EdlBinding, ValuesParseByTheirFieldTypes)
{
    EdlInfo::Anim anim;
    // Names match without regard to case, as "NAME" fills name, and both the "mIsPlayer" and the
    // plain "enable" spelling are accepted. The unknown "nosuch" is skipped together with its
    // value, so "start" after it still binds.
    Bind(anim, {"mIsPlayer", "true", "mRestoreAfter", "0", "enable", "7", "position", "1,2,3", "orientation", "4 5 6",
                "NAME", "a-name-longer-than-thirty-one-characters", "nosuch", "9", "start", "2.5"});
    EXPECT_FALSE(anim.isPlayer);  // "true" is not a number: stored files rely on it reading 0
    EXPECT_FALSE(anim.restoreAfter);
    // Flags are read as numbers and any non-zero value counts as set: 7 gives true, while "0"
    // above gives false.
    EXPECT_TRUE(anim.enable);
    EXPECT_EQ(anim.position.v[0], 1.0f);
    EXPECT_EQ(anim.position.v[2], 3.0f);
    EXPECT_EQ(anim.orientation.v[0], 4.0f);  // blanks instead of commas: only the first component
    EXPECT_EQ(anim.orientation.v[1], 0.0f);
    // The name field keeps 31 characters and a terminator, so the 40 characters given are cut to
    // "a-name-longer-than-thirty-one-c" and not rejected.
    EXPECT_EQ(std::string(anim.name), std::string("a-name-longer-than-thirty-one-characters").substr(0, 31));
    EXPECT_EQ(anim.start, 2.5f);

    EdlInfo::Camera camera;
    Bind(camera, {"start", "5", "fov", "45"});
    EXPECT_EQ(camera.start, 5.0f);
    EXPECT_EQ(camera.fov, 45.0f);

    // Only x is given. Width and height must then stay at their default of 1 and not drop to 0.
    EdlInfo::Card card;
    Bind(card, {"x", "0.25"});
    EXPECT_EQ(card.w, 1.0f);
    EXPECT_EQ(card.h, 1.0f);

    EdlInfo::Light light;
    // Three numbers are bound to a four-component colour. Only the listed components are written,
    // so the default of -1 in the last one survives.
    Bind(light, {"mEffectColor", "0.5,0.25,1"});
    EXPECT_EQ(light.effectColor.v[1], 0.25f);
    EXPECT_EQ(light.effectColor.v[3], -1.0f);  // the fourth component is left alone
    EXPECT_EQ(light.shadowAlpha, 0.6f);
}

TEST(EdlBinding, FileNameGivesTheName)
{
    // A bound file name and the cinematic name that must come out of it.
    struct Case { const char* fileName; const char* name; };
    // The name is the file name without its directories and without a closing ".edl.xml" in either
    // case. A plain ".xml" is not that suffix and stays, and the last row is cut to the 31
    // characters the field holds.
    const Case cases[] = {
        {"Cine/Intro/Opening.edl.xml", "Opening"},
        {"Opening.EDL.XML", "Opening"},
        {"Cine/NoSuffix.xml", "NoSuffix.xml"},
        {"Cine/an-extremely-long-cinematic-file-name.edl.xml", "an-extremely-long-cinematic-fil"},
    };
    for (const Case& c : cases) {
        EdlInfo edl;
        // The explicit name comes before the file name here, and the one derived from the file
        // name replaces it.
        Bind(edl, {"name", "ignored", "filename", c.fileName, "ver", "2"});
        EXPECT_STREQ(edl.name, c.name) << c.fileName;
        EXPECT_STREQ(edl.fileName, c.fileName);
        EXPECT_EQ(edl.version, 2.0f);
    }
}

// EdlTrimText returns the number of characters it stored. Zero means the text was blank and the
// field was not written, so a value that is already there, such as one from an attribute, is kept.
TEST(EdlBinding, TrimTextLeavesBlankTextAlone)
{
    char field[8] = "old";
    EXPECT_EQ(Morvek::EdlTrimText(field, sizeof field, " \t\n ", 4), 0u);
    EXPECT_STREQ(field, "old");
    // Of the 15 characters passed, 10 remain after trimming. The 8-byte field takes 7 of them and
    // the terminator, and the result is the stored length 7, not the trimmed length 10.
    EXPECT_EQ(Morvek::EdlTrimText(field, sizeof field, "\n  abcdefghij  ", 15), 7u);
    EXPECT_STREQ(field, "abcdefg");
}

// --- the reader and the registry -------------------------------------------------

const char* const kEdlText = R"(<?xml version="1.0"?>
<edl filename="Cine/Intro/Opening.edl.xml" ver="3" cameraIn="1" aiOn="1">
  <requires name="set"> Markers/Opening.set </requires>
  <track name="Main">
    <tag name="First" start="1" in="0" out="4">
      <block start="2" name="renamed">
        <tag type="anim" name="hero" animation="walk">
          <key time="0">0,1,0</key>
          <seps type="pos"><channel value="1"><sep T0="0" V0="1"/><sep T0="1" V0="2"/></channel></seps>
        </tag>
        <tag type="camera" name="camA" start="3" fov="50">
          <key time="0.5"> 1,2,3 </key>
        </tag>
        <tag type="group" name="grp">
          <key time="1">7,8,9</key>
          <seps type="rot"><channel value="0"/><channel value="2"/></seps>
        </tag>
        <tag type="light" name="lamp" mIntensity="2"/>
        <tag type="events" name="evs"><event start="1.5"> door_open </event></tag>
        <tag type="audio" name="music"> theme </tag>
        <tag type="mystery"/>
        <definition name="open"><McGuffinNodeDef><mNodeType>1</mNodeType></McGuffinNodeDef></definition>
      </block>
      <tag type="anim"/>
    </tag>
    <tag name="Second" start="10">Cine/Blocks/Shared.block.xml</tag>
  </track>
  <TRACK name="Side">
    <tag name="Third" start="0"><block><tag type="camera" name="camB" start="5"/></block></tag>
  </TRACK>
  <curve owner="Main|First">
    <key time="2">4,5,6</key>
    <seps type="scl"><channel><sep T1="3"/></channel></seps>
  </curve>
</edl>
)";

// The file that the tag "Second" of the text above includes. Its start of 11 differs from the
// tag's 10, and its name from the tag's, so the test can tell which side wins for each attribute.
const char* const kBlockText = R"(<block start="11" name="ignored">
  <tag type="card" name="title">Cards/Title</tag>
  <tag type="subtitle" mSubtitleID="x"> SUB_01 </tag>
</block>
)";

// Fixture for tests that load cinematics from a real pack. The registry is one object for the
// whole process, so it is emptied both before and after each test. A test calls Start, or
// StartHost when it needs no EDL, before it touches assets or Lua.
class EdlLoadTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        EdlRegistry::Instance().ClearAll();
    }
    void TearDown() override
    {
        EdlRegistry::Instance().ClearAll();
        // The player test, the component hooks and the player manager are process-wide as well.
        // Left in place, they would act on the trigger messages of later tests.
        EdlRegistry::Instance().SetLocalPlayerTest(nullptr);
        ResetGameCompHooks();
        // A test that needs a player manager allocates it and leaves it to this delete. Where none
        // was made the pointer is null and the delete does nothing.
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        ScriptHostTest::TearDown();
    }

    // A global pack of the EDL and block assets, the host started on it with the scripts.
    void Start(const std::vector<std::pair<std::string, std::string>>& edls,
               const std::vector<std::pair<std::string, std::string>>& blocks = {},
               const std::vector<Script>& scripts = {}, const std::vector<LevelPackAsset>& others = {})
    {
        // A small script is packed whatever the test asks for, so the pack is never empty and
        // always holds a script asset.
        std::vector<LevelPackAsset> assets = {Asset("Shared/Scripts/testpack.lua", ASSET_TYPE_SCRIPT, "-- test pack")};
        assets.insert(assets.end(), others.begin(), others.end());
        for (const auto& [path, text] : edls)
            assets.push_back(Asset(path, ASSET_TYPE_CINE_EDL, text));
        for (const auto& [path, text] : blocks)
            assets.push_back(Asset(path, ASSET_TYPE_CINE_BLOCK, text));
        for (const auto& [name, source] : scripts)
            assets.push_back(Asset("Shared/Scripts/" + name + ".lua", ASSET_TYPE_SCRIPT, source));
        // The order matters from here on: the pack file must exist and the cinematic callbacks
        // must be set before the pack is opened.
        WritePack("gp", assets);
        StartCatalog();
        AssetCatalog::SetLoadCallback(AssetCallbackSlot::Cinematic, RawLoad);
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Cinematic, RawUnload);
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on without a Lua host, so the first failure reported is the one to look at.
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
        // Lines traced while the pack was opened are dropped, so that TraceHas matches only what
        // happens from here on. The sink is set before Init, which lets it catch what Init logs
        // too.
        TraceLines().clear();
        MorvekLua::SetLogSink(CaptureTrace);
        MorvekLua::SetScriptErrorIndicator(&mErrorFlag, &mErrorTime);
        MorvekLua::Init();
    }

    static EdlRegistry& Reg() { return EdlRegistry::Instance(); }
};

// Loads the large sample and checks it through the registry's queries. Their arguments run from
// the outside in: cinematic, track, block, clip, then key or channel, with the clip kind last.
TEST_F(EdlLoadTest, ReadsTracksBlocksClipsAndIncludedBlock)
{
    Start({{"Cine/Intro/Opening.edl.xml", kEdlText}}, {{"Cine/Blocks/Shared.block.xml", kBlockText}});
    const int edl = EdlLoader::Instance().LoadCinematic("Cine/Intro/Opening.edl.xml");
    // Indices are handed out from 0, and SetUp emptied the registry, so the first load must give
    // 0.
    ASSERT_EQ(edl, 0);
    const EdlInfo* info = Reg().GetEdl(edl);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Opening");
    EXPECT_EQ(info->cameraIn, 1);
    EXPECT_TRUE(info->aiOn);
    ASSERT_EQ(Reg().GetRequiresCount(edl), 1);
    // The blanks around the element's text are trimmed. With them the asset name would not match.
    EXPECT_STREQ(Reg().GetRequires(edl, 0)->asset, "Markers/Opening.set");

    ASSERT_EQ(Reg().GetTrackCount(edl), 2);
    ASSERT_EQ(Reg().GetBlockCount(edl, 0), 2);
    const EdlInfo::Block* first = Reg().GetBlock(edl, 0, 0);
    EXPECT_STREQ(first->name, "First");  // "block" keeps the tag's name
    // The tag says start 1 and the block inside it says 2: the inner start wins. The out time of 4
    // is given only on the tag and is kept.
    EXPECT_EQ(first->start, 2.0f);
    EXPECT_EQ(first->out, 4.0f);
    EXPECT_EQ(Reg().GetClipCountOfKind(edl, 0, 0, EdlInfo::kAnim), 1);  // the bare tag under the block tag adds none

    // Keys: a camera takes (1, 2, 3) from its text; the group's key is dropped.
    ASSERT_EQ(Reg().GetClipKeyCount(edl, 0, 0, 0, EdlInfo::kCamera), 1);
    // Clips are numbered within their kind. "camA" is the second clip in the file, but it is
    // camera 0.
    const EdlInfo::KeyValue* camKey = Reg().GetClipKey(edl, 0, 0, 0, 0, EdlInfo::kCamera);
    EXPECT_EQ(camKey->time, 0.5f);
    EXPECT_EQ(camKey->value.v[0], 1.0f);
    EXPECT_EQ(camKey->value.v[1], 2.0f);
    EXPECT_EQ(camKey->value.v[2], 3.0f);
    EXPECT_EQ(Reg().GetClipCountOfKind(edl, 0, 0, EdlInfo::kXform), 1);
    // The group clip itself exists and its seps are kept, so only its key is missing. A kind
    // without keys, such as audio below, answers 0 in the same way.
    EXPECT_EQ(Reg().GetClipKeyCount(edl, 0, 0, 0, EdlInfo::kXform), 0);
    EXPECT_EQ(Reg().GetClipKeyCount(edl, 0, 0, 0, EdlInfo::kAudio), 0);
    EXPECT_EQ(Reg().GetClipKey(edl, 0, 0, 0, 0, EdlInfo::kAnim)->value.v[1], 1.0f);

    // Seps and channels.
    EXPECT_EQ(Reg().GetClipSepChannelCount(edl, 0, 0, 0, "pos", EdlInfo::kAnim), 1);
    EXPECT_EQ(Reg().GetClipSepCount(edl, 0, 0, 0, "pos", 0, EdlInfo::kAnim), 2);
    EXPECT_EQ(Reg().GetClipSep(edl, 0, 0, 0, "pos", 0, 1, EdlInfo::kAnim)->v0, 2.0f);
    EXPECT_EQ(Reg().GetClipSepChannelCount(edl, 0, 0, 0, "POS", EdlInfo::kAnim), 0);  // types compare exactly
    // Channels count even when they hold no sep: the group lists two empty ones.
    EXPECT_EQ(Reg().GetClipSepChannelCount(edl, 0, 0, 0, "rot", EdlInfo::kXform), 2);
    EXPECT_EQ(Reg().GetClipSepChannelCount(edl, 0, 0, 0, "rot", EdlInfo::kAudio), 0);
    // A channel index past the end gives a count of 0, so callers need no range check of their
    // own.
    EXPECT_EQ(Reg().GetClipSepCount(edl, 0, 0, 0, "pos", 5, EdlInfo::kAnim), 0);

    // Light, events, audio text; the unknown clip type added nothing.
    EXPECT_EQ(static_cast<EdlInfo::Light*>(Reg().GetClipOfKind(edl, 0, 0, 0, EdlInfo::kLight))->intensity, 2.0f);
    ASSERT_EQ(Reg().GetEventCount(edl, 0, 0, 0, EdlInfo::kEventSet), 1);
    EXPECT_STREQ(Reg().GetEvent(edl, 0, 0, 0, 0, EdlInfo::kEventSet)->event, "door_open");
    EXPECT_EQ(Reg().GetEventCount(edl, 0, 0, 0, EdlInfo::kCamera), 0);
    EXPECT_STREQ(static_cast<EdlInfo::Audio*>(Reg().GetClipOfKind(edl, 0, 0, 0, EdlInfo::kAudio))->audio, "theme");
    // Definitions are stored on the block under their name attribute, which is the key that
    // TriggerEvent is given.
    EXPECT_EQ(first->definitions.count("open"), 1u);

    // The curve "Main|First" is linked to the first block only.
    EXPECT_EQ(first->curveIndex, 0);
    EXPECT_EQ(Reg().GetBlockKeyCount(edl, 0, 0), 1);
    EXPECT_EQ(Reg().GetBlockKey(edl, 0, 0, 0)->value.v[2], 6.0f);
    EXPECT_EQ(Reg().GetBlockSep(edl, 0, 0, "scl", 0, 0)->t1, 3.0f);
    // A block without a curve has no keys, and the sep lookup gives null for it.
    EXPECT_EQ(Reg().GetBlockKeyCount(edl, 0, 1), 0);
    EXPECT_EQ(Reg().FindBlockSepCurve(edl, 0, 1, "scl"), nullptr);

    // The included block: its clips, its start; the tag's name stays.
    const EdlInfo::Block* second = Reg().GetBlock(edl, 0, 1);
    EXPECT_STREQ(second->name, "Second");
    // As with an inline block, the start in the block file replaces the tag's: 11, not 10.
    EXPECT_EQ(second->start, 11.0f);
    ASSERT_EQ(second->cards.size(), 1u);
    EXPECT_STREQ(second->cards[0].image, "Cards/Title");
    ASSERT_EQ(second->subtitles.size(), 1u);
    EXPECT_STREQ(second->subtitles[0].subtitleId, "SUB_01");

    // Capital element names; the first camera by absolute start (block 2 + 3 = 5, 0 + 5 = 5: the later wins).
    EXPECT_EQ(Reg().GetClipCountOfKind(edl, 1, 0, EdlInfo::kCamera), 1);
    // Start times are compared after the block's start is added to the clip's own, across all
    // tracks. Comparing the clips' own starts would pick "camA" with 3 over "camB" with 5.
    ASSERT_NE(Reg().GetFirstCamera(edl), nullptr);
    EXPECT_STREQ(Reg().GetFirstCamera(edl)->name, "camB");

    // Tolerant queries.
    EXPECT_EQ(Reg().GetBlock(edl, 0, -1), nullptr);
    // 9 is not a clip kind. Unknown kinds, like indices out of range, give null or 0.
    EXPECT_EQ(Reg().GetClipOfKind(edl, 0, 0, 0, 9), nullptr);
    EXPECT_EQ(Reg().GetClipKey(edl, 0, 0, 0, 1, EdlInfo::kCamera), nullptr);
    EXPECT_EQ(Reg().GetTrackCount(7), 0);
    EXPECT_EQ(Reg().GetFirstCamera(7), nullptr);
}

// FindEdl accepts the full path, the file name alone or the bare name, all without regard to case,
// and returns -1 when nothing matches.
TEST_F(EdlLoadTest, FindsByFileNameBaseNameAndStemAndClearsAll)
{
    Start({{"Cine/Intro/Opening.edl.xml", "<edl/>"}, {"Cine/Other.edl.xml", "<edl/>"}});
    ASSERT_EQ(EdlLoader::Instance().LoadCinematic("Cine/Intro/Opening.edl.xml"), 0);
    ASSERT_EQ(EdlLoader::Instance().LoadCinematic("Cine/Other.edl.xml"), 1);
    for (const char* name : {"Cine/Intro/Opening.edl.xml", "Opening.edl.xml", "Opening", "OPENING", "cine/intro/opening.EDL.xml"})
        EXPECT_EQ(Reg().FindEdl(name), 0) << name;
    EXPECT_EQ(Reg().FindEdl("other"), 1);
    // The whole name has to match. The beginning of a name or a directory from the path finds
    // nothing.
    EXPECT_EQ(Reg().FindEdl("Open"), -1);
    EXPECT_EQ(Reg().FindEdl("Intro"), -1);

    Reg().cinematicLevel = true;
    Reg().currentEdl = 1;
    // Clearing drops the cinematics and resets the current index, which would otherwise point at
    // an entry that is gone. The level flag is not part of that reset.
    Reg().ClearAll();
    EXPECT_EQ(Reg().GetEdlCount(), 0);
    EXPECT_EQ(Reg().currentEdl, -1);
    EXPECT_TRUE(Reg().cinematicLevel);
    // ClearAll in TearDown keeps this flag, so it has to be put back by hand or it would stay set
    // for later tests.
    Reg().cinematicLevel = false;
}

// The loader returns -1 only for an asset it cannot find. A damaged file still gives a valid
// index, and its fault can be seen only in the trace and in what is absent.
TEST_F(EdlLoadTest, DamagedFilesKeepWhatWasReadAndLogWithFileAndLine)
{
    // Definitions re-serialised into about 2,600 and 4,300 characters.
    auto items = [](int count) {
        // Each item is 85 characters long: 70 letters and 15 for the tags. Fifty of them make
        // 4,250 and thirty make 2,550, one on each side of the 3,071 limit.
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "<mItem>" + std::string(70, 'a') + "</mItem>";
        return text;
    };
    // Four definitions in one block: too long, short enough, without a name, and with another root
    // element. Only "fits" may be kept.
    const std::string longDefinition =
        "<edl><track><tag name=\"b\"><block><definition name=\"big\"><McGuffinNodeDef>" + items(50) +
        "</McGuffinNodeDef></definition>"
        "<definition name=\"fits\"><McGuffinNodeDef>" + items(30) + "</McGuffinNodeDef></definition>"
        "<definition><McGuffinNodeDef/></definition>"
        "<definition name=\"notnode\"><Other/></definition></block></tag></track></edl>";
    Start({
        {"Cine/Unknown.edl.xml", "<edl>\n<track name=\"A\"><tag name=\"b\"/></track>\n<bogus/>\n"
                                 "<track name=\"B\"/><curve owner=\"A|b\"/></edl>"},
        {"Cine/Broken.edl.xml", "<edl><track name=\"A\"><tag name=\"b\">\n<block><tag type=\"camera\"></block>"},
        {"Cine/Misplaced.edl.xml", "<edl><key/><track><event/><tag><block><tag type=\"group\"><channel/><sep/>"
                                   "</tag></block></tag></track><track><track/></track></edl>"},
        {"Cine/Defs.edl.xml", longDefinition},
        {"Cine/Truncated.edl.xml", "<edl><track name=\"x"},
    });

    // An unknown element stops the rest: no later track, no curve link; logged with file and line.
    const int unknown = EdlLoader::Instance().LoadCinematic("Cine/Unknown.edl.xml");
    ASSERT_GE(unknown, 0);
    EXPECT_EQ(Reg().GetTrackCount(unknown), 1);
    // The curve's owner "A|b" does exist, so -1 shows that the curve after the unknown element was
    // never reached.
    EXPECT_EQ(Reg().GetBlock(unknown, 0, 0)->curveIndex, -1);
    EXPECT_TRUE(TraceHas("Unknown tag 'bogus' in Cine/Unknown.edl.xml, line 3")) << (TraceLines().empty() ? "" : TraceLines()[0]);

    // A syntax error keeps what was read and registers the EDL.
    TraceLines().clear();
    const int broken = EdlLoader::Instance().LoadCinematic("Cine/Broken.edl.xml");
    ASSERT_GE(broken, 0);
    // The camera's own closing tag never comes, and the clip is counted all the same.
    EXPECT_EQ(Reg().GetClipCountOfKind(broken, 0, 0, EdlInfo::kCamera), 1);
    EXPECT_TRUE(TraceHas("at line 2 of Cine/Broken.edl.xml"));

    // Misplaced elements add nothing and never crash.
    const int misplaced = EdlLoader::Instance().LoadCinematic("Cine/Misplaced.edl.xml");
    ASSERT_GE(misplaced, 0);
    // The first two tracks stand directly in the cinematic. The third is nested in the second, so
    // it is logged and not added.
    EXPECT_EQ(Reg().GetTrackCount(misplaced), 2);
    EXPECT_EQ(Reg().GetClipSepChannelCount(misplaced, 0, 0, 0, "", EdlInfo::kXform), 0);
    EXPECT_TRUE(TraceHas("Event not inside EventSet tags"));
    EXPECT_TRUE(TraceHas("Track not inside edl tags"));

    // A definition is kept only when it reads as a named node definition; one past
    // 3,071 characters is cut and so not kept.
    TraceLines().clear();
    const int defs = EdlLoader::Instance().LoadCinematic("Cine/Defs.edl.xml");
    ASSERT_GE(defs, 0);
    const auto& definitions = Reg().GetBlock(defs, 0, 0)->definitions;
    EXPECT_EQ(definitions.size(), 1u);
    EXPECT_EQ(definitions.count("fits"), 1u);
    EXPECT_TRUE(TraceHas("Definition that does not read as a McGuffinNodeDef 'big'"));
    EXPECT_TRUE(TraceHas("Definition without a name"));

    // Unknown asset: nothing added.
    const int count = Reg().GetEdlCount();
    EXPECT_EQ(EdlLoader::Instance().LoadCinematic("Cine/Missing.edl.xml"), -1);
    EXPECT_EQ(Reg().GetEdlCount(), count);
    // The text ends in the middle of an attribute value. Even then the cinematic is registered and
    // gets an index.
    EXPECT_GE(EdlLoader::Instance().LoadCinematic("Cine/Truncated.edl.xml"), 0);
}

// A block's trigger node that starts an effect has the effect preloaded as
// the cinematic loads; other nodes preload nothing.
TEST_F(EdlLoadTest, ATriggerNodeThatStartsAnEffectPreloadsIt)
{
    WorldTest::RegisterSchemas();
    // The schemas are read once per process, but each fixture starts the asset
    // registry afresh: the effect type is pointed at its definition again, or
    // the effects would only load when this test runs first.
    const DEF_ASSET* effectType = FindDefAsset(uint32_t(ASSET_TYPE_VISUALFX));
    if (!effectType || effectType->mDefType == 0)
        SetBuiltinAssetDefinitionType(uint32_t(ASSET_TYPE_VISUALFX), Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
    // Builds the XML of one node: its type, the function it names and a single string literal as
    // parameter, which holds the effect's name.
    auto node = [](int type, const char* function, const char* effect) {
        return std::string("<McGuffinNodeDef><mNodeType>") + std::to_string(type) +
               "</mNodeType><mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE><mcguffin_node_type_block><mFuncName>" +
               function + "</mFuncName><mFuncParams count=\"1\"><E><mLiteral><mLiteralAttribs>"
                          "<ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE><mcguffin_literal_type_string>" +
               effect +
               "</mcguffin_literal_type_string></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs></mLiteral></E>"
               "</mFuncParams></mcguffin_node_type_block></ATTRIB_GROUP_MCGUFFIN_NODE_TYPE></mTypeAttribs>"
               "</McGuffinNodeDef>";
    };
    // What a node looks like and whether loading it should prepare its effect. The first field
    // serves only as the failure message.
    struct Case {
        const char* what;
        int type;
        const char* function;
        bool preloaded;
    };
    // Two functions count, by their exact spelling, and only on a node of type 1. The last row has
    // the right function name and fails on the type alone.
    const Case cases[] = {
        {"VfxTrigger", 1, "VfxTrigger", true},
        {"VfxTriggerAt", 1, "VfxTriggerAt", true},
        {"the name's case counts", 1, "vfxtrigger", false},
        {"another function", 1, "PlaySound", false},
        {"not a trigger node", 0, "VfxTrigger", false},
    };
    std::vector<std::pair<std::string, std::string>> edls;
    std::vector<LevelPackAsset> effects;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string effect = "Shared/Effects/spark" + std::to_string(i);
        // The node names the effect without an extension, while the asset is packed as ".vfx". The
        // loader has to bridge the two, and the key checked below is built from the full asset
        // name.
        edls.push_back({"Cine/Fx" + std::to_string(i) + ".edl.xml",
                        "<edl><track><tag name=\"b\"><block><definition name=\"fire\">" +
                            node(cases[i].type, cases[i].function, effect.c_str()) +
                            "</definition></block></tag></track></edl>"});
        const Def::DEF_MAP* assets = Def::DefGetType(Def::DefTypeFromName("DT_VISUALFX_ASSETS"));
        // The root element of the effect file must be the definition's own name. The type name
        // stands in when the definition is not found or has no name.
        const std::string root = assets && assets->mDefinitionName ? assets->mDefinitionName : "DT_VISUALFX_ASSETS";
        effects.push_back(Asset(effect + ".vfx", ASSET_TYPE_VISUALFX, "<" + root + "/>"));
    }
    Start(edls, {}, {}, effects);
    // The effects are read as definitions, as the engine reads them.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Definition, MorvekLoadDefinitionAsset);
    // Start installed callbacks for the cinematic slot only. These are set after the pack is open
    // but before the first load below, which is when the effects are needed.
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Definition, MorvekUnloadDefinitionAsset);
    // The effect manager is shared, so entries left from elsewhere are removed first. Otherwise a
    // count of 1 would not prove that this load prepared the effect.
    GetVisualEffectMgr()->prepared.clear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int edl = EdlLoader::Instance().LoadCinematic(("Cine/Fx" + std::to_string(i) + ".edl.xml").c_str());
        ASSERT_GE(edl, 0) << c.what;
        // The definition is kept in all the cases. They differ only in whether the effect is
        // prepared.
        EXPECT_EQ(Reg().GetBlock(edl, 0, 0)->definitions.count("fire"), 1u) << c.what;
        const uint32_t key = NameCrc(("Shared/Effects/spark" + std::to_string(i) + ".vfx").c_str());
        EXPECT_EQ(GetVisualEffectMgr()->prepared.count(key), c.preloaded ? 1u : 0u) << c.what;
    }
    GetVisualEffectMgr()->prepared.clear();
}

// TriggerEvent looks up the block's definition by the event's name and runs its node. It returns
// true only when a block function really ran.
TEST_F(EdlLoadTest, ABlocksEventRunsItsVisualScriptBlockOnceByItsExactName)
{
    WorldTest::RegisterSchemas();
    // The callback is a lambda without captures, so the counter has to be static for it to be
    // reached. The assignment below is needed because a static is initialised only once, even when
    // the test is repeated in one process.
    static int pings = 0;
    pings = 0;
    // Static, so the table stays valid for as long as the library built from it is installed,
    // beyond the local library object.
    static const McGuffinBlockEntry kBlocks[] = {
        {"Ping", "Ping", [](int, McGuffinScriptSlot&, McGuffinValue*, McGuffinValue&) { ++pings; }, "", 0, "", "", ""},
    };
    McGuffinLibrary library;
    library.blocks = kBlocks;
    McGuffinSystem::InstallLibrary(library);
    const std::string node = "<McGuffinNodeDef><mNodeType>Block</mNodeType><mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>"
                             "<mcguffin_node_type_block><mFuncName>Ping</mFuncName></mcguffin_node_type_block>"
                             "</ATTRIB_GROUP_MCGUFFIN_NODE_TYPE></mTypeAttribs></McGuffinNodeDef>";
    // This node has the block type but no function to call. It still reads as a definition and is
    // stored, so the failure comes when it is triggered, not when it is loaded.
    const std::string notBlock = "<McGuffinNodeDef><mNodeType>Block</mNodeType></McGuffinNodeDef>";
    Start({{"Cine/Events.edl.xml", "<edl><track><tag name=\"b\"><block><definition name=\"door_open\">" + node +
                                       "</definition><definition name=\"empty\">" + notBlock +
                                       "</definition></block></tag></track></edl>"}});
    const int edl = EdlLoader::Instance().LoadCinematic("Cine/Events.edl.xml");
    ASSERT_GE(edl, 0);
    const EdlInfo::Block* block = Reg().GetBlock(edl, 0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(EdlLoader::TriggerEvent(*block, "door_open")) << "no visual-script system runs";
    McGuffinSystem runtime;
    // The global now points at a local object. Only EXPECTs follow until it is cleared, since an
    // ASSERT that failed in between would leave the test with the pointer dangling.
    gpMcGuffinSystem = &runtime;
    EXPECT_TRUE(EdlLoader::TriggerEvent(*block, "door_open"));
    EXPECT_EQ(pings, 1);
    // Event names are compared whole and with their case, unlike the names given to FindEdl.
    EXPECT_FALSE(EdlLoader::TriggerEvent(*block, "DOOR_OPEN"));
    EXPECT_FALSE(EdlLoader::TriggerEvent(*block, "door"));
    EXPECT_FALSE(EdlLoader::TriggerEvent(*block, "empty")) << "a node that is no block runs nothing";
    EXPECT_EQ(pings, 1);
    runtime.Reset();
    gpMcGuffinSystem = nullptr;
    // An empty library takes the place of the one with "Ping", so later tests do not see its
    // blocks.
    McGuffinSystem::InstallLibrary(McGuffinLibrary{});
}

TEST_F(EdlLoadTest, BlockIncludesAreBoundedInDepth)
{
    Start({{"Cine/Recursive.edl.xml", "<edl><track><tag name=\"r\">Cine/Loop.block.xml</tag></track></edl>"}},
          {{"Cine/Loop.block.xml", "<edl><track name=\"loop\"><tag name=\"again\">Cine/Loop.block.xml</tag>"
                                   "</track></edl>"}});
    // A block asset may open tracks of its own, so one that names itself would include itself forever.
    const int edl = EdlLoader::Instance().LoadCinematic("Cine/Recursive.edl.xml");
    ASSERT_GE(edl, 0);
    // The first bound shows that the include was followed at all. The second allows the file's own
    // track and one more for each level up to kMaxIncludeDepth.
    EXPECT_GT(Reg().GetTrackCount(edl), 1);
    EXPECT_LE(Reg().GetTrackCount(edl), 1 + EdlLoader::kMaxIncludeDepth);
}

// --- the trigger hook ---------------------------------------------------------------

const char* const kEdlScript = R"(
edl = edl or {}
runs = {}
function edl.RunEdl(name) runs[#runs + 1] = name end
)";

// Stands in for the local player check: entity 7 is the player and every other id is not.
bool IsPlayer(Morvek::RenID id) { return id == 7; }

// Trigger messages are sent straight to the registry, and the script function records the file
// names it is asked to run. Nothing is really played, so the test sets the play counts itself.
TEST_F(EdlLoadTest, LocalPlayerEnteringATriggerRunsTheEdlByMode)
{
    Start({{"Cine/A.edl.xml", "<edl/>"}, {"Cine/B.edl.xml", "<edl/>"}, {"Cine/x\") os.exit() --.edl.xml", "<edl/>"}});
    // RunEdl must be defined before the first message, as the messages below are counted through
    // it.
    ASSERT_TRUE(Run(kEdlScript));
    Reg().SetLocalPlayerTest(IsPlayer);
    const uint32_t inside = NameCrc("inside"), outside = NameCrc("outside");
    const int a = EdlLoader::Instance().LoadCinematic("Cine/A.edl.xml");
    const int b = EdlLoader::Instance().LoadCinematic("Cine/B.edl.xml");
    const int evil = EdlLoader::Instance().LoadCinematic("Cine/x\") os.exit() --.edl.xml");
    ASSERT_GE(evil, 0);
    // The entities are entered directly, without names to resolve.
    Reg().GetEdl(a)->triggerEntities = {100};
    Reg().GetEdl(b)->triggerEntities = {100, 200};  // shares 100 with A: A, the lower index, counts
    Reg().GetEdl(evil)->triggerEntities = {300};

    // Mode 1: runs until it has played once.
    Reg().GetEdl(a)->triggerMode = 1;
    // The arguments are the message, the trigger entity and the entity that crossed it. Only
    // "inside" from the player may start a cinematic.
    Reg().OnTriggerMessage(inside, 100, 8);    // not the player
    Reg().OnTriggerMessage(outside, 100, 7);   // leaving
    EXPECT_EQ(Eval("#runs"), "0");
    Reg().OnTriggerMessage(inside, 100, 7);
    Reg().OnTriggerMessage(inside, 100, 7);    // still playing: the script side is asked again
    EXPECT_EQ(Eval("#runs"), "2");
    EXPECT_EQ(Eval("runs[1]"), "Cine/A.edl.xml");
    // With a play count of 1 mode 1 is used up, so the next entry adds no run.
    Reg().GetEdl(a)->playCount = 1;
    Reg().OnTriggerMessage(inside, 100, 7);
    EXPECT_EQ(Eval("#runs"), "2");

    // Mode 2 with a count of 3.
    EdlInfo* edlB = Reg().GetEdl(b);
    edlB->triggerMode = 2;
    edlB->triggerCount = 3;
    // The play count is 0, 1 and 2 on the first three entries, which run, and 3 and 4 on the last
    // two, which do not. With the two runs of A that makes five.
    for (int play = 0; play < 5; ++play) {
        Reg().OnTriggerMessage(inside, 200, 7);
        ++edlB->playCount;
    }
    EXPECT_EQ(Eval("#runs"), "5");
    EXPECT_EQ(Eval("runs[5]"), "Cine/B.edl.xml");

    // A file name is handed over as a string, never run as source.
    Reg().OnTriggerMessage(inside, 300, 7);
    EXPECT_EQ(Eval("runs[6]"), "Cine/x\") os.exit() --.edl.xml");
}

// Goes through the installed hook where the test above calls the registry directly. No player test
// is set here, so telling the player from others rests on what the installation provides and on
// the player manager.
TEST_F(EdlLoadTest, TheInstalledHookStartsTheLocalPlayersCinematic)
{
    Start({{"Cine/Gate.edl.xml", "<edl/>"}});
    ASSERT_TRUE(Run(kEdlScript));
    const int edl = EdlLoader::Instance().LoadCinematic("Cine/Gate.edl.xml");
    ASSERT_GE(edl, 0);
    Reg().GetEdl(edl)->triggerEntities = {40};
    gpPlayerManager = new PlayerManager;
    // Entity 41 gets a player component and 43 gets none. Both then enter the same trigger, 40.
    gpPlayerManager->GetOrCreateComp(41, 0);
    InstallCinematicTriggerHook();
    const auto hook = GetGameCompHooks().volumeTrigger;
    ASSERT_NE(hook, nullptr);
    hook(NameCrc("inside"), 40, 43);   // an entity without a player component
    EXPECT_EQ(Eval("#runs"), "0");
    hook(NameCrc("inside"), 40, 41);
    EXPECT_EQ(Eval("runs[1]"), "Cine/Gate.edl.xml");
}

// Both messages must keep their type and group through a copy, and they must push no fields to
// scripts.
TEST_F(EdlLoadTest, CinematicMessagesCarryTheirTypeAndGiveScriptsNoFields)
{
    StartHost({});
    const MsgNotifyCinematicStarted started;
    const MsgNotifyCinematicEnded ended;
    EXPECT_EQ(started.nameCrc, NameCrc("MsgNotifyCinematicStarted"));
    EXPECT_EQ(ended.nameCrc, NameCrc("MsgNotifyCinematicEnded"));
    EXPECT_EQ(MorvekLua::FindMessageNameCrc("MsgNotifyCinematicEnded"), ended.nameCrc);
    // The casts give both pointers the base type, as the list needs a single element type.
    for (const GameMessage* message : {static_cast<const GameMessage*>(&started), static_cast<const GameMessage*>(&ended)}) {
        // Clone returns a new object that belongs to the caller, hence the delete at the end of
        // the loop.
        GameMessage* copy = message->Clone();
        EXPECT_EQ(copy->nameCrc, message->nameCrc);
        EXPECT_EQ(copy->groupCrc, MessageGroupCrc(MessageGroup::Cinematics));
        lua_State* L = MorvekLua::GetState();
        lua_newtable(L);
        copy->PushToLua(L, lua_gettop(L));
        // A nil key asks lua_next for the first entry. On an empty table it removes the key and
        // pushes nothing, so only the table is left and a single pop balances the stack.
        lua_pushnil(L);
        EXPECT_EQ(lua_next(L, -2), 0);  // the table stays empty
        lua_pop(L, 1);
        delete copy;
    }
}

// --- caching at world load -----------------------------------------------------------

const char* const kEngineScript = R"(
edl = edl or {}
cached = {}
function edl.CacheAssets(name) cached[#cached + 1] = name end
)";

// Adds an entity table to the loading fixture, so that trigger names can be resolved to entities.
class CinematicCachingTest : public EdlLoadTest {
protected:
    void SetUp() override
    {
        EdlLoadTest::SetUp();
        RenInitTable(false);
    }
    void TearDown() override
    {
        // Entities go before the table that holds them, and both before the base fixture takes
        // down the script host.
        RenDestroyAll(false);
        RenDisposeTable();
        ResetMarkerCreators();
        EdlLoadTest::TearDown();
    }
    void StartWithGate(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        // The file's cameraIn of 1 differs from the 2 in the definition below, so a test can see
        // that the world's setting replaces the file's.
        std::vector<std::pair<std::string, std::string>> edls = {{"Cine/Gate.edl.xml", "<edl cameraIn=\"1\"/>"}};
        edls.insert(edls.end(), extra.begin(), extra.end());
        Start(edls, {}, {{"cinematicEDLEngine", kEngineScript}});
    }
    // A cinematic of the gate EDL with the trigger names and the trigger mode.
    static CinematicDef Cinematic(std::vector<char*>& names, int32_t mode)
    {
        CinematicDef c{};
        c.mEdlAsset = AssetCatalog::AssetNameCrc("Cine/Gate.edl.xml", false);
        c.mCameraIn = 2;
        c.mTimeIn = 1.5f;
        c.mCameraOut = 1;
        c.mTimeOut = 0.25f;
        c.mAIOn = 1;
        c.mSkippableMode = 1;
        c.mTriggerMode = mode;
        // The count has a meaning only in mode 2, where three plays are allowed. The other modes
        // get 0.
        c.mCanTriggerXTimes = mode == 2 ? 3 : 0;
        c.mUseCineInputMap = 0;
        c.mHidePlayerChars = 1;
        c.mIsRootXform = 1;
        c.mTriggeredByCount = uint32_t(names.size());
        // The definition only borrows the caller's array. The vector must outlive it and must not
        // grow after this call.
        c.mTriggeredBy = names.data();
        return c;
    }
};

TEST_F(CinematicCachingTest, AWorldCinematicLoadsItsEdlAndNamesItsTriggersFromTheTop)
{
    StartWithGate();
    char door[] = "door", gate[] = "gate";
    std::vector<char*> names = {door, gate};
    const CinematicDef cinematic = Cinematic(names, 1);
    // No transform and an empty path are passed. The trigger names therefore start at the top as
    // "/door" and "/gate", and the root position and orientation stay zero.
    CacheCinematicEdl(&cinematic, nullptr, nullptr, 0, "", "");

    // The engine script caches by base name, handed over as a string.
    EXPECT_EQ(Eval("#cached"), "1");
    // Caching gets the file name without its directories, whereas the trigger hook hands RunEdl
    // the whole path.
    EXPECT_EQ(Eval("cached[1]"), "Gate.edl.xml");
    const int index = Reg().FindEdl("Gate");
    ASSERT_GE(index, 0);
    const EdlInfo* edl = Reg().GetEdl(index);
    EXPECT_EQ(edl->triggerNames, (std::vector<std::string>{"/door", "/gate"}));
    // The file says 1 and the world's definition says 2, so the settings are applied after the
    // file is read.
    EXPECT_EQ(edl->cameraIn, 2);
    EXPECT_EQ(edl->cameraTimeIn, 1.5f);
    EXPECT_EQ(edl->cameraOut, 1);
    EXPECT_EQ(edl->cameraTimeOut, 0.25f);
    EXPECT_TRUE(edl->aiOn);
    EXPECT_EQ(edl->skippableMode, 1);
    EXPECT_EQ(edl->triggerMode, 1);
    EXPECT_FALSE(edl->useCinematicInputMap);
    EXPECT_TRUE(edl->hidePlayerCharacters);
    EXPECT_TRUE(edl->isRootTransform);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(edl->rootPosition.v[i], 0.0f);
        EXPECT_EQ(edl->rootOrientation.v[i], 0.0f);
    }

    // After population the names find their entities; one that names nothing is skipped.
    const RenID doorId = RenCreateInPath("door", "")->renID;
    ResolveCinematicTriggers();
    // The second call must not add the door again: the list is expected to hold it once. "/gate"
    // has no entity and leaves no gap or null id.
    ResolveCinematicTriggers();
    EXPECT_EQ(Reg().GetEdl(index)->triggerEntities, std::vector<RenID>{doorId});
}

// Both markers name the same asset, so they share one registry entry: its settings are overwritten
// while its trigger names add up.
TEST_F(CinematicCachingTest, AnEdlOfTwoMarkersTakesTheLaterSettingsAndBothTriggers)
{
    StartWithGate();
    InstallMarkerCreators();
    char a[] = "lever", b[] = "plate";
    std::vector<char*> first = {a}, second = {b};
    const CinematicDef once = Cinematic(first, 1), thrice = Cinematic(second, 2);
    MarkerCall call;
    call.name = "cine";
    call.path = "Level/North";
    call.block = &once;
    call.world.position = VintraMath::Vec4(1, 2, 3);
    // The creator is fetched through the table that InstallMarkerCreators filled. The same call
    // object is then reused, so whatever is not set again, such as the name, carries over.
    GetMarkerCreators().cinematic(call);
    call.path = "Level/South";
    call.block = &thrice;
    call.world.position = VintraMath::Vec4(4, 5, 6);
    // Sine and cosine of 45 degrees, half of the 90 degree turn, as a quaternion holds the half
    // angle.
    const float half = 0.70710678f;
    call.world.rotation = VintraMath::Quat(0, half, 0, half);  // 90 degrees about the vertical
    GetMarkerCreators().cinematic(call);

    ASSERT_EQ(Reg().GetEdlCount(), 1);
    const EdlInfo* edl = Reg().GetEdl(0);
    // Names are prefixed with the path of the marker they came from, not with the marker's own
    // name "cine".
    EXPECT_EQ(edl->triggerNames, (std::vector<std::string>{"Level/North/lever", "Level/South/plate"}));
    EXPECT_EQ(edl->triggerMode, 2);
    EXPECT_EQ(edl->triggerCount, 3);
    EXPECT_EQ(edl->rootPosition.v[0], 4.0f);
    EXPECT_EQ(edl->rootPosition.v[2], 6.0f);
    float euler[4] = {};
    // The expected angles come from the same conversion, so this loop proves only that the
    // marker's rotation was taken. The sum below checks the size of the turn: a quarter turn in
    // radians, on whichever axis it falls.
    VintraMath::QuatToEuler_UA(euler, call.world.rotation);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(edl->rootOrientation.v[i], euler[i]);
    EXPECT_NEAR(std::fabs(euler[0]) + std::fabs(euler[1]) + std::fabs(euler[2]), 1.5707963f, 1e-4f);

    const RenID lever = RenCreateInPath("lever", "Level/North")->renID;
    const RenID plate = RenCreateInPath("plate", "Level/South")->renID;
    ResolveCinematicTriggers();
    // The entities keep the order of the trigger names, and each is found under its own marker's
    // path.
    EXPECT_EQ(Reg().GetEdl(0)->triggerEntities, (std::vector<RenID>{lever, plate}));
}

// A null definition, an asset of 0 and an unknown asset must each end without an entry in the
// registry and without a call to the script.
TEST_F(CinematicCachingTest, ACinematicWithoutALoadableEdlCachesNothing)
{
    StartWithGate({{"Cine/Broken.edl.xml", "<edl><track><clip"}});
    char name[] = "door";
    std::vector<char*> names = {name};
    // The copies share the array of trigger names and differ only in the asset set below.
    CinematicDef none = Cinematic(names, 0), missing = none, broken = none;
    none.mEdlAsset = 0;
    missing.mEdlAsset = AssetCatalog::AssetNameCrc("Cine/Missing.edl.xml", false);
    broken.mEdlAsset = AssetCatalog::AssetNameCrc("Cine/Broken.edl.xml", false);
    CacheCinematicEdl(nullptr, nullptr, nullptr, 0, "", "");
    CacheCinematicEdl(&none, nullptr, nullptr, 0, "", "");
    CacheCinematicEdl(&missing, nullptr, nullptr, 0, "", "");
    EXPECT_EQ(Reg().GetEdlCount(), 0);
    EXPECT_EQ(Eval("#cached"), "0");
    // A damaged file keeps what was read and takes its settings.
    CacheCinematicEdl(&broken, nullptr, nullptr, 0, "", "");
    // Exactly one entry exists after the four calls, which shows that the three before it left
    // nothing behind.
    ASSERT_EQ(Reg().GetEdlCount(), 1);
    EXPECT_EQ(Reg().GetEdl(0)->triggerNames, std::vector<std::string>{"/door"});
}

}  // namespace
