// The title screen: choosing a square with the stick and the pad's buttons,
// its cues and music, the loading screen's bar against a fake clock, the
// world load with its loading frames drawn from another thread, and the 2-D
// screen scale.
#include "JovTech/System/UI/Screen2D.h"
#include "JovTech/System/UI/TitleScreenLevelSelector.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Morvek::TitleScreenLevelSelector;

// Stand-in catalog items: the title screen only passes them on.
AssetCatalogItem* FakeTexture(int n)
{
    // Only the addresses matter. Each n from 0 to 15 gives a distinct non-null pointer, which must
    // never be read through as an AssetCatalogItem.
    static char storage[16];
    return reinterpret_cast<AssetCatalogItem*>(&storage[n]);
}

// Plays both sides of the host: the input, clock and files are plain fields that a test sets, and
// the sounds, unloads and resets are recorded for it to check.
class FakeHost : public Morvek::TitleScreenHost {
public:
    // Using the name's CRC as the cue lets a test compare a recorded cue with NameCrc of the
    // expected name.
    uint32_t FindCue(const char* name) override { return NameCrc(name); }
    void PlayCue(uint32_t cue) override { cues.push_back(cue); }
    void StartMusic(uint32_t cue, float fade) override { music.push_back({cue, fade}); }
    void StopMusic(float fade) override { stops.push_back(fade); }
    AssetCatalogItem* FindTexture(const char* name) override
    {
        auto it = textures.find(name);
        return it == textures.end() ? nullptr : it->second;
    }
    void UnloadTexture(AssetCatalogItem*) override { ++unloads; }
    uint64_t Ticks() override { return ticks; }
    // At 1000 ticks a second one tick is a millisecond, and the counter moves only when a test
    // changes ticks.
    uint64_t TicksPerSecond() override { return 1000; }
    float Axis(uint32_t action) override { return action == NameCrc("MOVE_X_AXIS") ? axis : 0.0f; }
    // A button counts as pressed in every update until the test clears it from the list.
    bool ButtonPressed(int button) override
    {
        for (int b : pressed)
            if (b == button)
                return true;
        return false;
    }
    bool StartPressed() override { return start; }
    void UpdateInputAndAudio(float) override { ++inputUpdates; }
    void ResetControllers() override { ++resets; }
    bool ReadListFile(const char* name, std::string& text) override
    {
        // The name is recorded before the check, so a test can see which file was asked for even
        // when there is none. A null list means no file, which is different from a list that
        // points to an empty string.
        listName = name;
        if (!list)
            return false;
        text = *list;
        return true;
    }
    // The load runs here, on the caller's thread; a second thread draws
    // loading frames meanwhile, as the engine's loading-screen worker does.
    void LoadWorld(TitleScreenLevelSelector& selector, const Morvek::LevelListEntry& entry,
                   std::atomic<bool>& done) override
    {
        loaded = entry.name;
        loadThread = std::this_thread::get_id();
        // The caller waits in join while the worker draws, so the recording vectors are used by
        // one thread at a time and need no lock. The join also makes drawThread and workerFrames
        // visible to the test afterwards. Setting done comes last, when no more loading frames can
        // be drawn.
        std::thread worker([&] {
            drawThread = std::this_thread::get_id();
            for (int frame = 0; frame < 3; ++frame, ++workerFrames)
                selector.RenderLoadingFrame();
        });
        worker.join();
        done = true;
    }

    std::vector<uint32_t> cues;
    std::vector<std::pair<uint32_t, float>> music;
    std::vector<float> stops;
    std::map<std::string, AssetCatalogItem*> textures;
    int unloads = 0, inputUpdates = 0, resets = 0;
    // Starting away from zero shows that elapsed time is measured from a first reading and not
    // from the counter itself.
    uint64_t ticks = 5000;
    float axis = 0.0f;
    std::vector<int> pressed;
    bool start = false;   // the title's start action
    const std::string* list = nullptr;
    std::string listName, loaded;
    std::thread::id loadThread, drawThread;
    int workerFrames = 0;
};

