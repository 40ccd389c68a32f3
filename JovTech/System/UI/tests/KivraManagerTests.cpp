#include "JovTech/System/UI/tests/UITestSupport.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooks.h"
#include "JovTech/System/UI/UIServices.h"
#include "ui_runtime/kernel/Kernel.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

using namespace UITest;
using Morvek::KivraManager;

namespace {

// Notes what the manager asks of it: attaches, updates and detaches.
struct RecordingUpdater : Morvek::UIUpdater {
    explicit RecordingUpdater(std::vector<std::string>& log, int* deleted = nullptr) : log(log), deleted(deleted) {}
    ~RecordingUpdater() override
    {
        if (deleted)
            ++*deleted;
    }
    void OnAttachContract(Kivra::CElement*) override { log.push_back("attach"); }
    void OnDetachContract(Kivra::CElement*) override { log.push_back("detach"); }
    void Update(Kivra::CElement*) override { log.push_back("update"); }
    std::vector<std::string>& log;
    int* deleted;
};

struct RecordingProcessor : Morvek::UIEventProcessor {
    explicit RecordingProcessor(std::vector<std::string>& log) : log(log) {}
    void Process(Kivra::CElement* event) override { log.push_back(Kivra::GetEventName(*event)); }
    std::vector<std::string>& log;
};

// Presentations the catalog holds loaded ("resident") are filed with their
// bytes; the others come through the load callback from the files beside
// the test, and go again when the reader lets them go.
std::map<uint32_t, std::vector<uint8_t>>& OnDisk()
{
    static std::map<uint32_t, std::vector<uint8_t>> files;
    return files;
}

void* LoadFromDisk(AssetCatalogItem* item, uint32_t)
{
    const auto at = OnDisk().find(item->mNameCrc);
    if (at == OnDisk().end())
        return nullptr;
    void* data = jov_alloc(16, at->second.size(), 16, "ui test asset", __FILE__, __LINE__);
    std::memcpy(data, at->second.data(), at->second.size());
    item->mSize = uint32_t(at->second.size());
    return data;
}

void UnloadToDisk(AssetCatalogItem* item, uint32_t, bool)
{
    if (OnDisk().count(item->mNameCrc)) {
        jov_free(item->mData);
        item->mData = nullptr;
    }
}

struct Switches {
    std::vector<bool> hud;
    std::vector<std::string> maps;   // "push paused" / "remove paused"
    bool subtitles = true;
    float brightness = 1.0f;
    float realStep = 1.0f / 60.0f;
};
Switches* gSwitches = nullptr;

class UIManager : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        OnDisk().clear();
        AssetCatalog::SetLoadCallback(AssetCallbackSlot::UIScene, LoadFromDisk);
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::UIScene, UnloadToDisk);
        Morvek::ResetUIServices();
        gSwitches = &switches;
        Morvek::UIServices& s = Morvek::GetUIServices();
        s.realFrameTime = &switches.realStep;
        s.setHudSwitches = [](bool show) { gSwitches->hud.push_back(show); };
        s.pushInputMap = [](const char* map, int) { gSwitches->maps.push_back(std::string("push ") + map); return false; };
        s.removeInputMap = [](const char* map, int) { gSwitches->maps.push_back(std::string("remove ") + map); };
        s.subtitlesOn = [] { return gSwitches->subtitles; };
        s.brightness = [] { return gSwitches->brightness; };
        ui = std::make_unique<KivraManager>();
        Morvek::gpKivraManager = ui.get();
    }
    void TearDown() override
    {
        if (ui)
            ui->UnloadAll();
        ui.reset();
        Morvek::gpKivraManager = nullptr;
        Morvek::ResetUIServices();
        gSwitches = nullptr;
        CatalogFixture::TearDown();
        OnDisk().clear();
    }
    // A presentation held loaded by the catalog.
    void Resident(const std::string& path, const BgfWrite::Document& d) { File(path + ".xni", BgfWrite::Write(d)); }
    // One read from its file each time (filed without data, and written beside the test).
    void OnFile(const std::string& path, const BgfWrite::Document& d)
    {
        const std::string name = path + ".xni";
        const uint32_t key = AssetCatalog::AssetNameCrc(name.c_str(), false);
        OnDisk()[key] = Compress(BgfWrite::Write(d));
        ASSERT_NE(AssetCatalog::AddItem(key, Morvek::kKivraSceneAssetType, 0, name.c_str(), nullptr, nullptr), nullptr);
        std::ofstream(name, std::ios::binary) << "x";
    }
    void Frame()
    {
        ui->ServiceScreenRequests();
        ui->ThinkAll();
        ui->DrawOverlays();
    }
    Kivra::CElement* Contract() const { return ui->FindUIContractElement(); }
    static KivraManager::PresentationLoadRequest Request(const char* name, uint32_t flags = 0)
    {
        KivraManager::PresentationLoadRequest r;
        r.flags = flags;
        r.SetScreenName(name);
        return r;
    }

    Switches switches;
    std::unique_ptr<KivraManager> ui;
};

