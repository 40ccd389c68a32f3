// The level selector: its entries from list files in both line-end forms and
// the campaign, the vertical repeat, the choice and the rows it draws.
#include "JovTech/System/UI/LevelSelector.h"
#include "JovTech/System/UI/UIServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Morvek::LevelListEntry;
using Morvek::LevelSelector;

// The pad as the selector reads it through the UI's services.
struct FakeInput {
    // One value serves every action and controller, because the service below ignores its
    // arguments. It stays held until a test changes it.
    float axis = 0.0f;
    std::vector<int> pressed;   // raw buttons that go down this frame
    int updates = 0;
    // The level keys by campaign index. An empty key is a gap to be skipped, not the end of the
    // campaign.
    std::vector<const char*> campaign;
};
// The service lambdas capture nothing, so they reach the fake state through this global.
FakeInput gInput;

// The services and the navigation's repeat state are shared by the whole process, so the fixture
// resets both before and after each test.
class LevelSelectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        gInput = FakeInput{};
        Morvek::ResetUIServices();
        Morvek::UIServices& s = Morvek::GetUIServices();
        s.actionAxis = [](uint32_t, int) { return gInput.axis; };
        // Only controller 0 has buttons; a button asked for on another pad reads as up.
        s.isButtonPressed = [](int button, int controller) {
            for (int b : gInput.pressed)
                if (b == button && controller == 0)
                    return true;
            return false;
        };
        s.updateInput = [](float) { ++gInput.updates; };
        s.campaignLevelKey = [](int index) -> const char* {
            // Null past the last index tells the selector that the campaign has ended.
            return index < int(gInput.campaign.size()) ? gInput.campaign[size_t(index)] : nullptr;
        };
        // Without this, a push held at the end of one test could delay the first step of the next.
        LevelSelector::ResetNavigation();
        // The process id keeps test runs that go on at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("qo-level-select-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        Morvek::ResetUIServices();
        LevelSelector::ResetNavigation();
        fs::remove_all(dir);
    }
    std::string WriteList(const char* name, const std::string& text)
    {
        const fs::path path = dir / name;
        // Binary mode writes CR and LF exactly as given, which the line-end test depends on. The
        // temporary stream closes at the end of the statement, so the file is complete before its
        // path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path dir;
};

// What a selector draws, in order.
class RecordingDraw : public Morvek::LevelSelectorDraw {
public:
    // One Text call together with the colour in force when it was made.
    struct Line {
        std::string text;
        float x, y;
        float colour[4];
        uint32_t layer;
    };
    void BeginFrame(const float background[4]) override
    {
        ++frames;
        std::copy(background, background + 4, this->background);
    }
    void EndFrame() override { ++ends; }
    // The colour is a state that applies to the texts after it, so Text copies it into each line
    // rather than receiving it.
    void SetColour(const float c[4]) override { std::copy(c, c + 4, colour); }
    void Text(const char*, const char* text, float x, float y, uint32_t layer) override
    {
        Line line{text, x, y, {}, layer};
        std::copy(colour, colour + 4, line.colour);
        lines.push_back(line);
    }
    // Lines pile up over several Render calls; a test that renders twice clears them in between.
    std::vector<Line> lines;
    float colour[4] = {};
    float background[4] = {};
    int frames = 0, ends = 0;
};

// Only the first blank separates. "a  b" therefore keeps its second blank in the options, " lead"
// has an empty name, and "tail " has empty options.
TEST(LevelListEntry, ParseSplitsTheNameFromTheOptionsAtTheFirstBlank)
{
    const struct {
        const char* text;
        const char* name;
        const char* args;
    } kCases[] = {
        {"tower -noDof -noZpass -noMBlur -noShadows -l60 -vsync", "tower", "-noDof -noZpass -noMBlur -noShadows -l60 -vsync"},
        {"trainingroom_kestrines", "trainingroom_kestrines", ""},
        {" lead", "", "lead"},
        {"a  b", "a", " b"},
        {"tail ", "tail", ""},
        {"", "", ""},
    };
    for (const auto& c : kCases) {
        LevelListEntry entry;
        entry.Parse(c.text);
        EXPECT_EQ(entry.name, c.name) << '"' << c.text << '"';
        EXPECT_EQ(entry.args, c.args) << '"' << c.text << '"';
    }
}