class RecordingTitleDraw : public Morvek::TitleScreenDraw {
public:
    // The method below has the same name and hides this type, so the type has to be written as
    // "struct Quad" wherever it is used.
    struct Quad {
        std::string label;
        AssetCatalogItem* texture;
        float corners[4][2], uv[4][2], colour[4];
        uint32_t flags;
    };
    void BeginFrame(const float[4]) override { ++begins; }
    void Quad(const char* label, AssetCatalogItem* texture, const float corners[4][2], const float uv[4][2],
              const float colour[4], uint32_t flags, int) override
    {
        // Array parameters are really pointers, so the arrays start zeroed and are copied with
        // memcpy. The sizes are taken from the members of q, because sizeof on a parameter would
        // give the size of a pointer.
        struct Quad q{label, texture, {}, {}, {}, flags};
        std::memcpy(q.corners, corners, sizeof q.corners);
        std::memcpy(q.uv, uv, sizeof q.uv);
        std::memcpy(q.colour, colour, sizeof q.colour);
        quads.push_back(q);
    }
    void EndFrame(bool present) override { presents.push_back(present); }
    void BlackFrame() override { ++blackFrames; }
    // Returns the first quad with the label, or null. The pointer goes into quads, so it is good
    // only until the next draw or clear.
    const struct Quad* Find(const std::string& label) const
    {
        for (const struct Quad& q : quads)
            if (q.label == label)
                return &q;
        return nullptr;
    }
    std::vector<struct Quad> quads;
    std::vector<bool> presents;
    int begins = 0, blackFrames = 0;
};

class TitleScreen : public testing::Test {
protected:
    void SetUp() override
    {
        // The chosen level is kept for the whole process, so a choice made in one test would send
        // the next test's title straight to loading. It is reset here and again in TearDown.
        TitleScreenLevelSelector::ResetProcessState();
        const char* names[] = {"QVTowerLoading", "QVMuseumLoading", "QVTowerGlow", "QVMuseumGlow",
                               "QVMainScreenScanlines", "QVMainScreenTopLayer", "QVMainScreenBottomLayer"};
        int n = 0;
        // Every name gets an address of its own, 0 to 6 in this order, so that two textures can't
        // be mistaken for each other.
        for (const char* name : names)
            host.textures[name] = FakeTexture(n++);
    }
    void TearDown() override { TitleScreenLevelSelector::ResetProcessState(); }
    FakeHost host;
    RecordingTitleDraw draw;
};

TEST_F(TitleScreen, TheListFileGivesTheSquaresEntriesAndWithoutItTheTwoBuiltInOnesDo)
{
    {
        // The host's list is still null here, so the file can't be read and the two built-in
        // entries are used.
        TitleScreenLevelSelector title(false, 1, host);
        EXPECT_EQ(title.LoadTitleList(), 2);
        EXPECT_EQ(host.listName, "QVLevelSelectList.txt");
        EXPECT_EQ(title.Items()[0].name, "e3_demo");
        EXPECT_EQ(title.Items()[1].name, "tower");
        EXPECT_EQ(title.Items()[1].args, "-noDof -noZpass -noMBlur -noShadows -l60 -vsync");
    }
    // Spaces split a name from its arguments, while semicolons, commas and line ends separate
    // entries. The blank line adds nothing, which leaves museum, tower, extra and last: four
    // entries, in file order.
    const std::string list = "museum -l30;tower,extra\r\n\r\nlast";
    host.list = &list;
    TitleScreenLevelSelector title(false, 1, host);
    ASSERT_EQ(title.LoadTitleList(), 4) << "not sorted, empty tokens skipped";
    EXPECT_EQ(title.Items()[0].name, "museum");
    EXPECT_EQ(title.Items()[0].args, "-l30");
    EXPECT_EQ(title.Items()[3].name, "last");
    // An empty file is not the same as a missing one: it gives no entries and doesn't bring back
    // the built-in pair.
    const std::string empty;
    host.list = &empty;
    TitleScreenLevelSelector none(false, 1, host);
    EXPECT_EQ(none.LoadTitleList(), 0);
    host.pressed = {TitleScreenLevelSelector::kButtonDup};
    none.UpdateTitle(0.1f);
    EXPECT_EQ(none.GetState(), TitleScreenLevelSelector::kChoosing) << "no entry, no choice";
}