using UIHookTables = UIManager;
using UIScreens = UIManager;

} // namespace

TEST(UISortedTable, ASecondPairOfAKeyStandsBeforeTheFirstAndIsTheOneFound)
{
    Morvek::SortedTable<uint32_t, int, 4> table;
    for (const auto& [key, value] : {std::pair{5u, 1}, {2u, 2}, {5u, 3}, {9u, 4}, {1u, 5}})
        EXPECT_TRUE(table.insert({key, value}).second);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(table.find(5)->second, 3);
    EXPECT_EQ(table.find(7), table.end());
    std::vector<uint32_t> keys;
    for (const auto& pair : table)
        keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<uint32_t>{1, 2, 5, 5, 9}));
    table.erase(table.find(5));
    EXPECT_EQ(table.find(5)->second, 1);
    EXPECT_EQ(table[7], 0);   // a missing key is added with an empty value
    EXPECT_EQ(table.size(), 5u);

    KivraManager::StringFixed<4> text("abcdef");
    EXPECT_STREQ(text.c_str(), "abc");
    text = "a";
    text.append(nullptr).append("bcd");
    EXPECT_STREQ(text.c_str(), "abc");
}

TEST_F(UIHookTables, ElementAccessReadsTheElementsOwnValues)
{
    Resident("ui/a", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    Kivra::CElement* root = ui->GetRootElement();
    ASSERT_NE(root, nullptr);
    const uint32_t value = Id("value");
    const struct Row {
        float stored;
        int expected;
    } rows[] = {{2.9f, 2},
                {-2.9f, -2},
                {0.5f, 0},
                {7.0f, 7},
                // Beyond int's range the value saturates; not a number reads as the default.
                {1e30f, std::numeric_limits<int>::max()},
                {-1e30f, std::numeric_limits<int>::min()},
                {std::numeric_limits<float>::quiet_NaN(), 99}};
    for (const Row& row : rows) {
        Morvek::UISetElementFloat(root, value, row.stored);
        EXPECT_EQ(Morvek::UIGetElementInt(root, value, 99), row.expected) << row.stored;
    }
    EXPECT_FALSE(Morvek::UIElementHasAttribute(root, 0));   // id 0 is no attribute, whatever the element has
    EXPECT_TRUE(Morvek::UIElementHasAttribute(root, value));
    Kivra::CElement* child = root->GetFirstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(Morvek::UIElementHasAttribute(child, value));   // the parent's value is not the child's
    EXPECT_EQ(Morvek::UIGetElementInt(child, value, 4), 4);
    EXPECT_STREQ(Morvek::UIGetElementString(child, Id("nothing")), "");
    Morvek::UISetElementWideString(child, Id("caption"), U"\u00e9t\u00e9");
    EXPECT_STREQ(Morvek::UIGetElementString(child, Id("caption")), "\xc3\xa9t\xc3\xa9");
}

TEST_F(UIHookTables, ThePresentationsSoundBanksAreNamedAfterItsFile)
{
    EXPECT_EQ(ui->LoadPresentationAudio(), "") << "no presentation, no banks";
    Resident("ui/osd/hud_main", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/osd/hud_main"));
    EXPECT_EQ(ui->LoadPresentationAudio(), "hud_main.xni");
}

TEST_F(UIHookTables, ContractElementsBindToTheirUpdaterForTheLifeOfThePresentation)
{
    std::vector<std::string> log;
    Morvek::UIHooks hooks;
    ui->SetHooks(&hooks);
    hooks.RegisterUpdater("UIContract", new RecordingUpdater(log));
    Resident("ui/a", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    EXPECT_EQ(log, (std::vector<std::string>{"attach"}));
    log.clear();
    for (int frame = 0; frame < 3; ++frame)
        ui->ThinkAll();
    EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "update"}));   // once a frame

    // Bound twice (loaded twice without an unload): two bindings, detached one at a time.
    Kivra::CPresentation* p = ui->GetCurrentSlot().presentation;
    hooks.OnPresentationLoaded(p);
    EXPECT_EQ(hooks.GetBindings().size(), 2u);
    log.clear();
    hooks.OnPresentationUnloaded(p);
    EXPECT_EQ(hooks.GetBindings().size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"detach"}));

    ui->UnloadAll();   // the release detaches what is left
    EXPECT_EQ(log, (std::vector<std::string>{"detach", "detach"}));
    EXPECT_TRUE(hooks.GetBindings().empty());

    // A name registered twice keeps the newer object and deletes the older.
    int deleted = 0;
    hooks.RegisterUpdater("Other", new RecordingUpdater(log, &deleted));
    hooks.RegisterUpdater("Other", new RecordingUpdater(log, &deleted));
    EXPECT_EQ(deleted, 1);
    ui->SetHooks(nullptr);   // the shutdown deletes the rest
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(hooks.GetUpdaters().empty());
}

