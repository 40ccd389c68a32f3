/*
 * Follows chore-set text on its way to typed game events and blocks. One group of tests hands
 * name/value pairs straight to the event factory and reads the def block of the event that comes
 * back; the other writes a whole chore set as text, parses it with the game's reader and looks at
 * the finished blocks. Both rest on one fixture that registers schemas, callbacks and the event
 * factory, and swaps a hook in the global services. Those services are shared by the whole
 * process, so they are saved and put back around each test.
 */
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "animation/gamelayer/GameChoreSetParser.h"

#include "animation/core/tests/ChoreSetTestSupport.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
namespace W = ChoreSetWrite;

using Attrs = std::vector<const char*>;

// The schemas and callbacks the game's events need, undone at the end.
class GameEventSchemas : public ChoreSetTest::ChoreSetFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the game's registrations sit
        // inside its lifetime.
        ChoreSetFixture::SetUp();
        RegisterSchemaGameAnim();
        RegisterSchemaMcGuffin();
        RegisterGameAnimationDefCallbacks();
        // Create below makes a factory of its own and does not go through this registration.
        Animation::BlockEventFactoryRegistry::Instance().Register(new GameBlockEventFactory, 1);
        // Copied before the hook is replaced, so TearDown can undo both the hook and any function
        // table a test installs.
        mServices = GetGameAnimServices();
        // The hook captures nothing, which is why the keys go to a static list and not to a member
        // of the fixture.
        GetGameAnimServices().preloadLiteralAsset = [](uint32_t key) { Preloaded().push_back(key); };
        // The static list survives from test to test; without this, keys preloaded by an earlier
        // test would show up in a later comparison.
        Preloaded().clear();
    }
    void TearDown() override
    {
        GetGameAnimServices() = mServices;
        Animation::BlockEventFactoryRegistry::Instance().Clear();
        ChoreSetFixture::TearDown();
    }
    static std::vector<uint32_t>& Preloaded()
    {
        static std::vector<uint32_t> keys;
        return keys;
    }
    // The factory's event for the name/value pairs (a null pair is added).
    static std::unique_ptr<Animation::BlockEvent> Create(Attrs attributes)
    {
        // Two nulls keep the array in pairs: even an empty list then holds a null name with a null
        // value, which ends the reading.
        attributes.push_back(nullptr);
        attributes.push_back(nullptr);
        GameBlockEventFactory factory;
        return std::unique_ptr<Animation::BlockEvent>(factory.Create(attributes.data(), "EVENT", 1));
    }
    static McGuffinBlockDef const* NodeCall(GameMcGuffinEvent const& event)
    {
        DefRAnimGameMcGuffinEvent const* d = event.EventBlock();
        // Anything but exactly one node yields null, which callers must check before they use the
        // call.
        if (d->mNodeDefCount != 1)
            return nullptr;
        auto const* node = static_cast<McGuffinNodeDef const*>(d->mNodeDef[0].mBlock);
        EXPECT_EQ(node->mNodeType, 1);
        // The call is not a plain field of the node; it sits in the node's attribute map under the
        // crc of its name.
        return static_cast<McGuffinBlockDef const*>(
            Def::AttribMapGetDef(node->mTypeAttribs, 0, NameCrc("mcguffin_node_type_block")));
    }
    static Def::AttribMap const& Literal(McGuffinBlockDef const& call, int i)
    {
        // The map holds the value under a tag that depends on the literal's type, so the caller
        // has to ask with the matching tag.
        return call.mFuncParams[i].mLiteral.mLiteralAttribs;
    }

    GameAnimServices mServices;
};

using GameBlockEventFactoryTest = GameEventSchemas;