TEST_F(LevelSelectorTest, WindowsAndBareLineEndsGiveTheSameSortedEntries)
{
    // Seven lines, one of them empty, make six entries. Mixed case is there to tell a sort without
    // case from a byte sort, which would put "Museum" before "alpha".
    const char* lines[] = {"tower -l60 -vsync", "Museum", "", "alpha", "ALPHA2", "beta", "Beta"};
    std::string crlf, lf;
    for (const char* line : lines) {
        crlf += std::string(line) + "\r\n";
        lf += std::string(line) + "\n";
    }
    LevelSelector windows(false), bare(false);
    windows.SetListFile(WriteList("crlf.txt", crlf));
    bare.SetListFile(WriteList("lf.txt", lf));
    // A null filter takes every line of the list.
    ASSERT_EQ(windows.BuildLevelList(nullptr), 6) << "empty lines (and the ones CR LF make) are skipped";
    ASSERT_EQ(bare.BuildLevelList(nullptr), 6);
    // Both selectors get the same lines in the same order, so even the two betas, equal without
    // case, must fall the same way in both.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(windows.Items()[i].name, bare.Items()[i].name);
        EXPECT_EQ(windows.Items()[i].args, bare.Items()[i].args);
    }
    // By name without case: the two betas next to each other, in either order.
    const std::vector<LevelListEntry>& items = windows.Items();
    EXPECT_EQ(items[0].name, "alpha");
    EXPECT_EQ(items[1].name, "ALPHA2");
    EXPECT_TRUE((items[2].name == "beta" && items[3].name == "Beta") || (items[2].name == "Beta" && items[3].name == "beta"));
    EXPECT_EQ(items[4].name, "Museum");
    EXPECT_EQ(items[5].name, "tower");
    EXPECT_EQ(items[5].args, "-l60 -vsync");
}

TEST_F(LevelSelectorTest, TheFilterPicksListLinesAndTheCampaignsLevelsJoinTheList)
{
    gInput.campaign = {"trainingroom_kestrines", "", "hall -l30"};
    LevelSelector selector(false);
    selector.SetListFile(WriteList("list.txt", "tower\nroom_a\nmuseum\nroom_b -x\n"));
    const std::string filter = "room";
    // The filter keeps room_a and room_b from the file. Both campaign levels join them although
    // "hall" does not contain "room", so the filter does not touch the campaign: 2 + 2 = 4.
    ASSERT_EQ(selector.BuildLevelList(&filter), 4);
    const char* names[] = {"hall", "room_a", "room_b", "trainingroom_kestrines"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(selector.Items()[i].name, names[i]);

    // A level that the list and the campaign both name is one row, while
    // the same name with other options stays a row of its own.
    gInput.campaign = {"trainingroom_kestrines", "tower -l60"};
    // A new selector is needed here because building again would append to the old one's entries.
    LevelSelector both(false);
    both.SetListFile(WriteList("both.txt", "trainingroom_kestrines\ntower\ntower -l60\n"));
    // Three list lines and two campaign levels make three rows, since both campaign levels repeat
    // a line in name and options. Of the two towers, the one without options sorts first.
    ASSERT_EQ(both.BuildLevelList(nullptr), 3);
    EXPECT_EQ(both.Items()[0].name + "|" + both.Items()[1].name + both.Items()[1].args + "|" + both.Items()[2].name,
              "tower|tower-l60|trainingroom_kestrines");
    gInput.campaign = {"trainingroom_kestrines", "", "hall -l30"};

    // A missing list leaves the campaign's levels; a second build appends.
    LevelSelector missing(false);
    missing.SetListFile((dir / "none.txt").string());
    EXPECT_EQ(missing.BuildLevelList(nullptr), 2);
    // The result is the total number of entries, not the number just added. Repeats are merged
    // within one build only, so the same two levels come in again.
    EXPECT_EQ(missing.BuildLevelList(nullptr), 4);
}

TEST_F(LevelSelectorTest, AHeldAxisStepsAtOnceThenRepeatsEverFasterAndAZeroStepResets)
{
    LevelSelector selector(false);
    gInput.axis = 1.0f;
    const float dt = 0.01f;
    EXPECT_EQ(selector.ReadNavigation(dt), 1) << "a push steps at once";
    // Then from 0.01 to 0.9 at 1.2 a second (75 frames of 0.01 s), at 1.35
    // after that step (66 frames), and so on up to 6.0 (15 frames).
    std::vector<int> intervals;
    // Counts the frames since the last step, so each interval is the wait before one repeat.
    int frames = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        ++frames;
        const int step = selector.ReadNavigation(dt);
        ASSERT_GE(step, 0);
        if (step == 1) {
            intervals.push_back(frames);
            frames = 0;
        }
    }
    // At a constant 75 frames a step, 3000 frames would give just 40 steps; more than that proves
    // the repeat speeds up.
    ASSERT_GT(intervals.size(), 40u);
    // One frame either way allows for rounding as the small steps add up.
    EXPECT_NEAR(intervals[0], 75, 1);
    EXPECT_NEAR(intervals[1], 66, 1);
    for (size_t i = 1; i < intervals.size(); ++i)
        EXPECT_LE(intervals[i], intervals[i - 1]);
    EXPECT_NEAR(intervals.back(), 15, 1) << "the rate stops at 6";

    // A zero step resets without stepping; the next push steps at once.
    EXPECT_EQ(selector.ReadNavigation(0.0f), 0);
    EXPECT_EQ(selector.ReadNavigation(dt), 1);
    EXPECT_EQ(selector.ReadNavigation(dt), 0);
    // The other way steps at once too; the dead zone (and NaN) reads nothing.
    gInput.axis = -0.5f;
    EXPECT_EQ(selector.ReadNavigation(dt), -1);
    gInput.axis = 0.2f;
    EXPECT_EQ(selector.ReadNavigation(dt), 0);
    // NaN compares false with every bound, so it has to end up as no movement rather than as a
    // step.
    gInput.axis = NAN;
    EXPECT_EQ(selector.ReadNavigation(dt), 0);
}