// Hooks that live for the whole program are never shut down: whatever is
// still registered goes with them rather than being lost.
TEST_F(UIHookTables, HooksNeverShutDownDeleteWhatIsStillRegisteredWhenTheyGo)
{
    std::vector<std::string> log;
    int deleted = 0;
    {
        Morvek::UIHooks hooks;
        hooks.Init();
        hooks.RegisterUpdater("UIContract", new RecordingUpdater(log, &deleted));
        hooks.RegisterUpdater("Other", new RecordingUpdater(log, &deleted));
        EXPECT_EQ(hooks.GetProcessors().size(), 6u);
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(UIHookTables, TheEnginesProcessorsPauseAndQueueScreens)
{
    Morvek::UIHooks hooks;
    ui->SetHooks(&hooks);
    EXPECT_EQ(hooks.GetProcessors().size(), 6u);
    Resident("ui/a", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    Kivra::CKernel& kernel = *ui->GetKernel();
    const auto send = [&](const char* name, const std::vector<std::pair<const char*, std::string>>& texts, float number = -1) {
        Kivra::CElement* event = kernel.CreateEvent(Kivra::kNoElement, name, nullptr, -1);
        for (const auto& [attribute, text] : texts)
            event->SetStringAttribute(Id(attribute), text.c_str());
        if (number >= 0)
            event->SetFloatAttribute(Id("message"), number);
        hooks.HandleEvent(event);
        const Kivra::ElementRef ref = event->GetElementID();
        kernel.DeleteEvent(&ref);
    };
    // "onPauseGame": the message truncated toward zero; a text message counts as its number.
    const struct PauseRow {
        float number;
        const char* text;
        bool paused;
    } pauses[] = {{1, nullptr, true}, {0.5f, nullptr, false}, {-1, "2", true}, {-1, "0.5", false}, {-1, nullptr, false}};
    for (const PauseRow& row : pauses) {
        std::vector<std::pair<const char*, std::string>> texts;
        if (row.text)
            texts.push_back({"message", row.text});
        send("onPauseGame", texts, row.number);
        EXPECT_EQ(ui->WantsPause(), row.paused) << row.number << (row.text ? row.text : "");
    }
    EXPECT_EQ(switches.maps, (std::vector<std::string>{"push paused", "remove paused", "push paused", "remove paused",
                                                       "remove paused"}));

    // "onScreenSelected": the full-screen map in any case; a bare map texture names its presentation.
    WorldMapParameters frame{};
    const struct ScreenRow {
        const char* message;
        const char* texture;
        const char* queued;
    } screens[] = {
        {"OSD_FullScreenMap", "bigmap", "bigmap"},
        {"osd_fullscreenmap", "Maps/bigmap", "osd_fullscreenmap"},
        {"OSD_pause", "bigmap", "OSD_pause"},
    };
    for (const ScreenRow& row : screens) {
        frame.mMapTexture = const_cast<char*>(row.texture);
        ui->SetDefaultMapFrame(frame);
        send("onScreenSelected", {{"message", row.message}, {"message2", "Options"}});
        ASSERT_FALSE(ui->GetPendingRequests().empty());
        EXPECT_STREQ(ui->GetPendingRequests().back().screenName, row.queued);
        EXPECT_EQ(ui->GetPendingRequests().back().flags, 0u);
    }
    ui->SetHooks(nullptr);
}

TEST_F(UIScreens, ARequestLoadsTheScreenParksTheOldOneAndAReturnBringsItBack)
{
    std::vector<std::string> events;
    Morvek::UIHooks hooks;
    ui->SetHooks(&hooks);
    hooks.RegisterEventProcessor("onScreenReady", new RecordingProcessor(events));
    Resident("A", TestPresentation(0, "a"));
    OnFile("B", TestPresentation(1, "b"));
    ASSERT_TRUE(ui->LoadPresentation("A"));
    Frame();
    Kivra::CPresentation* a = ui->GetCurrentSlot().presentation;

    ui->LoadScreen(Request("B"));
    Frame();
    // Fired at the UI contract's class: the hooks hear it (the class's copy at the contract element too).
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "onScreenReady");
    EXPECT_EQ(ui->GetCurrentSlot().presentation, a);   // A has not finished
    ASSERT_EQ(ui->GetDeferredRequests().size(), 1u);
    Morvek::UISetElementBool(Contract(), Id("screenFinished"), true);
    Frame();
    EXPECT_TRUE(ui->GetDeferredRequests().empty());
    EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), "B");
    EXPECT_NE(ui->GetCurrentSlot().presentation, nullptr);
    EXPECT_EQ(ui->GetStandbySlot().presentation, a);   // parked, inactive
    EXPECT_FALSE(a->IsActive());
    ASSERT_EQ(ui->GetHistory().size(), 1u);
    EXPECT_STREQ(ui->GetHistory()[0].screen.c_str(), "A");

    ui->LoadScreen(Request("ignored", KivraManager::kRequestReturn));
    Frame();
    Frame();
    EXPECT_EQ(ui->GetCurrentSlot().presentation, a);   // the same presentation: no import
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(ui->GetStandbySlot().presentation, nullptr);   // B was no longer resident, so it went
    EXPECT_TRUE(ui->GetHistory().empty());
    ui->SetHooks(nullptr);
}

