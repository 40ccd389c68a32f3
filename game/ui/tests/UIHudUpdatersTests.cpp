// The contract updaters' shared machinery and the heads-up display's
// updaters on presentations the tests write, with a table of input actions
// in place of the pads.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/Ren.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/player/PlayerManager.h"
#include "game/ui/UIHudUpdatersQV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace GameUITest;

// The fake pads: actions by name CRC.
std::map<uint32_t, bool> gHeld;
// Axis positions by action name CRC, read by the fake below.
std::map<uint32_t, float> gAxes;
// Looking up an action no test has set adds it as false, so it reads as released. The second
// argument is ignored: every pad gives the same answers.
bool FakeState(uint32_t action, int) { return gHeld[action]; }
float FakeAxis(uint32_t action, int) { return gAxes[action]; }

// Counts its calls and the elements it saw.
struct CountingUpdater : Morvek::UIUpdater {
    // The counter is optional and belongs to the test. It must outlive the updater, whose
    // destructor increments it.
    explicit CountingUpdater(int* deleted = nullptr) : deleted(deleted) {}
    ~CountingUpdater() override
    {
        if (deleted)
            ++*deleted;
    }
    void OnAttachContract(Kivra::CElement* element) override { attached.push_back(element); }
    void OnDetachContract(Kivra::CElement*) override { ++detaches; }
    void Update(Kivra::CElement* element) override { updated.push_back(element); }
    int* deleted;
    std::vector<Kivra::CElement*> attached;
    std::vector<Kivra::CElement*> updated;
    int detaches = 0;
};

// The smallest cache to test: entry 0 is bound to "meter" and entry 1 is left without an id, so
// that both kinds of write can be tried.
struct TwoFloats : Morvek::UIUpdaterCachedFloats<2u> {
    TwoFloats() { mEntries[0].id = Id("meter"); }
    void Update(Kivra::CElement*) override {}
};

// Replaces the pad input and keeps the engine's frame step, both of which are global, so each test
// can change them and TearDown can put them back.
class HudUpdaters : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        // Saved before the fakes go in; otherwise TearDown would restore the fakes.
        savedInput = Morvek::GetUIUpdaterInput();
        Morvek::GetUIUpdaterInput() = {FakeState, FakeAxis};
        gHeld.clear();
        gAxes.clear();
        savedStep = gEngineFrameTime;
    }
    void TearDown() override
    {
        Morvek::GetUIUpdaterInput() = savedInput;
        gEngineFrameTime = savedStep;
        GameUIFixture::TearDown();
    }
    // One whole frame: the updaters think, then the overlays are drawn.
    void Frame()
    {
        ui->ThinkAll();
        ui->DrawOverlays();
    }
    // A presentation of contracts, each with its text attributes set.
    void LoadWith(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& contracts)
    {
        using BgfWrite::Attribute;
        std::vector<std::string> names;
        for (const auto& contract : contracts)
            names.push_back(contract.first);
        BgfWrite::Document d = GamePresentation(names);
        // Element 0 of the document is not a contract, so the attributes of contract i go to
        // element i + 1. Going by position also lets two contracts share a name.
        for (size_t i = 0; i < contracts.size(); ++i)
            for (const auto& [name, text] : contracts[i].second)
                d.elements[i + 1].attributes.push_back(Attribute::Text(Id(name.c_str()), text));
        // The counter gives each load its own path, such as ui/hud0 and then ui/hud1, so a second
        // presentation in one test does not reuse the first one's file.
        const std::string path = "ui/hud" + std::to_string(loads++);
        File(path + ".xni", BgfWrite::Write(d));
        ASSERT_TRUE(ui->LoadPresentation(path.c_str()));
        // Runs a frame so that the updaters have written their values before the test reads them.
        Frame();
    }

    Morvek::UIHooks hooks;
    Morvek::UIUpdaterInput savedInput;
    float savedStep = 0.0f;
};

TEST_F(HudUpdaters, AContractRegisteredTwiceKeepsTheLastUpdater)
{
    int deleted = 0;
    auto* first = new CountingUpdater(&deleted);
    auto* last = new CountingUpdater;
    hooks.RegisterUpdater("PlayerContract1", first);
    // The hooks own their updaters, so this call deletes the first one and its pointer must not be
    // used from here on.
    hooks.RegisterUpdater("PlayerContract1", last);
    EXPECT_EQ(hooks.GetUpdaters().size(), 1u);
    EXPECT_EQ(deleted, 1) << "the first went";
    ui->SetHooks(&hooks);
    Load({"PlayerContract1"});
    EXPECT_EQ(last->attached.size(), 1u);
    EXPECT_FALSE(last->updated.empty());
}

