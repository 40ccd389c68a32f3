// "ui" through the script host over the real UI manager with a presentation
// of the game's contracts, the region, audio and music managers and the
// progression record of profile 0; and the module fed bad arguments.
#include "engine/scriptmodules/tests/ModuleArgumentSweep.h"
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "game/ui/tests/GameUITestFixture.h"

#include "game/components/AudioManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"

#include <cstring>
#include <memory>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace UIModuleTesting {

using GameUITest::Id;

// Runs script calls against live managers and reads the outcome twice, once through the script's
// own getters with Eval and once from the C++ side with Contract, Text, Flag and Record. Each test
// starts with no presentation loaded and no call to Record made, so a test that needs them calls
// Load or Record itself, and some tests check the answers given before that.
class UIModuleTest : public Fixture {
protected:
    // The globals are set before StartHost, so the script host starts with these managers already
    // in place. The audio manager is owned through its raw global alone; the unique_ptr members
    // own the presentation and progression managers.
    void SetUp() override
    {
        Fixture::SetUp();
        ResetUIServices();
        ui = std::make_unique<KivraManager>();
        gpKivraManager = ui.get();
        gpRegionManager = &region;
        gpAudioManager = new AudioManager;
        progression = std::make_unique<PlayerDravnPersistanceManager>();
        gpPlayerDravnPersistanceManager = progression.get();
        StartHost();
    }
    // The presentations are unloaded and their manager destroyed before the loop over filed frees
    // the bytes they were loaded from. Freeing first would leave a live manager over released
    // memory.
    void TearDown() override
    {
        ui->UnloadAll();
        ui->SetHooks(nullptr);
        ui.reset();
        gpKivraManager = nullptr;
        gpRegionManager = nullptr;
        delete gpAudioManager;
        gpAudioManager = nullptr;
        gpPlayerDravnPersistanceManager = nullptr;
        progression.reset();
        // Load took these blocks from jov_alloc, so they go back through jov_free here, and the
        // pointer is cleared before the item leaves the catalog. A key that is no longer in the
        // catalog is skipped.
        for (const uint32_t key : filed)
            if (AssetCatalogItem* item = AssetCatalog::FindItem(key, kKivraSceneAssetType)) {
                jov_free(item->mData);
                item->mData = nullptr;
                AssetCatalog::RemoveItem(key, kKivraSceneAssetType);
            }
        ResetUIServices();
        Fixture::TearDown();
    }
    // A presentation of the game's contracts, loaded and run one frame.
    void Load(const std::vector<std::string>& contracts = {"UIContract", "MiniGameContract1", "SwingmeterContract",
                                                             "BossContract", "consoleContract", "TimerContract"})
    {
        // The vector ends with this function, but the catalog item keeps a pointer until TearDown,
        // so the bytes are copied into a block of their own.
        const std::vector<uint8_t> bytes = BgfWrite::Write(GameUITest::GamePresentation(contracts));
        void* data = jov_alloc(16, bytes.size(), 16, "ui module test", __FILE__, __LINE__);
        std::memcpy(data, bytes.data(), bytes.size());
        // The catalog key is made from the name with its extension, while LoadPresentation below
        // takes the same name without it.
        const uint32_t key = AssetCatalog::AssetNameCrc("ui/game.xni", false);
        // A failed ASSERT in a helper leaves only the helper, so the calling test would carry on
        // without a presentation.
        ASSERT_NE(AssetCatalog::GetOrAddItem(key, kKivraSceneAssetType, 0, data, uint32_t(bytes.size())), nullptr);
        filed.push_back(key);
        ASSERT_TRUE(ui->LoadPresentation("ui/game"));
        ui->ThinkAll();
        ui->DrawOverlays();
    }
    Kivra::CElement* Contract(const char* name) const { return ui->FindContractElement(name); }
    std::string Text(const char* contract, const char* attribute) const
    {
        return UIGetElementString(Contract(contract), Id(attribute));
    }
    bool Flag(const char* contract, const char* attribute) const
    {
        return UIGetElementBool(Contract(contract), Id(attribute), false);
    }
    // Creates the record of profile 0 if there is none, so a bare call to Record() is enough to
    // set one up. It goes through the member, not the global, and still works after a test clears
    // the global.
    PlayerDravnPersistentData& Record() { return progression->FindOrCreateByProfile(0)->Data(); }

    std::unique_ptr<KivraManager> ui;
    RegionManager region;
    std::unique_ptr<PlayerDravnPersistanceManager> progression;
    std::vector<uint32_t> filed;
};