TEST_F(TitleScreen, APushRightSelectsTheRightSquareWithOneCueAndLeftWinsOverRight)
{
    TitleScreenLevelSelector title(false, 1, host);
    title.LoadTitleList();
    EXPECT_EQ(title.Selection(), 0);
    host.axis = 1.0f;
    // Thirty updates of a sixtieth of a second hold the stick for half a second. The selection
    // goes to 1 on the push and the hold adds no further cue.
    for (int i = 0; i < 30; ++i)
        title.UpdateTitle(1.0f / 60.0f);
    EXPECT_EQ(title.Selection(), 1);
    EXPECT_EQ(host.cues, std::vector<uint32_t>{NameCrc("int_navigate_01")}) << "one cue however long it is held";

    // Right on the stick together with the pad's left button: the left square.
    host.pressed = {TitleScreenLevelSelector::kButtonDleft};
    title.UpdateTitle(1.0f / 60.0f);
    EXPECT_EQ(title.Selection(), 0);
    // The move back to the left is a push of its own and adds the second cue.
    EXPECT_EQ(host.cues.size(), 2u);
    host.axis = 0.0f;
    host.pressed = {TitleScreenLevelSelector::kButtonDright};
    title.UpdateTitle(1.0f / 60.0f);
    EXPECT_EQ(title.Selection(), 1);
    // A zero step still starts a new push at once.
    host.pressed.clear();
    // An update with nothing held ends the push, so the stick's move to the left counts as a new
    // one.
    title.UpdateTitle(1.0f / 60.0f);
    host.axis = -1.0f;
    title.UpdateTitle(0.0f);
    EXPECT_EQ(title.Selection(), 0);
}