TEST_F(HudUpdaters, APresentationWithoutContractElementsCallsNoUpdater)
{
    auto* updater = new CountingUpdater;
    hooks.RegisterUpdater("PlayerContract1", updater);
    ui->SetHooks(&hooks);
    Load({});
    Frame();
    ui->UnloadAll();
    EXPECT_TRUE(updater->attached.empty());
    EXPECT_TRUE(updater->updated.empty());
    // Nothing was attached, so unloading has nothing to detach either.
    EXPECT_EQ(updater->detaches, 0);
}

TEST_F(HudUpdaters, ACachedWriteSetsAChangeOnceAndANaNEveryTime)
{
    ui->SetHooks(&hooks);
    Load({"PlayerContract1"});
    Kivra::CElement* element = Contract("PlayerContract1");
    TwoFloats floats;
    // The counter is shared by all cached writes, so the test compares it with its value here. Of
    // the five calls below, three reach the element: the first 5 and both NaNs.
    const uint64_t before = Morvek::UIUpdaterWriteCount();
    floats.CachedWrite(element, 0, 5.0f);
    EXPECT_EQ(Number("PlayerContract1", "meter"), 5.0f);
    // Changing the attribute behind the cache's back shows whether the next call really writes: if
    // it did, the 9 would become 5.
    Morvek::UISetElementFloat(element, Id("meter"), 9.0f);   // the presentation's own value
    floats.CachedWrite(element, 0, 5.0f);
    EXPECT_EQ(Number("PlayerContract1", "meter"), 9.0f) << "an unchanged value is not written again";
    // NaN is never equal to itself, so comparing it with the cached value always finds a change
    // and it is written each time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    floats.CachedWrite(element, 0, nan);
    Morvek::UISetElementFloat(element, Id("meter"), 9.0f);
    floats.CachedWrite(element, 0, nan);
    EXPECT_TRUE(std::isnan(Number("PlayerContract1", "meter")));
    // The cache still takes the value, but with no attribute to write to, the write count stays as
    // it was.
    floats.CachedWrite(element, 1, 3.0f);   // an entry without an id writes nothing
    EXPECT_EQ(floats.GetEntry(1).value, 3.0f);
    EXPECT_EQ(Morvek::UIUpdaterWriteCount() - before, 3u);
}

TEST_F(HudUpdaters, TwoElementsOfOneContractShareTheInstanceAndItsCache)
{
    // One updater instance is attached once for each element bearing its contract's name, here
    // two.
    auto* counting = new CountingUpdater;
    hooks.RegisterUpdater("BossContract", counting);
    auto* player = new Morvek::UIUpdaterPlayerQV(0);
    hooks.RegisterUpdater("PlayerContract1", player);
    ui->SetHooks(&hooks);
    LoadWith({{"BossContract", {}}, {"BossContract", {}}, {"PlayerContract1", {}}, {"PlayerContract1", {}}});
    ASSERT_EQ(counting->attached.size(), 2u);
    EXPECT_NE(counting->attached[0], counting->attached[1]);

    // The stick pushed right: the first element bound gets the write, the
    // second finds the shared cache holding the value already.
    gAxes[NameCrc("USERINTERFACE_X_AXIS")] = 1.0f;
    Frame();
    int written = 0;
    std::vector<Kivra::CElement*> players;
    // Gathers both elements of the same name by walking the whole presentation.
    struct Collect {
        std::vector<Kivra::CElement*>& out;
        void operator()(Kivra::CElement* element) const
        {
            if (std::string(Morvek::UIGetElementName(element)) == "PlayerContract1")
                out.push_back(element);
        }
    } collect{players};
    Morvek::KivraTraverseAllElements(ui->GetCurrentSlot().presentation, collect);
    ASSERT_EQ(players.size(), 2u);
    // Adds one for each element whose analogX is 1. A total of 2 would mean a cache per element, 0
    // that the stick was not read.
    for (Kivra::CElement* element : players)
        written += Morvek::UIGetElementFloat(element, Id("analogX"), 0.0f) == 1.0f;
    EXPECT_EQ(written, 1);
}