// Between two resident screens the one standing by comes back only under
// its own name: each request shows the screen asked for, never the one
// that happened to be parked.
TEST_F(UIScreens, BetweenTwoResidentScreensEachRequestShowsTheScreenAskedFor)
{
    Morvek::UIHooks hooks;
    ui->SetHooks(&hooks);
    Resident("A", TestPresentation(1, "a"));
    Resident("B", TestPresentation(1, "b"));
    ASSERT_TRUE(ui->LoadPresentation("A"));
    Frame();
    // The text element after the contract is named after its screen.
    const auto shownTitle = [&]() -> std::string {
        Kivra::CElement* root = ui->GetRootElement();
        Kivra::CElement* contract = root ? root->GetFirstChild() : nullptr;
        Kivra::CElement* text = contract ? contract->GetNextSibling() : nullptr;
        return text ? Morvek::UIGetElementName(text) : "";
    };
    ASSERT_EQ(shownTitle(), "a");
    for (const char* screen : {"B", "A", "B"}) {
        ui->LoadScreen(Request(screen));
        Frame();
        Frame();
        EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), screen);
        EXPECT_EQ(shownTitle(), std::string(1, char(screen[0] - 'A' + 'a'))) << "asked for " << screen;
        EXPECT_NE(ui->GetStandbySlot().presentation, ui->GetCurrentSlot().presentation);
    }
    ui->SetHooks(nullptr);
}

