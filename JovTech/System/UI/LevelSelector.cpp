/*
 * Gathers level names from a list file, external asset packs and the campaign into one sorted
 * list, then lets the player scroll it and pick a row. BuildLevelList fills the rows that Update
 * moves through and Render draws; Update returns true once a row has been copied into mChosen.
 * Drawing goes through a LevelSelectorDraw, whose BeginFrame and EndFrame are used only when the
 * selector owns the frame. The repeat state for held input is file-wide, so selectors updated in
 * turn affect each other's scrolling.
 */
#include "JovTech/System/UI/LevelSelector.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/UI/UIServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Morvek {

namespace {

// The vertical repeat, shared by every selector.
float gNavigation = 0.0f;
// Speed at which gNavigation grows per second at full deflection; it climbs from 1.2 to at most
// 6.0 while the direction is held.
float gNavigationRate = 1.2f;

constexpr uint32_t kTextLayer = 0x400;   // the screen-overlay list
constexpr float kRowStep = 25.0f;

// The result is negative, zero or positive, as with strcmp. When one string is a prefix of the
// other the shorter sorts first, so "level" precedes "Level2". Digits compare as characters, which
// puts "level10" before "level2".
int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, so a signed char must be
        // widened through unsigned char first.
        const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Appends text to the row buffer, cut to what fits with its terminating zero.
void AppendCut(char* buffer, size_t size, const char* text)
{
    const size_t used = std::strlen(buffer);
    if (used + 1 >= size)
        return;
    // One byte stays reserved for the terminator: with size 8 and 5 characters used, room is 2.
    const size_t room = size - 1 - used;
    const size_t n = std::min(room, std::strlen(text));
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
}

class RendererSelectorDraw final : public LevelSelectorDraw {};

} // namespace

// Splits at the first blank only: "cave -fast -x" gives name "cave" and args "-fast -x". A part
// that is missing from the text leaves its member as it was.
void LevelListEntry::Parse(const char* text)
{
    if (!text)
        return;
    const char* blank = std::strchr(text, ' ');
    const size_t nameLength = blank ? size_t(blank - text) : std::strlen(text);
    if (nameLength > 0)
        name.assign(text, nameLength);
    const char* rest = blank ? blank + 1 : text + nameLength;
    if (*rest)
        args = rest;
}

// Orders by name alone, ignoring case, so entries that differ only in args count as equivalent
// when sorted.
bool LevelListEntry::operator<(const LevelListEntry& other) const { return CompareNoCase(name, other.name) < 0; }

// Does nothing without a renderer or device interface; EndFrame makes the same test, so the two
// stay paired. Only the first three background components are read.
void LevelSelectorDraw::BeginFrame(const float background[4])
{
    MorvekGfx* gfx = gpMorvekGfx;
    Device* device = Device::Instance();
    if (!gfx || !device->GetDeviceInterface())
        return;
    gfx->NextFrameId();
    MaterialRegistry::Instance().WirePendingMaterials();
    if (GfxState* state = GetGfxState())
        state->renderInProgress = false;
    device->BeginScene();
    gfx->BeginFrame();
    SetDeviceViewport(0, 0, int(device->GetBackBufferWidth()), int(device->GetBackBufferHeight()));
    ClearTargets(kClearTarget | kClearDepth, background[0], background[1], background[2], 0.0f, 1.0f, 0.0f);
}

void LevelSelectorDraw::EndFrame()
{
    MorvekGfx* gfx = gpMorvekGfx;
    Device* device = Device::Instance();
    if (!gfx || !device->GetDeviceInterface())
        return;
    // Batched draws are flushed before the overlay items, which include the selector's text, so
    // the text lands on top. The frame and then the scene close in the reverse of the order
    // BeginFrame opened them, and presenting comes last.
    DrawFlush();
    if (gpMorvekRenderer)
        gpMorvekRenderer->GetFrameContext().DrawScreenOverlayItems();
    DrawReset();
    Composed();
    gfx->EndFrame();
    device->EndScene();
    device->Present();
}