TEST_F(GameBlockEventFactoryTest, TheTypeChoosesClassAndKindWithoutCase)
{
    struct Case {
        const char* type;
        Animation::AnimTypeInfo const* cls;   // null: no event
        uint32_t kind;
    };
    // RUMBLE1 shows that the whole name must match and not just its start. The class does not
    // follow from the prefix: ClothStateAccelMultiplier gives a cloth param event, while the two
    // other ClothState names give cloth state events.
    const Case cases[] = {
        {"rumble", &GameAnimTypes::GameRumbleEvent, kEventRumble},
        {"RUMBLE1", nullptr, 0},
        {"AUD", &GameAnimTypes::GameAudioEvent, kEventAudio},
        {"audio", &GameAnimTypes::GameAudioEvent, kEventAudio},
        {"CUE", &GameAnimTypes::GameBlockEvent, kEventCue},
        {"Attach", &GameAnimTypes::GameAttachEvent, kEventAttach},
        {"set", &GameAnimTypes::GameBlockEvent, kEventSet},
        {"Clear", &GameAnimTypes::GameBlockEvent, kEventClear},
        {"WindowBegin", &GameAnimTypes::GameWindowEvent, kEventWindowBegin},
        {"WindowEnd", &GameAnimTypes::GameWindowEvent, kEventWindowEnd},
        {"ClothStateAccelMultiplier", &GameAnimTypes::GameClothParamEvent, kEventClothStateAccelMultiplier},
        {"ClothStateSelfCollision", &GameAnimTypes::GameClothStateEvent, kEventClothStateSelfCollision},
        {"ClothStateBodyRepulsion", &GameAnimTypes::GameClothStateEvent, kEventClothStateBodyRepulsion},
        {"ClothParamBindingTweakValue", &GameAnimTypes::GameClothParamEvent, kEventClothParamBindingTweakValue},
        {"FadeIn", nullptr, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Animation::BlockEvent> event = Create({"Type", c.type});
        if (!c.cls) {
            EXPECT_EQ(event, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(event, nullptr) << c.type;
        // Ids are compared for the exact class first; the IsOfType checks after it hold for
        // derived classes too and so could not tell the classes apart.
        EXPECT_EQ(event->GetTypeId(), c.cls->Id()) << c.type;
        EXPECT_TRUE(event->IsOfType(GameAnimTypes::GameBlockEvent)) << c.type;
        EXPECT_TRUE(event->IsOfType(Animation::AnimTypes::BlockEvent)) << c.type;
        EXPECT_EQ(AsGameBlockEvent(event.get())->GetKind(), c.kind) << c.type;
    }
    EXPECT_EQ(Create({"Data", "1"}), nullptr) << "no Type";
    EXPECT_EQ(Create({}), nullptr);
}

TEST_F(GameBlockEventFactoryTest, DataIsACueNameACrcOrANumberByKind)
{
    // Audio keeps the text itself as the cue name and leaves the numeric data at 0; the types in
    // the loop below keep only the crc of the same text.
    auto audio = Create({"Type", "AUD", "Data", "Foo"});
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(GameAudioEvent::Cast(audio.get())->EventBlock()->mCueName, "Foo");
    EXPECT_EQ(GameAudioEvent::Cast(audio.get())->EventBlock()->mData, 0);

    for (const char* type : {"CUE", "Set", "Clear", "WindowBegin", "WindowEnd"}) {
        auto event = Create({"Type", type, "Data", "Foo"});
        ASSERT_NE(event, nullptr) << type;
        EXPECT_EQ(uint32_t(AsGameBlockEvent(event.get())->GetData()), NameCrc("Foo")) << type;
    }
    // Here Data is read as a number, so "1" gives 1 and not the crc of the text. Lower-case
    // attribute names are accepted.
    auto rumble = Create({"Type", "RUMBLE", "Data", "1", "motor", "2", "peak", "0.5", "timepeaked", "0.25"});
    ASSERT_NE(rumble, nullptr);
    DefRAnimGameRumbleEvent const* r = GameRumbleEvent::Cast(rumble.get())->EventBlock();
    EXPECT_EQ(r->mData, 1);
    EXPECT_EQ(r->mMotor, 2);
    EXPECT_FLOAT_EQ(r->mPeakIntensity, 0.5f);
    EXPECT_FLOAT_EQ(r->mTimePeaked, 0.25f);
}

TEST_F(GameBlockEventFactoryTest, ValueReadsByTheEventsClassAndIsIgnoredElsewhere)
{
    // The same text "0.5" is read by the field it lands in: the cloth state event stores an
    // integer and gets 0, the param and window events store a float and get 0.5.
    auto state = Create({"Type", "ClothStateSelfCollision", "value", "0.5", "Target", "Cape"});
    auto param = Create({"Type", "ClothParamBindingTweakValue", "VALUE", "0.5", "TimeToValue", "3"});
    auto window = Create({"Type", "WindowBegin", "value", "0.5"});
    // Neither value nor motor has a place in an audio event; they are passed over and the event is
    // still made.
    auto audio = Create({"Type", "AUD", "value", "0.5", "motor", "3"});
    ASSERT_TRUE(state && param && window && audio);
    EXPECT_EQ(GameClothStateEvent::Cast(state.get())->EventBlock()->mValue, 0);
    EXPECT_EQ(uint32_t(GameClothStateEvent::Cast(state.get())->EventBlock()->mTarget), NameCrc("Cape"));
    EXPECT_FLOAT_EQ(GameClothParamEvent::Cast(param.get())->EventBlock()->mValue, 0.5f);
    EXPECT_FLOAT_EQ(GameClothParamEvent::Cast(param.get())->EventBlock()->mTimeToValue, 3.0f);
    EXPECT_FLOAT_EQ(GameWindowEvent::Cast(window.get())->EventBlock()->mValue, 0.5f);
    EXPECT_EQ(GameAudioEvent::Cast(audio.get())->EventBlock()->mData, 0);
}

TEST_F(GameBlockEventFactoryTest, AttachEventsTakeTheirKeyAndTheTextFieldsTheyHave)
{
    auto attach = Create({"Type", "Attach", "AttachKey", "Props/Sword", "BoneName", "rHand[0]", "AttachLocation",
                          "Belt", "link", "x"});
    ASSERT_NE(attach, nullptr);
    DefRAnimGameAttachEvent const* d = GameAttachEvent::Cast(attach.get())->EventBlock();
    // AttachKey is hashed as an asset name, unlike the Data of cue and window events, which goes
    // through NameCrc.
    EXPECT_EQ(uint32_t(d->mKey), AssetCatalog::AssetNameCrc("Props/Sword", false));
    EXPECT_STREQ(d->mBoneName, "rHand[0]");
}

TEST_F(GameBlockEventFactoryTest, AVisualScriptEventGetsANodeCallingItsFunction)
{
    // The function is found as cameraShake here and as CameraShake further down, so the lookup
    // ignores case, while the event keeps the spelling it was given.
    auto shake = Create({"Type", "MCG", "FunctionName", "cameraShake", "ParamMap", "2.5,0.75"});
    ASSERT_NE(shake, nullptr);
    auto const* event = GameMcGuffinEvent::Cast(shake.get());
    EXPECT_STREQ(event->GetName(), "cameraShake");
    McGuffinBlockDef const* call = NodeCall(*event);
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->mFuncName, "cameraShake");
    ASSERT_EQ(call->mFuncParamsCount, 2u);
    const uint32_t floatTag = NameCrc("mcguffin_literal_type_float");
    EXPECT_EQ(call->mFuncParams[0].mLiteral.mLiteralType, 3);
    EXPECT_FLOAT_EQ(Def::AttribMapGetFloat(Literal(*call, 0), floatTag), 2.5f);
    EXPECT_FLOAT_EQ(Def::AttribMapGetFloat(Literal(*call, 1), floatTag), 0.75f);

    auto single = Create({"Type", "MCG", "FunctionName", "CameraShake", "ParamMap", "2.5"});
    ASSERT_NE(single, nullptr);
    call = NodeCall(*GameMcGuffinEvent::Cast(single.get()));
    ASSERT_NE(call, nullptr);
    // The function's signature sets the number of parameters, not the map: "2.5" fills the first,
    // and the second is still created and reads as 0.
    ASSERT_EQ(call->mFuncParamsCount, 2u);
    EXPECT_FLOAT_EQ(Def::AttribMapGetFloat(Literal(*call, 1), floatTag), 0.0f) << "used-up map: the empty text";
}

TEST_F(GameBlockEventFactoryTest, ParameterMapsSplitAtCommasWithEscapesAndALengthLimit)
{
    const std::string longText(300, 'x');
    struct Case {
        std::string map;
        std::vector<std::string> params;
    };
    // A backslash takes the next character as it is, so "a\\,b" stays one parameter and a doubled
    // backslash leaves one; at the very end it is dropped. Two commas in a row give an empty
    // parameter, yet an empty map gives none at all. Of 300 characters the first 255 are kept, and
    // the cut does not disturb the parameter after the comma.
    const Case cases[] = {
        {"a\\,b", {"a,b"}},
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"end\\", {"end"}},
        {"\\\\x", {"\\x"}},
        {longText + ",next", {std::string(255, 'x'), "next"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameBlockEventFactory::SplitParamMap(c.map.c_str()), c.params) << c.map;
    EXPECT_TRUE(GameBlockEventFactory::SplitParamMap(nullptr).empty());

    // The escape has to survive the whole way through the factory: split at the comma, the single
    // string parameter would hold only "a".
    auto window = Create({"Type", "MCG", "FunctionName", "AnimWindowEnd", "ParamMap", "a\\,b"});
    ASSERT_NE(window, nullptr);
    McGuffinBlockDef const* call = NodeCall(*GameMcGuffinEvent::Cast(window.get()));
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->mFuncParamsCount, 1u);
    EXPECT_EQ(call->mFuncParams[0].mLiteral.mLiteralType, 4);
    EXPECT_STREQ(Def::AttribMapGetString(Literal(*call, 0), NameCrc("mcguffin_literal_type_string")), "a,b");
}

TEST_F(GameBlockEventFactoryTest, EveryLiteralKindAndItsValue)
{
    // Each letter of a signature stands for one parameter, so the twelve letters of All line up
    // with the twelve texts of the map. The table is static because the services keep pointing at
    // it until TearDown restores them, after the test body has ended.
    static const McGuffinFunctionEntry table[] = {{"All", "AbBeRsFfIiUu"}, {"Odd", "fq"}};
    GetGameAnimServices().functionTable = table;
    GetGameAnimServices().functionCount = 2;
    auto all = Create({"Type", "MCG", "FunctionName", "All", "ParamMap",
                       "Props/Box,true,TRUE,e,r,s,1.5,2,7,-3,1,2"});
    ASSERT_NE(all, nullptr);
    McGuffinBlockDef const* call = NodeCall(*GameMcGuffinEvent::Cast(all.get()));
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->mFuncParamsCount, 12u);
    // In letter order: A gives 5, b and B 1, e, R and s 4, F and f 3, and I, i, U and u 2.
    const int types[] = {5, 1, 1, 4, 4, 4, 3, 3, 2, 2, 2, 2};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(call->mFuncParams[i].mLiteral.mLiteralType, types[i]) << i;
    const uint32_t asset = AssetCatalog::AssetNameCrc("Props/Box", false);
    EXPECT_EQ(uint32_t(Def::AttribMapGetInt(Literal(*call, 0), NameCrc("mcguffin_literal_type_asset"))), asset);
    // The list holds the asset's key once and nothing else, so the other literal kinds preload
    // nothing.
    EXPECT_EQ(Preloaded(), std::vector<uint32_t>{asset});
    EXPECT_TRUE(Def::AttribMapGetBool(Literal(*call, 1), NameCrc("mcguffin_literal_type_bool")));
    EXPECT_FALSE(Def::AttribMapGetBool(Literal(*call, 2), NameCrc("mcguffin_literal_type_bool"))) << "case matters";
    EXPECT_EQ(Def::AttribMapGetInt(Literal(*call, 9), NameCrc("mcguffin_literal_type_int")), -3);

    // The first letter, f, is a known kind, but the bad second one rejects the whole event and not
    // just its own parameter.
    EXPECT_EQ(Create({"Type", "MCG", "FunctionName", "Odd", "ParamMap", "1,2"}), nullptr) << "unknown letter";
    EXPECT_EQ(Create({"Type", "MCG", "FunctionName", "Missing"}), nullptr) << "unknown function";
    EXPECT_EQ(Create({"Type", "MCG"}), nullptr) << "no function";
}

// The game's reader over written chore-set files.
class GameChoreSetParserTest : public GameEventSchemas {
protected:
    // Gives an event a fixed place at frame 3 of the shared clip. The list is taken by value, so
    // the caller's attributes stay as they are.
    static W::Attributes Timed(W::Attributes attributes)
    {
        attributes.push_back({"Timing", "Fixed"});
        attributes.push_back({"AnimID", "clip_1s"});
        attributes.push_back({"Frame", "3"});
        return attributes;
    }
    void SetUp() override
    {
        GameEventSchemas::SetUp();
        AddClip("clip_1s", 1.0, false);
    }
    Def::Definition* ReadChore(std::vector<W::Element> elements)
    {
        // Going through written text exercises the whole reader, from parsing to the finished
        // record.
        const std::string text = W::Write(W::ChoreSet({W::Chore("C", std::move(elements))}));
        GameChoreSetParser parser;
        Def::Definition* record = parser.ParseBytesToDef(text.data(), text.size(), "game.choreset.xml");
        if (record)
            mUnpublished.push_back(record);
        // The record does not depend on the text or the parser, both of which end here; callers go
        // on reading blocks out of it.
        return record;
    }
    GameAnimBlock* ReadBlock(W::Attributes attributes, std::vector<W::Element> children = {})
    {
        // Put in front of the test's own children, so that each block has its clip before the
        // events that name it.
        children.insert(children.begin(), W::AnimData("clip_1s"));
        Def::Definition* file = ReadChore({W::Block("b", std::move(attributes), std::move(children))});
        if (!file)
            return nullptr;
        auto* d = static_cast<DefRAnimChoreFile*>(file->mData);
        auto* chore = static_cast<Animation::Chore*>(Def::DefBlockObject(d->mChores[0].mBlock));
        Animation::Block* block = chore ? chore->FindBlock(NameCrc("b")) : nullptr;
        // FindBlock returns the base type, so the class name is checked before the cast; a missing
        // block or one of another class becomes null.
        return block && block->BlockClass() == NameCrc("GameRegular") ? static_cast<GameAnimBlock*>(block) : nullptr;
    }
};

TEST_F(GameChoreSetParserTest, FlagListsSetTheirBits)
{
    struct Case {
        const char* flags;
        uint32_t word;
    };
    // Names are split at the bar and matched without case but also without trimming, so the spaces
    // in "kDriveRoot | kNoCollision" make both unknown and the word is 0. Unknown and empty names
    // add nothing and do not spoil their neighbours: in the first row 0x10000000 and 0x20000000
    // combine to 0x30000000.
    const Case cases[] = {
        {"kDriveRoot|kNoCollision", 0x30000000},
        {"kdriveroot", 0x10000000},
        {"kDriveRoot | kNoCollision", 0},
        {"kTracking", 0},
        {"kNoFade|kDisallowSecondaryMotionSys|kLookAt", 0x20000},
        {"kDriveRootHoriz|kOrientMe|kDriveRootFully|kUnknown", 0x80180000},
        {"kIgnoreFadeOut|kRateFromActiveAbility|kRestartable|kDontInterrupt", 0x43800000},
        {"kUpdateParamsPerFrame|kOnlyUseParamSetter||", 0x4200000},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameChoreSetParser::ParseBlockFlags(c.flags), c.word) << c.flags;
}

TEST_F(GameChoreSetParserTest, BlockElementsGiveGameBlocksWithFlagsAndConstantTime)
{
    GameAnimBlock* block = ReadBlock({{"Flags", "kDriveRoot|kNoCollision"}, {"ConstantTime", "2.5"}});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(uint32_t(block->GameBlock()->mFlags), 0x30000000u);
    EXPECT_FLOAT_EQ(block->GameBlock()->mConstantTime, 2.5f);

    // An unknown flag must not cost the block itself, only its bit.
    block = ReadBlock({{"Flags", "kTracking"}});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GameBlock()->mFlags, 0);
    EXPECT_FLOAT_EQ(block->GameBlock()->mConstantTime, -1.0f) << "no ConstantTime keeps -1";
}