TEST_F(TitleScreen, TheTitleDrawsItsLayersSquaresScanLinesAndGlowAndStartsItsMusicOnce)
{
    TitleScreenLevelSelector title(true, 1, host);
    title.SetTitleDraw(&draw);
    title.LoadTitleList();
    // One update of a second comes before the first render, and the scan-line offsets and the glow
    // value checked below follow from it.
    title.UpdateTitle(1.0f);
    title.Render();
    EXPECT_EQ(draw.begins, 1);
    ASSERT_EQ(draw.presents, std::vector<bool>{true});
    // The quads come in drawing order: 0 is the bottom layer, 1 and 2 the squares' cards, 3 and 4
    // the scan lines, 5 the top layer and 6 the glow, which therefore lies over everything else.
    ASSERT_EQ(draw.quads.size(), 7u);
    EXPECT_EQ(draw.quads[0].label, "QVMainScreenBottomLayer");
    EXPECT_FLOAT_EQ(draw.quads[0].corners[0][1], -1.0f);
    EXPECT_FLOAT_EQ(draw.quads[0].corners[2][0], 1280.0f);
    // Each square shows the card of its loading picture (512 x 448 from
    // 200, 120 of the picture's 1280 x 720) over the square.
    const struct {
        const char* label;
        float left;
    } squares[] = {{"QVMuseumLoading", 77.0f}, {"QVTowerLoading", 685.0f}};
    // The squares follow the bottom layer, hence the index 1 + i. The far edges are the near ones
    // plus 512 and 448: 242 + 448 = 690 on the screen, and in the picture 200 + 512 = 712 and 120
    // + 448 = 568.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(squares[i].label);
        const auto& card = draw.quads[size_t(1 + i)];
        EXPECT_EQ(card.label, squares[i].label);
        EXPECT_FLOAT_EQ(card.corners[0][0], squares[i].left);
        EXPECT_FLOAT_EQ(card.corners[0][1], 242.0f);
        EXPECT_FLOAT_EQ(card.corners[2][0], squares[i].left + 512.0f);
        EXPECT_FLOAT_EQ(card.corners[2][1], 690.0f);
        EXPECT_FLOAT_EQ(card.uv[0][0], 200.0f / 1280.0f);
        EXPECT_FLOAT_EQ(card.uv[0][1], 120.0f / 720.0f);
        EXPECT_FLOAT_EQ(card.uv[2][0], 712.0f / 1280.0f);
        EXPECT_FLOAT_EQ(card.uv[2][1], 568.0f / 720.0f);
    }
    // After one second the two scan-line quads have shifted by different amounts, 0.0033 and
    // 0.0025 of the texture. Top and bottom edges shift together, so the texture isn't stretched.
    EXPECT_FLOAT_EQ(draw.quads[3].uv[0][1], -0.0033f);
    EXPECT_FLOAT_EQ(draw.quads[3].uv[2][1], 1.0f - 0.0033f);
    EXPECT_FLOAT_EQ(draw.quads[4].uv[0][1], -0.0025f);
    EXPECT_EQ(draw.quads[5].label, "QVMainScreenTopLayer");
    const auto& glow = draw.quads[6];
    EXPECT_EQ(glow.label, "QVMuseumGlow");
    EXPECT_EQ(glow.flags, 1u) << "additive";
    // The glow belongs to the selected square, here the left one. It starts at the card's left
    // edge and reaches down to 754, 64 below the card.
    EXPECT_FLOAT_EQ(glow.corners[0][0], 77.0f);
    EXPECT_FLOAT_EQ(glow.corners[2][1], 754.0f);
    EXPECT_FLOAT_EQ(glow.colour[3], 0.17f) << "0.1 rising by 0.07 a second";
    title.Render();
    ASSERT_EQ(host.music.size(), 1u) << "the title music starts on the first render only";
    EXPECT_EQ(host.music[0].first, NameCrc("mxSplashScreen01_lp"));
    EXPECT_FLOAT_EQ(host.music[0].second, 1.0f);

    // The glow turns at 0.3 and at 0.1.
    for (int i = 0; i < 4; ++i)
        title.UpdateTitle(1.0f);
    // The value is held at the limit when it turns: from 0.17 the four updates give 0.24, 0.30
    // (not 0.31), 0.23 and 0.16. The tolerance covers the rounding of the repeated sums.
    EXPECT_NEAR(title.GlowAlpha(), 0.16f, 1e-5f);
}