TEST_F(UIScreens, HistoryReturnsOverridesAndRefusedNames)
{
    // No contract element: a deferred request finishes on the next frame, without waiting.
    BgfWrite::Document bare = TestPresentation();
    bare.elements.erase(bare.elements.begin() + 1);
    bare.root.children.erase(bare.root.children.begin());
    for (const char* name : {"S1", "S2", "S3", "S4", "S5", "S6"})
        OnFile(name, bare);
    ASSERT_TRUE(ui->LoadPresentation("S1"));
    Frame();
    for (const char* name : {"S2", "S3", "S4", "S5", "S6"}) {
        ui->LoadScreen(Request(name));
        Frame();   // begun, and finished at once
        EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), name);
    }
    ASSERT_EQ(ui->GetHistory().size(), 4u);   // the fifth record dropped the oldest
    EXPECT_STREQ(ui->GetHistory().front().screen.c_str(), "");   // no contract: nothing to return to

    // A return with an empty history loads the request's own name.
    ui->UnloadAll();
    ASSERT_TRUE(ui->LoadPresentation("S1"));
    Frame();
    while (!ui->GetHistory().empty()) {
        ui->LoadScreen(Request("S3", KivraManager::kRequestReturn));
        Frame();
    }
    ui->LoadScreen(Request("S3", KivraManager::kRequestReturn));
    Frame();
    EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), "S3");

    // The path override wins over every requested path until it is emptied.
    ui->SetPresentationPath("S5");
    EXPECT_TRUE(ui->LoadPresentation("S2"));
    EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), "S5");
    ui->SetPresentationPath(nullptr);
    EXPECT_TRUE(ui->LoadPresentation("S2"));
    EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), "S2");

    // A name that leaves the presentation folder is refused; the screen goes back to its page.
    Resident("C", TestPresentation(0));
    std::filesystem::create_directories("x");
    std::ofstream("x.xni") << "x";
    ASSERT_TRUE(ui->LoadPresentation("C"));
    Frame();
    for (const char* name : {"../x", "/x", "c:x"}) {
        Morvek::UISetElementString(Contract(), Id("popPageFocus"), "");
        ui->LoadScreen(Request(name));
        Frame();
        EXPECT_TRUE(ui->GetDeferredRequests().empty()) << name;
        EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id("popPageFocus")), "*") << name;
    }

    // A presentation asked for during a load starts once the load ends.
    ui->RequestPresentation("S4");
    EXPECT_TRUE(ui->StartPendingPresentation());
    EXPECT_STREQ(ui->GetCurrentSlot().path.c_str(), "S4");
    EXPECT_FALSE(ui->HasPendingPresentation());
}