void LevelSelectorDraw::SetColour(const float colour[4]) { Font::SetFontColorAutoShade(colour, 0.75f, 1.0f); }

void LevelSelectorDraw::Text(const char* label, const char* text, float x, float y, uint32_t layer)
{
    DrawScreenText(label, text, x, y, 0, layer);
}

LevelSelectorDraw& DefaultLevelSelectorDraw()
{
    static RendererSelectorDraw draw;
    return draw;
}

LevelSelector::LevelSelector(bool ownFrame) : mbOwnFrame(ownFrame) {}
LevelSelector::~LevelSelector() = default;

void LevelSelector::ResetNavigation()
{
    gNavigation = 0.0f;
    gNavigationRate = 1.2f;
}

// Each CR or LF ends a line, so "a\r\nb" yields "a", an empty line that is skipped, and "b". The
// filter is a case-sensitive substring test on the whole line, options included; null keeps every
// non-empty line.
void AppendLevelListLines(const std::string& text, const std::string* filter, std::vector<LevelListEntry>& out)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // A line feed after a carriage return ends an empty line.
        if (line.empty() || (filter && line.find(*filter) == std::string::npos))
            continue;
        LevelListEntry entry;
        entry.Parse(line.c_str());
        out.push_back(std::move(entry));
    }
}

// Appends to the rows already present and returns the new total, not the number added. The filter
// applies to the list file only. Sorting covers all rows while mSelected stays a plain index, so a
// repeated build can put another level under the selection.
int LevelSelector::BuildLevelList(const std::string* filter)
{
    const size_t first = mItems.size();
    JovInFile file;
    if (file.Open(mListFile.c_str())) {
        std::string text(size_t(std::max(file.BytesLeft(), 0)), '\0');
        text.resize(file.Read(text.data(), text.size()));
        file.Close();
        // The text ends at its first zero, as a zero-terminated buffer would.
        text.resize(std::strlen(text.c_str()));
        AppendLevelListLines(text, filter, mItems);
    }
    if (AssetCatalogState* catalog = AssetCatalog::State(); catalog && catalog->external)
        for (const ExternalAssetPack* pack = AssetCatalog::NextExternalPack(catalog->external, nullptr); pack;
             pack = AssetCatalog::NextExternalPack(catalog->external, pack))
            if (CompareNoCase(pack->shortName, "level") == 0) {
                LevelListEntry entry;
                entry.Parse(pack->name.c_str());
                mItems.push_back(std::move(entry));
            }
    // A null key ends the campaign list, an empty key is a gap to step over, and 200 bounds the
    // loop if null never comes.
    if (const UIServices& s = GetUIServices(); s.campaignLevelKey)
        for (int index = 0; index < 200; ++index) {
            const char* key = s.campaignLevelKey(index);
            if (!key)
                break;
            if (!*key)
                continue;
            LevelListEntry entry;
            entry.Parse(key);
            mItems.push_back(std::move(entry));
        }
    // A level that more than one source names (the list file and the
    // campaign, say) is one row: of the entries this build found, a second
    // one of the same name and options is dropped (names that differ in case
    // stay rows of their own).
    std::vector<LevelListEntry> once(mItems.begin(), mItems.begin() + std::ptrdiff_t(first));
    for (size_t i = first; i < mItems.size(); ++i)
        if (std::none_of(once.begin() + std::ptrdiff_t(first), once.end(), [&](const LevelListEntry& seen) {
                return seen.name == mItems[i].name && seen.args == mItems[i].args;
            }))
            once.push_back(std::move(mItems[i]));
    mItems = std::move(once);
    // Stability keeps names that match apart from case in the order they were found.
    std::stable_sort(mItems.begin(), mItems.end());
    return int(mItems.size());
}