TEST_F(TitleScreen, TheBarFillsOverTheExpectedTimeOfTheChosenSquare)
{
    // The rows show an expected time of 44 seconds for the left square and 8 for the right: 22 of
    // 44 and 4 of 8 both give half a bar. At 60 seconds the left bar stays at 1.
    const struct {
        int selection;
        float seconds, fill;
    } kRows[] = {{0, 0.0f, 0.0f}, {0, 22.0f, 0.5f}, {0, 44.0f, 1.0f}, {0, 60.0f, 1.0f},
                 {1, 4.0f, 0.5f}, {1, 8.0f, 1.0f}};
    for (const auto& row : kRows) {
        // Without this the choice of the row before would still hold, and the new title would go
        // to loading before this row's buttons counted.
        TitleScreenLevelSelector::ResetProcessState();
        host.ticks = 5000;
        TitleScreenLevelSelector title(true, 1, host);
        title.SetTitleDraw(&draw);
        title.LoadTitleList();
        title.Render();   // the title screen finds the loading pictures
        // The direction and the up button are pressed in the same update. The direction is applied
        // first, so the choice falls on the square just selected.
        host.pressed = {row.selection == 0 ? TitleScreenLevelSelector::kButtonDleft : TitleScreenLevelSelector::kButtonDright,
                        TitleScreenLevelSelector::kButtonDup};
        title.UpdateTitle(0.1f);
        ASSERT_EQ(title.GetState(), TitleScreenLevelSelector::kLoading);
        host.pressed.clear();
        draw.quads.clear();
        draw.presents.clear();
        title.Render();   // the first loading frame starts the stopwatch
        host.ticks += uint64_t(row.seconds * 1000.0f);
        // Drops the quads of the first loading frame, so that Find and quads[0] see only the frame
        // drawn after the clock moved.
        draw.quads.clear();
        title.Render();
        EXPECT_FLOAT_EQ(title.Progress(), row.fill) << row.selection << " after " << row.seconds << " s";
        const auto* bar = draw.Find("Left cursor quad");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->texture, nullptr);
        // The bar starts at 885 and is 258 wide when full, so its right edge is at 1014 for half
        // and at 1143 for a full bar.
        EXPECT_FLOAT_EQ(bar->corners[1][0], 885.0f + 258.0f * row.fill);
        EXPECT_FLOAT_EQ(bar->corners[2][1], 587.0f);
        EXPECT_EQ(draw.quads[0].label, row.selection == 1 ? "QVTowerLoading" : "QVMuseumLoading");
        EXPECT_EQ(draw.presents.back(), false) << "the loading frame is not presented by the title screen";
    }
    // A counter that reads lower keeps the last reading.
    TitleScreenLevelSelector::ResetProcessState();
    host.ticks = 5000;
    TitleScreenLevelSelector title(false, 1, host);
    title.SetTitleDraw(&draw);
    title.LoadTitleList();
    host.pressed = {TitleScreenLevelSelector::kButtonDleft, TitleScreenLevelSelector::kButtonDup};
    title.UpdateTitle(0.1f);
    title.Render();
    // The stopwatch started at 5000. Subtracting that from 100 in unsigned arithmetic would wrap
    // to a huge time and fill the bar, but progress stays at 0. The later reading of 27000 gives
    // 22 of 44 seconds, so the start wasn't moved by the low one.
    host.ticks = 100;
    title.Render();
    EXPECT_FLOAT_EQ(title.Progress(), 0.0f);
    host.ticks = 5000 + 22000;
    title.Render();
    EXPECT_FLOAT_EQ(title.Progress(), 0.5f);
}

TEST_F(TitleScreen, ChoosingLoadsTheWorldWhileAnotherThreadDrawsTheLoadingFramesThenOneBlackFrame)
{
    TitleScreenLevelSelector title(true, 1, host);
    title.SetTitleDraw(&draw);
    title.LoadTitleList();
    title.Render();
    host.pressed = {TitleScreenLevelSelector::kButtonDright, TitleScreenLevelSelector::kButtonDup};
    EXPECT_FALSE(title.UpdateTitle(0.1f));
    EXPECT_EQ(title.GetState(), TitleScreenLevelSelector::kLoading);
    EXPECT_EQ(title.Chosen().name, "tower");
    // The first cue is for the move to the right square, the second for the choice.
    ASSERT_EQ(host.cues.size(), 2u);
    EXPECT_EQ(host.cues[1], NameCrc("int_click_01"));
    ASSERT_EQ(host.stops, std::vector<float>{4.0f});
    EXPECT_EQ(host.music.back().first, NameCrc("mxLoadScreen01_lp"));
    host.pressed.clear();

    // The update after the choice runs the whole load inside the call and comes back with the
    // state at kLoaded, but still returns false.
    EXPECT_FALSE(title.UpdateTitle(0.1f));
    EXPECT_EQ(host.loaded, "tower");
    EXPECT_EQ(host.loadThread, std::this_thread::get_id()) << "the world loads on the main thread";
    EXPECT_NE(host.drawThread, std::this_thread::get_id()) << "the loading frames come from the worker";
    EXPECT_EQ(host.workerFrames, 3);
    EXPECT_EQ(title.GetState(), TitleScreenLevelSelector::kLoaded);

    // Only the update after the load returns true. It also draws the black frame, unloads the
    // textures and resets the controllers.
    EXPECT_TRUE(title.UpdateTitle(0.1f));
    EXPECT_EQ(draw.blackFrames, 1);
    // The fixture has seven textures; the five are those other than the two loading pictures.
    EXPECT_EQ(host.unloads, 5) << "the five title textures";
    EXPECT_EQ(host.resets, 1);
    // Input and audio are updated once in each of the three updates, including the one that loads
    // the world.
    EXPECT_EQ(host.inputUpdates, 3);

    // The choice is the process's: a second title screen goes to loading at once.
    TitleScreenLevelSelector again(false, 1, host);
    // No button is pressed for this second title, so only the remembered choice can move it to
    // loading.
    again.LoadTitleList();
    again.UpdateTitle(0.1f);
    EXPECT_EQ(again.GetState(), TitleScreenLevelSelector::kLoading);
}

