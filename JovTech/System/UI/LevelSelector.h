// The level selector: a developer's start screen, a scrolling text list of
// levels drawn with the debug font and stepped through with the pad, from
// which one entry is chosen. The entries come from a list file, the level
// packs the catalog knows and the current campaign's levels. A selector
// runs inside the engine's frame, or in own-frame mode, where it updates the
// input and begins, ends and presents the renderer's frame itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

// One entry: the level's name (the first word of its text) and the rest of
// the text, the extra start options.
struct LevelListEntry {
    std::string name;
    std::string args;

    void Parse(const char* text);
    bool operator<(const LevelListEntry& other) const;   // by name, case-insensitively
};

// Where a selector draws: the renderer's frame and the debug font, or a
// test's recorder.
class LevelSelectorDraw {
public:
    virtual ~LevelSelectorDraw() = default;
    virtual void BeginFrame(const float background[4]);   // own-frame mode only
    virtual void EndFrame();                               // own-frame mode only: overlay items, present
    virtual void SetColour(const float colour[4]);         // automatic shade 0.75, alpha scale 1
    virtual void Text(const char* label, const char* text, float x, float y, uint32_t layer);

protected:
    virtual void Composed() {}   // own-frame mode: the frame is drawn, not yet presented
};
LevelSelectorDraw& DefaultLevelSelectorDraw();

class LevelSelector {
public:
    static constexpr int kRowBufferSize = 128;
    static constexpr const char* kListFile = "Plenk\\runtime\\PC_LevelSelectList.txt";
    static constexpr const char* kUpMarker = "       /\\  /\\  /\\  /\\  /\\ ";
    static constexpr const char* kDownMarker = "       \\/  \\/  \\/  \\/  \\/ ";
    // The input layer's raw button ids.
    static constexpr int kButtonA = 10, kButtonX = 12, kButtonSquare = 3;

    explicit LevelSelector(bool ownFrame);
    virtual ~LevelSelector();
    LevelSelector(const LevelSelector&) = delete;
    LevelSelector& operator=(const LevelSelector&) = delete;

    virtual bool Update(float dt, bool alternative);   // true on the frame an entry is chosen
    virtual void Render();
    virtual void BuildCommandLine() {}
    // Appends the list file's lines (those holding the filter, when given),
    // the level packs and the campaign's levels, sorts, and returns the count.
    virtual int BuildLevelList(const std::string* filter);
    int ReadNavigation(float dt);   // -1, 0 or +1: the repeating step of the vertical axis

    const std::vector<LevelListEntry>& Items() const { return mItems; }
    std::vector<LevelListEntry>& Items() { return mItems; }
    const LevelListEntry& Chosen() const { return mChosen; }
    bool TwoUp() const { return mbTwoUp; }
    int Selected() const { return mSelected; }
    int FirstVisible() const { return mFirstVisible; }
    const char* RowText() const { return mRowText; }   // the last row drawn
    bool OwnFrame() const { return mbOwnFrame; }

    void SetListFile(std::string path) { mListFile = std::move(path); }
    void SetDraw(LevelSelectorDraw* draw) { mDraw = draw; }   // null: the renderer
    static void ResetNavigation();   // the shared repeat to its start (tests)

    float mNormalColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float mSelectedColour[4] = {1.0f, 1.0f, 0.4f, 1.0f};
    float mBackgroundColour[4] = {0.2f, 0.2f, 0.3f, 1.0f};

protected:
    LevelSelectorDraw& Draw() const { return mDraw ? *mDraw : DefaultLevelSelectorDraw(); }
    void ChooseSelected();

    std::vector<LevelListEntry> mItems;
    LevelListEntry mChosen;
    bool mbTwoUp = false;
    char mRowText[kRowBufferSize] = {};
    int mSelected = -1;
    int mFirstVisible = 0;
    bool mbOwnFrame;
    float mTextX = 90.0f, mTextY = 50.0f;
    int mVisibleRows = 24;
    std::string mListFile = kListFile;
    LevelSelectorDraw* mDraw = nullptr;
};

// Splits a list file's text into its lines (a line ends at a line feed or
// a carriage return) and appends an entry for each non-empty line that
// holds the filter (every line without one).
void AppendLevelListLines(const std::string& text, const std::string* filter, std::vector<LevelListEntry>& out);

} // namespace Morvek