TEST_F(LevelSelectorTest, ThirtyEntriesWithRow24SelectedScrollByOneAndShowBothMarkers)
{
    LevelSelector selector(false);
    RecordingDraw draw;
    selector.SetDraw(&draw);
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "level%02d", i);
        LevelListEntry entry;
        entry.Parse(name);
        // The rows go straight into the list, which keeps the file and the campaign out of the
        // count.
        selector.Items().push_back(entry);
    }
    // Up from nothing selected does nothing; each push down is one row.
    gInput.axis = -1.0f;
    selector.Update(0.1f, false);
    EXPECT_EQ(selector.Selected(), -1);
    // Twenty-five pushes: the first goes from -1 to row 0, the last reaches row 24. Letting the
    // axis go between pushes makes each one step at once instead of waiting for the repeat.
    for (int row = 0; row <= 24; ++row) {
        gInput.axis = 1.0f;
        selector.Update(0.1f, false);
        gInput.axis = 0.0f;
        selector.Update(0.1f, false);
    }
    ASSERT_EQ(selector.Selected(), 24);
    // The window holds 24 rows and scrolls only as far as needed to keep the selection in it: 24 -
    // 24 + 1 = 1.
    EXPECT_EQ(selector.FirstVisible(), 1);

    selector.Render();
    EXPECT_EQ(draw.frames, 0) << "inside the engine's frame the selector draws no frame of its own";
    ASSERT_EQ(draw.lines.size(), 26u);   // up marker, 24 rows, down marker
    EXPECT_EQ(draw.lines[0].text, LevelSelector::kUpMarker);
    EXPECT_EQ(std::string(LevelSelector::kUpMarker).size(), 26u);
    EXPECT_FLOAT_EQ(draw.lines[0].y, 50.0f);
    EXPECT_EQ(draw.lines[1].text, "      level01");
    EXPECT_FLOAT_EQ(draw.lines[1].x, 90.0f);
    // The up marker stands at 50 and the rows start at 75, 25 apart, which puts the down marker at
    // 75 + 24 * 25 = 675.
    EXPECT_FLOAT_EQ(draw.lines[1].y, 75.0f);
    EXPECT_FLOAT_EQ(draw.lines[1].colour[0], 0.5f);
    EXPECT_EQ(draw.lines[24].text, ">>> level24");
    EXPECT_FLOAT_EQ(draw.lines[24].colour[2], 0.4f) << "the selected row in its own colour";
    EXPECT_EQ(draw.lines[25].text, LevelSelector::kDownMarker);
    EXPECT_FLOAT_EQ(draw.lines[25].y, 75.0f + 24 * 25.0f);
    for (const auto& line : draw.lines)
        EXPECT_EQ(line.layer, 0x400u);

    // At the last row the down marker goes; the list stops there.
    for (int i = 0; i < 8; ++i) {
        gInput.axis = 1.0f;
        selector.Update(0.1f, false);
        gInput.axis = 0.0f;
        selector.Update(0.1f, false);
    }
    EXPECT_EQ(selector.Selected(), 29);
    EXPECT_EQ(selector.FirstVisible(), 6);
    draw.lines.clear();
    selector.Render();
    // The up marker and 24 rows, 6 to 29, with nothing below them to mark.
    ASSERT_EQ(draw.lines.size(), 25u);
    EXPECT_EQ(draw.lines.back().text, ">>> level29");
}