// The title's start action (Return or a click on a keyboard and mouse)
// chooses the selected square as the pad's up button does, with the select
// cue; without an entry for the square it chooses nothing.
TEST_F(TitleScreen, TheStartActionChoosesTheSelectedSquareAsThePadsUpButtonDoes)
{
    TitleScreenLevelSelector title(false, 1, host);
    title.LoadTitleList();
    title.UpdateTitle(0.1f);
    EXPECT_EQ(title.GetState(), TitleScreenLevelSelector::kChoosing) << "nothing pressed, nothing chosen";
    // Start and right are pressed together. The selection moves before the start action is looked
    // at, so the right square's entry, "tower", is chosen.
    host.pressed = {TitleScreenLevelSelector::kButtonDright};
    host.start = true;
    title.UpdateTitle(0.1f);
    EXPECT_EQ(title.GetState(), TitleScreenLevelSelector::kLoading);
    EXPECT_EQ(title.Chosen().name, "tower");
    ASSERT_EQ(host.cues.size(), 2u);
    EXPECT_EQ(host.cues[1], NameCrc("int_click_01"));

    // The choice made above would otherwise take the new title straight to loading and hide what
    // is checked here.
    TitleScreenLevelSelector::ResetProcessState();
    const std::string one = "museum";
    host.list = &one;
    host.cues.clear();
    TitleScreenLevelSelector lone(false, 1, host);
    lone.LoadTitleList();
    // Right and start are still held from above, so this one update both moves the selection to
    // square 1 and tries to choose it. The list has only entry 0, so the state stays at kChoosing.
    lone.UpdateTitle(0.1f);   // the right square, which has no entry
    EXPECT_EQ(lone.Selection(), 1);
    EXPECT_EQ(lone.GetState(), TitleScreenLevelSelector::kChoosing);
}

TEST(Screen2D, TheVirtualScreenScalesOntoTheBackBufferWithItsAspectCorrection)
{
    // In the last row the scales are 1280 / 800 = 1.6 and 720 / 600 = 1.2. The correction is their
    // ratio, 1.6 / 1.2 = 1.3333, and 1.2 times that gives the 1.6 of xScaleAspect. The first two
    // rows keep the 4:3 shape, so their correction is 1.
    const struct {
        float w, h, backW, backH, xScale, yScale, correction, xScaleAspect;
    } kRows[] = {
        {800, 600, 800, 600, 1.0f, 1.0f, 1.0f, 1.0f},
        {800, 600, 1024, 768, 1.28f, 1.28f, 1.0f, 1.28f},
        {800, 600, 1280, 720, 1.6f, 1.2f, 1.3333334f, 1.6f},
    };
    for (const auto& row : kRows) {
        Morvek::Screen2D s;
        s.SetVirtualScreen(row.w, row.h, row.backW, row.backH);
        EXPECT_FLOAT_EQ(s.xScale, row.xScale);
        EXPECT_FLOAT_EQ(s.yScale, row.yScale);
        EXPECT_FLOAT_EQ(s.aspectCorrection, row.correction);
        EXPECT_FLOAT_EQ(s.xScaleAspect, row.xScaleAspect);
        // The virtual aspect depends on the virtual size alone, so it is 4:3 in every row, also
        // with the wider back buffer.
        EXPECT_FLOAT_EQ(s.virtualAspect, row.w / row.h);
    }
}

} // namespace