TEST_F(UIModuleTest, ContractAttributesReadBackAndGiveTheirEmptyValueWithoutAnElement)
{
    EXPECT_EQ(Eval("ui.GetString('UIContract', 'x')"), "");
    EXPECT_EQ(Eval("ui.GetFloat('UIContract', 'x')"), "0");
    EXPECT_EQ(Eval("ui.GetBool('UIContract', 'x')"), "false");
    EXPECT_NE(ErrorOf("ui.SetFloat('UIContract', 'x', 'y')").find("bad argument #3"), std::string::npos)
        << "the number is read without an element too";
    Load();
    // The number 1 is passed where a boolean is expected and reads back as true.
    ASSERT_TRUE(Run("ui.SetString('UIContract', 'label', 'hello') ui.SetFloat('UIContract', 'size', 2.5) "
                    "ui.SetBool('UIContract', 'shown', 1)"));
    EXPECT_EQ(Eval("ui.GetString('UIContract', 'label')"), "hello");
    EXPECT_EQ(Eval("ui.GetFloat('UIContract', 'size')"), "2.5");
    EXPECT_EQ(Eval("ui.GetBool('UIContract', 'shown')"), "true");
    // The label held 'hello', so the empty text that follows shows that the call overwrote the old
    // value instead of leaving it alone.
    ASSERT_TRUE(Run("ui.SetString('UIContract', 'label', 42)"));
    EXPECT_EQ(Text("UIContract", "label"), "") << "a number is not a text to this module";
    EXPECT_EQ(Eval("ui.GetString('NoSuchContract', 'label')"), "");
}

TEST_F(UIModuleTest, FixedContractsGetTheirAttributes)
{
    Load();
    ASSERT_TRUE(Run("ui.MessagePlayer('hi') ui.SetFirstLevelUp(false) ui.MiniGameTriggerInitMsg() "
                    "ui.SwingMeterSetup('A', 3, 1, 2) ui.SwingMeterSetResult(true) ui.SwingMeterBeginMsg() "
                    "ui.EndDreadhullBattleMinigame(true)"));
    EXPECT_EQ(Text("consoleContract", "description"), "hi");
    // Presence is checked first, because a false from Flag alone would also fit an attribute that
    // was never written.
    EXPECT_TRUE(UIElementHasAttribute(Contract("UIContract"), Id("firstLevelUp")));
    EXPECT_FALSE(Flag("UIContract", "firstLevelUp")) << "false is stored as false";
    ASSERT_TRUE(Run("ui.SetFirstLevelUp(true)"));
    EXPECT_TRUE(Flag("UIContract", "firstLevelUp"));
    EXPECT_TRUE(Flag("MiniGameContract1", "bBeginMsg"));
    EXPECT_EQ(Text("SwingmeterContract", "centerButton"), "A");
    // The fourth argument of SwingMeterSetup, 2, ends up in this attribute.
    EXPECT_EQ(UIGetElementFloat(Contract("SwingmeterContract"), Id("swingSuccessEndTime"), 0), 2.0f);
    EXPECT_TRUE(Flag("SwingmeterContract", "result"));
    EXPECT_TRUE(Flag("SwingmeterContract", "bBeginMsg"));
    EXPECT_FALSE(Flag("MiniGameContract1", "bDreadhullBattle"));
    // The argument true gives the text "win" while the battle flag reads false.
    EXPECT_EQ(Text("MiniGameContract1", "sDreadhullBattleResult"), "win");

    EXPECT_EQ(Eval("ui.SetBossMeter(false)"), "true");
    EXPECT_EQ(Eval("ui.SetBossMeterName('Warden')"), "true");
    EXPECT_EQ(Text("BossContract", "bossName"), "Warden");

    EXPECT_EQ(Eval("ui.ShowTimerMeter(0)"), "false");
    EXPECT_EQ(Eval("ui.ShowTimerMeter(-1)"), "false");
    EXPECT_EQ(Eval("ui.ShowTimerMeter(5)"), "true");
    EXPECT_NE(ErrorOf("ui.ShowTimerMeter('x')").find("bad argument #1"), std::string::npos);
}