TEST_F(LevelSelectorTest, AnEntryWithOptionsShowsAnAsteriskAndKeepsThemWhenChosen)
{
    // With true the selector runs its own frame: it updates the input itself and brackets its
    // drawing with BeginFrame and EndFrame.
    LevelSelector selector(true);
    RecordingDraw draw;
    selector.SetDraw(&draw);
    selector.SetListFile(WriteList("list.txt", "tower -noDof -l60\r\nplain\r\n"));
    ASSERT_EQ(selector.BuildLevelList(nullptr), 2);
    gInput.pressed = {LevelSelector::kButtonA};
    EXPECT_FALSE(selector.Update(0.1f, false)) << "nothing is chosen while no row is selected";
    gInput.pressed.clear();
    gInput.axis = 1.0f;
    selector.Update(0.1f, false);
    // The zero step resets the repeat while the axis stays pushed, so the next update moves on to
    // row 1 at once.
    selector.Update(0.0f, false);
    gInput.axis = 1.0f;
    selector.Update(0.1f, false);
    ASSERT_EQ(selector.Selected(), 1);
    // All four updates count: the refused button, the two pushes and the zero step between them.
    EXPECT_EQ(gInput.updates, 4) << "in own-frame mode the selector runs the input's frame";

    selector.Render();
    EXPECT_EQ(draw.frames, 1);
    EXPECT_EQ(draw.ends, 1);
    EXPECT_FLOAT_EQ(draw.background[2], 0.3f);
    ASSERT_EQ(draw.lines.size(), 2u);
    EXPECT_EQ(draw.lines[0].text, "      plain");
    // The list is sorted, so "tower" comes second although the file names it first. The row shows
    // only an asterisk for the options; their text stays in the entry.
    EXPECT_EQ(draw.lines[1].text, ">>> tower*");

    gInput.axis = 0.0f;
    gInput.pressed = {LevelSelector::kButtonA};
    EXPECT_TRUE(selector.Update(0.1f, false));
    EXPECT_EQ(selector.Chosen().name, "tower");
    EXPECT_EQ(selector.Chosen().args, "-noDof -l60");
    EXPECT_FALSE(selector.TwoUp());

    // The second button: square, or X with the alternative set; the two-up flag stays.
    gInput.pressed = {LevelSelector::kButtonX};
    // Without the alternative set, X does nothing; the same press with the flag on chooses the row
    // and turns two-up on.
    EXPECT_FALSE(selector.Update(0.1f, false));
    EXPECT_TRUE(selector.Update(0.1f, true));
    EXPECT_TRUE(selector.TwoUp());
    gInput.pressed = {LevelSelector::kButtonA};
    // Choosing with A afterwards does not clear two-up, so the flag outlasts the choice that set
    // it.
    EXPECT_TRUE(selector.Update(0.1f, false));
    EXPECT_TRUE(selector.TwoUp());
}

TEST_F(LevelSelectorTest, RowsLongerThanTheBufferAreCutToIt)
{
    LevelSelector selector(false);
    RecordingDraw draw;
    selector.SetDraw(&draw);
    LevelListEntry entry;
    // The name alone is longer than the row buffer, so the asterisk for its options is cut off as
    // well.
    entry.Parse((std::string(200, 'x') + " -opt").c_str());
    selector.Items().push_back(entry);
    gInput.axis = 1.0f;
    selector.Update(0.1f, false);
    selector.Render();
    ASSERT_EQ(draw.lines.size(), 1u);
    // The buffer's last place is for the terminator and the first four hold ">>> "; the name gets
    // what remains.
    EXPECT_EQ(draw.lines[0].text, ">>> " + std::string(LevelSelector::kRowBufferSize - 1 - 4, 'x'));
    // The row text is still there after Render and ends inside the buffer, terminator included.
    EXPECT_EQ(std::string(selector.RowText()).size(), size_t(LevelSelector::kRowBufferSize - 1));
}

} // namespace