TEST_F(HudUpdaters, TheMenuStickQuantisesToTenthsAndKeepsTheLargerAxis)
{
    // Values round to the nearest tenth, with 0.05 going up to 0.1 and 0.04 down to 0. Only the
    // larger axis survives and a tie goes to x, as with 0.3 and 0.3. The sign of y is turned over,
    // so 0.5 becomes -0.5.
    const struct {
        float x, y;
        float qx, qy;
    } rows[] = {
        {0.04f, 0.0f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.1f, 0.0f},  {0.0f, 0.5f, 0.0f, -0.5f},
        {0.3f, 0.3f, 0.3f, 0.0f},  {-0.2f, 0.7f, 0.0f, -0.7f}, {-1.0f, -1.0f, -1.0f, 0.0f},
    };
    for (const auto& row : rows) {
        // QuantiseStick changes its arguments in place, so it gets copies and the row keeps its
        // input for the failure text.
        float x = row.x, y = row.y;
        Morvek::UIUpdaterPlayerQV::QuantiseStick(x, y);
        EXPECT_NEAR(x, row.qx, 1e-6f) << row.x << "," << row.y;
        EXPECT_NEAR(y, row.qy, 1e-6f) << row.x << "," << row.y;
    }
    EXPECT_EQ(Morvek::UIUpdaterPlayerQV::LevelProgress(50.0f, 40.0f, 40.0f), 0.0f) << "no division by zero";
    // Halfway from 40 to 60 gives 10, not the fraction 0.5.
    EXPECT_EQ(Morvek::UIUpdaterPlayerQV::LevelProgress(50.0f, 40.0f, 60.0f), 10.0f);
}

TEST_F(HudUpdaters, HeldDirectionsWinOverTheAxes)
{
    hooks.RegisterUpdater("PlayerContract1", new Morvek::UIUpdaterPlayerQV(0));
    ui->SetHooks(&hooks);
    Load({"PlayerContract1"});
    // Both directions are held against an axis at 0.7. Left wins for analogX, but the two held
    // flags are still reported separately.
    gHeld[NameCrc("USERINTERFACE_LEFT_HELD")] = true;
    gHeld[NameCrc("USERINTERFACE_RIGHT_HELD")] = true;
    gAxes[NameCrc("USERINTERFACE_X_AXIS")] = 0.7f;
    Frame();
    EXPECT_EQ(Number("PlayerContract1", "analogX"), -1.0f) << "left and right: left";
    EXPECT_EQ(Number("PlayerContract1", "inLeftHeld"), 1.0f);
    EXPECT_EQ(Number("PlayerContract1", "inRightHeld"), 1.0f);
    // Only the held actions are cleared and the X axis still reads 0.7, so the 0 in analogX below
    // shows the held vertical direction pushing it out.
    gHeld.clear();
    gHeld[NameCrc("USERINTERFACE_UP_HELD")] = true;
    gHeld[NameCrc("USERINTERFACE_DOWN_HELD")] = true;
    Frame();
    EXPECT_EQ(Number("PlayerContract1", "analogY"), 1.0f) << "up and down: down, turned over";
    EXPECT_EQ(Number("PlayerContract1", "analogX"), 0.0f);
    EXPECT_EQ(Number("PlayerContract1", "inLeftHeld"), 0.0f);
}

TEST_F(HudUpdaters, TheCountdownRunsDownAndFinishesOnTheFifthFrame)
{
    auto* meter = new Morvek::UIUpdaterTimeMeterQV;
    hooks.RegisterUpdater("TimerContract", meter);
    ui->SetHooks(&hooks);
    Load({"TimerContract"});
    // Set after loading, so the load's own frame does not use this step. Each frame then takes 0.5
    // of a total of 2, a quarter of the bar.
    gEngineFrameTime = 0.5f;
    Kivra::CElement* element = Contract("TimerContract");
    Morvek::UISetElementFloat(element, Id("totalTime"), 2.0f);
    Morvek::UISetElementBool(element, Id("timerSet"), true);
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float value : expected) {
        Frame();
        EXPECT_FLOAT_EQ(Number("TimerContract", "timeEnd"), value);
        EXPECT_FALSE(meter->done);
    }
    // The updater takes the request and clears timerSet, so the countdown does not start again
    // every frame.
    EXPECT_FALSE(Bool("TimerContract", "timerSet", true));
    Frame();
    EXPECT_TRUE(meter->done) << "the message goes on the fifth frame";
    // A value the countdown would never produce: if the finished meter still wrote, the 7 would be
    // lost.
    Morvek::UISetElementFloat(element, Id("timeEnd"), 7.0f);
    Frame();
    EXPECT_EQ(Number("TimerContract", "timeEnd"), 7.0f) << "silent until set again";

    // A negative total does not run.
    Morvek::UISetElementFloat(element, Id("totalTime"), -1.0f);
    Morvek::UISetElementBool(element, Id("timerSet"), true);
    Frame();
    Frame();
    // The bar goes back from 7 to full and stays there for both frames.
    EXPECT_EQ(Number("TimerContract", "timeEnd"), 1.0f);
}