TEST_F(UIModuleTest, TheBossMeterTargetsTheRenForPlayerZero)
{
    Load();
    // The return value tells whether a player was found, but the name is written either way, as
    // the next line shows. Switching the meter off succeeds without a player.
    EXPECT_EQ(Eval("ui.SetBossMeter(true, nil, 'x')"), "false") << "no player";
    EXPECT_EQ(Text("BossContract", "bossName"), "x");
    const RenID hero = MakeCharacter("hero");
    gpPlayerManager->GetOrCreateComp(hero, 0);
    PlayerDravn* dravn = GetPlayerDravn(hero);
    ASSERT_NE(dravn, nullptr);
    const RenID boss = MakePlain("boss");
    EXPECT_EQ(Eval("ui.SetBossMeter(true, boss, 'Big')"), "true");
    EXPECT_EQ(dravn->mBossMeterRen, boss);
    // A nil Ren clears the target from boss to 0 and still counts as success, because there is now
    // a player.
    EXPECT_EQ(Eval("ui.SetBossMeter(true, nil, 'x')"), "true");
    EXPECT_EQ(dravn->mBossMeterRen, 0u);
    EXPECT_EQ(Text("BossContract", "bossName"), "x");
}

TEST_F(UIModuleTest, LoadScreenQueuesTheFirst123Characters)
{
    ASSERT_TRUE(Run("ui.LoadScreen(string.rep('s', 200))"));
    // ThinkAll is not run after the script call, so the request is still waiting and can be
    // inspected.
    ASSERT_EQ(ui->GetPendingRequests().size(), 1u);
    EXPECT_EQ(std::string(ui->GetPendingRequests()[0].screenName), std::string(123, 's'));
    EXPECT_EQ(ui->GetPendingRequests()[0].flags, 0u);
}

TEST_F(UIModuleTest, StringTablesLoadAgainUnlessTheThirdArgumentIsFalse)
{
    struct Case {
        const char* third;
        size_t left;   // tables still waiting: a load reads and forgets them
    };
    // Only a literal false holds the load back. A nil third argument loads just like true, as do 0
    // and 'no'.
    const Case cases[] = {{"true", 0}, {"nil", 0}, {"0", 0}, {"'no'", 0}, {"false", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        // Empties the waiting list before each case, so the count afterwards comes from that
        // case's own call.
        region.LoadStringTables(true);
        ASSERT_TRUE(Run(std::string("ui.AddStringTable('Strings/level', true, ") + c.third + ")"));
        EXPECT_EQ(region.GetStringTables().size(), c.left);
    }
    ASSERT_TRUE(Run("ui.SetLanguage('fr')"));
    EXPECT_STREQ(region.GetLanguage(), "fr");
    EXPECT_EQ(Eval("ui.IsRegionJP()"), "false");
    gpRegionManager = nullptr;
    EXPECT_TRUE(Run("ui.SetLanguage('de') ui.AddStringTable('x', true)"));
}

TEST_F(UIModuleTest, AnUnknownCuePlaysKeyZeroAtFullVolume)
{
    // The second call passes a table as the cue name and is still queued, with its own volume of
    // 0.5.
    ASSERT_TRUE(Run("ui.AudioPlay('no.such.cue') ui.AudioPlay({}, 0.5)"));
    const auto& queue = gpAudioManager->ListenerQueue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].cue, 0u);
    EXPECT_EQ(queue[0].volume, 1.0f);
    EXPECT_EQ(queue[1].volume, 0.5f);
    EXPECT_TRUE(Run("ui.AudioPlayMusic('x') ui.AudioStopMusic()")) << "no music manager: nothing";
}