// Returns 1 for a step down the list, -1 for a step up, 0 for none. A fresh push or a reversal
// steps at once; holding repeats at a growing rate.
int LevelSelector::ReadNavigation(float dt)
{
    float& s = gNavigation;
    float& r = gNavigationRate;
    // A zero time step clears the repeat, so an axis still held on the next update counts as a
    // fresh push.
    if (dt == 0.0f) {
        s = 0.0f, r = 1.2f;
        return 0;
    }
    static const uint32_t kMoveY = NameCrc("MOVE_Y_AXIS");
    const UIServices& services = GetUIServices();
    const float v = services.actionAxis ? services.actionAxis(kMoveY, 0) : 0.0f;
    if (!(v < -0.2f || v > 0.2f)) {   // the dead zone, NaN with it
        s = 0.0f, r = 0.0f;
        return 0;
    }
    if (s <= 0.0f && v > 0.0f) {
        s = 0.9f, r = 1.2f;
    } else if (s >= 0.0f && v < 0.0f) {
        s = -0.9f, r = 1.2f;
    } else {
        // At full deflection the first repeat takes (0.9 - 0.01) / 1.2, about 0.74 seconds, the
        // next 0.66, and at the 6.0 cap about 0.15.
        s += v * r * dt;
        if (s >= 0.9f || s <= -0.9f)
            r = std::min(r + 0.15f, 6.0f);
    }
    if (s >= 0.9f) {
        // The small remainder keeps the sign of the direction; with exactly zero, the next update
        // would look like a fresh push and step every frame.
        s = 0.01f;
        return 1;
    }
    if (s <= -0.9f) {
        s = -0.01f;
        return -1;
    }
    return 0;
}

// Needs mSelected to be a valid index; Update checks that before calling.
void LevelSelector::ChooseSelected() { mChosen = mItems[size_t(mSelected)]; }

bool LevelSelector::Update(float dt, bool alternative)
{
    const UIServices& s = GetUIServices();
    if (mbOwnFrame && s.updateInput)
        s.updateInput(dt);
    const int count = int(mItems.size());
    const int n = ReadNavigation(dt);
    if (n > 0 && mSelected < count - 1) {
        ++mSelected;
        if (mSelected - mFirstVisible >= mVisibleRows)
            ++mFirstVisible;
    } else if (n < 0 && mSelected > 0) {
        --mSelected;
        if (mSelected < mFirstVisible)
            --mFirstVisible;
    }
    // Also catches an empty list, where no button may choose anything.
    if (mSelected < 0 || mSelected >= count)
        return false;
    const auto pressed = [&](int button) { return s.isButtonPressed && s.isButtonPressed(button, 0); };
    if (pressed(kButtonA)) {
        ChooseSelected();
        return true;
    }
    if (pressed(alternative ? kButtonX : kButtonSquare)) {
        mbTwoUp = true;
        ChooseSelected();
        return true;
    }
    return false;
}

void LevelSelector::Render()
{
    LevelSelectorDraw& draw = Draw();
    if (mbOwnFrame)
        draw.BeginFrame(mBackgroundColour);
    const int count = int(mItems.size());
    if (mFirstVisible > 0) {
        draw.SetColour(mNormalColour);
        draw.Text("LevelSelectorRender", kUpMarker, mTextX, mTextY, kTextLayer);
    }
    // The first row sits one step below mTextY, leaving that line to the up marker. With mTextY
    // 100 and three rows, they land at 125, 150 and 175, and the down marker at 200.
    float y = mTextY + kRowStep;
    for (int i = mFirstVisible; i < count && i < mFirstVisible + mVisibleRows; ++i, y += kRowStep) {
        const bool selected = i == mSelected;
        const LevelListEntry& entry = mItems[size_t(i)];
        mRowText[0] = '\0';
        AppendCut(mRowText, sizeof mRowText, selected ? ">>> " : "      ");
        AppendCut(mRowText, sizeof mRowText, entry.name.c_str());
        if (!entry.args.empty())
            AppendCut(mRowText, sizeof mRowText, "*");
        draw.SetColour(selected ? mSelectedColour : mNormalColour);
        draw.Text("LevelSelectorRender", mRowText, mTextX, y, kTextLayer);
    }
    if (mFirstVisible + mVisibleRows < count) {
        draw.SetColour(mNormalColour);
        draw.Text("LevelSelectorRender", kDownMarker, mTextX, y, kTextLayer);
    }
    if (mbOwnFrame)
        draw.EndFrame();
}

} // namespace Morvek