TEST_F(GameChoreSetParserTest, WindowEventsFillTheWindowFields)
{
    // Window fields come from two spellings: a WindowBegin or WindowEnd with its Data, and a
    // visual-script call of AnimWindowEnd with its first parameter. Riposte is only ever ended, so
    // it has nothing to pair with. The last two events are no window events and keep id and type
    // 0, although the CUE carries Data as well.
    GameAnimBlock* block = ReadBlock(
        {}, {W::Event({{"Type", "WindowBegin"}, {"Data", "Parry"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "3"}}),
             W::Event({{"Type", "WindowEnd"}, {"Data", "Parry"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "15"}}),
             W::Event({{"Type", "MCG"}, {"FunctionName", "AnimWindowEnd"}, {"ParamMap", "Riposte"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "18"}}),
             W::Event({{"Type", "MCG"}, {"FunctionName", "CameraShake"}, {"ParamMap", "1,2"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "21"}}),
             W::Event({{"Type", "CUE"}, {"Data", "Foo"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "24"}})});
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetEventCount(), 5);
    struct Expect {
        uint32_t id;
        int type;
    };
    // The reader marks the ends 1 and 2; binding the block pairs a begin with
    // the end of its id (3 and 4), and an end without a begin stays 2.
    const Expect expected[] = {
        {NameCrc("Parry"), 3}, {NameCrc("Parry"), 4}, {NameCrc("Riposte"), 2}, {0, 0}, {0, 0},
    };
    for (int i = 0; i < 5; ++i) {
        DefRAnimBlockEvent const* d = block->GetEvent(i)->Block();
        EXPECT_EQ(uint32_t(d->mWindowID), expected[i].id) << i;
        EXPECT_EQ(d->mWindowType, expected[i].type) << i;
    }
}