TEST_F(HudUpdaters, TheSelectorChoosesTargetModeWhateverItsCase)
{
    auto* position = new Morvek::UIUpdaterPositionQV;
    hooks.RegisterUpdater("PositionContract", position);
    ui->SetHooks(&hooks);
    // The plain selector comes last on purpose: the same updater is still in target mode from the
    // row before, so the mode must be worked out afresh at each load.
    const struct {
        const char* selector;
        int mode;
    } rows[] = {{"PLAYER1.TARGET", 1}, {"player1.target", 1}, {"player1", 0}};
    for (const auto& row : rows) {
        LoadWith({{"PositionContract", {{"objectSelector", row.selector}}}});
        EXPECT_EQ(position->mode, row.mode) << row.selector;
        EXPECT_TRUE(Has("PositionContract", "bValid")) << row.selector;
        // The default is true, so this passes only if the updater really wrote false.
        EXPECT_FALSE(Bool("PositionContract", "bValid", true)) << "no player, no target: " << row.selector;
        ui->UnloadAll();
    }
}

// The player's bar of its target follows the target's health and falls back
// to 0 when the player has none, rather than keeping the last target's.
TEST_F(HudUpdaters, TheTargetsHealthIsZeroWithoutATarget)
{
    // The table must exist before RenCreate is called, and the managers before the components that
    // make builds.
    Morvek::RenInitTable(false);
    Morvek::gpPlayerManager = new Morvek::PlayerManager;
    Morvek::gpGameManager = new Morvek::GameManager;
    Morvek::gpCharacterManager = new Morvek::CharacterManager;
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    // Makes an entity with full health of 100 and a character component, the parts the player and
    // the enemy have in common.
    const auto make = [](const char* name) {
        const Morvek::RenID ren = Morvek::RenCreate(name, 0)->renID;
        Morvek::GameComp* game = Morvek::gpGameManager->GetOrCreateGameComp(ren);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
        Morvek::gpCharacterManager->CreateCharacterComp(ren);
        return ren;
    };
    const Morvek::RenID player = make("player0");
    Morvek::gpPlayerManager->GetOrCreateComp(player, 0);
    // The target is kept in the AI component, so the player needs one as well.
    Morvek::AIComp* ai = ais.GetOrCreateAIComp(player);
    const Morvek::RenID enemy = make("enemy");
    // 40 differs from the player's 100, so a bar reading the wrong entity would show.
    Morvek::gpGameManager->FindGameComp(enemy)->SetHealth(40.0f);

    hooks.RegisterUpdater("PlayerContract1", new Morvek::UIUpdaterPlayerQV(0));
    ui->SetHooks(&hooks);
    LoadWith({{"PlayerContract1", {}}});
    EXPECT_EQ(Number("PlayerContract1", "targetHealth", 0.0f), 0.0f) << "no target yet";
    // Shows that the 0 above comes from the missing target and not from a missing player.
    EXPECT_EQ(Number("PlayerContract1", "playerHealth"), 100.0f) << "the player is found";

    ai->target = enemy;
    Frame();
    EXPECT_EQ(Number("PlayerContract1", "targetHealth"), 40.0f);

    // The bar has to write 0 over the 40 from the frame before.
    ai->target = Morvek::kNoRen;
    Frame();
    EXPECT_EQ(Number("PlayerContract1", "targetHealth"), 0.0f) << "the last target's health stays";

    // The presentation goes first, while the managers its updater reads still exist. They are then
    // deleted in the reverse order of their creation, and the table they relied on goes last.
    ui->UnloadAll();
    Morvek::gpAIManager = nullptr;
    delete Morvek::gpCharacterManager;
    Morvek::gpCharacterManager = nullptr;
    delete Morvek::gpGameManager;
    Morvek::gpGameManager = nullptr;
    delete Morvek::gpPlayerManager;
    Morvek::gpPlayerManager = nullptr;
    Morvek::RenDisposeTable();
}

} // namespace