TEST_F(UIModuleTest, PrimaryObjectivesFindOrRecordTheirHint)
{
    Record();
    EXPECT_EQ(Eval("ui.SetupPrimaryObj('main')"), "true");
    EXPECT_STREQ(Record().mPrimaryObjective, "main");
    // The result is a code: 2 for a newly recorded id, 1 for one already there, 3 without a
    // progression manager. Here 'a' is stored at index 0 and the step goes from 0 to 1; asking for
    // 'a' again sets the step back to 0.
    EXPECT_EQ(Eval("ui.SetPrimaryObj('', 'a')"), "2") << "a new id is recorded and the step advances";
    EXPECT_EQ(Eval("ui.GetPrimaryObjStep()"), "1");
    EXPECT_EQ(Eval("ui.SetPrimaryObj('', 'a')"), "1") << "a recorded id is found";
    EXPECT_EQ(Eval("ui.GetPrimaryObjStep()"), "0") << "the step becomes the hint's index";
    ASSERT_TRUE(Run("ui.SetupPrimaryObj('main')"));
    // Starting at step 0, hint0 to hint14 fill indexes 0 to 14 and bring the step to 15. One more
    // id moves it to 16 and leaves index 14 as it was.
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(Eval("ui.SetPrimaryObj('', 'hint" + std::to_string(i) + "')"), "2");
    EXPECT_STREQ(Record().mPrimaryObjectiveSteps[14], "hint14");
    EXPECT_EQ(Eval("ui.SetPrimaryObj('', 'sixteenth')"), "2");
    EXPECT_EQ(Eval("ui.GetPrimaryObjStep()"), "16") << "the sixteenth advances without being stored";
    EXPECT_STREQ(Record().mPrimaryObjectiveSteps[14], "hint14");

    EXPECT_EQ(Eval("ui.SetPrimaryObjStep('a')"), "false");
    EXPECT_EQ(Eval("ui.SetPrimaryObjStep(3)"), "3");
    EXPECT_EQ(Eval("ui.SetNumPrimaryObjStep(4)"), "true");
    EXPECT_EQ(Eval("ui.GetNumPrimaryObjStep()"), "4");
    // SetBossName writes to the primary objective text of the record, replacing 'main', and not to
    // the boss contract.
    EXPECT_EQ(Eval("ui.SetBossName(string.rep('n', 100))"), "true");
    EXPECT_EQ(std::strlen(Record().mPrimaryObjective), 63u) << "cut to its field";
    // Text in place of the number gives false, but a number as large as 1e30 raises an argument
    // error.
    EXPECT_NE(ErrorOf("ui.SetPrimaryObjStep(1e30)").find("bad argument #1"), std::string::npos);

    // Only the global is cleared; the member still owns the manager and its record. The step was
    // last set to 3, so the 0 read below is the fallback value.
    gpPlayerDravnPersistanceManager = nullptr;
    EXPECT_EQ(Eval("ui.SetPrimaryObj('', 'a')"), "3");
    EXPECT_EQ(Eval("ui.SetNumPrimaryObjStep(4)"), "false");
    EXPECT_EQ(Eval("ui.SetupPrimaryObj('x')"), "false");
    EXPECT_EQ(Eval("ui.GetPrimaryObjStep()"), "0");
}

TEST_F(UIModuleTest, SecondaryObjectivesStepOnlyForTheCurrentId)
{
    // The progression manager exists here but holds no record yet, and the setters answer 0 or
    // false.
    EXPECT_EQ(Eval("ui.SetSecondaryObjStep(4)"), "0") << "no record";
    EXPECT_EQ(Eval("ui.SetSecondaryObj('a', 'b')"), "false");
    Record();
    struct Case {
        const char* call;
        const char* result;
    };
    // The rows run in order on one record, so each depends on those before it. 'side' becomes
    // current, its text moves the step to 1, and 'other' is refused. SetSecondaryObjStep(4) then
    // answers 1, not the new step, and the later read gives 4.
    const Case cases[] = {
        {"ui.SetupSecondaryObj('x', 'side')", "false"},   // argument 1 must be a number
        {"ui.SetupSecondaryObj(0, 'side')", "true"},
        {"ui.SetupSecondaryObj(0, 'side')", "false"},     // the same id again
        {"ui.SetSecondaryObj('other', 'next')", "false"},
        {"ui.SetSecondaryObj('side', 'next')", "true"},
        {"ui.GetSecondaryObjStep('side')", "1"},
        {"ui.GetSecondaryObjStep('other')", "0"},
        {"ui.SetSecondaryObjStep(4)", "1"},
        {"ui.SetSecondaryObjStep('a')", "false"},
        {"ui.GetSecondaryObjStep('side')", "4"},
        {"ui.SetNumSecondaryObjStep(2)", "true"},
        {"ui.GetNumSecondaryObjStep()", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    EXPECT_STREQ(Record().mSecondaryObjectiveStepText, "next");
}

TEST_F(UIModuleTest, BadArgumentsGiveAnErrorOrNothing)
{
    // A Ren, a presentation and a record are set up so that the sweep also runs with real targets
    // behind the calls.
    MakePlain("crate");
    Load();
    Record();
    ASSERT_TRUE(Run(ModuleArgumentSweep::Script("'ui'", "crate")));
    EXPECT_EQ(Eval("bad"), "");
    // An empty 'bad' would also come from a sweep that tried almost nothing, so more than 77 * 15
    // = 1155 checks are required.
    EXPECT_GT(std::stoi(Eval("checked")), 77 * 15);
}

} // namespace UIModuleTesting