TEST_F(GameChoreSetParserTest, DamagedFilesReadWithoutFault)
{
    std::string hugeMap;
    // Each of the 2000 rounds adds 42 characters, 84000 in all, and each comma is escaped, so the
    // map is one enormous parameter.
    for (int i = 0; i < 2000; ++i)
        hugeMap += std::string(40, 'p') + "\\,";
    const std::vector<W::Element> blocks = {
        W::Block("flags", {{"Flags", "kNope|||kDriveRoot|" + std::string(5000, 'k')}, {"ConstantTime", "x"}},
                 {W::AnimData("clip_1s")}),
        W::Block("events", {},
                 {W::AnimData("clip_1s"), W::Event(Timed({{"Type", "MCG"}, {"FunctionName", "CameraShake"}, {"ParamMap", hugeMap}})),
                  W::Event(Timed({{"Type", "MCG"}, {"FunctionName", "AnimWindowEnd"}, {"ParamMap", "trail\\"}})),
                  W::Event(Timed({{"Type", "MCG"}, {"FunctionName", "AnimWindowBegin"}, {"ParamMap", "x"}})),
                  W::Event(Timed({{"Type", "Nonsense"}, {"Data", "1"}})), W::Event(Timed({{"Data", "1"}})),
                  W::Event(Timed({{"Type", "Attach"}, {"EffectState", std::string(10000, 'e')}}))}),
    };
    Def::Definition* file = ReadChore(blocks);
    ASSERT_NE(file, nullptr);
    auto* d = static_cast<DefRAnimChoreFile*>(file->mData);
    auto* chore = static_cast<Animation::Chore*>(Def::DefBlockObject(d->mChores[0].mBlock));
    auto* flags = static_cast<GameAnimBlock*>(chore->FindBlock(NameCrc("flags")));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(uint32_t(flags->GameBlock()->mFlags), 0x10000000u);
    // The attribute is present but not a number, which gives 0; the default of -1 is kept only
    // when it is absent.
    EXPECT_FLOAT_EQ(flags->GameBlock()->mConstantTime, 0.0f);
    Animation::Block* events = chore->FindBlock(NameCrc("events"));
    ASSERT_NE(events, nullptr);
    // Six events were written. CameraShake, AnimWindowEnd with its trailing backslash and Attach
    // with its oversized text remain; AnimWindowBegin is not in the function table used here.
    EXPECT_EQ(events->GetEventCount(), 3) << "the unknown visual-script function, type and no type give no event";
}

} // namespace