TEST_F(UIManager, TheClockHoldsBackForFiveFramesThenFollowsTheWallClock)
{
    Resident("ui/a", TestPresentation(0));
    switches.realStep = 0.5f;   // a long frame, unscaled
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    std::vector<int32_t> steps;
    int32_t last = ui->GetCurrentSlot().clock;
    for (int frame = 0; frame < 7; ++frame) {
        ui->ThinkAll();
        steps.push_back(ui->GetCurrentSlot().clock - last);
        last = ui->GetCurrentSlot().clock;
    }
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(steps[frame] == 33 || steps[frame] == 34) << frame;   // 1/30 s, the fraction carried
    EXPECT_EQ(last - 1000, 166);
    EXPECT_EQ(steps[5], 500);
    EXPECT_EQ(steps[6], 500);
    switches.realStep = -1.0f;   // a negative step never runs the clock back in the first frames
    ui->UnloadAll();
    Resident("ui/b", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/b"));
    ui->ThinkAll();
    EXPECT_EQ(ui->GetCurrentSlot().clock, 0);
}

TEST_F(UIManager, ShowHideSubtitlesAndBrightness)
{
    // A brightness change waits for a presentation to tint.
    switches.brightness = 0.5f;
    ui->ThinkAll();
    EXPECT_EQ(ui->GetLastBrightness(), 1.0f);
    Resident("ui/a", TestPresentation(0));
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    Frame();
    EXPECT_EQ(ui->GetLastBrightness(), 0.5f);

    const struct Row {
        const char* tag;
        bool show;
        std::vector<bool> switched;
    } rows[] = {{"-", true, {true}}, {"*", false, {false}}, {"HUD", true, {}}, {"x", false, {}}};
    for (const Row& row : rows) {
        switches.hud.clear();
        (row.show ? Morvek::UISetContractString : Morvek::UIHideElements)(row.tag);
        EXPECT_EQ(switches.hud, row.switched) << row.tag;
        EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id(row.show ? "strShow" : "strHide")), row.tag);
    }

    for (const char* voice : {"voskel0102", "VOSKEL0104"}) {
        ui->ShowSubtitle(voice, 3.0f);
        EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id("strSubtitle")), "") << voice;
    }
    ui->ShowSubtitle("ST_hello", 3.0f);
    EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id("strSubtitle")), "ST_hello");
    EXPECT_EQ(Morvek::UIGetElementFloat(Contract(), Id("subtitleDuration"), 0), 3.0f);
    switches.subtitles = false;
    ui->ShowSubtitle("ST_other", 3.0f);
    EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id("strSubtitle")), "ST_hello");
    ui->HideSubtitle();
    EXPECT_STREQ(Morvek::UIGetElementString(Contract(), Id("strSubtitle")), "");
}

TEST_F(UIManager, AFailedImportDestroysThePresentationAndIsNotRetried)
{
    EXPECT_FALSE(ui->LoadPresentation("ui/missing"));
    EXPECT_EQ(ui->GetKernel()->GetPresentationCount(), 0u);
    EXPECT_TRUE(ui->GetCurrentSlot().loading);
    Resident("ui/missing", TestPresentation(0));
    EXPECT_FALSE(ui->LoadCurrentPresentation());   // the same path waits for a new LoadPresentation
    EXPECT_TRUE(ui->LoadPresentation("ui/missing"));
}

namespace {

// The front object's state as the renderer would install it.
struct HudTestState : Morvek::GfxState {};
Morvek::GfxState* gHudTestState = nullptr;

} // namespace

// With the renderer's HUD switch off the adapter visits no element: the
// presentation's text gets no component and nothing is drawn; with it on
// the text element gets its component on the first frame drawn.
TEST_F(UIManager, WithTheHudSwitchOffNoElementIsVisited)
{
    Resident("ui/a", TestPresentation(1));
    static HudTestState state;
    gHudTestState = &state;
    Morvek::SetGfxStateLookup([] { return gHudTestState; });
    state.hudEnabled = false;
    ASSERT_TRUE(ui->LoadPresentation("ui/a"));
    Frame();
    Frame();
    Morvek::KivraRender* render = ui->GetRenderAdapter();
    EXPECT_EQ(render->TextCount(), 0u);
    EXPECT_EQ(render->DrawListSize(), 0u);
    state.hudEnabled = true;
    Frame();
    EXPECT_EQ(render->TextCount(), 1u);
    Morvek::SetGfxStateLookup(nullptr);
    gHudTestState = nullptr;
}
